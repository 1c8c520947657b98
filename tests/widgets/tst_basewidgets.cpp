// Base widgets, the action/list/tree widgets and the tool tiles.
#include "core/commonfunc.h"
#include "tests/widgets/popupoutline.h"
#include "widgets/floatingwindow.h"
#include "widgets/foldertreewidget.h"
#include "widgets/selecttreewidget.h"
#include "widgets/vlabel.h"
#include "widgets/vlineedit.h"
#include "widgets/vlistwidget.h"
#include "widgets/vmovewidget.h"
#include "widgets/vtoolbutton.h"
#include "widgets/vtoolitem.h"
#include "widgets/vtoolitemwidget.h"
#include "widgets/vtoolmoveitem.h"
#include "widgets/vtoolmoveitemwidget.h"
#include "widgets/vwidgetaction.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyleOptionToolButton>
#include <QtTest>

namespace {

// Exposes the option filling the button paints with.
class ProbeButton : public VToolButton
{
public:
    using VToolButton::VToolButton;
    using VToolButton::initStyleOption;
};

// The pixmap has the size that centreColor() asks for, so the icon need not be scaled and the
// colour stays exact.
QPixmap solid(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return pixmap;
}

// Asks the icon for its Normal pixmap, the default mode. The colour found is thus what
// initStyleOption() put into the option's icon, not a mode picked here. The middle is worked out
// from the image's real size, which may exceed 16 on a scaled display.
QColor centreColor(const QIcon& icon)
{
    const QImage image = icon.pixmap(QSize(16, 16)).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Takes a global position and works out the local one from where the target is at that moment, so
// a window that has moved still gets matching coordinates. sendEvent() delivers directly, so the
// effect can be checked on return.
void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, const QPoint& global)
{
    // On a release the button is no longer among those held, while a press or a move reports it as
    // held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Drop placement, reached the way a finished drag reaches it.
class DropList : public VListWidget
{
public:
    using VListWidget::VListWidget;
    using VListWidget::dropFrom;
    // The item texts from top to bottom, for comparing the whole order at once.
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < count(); ++i)
            out << item(i)->text();
        return out;
    }
};

} // namespace

// The class has no data members: each slot builds its own widgets, so no state passes from one
// test or row to the next.
class TestBaseWidgets : public QObject
{
    Q_OBJECT
private slots:
    void windowOrChild_data();
    void windowOrChild();
    void paintsStyleSheetBackground();
    void dragMovesWindow_data();
    void dragMovesWindow();
    void labelClicks_data();
    void labelClicks();
    void roleMaps();
    void textSpaces_data();
    void textSpaces();
    void iconModeFollowsState_data();
    void iconModeFollowsState();
    void lineEditButtons_data();
    void lineEditButtons();
    void widgetActionInContainers();
    void roundedPopupOutline_data();
    void roundedPopupOutline();
    void listDropPlacement_data();
    void listDropPlacement();
    void treesHaveNoHeader();
    void toolItemWidgetCounts();
    void toolItemGreyedOut();
    void toolItemSignals();
    void toolMoveItemClicks_data();
    void toolMoveItemClicks();
};

void TestBaseWidgets::roundedPopupOutline_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<QSize>("size");
    QTest::newRow("menu, 6") << 6 << QSize(168, 120);
    QTest::newRow("menu, 10") << 10 << QSize(320, 508);
    // Odd width and height have no even halves, which would show an outline that is one pixel off
    // on one side.
    QTest::newRow("odd size, 10") << 10 << QSize(201, 77);
}

