#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QImage;
class QPoint;
class QRect;
class QNetworkAccessManager;
class QWidget;

// Fixtures shared by the tests: the staged install layout, a private install
// folder built from it, files written in one call, and a closer for the
// modal boxes that start-up code may open.
namespace QxTest {

// The installed layout the build wrote (QX_STAGE).
QString stageDir();
// This test's own home folder (HOME); Documents lives below it.
QString homeDir();

// Copies the staged "configuration" folder into dir/configuration and points
// CommonFunc::getTheSoftPath() at dir. Returns dir.
QString makeInstallFolder(const QString& dir);

bool writeFile(const QString& path, const QByteArray& bytes);

// Runs xdotool on the test's X server: input as a user's hands give it, from
// outside the program. This process's events keep flowing while it runs (the
// windows it acts on may be this process's own), and what it sent has been
// handled when it returns. False when it fails or runs past timeoutMs; what
// it printed goes to output, trimmed.
bool xdotool(const QStringList& arguments, QString* output = nullptr, int timeoutMs = 60000);
// A click of that button (1 left, 3 right) at a point of the screen.
bool clickAt(const QPoint& screen, int button = 1);
// Types text as keys, one every 20 ms.
bool typeText(const QString& text);
// The X windows (ids as xdotool prints them) of a process that are on the
// screen now, in the order xdotool lists them; empty when there are none.
QStringList visibleWindowsOf(qint64 pid);
// Where an X window (its id as xdotool prints it) lies on the screen;
// invalid when xdotool cannot say.
QRect windowGeometry(const QString& window);
// Waits (bounded) until a process shows a window that fits (by where it
// lies on the screen, as windowGeometry gives it) and gives its X id; empty
// when none came in time.
QString waitForWindowOf(qint64 pid, const std::function<bool(const QRect&)>& fits, int timeoutMs = 60000);
// Asks an X window (of any client) to close the way a window manager does
// when its close button is clicked: a WM_DELETE_WINDOW message. False when
// the message could not be sent.
bool askToClose(quint32 window);
// The same for a window id as xdotool prints it.
bool askToClose(const QString& window);
// Whether the X server has an X window (of any client) unmapped, asked over
// a connection of its own (any thread may ask); false when it cannot say.
bool isUnmapped(quint32 window);

// Waits (bounded) for a program the test started to end, and says what was
// wrong with its ending: empty when it ended with status 0 and no signal.
// A program ended by a signal or a sanitizer report ended badly, however
// well everything before went.
QString endingFault(QProcess& process, int timeoutMs = 60000);

// The main program refuses to start beside a running copy of the same
// executable name and activates that copy instead. A test that starts the
// staged program gives it a name of this test run's own, so that it never
// meets the user's own Quorlix or another test run's copies.
QString testProgramName();
// Places the staged main program in dir under testProgramName() (a hard link
// where the file system allows, else a copy). Returns its path, empty on
// failure.
QString placeProgramCopy(const QString& dir);
// A private install folder in dir: every entry of the staged layout linked
// in, and the main program placed as above. Returns the program's path,
// empty on failure.
QString stagedInstallCopy(const QString& dir);

// Waits (bounded) for a started stand-in to print "listening on
// https://127.0.0.1:<port>/" and returns the port; 0 when it ends or the
// time runs out first. What it printed is added to `output`.
int waitForListeningPort(QProcess& process, int timeoutMs, QByteArray* output);
QByteArray readFile(const QString& path);

// Records every line of the toolkit's message output (any thread) while it
// lives, and still passes each line on to the handler that was there before.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // The lines recorded since the last call.
    QStringList take();
};

// Closes every application-modal box shown while it lives and remembers the
// texts they showed (QMessageBox text, or the window title otherwise).
class ModalCloser : public QObject
{
    Q_OBJECT
public:
    explicit ModalCloser(QObject* parent = nullptr);
    QStringList texts() const { return m_texts; }

private:
    void poll();
    QTimer m_timer;
    QStringList m_texts;
};

// Handles every event posted before the call, and what those post in turn
// for the same round (a zero timer fires only after them). For checks that
// something queued on this thread did not happen: afterwards it would have.
void processPostedEvents();

// For checks that nothing more comes back: waits (bounded) until every
// request sent through the manager has its answer (or has failed), then lets
// what handling them posted run.
bool networkQuiet(QNetworkAccessManager* manager, int timeoutMs = 30000);

// For a screenshot: waits (bounded) until the window is exposed and has
// painted, lets what the paint posted run, and paints it once more straight
// to the window system, so that a grab sent afterwards sees every pixel.
bool waitUntilPainted(QWidget* window, int timeoutMs = 30000);

// For a screenshot of what another renderer draws (another process, a
// browser's surface, a scene with animations): waits (bounded) until two
// grabs in a row agree and show more than one colour.
bool waitUntilSteady(const std::function<QImage()>& grab, int timeoutMs = 30000);

} // namespace QxTest

// For an initTestCase whose program runs under a launcher script of tests/
// (run-under-keyring.sh, run-under-xvfb.sh). The launcher names a tool that
// is not installed in <PREFIX>_UNAVAILABLE: the test skips, since there is
// nothing to test against. It names a tool that is installed and did not come
// up in <PREFIX>_FAILED: the test fails, and so it does when `ready` is false
// otherwise (no launcher in front of the program).
// Fails the test unless the program ended (within timeoutMs) with status 0
// and no signal.
#define QX_VERIFY_CLEAN_END(process, timeoutMs)                                         \
    do {                                                                                 \
        const QString qxFault = QxTest::endingFault(process, timeoutMs);                 \
        QVERIFY2(qxFault.isEmpty(), qPrintable(qxFault));                                \
    } while (false)

#define QX_REQUIRE_LAUNCHER(prefix, ready, what)                                         \
    do {                                                                                 \
        const QByteArray qxAbsent = qgetenv(prefix "_UNAVAILABLE");                      \
        if (!qxAbsent.isEmpty())                                                         \
            QSKIP(qPrintable(QStringLiteral(what ": ") + QString::fromLocal8Bit(qxAbsent))); \
        const QByteArray qxBroken = qgetenv(prefix "_FAILED");                           \
        if (!qxBroken.isEmpty())                                                         \
            QFAIL(qPrintable(QStringLiteral(what ": ") + QString::fromLocal8Bit(qxBroken))); \
        if (!(ready))                                                                    \
            QFAIL(what ": the program did not run under its launcher script");           \
    } while (false)
