#include "mainwindow/mainwindow.h"

#include "accounts/accounttoast.h"
#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "filebrowser/jobs/filejobs.h"
#include "library/records.h"
#include "mainwindow/accountpanel.h"
#include "mainwindow/offlinemerge.h"
#include "mainwindow/translation.h"
#include "sync/sysnthread.h"
#include "sync/uploadthread.h"
#include "widgets/remindmessagebox.h"
#include "widgets/vwidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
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

constexpr int kFirstRoundDelayMs = 500;
constexpr int kTeardownEventsMs = 100;

MainWindow::ProcessExit& processExit()
{
    static MainWindow::ProcessExit exit = [](int code) { std::exit(code); };
    return exit;
}

QString textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    return QString();
}

// The member level as shown: the two known codes named in the chosen
// language, any other code as it came.
QString memberLevelText(const QString& code)
{
    const QString language = Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"));
    const bool chinese = language.contains(QStringLiteral("CN.qm")) || language.contains(QStringLiteral("CN"));
    if (code == QLatin1String("free"))
        return chinese ? QStringLiteral("免费版") : QStringLiteral("Free");
    if (code == QLatin1String("pro"))
        return chinese ? QStringLiteral("专业版") : QStringLiteral("Pro");
    return code;
}

constexpr int kReplyToastMs = 3000;

} // namespace

void MainWindow::setProcessExit(ProcessExit exit)
{
    processExit() = exit ? std::move(exit) : ProcessExit([](int code) { std::exit(code); });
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
        m_sysnThread = new SysnThread();
        m_sysnThread->start();
        m_uploadThread = new UploadThread();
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
    m_progressBox->hide();

    setMouseTracking(true);
    setStyleSheet(QStringLiteral("QWidget{background:#F3F6F9;}"));

    if (m_hasUserInfo && m_folderWidget)
        applyUserInfo(m_userInfo);
    initText();
}

MainWindow::~MainWindow()
{
    m_firstSync = true;
    if (mmainHelper)
        disconnect(mmainHelper, nullptr, this, nullptr);
    CommonFunc::existProcess(QStringLiteral("Papyrant"));
    retireSynchronisers();
    delete m_folderWidget;
    m_folderWidget = nullptr;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kTeardownEventsMs);
}

VWidget* MainWindow::createToolStrip()
{
    auto* strip = new VWidget(this);
    strip->setObjectName(QStringLiteral("ToolsBarWidget"));
    strip->setFixedHeight(CommonFunc::sizeScale(
        Helper::ReadUIConfIni(QStringLiteral("ToolsBarWidget"), QStringLiteral("height")).toInt()));
    return strip;
}

QWidget* MainWindow::createToolsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("ToolsWidget"));
    return page;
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
    m_fileWidget = new FileWidget(m_userId, m_loginType, this);
    m_fileWidget->setShowModel(ShowModel(showModel.toInt()));
    filesLayout->addWidget(m_fileWidget, 1);

    m_toolsWidget = createToolsPage();
    m_stackedWidget->insertWidget(PAGE_FILES, filesPage);
    m_stackedWidget->insertWidget(PAGE_TOOLS, m_toolsWidget);
    m_stackedWidget->setCurrentIndex(PAGE_FILES);
    // The row takes the width the folder panel leaves.
    rowLayout->setStretchFactor(m_stackedWidget, 1);

    m_maskWidget = new VWidget(this);
    m_maskWidget->setObjectName(QStringLiteral("MainMaskAllWidget"));
    m_maskWidget->setStyleSheet(QStringLiteral("QWidget{ border: 0px solid #518DF7;  background:#B00E0F12; }"));
    m_maskWidget->setAttribute(Qt::WA_TranslucentBackground);
    m_maskWidget->installEventFilter(this);
    m_maskWidget->hide();
}