// A menu made a rounded pop-up, as it looks over a plain backdrop: its
// outline runs round every side and corner, one pixel of border between the
// backdrop and the fill, nothing blended, nothing cut; styled items keep to
// the inside.
void TestBaseWidgets::roundedPopupOutline()
{
    QFETCH(int, radius);
    QFETCH(QSize, size);
    // Magenta is far from both the grey border and the white fill. Border and fill differ by 31
    // per channel (224 and 255), well beyond the tolerance of 3 in sameColour(), so the two cannot
    // be confused.
    const QColor backdrop(0xFF, 0x00, 0xFF);
    const QColor border(0xE0, 0xE0, 0xE0);
    QMenu menu;
    // The menu's own background and border are transparent, so the panel and the outline that are
    // checked do not come from this style sheet.
    menu.setStyleSheet(QStringLiteral("QMenu{background:transparent;border:1px solid transparent;padding:10px;}"));
    menu.addAction(QStringLiteral("Move to"));
    menu.addAction(QStringLiteral("Rename"));
    // Without a fixed size the menu would size itself to its two entries and the radius would not
    // be tried on the row's dimensions.
    menu.setFixedSize(size);
    FloatingWindow::roundedPopup(&menu, radius);
    menu.popup(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QImage picture(menu.size(), QImage::Format_ARGB32_Premultiplied);
    // The backdrop is laid down first and the grabbed menu drawn over it, so transparent corners
    // show magenta and half-transparent edges show as a blend.
    picture.fill(backdrop);
    {
        // The painter lives in a block of its own so that it has finished with the picture before
        // the pixels are read.
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, menu.grab());
    }
    const QStringList faults = PopupOutline::faults(picture, backdrop, border);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    // The middle is the panel's white.
    QVERIFY(PopupOutline::sameColour(picture.pixel(size.width() / 2, size.height() - 3), Qt::white));
    menu.hide();
}

void TestBaseWidgets::windowOrChild_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("VWidget") << false;
    QTest::newRow("VMoveWidget") << true;
}

void TestBaseWidgets::windowOrChild()
{
    QFETCH(bool, move);
    QWidget parent;
    // The widget without a parent is owned by the pointer, the other one by its parent. Whether
    // there is a parent is the only difference between them.
    std::unique_ptr<VWidget> alone(move ? new VMoveWidget : new VWidget);
    VWidget* child = move ? new VMoveWidget(&parent) : new VWidget(&parent);

    QVERIFY(alone->isWindow());
    QVERIFY(alone->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(alone->windowModality(), Qt::NonModal);
    QVERIFY(!child->isWindow());
    // The frameless flag belongs to the stand-alone case only; a child must not carry it.
    QVERIFY(!(child->windowFlags() & Qt::FramelessWindowHint));
}

// Qt does not draw a style sheet's background for a plain QWidget subclass unless its paint event
// does so, hence a check of real pixels.
void TestBaseWidgets::paintsStyleSheetBackground()
{
    VWidget widget;
    widget.setStyleSheet(QStringLiteral("VWidget{background:#12AB34;border:3px solid #FF0000;}"));
    widget.resize(60, 40);
    const QImage image = widget.grab().toImage();
    QCOMPARE(image.pixelColor(30, 20), QColor(QStringLiteral("#12AB34")));
    // x = 1 lies within the left border, which covers x = 0 to 2; (30, 20) above is the middle of
    // the 60 by 40 widget.
    QCOMPARE(image.pixelColor(1, 20), QColor(QStringLiteral("#FF0000")));
}

void TestBaseWidgets::dragMovesWindow_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("releaseFirst");
    QTest::addColumn<QPoint>("expectedShift");
    QTest::newRow("left drag") << int(Qt::LeftButton) << false << QPoint(30, 50);
    QTest::newRow("right drag") << int(Qt::RightButton) << false << QPoint(0, 0);
    // The move still names the left button as held, so only the release before it can stop the
    // window from following.
    QTest::newRow("move after release") << int(Qt::LeftButton) << true << QPoint(0, 0);
}

