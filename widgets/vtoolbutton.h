#pragma once

#include <QMap>
#include <QToolButton>
#include <QVariant>

class QStyleOptionToolButton;

// A tool button that carries values by role and shows one picture of its
// icon per state: the style sheet may give the icon separate normal, active
// (hover, checked) and selected (pressed) pictures, and the button shows
// exactly those, untinted by the style.
class VToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit VToolButton(QWidget* parent = nullptr);

    using QToolButton::setText;
    // The text behind `spaces` leading blanks.
    void setText(const QString& text, int spaces);

    void setData(int role, const QVariant& value);
    QVariant data(int role) const;

protected:
    void initStyleOption(QStyleOptionToolButton* option) const;
    void paintEvent(QPaintEvent* event) override;

private:
    QMap<int, QVariant> m_data;
};
