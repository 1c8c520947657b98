#pragma once

#include <QLineEdit>

class QHBoxLayout;
class VToolButton;

// A line edit that hosts a tool button at its left end and one at its right
// end. Set the buttons first, then call initUI once.
class VLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit VLineEdit(QWidget* parent = nullptr);

    void setLeftToolButton(VToolButton* button);
    void setRightToolButton(VToolButton* button);
    void initUI();

private:
    VToolButton* m_leftButton = nullptr;
    VToolButton* m_rightButton = nullptr;
    QHBoxLayout* m_layout = nullptr;
};
