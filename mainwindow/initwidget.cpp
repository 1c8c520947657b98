#include "mainwindow/initwidget.h"

#include "accounts/logingooglewidget.h"
#include "accounts/loginwechatwidget.h"
#include "accounts/loginwidget.h"
#include "accounts/popupclickthrough.h"
#include "accounts/registerwidget.h"
#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "core/sqlhelper.h"
#include "library/librarycheck.h"
#include "mainwindow/desktopopener.h"
#include "mainwindow/librarynotice.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/packagesignature.h"
#include "mainwindow/translation.h"
#include "mainwindow/upgradewindow.h"
#include "mainwindow/vapplication.h"
#include "sync/incomingfile.h"
#include "widgets/floatingwindow.h"
#include "widgets/tooltipwidget.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QPoint kNoDrag(-10000, -10000);
// How long a message of the first window stays up.
constexpr int kNoticeMs = 6000;

QString withoutLeadingV(QString text)
{
    if (text.startsWith(QLatin1Char('v')) || text.startsWith(QLatin1Char('V')))
        text.remove(0, 1);
    return text;
}

} // namespace

InitWidget::InitWidget(QWidget* parent)
    : VWidget(parent)
    , m_dragOffset(kNoDrag)
{
    setObjectName(QStringLiteral("InitWidget"));
    // The name the desktop shows for the window (task bar, window list).
    setWindowTitle(QStringLiteral("Quorlix"));
    m_fontFamily = ConfigHelper::getFontFamillyName();
    Translation::loadChosen();

    initUI();
    initConnect();
    initText();

    installEventFilter(this);
    // A click that closes a list on any page still lands where it points.
    new PopupClickThrough(this);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    Helper::SetUIProperty(this);
    Helper::SetAllUIProperty(this, false);
    initStyle();

    setAttribute(Qt::WA_QuitOnClose);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(CommonFunc::sizeScale(980), CommonFunc::sizeScale(600));
    CommonFunc::moveToScreenCenter(this);
}

InitWidget::~InitWidget()
{
    qInfo() << "~InitWidget";
    stopLibraryCheck();
    m_leftoversStop->store(true);
    // Closing the main window ends the process; it is never ours to delete.
    m_mainWindow = nullptr;
}

void InitWidget::initUI()
{
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_leftWidget = new VWidget(this);
    m_leftWidget->setObjectName(QStringLiteral("LoginLeftWidget"));
    auto* left = new QVBoxLayout(m_leftWidget);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);

    m_brandLabel = new QLabel(m_leftWidget);
    m_brandLabel->setObjectName(QStringLiteral("InitBrandLabel"));
    m_brandLabel->setAlignment(Qt::AlignCenter);
    m_brandLabel->setWordWrap(true);
    m_noticeLabel = new QLabel(m_leftWidget);
    m_noticeLabel->setObjectName(QStringLiteral("InitNoticeLabel"));
    m_noticeLabel->setAlignment(Qt::AlignCenter);
    left->addSpacing(CommonFunc::sizeScale(180));
    left->addWidget(m_brandLabel);
    left->addStretch(1);
    left->addWidget(m_noticeLabel);
    left->addSpacing(CommonFunc::sizeScale(30));

    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("InitRightStackedWidget"));
    m_loginWidget = new LoginWidget(this);
    m_stackedWidget->insertWidget(PAGE_LOGIN, m_loginWidget);
    // The other pages are built when first shown (most starts never show
    // them, and building them was a good part of the window's start); until
    // then an empty page holds each one's place.
    for (int page = PAGE_REGISTER; page <= PAGE_GOOGLE; ++page)
        m_stackedWidget->insertWidget(page, new QWidget(m_stackedWidget));
    m_stackedWidget->setCurrentIndex(PAGE_LOGIN);

    m_layout->addWidget(m_leftWidget, 0, 0);
    m_layout->addWidget(m_stackedWidget, 0, 1);
    m_layout->setColumnStretch(0, 51);
    m_layout->setColumnStretch(1, 50);
}

void InitWidget::initStyle()
{
    // After the UI configuration's sizes, which replace a named widget's
    // style sheet: the colours are added to what they set.
    const auto add = [](QWidget* widget, const QString& rules) {
        widget->setStyleSheet(widget->styleSheet() + rules);
    };
    add(m_leftWidget, QStringLiteral("#LoginLeftWidget{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,"
                                     "stop:0 #4F8DF7,stop:1 #2D62D9);border-top-left-radius:%1px;"
                                     "border-bottom-left-radius:%1px;}")
                          .arg(CommonFunc::sizeScale(10)));
    add(m_brandLabel, QStringLiteral("QLabel{color:#FFFFFF;background:transparent;font-family:'%1';font-size:%2px;}")
                          .arg(m_fontFamily)
                          .arg(CommonFunc::sizeScale(24)));
    add(m_noticeLabel, QStringLiteral("QLabel{color:#DCE7FD;background:transparent;font-family:'%1';font-size:%2px;}")
                           .arg(m_fontFamily)
                           .arg(CommonFunc::sizeScale(14)));
}

