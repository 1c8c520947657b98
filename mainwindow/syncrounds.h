#pragma once

#include "sync/sysnthread.h"
#include "sync/uploadthread.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The synchronisation rounds of a signed-in user: one pull pass and one push
// pass, in either order. The object owns both synchronisers, sends each pull
// stage's request when the previous stage is written, hands every list the
// push synchroniser produces to its request, starts the second pass when the
// first ends, and announces the round's end, when the views are to be
// rebuilt from the database. It knows no window: the main window shows what
// it announces, and the engine's tests drive rounds through it directly.
//
// Each round carries a number. An end signal that belongs to an older round
// (a pass still running when a new round began, or a queued signal that
// arrives late) never moves the current round on.
class SyncRounds : public QObject
{
    Q_OBJECT
public:
    // How a round ended. Only a complete round brought the library and the
    // cloud into step; the offline merge counts no other as one of its steps.
    enum RoundResult : int {
        RoundComplete = 0,
        // A pull stage got no usable answer: the pass went on without it.
        RoundPullIncomplete = 1,
        // The network was found gone and the round cut short.
        RoundConnectionLost = 2,
    };

    // The storage warning; a push-first round's end has two blanks after
    // the first full stop, every other one a single blank.
    static QString storageWarningText(bool pushFirstEnd);

    // An upload the cloud refused: the file (or signature image) name the
    // user knows it by, and the cloud's reason.
    struct RefusedUpload {
        QString name;
        QString reason;
        bool signature = false;
    };
    // The notice that names them: the first few by name with the reason,
    // the rest counted.
    static QString refusedUploadsText(const QList<RefusedUpload>& refused);

    // Creates the synchronisers on the current user's database and starts
    // the pull synchroniser's watch loop.
    explicit SyncRounds(QObject* parent = nullptr);
    // Stops both synchronisers; see retire().
    ~SyncRounds() override;

    SysnThread* sysnThread() const { return m_sysn; }
    UploadThread* uploadThread() const { return m_upload; }

    // Starts a round: push first after local changes, pull first for the
    // first round of a session. A round already running is replaced. With
    // the network unreachable nothing starts and connectionLost follows.
    void slotSysn(bool updateFirst);
    // The reachability probe, as a round starts with it: false (after
    // slotExternalHttpConnect(false)) when the network is unreachable.
    bool probe();
    // The network went away (false) during a request; true does nothing.
    void slotExternalHttpConnect(bool state);

    bool roundRunning() const { return m_phase != Phase::Idle; }
    // File and signature uploads this object handed over that still wait
    // for their answers: a push pass ends without waiting for signature
    // uploads.
    bool uploadsUnderWay() const { return m_uploadsUnderWay > 0; }
    // The number of the latest round started (0 before the first).
    int round() const { return m_round; }
    bool storageFull() const { return m_storageFull; }
    // The cloud storage in use and granted, as the user info reports them;
    // used for the warning at a round's end.
    void setStorage(double used, double granted);
    double usedSpace() const { return m_usedSpace; }
    double accountSpace() const { return m_accountSpace; }

    // Stops both synchronisers and waits for each at most waitMs. A thread
    // that has not finished by then deletes itself when it does: deleting a
    // running thread would abort the process. False when one was still
    // running.
    bool retire(int waitMs = 3000);

signals:
    void roundStarted(int round, bool pushFirst);
    // The first pass ended and the second starts.
    void middleStep(int round, bool pushFirst);
    // Both passes ended, or the round was cut short: the views are rebuilt
    // from the database here. result is a RoundResult.
    void roundEnded(int round, bool pushFirst, int result);
    // After roundEnded, once every upload handed over during the round has
    // had its answer written (at once when none is under way): only now do
    // the rows tell what reached the cloud. Not sent for a round that a
    // newer one has replaced meanwhile.
    void roundSettled(int round, bool pushFirst, int result);
    // A pull answer was too large to take in or to store: reason says why,
    // for the user. Its stage counts as failed.
    void libraryUnreadable(const QString& reason);
    void storageWarning(const QString& text);
    // Uploads the cloud refused, told once the batch they were in has ended
    // (refusedUploadsText); the rest of the batch went on without them.
    void uploadsRefused(const QString& text);
    // The network is unreachable: no round runs until the next one is asked for.
    void connectionLost();

private:
    enum class Phase { Idle, FirstHalf, SecondHalf };

    void startPushPass();
    void startPullPass();
    void onPassEnd(int round, bool pullPass);
    void endRound(RoundResult result);
    void dropContinuations();
    void onStorageFull();
    // Runs one hand-over of uploads (it waits in a nested event loop).
    void runUploads(const std::function<void()>& uploads);
    void settleWhenUploadsEnd();

    QPointer<SysnThread> m_sysn;
    QPointer<UploadThread> m_upload;
    int m_round = 0;
    Phase m_phase = Phase::Idle;
    bool m_pushFirst = false;
    bool m_pullFailed = false;
    bool m_storageFull = false;
    double m_usedSpace = 0;
    double m_accountSpace = 204800;
    int m_uploadsUnderWay = 0;
    // Per batch running, the innermost last: what the cloud refused of it.
    QList<QList<RefusedUpload>> m_refusedUploads;
    // The last round ended whose settling waits for its uploads.
    int m_unsettledRound = 0;
    int m_unsettledResult = 0;
};
