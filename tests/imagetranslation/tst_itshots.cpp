// Screenshots of the image translation app on a 1920x1080 X server, in both
// languages: the home screen, the workspace in each view, while translating,
// and the export panel. Kept in test-artifacts/imagetranslation.
#include "tests/imagetranslation/itapp.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

using namespace ItTest;

class TestItShots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void screens_data();
    void screens();

private:
    void shoot(RunningApp& app, const QString& name);
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/it shots-XXXXXX")};
    QString m_out;
};

namespace {

// The grab with every visible busy indicator blacked out.
QImage withoutSpinners(QQuickWindow* window, QImage grab)
{
    QPainter painter(&grab);
    const qreal scale = grab.width() / qreal(qMax(1, window->width()));
    QList<QQuickItem*> items{window->contentItem()};
    while (!items.isEmpty()) {
        QQuickItem* item = items.takeFirst();
        items += item->childItems();
        if (item->isVisible() && QLatin1String(item->metaObject()->className()).startsWith(QLatin1String("Spinner"))) {
            const QRectF area = item->mapRectToScene(item->boundingRect());
            painter.fillRect(QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect().adjusted(-2, -2, 2, 2),
                             Qt::black);
        }
    }
    return grab;
}

} // namespace

void TestItShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", qgetenv("QT_QPA_PLATFORM") == "xcb", "Xvfb");
    m_out = QStringLiteral(QX_SHOT_DIR);
    QVERIFY(QDir().mkpath(m_out));
}

void TestItShots::shoot(RunningApp& app, const QString& name)
{
    QQuickWindow* window = app.window();
    // Without a window manager a maximise request does nothing; the
    // reference window size is what the screens are drawn for.
    window->setGeometry(0, 0, 1920, 1080);
    QTRY_COMPARE(window->size(), QSize(1920, 1080));
    // The scene graph grabs only a window it renders: one not yet exposed
    // (a loaded X server maps it late) has no render target to read.
    QTRY_VERIFY_WITH_TIMEOUT(window->isExposed(), 30000);
    // Pictures load and popups settle: the scene no longer changes, but for
    // the busy indicators, which turn for as long as they show.
    QVERIFY(QxTest::waitUntilSteady([window] { return withoutSpinners(window, window->grabWindow()); }));
    const QImage shot = window->grabWindow();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(m_out + QLatin1Char('/') + name + QStringLiteral(".png")));
}

void TestItShots::screens_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << "EN";
    QTest::newRow("cn") << "CN";
}

void TestItShots::screens()
{
    QFETCH(QString, language);
    const QString suffix = QLatin1Char('_') + language.toLower();
    {
        FakeTranslator translator;
        RunningApp home({QStringLiteral("language=") + language}, &translator);
        QTRY_VERIFY(home.window()->isVisible());
        shoot(home, QStringLiteral("home") + suffix);
    }

    QStringList paths;
    const QList<QColor> tints{QColor(81, 141, 246), QColor(34, 160, 107), QColor(226, 109, 109)};
    for (int i = 0; i < 3; ++i) {
        const QString path = m_dir.filePath(QStringLiteral("page %1.png").arg(i + 1));
        QxTest::writeFile(path, samplePicture("PNG", tints.at(i), QSize(900, 1200)));
        paths << path;
    }
    FakeTranslator translator;
    RunningApp app({QStringLiteral("language=") + language, QStringLiteral("filespath=") + paths.join(QLatin1Char(';'))},
                   &translator);
    QTRY_VERIFY(app.workspace());
    TranslationWorkspace* ws = app.workspace();
    shoot(app, QStringLiteral("workspace_empty") + suffix);

    ws->selectPreview(0);
    shoot(app, QStringLiteral("workspace_translating") + suffix);
    const QByteArray translated = samplePicture("JPEG", QColor(255, 170, 0), QSize(900, 1200));
    translator.requests.last().call->succeed(
        {QString::fromLatin1(translated.toBase64()), "Hello world", "你好，世界"});
    shoot(app, QStringLiteral("workspace_translation") + suffix);
    ws->setViewMode(TranslationWorkspace::Original);
    shoot(app, QStringLiteral("workspace_original") + suffix);
    ws->setViewMode(TranslationWorkspace::Comparison);
    shoot(app, QStringLiteral("workspace_comparison") + suffix);
    ws->setViewMode(TranslationWorkspace::Translation);
    ws->requestExport();
    shoot(app, QStringLiteral("export") + suffix);
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TestItShots test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_itshots.moc"