void InitWidget::initConnect()
{
    connect(m_loginWidget, &LoginWidget::signalClose, this, &InitWidget::slotCloseWindow);
    connect(m_loginWidget, &LoginWidget::signalLoginMain, this, &InitWidget::slotLoginMainWindow);
    connect(m_loginWidget, &LoginWidget::signalRegister, this, &InitWidget::slotSwitchToRegisterUI);
    connect(m_loginWidget, &LoginWidget::signalWeChat, this, &InitWidget::slotSwitchToWeChatLoginUI);
    connect(m_loginWidget, &LoginWidget::signalOfflineMain, this, &InitWidget::slotLoginMainWindow);
}

void InitWidget::placePage(int index, QWidget* page)
{
    QWidget* holder = m_stackedWidget->widget(index);
    const bool current = m_stackedWidget->currentIndex() == index;
    m_stackedWidget->insertWidget(index, page);
    m_stackedWidget->removeWidget(holder);
    holder->deleteLater();
    if (current)
        m_stackedWidget->setCurrentIndex(index);
    Helper::SetAllUIProperty(page, false);
}

RegisterWidget* InitWidget::registerPage()
{
    if (!m_registerWidget) {
        m_registerWidget = new RegisterWidget(this);
        connect(m_registerWidget, &RegisterWidget::signalClose, this, &InitWidget::slotCloseWindow);
        connect(m_registerWidget, &RegisterWidget::signalLogin, this, &InitWidget::slotSwitchToAPLoginUI);
        placePage(PAGE_REGISTER, m_registerWidget);
    }
    return m_registerWidget;
}

LoginWeChatWidget* InitWidget::weChatPage()
{
    if (!m_weChatWidget) {
        m_weChatWidget = new LoginWeChatWidget(this);
        connect(m_weChatWidget, &LoginWeChatWidget::signalClose, this, &InitWidget::slotCloseWindow);
        connect(m_weChatWidget, &LoginWeChatWidget::signalLogin, this, &InitWidget::slotSwitchToAPLoginUI);
        connect(m_weChatWidget, &LoginWeChatWidget::signalLoginMain, this, &InitWidget::slotLoginMainWindow);
        placePage(PAGE_WECHAT, m_weChatWidget);
    }
    return m_weChatWidget;
}

LoginGoogleWidget* InitWidget::googlePage()
{
    if (!m_googleWidget) {
        m_googleWidget = new LoginGoogleWidget(this);
        connect(m_googleWidget, &LoginGoogleWidget::signalClose, this, &InitWidget::slotCloseWindow);
        connect(m_googleWidget, &LoginGoogleWidget::signalLogin, this, &InitWidget::slotSwitchToAPLoginUI);
        placePage(PAGE_GOOGLE, m_googleWidget);
    }
    return m_googleWidget;
}

void InitWidget::initText()
{
    m_brandLabel->setText(tr("Scan / Convert / Share "));
    m_noticeLabel->setText(Helper::ReadConfIni(QStringLiteral("Describe"), QStringLiteral("VersionCopyright")));
}

void InitWidget::changeEvent(QEvent* event)
{
    // A language chosen in the main window reaches this window too, so the
    // login page speaks it when the user signs out.
    if (event->type() == QEvent::LanguageChange)
        initText();
    VWidget::changeEvent(event);
}

QString InitWidget::buildAppCode(const QString& name)
{
    return name + QStringLiteral("Mac");
}

QString InitWidget::newerVersion(const QString& user, const QString& install)
{
    const QString u = withoutLeadingV(user);
    const QString i = withoutLeadingV(install);
    if (i.isEmpty())
        return user;
    if (u.isEmpty())
        return install;
    const QStringList up = u.split(QLatin1Char('.'));
    const QStringList ip = i.split(QLatin1Char('.'));
    const int parts = std::max(up.size(), ip.size());
    for (int n = 0; n < parts; ++n) {
        const int a = n < up.size() ? up.at(n).toInt() : 0;
        const int b = n < ip.size() ? ip.at(n).toInt() : 0;
        if (a != b)
            return b > a ? install : user;
    }
    return user;
}

