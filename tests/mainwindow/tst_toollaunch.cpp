// Starting tools: the process each tool id gets (program, arguments,
// working folder, search path), stopping earlier copies, and every tool of
// the catalogue started from the tools page and from the tool strip of a
// running main window, which hides while the tool runs and comes back,
// reloaded and without the work folder, when it ends; companions that
// crash, fail or are missing.
#include "capture/captureentries.h"
#include "capture/capturemodule.h"
#include "capture/print.h"
#include "core/companionprogram.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/fileitemmodel.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/tools/toolcards.h"
#include "mainwindow/tools/toollauncher.h"
#include "mainwindow/tools/toolprograms.h"
#include "widgets/loadingwidget.h"
#include "widgets/tooltipwidget.h"
#include "mainwindow/tools/toolsbarwidget.h"
#include "mainwindow/tools/toolswidget.h"
#include "sync/fileitemrole.h"
#include "library/records.h"
#include "tests/capture/pdfprintdialog.h"
#include "tests/fakes/fakecompanion.h"
#include "tests/mainwindow/tooltestsupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFrame>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Ceiling in milliseconds for a single wait. A QTRY check or waitForFinished() returns as soon as
// its condition holds, so the high value costs time only in a run that fails.
constexpr int kWait = 60000;
// The user that init() prepares anew before each data row; the windows are opened for the same
// name, so they show that user's files.
const QString kUser = QStringLiteral("qxtooluser1");

// Ends every entry with a semicolon, the last one too. Joined with nothing, "a" and "b" give
// "a;b;" and an empty list gives an empty string, which is the form the companions get their lists
// in; join(";") would leave out the last semicolon.
QStringList withSemicolons(const QStringList& entries)
{
    QStringList out;
    for (const QString& e : entries)
        out << e + QLatin1Char(';');
    return out;
}

// The card of a tool in a list of groups, and its view.
bool findCard(const QList<ToolCards::Group>& groups, int toolId, QListView** view, QModelIndex* index)
{
    // Writes to the two out parameters only on a match and stops at the first one. Without a match
    // they keep what the caller put there, so the result has to be checked before they are used.
    for (const ToolCards::Group& group : groups) {
        for (int row = 0; row < group.model->rowCount(); ++row) {
            const QModelIndex i = group.model->index(row, 0);
            // An item without this role reads as 0, so it could match only a search for tool 0,
            // and the cases here look for real catalogue ids.
            if (i.data(ToolCards::ROLE_TOOL_ID).toInt() == toolId) {
                *view = group.view;
                *index = i;
                // The view and the index still belong to the page or menu behind the group. They
                // are good for a click right away, not for keeping beyond a rebuild of the cards
                // or the end of the window.
                return true;
            }
        }
    }
    return false;
}

// Runs the application's own event loop, in which the closing of the last
// window on the screen ends the program, until no toast is shown any more.
// Gives kLoopGoesOn when the loop was still there for this to end.
constexpr int kLoopGoesOn = 7;
// An end of the loop brought about by the last window closing makes exec() return 0, while the
// exit below returns 7, and that is how the caller tells the two apart.
int runUntilToastsClose()
{
    // Keeps a toast that never closes from holding up the run. After the deadline the result is
    // still kLoopGoesOn, because it speaks of the loop and not of the toast.
    const QDeadlineTimer deadline(kWait);
    QTimer poll;
    // The lambda may refer to the locals because its connection ends with the timer, and the timer
    // goes when this function returns.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Read again at each tick, as a toast can be created or deleted between two ticks and a
        // kept list would then hold dead pointers.
        const QWidgetList windows = QApplication::topLevelWidgets();
        const bool shown = std::any_of(windows.begin(), windows.end(), [](QWidget* w) {
            return qobject_cast<TooltipWidget*>(w) && w->isVisible();
        });
        if (shown && !deadline.hasExpired())
            return;
        // Stopped before the exit is queued, so that a further tick cannot queue a second exit
        // that would hit a later event loop.
        poll.stop();
        // Queued behind whatever the closing toast posted.
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(kLoopGoesOn); }, Qt::QueuedConnection);
    });
    // The timer fires only inside exec(), so the first look at the toasts comes about 50 ms into
    // the loop.
    poll.start(50);
    return QCoreApplication::exec();
}

} // namespace

// Qt Test calls the private slots in the order of their declaration, with init() and cleanup()
// around each data row. The install folder is shared by all cases while the home folder is new for
// each row, so a case that changes an installed program relies on cleanup() to put it back.
class TestToolLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void processOfEachTool_data();
    void processOfEachTool();
    void toolsWithoutAProgramStartNothing_data();
    void toolsWithoutAProgramStartNothing();
    void searchPathDoesNotGrow();
    void stoppingEarlierCopies_data();
    void stoppingEarlierCopies();

    void everyToolFromPageAndStrip_data();
    void everyToolFromPageAndStrip();
    void doubleClickStartsOnce_data();
    void doubleClickStartsOnce();
    void badCompanions_data();
    void badCompanions();
    void secondCopyReplacesAStubbornFirst();
    void windowComesBackAsItWas_data();
    void windowComesBackAsItWas();
    void waitsForCloudDownloads();
    void otherDownloadHandOversStartNothing();
    void printRefused_data();
    void printRefused();
    void signOutWhilePrintConverts();

private:
    std::unique_ptr<MainWindow> openWindow();
    void checkFiles(FileWidget* pane, int count);
    QString install() const { return m_install.path(); }

    // The name has blanks and a dot in it, so every program path, work folder and search path
    // checked here is tried with such characters. The X's are replaced by random letters, and the
    // folder is deleted with the test object.
    QTemporaryDir m_install{QDir::tempPath() + QStringLiteral("/tool launch. dir.XXXXXX")};
    // Replaced by init() for each row. The new folder exists before the assignment deletes the old
    // one.
    std::unique_ptr<QTemporaryDir> m_home;
    // Paths of the prepared user's files in the order of their ids: the file with id n is at n -
    // 1. The start cases compare mid(0, count) with what a tool gets after ids 1 to count were
    // checked.
    QStringList m_files;
};

