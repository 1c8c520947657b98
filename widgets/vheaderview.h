#pragma once

#include <QHeaderView>
#include <QMap>

// A table header that can show a check box in chosen sections and reports
// clicks on it. It takes over every mouse press, so its sections neither
// sort nor resize by mouse.
class VHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit VHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    // true makes the column checkable and unchecked; false makes it plain.
    void setColumnCheckable(int column, bool checkable);
    // Stores any state (0 unchecked, 2 checked, others drawn without a box).
    void setColumnChecked(int column, int state);
    int columnChecked(int column) const { return m_checkStates.value(column); }

signals:
    void columnSectionClicked(int logicalIndex, int checked);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QMap<int, int> m_checkStates;
};
