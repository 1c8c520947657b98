// The folder-tree delegates, drawn into images: where arrow, icon, name and
// badge land, and in which colours.
#include "core/commonfunc.h"
#include "tests/support/testsupport.h"
#include "tests/widgets/widgetpictures.h"
#include "widgets/foldertreeitemdelegate.h"
#include "widgets/foldertreewidget.h"
#include "widgets/selecttreeitemdelegate.h"
#include "widgets/selecttreewidget.h"

#include <QPainter>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The cases add up parts that were scaled one by one, such as s(10) + s(20). Scaling the sum
// instead could differ by a rounded pixel.
int s(int px)
{
    return CommonFunc::sizeScale(px);
}

const QColor white(Qt::white);
// Both roles lie above Qt::UserRole, which is 256, and must be the numbers under which the
// delegates read the item's data.
const int idRole = 258;
const int appLoginRole = 266;

// Larger than the drawn icon at normal scales, so the delegate has to scale it. One flat colour
// survives scaling, which lets the cases find the icon's edges by exact comparison.
QPixmap solidIcon(const QColor& color)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(color);
    return pixmap;
}

// The tolerance holds for each channel on its own, not for their sum, and alpha is ignored.
bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Left-most and right-most x of pixels matching, or -1.
QPair<int, int> spanOf(const QImage& image, const std::function<bool(const QColor&)>& match)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // One match is enough for a column, and the break leaves only the inner loop. Both
            // ends are inclusive, so a 16 px wide icon at 10 gives 10 and 25. Gaps in between do
            // not show.
            if (match(image.pixelColor(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// A picture drawn the way the delegate draws it, on white.
QImage onWhite(const QPixmap& pixmap, int side)
{
    // The format must be the one render() uses, because QImage counts images of different formats
    // as unequal. The render hints matter as well, since the comparison is exact.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, pixmap);
    return image;
}

QPixmap scaled(const QString& path, int side)
{
    return QPixmap(path).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// One tree with its delegate, and rows rendered through the delegate.
struct Fixture {
    // Picks one of two matching pairs: the chooser flag selects the SelectTree classes, otherwise
    // the FolderTree ones are used. The cases can then treat both alike through the Qt base
    // classes.
    explicit Fixture(bool chooser)
        : chooser(chooser)
    {
        // The two branches have unrelated pointer types to the compiler, so both are cast to the
        // common base.
        tree.reset(chooser ? static_cast<QTreeWidget*>(new SelectTreeWidget)
                           : static_cast<QTreeWidget*>(new FolderTreeWidget));
        tree->setColumnCount(2);
        // The tree is the delegate's parent and deletes it; setItemDelegate() does not take
        // ownership.
        delegate = chooser ? static_cast<QStyledItemDelegate*>(new SelectTreeItemDelegate(tree.get()))
                           : static_cast<QStyledItemDelegate*>(new FolderTreeItemDelegate(tree.get()));
        tree->setItemDelegate(delegate);
        tree->resize(s(600), s(500));
        tree->show();
        // Only recorded here, because a QVERIFY would leave just this constructor and the case
        // would go on. Cases that depend on it check it themselves.
        exposed = QTest::qWaitForWindowExposed(tree.get());
    }
    // Without a parent the item goes to the top level. Either way it is appended and belongs to
    // the tree.
    QTreeWidgetItem* add(QTreeWidgetItem* parent, const QString& name, const QVariant& icon = QVariant())
    {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree.get());
        item->setText(0, name);
        // An invalid variant leaves the decoration unset. A variant holding an empty icon is valid
        // and is stored, which is a different case for the delegate.
        if (icon.isValid())
            item->setData(0, Qt::DecorationRole, icon);
        return item;
    }
    // Climbs to the top level and builds the index on the way back, since the model wants the
    // parent's index for each step. The column applies to the item itself only; parents are taken
    // in column 0, where their children hang.
    QModelIndex indexOf(QTreeWidgetItem* item, int column = 0) const
    {
        QTreeWidgetItem* parent = item->parent();
        const int row = parent ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
        const QModelIndex parentIndex = parent ? indexOf(parent) : QModelIndex();
        return tree->model()->index(row, column, parentIndex);
    }
    // Calls paint() directly instead of grabbing the view, so a case can force open, hovered or
    // selected without bringing the tree into that state. The row is drawn at y = 0 on white, and
    // what stays white was not painted over with another colour.
    QImage render(const QModelIndex& index, QStyle::State extra = {}, bool fullRow = true) const
    {
        // As wide as the viewport, because positions at the right edge, such as the badge, are
        // checked against that width.
        QImage image(tree->viewport()->width(), rowHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(white);
        QPainter painter(&image);
        painter.setFont(tree->font());
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, image.width(), rowHeight);
        option.state = QStyle::State_Enabled | extra;
        option.showDecorationSelected = fullRow;
        option.font = tree->font();
        option.palette = tree->palette();
        delegate->paint(&painter, option, index);
        return image;
    }
    // calculateTextStartX() is called on the concrete class, so the pointer is cast back according
    // to the same flag that chose it.
    int startX(const QModelIndex& index) const
    {
        QStyleOptionViewItem option;
        if (chooser)
            return static_cast<SelectTreeItemDelegate*>(delegate)->calculateTextStartX(index, option);
        return static_cast<FolderTreeItemDelegate*>(delegate)->calculateTextStartX(index, option);
    }
    int width() const { return tree->viewport()->width(); }

    bool chooser;
    bool exposed = false;
    std::unique_ptr<QTreeWidget> tree;
    // Owned by the tree, not by the fixture.
    QStyledItemDelegate* delegate = nullptr;
    const int rowHeight = s(42);
};

// Accepts dark, nearly grey pixels: red below 200 and the other channels within 40 of it. #424242
// passes; white and the red test icon fail on red. The selected colour #2473F6 fails too, with
// blue 210 above red, so this works only for names in the normal colour.
bool isText(const QColor& c)
{
    return c.red() < 200 && near(c, QColor(c.red(), c.red(), c.red()), 40);
}

} // namespace

// Each case takes a chooser column, so both delegates are held to the same layout and colours
// except where a row says otherwise.
class TestTreeDelegates : public QObject
{
    Q_OBJECT
private slots:
    void iconAndNameFollowDepth_data();
    void iconAndNameFollowDepth();
    void arrowsByChildrenAndState_data();
    void arrowsByChildrenAndState();
    void fallbackIcon_data();
    void fallbackIcon();
    void nameCutToFit_data();
    void nameCutToFit();
    void badgeByAppLogin_data();
    void badgeByAppLogin();
    void rowColours_data();
    void rowColours();
    void drawsNothingElse_data();
    void drawsNothingElse();
};

void TestTreeDelegates::iconAndNameFollowDepth_data()
{
    QTest::addColumn<bool>("chooser");
    QTest::addColumn<int>("depth");
    for (bool chooser : {false, true}) {
        const char* name = chooser ? "chooser" : "panel";
        QTest::addRow("%s top level", name) << chooser << 0;
        QTest::addRow("%s three down", name) << chooser << 3;
    }
}

void TestTreeDelegates::iconAndNameFollowDepth()
{
    QFETCH(bool, chooser);
    QFETCH(int, depth);
    Fixture f(chooser);
    QTreeWidgetItem* item = f.add(nullptr, QStringLiteral("Top"));
    // Every new item becomes the child of the one before, so the loop ends with the item at the
    // wanted depth.
    for (int d = 0; d < depth; ++d)
        item = f.add(item, QStringLiteral("Level"));
    item->setData(0, Qt::DecorationRole, solidIcon(Qt::red));
    item->setText(0, QStringLiteral("Folder name"));
    const QModelIndex index = f.indexOf(item);

    // Each level moves the content by s(20): at scale 1, depth 0 starts at 10 and depth 3 at 70.
    const int x = s(10) + depth * s(20);
    QCOMPARE(f.startX(index), x);
    // An invalid index has no place in the tree and gives 0, without even the left margin.
    QCOMPARE(f.startX(QModelIndex()), 0);

    const QImage image = f.render(index);
    const auto icon = spanOf(image, [](const QColor& c) { return c == QColor(Qt::red); });
    QCOMPARE(icon.first, x);
    // The span's end is inclusive, hence the minus one.
    QCOMPARE(icon.second, x + s(16) - 1);
    // The icon is centred in the row: at scale 1 its top is at (42 - 16) / 2 = 13.
    QCOMPARE(image.pixelColor(x, (f.rowHeight - s(16)) / 2), QColor(Qt::red));

    // Cuts away the icon and what lies left of it, so positions below count from the icon's right
    // edge and nothing further left can be taken for text.
    const QImage text = image.copy(x + s(16), 0, image.width() - x - s(16), image.height());
    const auto name = spanOf(text, isText);
    QVERIFY(name.first >= s(10));
    // A few pixels of slack, because a letter need not start right at its origin and its pale edge
    // pixels do not count as text.
    QVERIFY2(name.first <= s(10) + 3, qPrintable(QString::number(name.first)));
}

void TestTreeDelegates::arrowsByChildrenAndState_data()
{
    QTest::addColumn<bool>("chooser");
    QTest::addColumn<bool>("children");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("arrow");
    for (bool chooser : {false, true}) {
        const char* name = chooser ? "chooser" : "panel";
        QTest::addRow("%s collapsed", name) << chooser << true << false << "arrowRight";
        QTest::addRow("%s expanded", name) << chooser << true << true << "arrowDown";
        // Open is set on purpose: the state alone must not produce an arrow when there is nothing
        // to expand.
        QTest::addRow("%s no children", name) << chooser << false << true << "";
    }
}

void TestTreeDelegates::arrowsByChildrenAndState()
{
    QFETCH(bool, chooser);
    QFETCH(bool, children);
    QFETCH(bool, open);
    QFETCH(QString, arrow);
    Fixture f(chooser);
    QTreeWidgetItem* parent = f.add(nullptr, QStringLiteral("Top"));
    // Placed one level down to give the arrow room. At top level its left edge would be at 10 - 14
    // - 8 = -12, outside the image.
    QTreeWidgetItem* item = f.add(parent, QStringLiteral("Folder"), solidIcon(Qt::red));
    if (children)
        f.add(item, QStringLiteral("Child"));

    // The item in the tree stays collapsed; the delegate learns of the open state from the option
    // only.
    const QImage image = f.render(f.indexOf(item), open ? QStyle::State_Open : QStyle::State_None);
    const int iconX = s(10) + s(20);
    const int side = s(14);
    // At scale 1 the icon starts at 30, so the arrow's square starts at 30 - 14 - 8 = 8 and,
    // centred, at y = 14.
    const QImage region = image.copy(iconX - side - s(8), (f.rowHeight - side) / 2, side, side);
    if (arrow.isEmpty()) {
        // Takes the region's format, as images of different formats would not compare equal.
        QImage blank(side, side, region.format());
        blank.fill(white);
        QCOMPARE(region, blank);
        return;
    }
    const QString path = QStringLiteral(":/images/MainWindow/FolderWidget/%1.svg").arg(arrow);
    QCOMPARE(region, onWhite(scaled(path, side), side));
}

void TestTreeDelegates::fallbackIcon_data()
{
    QTest::addColumn<bool>("chooser");
    QTest::addColumn<QVariant>("decoration");
    QTest::addColumn<QString>("fallback");
    const QString png = QStringLiteral(":/images/MainWindow/FolderWidget/myFolder.png");
    const QString svg = QStringLiteral(":/images/MainWindow/FolderWidget/myFolder.svg");
    QTest::newRow("panel, no icon") << false << QVariant() << png;
    // A valid variant that holds an empty icon, so checking only whether a decoration is set would
    // not be enough.
    QTest::newRow("panel, null icon") << false << QVariant::fromValue(QIcon()) << png;
    QTest::newRow("chooser, no icon") << true << QVariant() << svg;
    // Here the icon was given a path, but no picture can be had from it. The fallback must depend
    // on the picture, not on the icon object.
    QTest::newRow("chooser, missing picture") << true
                                              << QVariant::fromValue(QIcon(QStringLiteral(":/nothing/here.svg")))
                                              << svg;
}

void TestTreeDelegates::fallbackIcon()
{
    QFETCH(bool, chooser);
    QFETCH(QVariant, decoration);
    QFETCH(QString, fallback);
    Fixture f(chooser);
    QTreeWidgetItem* item = f.add(nullptr, QStringLiteral("Folder"), decoration);
    const QImage image = f.render(f.indexOf(item));
    const int side = s(16);
    const QImage region = image.copy(s(10), (f.rowHeight - side) / 2, side, side);
    QCOMPARE(region, onWhite(scaled(fallback, side), side));
}

void TestTreeDelegates::nameCutToFit_data()
{
    // The reserve is the space at the right edge that the name must leave free. The chooser keeps
    // s(10) more than the panel in both situations.
    QTest::addColumn<bool>("chooser");
    QTest::addColumn<bool>("special");
    QTest::addColumn<int>("reserve");
    QTest::newRow("panel") << false << false << 0;
    QTest::newRow("panel, mobiles folder") << false << true << s(140);
    QTest::newRow("chooser") << true << false << s(10);
    QTest::newRow("chooser, mobiles folder") << true << true << s(150);
}

void TestTreeDelegates::nameCutToFit()
{
    QFETCH(bool, chooser);
    QFETCH(bool, special);
    QFETCH(int, reserve);
    Fixture f(chooser);
    // Far wider than the row, so the name has to be cut in each variant.
    const QString name = QString(200, QLatin1Char('M'));
    QTreeWidgetItem* item = f.add(nullptr, name, solidIcon(Qt::red));
    if (special) {
        item->setData(0, idRole, QStringLiteral("qx0000005"));
        // With neither 0 nor 1 no badge is painted, yet its space stays reserved. Badge text
        // therefore cannot be mistaken for the end of the name.
        item->setData(0, appLoginRole, 2);
    }
    const QImage image = f.render(f.indexOf(item));
    const int textX = s(10) + s(16) + s(10);
    const auto text = spanOf(image, isText);
    QVERIFY(text.second < f.width() - reserve);
    // Cut at the edge, not earlier than one wide letter before it.
    const int letter = QFontMetrics(f.tree->font()).horizontalAdvance(QStringLiteral("M\u2026"));
    // The lower limit catches a name cut too early. Cutting goes by whole letters, so up to one
    // letter with its ellipsis may be missing, plus 2 px for glyph edges.
    QVERIFY2(text.second >= f.width() - reserve - letter - 2,
             qPrintable(QStringLiteral("%1 %2").arg(text.second).arg(f.width() - reserve)));
    QVERIFY(text.first >= textX);

    // A viewport too narrow for any reserve: the name still gets the rest.
    f.tree->resize(textX + s(40), s(200));
    // render() takes its width from the viewport, so the events posted by the resize are handled
    // first.
    QxTest::processPostedEvents();
    const QImage narrow = f.render(f.indexOf(item));
    // At scale 1 the tree is 76 px wide, less than the reserve of 140. spanOf() gives -1 if there
    // is no text, so this also demands that some of the name was drawn.
    QVERIFY(spanOf(narrow, isText).first >= textX);
}

void TestTreeDelegates::badgeByAppLogin_data()
{
    QTest::addColumn<bool>("chooser");
    QTest::addColumn<int>("appLogin");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("fill");
    for (bool chooser : {false, true}) {
        const char* name = chooser ? "chooser" : "panel";
        QTest::addRow("%s, app in use", name) << chooser << 1 << false << QColor(QStringLiteral("#518DF7"));
        QTest::addRow("%s, app not in use", name) << chooser << 0 << false << QColor(QStringLiteral("#F4F9FF"));
        QTest::addRow("%s, app not in use, selected", name)
            << chooser << 0 << true << QColor(QStringLiteral("#D3EBFF"));
        // An invalid colour tells the test to expect no badge at all.
        QTest::addRow("%s, unknown value", name) << chooser << 2 << false << QColor();
    }
}

void TestTreeDelegates::badgeByAppLogin()
{
    QFETCH(bool, chooser);
    QFETCH(int, appLogin);
    QFETCH(bool, selected);
    QFETCH(QColor, fill);
    Fixture f(chooser);
    QVERIFY(f.exposed);
    QTreeWidgetItem* item = f.add(nullptr, QStringLiteral("My Mobiles"), solidIcon(Qt::red));
    // Only an item with this id is a candidate for the badge; the app login value then decides how
    // it looks.
    item->setData(0, idRole, QStringLiteral("qx0000005"));
    item->setData(0, appLoginRole, appLogin);
    const QImage image = f.render(f.indexOf(item), selected ? QStyle::State_Selected : QStyle::State_None);

    // At scale 1 the badge starts 130 px before the right edge and is 120 wide, which leaves 10 px
    // free. With a top of 6 and a height of 30 it is centred in the 42 px row.
    const QRect badge(f.width() - (s(140) - s(10)), s(6), s(140) - 2 * s(10), s(30));
    // Above the centred text, clear of the rounded ends.
    const QPoint inside(badge.left() + s(15), badge.top() + 1);
    // The badge lies on the row's own background, so what shows around it depends on the
    // selection.
    const QColor background = selected ? QColor(QStringLiteral("#F4F9FF")) : white;
    if (!fill.isValid()) {
        QCOMPARE(image.pixelColor(inside), background);
        return;
    }
    QCOMPARE(image.pixelColor(inside), fill);
    // Rounded ends: the badge's corner stays the row's colour; nothing right of it.
    QCOMPARE(image.pixelColor(badge.topLeft()), background);
    // QRect::right() is the last pixel inside. One more pixel is skipped for a smoothed edge.
    QCOMPARE(image.pixelColor(badge.right() + 2, badge.center().y()), background);
    int whitePixels = 0;
    // Leaves out s(15) at both ends, half the badge's height, since the white row shows through
    // beside the rounded corners and would be counted.
    for (int x = badge.left() + s(15); x < badge.right() - s(15); ++x) {
        for (int y = badge.top(); y <= badge.bottom(); ++y)
            whitePixels += image.pixelColor(x, y) == white ? 1 : 0;
    }
    // White text belongs to the app-in-use badge only. The comparison works both ways, so white
    // pixels in the other badges fail as well.
    QCOMPARE(whitePixels > 0, appLogin == 1);
}

void TestTreeDelegates::rowColours_data()
{
    QTest::addColumn<bool>("chooser");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("fullRow");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    const QColor normalText(QStringLiteral("#424242"));
    const QColor selectedText(QStringLiteral("#2473F6"));
    for (bool chooser : {false, true}) {
        const char* name = chooser ? "chooser" : "panel";
        QTest::addRow("%s plain", name) << chooser << 0 << true << white << normalText;
        QTest::addRow("%s selected", name)
            << chooser << int(QStyle::State_Selected) << true << QColor(QStringLiteral("#F4F9FF")) << selectedText;
        QTest::addRow("%s hovered", name)
            << chooser << int(QStyle::State_MouseOver) << true << QColor(QStringLiteral("#F3F6F9")) << normalText;
        // Without the full-row flag the background stays white, but the name still takes the
        // selected colour.
        QTest::addRow("%s selected, decoration not selected", name)
            << chooser << int(QStyle::State_Selected) << false << white << selectedText;
    }
}

void TestTreeDelegates::rowColours()
{
    QFETCH(bool, chooser);
    QFETCH(int, state);
    QFETCH(bool, fullRow);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    Fixture f(chooser);
    // Smoothing can leave thin strokes without a single pixel in the full text colour. Large
    // letters with straight stems have such pixels, so the tight tolerance below can be used.
    QFont big = f.tree->font();
    big.setPixelSize(s(30));
    f.tree->setFont(big);
    QTreeWidgetItem* item = f.add(nullptr, QStringLiteral("HHHH"), solidIcon(Qt::red));
    const QImage image = f.render(f.indexOf(item), QStyle::State(state), fullRow);
    // Two opposite corners, to show that the background reaches from one end of the row to the
    // other.
    QCOMPARE(image.pixelColor(1, 1), background);
    QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), background);
    const auto textSpan = spanOf(image, [&text](const QColor& c) { return near(c, text, 8); });
    // Also fails when no pixel has the expected colour, because the span then starts at -1.
    QVERIFY(textSpan.first > s(10) + s(16));
}

