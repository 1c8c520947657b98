// Prompts and notices of the signed-in main window under a window manager
// (openbox on a 1920x1080 Xvfb), read from the X server's stacking order:
// each one stays above the window it opens over, also when it opens while
// that window is still being shown, and when that window is raised after it
// (a click on it, the keyboard, the window manager handing it the focus).
#include "mainwindow/offlinemerge.h"
#include "mainwindow/offlinemergejob.h"
#include "tests/mainwindow/panewindow.h"
#include "widgets/remindmessagebox.h"
#include "widgets/sysnprocesswidget.h"
#include "widgets/tooltipwidget.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QToolButton>

#include <functional>

using namespace PaneDriver;
using namespace PaneWindow;

namespace {

constexpr int kStackWait = 60000;

// The managed windows, bottom to top, as the window manager stacks them.
QList<quint32> stackingOrder()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(kStackWait))
        return {};
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
    QList<quint32> order;
    const int hash = out.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return order;
    for (const QString& id : out.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        order << id.trimmed().toUInt(nullptr, 16);
    return order;
}

quint32 xId(const QWidget* window)
{
    return window && window->windowHandle() ? quint32(window->windowHandle()->winId()) : 0;
}

// Both are managed and `upper` lies above `lower`.
bool stackedAbove(quint32 upper, quint32 lower)
{
    const QList<quint32> order = stackingOrder();
    const int up = order.indexOf(upper);
    const int down = order.indexOf(lower);
    return up >= 0 && down >= 0 && up > down;
}

bool stackedAbove(const QWidget* upper, const QWidget* lower)
{
    return stackedAbove(xId(upper), xId(lower));
}

// The stacking order and the windows in question, for a failure's message.
QByteArray describe(const QList<const QWidget*>& windows, quint32 other = 0)
{
    QStringList ids;
    for (quint32 id : stackingOrder())
        ids << QString::number(id, 16);
    QString text = QStringLiteral("stacking (bottom to top): ") + ids.join(QLatin1Char(' '));
    for (const QWidget* w : windows) {
        if (w)
            text += QStringLiteral("; %1 = %2").arg(w->objectName(), QString::number(xId(w), 16));
        else
            text += QStringLiteral("; one of them has closed");
    }
    if (other)
        text += QStringLiteral("; other program = %1").arg(QString::number(other, 16));
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
        xprop.waitForFinished(kStackWait);
        text += QStringLiteral("; ") + QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    }
    return text.toUtf8();
}

// Asks the window manager to activate a window, as a click on it or the
// keyboard does; it raises the window, and with it what is tied to it.
bool activate(quint32 window)
{
    return QxTest::xdotool({QStringLiteral("windowactivate"), QString::number(window)});
}

// Keeps notices that close by themselves on the screen while the test reads
// the stacking order: a loaded machine may take longer than they show.
class KeepOpen : public QObject
{
public:
    explicit KeepOpen(const QStringList& names)
        : m_names(names)
    {
        qApp->installEventFilter(this);
    }
    ~KeepOpen() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && m_names.contains(watched->objectName())) {
            event->ignore();
            return true;
        }
        return false;
    }

private:
    QStringList m_names;
};

// The visible top-level window of that object name.
QWidget* shownWindow(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && top->isVisible())
            return top;
    }
    return nullptr;
}

} // namespace

class TestStacking : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void uploadPromptAtSignIn();
    void searchResultNotice();
    void openWhileTheWindowShows_data();
    void openWhileTheWindowShows();

private:
    void makeOfflineLibrary();
    // `floating` is above `window` now and after another program's window
    // and then `window` were raised.
    void staysAbove(QWidget* floating, QWidget* window);

    Fixture m_w;
    QProcess m_otherProgram;
    quint32 m_other = 0; // its window
    std::unique_ptr<MainWindow> m_window;
};

void TestStacking::initTestCase()
{
    m_w.setUp();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!qEnvironmentVariableIsEmpty("QX_XVFB_WM_RUNNING"), "needs a window manager (QX_XVFB_WM)");
    QVERIFY(XInput::available());
    // Another program's window: not one of this program's, which a window
    // manager treats as a group.
    m_otherProgram.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("qxotherprogram"),
                                                      QStringLiteral("-geometry"), QStringLiteral("400x100+100+100"),
                                                      QStringLiteral("Another program")});
    QVERIFY(m_otherProgram.waitForStarted(kWait));
    QString found;
    QVERIFY(QxTest::xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--classname"),
                             QStringLiteral("^qxotherprogram$")},
                            &found, kWait));
    m_other = found.split(QLatin1Char('\n')).value(0).trimmed().toUInt();
    QVERIFY(m_other != 0);
    QTRY_VERIFY_WITH_TIMEOUT(stackingOrder().contains(m_other), kWait);
}

