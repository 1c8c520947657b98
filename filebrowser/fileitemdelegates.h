#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemModel;
class QAbstractItemView;

// What both file views' delegates share: they repaint the view on every
// mouse move so hover marks follow the mouse, host the rename editor of the
// one item being renamed, and show local images as a preview tool tip.
class FileItemDelegateBase : public QStyledItemDelegate
{
    Q_OBJECT
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Fills that nothing paints with; kept for callers that want the plain looks.
    void paintBackgroundHighLighted(QPainter* painter, const QStyleOptionViewItem& option) const;
    void paintBackgroundBase(QPainter* painter, const QStyleOptionViewItem& option) const;
    void paintBackgroundBackground(QPainter* painter, const QStyleOptionViewItem& option) const;
    void paintBackgroundAlternateBase(QPainter* painter, const QStyleOptionViewItem& option) const;

protected:
    FileItemDelegateBase(QAbstractItemView* view, const QString& userId, int previewLimit);

    static bool isChecked(const QModelIndex& index);
    // The rename editor's confirm and cancel buttons, filled while the mouse
    // is over them.
    void paintEditButtons(QPainter* painter, const QRect& confirm, const QRect& cancel) const;
    void paintEditPanel(QPainter* painter, const QStyleOptionViewItem& option, const QRect& panel) const;
    static void paintPicture(QPainter* painter, const QString& resource, const QRect& box, const QSize& size);
    QFont nameFont(const QFont& base) const;

    QAbstractItemView* m_view;
    QPointer<QAbstractItemModel> m_sourceModel;
    QString m_userId;
    int m_previewLimit;
};

// Paints a cell of the thumbnail grid: rounded card, thumbnail, name, and
// (under the mouse, selected or checked) the check box and sync state.
class FileListItemDelegate : public FileItemDelegateBase
{
    Q_OBJECT
public:
    FileListItemDelegate(QAbstractItemView* view, const QString& userId);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paintBackground(QPainter* painter, const QRect& rect, int column, const QBrush& brush) const;
    void paintForegroundIconText(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const;
};

// Paints a cell of the table: check box and thumbnail in the name column,
// the state icon, texts, the row highlight band and the row lines.
class FileTableItemDelegate : public FileItemDelegateBase
{
    Q_OBJECT
public:
    FileTableItemDelegate(QAbstractItemView* view, const QString& userId);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paintBackground(QPainter* painter, const QRect& rect, int column, const QBrush& brush) const;
    void paintForegroundIconText(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const;

private:
    int lastColumn() const;
    bool hasStateColumn() const;
};
