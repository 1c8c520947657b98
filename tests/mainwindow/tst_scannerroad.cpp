// "Create from scanner" as a user goes it: the staged main program under a
// window manager on a 1920x1080 X server, worked only with real input from
// outside (xdotool). It signs in to the stand-in cloud with the ready account,
// starts the scanner program from the add-file menu; the user picks SANE's
// test device (the run command's private SANE configuration) and scans. The
// page lands in "My Scans", the round that follows sends it, and a second
// client (another home, the same account) lists it after its own first
// round. A feeder run, its pages slowed down, ended half-way the ways the
// user ends it from the main program (signing out, "Create from scanner"
// once more): what it scanned is in "My Scans". Screenshots of the way go to
// test-artifacts/road.
#include "accounts/loginwidget.h"
#include "filebrowser/filewidget.h"
#include "mainwindow/accountpanel.h"
#include "filebrowser/folderwidget.h"
#include "mainwindow/initwidget.h"
#include "mainwindow/mainwindow.h"
#include "platform/processlist.h"
#include "tests/mainwindow/tooltestsupport.h"
#include "widgets/foldertreewidget.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

using QxTest::clickAt;
using QxTest::xdotool;

constexpr int kWait = 60000;
// A scan, its import and the round that sends it.
constexpr int kScanWait = 180000;
const QString kScans = QStringLiteral("qx0000003");

QString run(const QString& program, const QStringList& arguments, bool* ok = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    const bool done = p.waitForFinished(kWait);
    if (!done) {
        p.kill();
        p.waitForFinished(kWait);
    }
    if (ok)
        *ok = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The viewable windows of a process, where they are on the screen (inside
// the window manager's frames).
QList<QRect> windowsOf(qint64 pid)
{
    QList<QRect> found;
    static const QRegularExpression field(QStringLiteral("^\\s*(Absolute upper-left X|Absolute upper-left Y|Width|"
                                                         "Height|Map State):\\s*(\\S+)"),
                                          QRegularExpression::MultilineOption);
    for (const QString& id : QxTest::visibleWindowsOf(pid)) {
        QRect rect;
        bool viewable = false;
        auto it = field.globalMatch(run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id.trimmed()}));
        while (it.hasNext()) {
            const auto m = it.next();
            const QString key = m.captured(1);
            const int value = m.captured(2).toInt();
            if (key.endsWith(QLatin1String("X")))
                rect.moveLeft(value);
            else if (key.endsWith(QLatin1String("Y")))
                rect.moveTop(value);
            else if (key == QLatin1String("Width"))
                rect.setWidth(value);
            else if (key == QLatin1String("Height"))
                rect.setHeight(value);
            else
                viewable = m.captured(2) == QLatin1String("IsViewable");
        }
        if (viewable && rect.width() > 1 && rect.height() > 1)
            found << rect;
    }
    return found;
}

// Waits (bounded) for a window of the process that `wanted` accepts.
QRect waitForWindow(qint64 pid, const std::function<bool(const QRect&)>& wanted, int timeoutMs = kWait)
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        for (const QRect& rect : windowsOf(pid)) {
            if (wanted(rect))
                return rect;
        }
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    return QRect();
}

QImage grab(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The centre of what the area shows in exactly this colour (a button of
// the suite's blue primary style, a chosen row); null until something does
// (bounded).
QPoint waitForColour(const QRect& area, QRgb colour)
{
    const QDeadlineTimer deadline(kWait);
    do {
        const QImage shot = grab(area);
        QRect box;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if ((shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                    box |= QRect(x, y, 1, 1);
            }
        }
        // A button, not a few pixels of anti-aliasing.
        if (box.width() > 40 && box.height() > 16)
            return area.topLeft() + box.center();
        QTest::qWait(200);
    } while (!deadline.hasExpired());
    return QPoint();
}

// Keeps a picture of the screen once `area` has settled (a spinning sync
// icon may keep it moving: the picture is taken after the bound anyway).
// The pictures are evidence for a reader; the checks are the test's.
void keepShot(const QString& name, const QRect& area)
{
    QxTest::waitUntilSteady([&] { return grab(area); }, kWait);
    const QString path = QStringLiteral(QX_SHOT_DIR "/%1.png").arg(name);
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path))
        qWarning().noquote() << "could not write" << path;
}

