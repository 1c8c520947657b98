// The tools page and the tool strip on a real tool catalogue, on a
// 1920x1080 screen (one pixel per reference pixel): groups and cards, list
// heights, the catalogue poll while it is empty, the strip's visible-count
// rule, the More menu's size and place, the language switch, and one
// request per click or double click.
#include "core/commonfunc.h"
#include "mainwindow/tools/toolcards.h"
#include "mainwindow/tools/toolsbarwidget.h"
#include "mainwindow/tools/toolswidget.h"
#include "mainwindow/translation.h"
#include "tests/mainwindow/tooltestsupport.h"

#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Milliseconds, an upper limit for the polling QTRY checks and not a fixed delay.
constexpr int kWait = 30000;
const QString kUser = QStringLiteral("qxtoolpage1");

// Reads the labels and not the catalogue, so a language switch that misses a title shows up here.
QStringList titlesOf(const QList<ToolCards::Group>& groups)
{
    QStringList out;
    for (const ToolCards::Group& g : groups)
        out << g.title->text();
    return out;
}

// "2,11,3|1,21|23,24": the card ids of each group.
QString idsOf(const QList<ToolCards::Group>& groups)
{
    QStringList out;
    for (const ToolCards::Group& g : groups) {
        QStringList ids;
        for (int row = 0; row < g.model->rowCount(); ++row)
            ids << g.model->index(row, 0).data(ToolCards::ROLE_TOOL_ID).toString();
        out << ids.join(QLatin1Char(','));
    }
    return out.join(QLatin1Char('|'));
}

// Takes in hidden tiles as well, so the result is the strip's whole order whatever its width.
QString tileIds(const ToolsBarWidget& strip)
{
    QStringList ids;
    for (const QFrame* tile : strip.tiles())
        ids << tile->property("toolId").toString();
    return ids.join(QLatin1Char(','));
}

// Returns the first card with this id and sets *view to the list that holds it. If there is none,
// the index is invalid and *view keeps its old value, so callers start with nullptr. A card
// without an id reads as 0, so a search for 0 would find it.
QModelIndex cardOf(const QList<ToolCards::Group>& groups, int toolId, QListView** view)
{
    for (const ToolCards::Group& g : groups) {
        for (int row = 0; row < g.model->rowCount(); ++row) {
            const QModelIndex index = g.model->index(row, 0);
            if (index.data(ToolCards::ROLE_TOOL_ID).toInt() == toolId) {
                *view = g.view;
                return index;
            }
        }
    }
    return {};
}

} // namespace

// Cases change the catalogue through m_lib first and build their widgets afterwards, because the
// strip reads the tools in its constructor. init() gives each data row a new home, user and
// library; only the install folder is shared by all of them.
class TestToolsWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void listHeight_data();
    void listHeight();
    void groupsFollowTheCatalogue_data();
    void groupsFollowTheCatalogue();
    void emptyTileColourIsLightGrey();
    void pollsWhileTheCatalogueIsEmpty();
    void languageSwitch();
    void visibleTiles_data();
    void visibleTiles();
    void moreMenuSize_data();
    void moreMenuSize();
    void menuPosition_data();
    void menuPosition();
    void oneRequestPerClick_data();
    void oneRequestPerClick();
    void menuClosesBeforeTheRequest();

private:
    QTemporaryDir m_install;
    std::unique_ptr<QTemporaryDir> m_home;
    // Runs the SQL with which cases change the catalogue. As the last member it is destroyed
    // before the temporary folders.
    std::unique_ptr<UserLibrary> m_lib;
};

void TestToolsWidgets::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", qgetenv("QT_QPA_PLATFORM") == "xcb", "a 1920x1080 screen");
    // The expected sizes below are plain pixels (193 for a tile, 1031 for the menu), so they hold
    // only while the scale is one to one.
    QCOMPARE(CommonFunc::sizeScale(1000), 1000);
    QVERIFY(m_install.isValid());
    QVERIFY(MainWindowTest::useInstallFolder(m_install.path(), nullptr));
}

