#include "mainwindow/syncrounds.h"

#include "core/helper.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "core/syshelper.h"
#include "sync/sysnthread.h"
#include "sync/uploadthread.h"

#include <QHash>
#include <QUrl>

QString SyncRounds::storageWarningText(bool pushFirstEnd)
{
    return pushFirstEnd ? tr("Your cloud storage space is insufficient.  Please consider purchasing additional "
                             "space promptly.")
                        : tr("Your cloud storage space is insufficient. Please consider purchasing additional "
                             "space promptly.");
}

QString SyncRounds::refusedUploadsText(const QList<RefusedUpload>& refused)
{
    // A notice holds one line: the first few by name, those refused for the
    // same reason together (a cloud that refuses a whole batch gives one
    // reason for all of it), the rest counted; their rows show them.
    constexpr int kNamed = 3;
    QStringList reasons;
    QHash<QString, QStringList> named;
    for (int i = 0; i < refused.size() && i < kNamed; ++i) {
        const RefusedUpload& upload = refused.at(i);
        if (!named.contains(upload.reason))
            reasons << upload.reason;
        named[upload.reason] << (upload.signature ? tr("the signature %1").arg(upload.name) : upload.name);
    }
    QStringList items;
    for (const QString& reason : qAsConst(reasons))
        items << tr("%1 (%2)").arg(named.value(reason).join(QStringLiteral(", ")), reason);
    if (refused.size() > kNamed)
        items << tr("%n more", nullptr, refused.size() - kNamed);
    return tr("Not uploaded to the cloud: %1. The next sync tries again.").arg(items.join(QStringLiteral("; ")));
}

SyncRounds::SyncRounds(QObject* parent)
    : QObject(parent)
{
    // Connected before the synchronisers exist, so that a lost network
    // reaches this object first: the round ends here, once, while both
    // passes are idled before the synchronisers look. Announcing their own
    // ends would run the round's next half, whose requests fail again for
    // as long as the network stays away.
    Helper* helper = Helper::getInstance();
    connect(helper, &Helper::signalExternalHttpConnect, this, &SyncRounds::slotExternalHttpConnect);
    connect(helper, &Helper::signalExternalHttpRefused, this, [this](const QString& url, const QString& reason) {
        if (NetHelper::isLibraryAddress(QUrl(url)))
            emit libraryUnreadable(reason);
    });
    // An upload is refused from inside the batch it belongs to, the
    // innermost one running (a batch started meanwhile has ended first).
    connect(helper, &Helper::signalExternalUploadRefused, this,
            [this](const QString&, const QString& name, const QString& reason, bool signature) {
                if (!m_refusedUploads.isEmpty())
                    m_refusedUploads.last() << RefusedUpload{name, reason, signature};
            });

    m_sysn = new SysnThread();
    m_upload = new UploadThread();
    connect(m_sysn, &QThread::finished, m_sysn, &QObject::deleteLater);
    connect(m_upload, &QThread::finished, m_upload, &QObject::deleteLater);

    // The pull chain: each stage's end sends the next stage's request.
    connect(m_sysn, &SysnThread::signalSysnToolManagerEnd, this, [] { Helper::GetFoldersInfo(); });
    connect(m_sysn, &SysnThread::signalSysnFolderEnd, this, [] { Helper::GetFilesInfo(); });
    connect(m_sysn, &SysnThread::signalSysnFileEnd, this, [] { Helper::GetRecentInfo(); });
    connect(m_sysn, &SysnThread::signalSysnRectentEnd, this, [] { Helper::GetRecycleInfo(); });
    connect(m_sysn, &SysnThread::signalSysnDeleteEnd, this, [] { Helper::GetSignInfo(); });
    connect(m_sysn, &SysnThread::signalSysnSignEnd, this, [] { Helper::GetUserInfo(); });
    connect(m_sysn, &SysnThread::signalSysnStageFailed, this, [this] {
        if (m_phase != Phase::Idle)
            m_pullFailed = true;
    });
    connect(m_sysn, &SysnThread::signalSysnAnswerUnreadable, this, &SyncRounds::libraryUnreadable);

    // The push hand-over: each list goes to the request of the same name.
    connect(m_upload, &UploadThread::signalUploadpushToolInfo, this, &Helper::pushToolInfo);
    connect(m_upload, &UploadThread::signalUploadpushFolderInfo, this, &Helper::pushFolderInfo);
    connect(m_upload, &UploadThread::signalUploadpushFileInfo, this, &Helper::pushFileInfo);
    connect(m_upload, &UploadThread::signalUploaduploadFile, this,
            [this](QList<FileData> files) { runUploads([&files] { Helper::uploadFile(files); }); });
    connect(m_upload, &UploadThread::signalUploadpushRecentInfo, this, &Helper::pushRecentInfo);
    connect(m_upload, &UploadThread::signalUploadpushRecycleInfo, this, &Helper::pushRecycleInfo);
    connect(m_upload, &UploadThread::signalUploadpushSignInfo, this,
            [this](QList<SignInfo> signs) { runUploads([&signs] { Helper::pushSignInfo(signs); }); });
    connect(m_upload, &UploadThread::signalUploaddeleteSignInfo, this, &Helper::deleteSignInfo);
    connect(m_upload, &UploadThread::signalStorgeFull, this, &SyncRounds::onStorageFull);

    m_sysn->start();
}

