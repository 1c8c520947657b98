#pragma once

#include <QStyledItemDelegate>

// Paints a captured page in the camera window's list: a grey band with the
// picture, the name below it and a check box in the top-left corner, which
// the mouse and the space bar toggle.
class CameraImageItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CameraImageItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    static QRect getCheckboxRect(const QRect& itemRect);

private:
    void drawBackground(QPainter* painter, const QRect& rect) const;
    void drawImageAndText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void drawCheckbox(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    static bool toggle(QAbstractItemModel* model, const QModelIndex& index);
};