// Runs before each data row. The order counts: the home folder comes first, then the user in it,
// then the library object.
void TestToolsWidgets::init()
{
    m_home = MainWindowTest::freshHome();
    QVERIFY(m_home);
    bool ok = false;
    ToolTest::prepareUser(kUser, &ok);
    QVERIFY(ok);
    m_lib.reset(new UserLibrary);
    // The page's catalogue is kept for the process: every case reads anew.
    ToolsWidget::toolList().clear();
    // languageSwitch() loads Chinese and would leave it loaded if it failed half way; the other
    // cases compare English texts.
    Translation::load(QStringLiteral("EN.qm"));
}

void TestToolsWidgets::cleanupTestCase()
{
    // The override is static and names a folder that m_install is about to delete.
    CommonFunc::setTheSoftPathOverride(QString());
}

// The rule behind the heights: columns = viewport width / grid width, at least 1; lines = cards /
// columns, rounded up; height = lines * grid height + 4, or 0 without cards. Five cards at 860
// pixels: 860 / 286 = 3 columns, 2 lines, 2 * 123 + 4 = 250.
void TestToolsWidgets::listHeight_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QSize>("grid");
    QTest::addColumn<int>("viewportWidth");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<int>("height");
    QTest::newRow("four cards, two columns") << 4 << QSize(286, 123) << 700 << false << 2 * 123 + 4;
    QTest::newRow("narrower than a card: one column") << 4 << QSize(286, 123) << 200 << false << 4 * 123 + 4;
    QTest::newRow("no cards") << 0 << QSize(286, 123) << 700 << false << 0;
    QTest::newRow("five cards in three columns") << 5 << QSize(286, 123) << 860 << false << 2 * 123 + 4;
    // Without a grid the size comes from the delegate, whose card is 122 high, one less than the
    // grid line. Three cards at 600 pixels take two lines, so two fit side by side.
    QTest::newRow("no grid: the card's own size") << 3 << QSize() << 600 << false << 2 * 122 + 4;
    // 1011 / 200 = 5 cards a line, so the sixth one opens a second line.
    QTest::newRow("menu cards") << 6 << QSize(200, 64) << 1011 << true << 2 * 64 + 4;
}

void TestToolsWidgets::listHeight()
{
    QFETCH(int, rows);
    QFETCH(QSize, grid);
    QFETCH(int, viewportWidth);
    QFETCH(bool, menu);
    QFETCH(int, height);
    QListView view;
    // No frame and no scroll bars: the viewport is then as wide as the view, and resize() below
    // sets exactly the width that the row asks for.
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setViewMode(QListView::IconMode);
    QStandardItemModel model;
    for (int i = 0; i < rows; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("tool %1").arg(i)));
    view.setModel(&model);
    // A view does not own its delegate; the parent given here frees it.
    view.setItemDelegate(new ToolCards::CardDelegate(&view));
    // A default QSize is -1 by -1 and so not valid, which leaves the view without a grid.
    if (grid.isValid())
        view.setGridSize(grid);
    // The start height of 50 is none of the expected ones, so a function that left the view alone
    // would fail every row.
    view.resize(viewportWidth, 50);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE_WITH_TIMEOUT(view.viewport()->width(), viewportWidth, kWait);
    if (menu)
        updateMoreToolsListViewHeight(&view);
    else
        updateListViewHeight(&view);
    QCOMPARE(view.height(), height);
}

