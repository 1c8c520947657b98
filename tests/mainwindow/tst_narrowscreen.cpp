// The signed-in main window on the screen it was started on (1280x800,
// 1366x768, 1680x1050 or 1920x1080, QX_XVFB_SCREEN of run-under-xvfb.sh): in every
// view and both languages the window keeps within the screen, nothing of
// the pane's top bar is pushed out of sight, and on the wide screen the bar
// keeps its full-size search box and whole breadcrumb. Screenshots of 1366 px
// wide windows go to test-artifacts/narrow.
#include "core/commonfunc.h"
#include "mainwindow/tools/toolsbarwidget.h"
#include "mainwindow/tools/toolswidget.h"
#include "tests/mainwindow/panewindow.h"

#include <QFrame>
#include <QScrollArea>
#include <QStackedWidget>

using namespace PaneWindow;

namespace {

QSize screenOfRun()
{
    // "1366x768x24" as the launcher was given it; its default otherwise.
    const QStringList parts = QString::fromLatin1(qgetenv("QX_XVFB_SCREEN")).split(QLatin1Char('x'));
    if (parts.size() < 2)
        return QSize(1920, 1080);
    return QSize(parts.at(0).toInt(), parts.at(1).toInt());
}

enum class View { Recent, MyFolder, Builtin, Nested, Deleted, Tools };

} // namespace

Q_DECLARE_METATYPE(View)

class TestNarrowScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowKeepsWithinTheScreen_data();
    void windowKeepsWithinTheScreen();

private:
    void show(View view);
    void save(const QString& name);

    Fixture m_fix;
    QSize m_screen;
    QString m_language;
};

void TestNarrowScreen::initTestCase()
{
    m_screen = screenOfRun();
    m_fix.setUp(m_screen);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    m_fix.prepare(QStringLiteral("narrow"));
    if (QTest::currentTestFailed())
        return;
    m_fix.openWindow();
}

void TestNarrowScreen::cleanupTestCase()
{
    m_fix.tearDown();
}

void TestNarrowScreen::show(View view)
{
    const Library& lib = m_fix.lib();
    QTreeWidget* tree = m_fix.window()->folderPanel()->tree();
    switch (view) {
    case View::Recent:
        m_fix.openView(TOOLBAR_RECENT, QString());
        break;
    case View::MyFolder: {
        // The root of My Folder is the first My Folder item of the tree.
        QTreeWidgetItem* root = QxTest::treeItemFor(tree, TOOLBAR_MYFOLDER, QString());
        QVERIFY(root);
        m_fix.openView(TOOLBAR_MYFOLDER, root->data(0, TREE_FOLDER_ID).toString());
        break;
    }
    case View::Builtin:
        m_fix.openView(TOOLBAR_MYFOLDER, kDocs);
        break;
    case View::Nested:
        // A user folder in a built-in one: the longest breadcrumb.
        m_fix.window()->folderPanel()->setFolderIdChecked(TOOLBAR_MYFOLDER, lib.scans);
        QTRY_COMPARE_WITH_TIMEOUT(m_fix.pane()->currentFolderId(), lib.scans, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_fix.pane()->isLoaded(), kWait);
        break;
    case View::Deleted:
        m_fix.openView(TOOLBAR_DELETED, QString());
        break;
    case View::Tools: {
        QTreeWidgetItem* item = QxTest::treeItemFor(tree, TOOLBAR_TOOLS, QString());
        QVERIFY(item);
        tree->scrollToItem(item);
        click(tree->viewport(), tree->visualItemRect(item).center());
        QTRY_VERIFY_WITH_TIMEOUT(m_fix.window()->toolsPage()->isVisible(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_fix.window()->toolsPage()->isBuilt(), kWait);
        break;
    }
    }
}

void TestNarrowScreen::save(const QString& name)
{
    QCoreApplication::processEvents();
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    QVERIFY(!screen.isNull());
    QVERIFY(screen.save(QStringLiteral(QX_SHOT_DIR "/%1.png").arg(name)));
}

void TestNarrowScreen::windowKeepsWithinTheScreen_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<View>("view");
    QTest::addColumn<int>("width"); // the window's; 0 for maximised
    const QList<QPair<const char*, View>> views = {
        {"Recent", View::Recent},   {"My Folder", View::MyFolder}, {"My Documents", View::Builtin},
        {"nested", View::Nested},   {"Deleted", View::Deleted},    {"tools page", View::Tools},
    };
    // Besides maximised, windows as narrow as the small screens on this one:
    // the layout's sizes are then those of the full scale.
    QList<int> widths{0};
    for (int width : {1366, 1280}) {
        if (width < m_screen.width())
            widths << width;
    }
    for (const char* language : {"en", "cn"}) {
        for (const auto& view : views) {
            for (int width : widths) {
                QTest::addRow("%s %s %s", language, view.first,
                              width ? qPrintable(QString::number(width)) : "maximised")
                    << QString::fromLatin1(language) << view.second << width;
            }
        }
    }
}

