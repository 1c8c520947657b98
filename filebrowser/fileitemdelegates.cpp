/*
 * Draws the file pane's items, as cards in a list or as rows in a table, and places the editor
 * used to rename them. Painting and editor placement both take their rectangles from ViewGeometry,
 * so a layout change there reaches both. The confirm and cancel buttons are painted, not widgets,
 * and their hover state is worked out from the cursor while painting, which is why mouse moves
 * repaint the viewport. The source model is looked up once, at construction, and its column count
 * decides whether sync states are shown.
 */
#include "filebrowser/fileitemdelegates.h"

#include "filebrowser/browsertypes.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "filebrowser/imagepreview.h"
#include "filebrowser/renamecheck.h"
#include "filebrowser/viewgeometry.h"
#include "sync/fileitemrole.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>

namespace {

// Design sizes go through this before use; the corner radius of 4 and the line width of 1 stay as
// they are.
constexpr auto s = &ViewGeometry::scaled;

const QColor kLine(QStringLiteral("#E2E8F0"));
const QColor kChecked(QStringLiteral("#F4F9FF"));
const QColor kEditing(QStringLiteral("#d3ebff"));

// Unwraps one proxy level only. The result is null when the view has no model, which the users of
// m_sourceModel test for.
QAbstractItemModel* sourceOf(QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(model))
        return proxy->sourceModel();
    return model;
}

// Centres the icon in its box without stretching it. The pixmap's size is in device pixels, so it
// is divided by the pixel ratio: 96 pixels at ratio 2 show as 48, and in a box 60 wide start 6
// from its left edge.
void drawIcon(QPainter* painter, const QIcon& icon, const QRect& box, const QSize& size)
{
    if (icon.isNull() || box.isEmpty())
        return;
    const QPixmap pix = icon.pixmap(size, QIcon::Normal, QIcon::Off);
    if (pix.isNull())
        return;
    const QSize shown = pix.size() / pix.devicePixelRatio();
    painter->drawPixmap(QRect(box.x() + (box.width() - shown.width()) / 2,
                              box.y() + (box.height() - shown.height()) / 2, shown.width(), shown.height()),
                        pix);
}

} // namespace

// The view must have its model before the delegate is made: m_sourceModel is not looked up again
// here, so a later setModel() would leave the column tests on the old model. The view is also the
// parent and so owns the delegate.
FileItemDelegateBase::FileItemDelegateBase(QAbstractItemView* view, const QString& userId, int previewLimit)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_sourceModel(sourceOf(view))
    , m_userId(userId)
    , m_previewLimit(previewLimit)
{
    // Without tracking, moves arrive only while a mouse button is held, and eventFilter could not
    // follow a plain hover.
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
}

// Repaints the whole widget on a move, since paintEditButtons reads the cursor itself. The view on
// its own repaints when the hovered item changes, not for moves inside one item, such as from
// confirm to cancel.
bool FileItemDelegateBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        if (auto* widget = qobject_cast<QWidget*>(watched))
            widget->update();
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

QWidget* FileItemDelegateBase::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    if (QLineEdit* editor = RenameEditor::create(parent, index))
        return editor;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void FileItemDelegateBase::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (!RenameEditor::isRenaming(index) || !RenameEditor::watch(editor, index, this))
        QStyledItemDelegate::setEditorData(editor, index);
}

void FileItemDelegateBase::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QStyledItemDelegate::setModelData(editor, model, index);
}

// A tool tip takes one of three ways: a preview that was shown ends the event; if show() sets
// fallback, the usual text tip is tried; otherwise the event is reported as unhandled.
bool FileItemDelegateBase::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    bool fallback = false;
    if (ImagePreview::show(event, view, index, m_userId, m_previewLimit, &fallback))
        return true;
    if (fallback)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    return false;
}

void FileItemDelegateBase::paintBackgroundHighLighted(QPainter* painter, const QStyleOptionViewItem& option) const
{
    painter->fillRect(option.rect, kChecked);
}

void FileItemDelegateBase::paintBackgroundBase(QPainter* painter, const QStyleOptionViewItem& option) const
{
    painter->fillRect(option.rect, option.palette.base());
}

void FileItemDelegateBase::paintBackgroundBackground(QPainter* painter, const QStyleOptionViewItem& option) const
{
    painter->fillRect(option.rect, QColor(QStringLiteral("#FFFFFF")));
}