void InitWidget::checkConfig()
{
    const QString user = Helper::ReadUserSettingConfIni(QStringLiteral("VersionNumber"), QStringLiteral("version"));
    const QString install = Helper::ReadConfIni(QStringLiteral("Describe"), QStringLiteral("VersionNumber"));
    QString final = newerVersion(user, install);
    if (final != user) {
        Helper::WriteUserSettingConfIni(QStringLiteral("VersionNumber"), QStringLiteral("version"), final);
        QXLOG_INFO("Sync user setting version: %s -> %s", user.toUtf8().constData(), final.toUtf8().constData());
    }
    if (final != install) {
        Helper::WriteConfIni(QStringLiteral("Describe"), QStringLiteral("VersionNumber"), final);
        QXLOG_INFO("Sync install config version: %s -> %s", install.toUtf8().constData(), final.toUtf8().constData());
    }
    if (final.isEmpty()) {
        if (install.isEmpty()) {
            QXLOG_INFO("Both user and install version are empty, skip version check.");
            return;
        }
        final = install;
    }

    const QString appCode = buildAppCode(QStringLiteral("Quorlix"));
    QString scopeText = Helper::ReadConfIni(QStringLiteral("Describe"), QStringLiteral("upgradeScope"));
    if (scopeText.isEmpty())
        scopeText = QStringLiteral("2");
    const int scope = scopeText.toInt();

    m_upgradeWindow = UpgradeWindow::create(appCode, final, scope, this);
    if (!m_upgradeWindow) {
        QXLOG_INFO("No update window in this build, skip version check.");
        return;
    }
    m_upgradeWindow->hide();
    connect(m_upgradeWindow, &UpgradeWindow::signalCheckResult, this, &InitWidget::onCheckResult);
    connect(m_upgradeWindow, &UpgradeWindow::signalWidgetClose, this, &InitWidget::onUpgradeClosed);
    connect(m_upgradeWindow, &UpgradeWindow::signalDownloadFinished, this, &InitWidget::onPackageDownloaded);
}

void InitWidget::checkConfigOnceDrawn()
{
    m_checkOnceDrawn = true;
}

void InitWidget::onCheckResult(int resultCode, const QString& message, const QString& appVersion)
{
    if (resultCode != 0) {
        const QString line = QStringLiteral("Upgrade Error, code = %1, msg: %2").arg(resultCode).arg(message);
        QXLOG_INFO("%s", line.toUtf8().constData());
        m_upgradeWindow->close();
        return;
    }
    const int bracket = appVersion.indexOf(QLatin1Char('('));
    m_newVersion = bracket < 0 ? appVersion : appVersion.left(bracket);
    m_upgradeWindow->show();
}

void InitWidget::onUpgradeClosed()
{
    m_upgradeWindow->close();
}

void InitWidget::onPackageDownloaded(const QString& downloadFilePath)
{
    if (m_upgradeWindow)
        m_upgradeWindow->close();
    hide();
    QXLOG_INFO("New install package path: %s", downloadFilePath.toUtf8().constData());

    const QByteArray key = Helper::ReadConfIni(QStringLiteral("Update"), QStringLiteral("PublicKey")).toUtf8();
    const PackageSignature::Result check = PackageSignature::verify(downloadFilePath, key);
    if (check == PackageSignature::Valid && DesktopOpener::open(QUrl::fromLocalFile(downloadFilePath))) {
        // The versions are not written here: the installed program carries
        // its own, and an installer the user cancels must not leave this
        // one believing it is up to date.
        close();
        return;
    }
    if (check != PackageSignature::Valid)
        QXLOG_ERROR("Update package refused: %s", PackageSignature::describe(check));
    QXLOG_INFO("Start new install package failed");
    // Never leave the user with no window at all.
    show();
    showNotice(check == PackageSignature::Valid
                   ? tr("The update package could not be opened. Please try again later.")
                   : tr("The update package failed its signature check and was not opened."));
}

void InitWidget::showNotice(const QString& text)
{
    m_notice = text;
    auto* toast = new TooltipWidget(nullptr);
    FloatingWindow::openOver(toast, this);
    toast->setIcon(TooltipWidget::ICON_ERROR);
    toast->setTextColor(TooltipWidget::COLOR_WHITE, text, false);
    toast->show();
    toast->setCloseTime(kNoticeMs);
}

void InitWidget::slotCloseWindow()
{
    close();
}

void InitWidget::slotSwitchToAPLoginUI()
{
    if (m_weChatWidget)
        m_weChatWidget->forceHideWebView();
    m_stackedWidget->setCurrentIndex(PAGE_LOGIN);
}

