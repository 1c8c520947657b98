#include "mainwindow/mainwindow.h"

#include "accounts/accounttoast.h"
#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "filebrowser/jobs/filejobs.h"
#include "library/records.h"
#include "mainwindow/accountpanel.h"
#include "mainwindow/offlinemerge.h"
#include "mainwindow/tools/toollauncher.h"
#include "mainwindow/tools/toolsbarwidget.h"
#include "mainwindow/tools/toolswidget.h"
#include "accounts/errorcodes.h"
#include "mainwindow/cloudreplies.h"
#include "mainwindow/librarynotice.h"
#include "mainwindow/translation.h"
#include "sync/sysnthread.h"
#include "sync/uploadthread.h"
#include "widgets/remindmessagebox.h"
#include "mainwindow/startup.h"
#include "mainwindow/vapplication.h"
#include "widgets/floatingwindow.h"
#include "widgets/tooltipwidget.h"
#include "widgets/vwidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// A new main window syncs after its first show; sign-out arms it again.
bool m_firstSync = true;
Helper* mmainHelper = nullptr;
// Set when closing left one of our threads running past its bounded wait.
bool threadsLeftRunning = false;

constexpr int kFirstRoundDelayMs = 500;
constexpr int kTeardownEventsMs = 100;
// A notice that names files and reasons stays long enough to be read.
constexpr int kRefusedUploadsNoticeMs = 8000;

void endProcess(int code)
{
    // A library job that outlived the bounded wait would hold up an orderly
    // exit (the thread pool waits for its threads): its step is settled from
    // the journal at the next sign-in instead. Any other thread of ours
    // still running would meet the program's and the toolkit's statics
    // while exit() takes them apart.
    if (threadsLeftRunning || QThreadPool::globalInstance()->activeThreadCount() > 0)
        std::_Exit(code);
    // What the application object's end would do, had it one.
    NetHelper::releaseAllManagers();
    std::exit(code);
}

MainWindow::ProcessExit& processExit()
{
    static MainWindow::ProcessExit exit = endProcess;
    return exit;
}

using CloudReplies::textOf;

} // namespace

void MainWindow::setProcessExit(ProcessExit exit)
{
    processExit() = exit ? std::move(exit) : ProcessExit(endProcess);
}

MainWindow::MainWindow(const QString& userId, LoginType type, const QJsonObject& userInfo, QWidget* parent)
    : QMainWindow(parent)
    , m_userId(userId)
    , m_loginType(type)
    , m_userInfo(userInfo)
    , m_hasUserInfo(!userInfo.isEmpty())
{
    setObjectName(QStringLiteral("MainWindow"));
    Helper::WriteLastSettingConfIni(QStringLiteral("File"), QStringLiteral("MaxFileSize"), QStringLiteral("102400"));
    Translation::loadChosen();
    // Jobs cut off last time are settled before the panels or the
    // synchronisers read the library.
    if (!FileJobs::recoverInterruptedJobs(m_userId))
        QXLOG_WARN("Some interrupted library jobs could not be settled; they are tried again at the next sign-in.");

    if (m_loginType != LOGIN_OFFLINE) {
        // Read before the panels build the tree and the search list, so
        // that a write while they read shows at the first round's end.
        m_libraryVersion = std::make_unique<LibraryVersion>();
        m_rounds = new SyncRounds(this);
        m_offlineMerge = new OfflineMerge(m_userId, this);
    }

    initUI();
    initConnect();

    // The normal size, for restoring from maximised: most of a 1920x1080
    // screen, scaled to the one it runs on.
    resize(CommonFunc::sizeScale(1440), CommonFunc::sizeScale(900));
    CommonFunc::moveToScreenCenter(this);
    if (windowState() == Qt::WindowNoState)
        m_normalGeometry = geometry();
    setWindowState(Qt::WindowMaximized);

    m_currentType = TOOLBAR_RECENT;
    // Opened the way the panel's Recent item opens it (no folder id): a
    // made-up id would put "My Folder >" in the breadcrumb. The pane was
    // built before it had a view, so its texts follow once it has.
    m_fileWidget->setFolderId(m_currentFolderId, TOOLBAR_RECENT, true);
    m_fileWidget->initText();

    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    setAttribute(Qt::WA_DeleteOnClose);

    m_progressBox = new ReMindMessageBox(this, 0);
    m_progressBox->setReMindType(ReMindMessageBox::REMIND_PROGRESS);
    m_progressBox->setReMindIcon(ReMindMessageBox::REMIND_ICON_NONE);
    m_progressBox->setCancelButtonState(0);
    // It only reports: the window stays usable, and its close button is
    // heard, while a job runs.
    m_progressBox->setWindowModality(Qt::NonModal);
    m_progressBox->hide();

    setMouseTracking(true);
    setStyleSheet(QStringLiteral("QWidget{background:#F3F6F9;}"));

    if (m_hasUserInfo && m_folderWidget)
        applyUserInfo(m_userInfo);
    initText();
}

