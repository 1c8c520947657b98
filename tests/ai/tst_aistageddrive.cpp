// The staged Quorlix_AI as a user meets it: started with the launch line the
// main program's tool passes, on a 1920x1080 X server under a window manager,
// and worked with real input (xdotool). A question about a PDF is stopped
// while the PDF uploads, the user picks the picture and asks about that: the
// upload goes away unanswered and the only question the service gets after
// it is the one about the picture. A question typed right after a click on
// Send lands in the question box. A user without a mouse reaches every
// button with Tab and presses it with Space. Each run ends as a user ends
// it, with the window's own Close button or the window manager's close, and
// the program ends with status 0.
#include "tests/ai/aistandin.h"
#include "tests/support/testsupport.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

constexpr int kWait = 60000;

using QxTest::clickAt;
using QxTest::xdotool;

// The program's mapped top-level window, on the screen; invalid when none
// comes within the bound.
QRect windowOf(qint64 pid)
{
    QDeadlineTimer deadline(kWait);
    while (!deadline.hasExpired()) {
        const QStringList ids = QxTest::visibleWindowsOf(pid);
        if (!ids.isEmpty()) {
            const QRect frame = QxTest::windowGeometry(ids.last());
            if (frame.isValid())
                return frame;
        }
        QTest::qWait(100);
    }
    return QRect();
}

QImage grab(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The first run, top down along column x of the window, of rows in exactly
// this colour; its top and bottom on the screen. Invalid when there is none.
QRect bandOf(const QRect& frame, int x, const QColor& colour)
{
    const QImage shot = grab(frame);
    int top = -1;
    for (int y = 0; y < shot.height(); ++y) {
        const bool in = (shot.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF);
        if (in && top < 0)
            top = y;
        if (!in && top >= 0)
            return QRect(frame.x() + x - 20, frame.y() + top, 40, y - top);
    }
    return QRect();
}

// Waits (bounded) until the screen shows exactly this colour at the point.
bool waitForColour(const QPoint& point, const QColor& colour)
{
    QDeadlineTimer deadline(kWait);
    do {
        if ((grab(QRect(point, QSize(1, 1))).pixel(0, 0) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF))
            return true;
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    return false;
}

// Types into the focused field, as slowly as a quick typist.
bool key(const QString& name)
{
    return xdotool({"key", name});
}

// Where the screen shows exactly this colour within the area: the bounding
// box of those pixels, invalid when there are none.
QRect colourBox(const QRect& area, const QColor& colour)
{
    const QImage shot = grab(area);
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if ((shot.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF))
                box |= QRect(area.x() + x, area.y() + y, 1, 1);
        }
    }
    return box;
}

// Waits (bounded) until the window manager has given the keyboard to the
// window (its id as xdotool prints it): a user's next key goes there.
bool waitForKeyboard(const QString& window)
{
    QDeadlineTimer deadline(kWait);
    do {
        QString active;
        if (xdotool({"getactivewindow"}, &active) && active == window)
            return true;
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    return false;
}

// The program's folder of the staged layout, in a folder of the test's own,
// so that nothing stopping an installed copy by its path meets it.
QString placeAssistant(const QString& dir)
{
    const QString from = QxTest::stageDir() + QStringLiteral("/Zuvex");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = dir + QStringLiteral("/Zuvex") + source.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()))
            return QString();
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0
            && !QFile::copy(source, target))
            return QString();
    }
    return dir + QStringLiteral("/Zuvex/Quorlix_AI");
}

} // namespace

class TestAiStagedDrive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void stoppedUploadGivesWayToThePicture();
    void questionTypedRightAfterSend();
    void everyButtonByKeyboard();

private:
    // Starts the assistant as the tool does and waits for its window and
    // question row; false when they do not come.
    bool startAssistant(const QStringList& files);
    // Ends the program and says how it ended; a test that ended it as a
    // user does expects "exit 0".
    QString endingOf();
    QString picture();
    // Right after Send asked "What colour is the field": the next question,
    // typed at once, lands in the question box and Return asks it once the
    // answer is in. Both reach the service after `since`.
    void nextQuestionTypedAtOnce(int since);
    // Presses the focused button with Space and waits for the file dialog
    // it opens, then closes that with Escape; false when no dialog came or
    // it did not go.
    bool openAndCancelDialog(const QString& window);
    // The questions the service got since then, without the plain-text
    // request the program adds to each.
    QStringList questionsSince(int since);

    QRect m_frame;
    QRect m_ask;
    QxTest::AiStandIn m_standIn;
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/ai staged. drive.XXXXXX")};
    QString m_program;
    QProcess m_assistant;
};