void TestToolLaunch::initTestCase()
{
    QVERIFY(m_install.isValid());
    QVERIFY(MainWindowTest::useInstallFolder(install(), nullptr));
    // The main window gets a way to end the process that does nothing, since a real exit would cut
    // off the whole test run.
    MainWindow::setProcessExit([](int) {});
    QVERIFY(ToolTest::placeStandIn(install(), ToolTest::kImageTools));
    QVERIFY(ToolTest::placeStandIn(install(), ToolTest::kImageEditor));
    QVERIFY(ToolTest::copyStagedFolder(install(), QStringLiteral("Zuvex")));
    QVERIFY(ToolTest::copyStagedFolder(install(), QStringLiteral("Verbalune")));
}

void TestToolLaunch::init()
{
    // The home folder comes first, so that the user prepared next is laid out in the new one and
    // not in that of the previous row.
    m_home = MainWindowTest::freshHome();
    QVERIFY(m_home);
    bool ok = false;
    m_files = ToolTest::prepareUser(kUser, &ok);
    QVERIFY(ok);
}

// Runs after every data row, a failed one too. It also brings back a program that a row deleted or
// made impossible to start, without which the following rows would find no image tools or editor.
void TestToolLaunch::cleanup()
{
    // Steering files of one case never reach the next.
    for (const QString& rel : {ToolTest::kImageTools, ToolTest::kImageEditor})
        QVERIFY(ToolTest::placeStandIn(install(), rel));
}

void TestToolLaunch::cleanupTestCase()
{
    // An empty function and an empty path take back what was set for the run, before the temporary
    // install folder is deleted with the test object.
    MainWindow::setProcessExit({});
    CommonFunc::setTheSoftPathOverride(QString());
}

void TestToolLaunch::processOfEachTool_data()
{
    QTest::addColumn<int>("toolId");
    QTest::addColumn<QString>("language"); // the user setting
    QTest::addColumn<QString>("program"); // below the install folder
    QTest::addColumn<QString>("workFolder");
    // The placeholders stand for the paths, ids, folder ids and cloud ids. They are filled in by
    // the test function, because the paths exist only after init() has run for the row.
    QTest::addColumn<QStringList>("arguments"); // <P> <I> <F> <C>: the four lists

    const QString lumo = ToolTest::kImageTools;
    const QString face = ToolTest::kImageEditor;
    // Shared by the image tools and the editor. The lists are compared entry by entry, so both the
    // order and the exact spelling of the keys count, and "u 42" shows that an account with a
    // blank stays within one argument.
    const QStringList tail = {"FilePath=<P>", "FileId=<I>", "FileFolderId=<F>", "FileCloudId=<C>", "LoginType=1",
                              "AcountId=u 42"};
    // Builds eight arguments: the type, the six shared ones and the language, which is joined with
    // a tilde here. The companions that take only paths get it with an equals sign.
    const auto imageTools = [&](int appId, const QString& lang) {
        return QStringList{QStringLiteral("ToolType=%1").arg(appId)} + tail + QStringList{"language~" + lang};
    };
    // The editor gets the tool id unchanged. Tool 25 in Chinese gives ToolId=25, the six shared
    // arguments and language~CN.
    const auto editor = [&](int toolId, const QString& lang) {
        return QStringList{QStringLiteral("ToolId=%1").arg(toolId)} + tail + QStringList{"language~" + lang};
    };
    // In each pair the app id is the tool id less one, so tool 21 has to arrive as ToolType=20.
    // The pairs are written out so that the expected values do not come from a formula.
    const struct {
        int toolId;
        int appId;
    } image[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 8},
                 {11, 10}, {12, 11}, {13, 12}, {14, 13}, {21, 20}};
    for (const auto& t : image) {
        QTest::addRow("tool %d, image tools", t.toolId)
            << t.toolId << "EN.qm" << lumo << "/Lumograf" << imageTools(t.appId, "EN");
    }
    QTest::newRow("tool 2 in Chinese") << 2 << "CN.qm" << lumo << "/Lumograf" << imageTools(1, "CN");
    // An empty setting falls back to English, and so does "cn.qm" in the next row, because only
    // the exact text "CN.qm" gives Chinese.
    QTest::newRow("language setting empty") << 2 << "" << lumo << "/Lumograf" << imageTools(1, "EN");
    QTest::newRow("language setting cn.qm (case counts)") << 2 << "cn.qm" << lumo << "/Lumograf" << imageTools(1, "EN");
    // An id outside the catalogue still gets a process: the image tools with app id 0, the same
    // number that tool 1 has.
    QTest::newRow("unknown tool 0") << 0 << "EN.qm" << lumo << "/Lumograf" << imageTools(0, "EN");
    QTest::newRow("unknown tool 26") << 26 << "EN.qm" << lumo << "/Lumograf" << imageTools(0, "EN");
    for (int id : {18, 20, 25})
        QTest::addRow("tool %d, image editor", id) << id << "EN.qm" << face << "/Facetto" << editor(id, "EN");
    QTest::newRow("tool 25 in Chinese") << 25 << "CN.qm" << face << "/Facetto" << editor(25, "CN");
    // These companions get three arguments and no ids, folders or login type. The file list comes
    // last, at index 2, which everyToolFromPageAndStrip relies on when it looks for it.
    QTest::newRow("AI assistant, paths only") << 23 << "CN.qm" << ToolTest::kAssistant << "/Zuvex"
                                              << QStringList{"language=CN", "accountid=u 42", "filespath=<P>"};
    QTest::newRow("image translation, paths only")
        << 24 << "EN.qm" << ToolTest::kTranslation << "/Verbalune"
        << QStringList{"language=EN", "accountid=u 42", "filespath=<P>"};
}

