// On a 1920x1080 X server: the staged program shows its login window in the
// system's language and a second start gives way to it; the stand-in's ready
// account and the offline choice land in their main windows. Screenshots of
// the login window and the main window (folder panel, recent files) in both
// languages are kept. Closed as a user closes it (after signing out, beside a
// tool program), it ends with status 0.
#include "accounts/loginwechatwidget.h"
#include "accounts/loginwidget.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "widgets/foldertreewidget.h"
#include "mainwindow/mainwindow.h"
#include "platform/credentialstore.h"
#include "platform/processlist.h"
#include "core/commonfunc.h"
#include "core/helper.h"
#include "mainwindow/initwidget.h"
#include "mainwindow/translation.h"
#include "mainwindow/accountpanel.h"
#include "mainwindow/tools/toolsbarwidget.h"
#include "tests/mainwindow/mainwindowtest.h"
#include "tests/mainwindow/tooltestsupport.h"

#include <QDirIterator>
#include <QHash>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>
#include <QSettings>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <signal.h>

namespace {

using QxTest::clickAt;
using QxTest::xdotool;

constexpr int kWait = 60000;

QString xwininfo(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), arguments);
    if (!p.waitForFinished(kWait))
        p.kill();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The viewable top-level windows named "Quorlix", by their rectangles.
QList<QRect> visibleWindows()
{
    QList<QRect> windows;
    static const QRegularExpression line(QStringLiteral("(0x[0-9a-f]+) \"Quorlix\".*?(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)"));
    auto it = line.globalMatch(xwininfo({QStringLiteral("-root"), QStringLiteral("-children")}));
    while (it.hasNext()) {
        const auto m = it.next();
        if (!xwininfo({QStringLiteral("-id"), m.captured(1)}).contains(QLatin1String("IsViewable")))
            continue;
        windows << QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    return windows;
}

// Waits (bounded) until the program shows one window only, one that fits
// (by its rectangle on the screen), and gives its X id; empty when it never
// does.
QString waitForOnlyWindow(const QProcess* program, const std::function<bool(const QRect&)>& fits = {})
{
    const qint64 pid = program->processId();
    return QxTest::waitForWindowOf(
        pid,
        [&](const QRect& rect) { return (!fits || fits(rect)) && QxTest::visibleWindowsOf(pid).size() == 1; },
        kWait);
}

// Closes the program's one window (that fits) as its close button does; the
// program must then end with status 0 and no signal. The last step of a
// test: a failure here returns to it.
void closeOnlyWindow(QProcess* program, const std::function<bool(const QRect&)>& fits = {})
{
    const QString window = waitForOnlyWindow(program, fits);
    QVERIFY2(!window.isEmpty(), "no window to close");
    QVERIFY(QxTest::askToClose(window));
    QX_VERIFY_CLEAN_END(*program, kWait);
}

// The files named `name` below `folder`.
QStringList filesNamed(const QString& folder, const QString& name)
{
    QStringList found;
    QDirIterator it(folder, {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

class TestStagedDrive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstWindowAndSecondStart_data();
    void firstWindowAndSecondStart();
    void mainWindowShots_data();
    void mainWindowShots();
    void signInWithOutsideInput_data();
    void signInWithOutsideInput();
    void closingAfterSignOutOrTool_data();
    void closingAfterSignOutOrTool();

private:
    QProcess* startProgram(const QString& home, const QString& lang);
    static QString shot(const QString& name);

    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_install{QDir::tempPath() + "/staged install.XXXXXX"};
    QString m_program;
    QString m_readyAccount;
    QString m_readyPassword;
    std::vector<std::unique_ptr<QProcess>> m_programs;
    QHash<QProcess*, QByteArray> m_errors;
};

void TestStagedDrive::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "the staged program runs on Xvfb");
    QVERIFY2(m_cloud.start({"--ready-account"}), qPrintable(m_cloud.lastError()));
    const QRegularExpression ready("sign in with (\\S+) and the password (\\S+)");
    // Printed right after the line that says it listens.
    QTRY_VERIFY_WITH_TIMEOUT(ready.match(m_cloud.log()).hasMatch(), kWait);
    const auto match = ready.match(m_cloud.log());
    m_readyAccount = match.captured(1);
    m_readyPassword = match.captured(2);

    // The staged program with its layout, in a folder of our own so that
    // its configuration can point at this stand-in.
    QVERIFY(m_install.isValid());
    const QString dir = m_install.path();
    QVERIFY(MainWindowTest::useInstallFolder(dir, &m_cloud));
    // Under a name of this run's own, so that it never meets the user's
    // running program in the single-copy check.
    m_program = QxTest::placeProgramCopy(dir);
    QVERIFY(!m_program.isEmpty());
    QDir().mkpath(QString(QX_SHOT_DIR));
    LoginWeChatWidget::setWebViewEnabled(false);
    CredentialStore::setInstance(new MainWindowTest::NoStore);
}

void TestStagedDrive::cleanupTestCase()
{
    for (auto& p : m_programs) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(kWait);
        }
    }
    MainWindow::setProcessExit({});
    CommonFunc::setTheSoftPathOverride(QString());
}

