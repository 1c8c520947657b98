// Screenshots of the AI window at 1920x1080 on a real X server, in both
// languages: the empty page, an answer streaming in and the finished answer.
// They are kept in test-artifacts/ai of the build tree.
#include "tests/ai/aiwindowtest.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class TestAiShots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pages_data();
    void pages();
    void longAnswer_data();
    void longAnswer();

private:
    void save(QWidget* window, const QString& name);
    static bool useLanguage(QTranslator& translator, const QString& language);
    QxTest::AiStandIn m_standIn;
    // The blank in the folder name is carried into the path of each file handed to the window.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/ai shots.XXXXXX")};
};

void TestAiShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"), "AI window screenshots");
    QxTest::AiWindow::prepareApplication();
    // The program takes its face from the fonts folder beside it; this test
    // program has none there, so the staged face stands in for the fallback.
    const int face = QFontDatabase::addApplicationFont(QxTest::stageDir() + QStringLiteral("/fonts/SourceHanSansCN-Regular.ttf"));
    // addApplicationFont returns -1 when the file cannot be loaded, and the shots would then
    // depend on the machine's own fonts.
    QVERIFY(face >= 0);
    QFont::insertSubstitution(QStringLiteral("Arial"), QFontDatabase::applicationFontFamilies(face).value(0));
    QApplication::setFont(QFont(QStringLiteral("Arial"), 10));
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    QVERIFY2(m_standIn.start(1000), qPrintable(m_standIn.lastError()));
}

void TestAiShots::save(QWidget* window, const QString& name)
{
    // Pending layout and paint events are delivered first, so the grab shows the state the caller
    // waited for.
    QCoreApplication::processEvents();
    const QImage shot = window->grab().toImage();
    // The grab is measured in device pixels: with a scale factor of 2 it would be 3840x2160 and
    // fail here.
    QCOMPARE(shot.size(), QSize(1920, 1080));
    QVERIFY(shot.save(QStringLiteral(QX_SHOT_DIR "/") + name + QStringLiteral(".png")));
}

// The program's translation into the language, installed until the
// translator goes.
bool TestAiShots::useLanguage(QTranslator& translator, const QString& language)
{
    // Installed only once loaded. The caller owns the translator and must keep it alive while the
    // window is in use.
    return translator.load(QxTest::stageDir() + QStringLiteral("/Zuvex/") + language + QStringLiteral(".qm"))
           && QCoreApplication::installTranslator(&translator);
}

void TestAiShots::pages_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("EN") << "EN";
    QTest::newRow("CN") << "CN";
}

void TestAiShots::pages()
{
    QFETCH(QString, language);
    QTranslator translator;
    QVERIFY(useLanguage(translator, language));

    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(QColor(QStringLiteral("#F4EBDD")));
    {
        // The inner block ends the painter before the image is saved. The disc spans x 180 to 620
        // and the rectangle 700 to 1020, so the two shapes stay apart.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(QStringLiteral("#2F6BFF")));
        painter.drawEllipse(QPoint(400, 380), 220, 220);
        painter.setBrush(QColor(QStringLiteral("#F97316")));
        painter.drawRect(700, 200, 320, 400);
    }
    const QString photo = m_dir.filePath(QStringLiteral("poster.png"));
    QVERIFY(image.save(photo));
    const QString pdf = m_dir.filePath(QStringLiteral("contract 2026.pdf"));
    QVERIFY(QxTest::writeFile(pdf, "%PDF-1.4 contract"));

    QxTest::AiWindow w(m_standIn);
    w.window->setGeometry(0, 0, 1920, 1080);
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // Waiting for the connection keeps the empty page's picture from depending on how quickly the
    // service is reached.
    QVERIFY(w.waitConnected());
    save(w.window.get(), QStringLiteral("ai-empty-") + language);

    w.window->addFiles({pdf, photo});
    // 120 chunks 40 ms apart take about 4.8 s. If evenly sized, each holds some 13 characters, so
    // the 400 awaited below come after roughly a quarter of that time, leaving room for a picture
    // in mid-answer.
    QVERIFY(m_standIn.setMode(QStringLiteral("chat"), {{QStringLiteral("mode"), QStringLiteral("slow")},
                                                       {QStringLiteral("chunks"), 120},
                                                       {QStringLiteral("chunkDelayMs"), 40},
                                                       {QStringLiteral("answerChars"), 1600}}));
    w.ask(language == QLatin1String("CN") ? QStringLiteral("这张海报上有什么？") : QStringLiteral("What is on this poster?"));
    QTRY_VERIFY_WITH_TIMEOUT(w.shown().size() > 400, 30000);
    // Makes sure the picture named "answering" is not taken of an answer that has already ended.
    QVERIFY(w.content->isAnalyzing());
    save(w.window.get(), QStringLiteral("ai-answering-") + language);
    QTRY_VERIFY_WITH_TIMEOUT(!w.content->isAnalyzing(), 60000);
    save(w.window.get(), QStringLiteral("ai-finished-") + language);

    w.files->setCurrentRow(0);
    save(w.window.get(), QStringLiteral("ai-document-") + language);
    QCoreApplication::removeTranslator(&translator);
}

void TestAiShots::longAnswer_data()
{
    pages_data();
}

// A long answer in one paragraph and one in many, streamed fast: the pane
// while it fills and once the end is shown.
void TestAiShots::longAnswer()
{
    QFETCH(QString, language);
    QTranslator translator;
    QVERIFY(useLanguage(translator, language));
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(QStringLiteral("#2F6BFF")));
    const QString photo = m_dir.filePath(QStringLiteral("long.png"));
    QVERIFY(image.save(photo));

    QxTest::AiWindow w(m_standIn);
    w.window->setGeometry(0, 0, 1920, 1080);
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    w.window->addFiles({photo});
    QVERIFY(w.waitConnected());
    const QString question = language == QLatin1String("CN") ? QStringLiteral("请详细说明") : QStringLiteral("Tell me at length");
    // 0 asks for one unbroken paragraph, 900 for about 34 of them. Both rounds use the same
    // window, so the second also covers replacing a long answer.
    for (const int paragraphChars : {0, 900}) {
        const QString name = paragraphChars ? QStringLiteral("paragraphs-") : QStringLiteral("one-paragraph-");
        QVERIFY(m_standIn.setMode(QStringLiteral("chat"), {{QStringLiteral("mode"), QStringLiteral("answer")},
                                                           {QStringLiteral("answerChars"), 30000},
                                                           {QStringLiteral("paragraphChars"), paragraphChars},
                                                           {QStringLiteral("chunks"), 300},
                                                           {QStringLiteral("chunkDelayMs"), 2}}));
        w.ask(question);
        // The second condition ends the wait when the exchange stops early; the length check below
        // then reports the shortfall instead of a timeout here.
        QTRY_VERIFY_WITH_TIMEOUT(w.shown().size() > 12000 || !w.content->isAnalyzing(), 30000);
        save(w.window.get(), QStringLiteral("ai-long-answering-") + name + language);
        QTRY_VERIFY_WITH_TIMEOUT(!w.content->isAnalyzing(), 60000);
        // The pane holds only the latest exchange, and paragraph breaks count towards the 30000.
        // In English that is 5 + 17 + 30000 = 30022 characters.
        QCOMPARE(w.shown().size(), QStringLiteral("Q: \n\n").size() + question.size() + 30000);
        save(w.window.get(), QStringLiteral("ai-long-finished-") + name + language);
    }
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestAiShots)
#include "tst_aishots.moc"