void FileItemDelegateBase::paintBackgroundAlternateBase(QPainter* painter, const QStyleOptionViewItem& option) const
{
    painter->fillRect(option.rect, option.palette.alternateBase());
}

// The check mark belongs to the row and is read from column 0, whichever cell is asked about. A
// model without one gives an invalid variant, which reads as 0, Qt::Unchecked.
bool FileItemDelegateBase::isChecked(const QModelIndex& index)
{
    return index.sibling(index.row(), 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// The boxes are in viewport coordinates, so the global cursor position is mapped there before the
// test.
void FileItemDelegateBase::paintEditButtons(QPainter* painter, const QRect& confirm, const QRect& cancel) const
{
    const QPoint mouse = m_view->viewport()->mapFromGlobal(QCursor::pos());
    const struct {
        QRect box;
        const char* picture;
    } buttons[] = {{confirm, ":/images/Custom/Confirm_normal_32x32.svg"},
                   {cancel, ":/images/Custom/Cancel_normal_32x32.svg"}};
    for (const auto& button : buttons) {
        if (button.box.contains(mouse)) {
            painter->save();
            painter->setPen(Qt::NoPen);
            painter->setBrush(kEditing);
            painter->drawRoundedRect(button.box, 4, 4);
            painter->restore();
        }
        const QIcon icon(QLatin1String(button.picture));
        painter->drawPixmap(button.box, icon.pixmap(button.box.size(), QIcon::Normal, QIcon::On));
    }
}

// Draws just the look of a line edit, in the view's style; the real editor is a child widget
// placed by updateEditorGeometry.
void FileItemDelegateBase::paintEditPanel(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QRect& panel) const
{
    QStyleOptionFrame frame;
    frame.rect = panel;
    frame.palette = option.palette;
    frame.state = QStyle::State_Sunken | QStyle::State_Enabled;
    frame.lineWidth = 1;
    QStyle* style = m_view->style();
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, m_view);
}

void FileItemDelegateBase::paintPicture(QPainter* painter, const QString& resource, const QRect& box,
                                        const QSize& size)
{
    if (resource.isEmpty())
        return;
    QPixmap pix;
    // Rendering an SVG on every repaint is slow, so the result is kept in the application-wide
    // cache, for example under ":/images/Custom/CheckBox_chk.svg@19". Only the width is in the
    // key, so one resource must keep to one shape; the callers here pass squares.
    const QString key = resource + QLatin1Char('@') + QString::number(size.width());
    if (!QPixmapCache::find(key, &pix)) {
        pix = QIcon(resource).pixmap(size).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmapCache::insert(key, pix);
    }
    painter->drawPixmap(box.x() + (box.width() - pix.width()) / 2, box.y() + (box.height() - pix.height()) / 2,
                        pix);
}

// The family is asked for once per process, so a later change of it shows after a restart. The
// size is in pixels and replaces whatever size the base font had.
QFont FileItemDelegateBase::nameFont(const QFont& base) const
{
    static const QString family = ConfigHelper::getFontFamillyName();
    QFont font(base);
    font.setFamily(family);
    font.setWeight(QFont::Normal);
    font.setPixelSize(s(14));
    return font;
}

// ---------------------------------------------------------------- icon view

FileListItemDelegate::FileListItemDelegate(QAbstractItemView* view, const QString& userId)
    : FileItemDelegateBase(view, userId, 400)
{
    if (auto* list = qobject_cast<QListView*>(view)) {
        list->setResizeMode(QListView::Adjust);
        list->setMovement(QListView::Static);
        list->setSpacing(s(12));
    }
}

// Paints in layers: card first, then thumbnail and name, and the marks last so that nothing covers
// them. An unchecked box is drawn only for a hovered or selected item; a checked one stays
// visible.
void FileListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const bool checked = isChecked(index);
    paintBackground(painter, option.rect, index.column(), checked ? QBrush(kChecked) : QBrush(Qt::transparent));
    paintForegroundIconText(painter, option, index);

    const bool marked = checked || (option.state & (QStyle::State_MouseOver | QStyle::State_Selected));
    if (marked) {
        const ViewGeometry::IconItem item = ViewGeometry::iconItem(option.rect);
        const QSize mark(s(19), s(19));
        paintPicture(painter,
                     checked ? QStringLiteral(":/images/Custom/CheckBox_chk.svg")
                             : QStringLiteral(":/images/Custom/CheckBox_unchk.svg"),
                     item.checkBox, mark);
        // The same five-column test as the table's hasStateColumn(); the two must change together
        // if the model's columns do.
        if (m_sourceModel && m_sourceModel->columnCount() == 5)
            paintPicture(painter, syncStatePicture(index.data(ROLE_SYNC_STATE).toInt()), item.syncIcon, mark);
    }
    painter->restore();
}

