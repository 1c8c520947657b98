#pragma once

#include <QLabel>
#include <QMap>
#include <QVariant>

// A label that reports a left click and carries values by role, like an item.
class VLabel : public QLabel
{
    Q_OBJECT
public:
    explicit VLabel(QWidget* parent = nullptr);

    void setData(int role, const QVariant& value);
    QVariant data(int role) const;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QMap<int, QVariant> m_data;
};
