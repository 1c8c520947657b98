#pragma once

#include "core/sqlhelper.h"
#include "filebrowser/jobs/jobgroup.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// What the pane hands a move or copy job: the chosen target and the
// entries, in the order the view shows them.
struct TransferInput {
    QString targetFolderId;
    QString targetPath; // as the chooser gives it; the job works the path out from the id
    QStringList folderIds;
    QStringList folderNames;
    QStringList fileIds;
    QStringList fileNames;
    QStringList fileFolderIds;
};

struct RestoreInput {
    QStringList folderIds;
    QStringList folderNames; // as shown, for the messages
    QStringList fileIds;
    QStringList fileFolderIds;
    QStringList fileNames;
    bool hadFolder = false;
    QString rememberedFolderId;
};

struct DeleteInput {
    QStringList folderIds;
    QStringList fileIds;
    QStringList fileFolderIds;
    QStringList fileNames;
};

// The file pane's background jobs for one signed-in user: move and copy
// between folders, and the recycle bin's restore, delete completely and
// empty. Jobs run on the global thread pool and report through the signals
// below, which reach receivers on this object's thread queued and in order.
//
// Every step that changes both the disk and the library is journalled
// first and ordered so that a job cut off anywhere (a crash, a kill, the
// window closing) leaves each file in exactly one place the library knows
// once recoverInterruptedJobs has run at the next sign-in. A job works on
// the library of the user it was made for, whoever is signed in by the
// time it runs.
class FileJobs : public QObject
{
    Q_OBJECT
public:
    explicit FileJobs(const QString& userId, QObject* parent = nullptr);
    // Waits for the jobs still running: they report to this object.
    ~FileJobs() override;

    void startMove(const TransferInput& input);
    void startCopy(const TransferInput& input);
    void startRestore(const RestoreInput& input);
    void startDeleteCompletely(const DeleteInput& input);

    // For closing the window: true once no job runs, false when msecs passed
    // first (what is left is settled at the next sign-in).
    bool waitForJobs(int msecs);
    int runningJobs() const;
    // For closing the window or signing out: the running jobs end after the
    // entry they are on, and no new entry starts.
    void stop();
    bool isStopping() const { return m_group.stopping(); }
    // For signing out once the bounded wait is over: this object leaves its
    // parent and deletes itself when its last job ends. A job that is still
    // on an entry then undoes it from what it knows itself and stores
    // nothing more in any library.
    void releaseWhenDone();
    bool isReleased() const { return m_released.load(); }

    // Finishes or undoes the steps of jobs that did not end; run when the
    // user's library is opened, before anything else touches it. False when
    // a step could not be settled (it is kept for the next time).
    static bool recoverInterruptedJobs(const QString& userId);

signals:
    // num of sum entries; fileName the entry; str what is done; Processfolder
    // where the result can be seen (empty for a deletion).
    void signalProcessing(int num, int sum, QString fileName, QString str, QString Processfolder);
    // The pane reloads folderId in its current view kind.
    void folderChanged(QString folderId);
    // The pane reloads the folder it shows now.
    void currentFolderChanged();
    void signalProcesEnd();
    void signalCloseMask();
    // Why an entry was left where it was, for the user.
    void jobMessage(QString text);

private:
    void run(std::function<void()> job);
    void transfer(const TransferInput& input, bool move);
    void restore(const RestoreInput& input);
    void deleteCompletely(const DeleteInput& input);

    const QString m_userId;
    const DataBaseInfo m_library;
    JobGroup m_group;
    std::atomic_bool m_released{false};
};