void TestTreeDelegates::drawsNothingElse_data()
{
    QTest::addColumn<bool>("chooser");
    QTest::newRow("panel") << false;
    QTest::newRow("chooser") << true;
}

void TestTreeDelegates::drawsNothingElse()
{
    QFETCH(bool, chooser);
    Fixture f(chooser);
    QTreeWidgetItem* item = f.add(nullptr, QStringLiteral("Folder"), solidIcon(Qt::red));
    // Real text in the second column, so an empty result means that the delegate skips the column
    // and not that there was nothing to draw.
    item->setText(1, QStringLiteral("second column"));
    QImage blank(f.width(), f.rowHeight, QImage::Format_ARGB32_Premultiplied);
    blank.fill(white);
    QCOMPARE(f.render(f.indexOf(item, 1)), blank);
    // For an invalid index not even the selection background may appear.
    QCOMPARE(f.render(QModelIndex(), QStyle::State_Selected), blank);

    // Without its pictures a delegate draws no arrow and no fallback icon.
    {
        MissingWidgetPictures gone;
        // A fresh tree and delegate, created while pictures are missing, so none loaded earlier
        // can be reused.
        Fixture bare(chooser);
        QTreeWidgetItem* parent = bare.add(nullptr, QStringLiteral("Parent"));
        bare.add(parent, QStringLiteral("Child"));
        const QImage image = bare.render(bare.indexOf(parent));
        const auto drawn = spanOf(image, [](const QColor& c) { return c != white; });
        // The first mark of any kind must be the name, which keeps its usual start at 36 at scale
        // 1 although the icon's place is empty. An undrawn name would give -1 and fail.
        QVERIFY(drawn.first >= s(10) + s(16) + s(10));
    }

    // A delegate whose parent is not a tree draws only the background.
    QObject notATree;
    // The delegate accepts any QObject as parent, so painting must cope when there is no tree to
    // ask about the item.
    FolderTreeItemDelegate orphan(&notATree);
    QImage image = blank;
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    // The index is valid and belongs to a real tree, so only the delegate's parent differs from a
    // normal call.
    orphan.paint(&painter, option, f.indexOf(item));
    // The painter has to finish with the image before it is compared.
    painter.end();
    QCOMPARE(image, blank);
}

QTEST_MAIN(TestTreeDelegates)
#include "tst_treedelegates.moc"