void TestToolLaunch::processOfEachTool()
{
    QFETCH(int, toolId);
    QFETCH(QString, language);
    QFETCH(QString, program);
    QFETCH(QString, workFolder);
    QFETCH(QStringList, arguments);

    // Written before the process is built, since the language argument is expected to follow the
    // setting of the moment.
    Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), language);
    const QString paths = withSemicolons(m_files.mid(0, 2)).join(QString());
    const QString ids = QStringLiteral("1;2;");
    const QString folders = QStringLiteral("qx0000001;qx0000001;");
    const QString clouds = QStringLiteral("7001;7002;");
    // The process is built but not started, so its settings can be compared without any program
    // running.
    std::unique_ptr<QProcess> process(
        Helper::startExternalImageToolApp(toolId, paths, ids, folders, clouds, QStringLiteral("u 42"), LOGIN_ACCOUNT));
    QVERIFY(process);
    // Without a parent the caller owns the process, hence the unique_ptr. Once a tool is really
    // launched, its parent is the main window, as everyToolFromPageAndStrip checks.
    QVERIFY(!process->parent());
    QCOMPARE(process->state(), QProcess::NotRunning);
    QCOMPARE(process->program(), install() + program);
    QCOMPARE(process->workingDirectory(), install() + workFolder);
    QStringList expected;
    // Taken by value because replace() changes the string in place. "FileId=<I>" becomes
    // "FileId=1;2;", and an argument without a placeholder stays as it is.
    for (QString a : arguments)
        expected << a.replace(QStringLiteral("<P>"), paths)
                        .replace(QStringLiteral("<I>"), ids)
                        .replace(QStringLiteral("<F>"), folders)
                        .replace(QStringLiteral("<C>"), clouds);
    QCOMPARE(process->arguments(), expected);
    const QString path = process->processEnvironment().value(QStringLiteral("PATH"));
    // The install folder stands once in front of this program's own PATH. The colon is the
    // separator of Unix-like systems, so the check holds only there.
    QCOMPARE(path, install() + QLatin1Char(':') + QString::fromLocal8Bit(qgetenv("PATH")));
}

void TestToolLaunch::toolsWithoutAProgramStartNothing_data()
{
    QTest::addColumn<int>("toolId");
    QTest::addColumn<bool>("removeImageTools");
    // These ids lie between valid ones, yet they give no process at all, unlike the unknown ids 0
    // and 26, which get the image tools.
    for (int id : {10, 15, 16, 17, 19})
        QTest::addRow("tool %d has no program", id) << id << false;
    // Tool 22 has no companion to start; its printing goes through the launcher, as printRefused
    // and signOutWhilePrintConverts show.
    QTest::newRow("print prints in process") << 22 << false;
    QTest::newRow("image tools not installed") << 2 << true;
}

void TestToolLaunch::toolsWithoutAProgramStartNothing()
{
    QFETCH(int, toolId);
    QFETCH(bool, removeImageTools);
    // Deletes only the program, so the tool id is still a good one and the missing file alone
    // accounts for the null result. cleanup() puts the program back.
    if (removeImageTools)
        QVERIFY(QFile::remove(install() + ToolTest::kImageTools));
    std::unique_ptr<QProcess> process(Helper::startExternalImageToolApp(
        toolId, m_files.first() + QLatin1Char(';'), "1;", "qx0000001;", "7001;", kUser, LOGIN_OFFLINE));
    QVERIFY(!process);
}

void TestToolLaunch::searchPathDoesNotGrow()
{
    // Every launch puts the install folder in front of the child's PATH
    // once; the main program's own PATH stays what it was.
    const QByteArray before = qgetenv("PATH");
    // One launch could not show growth. If a call changed this program's own PATH, the second
    // round would already find the install folder twice in the child's.
    for (int i = 0; i < 3; ++i) {
        // Empty file lists are accepted as well. Each process goes unstarted at the end of its
        // round.
        std::unique_ptr<QProcess> process(
            Helper::startExternalImageToolApp(2, QString(), QString(), QString(), QString(), kUser, LOGIN_OFFLINE));
        QVERIFY(process);
        QCOMPARE(process->processEnvironment().value(QStringLiteral("PATH")),
                 install() + QLatin1Char(':') + QString::fromLocal8Bit(before));
    }
    QCOMPARE(qgetenv("PATH"), before);
}

void TestToolLaunch::stoppingEarlierCopies_data()
{
    QTest::addColumn<int>("toolId");
    QTest::addColumn<bool>("imageToolsStopped");
    QTest::addColumn<bool>("editorStopped");
    QTest::newRow("tool 1 stops the image tools") << 1 << true << false;
    QTest::newRow("tool 21 stops the image tools") << 21 << true << false;
    // What is stopped depends on the tool id and not just on the program. Tools 7 and 8 run the
    // same image tools as 1 and 21 but leave a running copy alone, and 18 and 20 do the same with
    // the editor that 25 stops.
    QTest::newRow("tool 7 stops nothing") << 7 << false << false;
    QTest::newRow("tool 8 stops nothing") << 8 << false << false;
    QTest::newRow("tool 18 stops nothing") << 18 << false << false;
    QTest::newRow("tool 20 stops nothing") << 20 << false << false;
    QTest::newRow("tool 25 stops the editor") << 25 << false << true;
    QTest::newRow("tool 10 has nothing to stop") << 10 << false << false;
}