MainWindow::~MainWindow()
{
    // No round starts any more: a round asked for from a timer or by the
    // offline merge would reach the events handled below.
    m_closing = true;
    m_firstSync = true;
    if (mmainHelper)
        disconnect(mmainHelper, nullptr, this, nullptr);
    // First: a print batch would hold the waits below with its conversion,
    // and ask for its dialog from the events they run.
    if (m_toolLauncher)
        m_toolLauncher->stopPrinting();
    CommonFunc::existProcess(QStringLiteral("Papyrant"));
    retireSynchronisers();
    // Signing out waits no longer than closing does. A job still on its
    // entry afterwards keeps its jobs object (not the pane) until it ends,
    // and leaves that entry to the journal.
    if (!stopLibraryJobs())
        QXLOG_WARN("Library jobs still running at sign-out; they are settled at the next sign-in.");
    for (FileJobs* jobs : findChildren<FileJobs*>()) {
        if (jobs->runningJobs() > 0)
            jobs->releaseWhenDone();
    }
    // Reports of the jobs, queued, arrive in the events handled below: they
    // must no longer reach this window, whose panels are going.
    if (m_fileWidget)
        disconnect(m_fileWidget, nullptr, this, nullptr);
    delete m_folderWidget;
    m_folderWidget = nullptr;
    m_accountPanel = nullptr;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kTeardownEventsMs);
}

ToolsBarWidget* MainWindow::createToolStrip()
{
    return new ToolsBarWidget(m_userId, m_loginType, this);
}

ToolsWidget* MainWindow::createToolsPage()
{
    return new ToolsWidget(this);
}