SyncRounds::~SyncRounds()
{
    retire();
}

bool SyncRounds::retire(int waitMs)
{
    dropContinuations();
    m_phase = Phase::Idle;
    const auto stopAndDelete = [this, waitMs](QThread* thread) {
        if (!thread)
            return true;
        thread->disconnect(this);
        if (thread->wait(waitMs)) {
            delete thread;
            return true;
        }
        QXLOG_WARN("A synchroniser is still running at teardown; it goes when it finishes.");
        return false;
    };
    if (m_sysn)
        m_sysn->stop();
    const bool pullEnded = stopAndDelete(m_sysn);
    if (m_upload)
        m_upload->stop();
    const bool pushEnded = stopAndDelete(m_upload);
    m_sysn = nullptr;
    m_upload = nullptr;
    return pullEnded && pushEnded;
}

void SyncRounds::setStorage(double used, double granted)
{
    m_usedSpace = used;
    m_accountSpace = granted;
}

void SyncRounds::slotSysn(bool updateFirst)
{
    if (!m_sysn || !m_upload || !probe())
        return;
    m_unsettledRound = 0;
    m_storageFull = false;
    // Only the latest round's continuations exist; a pass of the old round
    // that still runs is not stopped, and its end is recognised as old.
    dropContinuations();
    const int round = ++m_round;
    m_phase = Phase::FirstHalf;
    m_pushFirst = updateFirst;
    m_pullFailed = false;
    connect(m_sysn, &SysnThread::signalSysnEnd, this, [this, round] { onPassEnd(round, true); });
    connect(m_upload, &UploadThread::signalUploadEnd, this, [this, round] { onPassEnd(round, false); });
    emit roundStarted(round, updateFirst);
    if (updateFirst)
        startPushPass();
    else
        startPullPass();
}

bool SyncRounds::probe()
{
    if (SysHelper::SysHostNet(QString()))
        return true;
    slotExternalHttpConnect(false);
    return false;
}

void SyncRounds::startPushPass()
{
    m_upload->setStart();
    // In a pull-first round the pull has just written the cloud's records,
    // unless one of its stages failed.
    m_upload->setFollowsPull(!m_pushFirst && !m_pullFailed);
    m_upload->Upload_ToolManager();
    m_upload->Upload_Folder();
    m_upload->Upload_File();
    m_upload->Upload_Sign();
    // Started once; later passes find the watch loop running.
    m_upload->start();
}