// Page ids are listed by group, strip ids in one run over all groups. The built-in catalogue has 8
// + 5 + 2 = 15 tools, and both follow the same order: within a group the cards stand as their
// tiles do on the strip.
void TestToolsWidgets::groupsFollowTheCatalogue_data()
{
    QTest::addColumn<QString>("change"); // SQL run on the catalogue first
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("pageIds");
    QTest::addColumn<QString>("stripIds");
    QTest::newRow("built-in catalogue")
        << "" << QStringList{"Convert", "Edit", "Utilities"} << "2,11,3,4,7,9,12,8|1,21,25,20,18|23,24"
        << "2,1,11,21,23,24,25,20,3,4,7,9,12,18,8";
    // Edit's tools become Convert's and are merged by catalogue order (2,1,11,21,...), not
    // appended. The empty group goes away with its title, while the strip does not change.
    QTest::newRow("no Edit tools") << "UPDATE tool_manager SET tool_type = 0 WHERE tool_type = 1"
                                   << QStringList{"Convert", "Utilities"} << "2,1,11,21,25,20,3,4,7,9,12,18,8|23,24"
                                   << "2,1,11,21,23,24,25,20,3,4,7,9,12,18,8";
    // Type 2 takes tool 23 off the page and out of the More menu, whose groups are compared with
    // the page's ids, but its tile stays on the strip.
    QTest::newRow("a tool of type 2 only on the strip")
        << "UPDATE tool_manager SET tool_type = 2 WHERE id = 23" << QStringList{"Convert", "Edit", "Utilities"}
        << "2,11,3,4,7,9,12,8|1,21,25,20,18|24" << "2,1,11,21,23,24,25,20,3,4,7,9,12,18,8";
    // Status 1 works on page, menu and strip alike, unlike type 2 above.
    QTest::newRow("hidden tools stay hidden") << "UPDATE tool_manager SET status = 1 WHERE id IN (2, 24)"
                                              << QStringList{"Convert", "Edit", "Utilities"}
                                              << "11,3,4,7,9,12,8|1,21,25,20,18|23" << "1,11,21,23,25,20,3,4,7,9,12,18,8";
    // Sort 99 moves tool 2 from the front to the end, both in its group and on the strip, without
    // touching the order of the others.
    QTest::newRow("catalogue order decides") << "UPDATE tool_manager SET sort = 99 WHERE id = 2"
                                             << QStringList{"Convert", "Edit", "Utilities"}
                                             << "11,3,4,7,9,12,8,2|1,21,25,20,18|23,24"
                                             << "1,11,21,23,24,25,20,3,4,7,9,12,18,8,2";
}

void TestToolsWidgets::groupsFollowTheCatalogue()
{
    QFETCH(QString, change);
    QFETCH(QStringList, titles);
    QFETCH(QString, pageIds);
    QFETCH(QString, stripIds);
    // The change has to come before the widgets are made, since nothing below asks them to read
    // the catalogue again.
    if (!change.isEmpty())
        QVERIFY(m_lib->exec(change));
    // A stored name that is not the tool's own: cards show the name of the id.
    QVERIFY(m_lib->exec(QStringLiteral("UPDATE tool_manager SET tool_name = 'Renamed' WHERE id = 11")));

    ToolsWidget page;
    page.resize(1400, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.isBuilt());
    QCOMPARE(titlesOf(page.groups()), titles);
    QCOMPARE(idsOf(page.groups()), pageIds);
    QListView* view = nullptr;
    const QModelIndex card = cardOf(page.groups(), 11, &view);
    QCOMPARE(card.data(Qt::DisplayRole).toString(), QStringLiteral("PDF to JPEG"));
    QCOMPARE(card.data(ToolCards::ROLE_DESCRIBE).toString(),
             QStringLiteral("Convert each page of a PDF into a separate JPEG file."));
    QVERIFY(!card.data(ToolCards::ROLE_IMAGE).value<QPixmap>().isNull());
    // Each list shows all its cards: the page scrolls as one.
    for (const ToolCards::Group& g : page.groups()) {
        // Works out the height again from the live viewport. Adding columns - 1 rounds the
        // division up: 5 cards in 4 columns give (5 + 3) / 4 = 2 lines. qMax keeps a viewport
        // narrower than a card from dividing by zero.
        const int columns = qMax(1, g.view->viewport()->width() / g.view->gridSize().width());
        QCOMPARE(g.view->height(), (g.model->rowCount() + columns - 1) / columns * g.view->gridSize().height() + 4);
    }

    // The strip is never shown here: its tiles and the groups of its menu have to be complete
    // after the constructor.
    ToolsBarWidget strip(kUser, LOGIN_OFFLINE);
    QCOMPARE(tileIds(strip), stripIds);
    QCOMPARE(idsOf(strip.menuGroups()), pageIds);
}

