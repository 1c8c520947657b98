#pragma once

#include <QDrag>

// A drag that carries a pointer to the widget being dragged (not owned).
class VDrag : public QDrag
{
    Q_OBJECT
public:
    explicit VDrag(QWidget* source);

    void setItemWidget(QWidget* widget);
    QWidget* itemWidget() const;

private:
    QWidget* m_itemWidget = nullptr;
};