void MainWindow::initConnect()
{
    mmainHelper = Helper::getInstance();
    connect(mmainHelper, &Helper::signalExternalHttp, this, &MainWindow::slotExternalHttp);
    connect(mmainHelper, &Helper::signalExternalHttpConnect, this, &MainWindow::slotExternalHttpConnect);
    connect(this, &MainWindow::signalSysn, this, [this] { slotSysn(true); });

    connect(m_folderWidget, &FolderWidget::signalSignOut, this, &MainWindow::signalLogout);
    connect(m_accountPanel, &AccountPanel::signalSignOut, m_folderWidget, &FolderWidget::signalSignOut);
    connect(m_accountPanel, &AccountPanel::signalSwitchLanguage, m_folderWidget, &FolderWidget::signalSwitchLanguage);
    connect(m_folderWidget, &FolderWidget::signalLoading, this,
            [this](int num, int sum, QString fileName, QString str) {
                showProgress(num, sum, fileName, str, tr("My Folder"));
            });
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
    connect(m_fileWidget, &FileWidget::signalMainState, this, [this](int state) {
        if (state == 1)
            show();
        else if (state == 0)
            hide();
    });

    if (m_loginType == LOGIN_OFFLINE)
        return;
    connect(m_sysnThread, &QThread::finished, m_sysnThread, &QObject::deleteLater);
    connect(m_uploadThread, &QThread::finished, m_uploadThread, &QObject::deleteLater);

    // The offline library's offer rides on the rounds; the round ends tell
    // it where they stand (OfflineMerge::roundHalfway, roundEnded).
    connect(m_offlineMerge, &OfflineMerge::startRound, this, &MainWindow::slotSysn);
    connect(m_offlineMerge, &OfflineMerge::showMask, this, &MainWindow::slotShowMask);
    connect(m_offlineMerge, &OfflineMerge::closeMask, this, &MainWindow::slotCloseMask);
    connect(m_offlineMerge, &OfflineMerge::mergeSucceeded, this, &MainWindow::siganMergeSuccess);
    connect(m_offlineMerge, &OfflineMerge::mergeFailed, this, &MainWindow::siganMergeFailed);

    // The pull chain: each stage's end asks for the next one.
    connect(m_sysnThread, &SysnThread::signalSysnToolManagerEnd, this, [] { Helper::GetFoldersInfo(); });
    connect(m_sysnThread, &SysnThread::signalSysnFolderEnd, this, [] { Helper::GetFilesInfo(); });
    connect(m_sysnThread, &SysnThread::signalSysnFileEnd, this, [] { Helper::GetRecentInfo(); });
    connect(m_sysnThread, &SysnThread::signalSysnRectentEnd, this, [] { Helper::GetRecycleInfo(); });
    connect(m_sysnThread, &SysnThread::signalSysnDeleteEnd, this, [] { Helper::GetSignInfo(); });
    connect(m_sysnThread, &SysnThread::signalSysnSignEnd, this, [] { Helper::GetUserInfo(); });

    // Each push signal goes to the request of the same name.
    connect(m_uploadThread, &UploadThread::signalUploadpushToolInfo, this, &Helper::pushToolInfo);
    connect(m_uploadThread, &UploadThread::signalUploadpushFolderInfo, this, &Helper::pushFolderInfo);
    connect(m_uploadThread, &UploadThread::signalUploadpushFileInfo, this, &Helper::pushFileInfo);
    connect(m_uploadThread, &UploadThread::signalUploaduploadFile, this, &Helper::uploadFile);
    connect(m_uploadThread, &UploadThread::signalUploadpushRecentInfo, this, &Helper::pushRecentInfo);
    connect(m_uploadThread, &UploadThread::signalUploadpushRecycleInfo, this, &Helper::pushRecycleInfo);
    connect(m_uploadThread, &UploadThread::signalUploadpushSignInfo, this, &Helper::pushSignInfo);
    connect(m_uploadThread, &UploadThread::signalUploaddeleteSignInfo, this, &Helper::deleteSignInfo);
    connect(m_uploadThread, &UploadThread::signalStorgeFull, this, [this] { m_storageFull = true; });
    connect(m_uploadThread, &UploadThread::signalClouldToLocal, m_fileWidget, &FileWidget::slotClouldToLocal);
    connect(m_uploadThread, &UploadThread::signalUploadState, m_fileWidget, &FileWidget::slotUploadState);
    connect(m_uploadThread, &UploadThread::signalBigFileFail, m_fileWidget, &FileWidget::slotBigFileFail);
}