void InitWidget::slotSwitchToRegisterUI()
{
    registerPage()->clearData();
    m_stackedWidget->setCurrentIndex(PAGE_REGISTER);
}

void InitWidget::slotSwitchToWeChatLoginUI()
{
    LoginWeChatWidget* page = weChatPage();
    m_stackedWidget->setCurrentIndex(PAGE_WECHAT);
    page->SetQRcode();
    page->slotGetWeChatLoginQRcode();
}

void InitWidget::slotSwitchToGoogleLoginUI()
{
    googlePage();
    m_stackedWidget->setCurrentIndex(PAGE_GOOGLE);
}

QString InitWidget::prepareSettings(const QString& userId)
{
    const QString group = QStringLiteral("UserId");
    if (!Helper::CreateLastSettingConfIni(userId))
        return tr("Your settings folder could not be prepared.");
    // Read back what was written: a file that cannot be written or does not
    // read as settings shows here, before anything relies on it.
    if (!Helper::WriteLastSettingConfIni(group, group, userId)
        || Helper::ReadLastSettingConfIni(group, group) != userId)
        return tr("Your settings file cannot be written. Please check the folder %1.")
            .arg(Helper::baseSoftwareDataPath() + userId + QStringLiteral("/config"));
    const QString showModel = QStringLiteral("ShowModel");
    if (Helper::ReadLastSettingConfIni(showModel, showModel).isEmpty())
        Helper::WriteLastSettingConfIni(showModel, showModel, QStringLiteral("2"));
    Helper::ReadDatabaseConfIni(Helper::baseSoftwareDataPath() + userId);
    return QString();
}

QString InitWidget::prepareLibrary(const QString& userId)
{
    if (!Helper::CreateInitTable())
        return tr("Your library database cannot be opened. Nothing was changed; please check the folder %1.")
            .arg(Helper::baseSoftwareDataPath() + userId);
    return QString();
}

void InitWidget::refuseSignIn(const QString& problem, const QString& damagedDatabase)
{
    QXLOG_ERROR("Sign-in stopped: %s", problem.toUtf8().constData());
    slotSwitchToAPLoginUI();
    show();
    // Still on screen, so never shown anew: told instead.
    m_loginWidget->takeSignInAgain();
    if (damagedDatabase.isEmpty()) {
        showNotice(problem);
    } else {
        // Too much to read in a toast: a box that stays.
        m_notice = problem;
        LibraryNotice::showDamaged(this, damagedDatabase);
    }
}

void InitWidget::slotLoginMainWindow(QString userId, LoginType type, QJsonObject userInfo)
{
    // One signed-in user at a time: a second main window would run its own
    // synchronisers on the first one's database, and preparing the new user
    // would already point the settings and the database at another library.
    if (m_mainWindow || m_libraryCheck) {
        QXLOG_WARN("Sign-in of %s ignored: %s", userId.toUtf8().constData(),
                   m_mainWindow ? "a main window is open" : "another sign-in is being prepared");
        return;
    }
    QXLOG_INFO("**********Login userId = %s **********", userId.toUtf8().constData());
    const QString problem = prepareSettings(userId);
    if (!problem.isEmpty()) {
        refuseSignIn(problem, QString());
        return;
    }
    const bool signedIn = int(type) >= 1 && int(type) <= 3;
    checkLibraryThenSignIn(userId, type, signedIn ? userInfo : QJsonObject());
}

void InitWidget::checkLibraryThenSignIn(const QString& userId, LoginType type, const QJsonObject& userInfo)
{
    // Looked at before the schema step writes to it: a damaged library would
    // show as an empty one, and every round would write into it. A new user
    // has none yet, and nothing to wait for.
    const QString database = Helper::getCurrectDataBaseInfo()->databaseName;
    const QFileInfo file(database);
    if (!file.exists() && !file.isSymLink()) {
        onLibraryChecked(nullptr, LibraryCheck::State::Missing, database, userId, type, userInfo);
        return;
    }
    // The check reads the whole file: seconds for a large library on a cold
    // disk, which the window does not spend frozen.
    auto check = std::make_shared<LibraryCheck::Stop>();
    m_libraryCheck = check;
    m_loginWidget->setSignInBusy(true);
    QPointer<InitWidget> self(this);
    QThreadPool::globalInstance()->start([=] {
        const LibraryCheck::State state = LibraryCheck::quickCheck(database, nullptr, check.get());
        // Through the application, on the window's thread, where the window
        // is deleted: the guard cannot change under the call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [=] {
                if (self)
                    self->onLibraryChecked(check, state, database, userId, type, userInfo);
            },
            Qt::QueuedConnection);
    });
}

