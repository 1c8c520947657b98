/*
 * Steers the merge as a state machine: other code reports where a synchronisation round stands,
 * and the current state decides what that report means. The offer replaces a connected round, and
 * once accepted a pull-first round runs, then the copy job on a pool thread, then a push-first
 * round. m_state together with m_uploadRoundAsked tells these rounds apart, so both are set before
 * startRound is emitted. Dialog answers steer the rest: a failure can be retried, from the upload
 * alone if the copy is already made, or given up.
 */
#include "mainwindow/offlinemerge.h"

#include "library/libraryconnection.h"
#include "mainwindow/syncrounds.h"
#include "widgets/sysnprocesswidget.h"

#include <QThreadPool>
#include <QWidget>

Q_DECLARE_METATYPE(OfflineMergeJob::Outcome)

namespace {

// Carries the copy job's reports from its pool thread to the merge on the
// GUI thread. It lives on the GUI thread and goes once the job has ended,
// after the reports it sent.
class MergeRelay : public QObject
{
    Q_OBJECT
signals:
    void progress(int percent);
    void ended(OfflineMergeJob::Outcome outcome);
};

} // namespace

OfflineMerge::OfflineMerge(const QString& userId, QWidget* dialogParent)
    : QObject(dialogParent)
    , m_userId(userId)
    , m_dialogParent(dialogParent)
{
    // The relay's ended signal crosses threads, and a queued connection can only carry an argument
    // type that the meta-object system knows.
    qRegisterMetaType<OfflineMergeJob::Outcome>();
}

OfflineMerge::~OfflineMerge()
{
    // The dialogs are children of the window, not of this object, so they would outlive it. If the
    // window went first, the guarded pointers are already null.
    dropDialogs();
    delete m_askDialog;
}

QString OfflineMerge::failureText(OfflineMergeJob::Failure failure)
{
    switch (failure) {
    case OfflineMergeJob::Failure::Unreadable:
        return tr("The local library could not be read (it may be damaged or in use). Nothing was changed; "
                  "your local files are kept.");
    case OfflineMergeJob::Failure::NoLibrary:
    case OfflineMergeJob::Failure::NoDatabase:
    case OfflineMergeJob::Failure::NotOffline:
        return tr("There is no local library to upload any more.");
    case OfflineMergeJob::Failure::None:
        break;
    }
    return QString();
}

QString OfflineMerge::pullFailedText()
{
    return tr("Your library could not be brought up to date with the cloud, so nothing was copied. "
              "The local library is kept as it is; try again when the connection is steady.");
}

QString OfflineMerge::notUploadedText(int notUploaded)
{
    return tr("The local library was copied into this account, but %n item(s) could not be uploaded yet. "
              "They stay in your library and go up with the next sync.",
              nullptr, notUploaded);
}

QString OfflineMerge::keptText(int kept)
{
    if (kept <= 0)
        return QString();
    return tr("Upload Completed! %n item(s) could not be uploaded and stay in the local library; "
              "you will be asked again at the next sign-in.",
              nullptr, kept);
}