void MainWindow::initUI()
{
    m_centralWidget = new QWidget(this);
    m_centralWidget->setMouseTracking(true);
    m_centralWidget->installEventFilter(this);
    m_centralWidget->setWindowFlags(Qt::Widget);
    auto* central = new QVBoxLayout(m_centralWidget);
    central->setContentsMargins(0, 0, 0, 0);
    central->setSpacing(0);
    setCentralWidget(m_centralWidget);

    auto* row = new QWidget(m_centralWidget);
    row->setStyleSheet(QStringLiteral("QWidget{background:transparent;}"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(CommonFunc::sizeScale(5));
    central->addWidget(row);

    m_folderWidget = new FolderWidget(m_userId, m_loginType, this);
    m_accountPanel = new AccountPanel(m_userId, m_loginType, m_folderWidget);
    rowLayout->addWidget(m_folderWidget, 0, Qt::AlignLeft);
    m_stackedWidget = new QStackedWidget(this);
    rowLayout->addWidget(m_stackedWidget, 0);

    auto* filesPage = new QWidget(this);
    auto* filesLayout = new QVBoxLayout(filesPage);
    filesLayout->setContentsMargins(0, 0, 0, 0);
    filesLayout->setSpacing(0);
    m_toolsBarWidget = createToolStrip();
    filesLayout->addWidget(m_toolsBarWidget);
    QString showModel = Helper::ReadLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel"));
    if (showModel.isEmpty()) {
        showModel = QStringLiteral("2");
        Helper::WriteLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel"), showModel);
    }
    // Read before the pane builds its search list: the box rebuilds it
    // when the user turns to it and the library has changed since.
    auto searchListVersion = std::make_shared<LibraryVersion>();
    m_fileWidget = new FileWidget(m_userId, m_loginType, this);
    m_fileWidget->setLibraryChangeCheck([searchListVersion] { return searchListVersion->changed(); });
    m_fileWidget->setShowModel(ShowModel(showModel.toInt()));
    filesLayout->addWidget(m_fileWidget, 1);

    m_toolsWidget = createToolsPage();
    m_toolLauncher = new ToolLauncher(this, m_fileWidget, m_userId, m_loginType);
    m_stackedWidget->insertWidget(PAGE_FILES, filesPage);
    m_stackedWidget->insertWidget(PAGE_TOOLS, m_toolsWidget);
    m_stackedWidget->setCurrentIndex(PAGE_FILES);
    // The row takes the width the folder panel leaves.
    rowLayout->setStretchFactor(m_stackedWidget, 1);

    m_maskWidget = new VWidget(this);
    m_maskWidget->setObjectName(QStringLiteral("MainMaskAllWidget"));
    m_maskWidget->setStyleSheet(QStringLiteral("QWidget{ border: 0px solid #518DF7;  background:#B00E0F12; }"));
    m_maskWidget->setAttribute(Qt::WA_TranslucentBackground);
    // While shown it has the keys too: a shortcut of the pane below it
    // (Delete, select all) must not reach the rows it covers.
    m_maskWidget->setFocusPolicy(Qt::StrongFocus);
    m_maskWidget->installEventFilter(this);
    m_maskWidget->hide();
}

void MainWindow::initConnect()
{
    mmainHelper = Helper::getInstance();
    // The replies as they arrived: only the window's own few are turned
    // into text. Listening for the text of every reply would have each
    // pull's tens of megabytes converted for nothing.
    connect(mmainHelper, &Helper::signalExternalHttpData, this, [this](QString url, int code, QByteArray reply) {
        if (CloudReplies::kindOf(url) != CloudReplies::Kind::Other)
            slotExternalHttp(url, code, QString::fromUtf8(reply));
    });
    // A signed-in window hears of a lost network through its rounds, which
    // end the running round before anything else reacts, and pass it on to
    // the offline merge (roundSettled, onConnectionLost).
    if (m_loginType == LOGIN_OFFLINE)
        connect(mmainHelper, &Helper::signalExternalHttpConnect, this, &MainWindow::slotExternalHttpConnect);
    connect(this, &MainWindow::signalSysn, this, [this] { slotSysn(true); });

    connect(m_folderWidget, &FolderWidget::signalSignOut, this, &MainWindow::signalLogout);
    connect(m_accountPanel, &AccountPanel::signalSignOut, m_folderWidget, &FolderWidget::signalSignOut);
    connect(m_accountPanel, &AccountPanel::signalSwitchLanguage, m_folderWidget, &FolderWidget::signalSwitchLanguage);
    connect(m_folderWidget, &FolderWidget::signalLoading, this,
            [this](int num, int sum, QString fileName, QString str) {
                showProgress(num, sum, fileName, str, tr("My Folder"));
            });
    connect(m_folderWidget, &FolderWidget::signalAddFilesEnded, this, [this] { m_progressBox->hide(); });
    connect(m_folderWidget, &FolderWidget::signalPath, this,
            [this](ToolBarType type, QString /*path*/, QString folderId, bool isRefrush) {
                m_progressBox->hide();
                m_currentFolderId = folderId;
                m_currentType = type;
                m_fileWidget->setFolderId(folderId, type, isRefrush);
            });
    connect(m_folderWidget, &FolderWidget::signalType, this, &MainWindow::slotSetWidgetType);
    connect(m_folderWidget, &FolderWidget::signalSwitchLanguage, this, &MainWindow::slotSwitchLanguage);
    connect(m_folderWidget, &FolderWidget::signalNewFolder, m_fileWidget, &FileWidget::btn_NewFolderButton_Clicked);
    connect(m_folderWidget, &FolderWidget::signalSyncData, this, [this] { slotSysn(true); });
    // Announced but never sent by the panel.
    connect(m_folderWidget, &FolderWidget::signalStartMask, this, [] {});
    connect(m_folderWidget, &FolderWidget::signalAddNewFilesButton, this, [] {});

    connect(m_fileWidget, &FileWidget::signalSysn, this, [this] { slotSysn(true); });
    connect(m_fileWidget, &FileWidget::signalFolder, this, [this](ToolBarType, QString parentFolderId) {
        m_folderWidget->refreshFolderTree(parentFolderId);
        m_fileWidget->setFolderId(m_currentFolderId, m_currentType, true);
    });
    connect(m_fileWidget, &FileWidget::signalSetFolder, this, [this](ToolBarType type, QString folderId) {
        // The panel selects the folder and announces it back (signalPath).
        if (type == TOOLBAR_MYFOLDER)
            m_folderWidget->setFolderIdChecked(TOOLBAR_MYFOLDER, folderId);
    });
    connect(m_fileWidget, &FileWidget::signalProcessing, this, &MainWindow::showProgress);
    connect(m_fileWidget, &FileWidget::signalProcesEnd, this, [this] { m_progressBox->hide(); });
    connect(m_fileWidget, &FileWidget::signalStartMask, this, &MainWindow::slotShowMask);
    connect(m_fileWidget, &FileWidget::signalCloseMask, this, &MainWindow::slotCloseMask);
    connect(m_toolsBarWidget, &ToolsBarWidget::signalStartImageToolApp, this,
            [this](int toolId) { m_toolLauncher->startOtherApp(toolId); });
    connect(m_toolsWidget, &ToolsWidget::signalStartImageToolApp, this,
            [this](int toolId) { m_toolLauncher->startOtherApp(toolId); });
    connect(m_fileWidget, &FileWidget::signalStartImageToolApp, m_toolLauncher, &ToolLauncher::startOtherApp);
    connect(m_fileWidget, &FileWidget::signalExternalDownLoadFile, m_toolLauncher,
            &ToolLauncher::slotGetFilesBeforeStartExtenalApp);
    connect(m_fileWidget, &FileWidget::signalMainState, this, [this](int state) {
        if (state == 1)
            show();
        else if (state == 0)
            hide();
    });

    if (m_loginType == LOGIN_OFFLINE)
        return;
    connect(m_fileWidget, &FileWidget::signalSysnWidgetShow, this, [this](bool state) {
        // Only once a round has started in this window; hidden only while
        // neither pass runs.
        if (!m_syncTooltip || !sysnThread() || !uploadThread())
            return;
        if (state)
            setSyncIndicator(true);
        else if (!sysnThread()->getSysnState() && !uploadThread()->getUpdateState())
            setSyncIndicator(false);
    });
    connectRounds();
}

void MainWindow::connectRounds()
{
    connect(m_rounds, &SyncRounds::roundEnded, this,
            [this](int, bool, int result) { onRoundEnded(result); });
    connect(m_rounds, &SyncRounds::libraryUnreadable, this, &MainWindow::onLibraryUnreadable);
    connect(m_rounds, &SyncRounds::storageWarning, this,
            [this](const QString& text) { toast(TooltipWidget::ICON_ERROR, text, 1000); });
    connect(m_rounds, &SyncRounds::uploadsRefused, this,
            [this](const QString& text) { toast(TooltipWidget::ICON_ERROR, text, kRefusedUploadsNoticeMs); });
    connect(m_rounds, &SyncRounds::connectionLost, this, &MainWindow::onConnectionLost);
    UploadThread* push = m_rounds->uploadThread();
    connect(push, &UploadThread::signalClouldToLocal, m_fileWidget, &FileWidget::slotClouldToLocal);
    connect(push, &UploadThread::signalUploadState, m_fileWidget, &FileWidget::slotUploadState);
    connect(push, &UploadThread::signalBigFileFail, m_fileWidget, &FileWidget::slotBigFileFail);

    // The offline library's offer rides on the rounds; the round ends tell
    // it where they stand.
    connect(m_offlineMerge, &OfflineMerge::startRound, this, &MainWindow::slotSysn);
    connect(m_offlineMerge, &OfflineMerge::showMask, this, &MainWindow::slotShowMask);
    connect(m_offlineMerge, &OfflineMerge::closeMask, this, &MainWindow::slotCloseMask);
    connect(m_offlineMerge, &OfflineMerge::mergeSucceeded, this, &MainWindow::siganMergeSuccess);
    connect(m_offlineMerge, &OfflineMerge::mergeFailed, this, &MainWindow::siganMergeFailed);

    connect(m_rounds, &SyncRounds::middleStep, m_offlineMerge, [this] { m_offlineMerge->roundHalfway(); });
    // What reached the cloud is only known once the round's uploads have
    // their answers.
    connect(m_rounds, &SyncRounds::roundSettled, m_offlineMerge,
            [this](int, bool, int result) { m_offlineMerge->roundEnded(result); });
}

void MainWindow::initText()
{
    setWindowTitle(tr("Quorlix"));
    m_progressBox->setTitle(tr("Importing"));
    m_progressShown.clear();
}

void MainWindow::showProgress(int num, int sum, const QString& fileName, const QString& what,
                              const QString& resultFolder)
{
    // A job reports every file: the text, whose styling costs far more than
    // the bar, is written again only when it says something else.
    const QString shown = what + QLatin1Char('\n') + resultFolder;
    if (shown != m_progressShown || !m_progressBox->isVisible()) {
        m_progressShown = shown;
        m_progressBox->setTitle(what);
        m_progressBox->clearText();
        const auto black = ReMindMessageBox::REMIND_BLACK;
        if (resultFolder.isEmpty()) {
            m_progressBox->setTextColor(tr("The delete operation in progress."), false, true, black);
        } else {
            m_progressBox->setTextColor(tr("When %1 is complete.").arg(what), false, false, black);
            m_progressBox->setTextColor(tr("You can go to "), false, true, black);
            m_progressBox->setTextColor(tr("%1 ").arg(resultFolder), true, true, black);
            m_progressBox->setTextColor(tr("to view the imported documents.."), false, true, black);
        }
    }
    m_progressBox->setProgressBar(num, sum, fileName);
    m_progressBox->show();
}

void MainWindow::applyUserInfo(const QJsonObject& userInfo)
{
    m_accountPanel->setUserInfo(userInfo);
    const QJsonValue used = userInfo.value(QStringLiteral("usedSpace"));
    const QJsonValue granted = userInfo.value(QStringLiteral("accountSpace"));
    if (!used.isNull() && !granted.isNull())
        setStorage(textOf(used).toDouble(), textOf(granted).toDouble());
    const QJsonValue flag = userInfo.value(QStringLiteral("appLoginFlag"));
    if (!flag.isNull()) {
        m_mobileType = flag.toInt();
        m_folderWidget->setMobileType(m_mobileType);
    }
    const QJsonValue mobileFlag = userInfo.value(QStringLiteral("appLoginFlag"));
    if (!mobileFlag.isNull())
        m_folderWidget->setMobileType(mobileFlag.toInt());
    const QJsonValue level = userInfo.value(QStringLiteral("memberLevelCode"));
    if (!level.isNull()) {
        m_memberLevel = CloudReplies::memberLevelText(textOf(level));
        m_accountPanel->setUseMemberLevelCode(m_memberLevel);
    }
    const QJsonValue number = userInfo.value(QStringLiteral("wvNumber"));
    if (!number.isNull())
        m_wvNumber = textOf(number);
}



bool MainWindow::stopLibraryJobs()
{
    // Library jobs (moves, copies, imports) end after the entry they are on,
    // so the library is never left half-changed; bounded, so a stuck job
    // cannot keep the window (what is left is settled at the next sign-in).
    const QDeadlineTimer deadline(kJobWaitMs);
    auto left = [&deadline] { return int(qMax<qint64>(0, deadline.remainingTime())); };
    // All are told first, then waited for.
    askLibraryJobsToStop();
    const QList<FileJobs*> fileJobs = findChildren<FileJobs*>();
    bool done = !m_folderWidget || m_folderWidget->stopAddFileJobs(left());
    for (FileJobs* jobs : fileJobs)
        done = jobs->waitForJobs(left()) && done;
    return QThreadPool::globalInstance()->waitForDone(left()) && done;
}

void MainWindow::askLibraryJobsToStop()
{
    // A Download out of the library gives up within its file and removes
    // what it had not finished.
    if (m_fileWidget)
        m_fileWidget->stopCopiesOut();
    for (FileJobs* jobs : findChildren<FileJobs*>())
        jobs->stop();
}

bool MainWindow::retireSynchronisers()
{
    return !m_rounds || m_rounds->retire(kThreadWaitMs);
}

void MainWindow::slotBtnMinClicked()
{
    showMinimized();
}

void MainWindow::slotBtnMaxClicked()
{
    if (windowState() == Qt::WindowNoState)
        m_normalGeometry = geometry();
    showMaximized();
}

void MainWindow::slotBtnRestoreClicked()
{
    showNormal();
    if (m_normalGeometry.isValid())
        setGeometry(m_normalGeometry);
}

void MainWindow::slotBtnCloseClicked()
{
    close();
}

void MainWindow::slotSetWidgetType(ToolBarType type, QString path)
{
    switch (type) {
    case TOOLBAR_RECENT:
    case TOOLBAR_MYFOLDER:
        m_fileWidget->setTitle(path, type, true);
        m_toolsBarWidget->show();
        m_stackedWidget->setCurrentIndex(PAGE_FILES);
        break;
    case TOOLBAR_TOOLS:
        m_fileWidget->setTitle(QString(), type, false);
        m_stackedWidget->setCurrentIndex(PAGE_TOOLS);
        break;
    case TOOLBAR_DELETED:
        // The folder panel sends the bin no title; without its own it would
        // stay nameless until the next language switch.
        m_fileWidget->setTitle(FileWidget::tr("Deleted", "the recycle bin view"), type, true);
        m_toolsBarWidget->hide();
        m_stackedWidget->setCurrentIndex(PAGE_FILES);
        break;
    }
    m_currentType = type;
}

void MainWindow::slotSysn(bool updateFirst)
{
    if (!m_rounds || m_closing)
        return;
    // The first connected round of the window offers the offline library
    // instead (it starts the round itself). Only a connected one: with the
    // network away there is no offer in this window.
    if (m_offlineMerge && m_offlineMerge->offerPending()) {
        if (m_rounds->probe())
            m_offlineMerge->offerInsteadOfRound();
        return;
    }
    setSyncIndicator(true);
    prepareSyncToast();
    m_rounds->slotSysn(updateFirst);
}

void MainWindow::setSyncIndicator(bool shown)
{
    m_syncIndicator = shown;
    if (m_accountPanel)
        m_accountPanel->setSyncIndicatorVisible(shown);
}

void MainWindow::prepareSyncToast()
{
    // Kept hidden: the indicator is the visible sign of a running round. The
    // toast's existence tells that a round has started in this window.
    if (!m_syncTooltip) {
        m_syncTooltip = new TooltipWidget(this);
        m_syncTooltip->setObjectName(QStringLiteral("SyncTooltip"));
        m_syncTooltip->hide();
    }
    m_syncTooltip->setIcon(TooltipWidget::ICON_SYNC);
    m_syncTooltip->setTextColor(TooltipWidget::COLOR_WHITE, tr("Syncing ..."), false);
    const int top = CommonFunc::sizeScale(
        Helper::ReadUIConfIni(QStringLiteral("MainTitleWidget"), QStringLiteral("height")).toInt()
        + Helper::ReadUIConfIni(QStringLiteral("ToolsBarWidget"), QStringLiteral("height")).toInt());
    m_syncTooltip->move(mapToGlobal(QPoint((width() - m_syncTooltip->width()) / 2, top + y())));
    m_syncTooltip->hide();
}

void MainWindow::onRoundEnded(int result)
{
    prepareSyncToast();
    m_syncTooltip->hide();
    reloadViews();
    m_folderWidget->update();
    setSyncIndicator(false);
    // Brought up to date after all: what the box said no longer holds.
    if (result == SyncRounds::RoundComplete && m_unsyncedBox)
        m_unsyncedBox->close();
}

void MainWindow::onLibraryUnreadable(const QString& reason)
{
    // One box at a time, saying the latest; a round's answers mostly fail
    // for the same reason, which the box already says.
    if (m_unsyncedBox && m_unsyncedBox->isVisible() && m_unsyncedReason == reason)
        return;
    if (m_unsyncedBox)
        m_unsyncedBox->close();
    m_unsyncedReason = reason;
    m_unsyncedBox = LibraryNotice::showUnsynced(this, reason);
}

void MainWindow::onConnectionLost()
{
    toast(TooltipWidget::ICON_NO_INTERNET, tr("No Internet ..."), 1000);
    if (m_syncTooltip)
        m_syncTooltip->hide();
    m_fileWidget->setNoInterNetShow();
    // Nothing runs any more; an indicator left spinning would say otherwise.
    setSyncIndicator(false);
    // Also when no round ran: the offer, the copy job.
    if (m_offlineMerge)
        m_offlineMerge->connectionLost();
}

void MainWindow::toast(int icon, const QString& text, int msec)
{
    auto* tip = new TooltipWidget(nullptr);
    tip->setObjectName(QStringLiteral("MainWindowToast"));
    FloatingWindow::openOver(tip, this);
    tip->setIcon(TooltipWidget::IconSet(icon));
    tip->setTextColor(TooltipWidget::COLOR_WHITE, text, false);
    tip->show();
    tip->setCloseTime(msec);
}

void MainWindow::reloadViews()
{
    const ToolBarType type = m_currentType;
    const QString folderId = m_currentFolderId;
    // With a large library the tree and the search list cost most of a
    // round's local work; a round that wrote nothing (most of them) leaves
    // them, selection and scroll position included, as they are.
    if (!m_libraryVersion || m_libraryVersion->changed()) {
        m_folderWidget->initFolderTree();
        // Selecting what was shown again leaves the pane on its view; the
        // reload then merges the rows the pass wrote into it.
        m_folderWidget->setFolderIdChecked(type, folderId);
        m_fileWidget->refreshSearchList();
    }
    if (type != TOOLBAR_TOOLS)
        m_fileWidget->setFolderId(folderId, type, true);
}

void MainWindow::slotShowMask()
{
    if (!m_maskWidget)
        return;
    m_maskWidget->setGeometry(0, 0, width(), height());
    if (!m_maskWidget->isVisible())
        m_focusBeforeMask = focusWidget();
    m_maskWidget->show();
    m_maskWidget->raise();
    m_maskWidget->setFocus(Qt::OtherFocusReason);
    m_maskWidget->removeEventFilter(this);
}

void MainWindow::slotCloseMask()
{
    m_maskWidget->installEventFilter(this);
    m_maskWidget->hide();
    if (m_focusBeforeMask && m_focusBeforeMask->isVisible())
        m_focusBeforeMask->setFocus(Qt::OtherFocusReason);
    m_focusBeforeMask = nullptr;
}

void MainWindow::slotSwitchLanguage(const QString& langCode)
{
    const QString file = Helper::ReadConfIni(QStringLiteral("Languages"), langCode);
    if (Translation::load(file))
        Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), file);
    // The panels re-apply their texts whether or not the file loaded.
    m_fileWidget->initText();
    m_toolsWidget->initText();
    m_folderWidget->initText();
    m_accountPanel->initText();
    m_toolsBarWidget->initText();
    initText();
}