void InitWidget::onLibraryChecked(const std::shared_ptr<LibraryCheck::Stop>& check, LibraryCheck::State state,
                                  const QString& database, const QString& userId, LoginType type,
                                  const QJsonObject& userInfo)
{
    // A check stopped (the window closed) leads nowhere.
    if (check != m_libraryCheck)
        return;
    m_libraryCheck.reset();
    m_loginWidget->setSignInBusy(false);
    if (state == LibraryCheck::State::Damaged) {
        refuseSignIn(LibraryNotice::damagedHeadline() + QLatin1Char(' ') + LibraryNotice::damagedText(database),
                     database);
        return;
    }
    const QString problem = prepareLibrary(userId);
    if (!problem.isEmpty()) {
        refuseSignIn(problem, QString());
        return;
    }
    removeLeftovers(Helper::baseSoftwareDataPath() + userId);
    switchToMainWindow(userId, type, userInfo);
}

void InitWidget::removeLeftovers(const QString& userFolder)
{
    // Off the window's thread: a large library takes a while to walk. What
    // is still written (by another running copy, or by a job of this one
    // from before a sign-out) is held and stays; so do the round's own
    // files, made while the walk goes on.
    const QString replies = NetHelper::spoolFolder();
    const std::shared_ptr<std::atomic<bool>> stop = m_leftoversStop;
    QThreadPool::globalInstance()->start([replies, userFolder, stop] {
        const int answers = NetHelper::removeLeftoverReplies(replies, stop.get());
        const int downloads = IncomingFile::removeLeftovers(userFolder, stop.get());
        if (answers + downloads > 0)
            QXLOG_INFO("Removed what a crash left: %d answer files, %d downloads", answers, downloads);
    });
}

void InitWidget::stopLibraryCheck()
{
    if (!m_libraryCheck)
        return;
    m_libraryCheck->request();
    m_libraryCheck.reset();
    m_loginWidget->setSignInBusy(false);
}

void InitWidget::switchToMainWindow(const QString& userId, LoginType type, const QJsonObject& userInfo)
{
    m_mainWindow = new MainWindow(userId, type, userInfo, nullptr);
    connect(m_mainWindow, &MainWindow::signalLogout, this, &InitWidget::onLogout);
    // Whichever page signed in, the account page keeps no typed password.
    m_loginWidget->clearAfterSignIn();
    hide();
    m_mainWindow->show();
}

void InitWidget::onLogout()
{
    if (m_mainWindow)
        m_mainWindow->deleteLater();
    m_mainWindow = nullptr;
    m_stackedWidget->setCurrentIndex(PAGE_LOGIN);
    initText();
    show();
}

void InitWidget::relayActivation()
{
    hide();
    if (m_mainWindow->isActiveWindow() && m_mainWindow->isVisible())
        return;
    VApplication::bringToFront(m_mainWindow);
}

bool InitWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Queued, so the first picture is on screen before the check starts.
    if (watched == this && m_checkOnceDrawn && event->type() == QEvent::Paint) {
        m_checkOnceDrawn = false;
        QMetaObject::invokeMethod(this, &InitWidget::checkConfig, Qt::QueuedConnection);
    }
    // A first window that comes up while a main window exists was raised by
    // a second start: the user means the main window. Showing alone counts,
    // since a window manager may not hand activation to the raised window.
    if (watched == this && m_mainWindow
        && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show))
        QMetaObject::invokeMethod(this, [this] {
            if (m_mainWindow)
                relayActivation();
        }, Qt::QueuedConnection);
    return VWidget::eventFilter(watched, event);
}

void InitWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragOffset = frameGeometry().topLeft() - event->globalPos();
    VWidget::mousePressEvent(event);
}

void InitWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragOffset != kNoDrag)
        move(event->globalPos() + m_dragOffset);
    // The QR view is a native view of its own and does not follow the window.
    if (m_stackedWidget->currentIndex() == PAGE_WECHAT && m_weChatWidget)
        m_weChatWidget->SetQRcode();
    VWidget::mouseMoveEvent(event);
}

void InitWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragOffset = kNoDrag;
    VWidget::mouseReleaseEvent(event);
}

void InitWidget::closeEvent(QCloseEvent* event)
{
    // Closing the first window ends the program: a library check or a walk
    // for leftovers under way would hold its end.
    stopLibraryCheck();
    m_leftoversStop->store(true);
    event->accept();
}

MainWindow* InitWidget::mainWindow() const
{
    return m_mainWindow;
}