void TestStacking::cleanup()
{
    m_window.reset();
    m_w.tearDown();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("MainWindowToast"))
            top->close();
    }
    Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), QString());
}

void TestStacking::cleanupTestCase()
{
    if (m_otherProgram.state() != QProcess::NotRunning) {
        m_otherProgram.kill();
        m_otherProgram.waitForFinished(kWait);
    }
    MainWindow::setProcessExit({});
}

// What an offline user left on this machine: a library folder with its
// database, named in the settings. The offer only looks at it.
void TestStacking::makeOfflineLibrary()
{
    const QString offlineId = Helper::buildOfflineUserId();
    QVERIFY(QDir().mkpath(OfflineMergeJob::offlineFolder(offlineId)));
    QVERIFY(QFile::copy(m_w.db(), OfflineMergeJob::offlineDatabase(offlineId)));
    QVERIFY(Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), offlineId));
}

void TestStacking::staysAbove(QWidget* shown, QWidget* window)
{
    const QPointer<QWidget> floating(shown);
    QVERIFY(floating && window);
    QTRY_VERIFY2_WITH_TIMEOUT(stackedAbove(floating, window),
                              (QByteArray("opened beneath the window: ") + describe({floating, window})).constData(), kStackWait);
    // Another program comes to the front, then the user goes back to the
    // window: what opened over it comes back with it.
    QVERIFY(activate(m_other));
    QVERIFY2(floating, "closed while the test looked at it");
    QTRY_VERIFY2_WITH_TIMEOUT(stackedAbove(m_other, xId(window)) && stackedAbove(m_other, xId(floating)),
                              describe({floating, window}, m_other).constData(), kStackWait);
    QVERIFY2(floating, "closed while the test looked at it");
    QVERIFY(activate(xId(window)));
    QTRY_VERIFY2_WITH_TIMEOUT(stackedAbove(xId(window), m_other), describe({floating, window}, m_other).constData(),
                              kStackWait);
    QVERIFY2(stackedAbove(floating, window), (QByteArray("the window was raised over it: ") + describe({floating, window})).constData());
}

// The first sign-in after offline use: the first round of the window that
// was just shown offers the upload, above the window, where a click on its
// button reaches it.
void TestStacking::uploadPromptAtSignIn()
{
    m_w.prepare(QStringLiteral("upload prompt"));
    if (QTest::currentTestFailed())
        return;
    makeOfflineLibrary();
    if (QTest::currentTestFailed())
        return;
    m_window.reset(new MainWindow(m_w.user(), LOGIN_ACCOUNT, {}, nullptr));
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    OfflineMerge* merge = m_window->offlineMerge();
    QVERIFY(merge);
    m_window->show();
    // The window's own first round, shortly after it shows, makes the offer.
    QTRY_VERIFY_WITH_TIMEOUT(merge->askDialog() && merge->askDialog()->isVisible(), kWait);
    SysnProcessWidget* ask = merge->askDialog();
    QVERIFY(QTest::qWaitForWindowExposed(ask));
    QVERIFY(m_window->mask()->isVisible());
    staysAbove(ask, m_window.get());
    if (QTest::currentTestFailed())
        return;

    // The user answers with a click where the button shows.
    auto* cancel = ask->findChild<QToolButton*>(QStringLiteral("SysnProcessCancelButtonl"));
    QVERIFY(cancel && cancel->isVisible());
    QVERIFY(XInput::click(cancel, cancel->rect().center()));
    QTRY_COMPARE_WITH_TIMEOUT(merge->state(), OfflineMerge::MERGE_SKIPPED, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->mask()->isVisible(), kWait);
}

