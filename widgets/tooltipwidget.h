#pragma once

#include "widgets/vwidget.h"

#include <QString>

class QCloseEvent;
class QHideEvent;
class QShowEvent;
class QHBoxLayout;
class QLabel;
class QPixmap;
class QTimer;

// The program's toast: a dark, translucent, rounded tool window centred on
// the screen with an icon and one line of coloured rich text. It closes
// after the time its caller gives; without a parent it then deletes itself.
class TooltipWidget : public VWidget
{
    Q_OBJECT
public:
    enum IconSet {
        ICON_COMPLETE = 0,
        ICON_ERROR = 1,
        ICON_NO_INTERNET = 2,
        ICON_SYNC = 3,
        ICON_NONE = 4,
    };
    enum ColorSet {
        COLOR_BLUE = 0,
        COLOR_RED = 1,
        COLOR_GREEN = 2,
        COLOR_WHITE = 3,
    };

    explicit TooltipWidget(QWidget* parent = nullptr);

    void setIcon(TooltipWidget::IconSet icon);
    // Sets (append false) or extends (append true) the message, then sizes
    // and centres the toast.
    void setTextColor(TooltipWidget::ColorSet color, const QString& text, bool append);
    // (Re)starts the close timer; the toast closes at its first timeout.
    void setCloseTime(int msec);
    // Sizes the toast to its plain text.
    void adjustWindowSize();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void initUI();
    void initConnect();
    void turnSyncIcon(const QPixmap& picture);

    QHBoxLayout* m_layout = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QString m_plainText;
    QTimer* m_closeTimer = nullptr;
    QTimer* m_syncTimer = nullptr;
    int m_animationStep = 0;
    static constexpr int kSyncTurnMs = 500;
    bool m_syncIcon = false;
};