void SyncRounds::startPullPass()
{
    m_sysn->setStart();
    Helper::GetToolsInfo();
}

// An end signal moves the round on only when it is this round's, for the
// half this round is in, and the synchroniser is idle: one still running
// has begun a pass since the signal was sent.
void SyncRounds::onPassEnd(int round, bool pullPass)
{
    if (round != m_round || m_phase == Phase::Idle || !m_sysn || !m_upload)
        return;
    if (pullPass ? m_sysn->getSysnState() != 0 : m_upload->getUpdateState())
        return;
    // The pass that comes first: pull in a pull-first round.
    const bool firstPass = pullPass != m_pushFirst;
    if (!firstPass) {
        if (m_phase == Phase::SecondHalf)
            endRound(m_pullFailed ? RoundPullIncomplete : RoundComplete);
        return;
    }
    if (m_phase != Phase::FirstHalf)
        return;
    m_phase = Phase::SecondHalf;
    emit middleStep(round, m_pushFirst);
    if (m_pushFirst)
        startPullPass();
    else
        startPushPass();
}

void SyncRounds::endRound(RoundResult result)
{
    dropContinuations();
    m_phase = Phase::Idle;
    const int round = m_round;
    emit roundEnded(round, m_pushFirst, result);
    if (m_storageFull || m_usedSpace >= m_accountSpace)
        emit storageWarning(storageWarningText(m_pushFirst));
    if (round != m_round)
        return; // a new round began from a receiver
    // Cut short, nothing more comes of the uploads that still wait.
    if (m_uploadsUnderWay == 0 || result == RoundConnectionLost) {
        m_unsettledRound = 0;
        emit roundSettled(round, m_pushFirst, result);
    } else {
        m_unsettledRound = round;
        m_unsettledResult = result;
    }
}

void SyncRounds::runUploads(const std::function<void()>& uploads)
{
    const QPointer<SyncRounds> self(this);
    ++m_uploadsUnderWay;
    m_refusedUploads.append(QList<RefusedUpload>());
    uploads();
    if (!self)
        return;
    // One notice per batch: a cloud that refuses every upload of a large
    // import is named once, not once per file.
    const QList<RefusedUpload> refused = m_refusedUploads.takeLast();
    if (!refused.isEmpty())
        emit uploadsRefused(refusedUploadsText(refused));
    if (--m_uploadsUnderWay == 0)
        settleWhenUploadsEnd();
}

void SyncRounds::settleWhenUploadsEnd()
{
    // Queued: the last upload's answer went to the push synchroniser the
    // same way, before this, and is written first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const int round = m_unsettledRound;
            if (round == 0 || round != m_round || m_phase != Phase::Idle || m_uploadsUnderWay > 0)
                return;
            m_unsettledRound = 0;
            emit roundSettled(round, m_pushFirst, m_unsettledResult);
        },
        Qt::QueuedConnection);
}

void SyncRounds::dropContinuations()
{
    if (m_upload)
        disconnect(m_upload, &UploadThread::signalUploadEnd, this, nullptr);
    if (m_sysn)
        disconnect(m_sysn, &SysnThread::signalSysnEnd, this, nullptr);
}

void SyncRounds::slotExternalHttpConnect(bool state)
{
    if (state)
        return;
    QXLOG_WARN("No Internet ......\n");
    const bool running = roundRunning();
    if (m_sysn)
        m_sysn->setDefault();
    if (m_upload)
        m_upload->setDefault();
    // The views show what the round wrote before the notice comes.
    if (running)
        endRound(RoundConnectionLost);
    else
        dropContinuations();
    emit connectionLost();
}

void SyncRounds::onStorageFull()
{
    m_storageFull = true;
    // During a push pass the round's end warns, once.
    if (m_upload && !m_upload->getUpdateState())
        emit storageWarning(storageWarningText(false));
}