QProcess* TestStagedDrive::startProgram(const QString& home, const QString& lang)
{
    auto* p = new QProcess;
    m_programs.emplace_back(p);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("LANG", lang);
    env.insert("LC_ALL", lang);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    p->setProcessEnvironment(env);
    // Its messages still reach the test's output, and are kept for reading.
    p->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    connect(p, &QProcess::readyReadStandardError, this, [this, p] {
        const QByteArray text = p->readAllStandardError();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        m_errors[p] += text;
    });
    p->start(m_program, QStringList());
    return p;
}

QString TestStagedDrive::shot(const QString& name)
{
    const QString path = QStringLiteral(QX_SHOT_DIR "/%1.png").arg(name);
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    return screen.save(path) ? path : QString();
}

void TestStagedDrive::firstWindowAndSecondStart_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("qm");
    QTest::newRow("English system") << "en_US.UTF-8" << "en" << "EN.qm";
    QTest::newRow("Chinese system") << "zh_CN.UTF-8" << "cn" << "CN.qm";
}

// The staged program: its login window centred in the system's language; a
// second start ends at once and leaves the one window as it was.
void TestStagedDrive::firstWindowAndSecondStart()
{
    QFETCH(QString, lang);
    QFETCH(QString, tag);
    QFETCH(QString, qm);
    QTemporaryDir home(QDir::tempPath() + "/drive home.XXXXXX");
    QVERIFY(home.isValid());
    QProcess* program = startProgram(home.path(), lang);
    QVERIFY(program->waitForStarted(kWait));
    QList<QRect> windows;
    QTRY_VERIFY_WITH_TIMEOUT((windows = visibleWindows()).size() == 1, kWait);
    const QRect login = windows.first();
    QCOMPARE(login.size(), QSize(980, 600));
    QCOMPARE(login.center(), QRect(0, 0, 1920, 1080).center());
    const QString settings = home.path() + "/Documents/Quorlix/config/lastUserSetting.ini";
    QTRY_COMPARE_WITH_TIMEOUT(QSettings(settings, QSettings::IniFormat).value("Languages/language").toString(), qm, kWait);
    // Another process paints it.
    QVERIFY(QxTest::waitUntilSteady(
        [&] {
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, login.x(), login.y(), login.width(), login.height())
                .toImage();
        },
        kWait));
    QVERIFY(!shot("first-window-" + tag).isEmpty());

    QProcess* second = startProgram(home.path(), lang);
    QVERIFY(second->waitForFinished(kWait));
    QX_VERIFY_CLEAN_END(*second, kWait);
    QCOMPARE(program->state(), QProcess::Running);
    // The first copy says when it has heard of the second and brought its
    // window forward; after that the one window is as it was.
    QTRY_VERIFY_WITH_TIMEOUT(m_errors.value(program).contains("Another copy was started"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(), QList<QRect>{login}, kWait);

    // Closed as its close button closes it, the program ends cleanly.
    closeOnlyWindow(program);
}

void TestStagedDrive::mainWindowShots_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("qm");
    QTest::addColumn<QString>("tag");
    QTest::newRow("ready account, English") << false << "EN.qm" << "account-en";
    QTest::newRow("ready account, Chinese") << false << "CN.qm" << "account-cn";
    QTest::newRow("offline, English") << true << "EN.qm" << "offline-en";
    QTest::newRow("offline, Chinese") << true << "CN.qm" << "offline-cn";
}

