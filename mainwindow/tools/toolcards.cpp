/*
 * Builds the tool pages' content: for each group of tools a title label and a list view of cards,
 * stacked in one layout. buildGroups empties the layout, creates a group when its first tool turns
 * up and fills its model through makeCard; the delegates then paint the cards from the item roles
 * alone. The lists do not scroll, so fitListHeight must run whenever the rows change, and with
 * followWidth also when the width does. CardClicks turns a click into a tool id for the caller's
 * callback. retranslate later rewrites the texts in place, using the same Group pointers.
 */
#include "mainwindow/tools/toolcards.h"

#include "core/commonfunc.h"
#include "core/helper.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLayoutItem>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace ToolCards {

namespace {

// Converts a design length to a screen length. Values that skip it, such as the shadow insets in
// the painters, are plain pixels.
int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// Runs parallel to groupTypes(): the position there picks the title here, so both lists must be
// changed together. The macro only marks the words for translation; groupTitle looks them up with
// the same context, "ToolCards".
const char* const kTitles[] = {
    QT_TRANSLATE_NOOP("ToolCards", "Convert"),
    QT_TRANSLATE_NOOP("ToolCards", "Edit"),
    QT_TRANSLATE_NOOP("ToolCards", "Utilities"),
};

// Runs fitListHeight whenever the list's viewport changes size.
class ViewportWatch : public QObject
{
public:
    // The view is the parent, so the watcher lives exactly as long as the list it measures and
    // nobody has to keep a pointer to it.
    ViewportWatch(QListView* view, int fallbackItemWidth)
        : QObject(view)
        , m_view(view)
        , m_viewport(view->viewport())
        , m_fallback(fallbackItemWidth)
    {
        m_viewport->installEventFilter(this);
    }

protected:
    // Fitting changes the height and so causes another resize, but it ends there: with the scroll
    // bars off the width stays the same, the same height comes out, and setting it again changes
    // nothing. The event is passed on, since the view needs it as well.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Not m_view->viewport(): the viewport still has events while the
        // view, its parent, is being destroyed and is no longer a list.
        if (watched == m_viewport && event->type() == QEvent::Resize)
            fitListHeight(m_view, m_fallback);
        return QObject::eventFilter(watched, event);
    }

private:
    QListView* m_view;
    QWidget* m_viewport;
    int m_fallback;
};

QColor hoverBorder(const QStyleOptionViewItem& option)
{
    return QColor(option.state & QStyle::State_MouseOver ? QStringLiteral("#2473F6") : QStringLiteral("#E2E8F0"));
}

// The size is set in pixels, through the same scaling as the card's own measures, so that text and
// card grow together. The family comes from the view.
QFont sizedFont(const QStyleOptionViewItem& option, int pixels)
{
    QFont font = option.font;
    font.setWeight(QFont::Normal);
    font.setPixelSize(s(pixels));
    return font;
}

// Model, delegate, watcher and click filter are all children of the view, so deleting the view and
// the label removes the whole group. buildGroups relies on this when it clears the layout.
Group createGroup(QVBoxLayout* content, QWidget* contentWidget, int toolType, const GroupStyle& style,
                  const std::function<void(int)>& onPicked)
{
    Group group;
    group.toolType = toolType;
    group.title = new QLabel(groupTitle(toolType), contentWidget);
    group.title->setStyleSheet(
        QStringLiteral("QLabel{color: #333333; background: transparent; font: normal %1px '%2';"
                       "padding-top:%3px;padding-bottom:%3px;}")
            .arg(s(21))
            .arg(style.fontFamily)
            .arg(s(style.titlePadding)));
    content->addWidget(group.title);

    auto* view = new QListView(contentWidget);
    view->setViewMode(QListView::IconMode);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    view->setResizeMode(QListView::Adjust);
    view->setUniformItemSizes(true);
    view->setMouseTracking(true);
    view->setGridSize(style.grid);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setMovement(QListView::Static);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->viewport()->setAutoFillBackground(false);
    view->setContentsMargins(0, 0, 0, 0);
    view->setStyleSheet(QStringLiteral("QListView{border:0px; }"));
    // The list shows all its lines at once and leaves scrolling to whatever surrounds it. If the
    // height were not fitted, the lower cards would be out of reach.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    group.view = view;

    group.model = new QStandardItemModel(view);
    view->setModel(group.model);
    if (style.compact)
        view->setItemDelegate(new CompactCardDelegate(view));
    else
        view->setItemDelegate(new CardDelegate(view));

    const int fallback = style.fallbackItemWidth;
    // Captures plain values because the connections outlive this call and its style reference.
    // With view as their context, they end when the view is deleted.
    const auto fit = [view, fallback] { fitListHeight(view, fallback); };
    QObject::connect(group.model, &QAbstractItemModel::rowsInserted, view, fit);
    QObject::connect(group.model, &QAbstractItemModel::rowsRemoved, view, fit);
    QObject::connect(group.model, &QAbstractItemModel::dataChanged, view, fit);
    // Without followWidth the column count is worked out only when rows or data change, from the
    // width the viewport has at that moment.
    if (style.followWidth)
        new ViewportWatch(view, fallback);

    auto* clicks = new CardClicks(view);
    // The callback is copied into the connection, so the caller's object need not outlive this
    // call. It must hold a function, as calling an empty std::function throws.
    QObject::connect(clicks, &CardClicks::picked, view, [onPicked](int toolId) { onPicked(toolId); });

    content->addWidget(view);
    if (style.spacingAfter > 0)
        content->addSpacing(style.spacingAfter);
    return group;
}

} // namespace