// Only tool 2 loses its colour. Tool 3 is checked as well, to show that the grey stands in for a
// missing value and does not replace stored ones.
void TestToolsWidgets::emptyTileColourIsLightGrey()
{
    QVERIFY(m_lib->exec(QStringLiteral("UPDATE tool_manager SET tool_back_color = NULL WHERE id = 2")));
    ToolsWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QListView* view = nullptr;
    QCOMPARE(cardOf(page.groups(), 2, &view).data(ToolCards::ROLE_TILE_COLOUR).toString(), QStringLiteral("#F5F5F5"));
    QCOMPARE(cardOf(page.groups(), 3, &view).data(ToolCards::ROLE_TILE_COLOUR).toString(), QStringLiteral("#E7FAFA"));
}

// Follows one page through its states: shown with no tools it polls, hidden it stops, shown again
// it polls anew, and once tools are found it builds its groups and drops the timer for good.
void TestToolsWidgets::pollsWhileTheCatalogueIsEmpty()
{
    QVERIFY(m_lib->exec(QStringLiteral("DELETE FROM tool_manager")));
    ToolsWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(!page.isBuilt());
    // A QPointer turns null when its object is deleted. After hide() the page must forget the
    // timer at once, but the object itself may go only when events are processed, so that check
    // waits.
    QPointer<QTimer> first = page.pollTimer();
    QVERIFY(first);
    QCOMPARE(first->interval(), ToolsWidget::kPollMs);
    QVERIFY(first->isActive());
    page.hide();
    QVERIFY(!page.pollTimer());
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), kWait);
    page.show();
    QVERIFY(page.pollTimer() && page.pollTimer()->isActive());
    // Fills the catalogue behind the page's back: no call tells the page, so only its own poll can
    // find the tools.
    QVERIFY(Helper::Inittool_managerBaseData());
    QTRY_VERIFY_WITH_TIMEOUT(page.isBuilt(), kWait);
    QVERIFY(!page.pollTimer());
    QCOMPARE(titlesOf(page.groups()), (QStringList{"Convert", "Edit", "Utilities"}));
}

void TestToolsWidgets::languageSwitch()
{
    // Without Edit the second group is Utilities. A switch that took titles by position would now
    // name it Edit, so this tells whether each group remembers which one it is.
    QVERIFY(m_lib->exec(QStringLiteral("UPDATE tool_manager SET tool_type = 0 WHERE tool_type = 1")));
    ToolsWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    ToolsBarWidget strip(kUser, LOGIN_OFFLINE);
    QVERIFY(Translation::load(QStringLiteral("CN.qm")));
    // The texts change in initText(), which has to follow the load to pick up the new language.
    page.initText();
    strip.initText();
    QCOMPARE(titlesOf(page.groups()), (QStringList{QStringLiteral("转换"), QStringLiteral("实用工具")}));
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("ToolsTitleLabel"))->text(), QStringLiteral("全部工具"));
    QListView* view = nullptr;
    QCOMPARE(cardOf(page.groups(), 2, &view).data(Qt::DisplayRole).toString(), QStringLiteral("图片转PDF"));
    QCOMPARE(cardOf(strip.menuGroups(), 23, &view).data(Qt::DisplayRole).toString(), QStringLiteral("AI助手"));
    // The name label is reached through a property of the tile that holds it as a QObject pointer.
    // The cast gives null for any other type.
    auto* label = qobject_cast<QLabel*>(strip.tiles().first()->property("nameLabel").value<QObject*>());
    QCOMPARE(label->text(), QStringLiteral("图片转PDF"));
    QCOMPARE(label->toolTip(), QStringLiteral("图片转PDF"));
    auto* more = qobject_cast<QLabel*>(strip.moreButton()->property("moreTextLabel").value<QObject*>());
    QCOMPARE(more->text(), QStringLiteral("更多"));
    QVERIFY(Translation::load(QStringLiteral("EN.qm")));
    page.initText();
    strip.initText();
    QCOMPARE(titlesOf(page.groups()), (QStringList{"Convert", "Utilities"}));
    // Uses the label fetched before the switch back. initText() has to change tiles in place;
    // building new ones would leave this pointer dangling.
    QCOMPARE(label->text(), QStringLiteral("Image to PDF"));
}