void TestToolLaunch::stoppingEarlierCopies()
{
    QFETCH(int, toolId);
    QFETCH(bool, imageToolsStopped);
    QFETCH(bool, editorStopped);

    // Running: the installed image tools and editor, and a program elsewhere
    // whose name and command line mention the image tools' path.
    const QString decoy = m_home->path() + QStringLiteral("/notes on Lumograf/Lumograf");
    QVERIFY(ToolTest::copyFileTo(QStringLiteral(QX_TOOL_STANDIN), decoy));
    QProcess imageTools, editor, other;
    imageTools.start(install() + ToolTest::kImageTools, QStringList());
    editor.start(install() + ToolTest::kImageEditor, QStringList());
    // Its file name equals that of the image tools and its arguments hold their full installed
    // path, so a search by name or by text in the command line would hit it. Only a match on the
    // program file itself spares it.
    other.start(decoy, {install() + ToolTest::kImageTools, QStringLiteral("Facetto Lumograf")});
    // All three have to be running before the launcher looks, or a copy that is still starting
    // could be missed and taken for one that was spared.
    for (QProcess* p : {&imageTools, &editor, &other})
        QVERIFY(p->waitForStarted(kWait));

    // Needed only for its launcher and never shown. It lives on the stack, so deletion on close is
    // switched off; otherwise a close would delete an object that the stack destroys as well.
    MainWindow window(kUser, LOGIN_OFFLINE, {}, nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    const bool stopped = window.toolLauncher()->killProcessByToolId(toolId);
    // The result says whether something was stopped, so it is false both for a tool that leaves
    // copies alone and for tool 10, which has no program.
    QCOMPARE(stopped, imageToolsStopped || editorStopped);
    // What was stopped has ended by the time the call returns.
    QCOMPARE(imageTools.waitForFinished(imageToolsStopped ? kWait : 0), imageToolsStopped);
    // With a time of 0 the call looks without waiting, and false is the answer expected for a copy
    // that was to be left running.
    QCOMPARE(editor.waitForFinished(editorStopped ? kWait : 0), editorStopped);
    QCOMPARE(other.state(), QProcess::Running);
    // Ends what is left in an orderly way, because a QProcess destroyed while running kills its
    // program with a warning. For one that has already ended the calls do nothing.
    for (QProcess* p : {&imageTools, &editor, &other}) {
        p->terminate();
        p->waitForFinished(kWait);
    }
}

// The caller owns the window and checks it for null. Letting the pointer go destroys the window,
// which is how signOutWhilePrintConverts signs out.
std::unique_ptr<MainWindow> TestToolLaunch::openWindow()
{
    return ToolTest::openWindow(kUser);
}

// Shows My Documents and checks its first `count` files.
void TestToolLaunch::checkFiles(FileWidget* pane, int count)
{
    // Turns the count into ids 1 to count, so 3 gives 1, 2, 3 and 0 gives an empty list.
    QList<int> ids;
    for (int id = 1; id <= count; ++id)
        ids << id;
    QVERIFY(ToolTest::checkFiles(pane, ids, kWait));
}

void TestToolLaunch::everyToolFromPageAndStrip_data()
{
    QTest::addColumn<int>("toolId");
    QTest::addColumn<bool>("fromStrip");
    QTest::addColumn<int>("selected"); // files checked in the pane
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("leading"); // the first arguments
    // The 15 tools the catalogue shows.
    const struct {
        int id;
        const char* program;
        // For the image tools this is the app id, one below the tool id. For tools 23 and 24 it is
        // the language, since those two are not told which tool was chosen.
        const char* first;
    } tools[] = {
        {1, "/Lumograf/Lumograf", "ToolType=0"}, {2, "/Lumograf/Lumograf", "ToolType=1"},
        {3, "/Lumograf/Lumograf", "ToolType=2"}, {4, "/Lumograf/Lumograf", "ToolType=3"},
        {7, "/Lumograf/Lumograf", "ToolType=6"}, {8, "/Lumograf/Lumograf", "ToolType=7"},
        {9, "/Lumograf/Lumograf", "ToolType=8"}, {11, "/Lumograf/Lumograf", "ToolType=10"},
        {12, "/Lumograf/Lumograf", "ToolType=11"}, {18, "/Facetto/Facetto", "ToolId=18"},
        {20, "/Facetto/Facetto", "ToolId=20"}, {21, "/Lumograf/Lumograf", "ToolType=20"},
        {23, "/Zuvex/Quorlix_AI", "language=EN"}, {24, "/Verbalune/quorlix_image_translation", "language=EN"},
        {25, "/Facetto/Facetto", "ToolId=25"},
    };
    for (const auto& t : tools) {
        for (bool strip : {false, true}) {
            // Spreads selections of none to three files over the tools. Tool 2 starts with 3 files
            // from the page and 2 from the strip, while tool 3 starts with 1 and then none, so a
            // start without files is covered too.
            const int selected = (t.id % 3) + (strip ? 0 : 1); // none, one, two or three files
            QTest::addRow("tool %d from the %s, %d files", t.id, strip ? "strip" : "page", selected)
                << t.id << strip << selected << QString::fromLatin1(t.program) << QStringList{QString::fromLatin1(t.first)};
        }
    }
}

void TestToolLaunch::everyToolFromPageAndStrip()
{
    QFETCH(int, toolId);
    QFETCH(bool, fromStrip);
    QFETCH(int, selected);
    QFETCH(QString, program);
    QFETCH(QStringList, leading);

    std::unique_ptr<MainWindow> window = openWindow();
    QVERIFY(window);
    const Qt::WindowStates stateBefore = window->windowState();
    checkFiles(window->filePane(), selected);
    ToolLauncher* launcher = window->toolLauncher();
    // The spies have to be in place before the click, because the start is signalled while the
    // click is still being handled.
    QSignalSpy started(launcher, &ToolLauncher::signalToolStarted);
    QSignalSpy ended(launcher, &ToolLauncher::signalToolEnded);
    QSignalSpy notices(launcher, &ToolLauncher::signalNotice);

    if (fromStrip) {
        ToolsBarWidget* strip = window->toolStrip();
        // The strip shows its tiles only once it has been laid out. Before that every tile would
        // seem hidden and the test would wrongly go for the More menu.
        QTRY_VERIFY_WITH_TIMEOUT(strip->visibleCount() > 0, kWait);
        QFrame* tile = nullptr;
        // Tiles that do not fit are in this list too, only hidden, so finding the tile does not
        // yet say that it can be clicked.
        for (QFrame* t : strip->tiles()) {
            if (t->property("toolId").toInt() == toolId)
                tile = t;
        }
        QVERIFY(tile);
        if (tile->isVisible()) {
            QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        } else {
            // Past the strip's width: through the More menu.
            QVERIFY(strip->moreButton()->isVisible());
            QTest::mouseClick(strip->moreButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(strip->moreMenu()->isVisible(), kWait);
            QListView* view = nullptr;
            QModelIndex index;
            QVERIFY(findCard(strip->menuGroups(), toolId, &view, &index));
            // visualRect() is in the coordinates of the viewport, so the click goes to the
            // viewport and not to the view around it.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
            // Checked without waiting: the menu has to be closed by the time the click returns.
            QVERIFY(!strip->moreMenu()->isVisible());
        }
    } else {
        window->slotSetWidgetType(TOOLBAR_TOOLS, QString());
        ToolsWidget* page = window->toolsPage();
        // The cards are made after the switch to the page, so the groups are asked for only once
        // it is built.
        QTRY_VERIFY_WITH_TIMEOUT(page->isBuilt(), kWait);
        QListView* view = nullptr;
        QModelIndex index;
        QVERIFY(findCard(page->groups(), toolId, &view, &index));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }

    // No wait is needed, as starting is done within the click. More than one start would show here
    // as well.
    QCOMPARE(started.count(), 1);
    auto* process = started.first().at(1).value<QProcess*>();
    QVERIFY(process);
    // The main window as parent ties the life of the process object to the window.
    QCOMPARE(process->parent(), window.get());
    QVERIFY(!window->isVisible());
    // The signal can come while the process is still starting, and without a running program there
    // is no process data to read.
    QTRY_VERIFY_WITH_TIMEOUT(process->state() == QProcess::Running, kWait);

    // How the program runs, as the system sees it.
    const ToolTest::ProcInfo info = ToolTest::procInfo(process->processId());
    // The system reports resolved paths, while the temporary folder may be reached through a link,
    // so the expected side is resolved first. The search path below is plain text handed to the
    // child and is compared unresolved.
    QCOMPARE(info.executable, ToolTest::canonical(install() + program));
    QCOMPARE(info.cwd, ToolTest::canonical(QFileInfo(install() + program).absolutePath()));
    QVERIFY2(info.path.startsWith(install() + QLatin1Char(':')), qPrintable(info.path));
    QCOMPARE(info.arguments.mid(0, leading.size()), leading);
    // The list of files follows the language and the account for the two staged companions, so it
    // is at index 2, and follows the tool number for the others, at index 1.
    const QString filesArg = info.arguments.size() > 1 ? info.arguments.at(program.startsWith("/Zuvex") || program.startsWith("/Verbalune") ? 2 : 1) : QString();
    const QString expectedFiles = withSemicolons(m_files.mid(0, selected)).join(QString());
    // Checks only the value after the equals sign, since the key differs between companions. With
    // nothing selected the argument has to end in the bare equals sign, as in "FilePath=".
    QVERIFY2(filesArg.endsWith(QLatin1Char('=') + expectedFiles), qPrintable(filesArg));

    // A stand-in also says what it saw itself.
    if (!program.startsWith("/Zuvex") && !program.startsWith("/Verbalune")) {
        QTRY_VERIFY_WITH_TIMEOUT(!ToolTest::readRecord(install() + program).isEmpty(), kWait);
        const QString record = ToolTest::readRecord(install() + program);
        // Either form of the folder will do, because a program asking for its work folder may get
        // the path with links resolved.
        QVERIFY2(record.contains(QStringLiteral("\ncwd:") + QFileInfo(install() + program).absolutePath() + '\n')
                     || record.contains(QStringLiteral("\ncwd:") + ToolTest::canonical(QFileInfo(install() + program).absolutePath()) + '\n'),
                 qPrintable(record));
        QVERIFY2(record.contains(QStringLiteral("arg:") + leading.first() + '\n'), qPrintable(record));
    }

    // The tool leaves work files behind; when it ends they go and the
    // window comes back as it was.
    const QString tmp = MainWindowTest::userFolder(kUser) + QStringLiteral("/tmp");
    QVERIFY(QxTest::writeFile(tmp + QStringLiteral("/work/part 1.png"), "x"));
    process->terminate();
    // wait() sees only a signal that arrives during the call. The count covers one that was
    // already there.
    QVERIFY(ended.wait(kWait) || ended.count() == 1);
    QCOMPARE(ended.first().at(0).toInt(), toolId);
    QVERIFY(window->isVisible());
    // Only the maximised bit is compared, as other bits, such as the active one, can change when a
    // window is hidden and shown again.
    QCOMPARE(window->windowState() & Qt::WindowMaximized, stateBefore & Qt::WindowMaximized);
    QVERIFY(!QFileInfo::exists(tmp));
    // A tool stopped by terminate() must not be reported as a failure. The message has its own
    // test for an empty list because it may be built even when the check passes, and first() needs
    // an entry.
    QVERIFY2(notices.isEmpty(), qPrintable(notices.isEmpty() ? QString() : notices.first().at(0).toString()));
    // The pane reloads when the window returns, which goes on after the end signal, so this is
    // waited for.
    QTRY_VERIFY_WITH_TIMEOUT(window->filePane()->isLoaded(), kWait);
}

void TestToolLaunch::doubleClickStartsOnce_data()
{
    QTest::addColumn<int>("toolId");
    QTest::addColumn<int>("where"); // 0 page card, 1 strip tile, 2 menu card
    // Tools 7 and 18 do not stop a running copy: two starts would give two
    // programs.
    QTest::newRow("page card") << 7 << 0;
    QTest::newRow("strip tile") << 2 << 1;
    QTest::newRow("page card, editor") << 18 << 0;
}

void TestToolLaunch::doubleClickStartsOnce()
{
    QFETCH(int, toolId);
    QFETCH(int, where);
    std::unique_ptr<MainWindow> window = openWindow();
    QVERIFY(window);
    QSignalSpy started(window->toolLauncher(), &ToolLauncher::signalToolStarted);
    QSignalSpy ended(window->toolLauncher(), &ToolLauncher::signalToolEnded);
    if (where == 0) {
        window->slotSetWidgetType(TOOLBAR_TOOLS, QString());
        QTRY_VERIFY_WITH_TIMEOUT(window->toolsPage()->isBuilt(), kWait);
        QListView* view = nullptr;
        QModelIndex index;
        QVERIFY(findCard(window->toolsPage()->groups(), toolId, &view, &index));
        // The view gets the full double click at the card's centre, so both a click handler and a
        // double click handler have their chance to start the tool.
        ToolTest::doubleClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(window->toolStrip()->visibleCount() > 0, kWait);
        QFrame* tile = nullptr;
        for (QFrame* t : window->toolStrip()->tiles()) {
            if (t->property("toolId").toInt() == toolId)
                tile = t;
        }
        // There is no way through the More menu here, so the tool of the strip row has to be one
        // whose tile fits the strip.
        QVERIFY(tile && tile->isVisible());
        ToolTest::doubleClick(tile, Qt::LeftButton);
    }
    // Starting is synchronous: a second start would have been asked for
    // within the double click.
    QCOMPARE(started.count(), 1);
    // The processes are counted as well as the signals, so a second program started without a
    // signal would still be noticed. One that is still starting counts as running, and the search
    // takes in only direct children of the window, where the launcher's processes are.
    int running = 0;
    for (QProcess* p : window->findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly))
        running += p->state() != QProcess::NotRunning;
    QCOMPARE(running, 1);
    // Running: the program is past its start (a signal sent before would
    // reach a copy of this test program).
    auto* process = started.first().at(1).value<QProcess*>();
    QTRY_VERIFY_WITH_TIMEOUT(process->state() == QProcess::Running, kWait);
    process->terminate();
    QVERIFY(ended.wait(kWait) || ended.count() == 1);
    QVERIFY(window->isVisible());
}

void TestToolLaunch::badCompanions_data()
{
    QTest::addColumn<int>("toolId");
    QTest::addColumn<QString>("setup"); // crash, exit, noexec, missing
    QTest::addColumn<QString>("notice"); // part of the message shown
    QTest::newRow("crashes at start") << 2 << "crash" << "\"Image to PDF\" stopped unexpectedly.";
    // The code in the text is the number that badCompanions writes to the steering file.
    QTest::newRow("ends with an error") << 25 << "exit" << "\"Edit Image\" ended with an error (code 3).";
    QTest::newRow("cannot be started") << 20 << "noexec" << "\"Sign a PDF\" could not be started.";
    QTest::newRow("not installed") << 11 << "missing" << "\"PDF to JPEG\" is not installed on this computer.";
}

void TestToolLaunch::badCompanions()
{
    QFETCH(int, toolId);
    QFETCH(QString, setup);
    QFETCH(QString, notice);
    const QString program = ToolPrograms::installedExecutable(toolId);
    // The steering files lie beside the installed program, named after it with an ending. The
    // other two setups change the program itself, by taking away its permission to run or deleting
    // it. All of it is in place before the window opens.
    if (setup == QLatin1String("crash"))
        QVERIFY(QxTest::writeFile(program + QStringLiteral(".crash"), "1"));
    else if (setup == QLatin1String("exit"))
        QVERIFY(QxTest::writeFile(program + QStringLiteral(".exit"), "3"));
    else if (setup == QLatin1String("noexec"))
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner));
    else
        QVERIFY(QFile::remove(program));

    std::unique_ptr<MainWindow> window = openWindow();
    QVERIFY(window);
    checkFiles(window->filePane(), 1);
    QSignalSpy notices(window->toolLauncher(), &ToolLauncher::signalNotice);
    QSignalSpy ended(window->toolLauncher(), &ToolLauncher::signalToolEnded);
    window->toolLauncher()->startOtherApp(toolId);
    // A missing program can be reported at once, but a crash or an exit code is known only after
    // events have been handled, so every row waits.
    QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty(), kWait);
    // The first notice has to equal the expected text in full, so a change of wording in the
    // launcher needs one here.
    QCOMPARE(notices.first().at(0).toString(), notice);
    QVERIFY(window->isVisible());
    // The box may not have been created at all, which is as good as a hidden one.
    QVERIFY(!window->toolLauncher()->openingBox() || !window->toolLauncher()->openingBox()->isVisible());
    // A program that could not be started still gives one end signal, like one that crashed or
    // exited. With a missing program no process comes about, so that row makes no demand.
    if (setup != QLatin1String("missing"))
        QCOMPARE(ended.count(), 1);
}

