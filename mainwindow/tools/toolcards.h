#pragma once

#include "library/toolcatalogue.h"

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>

class QLabel;
class QListView;
class QStandardItem;
class QStandardItemModel;
class QVBoxLayout;

// The tool cards the tools page and the strip's More menu share: the item
// roles, the groups by tool type, the two card delegates and the list
// heights that let the whole page scroll as one.
namespace ToolCards {

enum Role {
    ROLE_TOOL_ID = Qt::UserRole + 101,
    ROLE_DESCRIBE = Qt::UserRole + 102,
    ROLE_TILE_COLOUR = Qt::UserRole + 103,
    ROLE_IMAGE = Qt::UserRole + 104,
};

// The group types in page order, and their English titles.
const QList<int>& groupTypes();
QString groupTitle(int toolType); // translated

struct Group {
    int toolType = 0;
    QLabel* title = nullptr;
    QListView* view = nullptr;
    QStandardItemModel* model = nullptr;
};

// How one kind of group looks and sizes.
struct GroupStyle {
    QString fontFamily;
    int titlePadding = 20; // reference pixels
    QSize grid; // pixels, the list's grid
    int spacingAfter = 0; // pixels after the list
    int fallbackItemWidth = 285; // reference pixels, for a grid without width
    bool compact = false; // the More menu's compact cards
    // Heights follow the list's width as it changes. The More menu sizes
    // its lists itself each time it opens, so there they do not.
    bool followWidth = true;
};

QStandardItem* makeCard(const VToolItemData& tool);
// The tool's picture, null when it has none or it does not decode.
QPixmap pictureOf(const VToolItemData& tool);

// Fits a list's height to all its items (no scroll bar of its own).
void fitListHeight(QListView* view, int fallbackItemWidth);

// Emits `picked` with a card's tool id once per click; a double click (two
// clicks and a double-click in the view's signals) counts once.
class CardClicks : public QObject
{
    Q_OBJECT
public:
    explicit CardClicks(QListView* view);

signals:
    void picked(int toolId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onClicked(const QModelIndex& index);
    QWidget* m_viewport;
    bool m_inDoubleClick = false;
};

// Empties `content` (deleting its widgets), then builds one group per type
// that has tools, in page order, each sized with fitListHeight; ends with
// a stretch. onPicked gets the tool id of a chosen card.
QList<Group> buildGroups(QVBoxLayout* content, QWidget* contentWidget, const QList<VToolItemData>& tools,
                         const GroupStyle& style, const std::function<void(int)>& onPicked);

// Group titles and card texts in the current language; cards with an id
// below minId keep their texts.
void retranslate(const QList<Group>& groups, int minId);

// The tools page's card: tile with the picture, name and description.
class CardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The More menu's card: picture and name on one line.
class CompactCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace ToolCards
