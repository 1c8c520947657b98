#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;
class VWidget;

// One tool tile: icon on the left, name and description on the right. State
// 1 is the normal tile, 0 greys it out through style-sheet properties (for
// good: nothing clears them); other values are kept without any effect.
class VToolItem : public QWidget
{
    Q_OBJECT
public:
    explicit VToolItem(QWidget* parent = nullptr);

    void setIcon(const QPixmap& pixmap);
    void setName(const QString& name);
    void setDescribe(const QString& describe);
    void setId(int id);
    int getId() const;
    QString getName() const;
    QString getDescribe() const;
    void setState(int state);

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void initUI();

    QGridLayout* m_layout = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_describeLabel = nullptr;
    VWidget* m_allWidget = nullptr;
    VWidget* m_leftWidget = nullptr;
    VWidget* m_rightWidget = nullptr;
    int m_id = 0;
    int m_state = 1;
};