void FileListItemDelegate::paintBackground(QPainter* painter, const QRect& rect, int, const QBrush& brush) const
{
    painter->save();
    QPen pen(kLine, 1);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(brush);
    // The pen is centred on the outline, so on whole coordinates an antialiased line would blur
    // over two pixels. Half a pixel inwards, the outline of a 100-wide rect runs from 0.5 to 99.5
    // and fills whole pixels.
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter->restore();
}

void FileListItemDelegate::paintForegroundIconText(QPainter* painter, const QStyleOptionViewItem& option,
                                                   const QModelIndex& index) const
{
    const ViewGeometry::IconItem item = ViewGeometry::iconItem(option.rect);
    drawIcon(painter, index.data(Qt::DecorationRole).value<QIcon>(), item.thumbnail, item.thumbnail.size());

    if (!RenameEditor::isRenaming(index)) {
        painter->setFont(nameFont(option.font));
        painter->setPen(QApplication::palette().color(QPalette::WindowText));
        // Metrics come from the painter's current font, so the font is set first. Eliding in the
        // middle keeps the start of the name and its suffix readable.
        const QString text = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(),
                                                               Qt::ElideMiddle, item.name.width());
        painter->drawText(item.name, Qt::AlignCenter, text);
        return;
    }
    painter->fillRect(item.name, m_view->viewport()->palette().base());
    paintBackground(painter, item.name, index.column(), QBrush(kEditing));
    paintEditPanel(painter, option, item.editPanel);
    paintEditButtons(painter, item.confirm, item.cancel);
}

void FileListItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    if (!RenameEditor::isRenaming(index) || option.rect.isEmpty()) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    const ViewGeometry::IconItem item = ViewGeometry::iconItem(option.rect);
    editor->setStyleSheet(
        QStringLiteral("QLineEdit{font-size:%1px;border:1px solid #E2E8F0;border-radius:6px;}").arg(s(14)));
    // setGeometry() is bounded by these limits, so they are set first: those left from an earlier,
    // smaller layout would hold the editor to its old size.
    editor->setMinimumSize(item.editor.size());
    editor->setMaximumSize(item.editor.size());
    editor->setGeometry(item.editor);
}

// -------------------------------------------------------------------- table

FileTableItemDelegate::FileTableItemDelegate(QAbstractItemView* view, const QString& userId)
    : FileItemDelegateBase(view, userId, 300)
{
    if (auto* table = qobject_cast<QTableView*>(view))
        table->horizontalHeader()->setHighlightSections(false);
}

// Index of the last column, 4 for a five-column model, or 0 without a model. It counts the source
// model's columns but is compared with the view's indexes, so a proxy in between must keep the
// same columns.
int FileTableItemDelegate::lastColumn() const
{
    return m_sourceModel ? m_sourceModel->columnCount() - 1 : 0;
}

bool FileTableItemDelegate::hasStateColumn() const
{
    return m_sourceModel && m_sourceModel->columnCount() == 5;
}

// A checked or hovered row is painted whole from each of its cells, so the painter draws outside
// option.rect. With five columns one call draws six cells, five in the loop and then its own, so
// the cell painting should stay cheap.
void FileTableItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (isChecked(index) || (option.state & QStyle::State_MouseOver)) {
        // The whole row lights up, whichever of its cells is painted.
        const QAbstractItemModel* model = index.model();
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = index.sibling(index.row(), column);
            QStyleOptionViewItem cellOption = option;
            cellOption.rect = m_view->visualRect(cell);
            initStyleOption(&cellOption, cell);
            painter->fillRect(cellOption.rect, m_view->viewport()->palette().base());
            paintBackground(painter, cellOption.rect, column, QBrush(kChecked));
            paintForegroundIconText(painter, cellOption, cell);
        }
    }
    QStyleOptionViewItem own = option;
    initStyleOption(&own, index);
    paintForegroundIconText(painter, own, index);
    painter->restore();
}