// A search result whose file is gone from the disk: the notice that says
// so shows above the window, which takes the focus back from the list of
// results as it closes.
void TestStacking::searchResultNotice()
{
    KeepOpen keep({QStringLiteral("FilePaneToast")});
    m_w.prepare(QStringLiteral("search notice"));
    if (QTest::currentTestFailed())
        return;
    m_w.openWindow();
    if (QTest::currentTestFailed())
        return;
    MainWindow* window = m_w.window();
    QVERIFY(QFile::remove(m_w.path(kDocsPath + QStringLiteral("/Gone/g.png"))));

    auto* search = m_w.pane()->findChild<QLineEdit*>(QStringLiteral("FileSelectLineEdit"));
    QVERIFY(search);
    QVERIFY(XInput::click(search, search->rect().center()));
    QVERIFY(XInput::type(QStringLiteral("g.png")));
    QAbstractItemView* popup = search->completer()->popup();
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), kWait);
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    const auto result = [popup] {
        for (int row = 0; row < popup->model()->rowCount(); ++row) {
            const QModelIndex index = popup->model()->index(row, 0);
            if (index.data(ROLE_NAME).toString() == QLatin1String("g.png"))
                return index;
        }
        return QModelIndex();
    };
    QTRY_VERIFY_WITH_TIMEOUT(result().isValid(), kWait);
    const QModelIndex chosen = result();
    QVERIFY(XInput::click(popup->viewport(), popup->visualRect(chosen).center()));

    QWidget* notice = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((notice = shownWindow(QStringLiteral("FilePaneToast"))), kWait);
    bool saysGone = false;
    for (const QLabel* label : notice->findChildren<QLabel*>())
        saysGone = saysGone || label->text().contains(QLatin1String("File does not exist"));
    QVERIFY(saysGone);
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    // The list of results has gone and the window has the keyboard again.
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible() && window->isActiveWindow(), kWait);
    staysAbove(notice, window);
}

void TestStacking::openWhileTheWindowShows_data()
{
    QTest::addColumn<QString>("what");
    // Opened just before the window is shown, else just after.
    QTest::addColumn<bool>("first");
    for (const bool first : {false, true}) {
        const char* when = first ? "before" : "after";
        QTest::addRow("no internet notice, %s", when) << "no internet" << first;
        QTest::addRow("storage notice, %s", when) << "storage" << first;
        QTest::addRow("progress of a job, %s", when) << "progress" << first;
    }
    // The prompts open from the window's rounds, which start once the
    // window is on the screen: so here too.
    QTest::newRow("upload prompt, once shown") << "upload prompt" << false;
    QTest::newRow("library cannot be brought up to date, once shown") << "unsynced" << false;
}

// Opened in the same turn as the window is shown, before the window manager
// has taken the window in.
void TestStacking::openWhileTheWindowShows()
{
    QFETCH(QString, what);
    QFETCH(bool, first);
    // Also the box, which the window's first round closes when it brings
    // the library up to date after all.
    KeepOpen keep({QStringLiteral("MainWindowToast"), QStringLiteral("UnsyncedLibraryBox")});
    m_w.prepare(what);
    if (what == QLatin1String("upload prompt"))
        makeOfflineLibrary();
    if (QTest::currentTestFailed())
        return;
    m_window.reset(new MainWindow(m_w.user(), LOGIN_ACCOUNT, {}, nullptr));
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    MainWindow* window = m_window.get();
    if (!first)
        window->show();
    const bool prompt = what == QLatin1String("upload prompt") || what == QLatin1String("unsynced");
    if (prompt)
        QVERIFY(QTest::qWaitForWindowExposed(window));

    std::function<QWidget*()> opened;
    if (what == QLatin1String("upload prompt")) {
        window->slotSysn(false);
        opened = [window] { return window->offlineMerge()->askDialog(); };
    } else if (what == QLatin1String("no internet")) {
        emit window->rounds()->connectionLost();
        opened = [] { return shownWindow(QStringLiteral("MainWindowToast")); };
    } else if (what == QLatin1String("storage")) {
        emit window->rounds()->storageWarning(QStringLiteral("Your cloud storage is almost full."));
        opened = [] { return shownWindow(QStringLiteral("MainWindowToast")); };
    } else if (what == QLatin1String("unsynced")) {
        emit window->rounds()->libraryUnreadable(QStringLiteral("A reply was too large."));
        opened = [] { return shownWindow(QStringLiteral("UnsyncedLibraryBox")); };
    } else {
        emit window->filePane()->signalProcessing(1, 3, QStringLiteral("a.png"), QStringLiteral("Copying"));
        opened = [window] { return window->progressBox(); };
    }
    if (first)
        window->show();
    QWidget* floating = opened();
    QVERIFY2(floating && floating->isVisible(), "nothing opened");
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(QTest::qWaitForWindowExposed(floating));
    staysAbove(floating, window);
}

QTEST_MAIN(TestStacking)
#include "tst_stacking.moc"
