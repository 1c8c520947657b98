// The staged Quorlix_AI as a user meets it: started with the launch line the
// main program's tool passes, on a 1920x1080 X server under a window manager,
// and worked with real input (xdotool). A question about a PDF is stopped
// while the PDF uploads, the user picks the picture and asks about that: the
// upload goes away unanswered and the only question the service gets after
// it is the one about the picture.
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
    void cleanupTestCase();
    void stoppedUploadGivesWayToThePicture();

private:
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

void TestAiStagedDrive::cleanupTestCase()
{
    if (m_assistant.state() != QProcess::NotRunning) {
        m_assistant.terminate();
        if (!m_assistant.waitForFinished(kWait))
            m_assistant.kill();
        m_assistant.waitForFinished(kWait);
    }
}

void TestAiStagedDrive::stoppedUploadGivesWayToThePicture()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(0x2E, 0x8B, 0x57));
    const QString picture = m_dir.filePath(QStringLiteral("field.png"));
    QVERIFY(image.save(picture));
    const QString pdf = m_dir.filePath(QStringLiteral("contract.pdf"));
    QVERIFY(QxTest::writeFile(pdf, "%PDF-1.4 the contract\n"));

    // The upload is answered only after a while, as a large one would be.
    QVERIFY(m_standIn.setMode(QStringLiteral("upload"), {{QStringLiteral("mode"), QStringLiteral("slow")},
                                                         {QStringLiteral("delayMs"), 4000}}));
    // As the tool starts it: the PDF, listed last, is selected.
    m_assistant.setProcessChannelMode(QProcess::ForwardedChannels);
    m_assistant.start(m_program, {QStringLiteral("language=EN"), QStringLiteral("accountid=u1"),
                                  QStringLiteral("filespath=%1;%2;").arg(picture, pdf)});
    QVERIFY(m_assistant.waitForStarted(kWait));
    QVERIFY(!m_standIn.waitForEntry({{"kind", "connect"}}, 0, kWait).isEmpty());
    const QRect frame = windowOf(m_assistant.processId());
    QVERIFY(frame.isValid());
    const QRect ask = QxTest::waitForAssistantAskRow(frame, kWait);
    QVERIFY2(ask.isValid(), "the question box was not found");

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
    int questions = 0;
    for (const QJsonValue& entry : m_standIn.log(since))
        questions += entry.toObject().value(QStringLiteral("method")).toString() == QLatin1String("completion-contextual");
    QCOMPARE(questions, 1);
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(QX_SHOT_DIR "/stopped-upload-then-picture.png")));
}

QTEST_MAIN(TestAiStagedDrive)
#include "tst_aistageddrive.moc"