void TestBaseWidgets::dragMovesWindow()
{
    QFETCH(int, button);
    QFETCH(bool, releaseFirst);
    QFETCH(QPoint, expectedShift);

    VMoveWidget window;
    window.resize(200, 100);
    window.move(100, 80);
    // The position is read back instead of taken as (100, 80), so the result does not depend on
    // where the window was really placed.
    const QPoint start = window.frameGeometry().topLeft();
    const QPoint press = start + QPoint(20, 10);

    sendMouse(&window, QEvent::MouseButtonPress, Qt::MouseButton(button), press);
    if (releaseFirst)
        sendMouse(&window, QEvent::MouseButtonRelease, Qt::MouseButton(button), press);
    // The pointer travels (30, 50) from the press point, and a left drag must shift the window by
    // exactly that much.
    sendMouse(&window, QEvent::MouseMove, Qt::MouseButton(button), press + QPoint(30, 50));

    QCOMPARE(window.frameGeometry().topLeft(), start + expectedShift);
}

void TestBaseWidgets::labelClicks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left press") << int(QEvent::MouseButtonPress) << int(Qt::LeftButton) << 1;
    QTest::newRow("right press") << int(QEvent::MouseButtonPress) << int(Qt::RightButton) << 0;
    // The first press of a double click already counts as a click, so the double-click event
    // itself must add none.
    QTest::newRow("second press of a double click") << int(QEvent::MouseButtonDblClick)
                                                    << int(Qt::LeftButton) << 0;
}

void TestBaseWidgets::labelClicks()
{
    QFETCH(int, type);
    QFETCH(int, button);
    QFETCH(int, clicks);
    QWidget parent;
    auto* label = new VLabel(&parent);
    QSignalSpy spy(label, &VLabel::clicked);
    // sendMouse() expects a global position and maps it back, so the label receives (2, 2), a
    // point inside it.
    sendMouse(label, QEvent::Type(type), Qt::MouseButton(button), label->mapToGlobal(QPoint(2, 2)));
    QCOMPARE(spy.count(), clicks);
}

void TestBaseWidgets::roleMaps()
{
    VLabel label;
    VToolButton button;
    QVERIFY(!label.data(258).isValid());
    QVERIFY(!button.data(258).isValid());
    label.setData(258, QStringLiteral("qx0000003"));
    // A second value under the same role replaces the first.
    label.setData(258, QStringLiteral("qx0000004"));
    button.setData(259, 7);
    QCOMPARE(label.data(258).toString(), QStringLiteral("qx0000004"));
    QCOMPARE(button.data(259).toInt(), 7);
    // Storing under 259 must not make 258 valid on the button, nor may the label's value for 258
    // show up here.
    QVERIFY(!button.data(258).isValid());
}

void TestBaseWidgets::textSpaces_data()
{
    QTest::addColumn<int>("spaces");
    QTest::addColumn<QString>("shown");
    QTest::newRow("three") << 3 << QStringLiteral("   Rename");
    QTest::newRow("none") << 0 << QStringLiteral("Rename");
    // A negative count acts like zero: the text is neither padded nor cut.
    QTest::newRow("negative") << -4 << QStringLiteral("Rename");
}

void TestBaseWidgets::textSpaces()
{
    QFETCH(int, spaces);
    QFETCH(QString, shown);
    VToolButton button;
    button.setText(QStringLiteral("Rename"), spaces);
    QCOMPARE(button.text(), shown);
}

void TestBaseWidgets::iconModeFollowsState_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("down");
    QTest::addColumn<QColor>("shown");
    // These colours repeat the pixmaps that the test gives the icon for each mode, so the colour
    // found tells which mode was chosen.
    const QColor normal(Qt::red), active(Qt::green), selected(Qt::blue), disabled(Qt::gray);
    QTest::newRow("normal") << true << false << false << false << normal;
    QTest::newRow("checked") << true << true << false << false << active;
    QTest::newRow("hovered") << true << false << true << false << active;
    // Hovered and down are both set here, so the row settles the precedence: the pressed look wins
    // over the hover look.
    QTest::newRow("pressed") << true << false << true << true << selected;
    QTest::newRow("disabled") << false << false << false << false << disabled;
    // Being disabled wins over being checked.
    QTest::newRow("disabled and checked") << false << true << false << false << disabled;
}