void MainWindow::initText()
{
    setWindowTitle(tr("Quorlix"));
    m_progressBox->setTitle(tr("Importing"));
}

void MainWindow::showProgress(int num, int sum, const QString& fileName, const QString& what,
                              const QString& resultFolder)
{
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
    m_progressBox->setProgressBar(num, sum, fileName);
    m_progressBox->show();
}

void MainWindow::applyUserInfo(const QJsonObject& userInfo)
{
    m_accountPanel->setUserInfo(userInfo);
    const QJsonValue used = userInfo.value(QStringLiteral("usedSpace"));
    const QJsonValue granted = userInfo.value(QStringLiteral("accountSpace"));
    if (!used.isNull() && !granted.isNull()) {
        m_usedSpace = textOf(used).toDouble();
        m_accountSpace = textOf(granted).toDouble();
        m_accountPanel->setStrogeSpace(m_usedSpace, m_accountSpace);
    }
    const QJsonValue mobileFlag = userInfo.value(QStringLiteral("appLoginFlag"));
    if (!mobileFlag.isNull())
        m_folderWidget->setMobileType(mobileFlag.toInt());
    const QJsonValue level = userInfo.value(QStringLiteral("memberLevelCode"));
    if (!level.isNull()) {
        m_memberLevel = memberLevelText(textOf(level));
        m_accountPanel->setUseMemberLevelCode(m_memberLevel);
    }
    const QJsonValue number = userInfo.value(QStringLiteral("wvNumber"));
    if (!number.isNull())
        m_wvNumber = textOf(number);
}

void MainWindow::userInfoReplied(const QJsonObject& reply)
{
    const QJsonValue status = reply.value(QStringLiteral("status"));
    if (!status.isBool())
        return;
    if (!status.toBool()) {
        AccountToast::error(textOf(reply.value(QStringLiteral("msg"))), kReplyToastMs);
        return;
    }
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isObject()) {
        if (!data.isNull())
            QXLOG_INFO("dataValue%s", QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact).constData());
        return;
    }
    const QJsonObject info = data.toObject();
    m_accountPanel->setUserInfo(info);
    m_usedSpace = textOf(info.value(QStringLiteral("usedSpace"))).toDouble();
    m_accountSpace = textOf(info.value(QStringLiteral("accountSpace"))).toDouble();
    m_wvNumber = textOf(info.value(QStringLiteral("wvNumber")));
    m_memberLevel = memberLevelText(textOf(info.value(QStringLiteral("memberLevelCode"))));
    m_accountPanel->setStrogeSpace(m_usedSpace, m_accountSpace);
    m_folderWidget->setMobileType(info.value(QStringLiteral("appLoginFlag")).toInt());
    m_accountPanel->setUseMemberLevelCode(m_memberLevel);
}

void MainWindow::bindReplied(const QJsonObject& reply)
{
    const QJsonValue status = reply.value(QStringLiteral("status"));
    if (!status.isBool())
        return;
    if (status.toBool())
        Helper::GetUserInfo();
    else
        AccountToast::error(textOf(reply.value(QStringLiteral("msg"))), kReplyToastMs);
}

bool MainWindow::waitForLibraryJobs()
{
    // Library jobs (moves, deletes, imports) finish their step first, so the
    // library is never left half-changed; bounded, so a stuck job cannot
    // keep the process alive (what is left is settled at the next sign-in).
    // The pane's jobs object reports to the pane, so it is asked first;
    // imports run on the pool without one.
    const QDeadlineTimer deadline(kJobWaitMs);
    bool done = true;
    for (FileJobs* jobs : findChildren<FileJobs*>())
        done = jobs->waitForJobs(int(deadline.remainingTime())) && done;
    return QThreadPool::globalInstance()->waitForDone(int(deadline.remainingTime())) && done;
}