// The one library database below a home; empty until there is one.
QString databaseIn(const QString& home)
{
    QDirIterator it(home, {QStringLiteral("quorlix.db")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

struct ScanRow {
    QString name;
    QString cloudId;
    int syncFlag = -1;
    // The same page: the same name and the same file in the cloud.
    bool operator==(const ScanRow& o) const { return name == o.name && cloudId == o.cloudId; }
};

QList<ScanRow> scansIn(const QString& database)
{
    QList<QVariantList> rows;
    if (database.isEmpty()
        || !UserLibrary::run(database,
                             QStringLiteral("SELECT b.file_name, b.cloud_file_id, a.sync_flag FROM folder_2_file a "
                                            "JOIN file_info b ON b.id = a.file_id WHERE a.folder_id = ? "
                                            "AND a.status = 0 ORDER BY b.file_name;"),
                             {kScans}, &rows))
        return {};
    QList<ScanRow> scans;
    for (const QVariantList& row : rows)
        scans << ScanRow{row.at(0).toString(), row.at(1).toString(), row.at(2).toInt()};
    return scans;
}

// How the main program saw the scanner program end, from the last line of
// its logs below home that says so.
QString lastScannerEnd(const QString& home)
{
    QString last;
    QDateTime lastTime;
    QDirIterator it(home, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        const int at = text.lastIndexOf(QStringLiteral("Scanner program ended"));
        if (at >= 0 && (lastTime.isNull() || it.fileInfo().lastModified() > lastTime)) {
            last = text.mid(at, text.indexOf(QLatin1Char('\n'), at) - at).trimmed();
            lastTime = it.fileInfo().lastModified();
        }
    }
    return last;
}

// The names of the live rows of "My Scans" in the order they were recorded.
QStringList scansByRecord(const QString& database)
{
    QList<QVariantList> rows;
    if (database.isEmpty()
        || !UserLibrary::run(database,
                             QStringLiteral("SELECT b.file_name FROM folder_2_file a JOIN file_info b "
                                            "ON b.id = a.file_id WHERE a.folder_id = ? AND a.status = 0 "
                                            "ORDER BY b.id;"),
                             {kScans}, &rows))
        return {};
    QStringList names;
    for (const QVariantList& row : rows)
        names << row.at(0).toString();
    return names;
}

// The running copies of one program file, by process id.
QList<qint64> copiesOf(const QString& executable)
{
    QList<qint64> pids;
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    for (const ProcessList::Entry& entry : ProcessList::currentUserProcesses()) {
        if (entry.executable == wanted)
            pids << entry.pid;
    }
    return pids;
}

// Waits until exactly one copy of the program runs and gives it (empty when
// none came within the bound). The process list is read once a try: read
// again to check, a list that changed meanwhile would fail a wait whose
// condition held.
QList<qint64> oneCopyOf(const QString& executable, int timeoutMs)
{
    QList<qint64> copies;
    if (!QTest::qWaitFor([&] { return (copies = copiesOf(executable)).size() == 1; }, timeoutMs))
        return {};
    return copies;
}

} // namespace

class TestScannerRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void scanReachesSecondClient();
    void feederRunEndedFromTheMainProgram_data();
    void feederRunEndedFromTheMainProgram();

private:
    QProcess* startProgram(const QString& program, const QString& home,
                           const QList<QPair<QString, QString>>& extraEnvironment = {});
    void stop(QProcess* program);
    // As its user does: the close request of the main window; the program
    // ends with status 0 and no signal.
    void closeMainWindow(QProcess* program);
    void layOut();
    void signIn(QProcess* program, QRect* mainWindow);

    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_install{QDir::tempPath() + QStringLiteral("/scanner road install.XXXXXX")};
    QString m_program;
    QString m_scanner;
    QString m_saneConfig;
    QString m_account;
    QString m_password;
    // Where the controls sit, from the same windows laid out in this process.
    QSize m_loginSize;
    QPoint m_accountField;
    QPoint m_passwordField;
    QPoint m_loginButton;
    QPoint m_offlineLink;
    QPoint m_addFileButton;
    QPoint m_scansItem;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

void TestScannerRoad::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "the staged programs run on Xvfb");
    if (qEnvironmentVariable("QX_XVFB_WM_RUNNING").isEmpty())
        QFAIL("the road runs under a window manager (QX_XVFB_WM=openbox)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QFAIL("xdotool is missing: run scripts/install-deps.sh");
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    QVERIFY2(m_cloud.start({"--ready-account"}), qPrintable(m_cloud.lastError()));
    const QRegularExpression ready(QStringLiteral("sign in with (\\S+) and the password (\\S+)"));
    QTRY_VERIFY_WITH_TIMEOUT(ready.match(m_cloud.log()).hasMatch(), kWait);
    m_account = ready.match(m_cloud.log()).captured(1);
    m_password = ready.match(m_cloud.log()).captured(2);

    // The staged layout in a folder of this run's own, pointed at the
    // stand-in; the scanner program copied in, so that stopping an earlier
    // copy of it meets only ours.
    QVERIFY(m_install.isValid());
    QVERIFY(MainWindowTest::useInstallFolder(m_install.path(), &m_cloud));
    QVERIFY(ToolTest::copyStagedFolder(m_install.path(), QStringLiteral("Kestravine")));
    m_scanner = m_install.filePath(QStringLiteral("Kestravine/Kestravine"));
    m_program = QxTest::placeProgramCopy(m_install.path());
    QVERIFY(!m_program.isEmpty());

    // SANE's test device beside whatever the machine has, as the run
    // command offers it.
    bool ok = false;
    m_saneConfig = run(QStringLiteral("bash"), {QStringLiteral(QX_SOURCE_DIR "/scripts/sane-test-device.sh"),
                                                m_install.filePath(QStringLiteral("sane"))},
                       &ok)
                       .trimmed();
    QVERIFY2(ok && !m_saneConfig.isEmpty(), "the private SANE configuration was not written");

    LoginWeChatWidget::setWebViewEnabled(false);
    CredentialStore::setInstance(new MainWindowTest::NoStore);
    layOut();
}

void TestScannerRoad::cleanupTestCase()
{
    for (auto& p : m_programs)
        stop(p.get());
    MainWindow::setProcessExit({});
    CommonFunc::setTheSoftPathOverride(QString());
}

// The login page and the main window as the staged program shows them: the
// same configuration, signed in to the same account, maximised by the same
// window manager.
void TestScannerRoad::layOut()
{
    auto home = MainWindowTest::freshHome();
    QVERIFY(home);
    InitWidget first;
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    m_loginSize = first.size();
    auto* page = qobject_cast<LoginWidget*>(first.pages()->widget(InitWidget::PAGE_LOGIN));
    QVERIFY(page);
    const auto spot = [&](const char* name) {
        auto* w = page->findChild<QWidget*>(QLatin1String(name));
        return w ? w->mapTo(&first, w->rect().center()) : QPoint(-1, -1);
    };
    m_accountField = spot("LoginUserIdLineEdit");
    m_passwordField = spot("LoginPasswordLineEdit");
    m_loginButton = spot("LoginLoginButton");
    m_offlineLink = spot("LoginOfflineLabel");
    QVERIFY(m_accountField.x() > 0 && m_passwordField.x() > 0 && m_loginButton.x() > 0 && m_offlineLink.x() > 0);

    // Typed as a user does, field by field: the page reads the account when
    // it loses the focus.
    const QPair<const char*, QString> fields[] = {{"LoginUserIdLineEdit", m_account},
                                                  {"LoginPasswordLineEdit", m_password}};
    for (const auto& field : fields) {
        auto* edit = page->findChild<QLineEdit*>(QLatin1String(field.first));
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, field.second);
    }
    QTest::mouseClick(page->findChild<QPushButton*>("LoginLoginButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(first.mainWindow(), kWait);
    MainWindow* main = first.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QTRY_VERIFY_WITH_TIMEOUT(main->filePane()->isLoaded(), kWait);
    // The window manager maximises it as it will the staged one.
    QTRY_VERIFY_WITH_TIMEOUT(main->width() > QGuiApplication::primaryScreen()->availableGeometry().width() * 9 / 10,
                             kWait);
    QToolButton* add = main->folderPanel()->addFileButton();
    m_addFileButton = add->mapTo(main, add->rect().center());
    QTreeWidget* tree = main->folderPanel()->tree();
    const QList<QTreeWidgetItem*> scans = tree->findItems(QStringLiteral("My Scans"), Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(scans.size(), 1);
    tree->scrollToItem(scans.first());
    m_scansItem = tree->viewport()->mapTo(main, tree->visualItemRect(scans.first()).center());
    delete main;
}

QProcess* TestScannerRoad::startProgram(const QString& program, const QString& home,
                                        const QList<QPair<QString, QString>>& extraEnvironment)
{
    auto* p = new QProcess;
    m_programs.emplace_back(p);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("SANE_CONFIG_DIR"), m_saneConfig);
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    for (const auto& variable : extraEnvironment)
        env.insert(variable.first, variable.second);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(program, QStringList());
    return p;
}

void TestScannerRoad::closeMainWindow(QProcess* program)
{
    const int wide = QGuiApplication::primaryScreen()->availableGeometry().width() * 9 / 10;
    const QString main = QxTest::waitForWindowOf(program->processId(), [wide](const QRect& r) { return r.width() > wide; });
    QVERIFY2(!main.isEmpty(), "the main window is not there to close");
    QVERIFY(QxTest::askToClose(main));
    QX_VERIFY_CLEAN_END(*program, kWait);
}

void TestScannerRoad::stop(QProcess* program)
{
    if (program->state() == QProcess::NotRunning)
        return;
    program->terminate();
    if (!program->waitForFinished(kWait)) {
        program->kill();
        program->waitForFinished(kWait);
    }
}

// Signs in on the staged program's login window with pointer and keyboard;
// gives the main window that replaces it.
void TestScannerRoad::signIn(QProcess* program, QRect* mainWindow)
{
    QVERIFY(program->waitForStarted(kWait));
    const qint64 pid = program->processId();
    const QRect login = waitForWindow(pid, [this](const QRect& r) { return r.size() == m_loginSize; });
    QVERIFY2(login.isValid(), "the login window did not show");
    QVERIFY(clickAt(login.topLeft() + m_accountField));
    QVERIFY(QxTest::typeText(m_account));
    QVERIFY(clickAt(login.topLeft() + m_passwordField));
    QVERIFY(QxTest::typeText(m_password));
    QVERIFY(clickAt(login.topLeft() + m_loginButton));
    const int wide = QGuiApplication::primaryScreen()->availableGeometry().width() * 9 / 10;
    *mainWindow = waitForWindow(pid, [wide](const QRect& r) { return r.width() > wide; });
    QVERIFY2(mainWindow->isValid(), "the main window did not show");
}

void TestScannerRoad::scanReachesSecondClient()
{
    // The first client scans.
    QTemporaryDir homeA(QDir::tempPath() + QStringLiteral("/scanner road first.XXXXXX"));
    QVERIFY(homeA.isValid());
    QProcess* first = startProgram(m_program, homeA.path());
    QRect main;
    signIn(first, &main);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!databaseIn(homeA.path()).isEmpty(), kWait);
    const QString databaseA = databaseIn(homeA.path());
    keepShot(QStringLiteral("scanner-road-1-signed-in"), main);

    // "Create New File +", then the middle of the three rows of its menu:
    // "Create from scanner".
    QVERIFY(clickAt(main.topLeft() + m_addFileButton));
    const QRect menu =
        waitForWindow(first->processId(), [&main](const QRect& r) { return r != main && r.height() > r.width(); });
    QVERIFY2(menu.isValid(), "the add-file menu did not show");
    keepShot(QStringLiteral("scanner-road-2-add-file-menu"), menu);
    QVERIFY(clickAt(menu.center()));

    // The scanner program's source dialog lists the test device, chosen:
    // "Select".
    const QList<qint64> scanner = oneCopyOf(m_scanner, kWait);
    QVERIFY2(scanner.size() == 1, "the scanner program did not start");
    const qint64 scannerPid = scanner.first();
    const QRect dialog = waitForWindow(scannerPid, [](const QRect&) { return true; });
    QVERIFY2(dialog.isValid(), "the scanner program showed no window");
    // The device is listed, and chosen, once the scanner program has found
    // it.
    QVERIFY2(!waitForColour(dialog, qRgb(0xE6, 0xEE, 0xFE)).isNull(), "no scanner chosen in the source dialog");
    const QRgb primaryBlue = qRgb(0x51, 0x8D, 0xF7);
    const QPoint select = waitForColour(dialog, primaryBlue);
    QVERIFY2(!select.isNull(), "no Select button in the source dialog");
    keepShot(QStringLiteral("scanner-road-3-source-dialog"), dialog);
    QVERIFY(clickAt(select));

    // The scanner window: Scan, once the scanner's settings are in.
    const QRect window = waitForWindow(scannerPid, [&dialog](const QRect& r) {
        return r.width() > dialog.width() && r.height() > dialog.height();
    });
    QVERIFY2(window.isValid(), "the scanner window did not show");
    const QPoint scan = waitForColour(window, primaryBlue);
    QVERIFY2(!scan.isNull(), "no Scan button in the scanner window");
    keepShot(QStringLiteral("scanner-road-4-scanner-window"), window);
    QVERIFY(clickAt(scan));

    // The page is recorded in "My Scans" once the program has ended, and the
    // round that follows gives it its cloud id.
    QTRY_VERIFY_WITH_TIMEOUT(copiesOf(m_scanner).isEmpty(), kScanWait);
    QTRY_COMPARE_WITH_TIMEOUT(lastScannerEnd(homeA.path()), QStringLiteral("Scanner program ended with status 0"),
                              kWait);
    QList<ScanRow> scanned;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(scanned = scansIn(databaseA)).isEmpty()
            && std::all_of(scanned.begin(), scanned.end(),
                           [](const ScanRow& r) { return r.syncFlag == 0 && !r.cloudId.isEmpty(); }),
        kScanWait);
    const QString scansFolder = QFileInfo(databaseA).path() + QStringLiteral("/My Folder/My Scans/");
    for (const ScanRow& row : scanned)
        QVERIFY2(QFileInfo(scansFolder + row.name).size() > 0, qPrintable(row.name));
    keepShot(QStringLiteral("scanner-road-5-first-client-my-scans"), main);
    closeMainWindow(first);
    if (QTest::currentTestFailed())
        return;

    // A second client of the same account (the first one has ended) lists
    // the page after its first round, held in the cloud until it is opened.
    QTemporaryDir homeB(QDir::tempPath() + QStringLiteral("/scanner road second.XXXXXX"));
    QVERIFY(homeB.isValid());
    QProcess* second = startProgram(m_program, homeB.path());
    signIn(second, &main);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!databaseIn(homeB.path()).isEmpty(), kWait);
    const QString databaseB = databaseIn(homeB.path());
    QList<ScanRow> listed;
    QTRY_VERIFY_WITH_TIMEOUT((listed = scansIn(databaseB)) == scanned, kScanWait);
    for (const ScanRow& row : listed)
        QCOMPARE(row.syncFlag, 3);
    QVERIFY(clickAt(main.topLeft() + m_scansItem));
    keepShot(QStringLiteral("scanner-road-6-second-client-my-scans"), main);
    closeMainWindow(second);
}