void TestBaseWidgets::iconModeFollowsState()
{
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    QFETCH(bool, hovered);
    QFETCH(bool, down);
    QFETCH(QColor, shown);

    QIcon icon;
    // Each mode gets a pixmap of its own. QIcon would otherwise derive a missing mode from another
    // one, and the colours could not tell them apart.
    icon.addPixmap(solid(Qt::red), QIcon::Normal);
    icon.addPixmap(solid(Qt::green), QIcon::Active);
    icon.addPixmap(solid(Qt::blue), QIcon::Selected);
    icon.addPixmap(solid(Qt::gray), QIcon::Disabled);

    ProbeButton button;
    button.setIcon(icon);
    button.setIconSize(QSize(16, 16));
    button.setCheckable(true);
    // Qt ignores setChecked() on a button that is not checkable, so setCheckable() has to come
    // first.
    button.setChecked(checked);
    button.setDown(down);
    // The attribute is set by hand in place of a real pointer over the button, so the row does not
    // depend on where the mouse is.
    button.setAttribute(Qt::WA_UnderMouse, hovered);
    button.setEnabled(enabled);

    QStyleOptionToolButton option;
    button.initStyleOption(&option);
    QCOMPARE(centreColor(option.icon), shown);
    // A null option must be tolerated; the call only has to return.
    button.initStyleOption(nullptr);
}

void TestBaseWidgets::lineEditButtons_data()
{
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("right");
    QTest::newRow("right only") << false << true;
    QTest::newRow("left only") << true << false;
    QTest::newRow("both") << true << true;
}

void TestBaseWidgets::lineEditButtons()
{
    QFETCH(bool, left);
    QFETCH(bool, right);
    VLineEdit edit;
    // Both buttons start without a parent. One handed to the line edit is freed with it; the other
    // remains the test's to delete.
    auto* leftButton = new VToolButton;
    auto* rightButton = new VToolButton;
    for (VToolButton* b : {leftButton, rightButton})
        b->setFixedSize(20, 20);
    if (left)
        edit.setLeftToolButton(leftButton);
    if (right)
        edit.setRightToolButton(rightButton);
    // The layout is inspected after initUI(), which runs once the buttons have been handed over.
    edit.initUI();
    edit.resize(300, 40);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    // The expected margin goes through the same scaling function, so the check holds at other
    // display scales.
    const int margin = CommonFunc::sizeScale(7);
    QCOMPARE(edit.layout()->contentsMargins(), QMargins(margin, margin, margin, margin));
    if (left) {
        QCOMPARE(leftButton->parentWidget(), &edit);
        QCOMPARE(leftButton->x(), margin);
    } else {
        QVERIFY(!leftButton->parentWidget());
        delete leftButton;
    }
    if (right) {
        QCOMPARE(rightButton->parentWidget(), &edit);
        // QRect::right() is the last column inside the rectangle, hence the extra 1: with a width
        // of 300 and a margin of 7 it is 292.
        QCOMPARE(rightButton->geometry().right(), edit.width() - 1 - margin);
    } else {
        QVERIFY(!rightButton->parentWidget());
        delete rightButton;
    }
}

void TestBaseWidgets::widgetActionInContainers()
{
    QMenu menu;
    auto* toolButton = new VToolButton;
    toolButton->setText(QStringLiteral("Open"), 1);
    auto* pushButton = new QPushButton(QStringLiteral("Push"));
    auto* action = new VWidgetAction(&menu);
    action->setPushButton(pushButton);
    action->setToolButton(toolButton);
    // Adding the action makes the menu request its widget, so both buttons must be set before this
    // line.
    menu.addAction(action);

    auto* splitter = qobject_cast<QSplitter*>(toolButton->parentWidget());
    QVERIFY(splitter);
    QCOMPARE(splitter->parentWidget(), &menu);
    // With both buttons set, the tool button is the one used. The push button stays without a
    // parent, so the test has to delete it.
    QVERIFY(!pushButton->parentWidget());
    delete pushButton;

    // Only menus, tool bars, tool buttons and line edits get a widget.
    QWidget plain;
    QVERIFY(!action->requestWidget(&plain));
}