void MainWindow::slotExternalHttp(QString url, int code, QString reply)
{
    const CloudReplies::Kind kind = CloudReplies::kindOf(url);
    if (kind == CloudReplies::Kind::Other)
        return;
    const CloudReplies::Envelope envelope = CloudReplies::read(code, reply);
    if (kind == CloudReplies::Kind::Logout && code == 200 && !envelope.object.isEmpty())
        QXLOG_INFO("logout reply:%s", QJsonDocument(envelope.object).toJson(QJsonDocument::Compact).constData());
    if (!envelope.valid)
        return;
    if (!envelope.status) {
        const QString text = kind == CloudReplies::Kind::Logout
            ? errorCodeMessage(CloudReplies::textOf(envelope.object.value(QStringLiteral("code"))).toInt())
            : envelope.msg;
        toast(TooltipWidget::ICON_ERROR, text, 3000);
        return;
    }
    switch (kind) {
    case CloudReplies::Kind::UserInfo:
        onUserInfoReply(envelope.data);
        break;
    case CloudReplies::Kind::Logout:
        toast(TooltipWidget::ICON_COMPLETE, tr("Your account is logged out!"), 3000);
        break;
    case CloudReplies::Kind::ShareLink:
        onShareLinkReply(envelope.data);
        break;
    case CloudReplies::Kind::Bind:
        // Its answer refreshes the account display.
        Helper::GetUserInfo();
        break;
    case CloudReplies::Kind::Other:
        break;
    }
}