void OfflineMerge::setState(MergeState state)
{
    // Setting the same state again stays silent: startUploadRound after a copy finds MERGE_COPYING
    // already set, while after a failure it does announce the change.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

bool OfflineMerge::offerInsteadOfRound()
{
    // Nothing sets MERGE_PENDING again, so the offer is made once per object. The answer is true
    // even when mergeInfo finds nothing to offer, since skipTo then asks for a round of its own.
    if (m_state != MERGE_PENDING)
        return false;
    mergeInfo();
    return true;
}

void OfflineMerge::roundHalfway()
{
    // The copy job ends at 50 and success shows 100, so the middle of the upload round is 75. The
    // pull round before the copy runs in MERGE_OFFERED and does not move the bar.
    if (m_uploadingDialog && m_state == MERGE_COPYING)
        showProgress(75);
}

void OfflineMerge::roundEnded(int result)
{
    // Tested before the dialog check, because a merge that is pending or waiting for the user's
    // answer has no uploading dialog yet but must end too.
    if (result == SyncRounds::RoundConnectionLost) {
        connectionLost();
        return;
    }
    // MERGE_OFFERED also holds while the question is still open. The uploading dialog exists only
    // after acceptance, so without this test a round ending early would start the copy unasked.
    if (!m_uploadingDialog)
        return;
    if (m_state == MERGE_OFFERED) {
        // Copied into a library that missed some of the cloud's rows, the
        // offline folders would come back beside the account's own.
        if (result != SyncRounds::RoundComplete) {
            fail(pullFailedText());
            return;
        }
        showProgress(10);
        mergeDBDateProcess();
    } else if (m_state == MERGE_COPYING && m_uploadRoundAsked) {
        m_uploadRoundAsked = false;
        // A refused or failed push leaves the copied rows waiting.
        const int left = OfflineMergeJob::notUploaded(m_outcome);
        // The count decides here, not the round's result: with 12 rows placed and 2 still waiting,
        // the failed dialog names 2. m_copied stays set, so a retry repeats only the upload.
        if (left > 0) {
            fail(notUploadedText(left));
            return;
        }
        onSuccess();
        emit mergeSucceeded();
    }
}

void OfflineMerge::connectionLost()
{
    if (m_state != MERGE_PENDING && m_state != MERGE_OFFERED && m_state != MERGE_COPYING)
        return; // nothing under way; an answer the user still owes stays
    // The copy job is not stopped. Leaving MERGE_COPYING makes onJobEnded store its outcome
    // without opening a dialog or asking for a round.
    setState(MERGE_FAILED);
    m_uploadRoundAsked = false;
    closeDialogs();
    if (m_askDialog)
        m_askDialog->close();
    if (m_maskShown)
        hideMask();
}

// Clears the mask and lets a plain pull-first round run.
void OfflineMerge::skipTo(MergeState state)
{
    setState(state);
    emit startRound(false);
    hideMask();
}

void OfflineMerge::mergeInfo()
{
    m_maskShown = true;
    emit showMask();
    setState(MERGE_OFFERED);

    const QString offlineId = OfflineMergeJob::readOfflineId();
    // settleUnusable does more than test: it clears an unusable id and may remove what is left of
    // its library. The empty id is sorted out first, so having no offline library logs no warning.
    if (offlineId.isEmpty()
        || OfflineMergeJob::settleUnusable(offlineId, m_userId, true) != OfflineMergeJob::Failure::None) {
        skipTo(MERGE_SKIPPED);
        return;
    }

    delete m_askDialog;
    m_askDialog = new SysnProcessWidget(SysnProcessWidget::SYSN_ASK, m_dialogParent);
    connect(m_askDialog, &SysnProcessWidget::signalConfirm, this, &OfflineMerge::accept);
    connect(m_askDialog, &SysnProcessWidget::signalCancel, this, &OfflineMerge::decline);
    m_askDialog->show();
}

void OfflineMerge::accept()
{
    dropAsk();
    mergeDBDate();
}

void OfflineMerge::dropAsk()
{
    if (m_askDialog) {
        // This runs inside the dialog's own signal, so the dialog may only be deleted once control
        // is back in the event loop.
        m_askDialog->close();
        m_askDialog->deleteLater();
    }
}

void OfflineMerge::decline()
{
    // The offline library and its id stay: the next sign-in asks again.
    dropAsk();
    skipTo(MERGE_SKIPPED);
}

void OfflineMerge::mergeDBDate()
{
    // Read again, because the id may have been cleared while the question was open.
    if (OfflineMergeJob::readOfflineId().isEmpty()) {
        skipTo(MERGE_NOTHING);
        return;
    }
    dropDialogs();
    m_copied = false;
    m_uploadingDialog = new SysnProcessWidget(SysnProcessWidget::SYSN_UPLOADING, m_dialogParent);
    m_failedDialog = new SysnProcessWidget(SysnProcessWidget::SYSN_FAILED, m_dialogParent);
    m_completedDialog = new SysnProcessWidget(SysnProcessWidget::SYSN_COMPLETED, m_dialogParent);
    connect(m_uploadingDialog, &SysnProcessWidget::signalCancel, this, &OfflineMerge::hideProgress);
    connect(m_failedDialog, &SysnProcessWidget::signalConfirm, this, &OfflineMerge::retry);
    connect(m_failedDialog, &SysnProcessWidget::signalCancel, this, &OfflineMerge::giveUp);
    connect(m_completedDialog, &SysnProcessWidget::signalConfirm, this, &OfflineMerge::finish);
    m_uploadingDialog->show();
    setState(MERGE_OFFERED);
    emit startRound(false);
}

void OfflineMerge::mergeDBDateProcess()
{
    if (m_jobRunning)
        return; // a job cut short by a lost connection still runs
    setState(MERGE_COPYING);
    m_uploadRoundAsked = false;
    m_jobRunning = true;

    auto* relay = new MergeRelay;
    // With this object as context, reports from the pool thread are queued to the GUI thread, and
    // they are dropped if the merge is destroyed first.
    connect(relay, &MergeRelay::progress, this, [this](int percent) {
        if (m_uploadingDialog && m_state == MERGE_COPYING)
            showProgress(percent);
    });
    connect(relay, &MergeRelay::ended, this, &OfflineMerge::onJobEnded);
    const QString offlineId = OfflineMergeJob::readOfflineId();
    const QString userId = m_userId;
    // The job may outlive a sign-out: it writes into this account's
    // library, whoever is signed in by then.
    const DataBaseInfo library = LibraryPin::current();
    // The job captures copies and the relay, not this object, which may be gone before the job
    // ends.
    QThreadPool::globalInstance()->start([relay, offlineId, userId, library] {
        const LibraryPin pin(library);
        const OfflineMergeJob::Outcome outcome =
            OfflineMergeJob::run(offlineId, userId, [relay](int percent) { emit relay->progress(percent); });
        emit relay->ended(outcome);
        relay->deleteLater();
    });
}

void OfflineMerge::onJobEnded(const OfflineMergeJob::Outcome& outcome)
{
    m_jobRunning = false;
    m_outcome = outcome;
    m_copied = outcome.ok();
    if (m_state != MERGE_COPYING)
        return; // given up meanwhile (lost connection): the next rounds push what was copied
    if (!outcome.ok()) {
        fail(failureText(outcome.failure));
        return;
    }
    startUploadRound();
}

// Its end declares success once the copied rows are in the cloud.
void OfflineMerge::startUploadRound()
{
    setState(MERGE_COPYING);
    // Without this flag, a round that ends while the job is still copying would pass for the
    // upload.
    m_uploadRoundAsked = true;
    emit startRound(true);
}

void OfflineMerge::fail(const QString& text)
{
    // The state and dialogs are settled first, so whoever receives mergeFailed already sees
    // MERGE_FAILED.
    onFailure(text);
    emit mergeFailed();
}

void OfflineMerge::onSuccess()
{
    if (m_uploadingDialog)
        showProgress(100);
    setState(MERGE_DONE);
    if (m_uploadingDialog)
        m_uploadingDialog->close();
    if (m_failedDialog)
        m_failedDialog->close();
    if (m_completedDialog) {
        const QString kept = keptText(m_outcome.kept.size());
        if (!kept.isEmpty())
            m_completedDialog->setMessage(kept);
        m_completedDialog->show();
    }
}

void OfflineMerge::onFailure(const QString& text)
{
    setState(MERGE_FAILED);
    if (m_uploadingDialog)
        m_uploadingDialog->close();
    if (m_failedDialog) {
        if (!text.isEmpty())
            m_failedDialog->setMessage(text);
        m_failedDialog->show();
    }
    if (m_completedDialog)
        m_completedDialog->close();
}

void OfflineMerge::hideProgress()
{
    // The merge goes on behind the mask until its end is answered.
    closeDialogs();
}

void OfflineMerge::retry()
{
    closeDialogs();
    // After a finished copy the bar resumes at 50, where the job left it. Otherwise the whole path
    // runs again, beginning with the pull.
    if (m_copied && m_uploadingDialog) {
        // Copied already: only the upload is tried again.
        m_uploadingDialog->show();
        showProgress(50);
        startUploadRound();
        return;
    }
    setState(MERGE_OFFERED);
    mergeDBDate();
}

void OfflineMerge::giveUp()
{
    // The state stays MERGE_FAILED and the offline id is left alone.
    closeDialogs();
    hideMask();
}

void OfflineMerge::finish()
{
    if (m_completedDialog)
        m_completedDialog->close();
    hideMask();
}

void OfflineMerge::showProgress(int percent)
{
    // Callers check m_uploadingDialog first; there is no null test here.
    m_uploadingDialog->setProcess(percent);
    emit progressShown(percent);
}

void OfflineMerge::hideMask()
{
    m_maskShown = false;
    emit closeMask();
}

void OfflineMerge::closeDialogs()
{
    for (SysnProcessWidget* dialog : {m_uploadingDialog.data(), m_failedDialog.data(), m_completedDialog.data()}) {
        if (dialog)
            dialog->close();
    }
}

void OfflineMerge::dropDialogs()
{
    // Pointers to the members let the loop clear them at once, while deletion waits: retry gets
    // here from the failed dialog's own signal.
    for (QPointer<SysnProcessWidget>* dialog : {&m_uploadingDialog, &m_failedDialog, &m_completedDialog}) {
        if (*dialog) {
            (*dialog)->close();
            (*dialog)->deleteLater();
        }
        *dialog = nullptr;
    }
}

#include "offlinemerge.moc"