QPixmap pictureOf(const VToolItemData& tool)
{
    // Rows written elsewhere may come without a picture.
    if (tool.toolImageBase.isEmpty())
        return QPixmap();
    // The text is read as a base64-encoded PNG. A tool without one yields a null pixmap, which the
    // painters check for.
    return CommonFunc::base64toPix(tool.toolImageBase, QStringLiteral("PNG"));
}

const QList<int>& groupTypes()
{
    // The order is the order on the page. Type 2 is not in the list, so buildGroups shows no tools
    // of that type.
    static const QList<int> types = {0, 1, 3};
    return types;
}

QString groupTitle(int toolType)
{
    // Type 3 stands at position 2 and gives "Utilities"; type 2 is not found, gives -1 and an
    // empty title. The translation is looked up at each call, so it follows the translator
    // installed at that time.
    const int index = groupTypes().indexOf(toolType);
    return index < 0 ? QString() : QCoreApplication::translate("ToolCards", kTitles[index]);
}

// The item belongs to the caller until a model takes it with appendRow. All roles are set before
// that, so the rowsInserted signal already finds a complete card.
QStandardItem* makeCard(const VToolItemData& tool)
{
    const QPixmap image = pictureOf(tool);
    auto* item = new QStandardItem;
    item->setData(tool.id, ROLE_TOOL_ID);
    item->setData(tool.toolName, Qt::DisplayRole);
    item->setData(tool.toolDesc, ROLE_DESCRIBE);
    item->setData(QIcon(image), Qt::DecorationRole);
    // The picture is stored both as an icon and as a pixmap. The painters take the pixmap first
    // and turn to the icon only when it is null.
    item->setData(image, ROLE_IMAGE);
    item->setData(tool.toolBackColor.isEmpty() ? QStringLiteral("#F5F5F5") : tool.toolBackColor, ROLE_TILE_COLOUR);
    return item;
}

void fitListHeight(QListView* view, int fallbackItemWidth)
{
    if (!view || !view->model())
        return;
    const int rows = view->model()->rowCount();
    // An empty list takes up no height at all, instead of leaving a blank strip under its title.
    if (rows == 0) {
        view->setFixedHeight(0);
        return;
    }
    QSize item = view->gridSize();
    // Without a grid the first card's size stands for all of them, which fits because both
    // delegates give one size whatever the index.
    if (!item.isValid()) {
        QStyleOptionViewItem option;
        option.rect = view->viewport()->rect();
        option.font = view->font();
        if (QAbstractItemDelegate* delegate = view->itemDelegate())
            item = delegate->sizeHint(option, view->model()->index(0, 0));
    }
    // Keeps the division below from meeting a zero or negative width.
    if (item.width() < 1)
        item.setWidth(s(fallbackItemWidth));
    // A viewport narrower than one card, as it can be before the first layout, still counts as one
    // column.
    const int columns = qMax(1, view->viewport()->width() / item.width());
    // Rounds up so that a part-filled line gets its full height. A viewport 900 wide with cells of
    // 285 by 122 has 3 columns; 7 cards give (7 + 2) / 3 = 3 lines and a height of 3 * 122 + 4 =
    // 370.
    const int lines = (rows + columns - 1) / columns;
    view->setFixedHeight(item.height() * lines + 4);
}

CardClicks::CardClicks(QListView* view)
    : QObject(view)
    , m_viewport(view->viewport())
{
    m_viewport->installEventFilter(this);
    connect(view, &QAbstractItemView::clicked, this, &CardClicks::onClicked);
    // The view's doubleClicked is left alone on purpose: a double click has
    // already asked for the tool with its first click.
}

