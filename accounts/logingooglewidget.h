#pragma once

#include "core/logintype.h"
#include "widgets/vwidget.h"

#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class VLabel;
class VLineEdit;
class VToolButton;

// A sign-in page for Google accounts that looks like the account login page
// but signs nobody in: its actions only say that the function is missing.
class LoginGoogleWidget : public VWidget
{
    Q_OBJECT
public:
    explicit LoginGoogleWidget(QWidget* parent = nullptr);

signals:
    void signalLogin();
    void signalLoginMain(QString userId, LoginType type);
    void signalClose();

public slots:
    void btn_Close_Clicked();
    void btn_Login_Clicked();
    void btn_Register_Clicked();
    void lab_Forget_Clicked();
    void lab_Account_Clicked();
    void action_Password_Show();

protected:
    // A language chosen while the page lives re-applies its texts.
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPage();
    void retranslate();

    QToolButton* closeButton = nullptr;
    QLabel* iconLabel = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* googleLabel = nullptr;
    QLabel* describeLabel = nullptr;
    VToolButton* userIconButton = nullptr;
    VLineEdit* accountEdit = nullptr;
    VToolButton* passwordIconButton = nullptr;
    VToolButton* showPasswordButton = nullptr;
    VLineEdit* passwordEdit = nullptr;
    QCheckBox* rememberBox = nullptr;
    VLabel* forgetLabel = nullptr;
    QPushButton* loginButton = nullptr;
    QPushButton* registerButton = nullptr;
    VLabel* accountLabel = nullptr;
};