void TestAiStagedDrive::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "the staged assistant on Xvfb");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    m_program = placeAssistant(m_dir.path());
    QVERIFY(!m_program.isEmpty());
    QVERIFY2(m_standIn.start(0), qPrintable(m_standIn.lastError()));
    // The program reads the user's copy of its settings under its own names.
    QCoreApplication::setApplicationName(QStringLiteral("Zuvex"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quorlix"));
    QVERIFY(QxTest::pointAiSettingsAt(m_standIn, QStringLiteral("c0ffee00c0ffee00c0ffee00c0ffee00")));
}

void TestAiStagedDrive::cleanup()
{
    // A test that failed half-way leaves its program behind.
    if (m_assistant.state() != QProcess::NotRunning) {
        m_assistant.terminate();
        if (!m_assistant.waitForFinished(kWait))
            m_assistant.kill();
        m_assistant.waitForFinished(kWait);
    }
}

bool TestAiStagedDrive::startAssistant(const QStringList& files)
{
    QString list;
    for (const QString& file : files)
        list += file + QLatin1Char(';');
    const int since = m_standIn.lastSeq();
    m_assistant.setProcessChannelMode(QProcess::ForwardedChannels);
    m_assistant.start(m_program, {QStringLiteral("language=EN"), QStringLiteral("accountid=u1"),
                                  QStringLiteral("filespath=") + list});
    if (!m_assistant.waitForStarted(kWait) || m_standIn.waitForEntry({{"kind", "connect"}}, since, kWait).isEmpty())
        return false;
    m_frame = windowOf(m_assistant.processId());
    m_ask = m_frame.isValid() ? QxTest::waitForAssistantAskRow(m_frame, kWait) : QRect();
    return m_ask.isValid();
}

QString TestAiStagedDrive::endingOf()
{
    // The input helpers keep this process's events flowing: the end may
    // have been taken in already.
    if (m_assistant.state() != QProcess::NotRunning && !m_assistant.waitForFinished(kWait))
        return QStringLiteral("still running");
    if (m_assistant.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("killed by a signal");
    return QStringLiteral("exit %1").arg(m_assistant.exitCode());
}

QStringList TestAiStagedDrive::questionsSince(int since)
{
    QStringList questions;
    for (const QJsonValue& value : m_standIn.log(since)) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("method")).toString() == QLatin1String("completion-contextual")) {
            const QString prompt = entry.value(QStringLiteral("data")).toObject().value(QStringLiteral("prompt")).toString();
            questions << prompt.left(prompt.indexOf(QLatin1Char(',')));
        }
    }
    return questions;
}

QString TestAiStagedDrive::picture()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(0x2E, 0x8B, 0x57));
    const QString path = m_dir.filePath(QStringLiteral("field.png"));
    return image.save(path) ? path : QString();
}

