#include "mainwindow/mainwindow.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "library/records.h"
#include "mainwindow/translation.h"
#include "sync/sysnthread.h"
#include "sync/uploadthread.h"
#include "widgets/remindmessagebox.h"
#include "widgets/vwidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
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

    if (m_loginType != LOGIN_OFFLINE) {
        m_sysnThread = new SysnThread();
        m_sysnThread->start();
        m_uploadThread = new UploadThread();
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
    // The file pane opens on the recent files once it exists.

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

VWidget* MainWindow::createFolderPanel()
{
    auto* panel = new VWidget(this);
    panel->setObjectName(QStringLiteral("FolderWidget"));
    panel->setFixedWidth(CommonFunc::sizeScale(260));
    panel->setStyleSheet(QStringLiteral("#FolderWidget{background:#FFFFFF;}"));
    return panel;
}

VWidget* MainWindow::createToolStrip()
{
    auto* strip = new VWidget(this);
    strip->setObjectName(QStringLiteral("ToolsBarWidget"));
    strip->setFixedHeight(CommonFunc::sizeScale(
        Helper::ReadUIConfIni(QStringLiteral("ToolsBarWidget"), QStringLiteral("height")).toInt()));
    return strip;
}

VWidget* MainWindow::createFilePane()
{
    auto* pane = new VWidget(this);
    pane->setObjectName(QStringLiteral("FileWidget"));
    pane->setStyleSheet(QStringLiteral("#FileWidget{background:#FFFFFF;}"));
    return pane;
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

    m_folderWidget = createFolderPanel();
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
    m_fileWidget = createFilePane();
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

    if (m_loginType == LOGIN_OFFLINE)
        return;
    connect(m_sysnThread, &QThread::finished, m_sysnThread, &QObject::deleteLater);
    connect(m_uploadThread, &QThread::finished, m_uploadThread, &QObject::deleteLater);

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
}

void MainWindow::initText()
{
    setWindowTitle(tr("Quorlix"));
    m_progressBox->setTitle(tr("Importing"));
}

void MainWindow::applyUserInfo(const QJsonObject& userInfo)
{
    const QJsonValue used = userInfo.value(QStringLiteral("usedSpace"));
    const QJsonValue granted = userInfo.value(QStringLiteral("accountSpace"));
    if (!used.isNull() && !granted.isNull()) {
        m_usedSpace = textOf(used).toDouble();
        m_accountSpace = textOf(granted).toDouble();
    }
    const QJsonValue level = userInfo.value(QStringLiteral("memberLevelCode"));
    if (!level.isNull()) {
        const QString language = Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"));
        const bool chinese = language.contains(QStringLiteral("CN.qm")) || language.contains(QStringLiteral("CN"));
        QString text = textOf(level);
        if (text == QLatin1String("free"))
            text = chinese ? QStringLiteral("免费版") : QStringLiteral("Free");
        else if (text == QLatin1String("pro"))
            text = chinese ? QStringLiteral("专业版") : QStringLiteral("Pro");
        m_memberLevel = text;
    }
    const QJsonValue number = userInfo.value(QStringLiteral("wvNumber"));
    if (!number.isNull())
        m_wvNumber = textOf(number);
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

void MainWindow::slotSetWidgetType(ToolBarType type, QString /*path*/)
{
    switch (type) {
    case TOOLBAR_RECENT:
    case TOOLBAR_MYFOLDER:
        m_toolsBarWidget->show();
        m_stackedWidget->setCurrentIndex(PAGE_FILES);
        break;
    case TOOLBAR_TOOLS:
        m_stackedWidget->setCurrentIndex(PAGE_TOOLS);
        break;
    case TOOLBAR_DELETED:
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
    m_sysnThread->setStart();
    Helper::GetToolsInfo();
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
    initText();
}

void MainWindow::slotExternalHttp(QString /*url*/, int /*code*/, QString /*reply*/)
{
    // The main window's own replies (user info, share link, binding) are
    // handled with the account panel.
}

void MainWindow::slotExternalHttpConnect(bool /*state*/)
{
    // The lost connection ends a round; it is handled with the rounds.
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
    // Library jobs (moves, deletes, imports) finish their step first, so the
    // library is never left half-changed; bounded, so a stuck job cannot
    // keep the process alive.
    if (!QThreadPool::globalInstance()->waitForDone(kJobWaitMs))
        QXLOG_WARN("Library jobs still running when the main window closed.");
    retireSynchronisers();
    processExit()(0);
}