void TestToolLaunch::secondCopyReplacesAStubbornFirst()
{
    // A first copy that ignores the request to stop (it hangs) is killed
    // for the second; its end neither brings the window back while the new
    // copy runs nor counts as a failure.
    const QString program = install() + ToolTest::kImageTools;
    QVERIFY(QxTest::writeFile(program + QStringLiteral(".stubborn"), "1"));
    std::unique_ptr<MainWindow> window = openWindow();
    QVERIFY(window);
    ToolLauncher* launcher = window->toolLauncher();
    QSignalSpy started(launcher, &ToolLauncher::signalToolStarted);
    QSignalSpy ended(launcher, &ToolLauncher::signalToolEnded);
    QSignalSpy notices(launcher, &ToolLauncher::signalNotice);

    launcher->startOtherApp(1);
    QCOMPARE(started.count(), 1);
    // The pointer turns null when the launcher deletes the process, which is what the wait further
    // down looks for.
    QPointer<QProcess> first = started.at(0).at(1).value<QProcess*>();
    // The record shows that the first copy is up. Removing the steering file any earlier could
    // leave that copy an obedient one, and removing it later would make the second copy stubborn
    // too.
    QTRY_VERIFY_WITH_TIMEOUT(!ToolTest::readRecord(program).isEmpty(), kWait);
    QVERIFY(QFile::remove(program + QStringLiteral(".stubborn")));
    // Both copies write to the same record, so the first one's is cleared to let the later check
    // see only the second.
    QVERIFY(QFile::remove(program + QStringLiteral(".record")));

    // Tool 21 uses the same program as tool 1 and is one of those that stop a running copy. Tool 7
    // would leave the first one running.
    launcher->startOtherApp(21);
    QCOMPARE(started.count(), 2);
    QPointer<QProcess> second = started.at(1).at(1).value<QProcess*>();
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), kWait);
    QVERIFY(!window->isVisible());
    // The end of the replaced copy is kept quiet; a signal here would mean that the launcher takes
    // the tool as finished.
    QCOMPARE(ended.count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(ToolTest::readRecord(program).contains(QStringLiteral("arg:ToolType=20\n")), kWait);
    QVERIFY(second);
    QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::Running, kWait);
    second->terminate();
    QVERIFY(ended.wait(kWait) || !ended.isEmpty());
    // Two starts give a single end, that of the copy the user was left with.
    QCOMPARE(ended.count(), 1);
    QVERIFY(window->isVisible());
    QVERIFY(notices.isEmpty());
}

