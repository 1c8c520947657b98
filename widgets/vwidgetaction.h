#pragma once

#include <QPointer>
#include <QWidgetAction>

class QPushButton;
class VToolButton;

// Lets a menu, tool bar, tool button or line edit show a styled button as
// one of its entries. The button is not owned and is the same object for
// every container: it moves into the one that asked last.
class VWidgetAction : public QWidgetAction
{
    Q_OBJECT
public:
    explicit VWidgetAction(QObject* parent = nullptr);

    void setToolButton(VToolButton* button);
    void setPushButton(QPushButton* button);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    // Guarded: a container that goes away deletes the widget it was given,
    // and with it the button.
    QPointer<VToolButton> m_toolButton;
    QPointer<QPushButton> m_pushButton;
};
