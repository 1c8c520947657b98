/*
 * Helpers the tests share: install folders built from the staged program, windows driven from
 * outside through xdotool and xcb, child processes, files, log messages and waits. Most waits go
 * through QTest::qWaitFor, which keeps the event loop running, so windows and slots of the test
 * process stay alive meanwhile. The window helpers build on one another: xdotool() runs the tool,
 * visibleWindowsOf() and windowGeometry() read its output, and waitForWindowOf() polls both.
 * Recorded messages live in file-wide variables behind a mutex, because a message handler is a
 * plain function.
 */
#include "tests/support/testsupport.h"

#include "core/commonfunc.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QMessageBox>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <unistd.h>
#include <xcb/xcb.h>

namespace QxTest {

QString stageDir()
{
    // Empty when the variable is not set; paths built on it then start at the root folder.
    return QString::fromLocal8Bit(qgetenv("QX_STAGE"));
}

QString homeDir()
{
    return QDir::homePath();
}

QString makeInstallFolder(const QString& dir)
{
    const QString from = stageDir() + QStringLiteral("/configuration");
    const QString to = dir + QStringLiteral("/configuration");
    QDir().mkpath(to);
    // Takes the files directly in the folder, without its subfolders.
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QString target = to + QLatin1Char('/') + it.fileName();
        // QFile::copy does not overwrite, so a file from an earlier call has to go first.
        QFile::remove(target);
        QFile::copy(it.filePath(), target);
        // A copy takes over the permissions of its source, which may be read-only, while tests
        // change these files.
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                     | QFile::ReadOther);
    }
    CommonFunc::setTheSoftPathOverride(dir);
    return dir;
}

QString testProgramName()
{
    // The process id keeps test programs that run at the same time apart.
    return QStringLiteral("Quorlix-test-%1").arg(QCoreApplication::applicationPid());
}

QString placeProgramCopy(const QString& dir)
{
    const QString from = stageDir() + QStringLiteral("/Quorlix");
    const QString to = dir + QLatin1Char('/') + testProgramName();
    QFile::remove(to);
    // A hard link costs no copying and, unlike a symbolic link, makes the program's own path lie
    // in dir. It fails across file systems, and then a real copy is made.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (!QFile::copy(from, to))
            return QString();
        // Set on the copy alone: a hard link shares its permissions with the staged file, which
        // must keep them.
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return to;
}

QString stagedInstallCopy(const QString& dir)
{
    const QString stage = stageDir();
    // QDir::System is there so that links with a missing target are listed too.
    const QStringList entries = QDir(stage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : entries) {
        // The program itself is placed under its test name at the end, by placeProgramCopy().
        if (name == QLatin1String("Quorlix"))
            continue;
        const QString target = dir + QLatin1Char('/') + name;
        // Real files and folders already in dir are kept, such as a configuration folder from
        // makeInstallFolder(). Links from an earlier call are replaced.
        if (!QFileInfo(target).isSymLink() && QFileInfo::exists(target))
            continue;
        QFile::remove(target);
        if (!QFile::link(stage + QLatin1Char('/') + name, target))
            return QString();
    }
    return placeProgramCopy(dir);
}

bool xdotool(const QStringList& arguments, QString* output, int timeoutMs)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForStarted(timeoutMs))
        return false;
    // The events may be meant for windows of this very process, so its event loop has to run while
    // the tool works; waitForFinished() would stop it.
    if (!QTest::qWaitFor([&run] { return run.state() == QProcess::NotRunning; }, timeoutMs)) {
        run.kill();
        run.waitForFinished(timeoutMs);
        return false;
    }
    // Every event it made has reached the server, and this process has
    // handled those meant for its own windows.
    QGuiApplication::sync();
    QCoreApplication::processEvents();
    // Filled in before the exit code is looked at, so the caller gets the text even when the
    // result is false.
    if (output)
        *output = QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed();
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        // A search that found nothing says so by its exit code alone.
        const QByteArray errors = run.readAllStandardError();
        if (!errors.isEmpty())
            qWarning() << "xdotool" << arguments << errors;
        return false;
    }
    return true;
}

bool clickAt(const QPoint& screen, int button)
{
    // No --sync: it waits for the pointer to move, which it does not when it
    // is there already; the server takes the move and the click in order.
    return xdotool({QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y()),
                    QStringLiteral("click"), QString::number(button)});
}