void TestToolLaunch::windowComesBackAsItWas_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QRect>("geometry"); // when not maximised
    QTest::newRow("maximised") << true << QRect();
    QTest::newRow("normal, moved and sized") << false << QRect(40, 30, 1200, 700);
}

void TestToolLaunch::windowComesBackAsItWas()
{
    QFETCH(bool, maximised);
    QFETCH(QRect, geometry);
    std::unique_ptr<MainWindow> window = openWindow();
    QVERIFY(window);
    if (maximised) {
        window->showMaximized();
    } else {
        window->showNormal();
        window->setGeometry(geometry);
        // A window manager may apply the geometry late, and starting the tool before that would
        // have the launcher remember the wrong one.
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), geometry, kWait);
    }
    QSignalSpy started(window->toolLauncher(), &ToolLauncher::signalToolStarted);
    QSignalSpy ended(window->toolLauncher(), &ToolLauncher::signalToolEnded);
    window->toolLauncher()->startOtherApp(8);
    QCOMPARE(started.count(), 1);
    QVERIFY(!window->isVisible());
    auto* process = started.first().at(1).value<QProcess*>();
    QTRY_VERIFY_WITH_TIMEOUT(process->state() == QProcess::Running, kWait);
    // Meanwhile something else changes the hidden window's size.
    window->setGeometry(0, 0, 900, 650);
    process->terminate();
    QVERIFY(ended.wait(kWait) || !ended.isEmpty());
    QVERIFY(window->isVisible());
    // The flag is turned into a bool because the macro compares values of the same type.
    QCOMPARE(bool(window->windowState() & Qt::WindowMaximized), maximised);
    // The size of a maximised window is up to the screen, so only the normal window has to return
    // to 40, 30 and 1200 by 700, in place of the 900 by 650 set while it was hidden.
    if (!maximised)
        QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), geometry, kWait);
}

