// The suite's own companions started from the running main window on a
// 1920x1080 Xvfb: the image translation host shows the two images chosen in
// the library; Quorlix_AI, started on an image, a PDF and a text file of
// the library, streams the stand-in's answer to a question about each. The
// companions run as the user would see them (platform xcb); the test acts on
// them with xdotool and looks at the screen.
#include "filebrowser/filewidget.h"
#include "filebrowser/fileitemmodel.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/tools/toollauncher.h"
#include "sync/fileitemrole.h"
#include "tests/ai/aistandin.h"
#include "tests/mainwindow/tooltestsupport.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWait = 60000;
const QString kUser = QStringLiteral("qxcompanion");

// The top-level X window of a process once it is mapped; 0 when none comes.
qulonglong windowOf(qint64 pid)
{
    QDeadlineTimer deadline(kWait);
    while (!deadline.hasExpired()) {
        const QStringList ids = QxTest::visibleWindowsOf(pid);
        if (!ids.isEmpty())
            return ids.last().toULongLong();
        QTest::qWait(100);
    }
    return 0;
}

// How many pixels of the screen have exactly this colour.
int pixelsOf(const QColor& colour)
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = colour.rgb();
    int n = 0;
    for (int y = 0; y < screen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            n += (line[x] & 0xFFFFFF) == (wanted & 0xFFFFFF);
    }
    return n;
}

// Pixels dark enough to be text in that part of the screen.
int darkPixels(const QRect& area)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            n += qGray(shot.pixel(x, y)) < 110;
    }
    return n;
}

// Points the user's copy of Quorlix_AI's service settings at the stand-in.
bool pointAssistantAt(const QxTest::AiStandIn& standIn)
{
    QCoreApplication::setApplicationName(QStringLiteral("Zuvex"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quorlix"));
    const bool ok = QxTest::pointAiSettingsAt(standIn, QStringLiteral("a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5"));
    QCoreApplication::setApplicationName(QString());
    QCoreApplication::setOrganizationName(QString());
    return ok;
}

} // namespace

class TestToolCompanions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void translationHostShowsTheImages();
    void assistantAnswersAboutEachFile_data();
    void assistantAnswersAboutEachFile();

private:
    std::unique_ptr<MainWindow> openWindow(const QList<int>& checkedIds);
    QProcess* startTool(MainWindow* window, int toolId);
    void save(const QString& name);

    QTemporaryDir m_install{QDir::tempPath() + QStringLiteral("/tool companions. dir.XXXXXX")};
    std::unique_ptr<QTemporaryDir> m_home;
    QStringList m_files;
    QxTest::AiStandIn m_ai;
};

void TestToolCompanions::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", qgetenv("QT_QPA_PLATFORM") == "xcb", "a 1920x1080 screen");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    QVERIFY(m_install.isValid());
    QVERIFY(MainWindowTest::useInstallFolder(m_install.path(), nullptr));
    QVERIFY(ToolTest::copyStagedFolder(m_install.path(), QStringLiteral("Zuvex")));
    QVERIFY(ToolTest::copyStagedFolder(m_install.path(), QStringLiteral("Verbalune")));
    MainWindow::setProcessExit([](int) {});
    QVERIFY2(m_ai.start(0), qPrintable(m_ai.lastError()));
}

void TestToolCompanions::init()
{
    m_home = MainWindowTest::freshHome();
    QVERIFY(m_home);
    bool ok = false;
    m_files = ToolTest::prepareUser(kUser, &ok);
    QVERIFY(ok);
}

void TestToolCompanions::cleanupTestCase()
{
    MainWindow::setProcessExit({});
    CommonFunc::setTheSoftPathOverride(QString());
}

void TestToolCompanions::save(const QString& name)
{
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(QX_SHOT_DIR "/%1.png").arg(name));
}

std::unique_ptr<MainWindow> TestToolCompanions::openWindow(const QList<int>& checkedIds)
{
    std::unique_ptr<MainWindow> window = ToolTest::openWindow(kUser);
    if (!window || !ToolTest::checkFiles(window->filePane(), checkedIds, kWait))
        return nullptr;
    return window;
}

QProcess* TestToolCompanions::startTool(MainWindow* window, int toolId)
{
    QSignalSpy started(window->toolLauncher(), &ToolLauncher::signalToolStarted);
    window->toolLauncher()->startOtherApp(toolId);
    if (started.count() != 1)
        return nullptr;
    return started.first().at(1).value<QProcess*>();
}

