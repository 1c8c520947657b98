#pragma once

#include "mainwindow/offlinemergejob.h"
#include "widgets/sysnprocesswidget.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// The main window's offer to copy an offline library into the signed-in
// account, riding on its synchronisation rounds: the offer takes the place
// of the first connected round, an accepted merge runs a pull-first round,
// the copy job on the pool, then a push-first round whose end declares
// success. The window tells it where a round stands (the four calls under
// "rounds") and does what it asks through its signals.
class OfflineMerge : public QObject
{
    Q_OBJECT
public:
    enum MergeState : int {
        MERGE_NOTHING = 0,
        MERGE_COPYING = 1,
        MERGE_DONE = 2,
        MERGE_FAILED = 3,
        MERGE_PENDING = 4,
        MERGE_SKIPPED = 5,
        MERGE_OFFERED = 6,
    };

    // The dialogs are made with dialogParent as their parent.
    OfflineMerge(const QString& userId, QWidget* dialogParent);
    ~OfflineMerge() override;

    MergeState state() const { return m_state; }
    // What the last copy job did.
    OfflineMergeJob::Outcome lastOutcome() const { return m_outcome; }

    // Rounds: a connected round is about to start. True when the merge
    // takes its place (the first one of the window).
    bool offerInsteadOfRound();
    // The first half of a round ended and the second starts.
    void roundHalfway();
    // A round ended, after the tree and the view were rebuilt, and every
    // upload it handed over has its answer (SyncRounds::roundSettled); result
    // is a SyncRounds::RoundResult. Only a complete round is a step of the
    // merge.
    void roundEnded(int result);
    // The network was lost: a merge under way (or still to be offered) ends
    // here, its dialogs closed and the mask hidden.
    void connectionLost();
    // The offer has yet to take the place of a connected round.
    bool offerPending() const { return m_state == MERGE_PENDING; }
    // The "Syncing ..." toast stays hidden while the merge is under way.
    bool hidesSyncToast() const { return m_state == MERGE_OFFERED || m_state == MERGE_COPYING; }

    SysnProcessWidget* askDialog() const { return m_askDialog; }
    SysnProcessWidget* uploadingDialog() const { return m_uploadingDialog; }
    SysnProcessWidget* failedDialog() const { return m_failedDialog; }
    SysnProcessWidget* completedDialog() const { return m_completedDialog; }

    // The texts the failed and completed dialogs show for an outcome
    // (empty: the dialog's own text).
    static QString failureText(OfflineMergeJob::Failure failure);
    static QString keptText(int kept);
    // The round before the copy could not bring the library up to date.
    static QString pullFailedText();
    // The copy is in the account, but notUploaded of its rows are not in
    // the cloud yet.
    static QString notUploadedText(int notUploaded);

signals:
    // Start a synchronisation round (push first or pull first).
    void startRound(bool updateFirst);
    void showMask();
    void closeMask();
    void mergeSucceeded();
    void mergeFailed();
    void stateChanged(int state);
    // Each value the uploading dialog shows.
    void progressShown(int percent);

private:
    // The steps as the window runs them.
    void mergeInfo();
    void mergeDBDate();
    void mergeDBDateProcess();

    void accept();
    void dropAsk();
    void decline();
    void hideProgress();
    void retry();
    void giveUp();
    void finish();
    void onSuccess();
    // The failed dialog with text (empty: its own), the state failed.
    void onFailure(const QString& text);
    void fail(const QString& text);
    // The round that uploads the copy, again or for the first time.
    void startUploadRound();
    void onJobEnded(const OfflineMergeJob::Outcome& outcome);

    void setState(MergeState state);
    void skipTo(MergeState state);
    void closeDialogs();
    void hideMask();
    void showProgress(int percent);
    void dropDialogs();

    QString m_userId;
    QPointer<QWidget> m_dialogParent;
    MergeState m_state = MERGE_PENDING;
    bool m_maskShown = false;
    // Set when the copy job asked for the round that uploads its result:
    // only that round's end declares success.
    bool m_uploadRoundAsked = false;
    bool m_jobRunning = false;
    // The copy job ended well: what is left is getting it uploaded.
    bool m_copied = false;
    OfflineMergeJob::Outcome m_outcome;
    QPointer<SysnProcessWidget> m_askDialog;
    QPointer<SysnProcessWidget> m_uploadingDialog;
    QPointer<SysnProcessWidget> m_failedDialog;
    QPointer<SysnProcessWidget> m_completedDialog;
};
