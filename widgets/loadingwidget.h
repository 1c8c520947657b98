#pragma once

#include "widgets/vwidget.h"

#include <QString>

class QCloseEvent;
class QLabel;
class QShowEvent;
class QTimer;

// A square, dark, translucent box with a turning busy picture above a short
// white title. Its owner shows it when slow work begins and hides it when
// the work ends; closing and hiding only hide it.
class LoadingWidget : public VWidget
{
    Q_OBJECT
public:
    explicit LoadingWidget(QWidget* parent = nullptr);

    // A title with line breaks keeps every line after the first unchanged.
    void setTitle(const QString& title);

signals:
    void signalClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void initUI();
    void initConnect();
    void turnPicture();

    QLabel* m_pictureLabel = nullptr;
    QTimer* m_animationTimer = nullptr;
    int m_animationStep = 0;
    QLabel* m_titleLabel = nullptr;
};