bool typeText(const QString& text)
{
    // The delay is in milliseconds between keystrokes.
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

QStringList visibleWindowsOf(qint64 pid)
{
    QString ids;
    // A search without a match ends with a failure code, so no window and a failed call both give
    // an empty list.
    if (!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(pid)},
                 &ids))
        return {};
    return ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QRect windowGeometry(const QString& window)
{
    QString shell;
    if (!xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &shell))
        return QRect();
    // The tool prints lines such as X=10 and WIDTH=300. Each is cut at the equals sign, and a name
    // that is missing counts as 0.
    QMap<QString, int> values;
    for (const QString& line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

QString waitForWindowOf(qint64 pid, const std::function<bool(const QRect&)>& fits, int timeoutMs)
{
    QString found;
    const bool came = QTest::qWaitFor(
        [&] {
            for (const QString& id : visibleWindowsOf(pid)) {
                // A window can vanish between the search and this question, so fits has to cope
                // with a null rectangle.
                if (fits(windowGeometry(id))) {
                    found = id;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    // Empty when no window fitted in time.
    return came ? found : QString();
}

bool askToClose(quint32 window)
{
    // A connection of its own, so it also works for windows of another process and does not depend
    // on Qt's.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        // xcb hands out a connection object even on failure, and it has to be released too.
        xcb_disconnect(connection);
        return false;
    }
    auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        // Replies are allocated with malloc and belong to the caller; free() accepts the null of a
        // failed request.
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t event;
    // The event is sent as a whole, so the fields not set below must be zero.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    // This is the close request a window manager sends. The program may still ask the user or
    // refuse, so true means delivered, not closed.
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Checked: the server has taken the message before the connection goes.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_send_event_checked(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                           reinterpret_cast<const char*>(&event)));
    const bool sent = !error;
    std::free(error);
    xcb_disconnect(connection);
    return sent;
}

bool isUnmapped(quint32 window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, xcb_window_t(window)), nullptr);
    // A window that no longer exists gives no attributes and counts as false: destroyed is not the
    // same as unmapped.
    const bool unmapped = attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    xcb_disconnect(connection);
    return unmapped;
}

bool askToClose(const QString& window)
{
    bool ok = false;
    // Base 0 reads decimal and 0x numbers alike: 4194307 and 0x400003 are the same window.
    const quint32 id = window.toUInt(&ok, 0);
    return ok && askToClose(id);
}

QString endingFault(QProcess& process, int timeoutMs)
{
    // Has to come first: a process that did not start is not running either and has exit code 0,
    // so the checks below would take it for a clean end.
    if (process.error() == QProcess::FailedToStart)
        return QStringLiteral("%1 did not start").arg(process.program());
    // A process that outlasts the time is reported but not ended; that is left to the caller.
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, timeoutMs))
        return QStringLiteral("%1 still runs after %2 ms").arg(process.program()).arg(timeoutMs);
    // On Unix QProcess gives the signal number as the exit code of a crashed process.
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("%1 was ended by signal %2").arg(process.program()).arg(process.exitCode());
    if (process.exitCode() != 0)
        return QStringLiteral("%1 ended with status %2").arg(process.program()).arg(process.exitCode());
    return QString();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are made, so callers can write straight into a new tree.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

namespace {

// Messages can come from any thread, so recordedLines is touched under this lock alone.
QMutex recordedMutex;
QStringList recordedLines;
// There is one for the whole program, so just one MessageRecorder may be alive at a time. A second
// would store recordLine as its own predecessor and recurse without end.
QtMessageHandler previousHandler = nullptr;

void recordLine(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        // Released before the message is passed on: the previous handler may log something itself,
        // and this mutex cannot be locked twice by one thread.
        QMutexLocker lock(&recordedMutex);
        recordedLines << text;
    }
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

MessageRecorder::MessageRecorder()
{
    // Drops lines left over from an earlier recorder, which stay in the list after it is gone.
    take();
    previousHandler = qInstallMessageHandler(recordLine);
}

MessageRecorder::~MessageRecorder()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

QStringList MessageRecorder::take()
{
    QMutexLocker lock(&recordedMutex);
    QStringList out;
    // Swapped out under the lock, so a line is handed over once and none is lost between reading
    // and clearing.
    out.swap(recordedLines);
    return out;
}

ModalCloser::ModalCloser(QObject* parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &ModalCloser::poll);
    // Polled, because exec() of a modal dialog holds up the code that opened it, while timers
    // still fire in the dialog's own event loop.
    m_timer.start(20);
}