// Signing in on a full-size screen: the stand-in's ready account (the run
// command's newcomer path) and the offline choice, each to its main window.
void TestStagedDrive::mainWindowShots()
{
    QFETCH(bool, offline);
    QFETCH(QString, qm);
    QFETCH(QString, tag);
    auto home = MainWindowTest::freshHome(qm);
    QVERIFY(home);
    InitWidget first;
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    auto* page = qobject_cast<LoginWidget*>(first.pages()->widget(InitWidget::PAGE_LOGIN));
    if (offline) {
        page->slotLabOfflineClicked();
    } else {
        QTest::mouseClick(page->findChild<QLineEdit*>("LoginUserIdLineEdit"), Qt::LeftButton);
        QTest::keyClicks(page->findChild<QLineEdit*>("LoginUserIdLineEdit"), m_readyAccount);
        QTest::keyClicks(page->findChild<QLineEdit*>("LoginPasswordLineEdit"), m_readyPassword);
        QTest::mouseClick(page->findChild<QPushButton*>("LoginLoginButton"), Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(first.mainWindow(), kWait);
    MainWindow* main = first.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QCOMPARE(main->loginType(), offline ? LOGIN_OFFLINE : LOGIN_ACCOUNT);
    QVERIFY(QFileInfo::exists(MainWindowTest::userFolder(main->userId()) + "/quorlix.db"));
    QVERIFY(!first.isVisible());
    QVERIFY(main->windowState() & Qt::WindowMaximized);
    // No window manager on this display carries the maximised state out.
    main->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    QTRY_VERIFY_WITH_TIMEOUT(main->filePane()->isLoaded(), kWait);
    QCOMPARE(main->folderPanel()->tree()->topLevelItemCount(), 4);
    QVERIFY(QxTest::waitUntilPainted(main));
    QVERIFY(!shot("main-window-" + tag).isEmpty());
    delete main;
}

void TestStagedDrive::signInWithOutsideInput_data()
{
    QTest::addColumn<bool>("offline");
    QTest::newRow("ready account") << false;
    QTest::newRow("offline") << true;
}

// The staged program driven only by pointer and keyboard events from outside
// (xdotool on the X server), as a user signs in: the login window gives way to
// the main window, and the user's database is made in the user's folder.
void TestStagedDrive::signInWithOutsideInput()
{
    QFETCH(bool, offline);
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QFAIL("xdotool is missing: run scripts/install-deps.sh");
    // Where the controls sit: the same window, laid out in this process
    // from the same configuration and never put on the screen.
    InitWidget layout;
    layout.setAttribute(Qt::WA_DontShowOnScreen);
    layout.show();
    auto* page = qobject_cast<LoginWidget*>(layout.pages()->widget(InitWidget::PAGE_LOGIN));
    QVERIFY(page);
    const auto spot = [&](const char* name) {
        auto* w = page->findChild<QWidget*>(QLatin1String(name));
        return w ? w->mapTo(&layout, w->rect().center()) : QPoint(-1, -1);
    };
    const QPoint account = spot("LoginUserIdLineEdit");
    const QPoint password = spot("LoginPasswordLineEdit");
    const QPoint login = spot("LoginLoginButton");
    const QPoint offlineLink = spot("LoginOfflineLabel");
    QVERIFY(account.x() > 0 && password.x() > 0 && login.x() > 0 && offlineLink.x() > 0);
    layout.hide();

    QTemporaryDir home(QDir::tempPath() + "/outside input home.XXXXXX");
    QVERIFY(home.isValid());
    QProcess* program = startProgram(home.path(), QStringLiteral("en_US.UTF-8"));
    const auto stop = qScopeGuard([program] {
        program->terminate();
        if (!program->waitForFinished(kWait)) {
            program->kill();
            program->waitForFinished(kWait);
        }
    });
    QVERIFY(program->waitForStarted(kWait));
    QList<QRect> windows;
    QTRY_VERIFY_WITH_TIMEOUT((windows = visibleWindows()).size() == 1, kWait);
    const QRect first = windows.first();
    QCOMPARE(first.size(), layout.size());

    if (offline) {
        QVERIFY(clickAt(first.topLeft() + offlineLink));
    } else {
        QVERIFY(clickAt(first.topLeft() + account));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), m_readyAccount}));
        QVERIFY(clickAt(first.topLeft() + password));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), m_readyPassword}));
        QVERIFY(clickAt(first.topLeft() + login));
    }
    // The main window is the one visible window, and it is not the login
    // window.
    QTRY_VERIFY_WITH_TIMEOUT((windows = visibleWindows()).size() == 1 && windows.first().size() != first.size(),
                             kWait);
    QTRY_COMPARE_WITH_TIMEOUT(filesNamed(home.path(), QStringLiteral("quorlix.db")).size(), 1, kWait);
    const QString userId = QFileInfo(filesNamed(home.path(), QStringLiteral("quorlix.db")).first()).dir().dirName();
    QCOMPARE(userId.startsWith(QLatin1String("qxlu")), offline); // an offline id
    QCOMPARE(program->state(), QProcess::Running);

    // Closing the main window ends the program, cleanly.
    closeOnlyWindow(program);
}

void TestStagedDrive::closingAfterSignOutOrTool_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("signed out, then the login window closed") << "sign out";
    QTest::newRow("a tool ran and ended, then the main window closed") << "tool ended";
    QTest::newRow("the main window closed while a tool runs") << "tool running";
}