void TestToolLaunch::waitsForCloudDownloads()
{
    // A selected file that is only in the cloud: the tool starts once it
    // has arrived, with every selected file.
    const UserLibrary lib;
    LoaderRows::File cloud;
    cloud.id = 5;
    cloud.name = QStringLiteral("Only in the cloud.pdf");
    cloud.folderId = QStringLiteral("qx0000001");
    cloud.path = QStringLiteral("https://127.0.0.1/files/only.pdf");
    cloud.cloudId = QStringLiteral("7005");
    cloud.sync = 3;
    // Added before the window opens, so that the pane finds the row when it loads the library.
    QVERIFY(LoaderRows::addFile(lib, cloud));
    std::unique_ptr<MainWindow> window = openWindow();
    QVERIFY(window);
    FileWidget* pane = window->filePane();
    // The arrival below comes from the test, long before the pane would
    // give the download up.
    pane->setDownloadWait(600000);
    QVERIFY(ToolTest::checkFiles(pane, {1, 5}, kWait));
    ToolLauncher* launcher = window->toolLauncher();
    QSignalSpy started(launcher, &ToolLauncher::signalToolStarted);
    QSignalSpy ended(launcher, &ToolLauncher::signalToolEnded);
    launcher->startOtherApp(12);
    // Unlike a start with local files, the call returns with nothing started. The launcher keeps
    // the tool id and shows its box while the main window stays visible.
    QCOMPARE(started.count(), 0);
    QCOMPARE(launcher->pendingToolId(), 12);
    QVERIFY(launcher->openingBox() && launcher->openingBox()->isVisible());
    QVERIFY(window->isVisible());

    const QString arrived = MainWindowTest::userFolder(kUser) + QStringLiteral("/My Folder/My Documents/Only in the cloud.pdf");
    // The file has to exist before its arrival is reported, as its path is passed on to the tool.
    QVERIFY(QxTest::writeFile(arrived, "%PDF-1.4\n"));
    // Plays the part of the downloader. The ids match the row added above, which is how the pane
    // can tell which awaited file has come.
    pane->slotOnFileDownloaded(QStringLiteral("5"), arrived, QStringLiteral("qx0000001"), QStringLiteral("7005"),
                               QStringLiteral("external"));
    // The start happens within the report of the last awaited file, and the -1 below means that no
    // tool is waiting any more.
    QCOMPARE(started.count(), 1);
    QCOMPARE(launcher->pendingToolId(), -1);
    auto* process = started.first().at(1).value<QProcess*>();
    QCOMPARE(process->arguments().at(0), QStringLiteral("ToolType=11"));
    // The local path takes the place of the cloud address, and the file that was there all along
    // comes first, so paths, ids and cloud ids keep the same order: 1 with 7001, then 5 with 7005.
    QCOMPARE(process->arguments().at(1), QStringLiteral("FilePath=") + m_files.first() + ';' + arrived + ';');
    QCOMPARE(process->arguments().at(2), QStringLiteral("FileId=1;5;"));
    QCOMPARE(process->arguments().at(4), QStringLiteral("FileCloudId=7001;7005;"));
    QTRY_VERIFY_WITH_TIMEOUT(process->state() == QProcess::Running, kWait);
    // The pane's toast about the arrived file closes while the window is
    // hidden under the tool: no window of ours is left on the screen, and
    // still the program goes on.
    QVERIFY(!window->isVisible());
    QCOMPARE(runUntilToastsClose(), kLoopGoesOn);
    // Also rules out that the tool had ended, which would have brought the window back and made
    // the check of the loop worthless.
    QCOMPARE(process->state(), QProcess::Running);
    process->terminate();
    QVERIFY(ended.wait(kWait) || !ended.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kWait);
}