bool CardClicks::eventFilter(QObject* watched, QEvent* event)
{
    // Not the view's viewport(): the viewport still has events while the
    // view, its parent, is being destroyed and is no longer a scroll area.
    if (watched == m_viewport) {
        // A double click arrives as press, release, double click, release. The flag set here marks
        // the second release. A plain press clears it, in case that release fell outside a card
        // and no click came to use it up.
        if (event->type() == QEvent::MouseButtonDblClick)
            m_inDoubleClick = true;
        else if (event->type() == QEvent::MouseButtonPress)
            m_inDoubleClick = false;
    }
    return QObject::eventFilter(watched, event);
}

void CardClicks::onClicked(const QModelIndex& index)
{
    // The release that ends a double click reports a second click.
    if (m_inDoubleClick) {
        // Used up by this one click, so the next single click is reported again.
        m_inDoubleClick = false;
        return;
    }
    emit picked(index.data(ROLE_TOOL_ID).toInt());
}

// Can be called again to rebuild the page. Everything in the layout is deleted first, so Group
// values from an earlier call hold dangling pointers and must be replaced by the returned list.
QList<Group> buildGroups(QVBoxLayout* content, QWidget* contentWidget, const QList<VToolItemData>& tools,
                         const GroupStyle& style, const std::function<void(int)>& onPicked)
{
    // Taking from the front until nothing is left also removes the spacings and the final stretch.
    // Those have no widget, and deleting the null pointer does nothing.
    while (QLayoutItem* item = content->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QList<Group> groups;
    for (int type : groupTypes()) {
        Group group;
        for (const VToolItemData& tool : tools) {
            if (tool.toolType != type)
                continue;
            // The group is made only when its first tool turns up, so a type without tools leaves
            // neither title nor gap. Inside a group the tools keep the order of the given list.
            if (!group.model)
                group = createGroup(content, contentWidget, type, style, onPicked);
            group.model->appendRow(makeCard(tool));
        }
        if (group.model) {
            fitListHeight(group.view, style.fallbackItemWidth);
            groups << group;
        }
    }
    // Takes the spare height at the bottom, so the groups stay together at the top of a tall page.
    content->addStretch();
    return groups;
}

// Changes texts only; cards, order and ids stay. The new language's translator has to be installed
// before the call, and the groups must come from the latest buildGroups.
void retranslate(const QList<Group>& groups, int minId)
{
    for (const Group& group : groups) {
        group.title->setText(groupTitle(group.toolType));
        for (int row = 0; row < group.model->rowCount(); ++row) {
            QStandardItem* item = group.model->item(row);
            const int id = item->data(ROLE_TOOL_ID).toInt();
            // Tools with an id below minId keep the name and description they were built with.
            if (id < minId)
                continue;
            QString name;
            QString describe;
            Helper::getToolNameAndDescribeById(id, name, describe);
            // Setting the data makes the model emit dataChanged, which repaints the card and runs
            // the height fit again, so no update call is needed.
            item->setData(name, Qt::DisplayRole);
            item->setData(describe, ROLE_DESCRIBE);
        }
    }
}

// ------------------------------------------------------------ page card

QSize CardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(s(285), s(122));
}

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // One painter serves all cells of the list. Without the matching restore, this card's pen,
    // brush and font would carry over into the next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect r = option.rect;
    const QRectF card = QRectF(r).adjusted(10, 10, -10, -10);

    painter->setPen(Qt::NoPen);
    // The shadow is three almost transparent layers, from wide to narrow, each starting lower than
    // the one before. The last is as large as the card but 2 pixels lower, so it shows along the
    // bottom edge.
    painter->setBrush(QColor(0, 0, 0, 1));
    painter->drawRoundedRect(QRectF(r.x() + 4, r.y() + 4, r.width() - 8, r.height() - 8), 8.9, 8.9);
    painter->setBrush(QColor(0, 0, 0, 2));
    painter->drawRoundedRect(QRectF(r.x() + 7, r.y() + 8, r.width() - 14, r.height() - 14), 8.45, 8.45);
    painter->drawRoundedRect(QRectF(r.x() + 10, r.y() + 12, r.width() - 20, r.height() - 20), 8, 8);

    painter->setBrush(QColor(QStringLiteral("#FFFFFF")));
    painter->drawRoundedRect(card, 8, 8);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(hoverBorder(option), 1));
    painter->drawRoundedRect(card, 8, 8);

    const QRectF tile(card.left() + s(16), card.top() + s(16), s(72), s(72));
    QString colour = index.data(ROLE_TILE_COLOUR).toString();
    painter->setPen(Qt::NoPen);
    // makeCard always stores a colour; this default serves rows that reached the model in another
    // way.
    painter->setBrush(QColor(colour.isEmpty() ? QStringLiteral("#F0F0F0") : colour));
    painter->drawRoundedRect(tile, 12, 12);

    const int side = s(44);
    const QRect image(int(tile.center().x() - side / 2.0), int(tile.center().y() - side / 2.0), side, side);
    const QPixmap pixmap = index.data(ROLE_IMAGE).value<QPixmap>();
    if (!pixmap.isNull()) {
        // The picture is stretched to the square, whatever its own proportions are.
        painter->drawPixmap(image, pixmap);
    } else {
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull())
            icon.paint(painter, image, Qt::AlignCenter);
    }

    const QFont nameFont = sizedFont(option, 16);
    const int left = int(tile.right()) + s(16);
    // For a cell 285 wide at x = 0, unscaled, the card spans 10 to 275 and the tile 26 to 98. The
    // text then runs from 98 + 16 = 114 to 275 - 16 - 1 = 258, which leaves 144 pixels. In a very
    // narrow cell qMax stops the width at zero.
    const int right = int(card.right()) - s(16) - 1;
    const QFontMetrics nameMetrics(nameFont);
    const QRect nameLine(left, int(tile.top()), qMax(0, right - left), nameMetrics.height());
    painter->setFont(nameFont);
    painter->setPen(QColor(QStringLiteral("#000000")));
    painter->drawText(nameLine, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, nameLine.width()));

    const QFont describeFont = sizedFont(option, 11);
    const int top = nameLine.bottom() + s(8);
    const int bottom = int(card.bottom()) - s(16) - 2;
    painter->setFont(describeFont);
    painter->setPen(QColor(QStringLiteral("#666666")));
    // The description wraps within the space left under the name. Lines beyond it are cut off at
    // the rectangle's edge without an ellipsis, unlike the name.
    painter->drawText(QRect(left, top, nameLine.width(), qMax(0, bottom - top)),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, index.data(ROLE_DESCRIBE).toString());
    painter->restore();
}

