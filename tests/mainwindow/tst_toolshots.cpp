// Screenshots of the tools page, the tool strip at several window widths and
// its More menu, in English and Chinese, in a running main window on a
// 1920x1080 Xvfb (test-artifacts/tools of the build tree). Each shot also
// checks what it shows: the page's groups, how many tiles the strip fits.
#include "mainwindow/mainwindow.h"
#include "mainwindow/tools/toolsbarwidget.h"
#include "mainwindow/tools/toolswidget.h"
#include "mainwindow/translation.h"
#include "tests/mainwindow/tooltestsupport.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QtTest>

#include <memory>

namespace {

// Milliseconds. The QTRY macros poll and go on as soon as their condition holds, so this long
// limit costs time only when a check fails.
constexpr int kWait = 30000;
const QString kUser = QStringLiteral("qxtoolshots");

} // namespace

class TestToolShots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shots_data();
    void shots();

private:
    void save(const QString& name, QWidget* window);

    QTemporaryDir m_install;
    // Replaced for each language row, which deletes the folder of the row before.
    std::unique_ptr<QTemporaryDir> m_home;
};

// The shots are cut out of a grab of the whole X screen, so the xcb platform is required here. The
// exit hook set at the end does nothing, so an exit asked for through it cannot stop the run half
// way.
void TestToolShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", qgetenv("QT_QPA_PLATFORM") == "xcb", "a 1920x1080 screen");
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    QVERIFY(m_install.isValid());
    QVERIFY(MainWindowTest::useInstallFolder(m_install.path(), nullptr));
    MainWindow::setProcessExit([](int) {});
}

// Both overrides are static and outlast this object; the soft path would otherwise still name the
// install folder that goes away with m_install.
void TestToolShots::cleanupTestCase()
{
    MainWindow::setProcessExit({});
    CommonFunc::setTheSoftPathOverride(QString());
}

// Grabs the screen and cuts the window out of it. Grabbing the widget alone would miss the More
// menu, which is a window of its own. A failed QVERIFY in here returns only from save(): the case
// is marked as failed, but shots() runs on.
void TestToolShots::save(const QString& name, QWidget* window)
{
    QCoreApplication::processEvents();
    const QRect area = window->frameGeometry().united(window->geometry());
    QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    QVERIFY(!screen.isNull());
    // The intersection keeps the cut inside the pixmap, since a 1920 pixel window with a frame can
    // reach past the screen and copy() leaves such parts undefined.
    QVERIFY(screen.copy(area.intersected(screen.rect())).save(QStringLiteral(QX_SHOT_DIR "/%1.png").arg(name)));
}

void TestToolShots::shots_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("English") << "EN.qm" << "en";
    QTest::newRow("Chinese") << "CN.qm" << "cn";
}

void TestToolShots::shots()
{
    QFETCH(QString, language);
    QFETCH(QString, suffix);
    // The home folder with its language has to be there before the user is prepared and before the
    // window is made.
    m_home = MainWindowTest::freshHome(language);
    QVERIFY(m_home);
    bool ok = false;
    ToolTest::prepareUser(kUser, &ok);
    QVERIFY(ok);
    // The tool list is static and would carry the first row's tools into the second.
    ToolsWidget::toolList().clear();

    std::unique_ptr<MainWindow> window(new MainWindow(kUser, LOGIN_OFFLINE, {}, nullptr));
    // The unique_ptr owns the window; deleting itself on close would lead to a second delete.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ToolsBarWidget* strip = window->toolStrip();
    const bool chinese = suffix == QLatin1String("cn");

    // The strip at three widths: the count follows the strip's width.
    for (int width : {1300, 1600, 1920}) {
        window->showNormal();
        window->setGeometry(0, 0, width, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(window->width(), width, kWait);
        const int viewport = strip->stripArea()->viewport()->width();
        // A tile takes 193 pixels and 5 are set aside: a viewport of 970 gives 965 / 193 = 5
        // tiles. All 15 need 15 * 193 + 5 = 2900 pixels, more than this screen has, so the More
        // button shows at each of the three widths.
        const int expected = qMin(15, (viewport - 5) / 193);
        QTRY_COMPARE_WITH_TIMEOUT(strip->visibleCount(), expected, kWait);
        QCOMPARE(!strip->moreButton()->isHidden(), expected < 15);
        save(QStringLiteral("strip-%1-%2").arg(width).arg(suffix), window.get());
    }

    // The More menu under its button.
    window->showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(window->width() > 1500, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!strip->moreButton()->isHidden(), kWait);
    auto* more = qobject_cast<QLabel*>(strip->moreButton()->property("moreTextLabel").value<QObject*>());
    QCOMPARE(more->text(), chinese ? QStringLiteral("更多") : QStringLiteral("More"));
    strip->slotBtnMoreClicked(false);
    QTRY_VERIFY_WITH_TIMEOUT(strip->moreMenu()->isVisible(), kWait);
    // The menu is a top-level window with screen coordinates, so the button is mapped to them too.
    // QRect::bottom() is the button's last pixel row, hence the strict comparison below.
    const QRect button(strip->moreButton()->mapToGlobal(QPoint(0, 0)), strip->moreButton()->size());
    QVERIFY(strip->moreMenu()->geometry().top() > button.bottom());
    QVERIFY(strip->moreMenu()->geometry().right() <= button.right());
    save(QStringLiteral("more-menu-%1").arg(suffix), window.get());
    strip->moreMenu()->close();

    // The tools page.
    window->slotSetWidgetType(TOOLBAR_TOOLS, QString());
    QTRY_VERIFY_WITH_TIMEOUT(window->toolsPage()->isBuilt(), kWait);
    QCOMPARE(window->toolsPage()->groups().size(), 3);
    QCOMPARE(window->toolsPage()->groups().first().title->text(),
             chinese ? QStringLiteral("转换") : QStringLiteral("Convert"));
    save(QStringLiteral("tools-page-%1").arg(suffix), window.get());
}

QTEST_MAIN(TestToolShots)
#include "tst_toolshots.moc"