void MainWindow::onUserInfoReply(const QJsonValue& data)
{
    if (!data.isObject()) {
        if (!data.isNull())
            QXLOG_INFO("dataValue%s", QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact).constData());
        return;
    }
    m_userInfo = data.toObject();
    const CloudReplies::Account account = CloudReplies::accountOf(m_userInfo);
    setStorage(account.usedSpace, account.accountSpace);
    m_wvNumber = account.wvNumber;
    m_memberLevel = account.memberLevel;
    m_mobileType = account.appLoginFlag;
    m_folderWidget->setMobileType(m_mobileType);
    m_accountPanel->setUserInfo(m_userInfo);
    m_accountPanel->setUseMemberLevelCode(m_memberLevel);
}

void MainWindow::onShareLinkReply(const QJsonValue& data)
{
    if (!data.isObject()) {
        if (!data.isNull())
            QXLOG_INFO("dataValue%s", QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact).constData());
        return;
    }
    const QJsonObject link = data.toObject();
    const QString address = CloudReplies::textOf(link.value(QStringLiteral("fileShareLink")));
    const QByteArray picture = CloudReplies::textOf(link.value(QStringLiteral("fileShareQrCodeBase64"))).toLatin1();
    // A reply without a link or with a picture that does not decode gives
    // the dialog what there is: an empty link, a null picture.
    m_fileWidget->setQRcodeAndLink(CommonFunc::base64toPix(picture, QStringLiteral("jpg")), address);
}