void TestScannerRoad::feederRunEndedFromTheMainProgram_data()
{
    QTest::addColumn<bool>("again"); // "Create from scanner" once more; else the user signs out
    QTest::newRow("signed out") << false;
    QTest::newRow("create from scanner again") << true;
}

// An offline user scans from the test device's feeder, about two seconds a
// page, and ends the run half-way from the main program: by signing out, or
// by choosing "Create from scanner" once more (the scanner program is told
// to scan from the feeder at once). The scanner program ends by
// itself (status 0), every page it scanned whole is recorded in "My Scans" in
// page order, nothing hidden is left, and a new start opens the next
// scanner program.
void TestScannerRoad::feederRunEndedFromTheMainProgram()
{
    QFETCH(bool, again);
    // The test device's pages, slowed down.
    const QString testConf = m_install.filePath(QStringLiteral("sane/test.conf"));
    const QByteArray conf = QxTest::readFile(testConf);
    QVERIFY(!conf.isEmpty());
    const auto restoreConf = qScopeGuard([&] { QxTest::writeFile(testConf, conf); });
    QVERIFY(QxTest::writeFile(testConf, conf + "read-delay true\nread-delay-duration 100000\n"));

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/scanner road ended.XXXXXX"));
    QVERIFY(home.isValid());
    QProcess* program = startProgram(m_program, home.path(), {{QStringLiteral("KESTRAVINE_UNATTENDED_SCAN"),
                                                               QStringLiteral("Automatic Document Feeder")}});
    // A row that fails leaves nothing running for the next one.
    const auto stopProgram = qScopeGuard([&] { stop(program); });
    QVERIFY(program->waitForStarted(kWait));
    const qint64 pid = program->processId();
    const QRect login = waitForWindow(pid, [this](const QRect& r) { return r.size() == m_loginSize; });
    QVERIFY2(login.isValid(), "the login window did not show");
    QVERIFY(clickAt(login.topLeft() + m_offlineLink));
    const int wide = QGuiApplication::primaryScreen()->availableGeometry().width() * 9 / 10;
    const QRect main = waitForWindow(pid, [wide](const QRect& r) { return r.width() > wide; });
    QVERIFY2(main.isValid(), "the main window did not show");
    QTRY_VERIFY_WITH_TIMEOUT(!databaseIn(home.path()).isEmpty(), kWait);
    const QString database = databaseIn(home.path());
    const QString scans = QFileInfo(database).path() + QStringLiteral("/My Folder/My Scans");

    // Where the offline user's account area sits: the same window laid out
    // in this process at the staged one's size.
    QPoint account;
    {
        auto layoutHome = MainWindowTest::freshHome();
        QVERIFY(layoutHome);
        InitWidget first;
        first.setAttribute(Qt::WA_DontShowOnScreen);
        first.show();
        QVERIFY(MainWindowTest::layOutOfflineMainWindow(first, main.size(), [&account](MainWindow& layout) {
            QWidget* area = layout.accountPanel()->accountArea();
            account = area->mapTo(&layout, area->rect().center());
        }));
    }

    // "Create from scanner"; the scanner program, told to, scans from the
    // feeder at once (its own window is the road's above).
    const auto createFromScanner = [&] {
        QVERIFY(clickAt(main.topLeft() + m_addFileButton));
        const QRect menu = waitForWindow(pid, [&main](const QRect& r) { return r != main && r.height() > r.width(); });
        QVERIFY2(menu.isValid(), "the add-file menu did not show");
        QVERIFY(clickAt(menu.center()));
    };
    createFromScanner();
    if (QTest::currentTestFailed())
        return;
    QList<qint64> copies = oneCopyOf(m_scanner, kWait);
    QVERIFY2(copies.size() == 1, "the scanner program did not start");
    const qint64 scannerPid = copies.first();
    QTRY_VERIFY_WITH_TIMEOUT(QDir(scans).entryList(QDir::Files).size() >= 2, kScanWait);
    keepShot(again ? QStringLiteral("scanner-road-7-feeder-run-before-again")
                   : QStringLiteral("scanner-road-7-feeder-run-before-sign-out"),
             main);
    // This run's pages: "<its start time>-001.jpg" and on.
    const QString run = QDir(scans).entryList(QDir::Files, QDir::Name).first().chopped(int(qstrlen("001.jpg")));
    const auto runPages = [&](const QStringList& names) { return names.filter(QRegularExpression(
                                                              QStringLiteral("^") + QRegularExpression::escape(run))); };

    if (again)
        createFromScanner();
    else
        QVERIFY(clickAt(main.topLeft() + account)); // offline: signs out at once
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!copiesOf(m_scanner).contains(scannerPid), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(lastScannerEnd(home.path()), QStringLiteral("Scanner program ended with status 0"),
                              kWait);
    // Every page it scanned whole, recorded in page order.
    const QStringList pages = runPages(QDir(scans).entryList(QDir::Files, QDir::Name));
    QVERIFY(pages.size() >= 2);
    QTRY_COMPARE_WITH_TIMEOUT(runPages(scansByRecord(database)).size(), pages.size(), kWait);
    const QStringList byRecord = runPages(scansByRecord(database));
    for (int i = 0; i < byRecord.size(); ++i)
        QCOMPARE(byRecord.at(i), run + QStringLiteral("%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')));

    if (again) {
        // The next scanner program opens; closed by its user, what it
        // scanned comes in as well.
        copies = oneCopyOf(m_scanner, kWait);
        QVERIFY2(copies.size() == 1, "the next scanner program did not start");
        const QString next = QxTest::waitForWindowOf(copies.first(), [](const QRect& r) { return r.isValid(); });
        QVERIFY2(!next.isEmpty(), "the next scanner program showed no window");
        keepShot(QStringLiteral("scanner-road-8-next-scanner"), main);
        QVERIFY(QxTest::askToClose(next));
        QTRY_VERIFY_WITH_TIMEOUT(copiesOf(m_scanner).isEmpty(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(scansByRecord(database).size(), QDir(scans).entryList(QDir::Files).size(), kWait);
    }
    // Nothing hidden is left of either run.
    QCOMPARE(QDir(scans).entryList(QDir::Files | QDir::Hidden), QDir(scans).entryList(QDir::Files));
    if (again) {
        closeMainWindow(program);
    } else {
        const QString loginWindow =
            QxTest::waitForWindowOf(pid, [this](const QRect& r) { return r.size() == m_loginSize; });
        QVERIFY2(!loginWindow.isEmpty(), "the login window did not come back");
        QVERIFY(QxTest::askToClose(loginWindow));
        QX_VERIFY_CLEAN_END(*program, kWait);
    }
}

QTEST_MAIN(TestScannerRoad)
#include "tst_scannerroad.moc"