void TestBaseWidgets::listDropPlacement_data()
{
    QTest::addColumn<bool>("fromOther");
    QTest::addColumn<int>("draggedRow");
    QTest::addColumn<int>("dropRow");
    QTest::addColumn<QStringList>("result");
    // Within one list, an item dragged down lands behind its target: the copy gives A, B, C, A,
    // and taking out the original leaves B, C, A. Dragged up, as in the next row, it lands in
    // front.
    QTest::newRow("first onto third") << false << 0 << 2 << QStringList{"B", "C", "A"};
    QTest::newRow("third onto first") << false << 2 << 0 << QStringList{"C", "A", "B"};
    QTest::newRow("onto empty space") << false << 0 << -1 << QStringList{"B", "C", "A"};
    QTest::newRow("from another list below the last")
        << true << 1 << -1 << QStringList{"A", "B", "C", "y"};
    // An item from another list goes in front of the target, here before B; below the last item it
    // is appended.
    QTest::newRow("from another list onto the second")
        << true << 0 << 1 << QStringList{"A", "x", "B", "C"};
}

void TestBaseWidgets::listDropPlacement()
{
    QFETCH(bool, fromOther);
    QFETCH(int, draggedRow);
    QFETCH(int, dropRow);
    QFETCH(QStringList, result);

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* list = new DropList(&window);
    auto* other = new DropList(&window);
    layout->addWidget(list);
    layout->addWidget(other);
    list->addItems({"A", "B", "C"});
    other->addItems({"x", "y"});
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    DropList* source = fromOther ? other : list;
    // The item is kept by pointer because its row can change. In "third onto first" the copy of C
    // at the top pushes the original from row 2 to row 3.
    QListWidgetItem* dragged = source->item(draggedRow);
    source->setCurrentItem(dragged);
    const QPoint pressAt = source->visualItemRect(dragged).center();
    // Item views take mouse input on their viewport, and visualItemRect() is in viewport
    // coordinates too.
    QTest::mousePress(source->viewport(), Qt::LeftButton, {}, pressAt);
    QTest::mouseRelease(source->viewport(), Qt::LeftButton, {}, pressAt);

    // Row -1 stands for a point near the lower edge of the viewport, below the three short items.
    const QPoint dropAt = dropRow >= 0 ? list->visualItemRect(list->item(dropRow)).center()
                                       : QPoint(5, list->viewport()->height() - 3);
    // What a finished drag does: the target inserts copies, the source then
    // takes the dragged item out.
    QMimeData mime;
    // The mime data is empty and no real drag is running, so the event can supply neither the item
    // nor its source; dropFrom() is given the source list instead.
    QDropEvent drop(dropAt, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(list->dropFrom(source, &drop));
    QVERIFY(drop.isAccepted());
    // The action has to remain a move, because that is what tells a drag's source to take its item
    // out.
    QCOMPARE(drop.dropAction(), Qt::MoveAction);
    delete source->takeItem(source->row(dragged));

    QCOMPARE(list->texts(), result);
}

void TestBaseWidgets::treesHaveNoHeader()
{
    FolderTreeWidget folders;
    SelectTreeWidget chooser;
    // isHidden() is used since the trees are never shown: isVisible() would be false whatever the
    // header's setting.
    QVERIFY(folders.header()->isHidden());
    QVERIFY(chooser.header()->isHidden());
}

void TestBaseWidgets::toolItemWidgetCounts()
{
    VToolItemWidget tiles;
    QCOMPARE(tiles.objectName(), QStringLiteral("VToolItemWidget"));
    // A null tile is ignored and does not count.
    tiles.addToolItem(nullptr);
    QCOMPARE(tiles.getItemNum(), 0);
    for (int i = 0; i < 3; ++i) {
        auto* tile = new VToolItem;
        // The ids 10, 11 and 12 differ from the positions, so getting 12 at position 2 shows that
        // look-up goes by order of adding.
        tile->setId(10 + i);
        tiles.addToolItem(tile);
    }
    QCOMPARE(tiles.getItemNum(), 3);
    QCOMPARE(tiles.getToolItem(2)->getId(), 12);
    QVERIFY(!tiles.getToolItem(3));
    QVERIFY(!tiles.getToolItem(-1));
    // The guarded pointer turns null once the tile is destroyed, so the test can watch for that
    // without touching freed memory.
    QPointer<VToolItem> first = tiles.getToolItem(0);
    tiles.clearAllItems();
    QCOMPARE(tiles.getItemNum(), 0);
    QVERIFY(!tiles.getToolItem(0));
    // The count drops at once, but the tile may be deleted later from the event loop, so this
    // check waits while events run.
    QTRY_VERIFY(first.isNull());
}

void TestBaseWidgets::toolItemGreyedOut()
{
    VToolItem tile;
    // The parts are looked up by object name, so renaming one of them in the tile breaks this
    // test.
    const QStringList frames{"ToolAllWidget", "ToolLeftWidget", "ToolRightWidget"};
    const QStringList labels{"ToolNameLabel", "ToolDescribeLabel"};
    tile.setState(0);
    for (const QString& name : frames + labels) {
        QWidget* w = tile.findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->property("disabled").toBool(), true);
    }
    for (const QString& name : frames) {
        QWidget* w = tile.findChild<QWidget*>(name);
        // Greying out must also clear the hover, pressed and normal looks, so that no earlier look
        // stays on.
        for (const char* p : {"pressedmatches", "normalmatches", "hovormatches"})
            QCOMPARE(w->property(p), QVariant(false));
    }
    for (const QString& name : labels)
        QCOMPARE(tile.findChild<QWidget*>(name)->property("pagematches"), QVariant(false));

    // A greyed-out tile takes texts without tool tips, and stays greyed out.
    tile.setName(QStringLiteral("Merge PDF"));
    tile.setDescribe(QStringLiteral("Join files"));
    QCOMPARE(tile.getName(), QStringLiteral("Merge PDF"));
    QVERIFY(tile.findChild<QLabel*>(QStringLiteral("ToolNameLabel"))->toolTip().isEmpty());
    QVERIFY(tile.findChild<QLabel*>(QStringLiteral("ToolDescribeLabel"))->toolTip().isEmpty());
    // State 1 does not bring a greyed-out tile back.
    tile.setState(1);
    QCOMPARE(tile.findChild<QWidget*>(QStringLiteral("ToolAllWidget"))->property("disabled").toBool(), true);
    tile.setName(QStringLiteral("Merge"));
    // The icon label does get the name as its tool tip, unlike the two text labels.
    QCOMPARE(tile.findChild<QLabel*>(QStringLiteral("ToolIconLabel"))->toolTip(), QStringLiteral("Merge"));
}