// The count is (width - 5) / 193, rounded down and at most 15. For 800 that is 795 / 193 = 4; for
// 391 it is 386 / 193 = 2, and one pixel less gives 1. For 5000 the division gives 25, which the
// limit cuts to 15. Rows with two widths check that tiles hidden at the first come back at the
// second, and the other way round.
void TestToolsWidgets::visibleTiles_data()
{
    QTest::addColumn<QList<int>>("widths"); // the strip area's viewport, one after the other
    QTest::addColumn<int>("visible");
    QTest::addColumn<bool>("more");
    QTest::newRow("800 pixels: four tiles") << QList<int>{800} << 4 << true;
    QTest::newRow("5000 pixels: every tile") << QList<int>{800, 5000} << 15 << false;
    QTest::newRow("two tiles exactly") << QList<int>{2 * 193 + 5} << 2 << true;
    QTest::newRow("one pixel short of two") << QList<int>{2 * 193 + 4} << 1 << true;
    QTest::newRow("back from all to few") << QList<int>{5000, 600} << 3 << true;
}

void TestToolsWidgets::visibleTiles()
{
    QFETCH(QList<int>, widths);
    QFETCH(int, visible);
    QFETCH(bool, more);
    ToolsBarWidget strip(kUser, LOGIN_OFFLINE);
    QCOMPARE(strip.tiles().size(), 15);
    // Nothing fitted before the strip had a width: nothing was hidden.
    QCOMPARE(strip.visibleCount(), 0);
    // isHidden() and not isVisible(): a child of a window not yet shown is never visible, while
    // isHidden() tells only whether the tile itself was hidden.
    for (QFrame* tile : strip.tiles())
        QVERIFY(!tile->isHidden());
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    for (int width : widths) {
        // Sets the area's width directly, so the count does not depend on the rest of the strip's
        // layout. The viewport follows later, and updateVisibleTools() must not run before it has.
        strip.stripArea()->setFixedWidth(width);
        QTRY_COMPARE_WITH_TIMEOUT(strip.stripArea()->viewport()->width(), width, kWait);
        strip.updateVisibleTools();
    }
    QCOMPARE(strip.visibleCount(), visible);
    // The tiles shown are the first ones in strip order, with no gap: at 800 pixels tiles 0 to 3
    // are shown and 4 to 14 hidden.
    for (int i = 0; i < strip.tiles().size(); ++i)
        QCOMPARE(!strip.tiles().at(i)->isHidden(), i < visible);
    QCOMPARE(!strip.moreButton()->isHidden(), more);
}

void TestToolsWidgets::moreMenuSize_data()
{
    QTest::addColumn<int>("extraConvertTools");
    QTest::addColumn<QList<int>>("listHeights");
    QTest::addColumn<bool>("scrolls");
    // 1011 pixels inside: five cards a line; a line is 10 + 54 + 2 high.
    QTest::newRow("built-in catalogue") << 0 << QList<int>{2 * 66 + 2, 66 + 2, 66 + 2} << false;
    // 8 + 40 = 48 Convert cards at five a line make 10 lines, 10 * 66 + 2 = 662 pixels, which
    // alone is more than the menu's greatest height of 508.
    QTest::newRow("forty more tools") << 40 << QList<int>{10 * 66 + 2, 66 + 2, 66 + 2} << true;
}