void TestAiStagedDrive::stoppedUploadGivesWayToThePicture()
{
    const QString picture = this->picture();
    QVERIFY(!picture.isEmpty());
    const QString pdf = m_dir.filePath(QStringLiteral("contract.pdf"));
    QVERIFY(QxTest::writeFile(pdf, "%PDF-1.4 the contract\n"));

    // The upload is answered only after a while, as a large one would be.
    QVERIFY(m_standIn.setMode(QStringLiteral("upload"), {{QStringLiteral("mode"), QStringLiteral("slow")},
                                                         {QStringLiteral("delayMs"), 4000}}));
    // As the tool starts it: the PDF, listed last, is selected.
    QVERIFY2(startAssistant({picture, pdf}), "the assistant's window or its question box did not show");
    const QRect frame = m_frame;
    const QRect ask = m_ask;

    const int since = m_standIn.lastSeq();
    QVERIFY(clickAt(ask.center()));
    QVERIFY(QxTest::typeText(QStringLiteral("What does the contract say")));
    QVERIFY(key(QStringLiteral("Return")));
    QVERIFY(!m_standIn.waitForEntry({{"kind", "upload"}}, since, kWait).isEmpty());
    // The answer pane is tinted while an exchange runs.
    const QPoint pane(ask.center().x(), ask.top() - 40);
    QVERIFY(waitForColour(pane, QColor(0xFF, 0xF8, 0xE1)));

    // Stopped while the PDF uploads: typing and Return stop the exchange.
    QVERIFY(QxTest::typeText(QStringLiteral("stop")));
    QVERIFY(key(QStringLiteral("Return")));
    QVERIFY(waitForColour(pane, QColor(0xFA, 0xFA, 0xFA)));

    // The picture, one row above the selected PDF in the file list.
    const QRect selected = bandOf(frame, 200, QColor(0xE8, 0xF0, 0xFF));
    QVERIFY2(selected.isValid(), "the selected file was not found");
    QVERIFY(clickAt(selected.center()));
    QVERIFY(key(QStringLiteral("Up")));
    QVERIFY(clickAt(ask.center()));
    QVERIFY(key(QStringLiteral("ctrl+a")));
    QVERIFY(QxTest::typeText(QStringLiteral("What colour is the field")));
    QVERIFY(key(QStringLiteral("Return")));
    const QJsonObject asked = m_standIn.waitForEntry({{"kind", "message"}, {"method", "completion-contextual"}}, since, kWait);
    QVERIFY2(!asked.isEmpty(), "no question reached the service");
    const QJsonObject data = asked.value(QStringLiteral("data")).toObject();
    QVERIFY2(data.value(QStringLiteral("prompt")).toString().startsWith(QStringLiteral("What colour is the field,")),
             qPrintable(data.value(QStringLiteral("prompt")).toString()));
    const QJsonObject sent = data.value(QStringLiteral("files")).toArray().first().toObject();
    QCOMPARE(sent.value(QStringLiteral("bytes")).toInt(), int(QFileInfo(picture).size()));
    QVERIFY(!data.contains(QStringLiteral("fileId")));

    // Once the held upload would have been answered, the picture's question
    // is still the only one: the stopped upload was gone by then.
    const QJsonObject due = m_standIn.waitForEntry({{"kind", "upload_due"}}, since, kWait);
    QVERIFY(!due.isEmpty());
    QVERIFY2(!due.value(QStringLiteral("answered")).toBool(), "the stopped upload went on and was answered");
    QCOMPARE(questionsSince(since), QStringList{QStringLiteral("What colour is the field")});
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(QX_SHOT_DIR "/stopped-upload-then-picture.png")));

    // Done: the header's Close button, framed in grey at the bar's right end.
    const QRect close = colourBox(QRect(frame.right() - 300, frame.y(), 300, 80), QColor(0xD1, 0xD5, 0xDB));
    QVERIFY2(close.isValid(), "the Close button was not found");
    QVERIFY(clickAt(close.center()));
    QCOMPARE(endingOf(), QStringLiteral("exit 0"));
}

void TestAiStagedDrive::questionTypedRightAfterSend()
{
    const QString picture = this->picture();
    QVERIFY(!picture.isEmpty());
    QVERIFY2(startAssistant({picture}), "the assistant's window or its question box did not show");
    const int since = m_standIn.lastSeq();
    QVERIFY(clickAt(m_ask.center()));
    QVERIFY(QxTest::typeText(QStringLiteral("What colour is the field")));
    // The send button, enabled by the text: the blue disc at the row's end.
    const QRect row(m_frame.x() + m_frame.width() / 2, m_ask.top(), m_frame.width() / 2, m_ask.height());
    const QRect send = colourBox(row, QColor(0x2F, 0x6B, 0xFF));
    QVERIFY2(send.isValid(), "the send button was not found");
    QVERIFY(clickAt(send.center()));
    nextQuestionTypedAtOnce(since);
    if (QTest::currentTestFailed())
        return;

    // Done: closed from the window manager, as its title bar's close does.
    QVERIFY(key(QStringLiteral("alt+F4")));
    QCOMPARE(endingOf(), QStringLiteral("exit 0"));
}