void TestBaseWidgets::toolItemSignals()
{
    VToolItem tile;
    QSignalSpy clicked(&tile, &VToolItem::clicked);
    QSignalSpy doubleClicked(&tile, &VToolItem::doubleClicked);
    QTest::mouseDClick(&tile, Qt::LeftButton);
    QCOMPARE(doubleClicked.count(), 1);
    // A double click must not be reported as a single click as well.
    QCOMPARE(clicked.count(), 0);
}

// Unlike VLabel, which reacts to the left button alone, this tile counts a press of each of the
// three buttons.
void TestBaseWidgets::toolMoveItemClicks_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void TestBaseWidgets::toolMoveItemClicks()
{
    QFETCH(int, button);
    VToolMoveItemWidget list;
    auto* tile = new VToolMoveItem;
    tile->setName(QStringLiteral("Print"));
    list.addToolItem(tile);
    list.addToolItem(nullptr);
    QCOMPARE(list.count(), 1);
    // The list item carries the tile's name under a role of its own; the name was set before the
    // tile was added.
    QCOMPARE(list.item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("Print"));

    QSignalSpy clicked(tile, &VToolMoveItem::clicked);
    // The press alone must emit the signal; no release is sent.
    QTest::mousePress(tile, Qt::MouseButton(button));
    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(TestBaseWidgets)
#include "tst_basewidgets.moc"