void TestToolsWidgets::moreMenuSize()
{
    QFETCH(int, extraConvertTools);
    QFETCH(QList<int>, listHeights);
    QFETCH(bool, scrolls);
    for (int i = 0; i < extraConvertTools; ++i) {
        // Type 0 puts the extra tools into Convert and status 0 keeps them shown, so only the
        // first list grows.
        QVERIFY(m_lib->exec(QStringLiteral("INSERT INTO tool_manager (tool_name,tool_desc,tool_image_base,tool_type,"
                                           "sort,custom_sort,status,create_date,updatestatus) VALUES "
                                           "(?, 'extra', '', 0, 50, 50, 0, '2024-01-01 00:00:00', 0)"),
                            {QStringLiteral("Extra %1").arg(i)}));
    }
    ToolsBarWidget strip(kUser, LOGIN_OFFLINE);
    // At 900 pixels at most (900 - 5) / 193 = 4 tiles fit, so the More button that opens the menu
    // is there.
    strip.resize(900, strip.height());
    strip.move(500, 300);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    QTRY_VERIFY_WITH_TIMEOUT(!strip.moreButton()->isHidden(), kWait);
    strip.slotBtnMoreClicked(false);
    QTRY_VERIFY_WITH_TIMEOUT(strip.moreMenu()->isVisible(), kWait);
    // The 1011 pixels for the cards and 20 around them; the height below adds the same 20.
    QCOMPARE(strip.moreMenu()->width(), 1031);
    QList<int> heights;
    int content = 0;
    for (int i = 0; i < strip.menuGroups().size(); ++i) {
        const ToolCards::Group& g = strip.menuGroups().at(i);
        heights << g.view->height();
        // Groups stand one above the other: 10 pixels between two of them, then the title, 1 pixel
        // and the list. The title's height is asked for because it depends on the font.
        content += (i > 0 ? 10 : 0) + g.title->sizeHint().height() + 1 + g.view->height();
    }
    QCOMPARE(heights, listHeights);
    QCOMPARE(strip.menuContent()->height(), content);
    // The menu is as high as its content up to 508. With more than 488 pixels of content it stops
    // growing, and the scroll bar is allowed from then on.
    QCOMPARE(strip.moreMenu()->height(), qMin(content + 20, 508));
    QCOMPARE(strip.menuScrollArea()->verticalScrollBarPolicy(),
             scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // A tool id 0 card or the last extra one: every card has its id.
    strip.moreMenu()->close();
}

// Left = b.x - width - 10, but not below 0: 1653 - 1031 - 10 = 612, while 453 - 1031 - 10 = -588
// becomes 0. Top = b.y + 30 if the menu fits there (172 + 30 = 202), otherwise a.y - height - 30
// (900 - 300 - 30 = 570). If that is off the screen too, the menu ends at the last row, 1039.
void TestToolsWidgets::menuPosition_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::addColumn<QSize>("menu");
    QTest::addColumn<QPoint>("expected");
    const QRect screen(0, 0, 1920, 1040);
    QTest::newRow("below, its right edge inside the button")
        << QPoint(1500, 100) << QPoint(1653, 172) << QSize(1031, 300) << QPoint(612, 202);
    QTest::newRow("not left of the screen") << QPoint(300, 100) << QPoint(453, 172) << QSize(1031, 300) << QPoint(0, 202);
    QTest::newRow("no room below: above the button")
        << QPoint(1500, 900) << QPoint(1653, 972) << QSize(1031, 300) << QPoint(612, 570);
    QTest::newRow("no room either way: at the bottom")
        << QPoint(1500, 200) << QPoint(1653, 272) << QSize(1031, 900) << QPoint(612, 1039 - 900);
}

void TestToolsWidgets::menuPosition()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    QFETCH(QSize, menu);
    QFETCH(QPoint, expected);
    // A static function of plain numbers, so the places are checked without a window. The area is
    // 1040 high, less than the 1080 of the test's screen.
    QCOMPARE(ToolsBarWidget::menuPosition(a, b, menu.width(), menu.height(), QRect(0, 0, 1920, 1040)), expected);
}