// An offline user's staged program, worked with pointer events from outside:
// whichever way the user goes before closing the last window (signing out,
// a tool program that ran, or one still running), the program ends with
// status 0 and no signal.
void TestStagedDrive::closingAfterSignOutOrTool()
{
    QFETCH(QString, before);
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QFAIL("xdotool is missing: run scripts/install-deps.sh");
    // The image-tools program of the first tile, played by the stand-in.
    QVERIFY(ToolTest::placeStandIn(m_install.path(), ToolTest::kImageTools));
    const QString tool = m_install.path() + ToolTest::kImageTools;
    QFile::remove(tool + QStringLiteral(".record"));

    QTemporaryDir home(QDir::tempPath() + "/closing home.XXXXXX");
    QVERIFY(home.isValid());
    QProcess* program = startProgram(home.path(), QStringLiteral("en_US.UTF-8"));
    const auto stop = qScopeGuard([program] {
        if (program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(kWait);
        }
    });
    QVERIFY(program->waitForStarted(kWait));
    const QString login = waitForOnlyWindow(program);
    QVERIFY(!login.isEmpty());
    const QRect loginRect = QxTest::windowGeometry(login);

    // Where the controls sit: the same windows laid out in this process from
    // the same configuration, the main window at the staged one's size.
    auto layoutHome = MainWindowTest::freshHome();
    QVERIFY(layoutHome);
    InitWidget first;
    first.setAttribute(Qt::WA_DontShowOnScreen);
    first.show();
    auto* page = qobject_cast<LoginWidget*>(first.pages()->widget(InitWidget::PAGE_LOGIN));
    QVERIFY(page);
    auto* offlineLabel = page->findChild<QWidget*>(QStringLiteral("LoginOfflineLabel"));
    QVERIFY(offlineLabel);
    const QPoint offlineLink = offlineLabel->mapTo(&first, offlineLabel->rect().center());
    QVERIFY(QxTest::clickAt(loginRect.topLeft() + offlineLink));
    // The window found may still go (the X window of a window being set
    // up can be made again): its place is read until it holds.
    QRect mainRect;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QString mainId = waitForOnlyWindow(
                program, [&](const QRect& rect) { return rect.isValid() && rect.size() != loginRect.size(); });
            mainRect = mainId.isEmpty() ? QRect() : QxTest::windowGeometry(mainId);
            return mainRect.isValid() && mainRect.size() != loginRect.size();
        },
        kWait));

    QPoint account;
    QPoint firstTile;
    int firstToolId = 0;
    QVERIFY(MainWindowTest::layOutOfflineMainWindow(first, mainRect.size(), [&](MainWindow& layout) {
        QWidget* area = layout.accountPanel()->accountArea();
        account = area->mapTo(&layout, area->rect().center());
        QFrame* tile = layout.toolStrip()->tiles().first();
        firstToolId = tile->property("toolId").toInt();
        firstTile = tile->mapTo(&layout, tile->rect().center());
    }));
    QCOMPARE(firstToolId, 2);

    if (before == QLatin1String("sign out")) {
        // Offline, a press on the account area signs out at once.
        QVERIFY(QxTest::clickAt(mainRect.topLeft() + account));
        closeOnlyWindow(program, [&](const QRect& rect) { return rect.size() == loginRect.size(); });
    } else {
        QVERIFY(QxTest::clickAt(mainRect.topLeft() + firstTile));
        QTRY_VERIFY_WITH_TIMEOUT(!ToolTest::readRecord(tool).isEmpty(), kWait);
        const auto running = ProcessList::currentUserProcesses();
        const auto standIn = std::find_if(running.cbegin(), running.cend(), [&](const ProcessList::Entry& e) {
            return ToolTest::canonical(e.executable) == ToolTest::canonical(tool);
        });
        QVERIFY(standIn != running.cend());
        const qint64 toolPid = standIn->pid;
        const auto endTool = qScopeGuard([toolPid] { ::kill(pid_t(toolPid), SIGKILL); });
        // The main window makes way for the tool.
        QVERIFY(QTest::qWaitFor([program] { return QxTest::visibleWindowsOf(program->processId()).isEmpty(); },
                                kWait));
        if (before == QLatin1String("tool ended")) {
            // Its user closes the tool: it ends normally.
            QVERIFY(::kill(pid_t(toolPid), SIGTERM) == 0);
        } else {
            // Started again, the program brings its main window forward.
            QProcess* again = startProgram(home.path(), QStringLiteral("en_US.UTF-8"));
            QX_VERIFY_CLEAN_END(*again, kWait);
        }
        closeOnlyWindow(program, [&](const QRect& rect) { return rect.size() == mainRect.size(); });
    }
}

QTEST_MAIN(TestStagedDrive)
#include "tst_stageddrive.moc"