void ModalCloser::poll()
{
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        return;
    // The text is noted before the dialog is closed: the message of a message box, the title of
    // anything else.
    if (auto* box = qobject_cast<QMessageBox*>(w))
        m_texts << box->text();
    else
        m_texts << w->windowTitle();
    w->close();
    // A message box without an escape button ignores close(), so it is ended directly.
    if (auto* box = qobject_cast<QMessageBox*>(w))
        box->done(0);
}

int waitForListeningPort(QProcess& process, int timeoutMs, QByteArray* output)
{
    // The slash at the end keeps a half-read port from matching, such as the 48 of 48231.
    static const QRegularExpression listening(QStringLiteral("listening on https://127\\.0\\.0\\.1:(\\d+)/"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Waits in short steps, so the clock and the end of the process are noticed. All output so
        // far is kept in output, which must not be null, and searched again, so a line split over
        // two reads is found.
        if (process.canReadLine() || process.waitForReadyRead(100))
            *output += process.readAll();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(*output));
        if (match.hasMatch())
            return match.captured(1).toInt();
        // Checked after the search, so the last words of a program that has ended still count.
        if (process.state() == QProcess::NotRunning)
            break;
    }
    return 0;
}

void processPostedEvents()
{
    bool fired = false;
    // A timer of zero fires once the event loop gets round to it, after at least one pass over
    // what was waiting. The loop sleeps between events instead of spinning.
    QTimer::singleShot(0, [&fired] { fired = true; });
    while (!fired)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Delivers what the last round itself has posted.
    QCoreApplication::sendPostedEvents();
}

bool networkQuiet(QNetworkAccessManager* manager, int timeoutMs)
{
    const bool quiet = QTest::qWaitFor(
        [manager] {
            // Replies are children of their manager. Finished ones may still be there and do not
            // count; with no replies at all the result is true at once, so the request has to be
            // made before this call.
            const QList<QNetworkReply*> replies = manager->findChildren<QNetworkReply*>();
            return std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply* r) { return r->isFinished(); });
        },
        timeoutMs);
    // Lets slots queued by the finished replies run before the caller looks at the result.
    processPostedEvents();
    return quiet;
}

bool waitUntilSteady(const std::function<QImage()>& grab, int timeoutMs)
{
    QImage previous;
    return QTest::qWaitFor(
        [&] {
            // Brought to one 32-bit format without alpha, so that two grabs compare by colour
            // alone and a line can be read as QRgb.
            const QImage now = grab().convertToFormat(QImage::Format_RGB32);
            // The first grab is compared with a null image, so at least two equal grabs in a row
            // are needed.
            const bool same = !now.isNull() && now == previous;
            previous = now;
            if (!same)
                return false;
            // A picture of a single colour does not count as steady: a window not painted yet
            // looks the same from one grab to the next as well.
            const QRgb first = now.pixel(0, 0);
            for (int y = 0; y < now.height(); ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(now.constScanLine(y));
                if (std::any_of(line, line + now.width(), [first](QRgb pixel) { return pixel != first; }))
                    return true;
            }
            return false;
        },
        timeoutMs);
}

namespace {

class PaintCounter : public QObject
{
public:
    // Counts paint events of the window itself, not those of its child widgets.
    explicit PaintCounter(QWidget* window) : m_window(window) { window->installEventFilter(this); }
    ~PaintCounter() override
    {
        // The QPointer turns null when the window is destroyed during the wait, and there is no
        // filter left to remove then.
        if (m_window)
            m_window->removeEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint)
            ++paints;
        // The event is just counted and goes on to the window as usual.
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

bool waitUntilPainted(QWidget* window, int timeoutMs)
{
    // The time limit applies to this wait and again to the one below, so the call can take up to
    // twice as long.
    if (!window || !QTest::qWaitForWindowExposed(window, timeoutMs))
        return false;
    PaintCounter counter(window);
    // Asked for after the counter is in place, since a paint from before it was not counted.
    window->update();
    if (!QTest::qWaitFor([&counter] { return counter.paints > 0; }, timeoutMs))
        return false;
    // Layouts, polish and late updates the first paint set off.
    processPostedEvents();
    // Painted and flushed now, on the connection the grab uses after it.
    window->repaint();
    return true;
}

} // namespace QxTest