void TestAiStagedDrive::nextQuestionTypedAtOnce(int since)
{
    // Its blanks go where its letters go.
    QVERIFY(QxTest::typeText(QStringLiteral("And the sky above it")));
    QVERIFY2(m_assistant.state() == QProcess::Running, "a key typed after Send closed the window");
    const QPoint pane(m_ask.center().x(), m_ask.top() - 40);
    QVERIFY(waitForColour(pane, QColor(0xFA, 0xFA, 0xFA)));
    // What was typed is the question Return sends.
    QVERIFY(key(QStringLiteral("Return")));
    const QStringList expected{QStringLiteral("What colour is the field"), QStringLiteral("And the sky above it")};
    QTRY_COMPARE_WITH_TIMEOUT(questionsSince(since), expected, kWait);
    QVERIFY(waitForColour(pane, QColor(0xFA, 0xFA, 0xFA)));
}

bool TestAiStagedDrive::openAndCancelDialog(const QString& window)
{
    if (!key(QStringLiteral("space")))
        return false;
    QString dialog;
    QDeadlineTimer deadline(kWait);
    while (dialog.isEmpty() && !deadline.hasExpired()) {
        for (const QString& id : QxTest::visibleWindowsOf(m_assistant.processId())) {
            if (id != window)
                dialog = id;
        }
        if (dialog.isEmpty())
            QTest::qWait(100);
    }
    if (dialog.isEmpty() || !waitForKeyboard(dialog) || !key(QStringLiteral("Escape")))
        return false;
    QDeadlineTimer gone(kWait);
    while (QxTest::visibleWindowsOf(m_assistant.processId()).contains(dialog) && !gone.hasExpired())
        QTest::qWait(100);
    return !QxTest::visibleWindowsOf(m_assistant.processId()).contains(dialog) && waitForKeyboard(window);
}

void TestAiStagedDrive::everyButtonByKeyboard()
{
    const QString picture = this->picture();
    QVERIFY(!picture.isEmpty());
    QVERIFY2(startAssistant({picture}), "the assistant's window or its question box did not show");
    const QString window = QxTest::visibleWindowsOf(m_assistant.processId()).value(0);
    QVERIFY(!window.isEmpty());
    // No click from here on: the window has the keyboard as the window
    // manager gave it, and the focus where the window put it, on the
    // header's first button.
    QVERIFY(xdotool({"windowactivate", "--sync", window}));
    QVERIFY(waitForKeyboard(window));
    QVERIFY2(openAndCancelDialog(window), "Space on the first button did not open the file dialog of Add files");

    // Back past the disabled Send into the question box; Tab leaves it for
    // Send, whose Space asks; the next question is typed at once.
    const int since = m_standIn.lastSeq();
    QVERIFY(key(QStringLiteral("shift+Tab")));
    QVERIFY(QxTest::typeText(QStringLiteral("What colour is the field")));
    QVERIFY(key(QStringLiteral("Tab")));
    QVERIFY(key(QStringLiteral("space")));
    nextQuestionTypedAtOnce(since);
    if (QTest::currentTestFailed())
        return;

    // From the emptied question box on: Send (back with the whole answer),
    // Add files, then Remove, which takes the only file away: the empty
    // page shows.
    for (int i = 0; i < 3; ++i)
        QVERIFY(key(QStringLiteral("Tab")));
    QVERIFY(key(QStringLiteral("space")));
    QVERIFY2(waitForColour(m_ask.center(), QColor(0xF5, 0xF7, 0xFB)), "Remove did not take the file away");

    // Close, framed as the focused control, then the empty page's own button.
    QVERIFY(key(QStringLiteral("Tab")));
    const QRect closeArea(m_frame.right() - 300, m_frame.y(), 300, 80);
    QTRY_VERIFY2_WITH_TIMEOUT(colourBox(closeArea, QColor(0x1D, 0x4E, 0xD8)).isValid(),
                              "the focused Close button shows no mark", kWait);
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(QX_SHOT_DIR "/close-focused.png")));
    QVERIFY(key(QStringLiteral("Tab")));
    QVERIFY2(openAndCancelDialog(window), "Space on Add From Local did not open the file dialog");

    // Done: back to Close, and Space.
    QVERIFY(key(QStringLiteral("shift+Tab")));
    QVERIFY(key(QStringLiteral("space")));
    QCOMPARE(endingOf(), QStringLiteral("exit 0"));
}

QTEST_MAIN(TestAiStagedDrive)
#include "tst_aistageddrive.moc"
