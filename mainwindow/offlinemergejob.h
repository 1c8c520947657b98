#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Copying an offline user's library (folders, files, signatures) into the
// signed-in account's library, with no window in it: it runs on a pool
// thread and reports progress through a callback.
//
// The copy can be cut off anywhere (a crash, a kill) and simply run again:
// folders are found again by name under their parent, every file and
// signature is journalled before it is copied and entered in a ledger once
// its record is stored, so a second run neither copies an entry twice nor
// leaves one behind. The ledger and the journal live inside the offline
// folder and go with it.
//
// The offline folder is only removed when every entry reached the account;
// anything that could not be placed stays where it is and is reported, and
// the offline id stays set so that the next sign-in offers the rest.
namespace OfflineMergeJob {

enum class Failure {
    None,
    // The offline folder was gone when the job started.
    NoLibrary,
    // The offline folder held no database (the folder was removed).
    NoDatabase,
    // The offline database could not be read: damaged, locked or not a
    // database. Nothing was changed on either side.
    Unreadable,
    // The offline id in the settings is not one this program made, or names
    // the account itself: nothing is read, copied or removed.
    NotOffline,
};

struct Outcome {
    Failure failure = Failure::None;
    int merged = 0;
    // Entries that stayed in the offline library ("folder|file|sign <path>").
    QStringList kept;
    // Entries listed in the offline database with nothing on disk.
    QStringList missing;
    bool libraryRemoved = false;
    // The account's rows this run made (ids): the folders, files and
    // signatures whose push tells whether the merge reached the cloud.
    QStringList placedFolders;
    QStringList placedFiles;
    QStringList placedSigns;
    bool ok() const { return failure == Failure::None; }
};

// Whether id is an id the offline sign-in makes ("qxlu" and ten letters or
// digits) and not the account's own.
bool isPlainOfflineId(const QString& id, const QString& accountId);

QString offlineFolder(const QString& offlineId);
QString offlineDatabase(const QString& offlineId);
// The name the offline folder takes just before it is removed, so that a
// removal cut off half-way never leaves a library that looks unmerged.
QString retiredFolder(const QString& offlineId);

QString readOfflineId();
// What the checks before any copying find: None for a library that can be
// read. Otherwise what is left of it is removed (the offline folder without
// a database, or a retired folder; only ever below the data root), the id
// is cleared, and with report the reason is logged. retiredRemoved tells
// whether a retired folder was found (everything had been merged).
Failure settleUnusable(const QString& offlineId, const QString& userId, bool report, bool* retiredRemoved = nullptr);
void clearOfflineId();

// How many of the rows the run placed still wait for their push (all of
// them when the library cannot be read).
int notUploaded(const Outcome& outcome);

// Runs the whole copy for the signed-in account userId. progress gets the
// values 10 to 50 in order.
Outcome run(const QString& offlineId, const QString& userId, const std::function<void(int)>& progress);

} // namespace OfflineMergeJob