void TestToolLaunch::otherDownloadHandOversStartNothing()
{
    // The pane hands over downloads made for mail or printing the same
    // way; with no tool waiting they start nothing (no image tools with
    // app id 0 out of the blue).
    std::unique_ptr<MainWindow> window = openWindow();
    QVERIFY(window);
    QSignalSpy started(window->toolLauncher(), &ToolLauncher::signalToolStarted);
    FileData file;
    file.fileId = QStringLiteral("1");
    file.folderId = QStringLiteral("qx0000001");
    file.filePath = m_files.first();
    // Sent from outside in the pane's name. The launcher has no waiting tool at this point, so the
    // list has to be passed over.
    emit window->filePane()->signalExternalDownLoadFile({file});
    // Then a tool started on purpose: it is the only start.
    window->toolLauncher()->startOtherApp(7);
    // Had the list above started something, the count would be 2 and the first entry would not be
    // tool 7.
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().at(0).toInt(), 7);
    auto* process = started.first().at(1).value<QProcess*>();
    QTRY_VERIFY_WITH_TIMEOUT(process->state() == QProcess::Running, kWait);
    process->terminate();
    // Waits for the launcher to finish with the tool before the window is destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kWait);
}

void TestToolLaunch::printRefused_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("moduleMissing");
    QTest::addColumn<QString>("notice");
    QTest::newRow("nothing selected") << 0 << false << QStringLiteral("No files selected or no valid files to print.");
    // The %1 is filled with the module's path by printRefused, as the temporary folder is not
    // known yet when the rows are made.
    QTest::newRow("module missing") << 1 << true
                                    << QStringLiteral("Printing is not available: its part of the program (%1) "
                                                      "is missing or damaged. Reinstalling Quorlix brings it back.");
}

// Printing that cannot go ahead tells the user why and leaves the launcher
// ready for the next tool.
void TestToolLaunch::printRefused()
{
    QFETCH(int, selected);
    QFETCH(bool, moduleMissing);
    QFETCH(QString, notice);
    // A new folder with nothing in it, so the module path below is a valid one where no file
    // exists.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const QString module = empty.filePath(QStringLiteral("quorlix_capture.so"));
    if (moduleMissing)
        CaptureModule::setModulePath(module);
    std::unique_ptr<MainWindow> window = openWindow();
    QVERIFY(window);
    checkFiles(window->filePane(), selected);
    ToolLauncher* launcher = window->toolLauncher();
    QSignalSpy notices(launcher, &ToolLauncher::signalNotice);
    QSignalSpy started(launcher, &ToolLauncher::signalToolStarted);
    launcher->startOtherApp(22);
    // Put back before the checks, because a failing check leaves the function and the wrong path
    // would stay set for the cases after it.
    CaptureModule::setModulePath(QString());
    QCOMPARE(notices.count(), 1);
    // Only the text for the missing module has a place for the path; the other is compared as it
    // stands.
    QCOMPARE(notices.first().at(0).toString(), moduleMissing ? notice.arg(module) : notice);
    QCOMPARE(started.count(), 0);
    QVERIFY(!launcher->openingBox()->isVisible());
    QVERIFY(window->isVisible());
}

// Signing out while a print batch has a PDF converted: the conversion is
// stopped and its page images go, sign-out does not wait for it, and neither
// the print dialog (the batch has a picture too) nor a report comes up over
// the window being torn down.
void TestToolLaunch::signOutWhilePrintConverts()
{
    // The capture functions come from the table linked into this test, so no module file has to be
    // loaded.
    CaptureModule::setEntries(CaptureEntries::table());
    // A conversion program that counts the pages and then never finishes;
    // the count is taken when its run is ended, a second on.
    FakeCompanion converter;
    QVERIFY(converter.place(install() + QStringLiteral("/Papyrant/Papyrant"), "2", 600000));
    CompanionProgram::setConversionWaitsForTests(1000, 0);
    // Runs on every way out, a failed check included. It is declared before the dialog and the
    // window, so it runs after both are destroyed; placed below them, it would take the entries
    // away while the window could still use them.
    const auto restore = qScopeGuard([this] {
        CaptureModule::setEntries(nullptr);
        CompanionProgram::setConversionWaitsForTests(0, 0);
        QFile::remove(install() + QStringLiteral("/Papyrant/Papyrant"));
    });
    PdfPrintDialog dialog(m_home->path());
    // The print object is shared and outlives the window, so the end of the batch can still be
    // counted after the window is gone.
    QSignalSpy batchEnded(Print::getInstance(), &Print::signalCloseMask);

    std::unique_ptr<MainWindow> window = openWindow();
    QVERIFY(window);
    // A picture and the PDF of the library, chosen in the pane, printed from
    // the strip's tool.
    QVERIFY(ToolTest::checkFiles(window->filePane(), {1, 2}, kWait));
    window->toolLauncher()->startOtherApp(22);
    // Waits until the converter has really been called. Signing out earlier would only test a
    // batch that had not begun to convert.
    QTRY_VERIFY_WITH_TIMEOUT(converter.arguments().contains(QStringLiteral("type=1")), kWait);
    // Lists the folders directly below tmp anew at each call, so it can be used in a repeated
    // check. A tmp folder that does not exist gives an empty list too.
    const auto pageFolders = [] {
        return QDir(CommonFunc::getDocumentsLocation() + QStringLiteral("/tmp"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    };
    // Shows that there is something to clear away, as the later check for no folders would
    // otherwise pass without any cleaning.
    QVERIFY(!pageFolders().isEmpty());

    // What the first window does with the main window at sign-out.
    QElapsedTimer signOut;
    signOut.start();
    window.reset();
    // Destroying the window has to take less than the time it allows its jobs, which shows that it
    // did not sit out the conversion.
    QVERIFY2(signOut.elapsed() < MainWindow::kJobWaitMs, qPrintable(QString::number(signOut.elapsed())));
    // The batch may end after the window has gone, so this is waited for, while the time of the
    // sign-out was taken before.
    QTRY_COMPARE_WITH_TIMEOUT(batchEnded.count(), 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(pageFolders().isEmpty(), kWait);
    QCOMPARE(dialog.runs, 0);
    // A hidden report box may still exist; only a visible one fails the case.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible() || w->objectName() != QLatin1String("printReportBox"), qPrintable(w->objectName()));
}

// Creates the application object and runs the cases. The include after it is needed because a
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestToolLaunch)
#include "tst_toollaunch.moc"
