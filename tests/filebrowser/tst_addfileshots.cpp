// Screenshots of the add-file menu, popped up from the folder panel's
// button, in both languages on a 1920x1080 Xvfb; and the sizes of its rows.
#include "core/commonfunc.h"
#include "core/helper.h"
#include "filebrowser/folderwidget.h"
#include "tests/filebrowser/browserlibrary.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QTranslator>
#include <QWidgetAction>
#include <QtTest>

#include <memory>

namespace {

// Counts the paint events of what it watches: a picture is taken once the
// menu has painted itself, not when the window merely exists.
class PaintCounter : public QObject
{
public:
    using QObject::QObject;
    // Paint events seen since the filter was installed. Only Paint is counted, so move, show or
    // expose events alone leave it at 0.
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on. Returning true would swallow the paint, and the menu would
        // stay blank in the pictures.
        return false;
    }
};

} // namespace

class TestAddFileShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void menu_data();
    void menu();

private:
    UserLibrary m_lib;
    QTranslator m_translator;
    std::unique_ptr<QWidget> m_host;
    // Owned by m_host as its child widget, so it dangles once m_host is reset.
    FolderWidget* m_panel = nullptr;
};

void TestAddFileShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
    QVERIFY(m_lib.setUp(QStringLiteral("shots user")));
    QVERIFY(BrowserLibrary::prepareShots(m_lib, m_translator, QStringLiteral(QX_SHOT_DIR)));
    m_host.reset(new QWidget);
    m_host->setObjectName(QStringLiteral("ShotHost"));
    m_host->setStyleSheet(QStringLiteral("#ShotHost{background:#F3F6F9;}"));
    auto* layout = new QHBoxLayout(m_host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new FolderWidget(m_lib.userId(), LOGIN_ACCOUNT, m_host.get());
    // Left alignment keeps the panel at its own width instead of stretching it over the 900 pixels
    // of the host.
    layout->addWidget(m_panel, 0, Qt::AlignLeft);
    m_host->resize(900, 760);
    m_host->move(40, 40);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestAddFileShots::cleanupTestCase()
{
    // The panel goes with its host before the translator is removed, so no widget is left to react
    // to the language change event.
    m_host.reset();
    QCoreApplication::removeTranslator(&m_translator);
}

// The texts stand in the order of the label names in menu(), which pairs the two lists by index.
// The English ones are what the panel shows with no translator installed.
void TestAddFileShots::menu_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("en") << false
                        << QStringList{"Create from document camera", "Create from scanner", "Import the files"};
    QTest::newRow("zh") << true << QStringList{"从文档摄像头创建", "从扫描仪创建", "导入文件"};
}

void TestAddFileShots::menu()
{
    QFETCH(bool, chinese);
    QFETCH(QStringList, texts);
    if (chinese)
        QCoreApplication::installTranslator(&m_translator);
    else
        QCoreApplication::removeTranslator(&m_translator);
    // A translator affects only texts looked up after it is installed, and the panel is shared by
    // both rows, so its texts are set again here.
    m_panel->initText();

    QMenu* menu = m_panel->addFileMenu();
    PaintCounter painted;
    // Installed before the press, so that the menu's first paint cannot be missed.
    menu->installEventFilter(&painted);
    // Only a press is sent, without a release: the menu has to open on the press alone, and the
    // call has to return while it is open.
    QTest::mousePress(m_panel->addFileButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTRY_VERIFY_WITH_TIMEOUT(painted.count > 0, 20000);
    menu->removeEventFilter(&painted);
    QCOMPARE(menu->size(), QSize(CommonFunc::sizeScale(320), CommonFunc::sizeScale(508)));
    const char* const names[] = {"menu_lbl_camera", "menu_lbl_scanner", "menu_lbl_import"};
    // Starts above the menu, so a first card at top 0 passes. QRect::bottom() is the last row
    // inside the rectangle: a card at top 10 with height 140 ends at 149, and the next may start
    // at 150.
    int previousBottom = -1;
    for (int i = 0; i < 3; ++i) {
        auto* label = menu->findChild<QLabel*>(QLatin1String(names[i]));
        QVERIFY(label);
        QCOMPARE(label->text(), texts.at(i));
        // Each card shows its whole text, below the one before.
        auto* card = qobject_cast<QFrame*>(label->parentWidget());
        QVERIFY(card);
        QCOMPARE(card->size(), QSize(CommonFunc::sizeScale(280), CommonFunc::sizeScale(140)));
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= card->width(), qPrintable(label->text()));
        // A card's own position is relative to its parent widget, so it is mapped to the menu
        // before being compared with the menu's rectangle.
        const QRect inMenu(card->mapTo(menu, QPoint(0, 0)), card->size());
        QVERIFY(menu->rect().contains(inMenu));
        QVERIFY(inMenu.top() > previousBottom);
        previousBottom = inMenu.bottom();
    }
    // grab() renders the menu by itself. The second picture is read from the screen and therefore
    // shows both windows where they really are.
    QVERIFY(menu->grab().save(QStringLiteral(QX_SHOT_DIR "/addfilemenu-%1.png").arg(chinese ? "zh" : "en")));
    // With the panel beside it, where the button puts it.
    const QRect area = m_host->frameGeometry().united(menu->frameGeometry());
    QVERIFY(QGuiApplication::primaryScreen()
                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                .save(QStringLiteral(QX_SHOT_DIR "/addfilemenu-panel-%1.png").arg(chinese ? "zh" : "en")));
    // The next row presses the same button again, so the popup has to be gone first.
    menu->hide();
    QTRY_VERIFY(!menu->isVisible());
}

QTEST_MAIN(TestAddFileShots)
#include "tst_addfileshots.moc"