void FileTableItemDelegate::paintBackground(QPainter* painter, const QRect& rect, int column,
                                            const QBrush& brush) const
{
    painter->fillRect(ViewGeometry::rowBand(rect, column, lastColumn()), brush);
}

void FileTableItemDelegate::paintForegroundIconText(QPainter* painter, const QStyleOptionViewItem& option,
                                                    const QModelIndex& index) const
{
    const QRect r = option.rect;
    const int column = index.column();
    const int contentLeft = r.x() + s(14);
    const QColor textColour = QApplication::palette().color(QPalette::WindowText);
    painter->save();
    if (column == 0) {
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // Without an icon the row has no check box either; nameCell is told, as it also decides
        // where the name starts.
        const ViewGeometry::NameCell cell = ViewGeometry::nameCell(r, !icon.isNull());
        if (!icon.isNull()) {
            drawIcon(painter, icon, cell.iconBox, QSize(s(48), s(48)));
            paintPicture(painter,
                         isChecked(index) ? QStringLiteral(":/images/Custom/Check_22x22.svg")
                                          : QStringLiteral(":/images/Custom/Check_normol_22x22.svg"),
                         cell.checkBox, QSize(s(20), s(20)));
        }
        if (RenameEditor::isRenaming(index)) {
            paintEditPanel(painter, option, cell.editPanel);
            paintEditButtons(painter, cell.confirm, cell.cancel);
        } else {
            painter->setFont(nameFont(option.font));
            painter->setPen(textColour);
            // QRect::right() is one less than the true edge, hence the + 1. With a cell from 0 to
            // 400, a name starting at 100 and s(80) giving 80, the text is cut to 220 of the 300
            // left. A very narrow column makes this negative, which qMax turns into 0.
            const int width = r.right() + 1 - cell.nameStart - s(80);
            const QString text = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(),
                                                                   Qt::ElideMiddle, qMax(0, width));
            painter->drawText(QRect(cell.nameStart, r.y(), r.right() + 1 - cell.nameStart, r.height()),
                              int(option.displayAlignment), text);
        }
    } else {
        if (column == 1 && hasStateColumn())
            drawIcon(painter, index.data(Qt::DecorationRole).value<QIcon>(), ViewGeometry::stateIconBox(r),
                     QSize(s(20), s(20)));
        // Text starts two insets in. At scale 1, a cell at x 100 and 150 wide has contentLeft 114,
        // so the text area runs from 128 over 122 pixels to the cell's edge at 250; in the last
        // column it ends 64 earlier.
        QRect textRect(contentLeft + s(14), r.y(), r.right() + 1 - contentLeft - s(14), r.height());
        if (column == lastColumn())
            textRect.setRight(textRect.right() - s(64));
        painter->setPen(textColour);
        const QString text = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(),
                                                               Qt::ElideMiddle, r.width());
        painter->drawText(textRect, int(option.displayAlignment), text);
    }
    // Row lines: below every row, and above the first.
    painter->setPen(QPen(kLine, 1));
    // Uses the same band as paintBackground, so the lines end where the row's fill does.
    const QRect band = ViewGeometry::rowBand(r, column, lastColumn());
    painter->drawLine(band.left(), r.bottom(), band.right(), r.bottom());
    if (index.row() == 0)
        painter->drawLine(band.left(), r.top(), band.right(), r.top());
    painter->restore();
}

// Although const, this drops the view's selection before a rename in column 0, so handlers of
// selection changes can run before the editor exists.
QWidget* FileTableItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    if (index.column() != 0)
        return QStyledItemDelegate::createEditor(parent, option, index);
    if (RenameEditor::isRenaming(index))
        m_view->clearSelection();
    return FileItemDelegateBase::createEditor(parent, option, index);
}

void FileTableItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const
{
    if (index.column() != 0 || !RenameEditor::isRenaming(index) || option.rect.isEmpty()) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    const ViewGeometry::NameCell cell = ViewGeometry::nameCell(option.rect, true);
    // arg() fills both places marked %2, so s(40) becomes the minimum and the maximum height.
    editor->setStyleSheet(QStringLiteral("QLineEdit{font-size:%1px;min-height:%2px;max-height:%2px;"
                                         "border:1px solid #E2E8F0;border-radius:6px;}")
                              .arg(s(14))
                              .arg(s(40)));
    editor->setMinimumSize(cell.editor.size());
    editor->setMaximumSize(cell.editor.size());
    editor->setGeometry(cell.editor);
}