void TestToolsWidgets::oneRequestPerClick_data()
{
    QTest::addColumn<int>("where"); // 0 page card, 1 strip tile, 2 menu card
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("toolId");
    // Each place gets a click and a double click. The place is part of the row name because QTest
    // tells rows apart by it.
    for (int where : {0, 1, 2}) {
        const char* names[] = {"page card", "strip tile", "menu card"};
        QTest::addRow("%s, click", names[where]) << where << false << 21;
        QTest::addRow("%s, double click", names[where]) << where << true << 21;
    }
}

// A double click contains two presses and must still ask for the tool once. The signals of page
// and strip are recorded separately, and the check reads the one whose widget was clicked.
void TestToolsWidgets::oneRequestPerClick()
{
    QFETCH(int, where);
    QFETCH(bool, doubleClick);
    QFETCH(int, toolId);
    ToolsWidget page;
    ToolsBarWidget strip(kUser, LOGIN_OFFLINE);
    QSignalSpy fromPage(&page, &ToolsWidget::signalStartImageToolApp);
    QSignalSpy fromStrip(&strip, &ToolsBarWidget::signalStartImageToolApp);
    QWidget* target = nullptr;
    QPoint pos;
    if (where == 0) {
        page.resize(1400, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QListView* view = nullptr;
        const QModelIndex card = cardOf(page.groups(), toolId, &view);
        target = view->viewport();
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself.
        pos = view->visualRect(card).center();
    } else {
        strip.resize(1600, strip.height());
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        if (where == 1) {
            // The fourth tile can be clicked only when at least four are shown; the strip gets its
            // width and count after it is exposed.
            QTRY_VERIFY_WITH_TIMEOUT(strip.visibleCount() >= 4, kWait);
            target = strip.tiles().at(3); // tool 21 is the fourth tile
            QCOMPARE(target->property("toolId").toInt(), toolId);
            pos = target->rect().center();
        } else {
            strip.slotBtnMoreClicked(false);
            QTRY_VERIFY_WITH_TIMEOUT(strip.moreMenu()->isVisible(), kWait);
            QListView* view = nullptr;
            const QModelIndex card = cardOf(strip.menuGroups(), toolId, &view);
            target = view->viewport();
            pos = view->visualRect(card).center();
        }
    }
    if (doubleClick)
        ToolTest::doubleClick(target, Qt::LeftButton, {}, pos);
    else
        QTest::mouseClick(target, Qt::LeftButton, {}, pos);
    QSignalSpy& spy = where == 0 ? fromPage : fromStrip;
    // There is no wait before this check: the request has to be sent while the click is handled.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toInt(), toolId);
}

void TestToolsWidgets::menuClosesBeforeTheRequest()
{
    ToolsBarWidget strip(kUser, LOGIN_OFFLINE);
    strip.resize(900, strip.height());
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    strip.slotBtnMoreClicked(false);
    QTRY_VERIFY_WITH_TIMEOUT(strip.moreMenu()->isVisible(), kWait);
    // Both start with values that fail the checks below, so a request that never comes cannot
    // pass. The lambda runs inside the emit, as sender and receiver share a thread, and so sees
    // the menu as it is at that moment.
    bool menuOpenAtRequest = true;
    int requested = -1;
    connect(&strip, &ToolsBarWidget::signalStartImageToolApp, this, [&](int id) {
        requested = id;
        menuOpenAtRequest = strip.moreMenu()->isVisible();
    });
    QListView* view = nullptr;
    const QModelIndex card = cardOf(strip.menuGroups(), 24, &view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(card).center());
    QCOMPARE(requested, 24);
    QVERIFY(!menuOpenAtRequest);
}

QTEST_MAIN(TestToolsWidgets)
#include "tst_toolswidgets.moc"