void TestNarrowScreen::windowKeepsWithinTheScreen()
{
    QFETCH(QString, language);
    QFETCH(View, view);
    QFETCH(int, width);
    MainWindow* window = m_fix.window();
    QVERIFY(window);
    if (language != m_language) {
        window->slotSwitchLanguage(language);
        m_language = language;
    }
    show(view);
    if (QTest::currentTestFailed())
        return;

    // Maximised again, as a window manager keeps it, or as narrow as the
    // case asks: the window's minimum must not push it past that width.
    QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    if (width)
        available.setWidth(width);
    window->setGeometry(available);
    QTRY_COMPARE_WITH_TIMEOUT(window->geometry(), available, kWait);
    const auto fits = [&] {
        return window->minimumSizeHint().width() <= available.width() && window->width() <= available.width()
            && window->frameGeometry().right() <= available.right();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(fits(), qPrintable(QStringLiteral("window %1 px wide (least %2; panel %3, pane %4, "
                                                                "strip %5, tools page %6) on a %7 px screen")
                                                     .arg(window->width())
                                                     .arg(window->minimumSizeHint().width())
                                                     .arg(window->folderPanel()->minimumSizeHint().width())
                                                     .arg(m_fix.pane()->minimumSizeHint().width())
                                                     .arg(window->toolStrip()->minimumSizeHint().width())
                                                     .arg(window->toolsPage()->minimumSizeHint().width())
                                                     .arg(available.width())),
                              kWait);

    qInfo("%s: the window needs %d px, the screen has %d", QTest::currentDataTag(),
          window->minimumSizeHint().width(), available.width());

    // Every control of the pane's top bar in sight: a layout that has run
    // out of room lets its last buttons overlap or hang off the edge.
    auto* bar = m_fix.pane()->findChild<QWidget*>(QStringLiteral("FileTopBar"));
    QVERIFY(bar);
    if (bar->isVisible()) {
        QTRY_VERIFY_WITH_TIMEOUT(bar->width() + window->folderPanel()->width() <= window->width(), kWait);
        int lastRight = -1;
        QList<QWidget*> shown;
        for (QWidget* child : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisible())
                shown << child;
        }
        std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        for (QWidget* child : shown) {
            QVERIFY2(child->x() >= lastRight && child->geometry().right() < bar->width(),
                     qPrintable(child->objectName()));
            lastRight = child->geometry().right();
        }
    }

    // The tool strip shows whole tiles only, as many as its width holds.
    ToolsBarWidget* strip = window->toolStrip();
    if (strip->isVisible()) {
        QWidget* viewport = strip->stripArea()->viewport();
        const auto tilesInSight = [&] {
            if (strip->mapTo(window, QPoint(strip->width(), 0)).x() > window->width())
                return false;
            for (QFrame* tile : strip->findChildren<QFrame*>()) {
                if (!tile->objectName().startsWith(QLatin1String("ToolTile")) || !tile->isVisible())
                    continue;
                if (tile->mapTo(viewport, QPoint(tile->width(), 0)).x() > viewport->width())
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(tilesInSight(), kWait);
    }

    // On the wide screen the look is the one of the layout's sizes: the full
    // search box and the whole breadcrumb, as wide as its text.
    if (m_screen.width() >= 1920 && !width && bar->isVisible()) {
        auto* search = bar->findChild<QFrame*>(QStringLiteral("FileSearchFrame"));
        QVERIFY(search);
        QCOMPARE(search->width(), CommonFunc::sizeScale(430));
        for (QLabel* crumb : bar->findChildren<QLabel*>(QStringLiteral("FileTitleLabel"))) {
            if (crumb->isVisible())
                QCOMPARE(crumb->width(), crumb->fontMetrics().horizontalAdvance(crumb->text()) + 2);
        }
    }

    // A 1366 px screen, and a 1366 px window at the full scale (where the
    // breadcrumb and the search box give way).
    if ((m_screen.width() == 1366 && !width) || width == 1366)
        save(QStringLiteral("%1-screen%2").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')).arg(m_screen.width()));
}

QTEST_MAIN(TestNarrowScreen)
#include "tst_narrowscreen.moc"