void MainWindow::retireSynchronisers()
{
    const auto retire = [](QThread* thread, const std::function<void()>& stop) {
        if (!thread)
            return;
        stop();
        // Deleting a thread that still runs aborts the process: one that
        // has not finished in time deletes itself when it does (wired at
        // construction).
        if (thread->wait(kThreadWaitMs))
            delete thread;
        else
            QXLOG_WARN("A synchroniser is still running at teardown; it goes when it finishes.");
    };
    if (SysnThread* pull = m_sysnThread)
        retire(pull, [pull] { pull->stop(); });
    if (UploadThread* push = m_uploadThread)
        retire(push, [push] { push->stop(); });
    m_sysnThread = nullptr;
    m_uploadThread = nullptr;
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
        m_fileWidget->setTitle(QString(), type, false);
        m_toolsBarWidget->hide();
        m_stackedWidget->setCurrentIndex(PAGE_FILES);
        break;
    }
    m_currentType = type;
}

void MainWindow::slotSysn(bool /*updateFirst*/)
{
    // The whole round (push and pull in either order, the offline merge)
    // comes with the rounds; until then a round is the pull chain.
    if (m_loginType == LOGIN_OFFLINE || !m_sysnThread || m_sysnThread->getSysnState() != 0)
        return;
    // The first connected round of the window offers the offline library
    // instead (it starts the round itself).
    if (m_offlineMerge->offerInsteadOfRound())
        return;
    // What the pass brings in shows once it is over; only this round's
    // continuation runs.
    disconnect(m_sysnThread, &SysnThread::signalSysnEnd, this, nullptr);
    connect(m_sysnThread, &SysnThread::signalSysnEnd, this, &MainWindow::reloadViews);
    m_sysnThread->setStart();
    Helper::GetToolsInfo();
}

void MainWindow::reloadViews()
{
    const ToolBarType type = m_currentType;
    const QString folderId = m_currentFolderId;
    m_folderWidget->initFolderTree();
    // Selecting what was shown again leaves the pane on its view; the
    // reload then merges the rows the pass wrote into it.
    m_folderWidget->setFolderIdChecked(type, folderId);
    m_fileWidget->refreshSearchList();
    if (type != TOOLBAR_TOOLS)
        m_fileWidget->setFolderId(folderId, type, true);
}

void MainWindow::slotShowMask()
{
    if (!m_maskWidget)
        return;
    m_maskWidget->setGeometry(0, 0, width(), height());
    m_maskWidget->show();
    m_maskWidget->raise();
    m_maskWidget->removeEventFilter(this);
}

void MainWindow::slotCloseMask()
{
    m_maskWidget->installEventFilter(this);
    m_maskWidget->hide();
}

void MainWindow::slotSwitchLanguage(const QString& langCode)
{
    const QString file = Helper::ReadConfIni(QStringLiteral("Languages"), langCode);
    if (Translation::load(file))
        Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), file);
    // The panels re-apply their texts whether or not the file loaded.
    m_fileWidget->initText();
    m_folderWidget->initText();
    m_accountPanel->initText();
    initText();
}

void MainWindow::slotExternalHttp(QString url, int code, QString reply)
{
    const bool userInfo = url.contains(QLatin1String("user/queryUserInfo"));
    const bool bind = !userInfo && url.contains(QLatin1String("user/bindMobileOrEmail"));
    if ((!userInfo && !bind) || code != 200)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        QXLOG_INFO("json error:%s", error.errorString().toUtf8().constData());
        return;
    }
    if (!document.isObject())
        return;
    if (userInfo)
        userInfoReplied(document.object());
    else
        bindReplied(document.object());
}

void MainWindow::slotExternalHttpConnect(bool state)
{
    // The lost connection ends a round; it is handled with the rounds.
    if (!state && m_offlineMerge)
        m_offlineMerge->connectionLost();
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
    if (!waitForLibraryJobs())
        QXLOG_WARN("Library jobs still running when the main window closed.");
    retireSynchronisers();
    processExit()(0);
}
