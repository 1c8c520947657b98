#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// What a job is about to do on disk, written down before it starts so that
// the next start can finish or undo it when the job was cut off: one small
// file per step below the user's folder, gone once the step is settled.
namespace JobJournal {

// The folder of the step files: outside "My Folder", which the library
// mirrors, but beside it so that it moves with the user's data.
QString folder(const QString& userFolder);

// How a step is written: forced to the disk before the step starts (what a
// move needs, whose source goes), or left to the system's own writing (for a
// copy whose source stays where it is: a step lost with the power only
// leaves a copy over, and forcing every small step to the disk would make
// the copies wait for one another).
enum class Write { Durable, Cached };

// Writes the step atomically; the returned path names it (empty on failure:
// a step that cannot be journalled is not started).
QString open(const QString& userFolder, const QJsonObject& step, Write write = Write::Durable);
// The same for a step its own job settles: pending() passes it by until
// close() or leave(). A job that outlived a sign-out may still be on it
// when the same user signs in again.
QString openOwned(const QString& userFolder, const QJsonObject& step, Write write);
// A step of many entries that come one after another (a batch of loose
// files): one file, opened empty and owned like openOwned's, each entry
// appended as a line before its work starts, left to the system's writing.
// A file per entry would cost a creation and a removal per entry. pending()
// gives such a step as {"op": "batch", "entries": [...]}, less the entries
// noted as settled; update() may rewrite it whole in that form.
QString openLog(const QString& userFolder);
bool append(const QString& logPath, const QJsonObject& entry);
// Entry `index` (counted from 0 in the order appended) needs nothing more:
// its work was given up and left nothing behind.
bool appendSettled(const QString& logPath, int index);

// Rewrites a step atomically (what it has come to, say).
bool update(const QString& stepPath, const QJsonObject& step, Write write = Write::Durable);
void close(const QString& stepPath);
// Its job is done with an owned step, which stays for the next start.
void leave(const QString& stepPath);

struct Step {
    QString path;
    QJsonObject content;
};
// Steps left by jobs that did not end, oldest first; not the owned steps of
// jobs still running in this process. Unreadable files are removed: a step
// file is complete or absent, so such a file is debris.
QList<Step> pending(const QString& userFolder);

} // namespace JobJournal