// ------------------------------------------------------------ menu card

QSize CompactCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(s(190), s(54));
}

void CompactCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect r = option.rect;
    const int x1 = r.left();
    const int y1 = r.top();
    // QRect's right() and bottom() are the last pixels inside, one less than left plus width: a
    // cell 190 wide at 0 gives x2 = 189. The sums below add 1 where they need the full width.
    const int x2 = r.right();
    const int y2 = r.bottom();

    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(QStringLiteral("#FFFFFF")));
    painter->drawRoundedRect(QRectF(x1 + 1.5, y1 + 1.5, x2 - x1 - 3, y2 - y1 - 3), 3, 3);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(hoverBorder(option), 1));
    // The half pixel puts the middle of the one-pixel pen on a pixel's centre, so antialiasing
    // does not smear the line over two.
    painter->drawRoundedRect(QRectF(x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1), 4, 4);

    QPixmap image = index.data(ROLE_IMAGE).value<QPixmap>();
    if (image.isNull()) {
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // Asked for larger than it is drawn, so that the picture is scaled down and not up.
        if (!icon.isNull())
            image = icon.pixmap(s(64), s(64));
    }
    // Defined outside the test because the text position needs it too: a card without a picture
    // keeps the gap, and the names stay aligned.
    const int side = s(29);
    if (!image.isNull())
        painter->drawPixmap(QRect(x1 + s(16), y1 + (y2 - y1 - side + 1) / 2, side, side), image);

    const QFont font = sizedFont(option, 16);
    const QFontMetrics metrics(font);
    const int t = x1 + s(16) + side + s(6) - 1;
    // Unscaled, in a cell 190 wide at x = 0, the text starts at 16 + 29 + 6 - 1 = 50 and has 189 +
    // 1 - 16 - 50 = 124 pixels. If nothing is left, a width of 50 is used, so some of the name is
    // still drawn.
    int width = x2 + 1 - s(16) - t;
    if (width < 1)
        width = 50;
    const int top = y1 + (y2 - y1 - metrics.height() - 2) / 2;
    painter->setFont(font);
    painter->setPen(QColor(QStringLiteral("#2C3545")));
    painter->drawText(QRect(t, top, width, metrics.height() + 2), Qt::AlignLeft | Qt::AlignTop,
                      metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    painter->restore();
}

} // namespace ToolCards
