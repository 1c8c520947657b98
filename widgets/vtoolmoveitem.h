/*
 * Shows an icon and a name, carries an id and reports mouse input by signal.
 */
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

// A compact, clickable tool tile: small icon and name.
class VToolMoveItem : public QWidget
{
    Q_OBJECT
public:
    explicit VToolMoveItem(QWidget* parent = nullptr);

    void setIcon(const QPixmap& pixmap);
    // The name also becomes the tooltip of both labels.
    void setName(const QString& name);
    void setId(int id);
    int getId() const;
    QString getName() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Emitted on the press, not the release. A double click gives this once, for its first press,
    // and then doubleClicked.
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void initUI();

    QHBoxLayout* m_layout = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    int m_id = 0;
};