void MainWindow::setStorage(double used, double granted)
{
    m_usedSpace = used;
    m_accountSpace = granted;
    m_accountPanel->setStrogeSpace(used, granted);
    if (m_rounds)
        m_rounds->setStorage(used, granted);
}

void MainWindow::slotExternalHttpConnect(bool state)
{
    if (state)
        return;
    // The rounds end the running one, then tell the window (onRoundEnded,
    // onConnectionLost) and the merge.
    if (m_rounds)
        m_rounds->slotExternalHttpConnect(false);
    else
        onConnectionLost();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_maskWidget && m_maskWidget->isEnabled() && event->type() == QEvent::MouseButtonPress)
        slotCloseMask();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    if (m_loginType != LOGIN_OFFLINE && m_firstSync) {
        QTimer::singleShot(kFirstRoundDelayMs, Qt::PreciseTimer, this, [this] {
            m_firstSync = false;
            slotSysn(false);
        });
    }
    QMainWindow::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Gone from the screen at once, with every other window of the program:
    // what must still end does so without a window.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->hide();
    }
    askLibraryJobsToStop();
    // A copy started while this one winds down waits for it to end instead
    // of bringing forward a window that is gone.
    markThisCopyEnding();
    if (auto* app = qobject_cast<VApplication*>(QCoreApplication::instance()))
        app->stopListening();
    m_closing = true;
    if (!stopLibraryJobs())
        QXLOG_WARN("Library jobs still running when the main window closed.");
    // Every thread of ours ends before exit() destroys what they use.
    const bool synchronisersEnded = retireSynchronisers();
    const bool loadersEnded = !m_fileWidget || m_fileWidget->stopLoaders();
    if (!loadersEnded)
        QXLOG_WARN("A loader of the file pane was still running when the main window closed.");
    threadsLeftRunning = !synchronisersEnded || !loadersEnded;
    processExit()(0);
}