void TestToolCompanions::translationHostShowsTheImages()
{
    // Files 1 and 4 are the two pictures, in colours nothing else shows.
    std::unique_ptr<MainWindow> window = openWindow({1, 4});
    QVERIFY(window);
    QSignalSpy ended(window->toolLauncher(), &ToolLauncher::signalToolEnded);
    QPointer<QProcess> host = startTool(window.get(), 24);
    QVERIFY(host);
    QVERIFY(!window->isVisible());
    QVERIFY(windowOf(host->processId()) != 0);
    QDeadlineTimer deadline(kWait);
    int first = 0;
    int second = 0;
    while (!deadline.hasExpired() && (first < 400 || second < 400)) {
        QTest::qWait(200);
        first = pixelsOf(ToolTest::kFirstColour);
        second = pixelsOf(ToolTest::kSecondColour);
    }
    save(QStringLiteral("translation-host"));
    QVERIFY2(first >= 400 && second >= 400, qPrintable(QStringLiteral("%1 and %2 pixels").arg(first).arg(second)));
    host->terminate();
    QVERIFY(ended.wait(kWait) || !ended.isEmpty());
    QVERIFY(window->isVisible());
}

void TestToolCompanions::assistantAnswersAboutEachFile_data()
{
    QTest::addColumn<int>("fileId");
    QTest::addColumn<QString>("about"); // how the question names the file to the service
    QTest::newRow("an image") << 1 << "image";
    QTest::newRow("a PDF") << 2 << "Report 2024.pdf";
    QTest::newRow("a text file") << 3 << "Notes, draft.txt";
}

void TestToolCompanions::assistantAnswersAboutEachFile()
{
    QFETCH(int, fileId);
    QFETCH(QString, about);
    QVERIFY(pointAssistantAt(m_ai));
    std::unique_ptr<MainWindow> window = openWindow({fileId});
    QVERIFY(window);
    QSignalSpy ended(window->toolLauncher(), &ToolLauncher::signalToolEnded);
    const int since = m_ai.lastSeq();
    QPointer<QProcess> assistant = startTool(window.get(), 23);
    QVERIFY(assistant);
    const qulonglong id = windowOf(assistant->processId());
    QVERIFY(id != 0);
    const QJsonObject connected = m_ai.waitForEntry({{"kind", "connect"}}, since, kWait);
    QVERIFY2(connected.value(QStringLiteral("pathOk")).toBool(), "Quorlix_AI did not reach the stand-in");

    const QRect frame = QxTest::windowGeometry(QString::number(id));
    QVERIFY(frame.isValid());
    // The question box: the framed row at the bottom of the assistant's
    // right-hand panel, found on the screen by its border colour.
    const QRect ask = QxTest::waitForAssistantAskRow(frame, kWait);
    QVERIFY2(ask.isValid(), "the question box was not found");
    // The answer box fills the panel above it; the question is echoed in
    // one short line, the answer takes several.
    const QRect answerOnScreen(QPoint(ask.center().x() - 200, frame.top() + 130), QPoint(ask.center().x() + 200, ask.top() - 30));
    const int before = darkPixels(answerOnScreen);
    const QPoint questionAt = ask.center() - frame.topLeft();

    const QString question = QStringLiteral("What is in this file");
    QVERIFY(QxTest::xdotool({"mousemove", "--window", QString::number(id), QString::number(questionAt.x()),
                             QString::number(questionAt.y()), "click", "1"}));
    QVERIFY(QxTest::xdotool({"type", "--window", QString::number(id), "--delay", "20", question}));
    QVERIFY(QxTest::xdotool({"key", "--window", QString::number(id), "Return"}));

    const QJsonObject asked =
        m_ai.waitForEntry({{"kind", "message"}, {"method", "completion-contextual"}}, since, kWait);
    QVERIFY2(!asked.isEmpty(), "no question reached the stand-in");
    const QJsonObject data = asked.value(QStringLiteral("data")).toObject();
    QVERIFY(data.value(QStringLiteral("prompt")).toString().startsWith(question + QLatin1Char(',')));
    if (about == QLatin1String("image")) {
        QVERIFY(!data.value(QStringLiteral("files")).toArray().isEmpty());
    } else {
        const QJsonObject upload = m_ai.waitForEntry({{"kind", "upload"}}, since, kWait);
        QString sent;
        for (const QJsonValue& part : upload.value(QStringLiteral("parts")).toArray()) {
            if (part.toObject().value(QStringLiteral("name")).toString() == QLatin1String("file"))
                sent = part.toObject().value(QStringLiteral("filename")).toString();
        }
        QCOMPARE(sent, about);
        QVERIFY(data.contains(QStringLiteral("fileId")));
    }
    // The streamed answer fills the answer box with text.
    QDeadlineTimer deadline(kWait);
    while (darkPixels(answerOnScreen) < before + 800 && !deadline.hasExpired())
        QTest::qWait(200);
    save(QStringLiteral("assistant-%1").arg(fileId));
    const int after = darkPixels(answerOnScreen);
    QVERIFY2(after >= before + 800, qPrintable(QStringLiteral("no answer is shown (%1 dark pixels, %2 before)").arg(after).arg(before)));
    assistant->terminate();
    QVERIFY(ended.wait(kWait) || !ended.isEmpty());
    QVERIFY(window->isVisible());
}

QTEST_MAIN(TestToolCompanions)
#include "tst_toolcompanions.moc"
