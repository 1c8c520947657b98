#pragma once

#include "core/logintype.h"
#include "widgets/vwidget.h"

#include <QIcon>
#include <QJsonObject>
#include <QSet>
#include <QString>

class QCheckBox;
class QCompleter;
class QGridLayout;
class QLabel;
class QPushButton;
class QShowEvent;
class QToolButton;
class VLabel;
class VLineEdit;
class VToolButton;

// The account login page: sign-in with an account and password, remembered
// passwords (kept in the system's credential store, never in a file), the
// forget-password link, offline use and the ways to the other sign-in pages.
class LoginWidget : public VWidget
{
    Q_OBJECT
public:
    explicit LoginWidget(QWidget* parent = nullptr);
    ~LoginWidget() override;

    // Runs the events (at most timeoutMs) until every credential-store read
    // and write the login pages queued has run. The page never waits for the
    // store itself; callers that are about to tear the settings down do.
    static bool waitForCredentialStore(int timeoutMs);

    // A sign-in went through (here or on another page): the password typed
    // here goes, so that nobody who comes to the page later finds it. When
    // the page shows again, only a remembered account's password comes back,
    // masked and never to be shown in clear.
    void clearAfterSignIn();
    // The sign-in went nowhere (the user's files could not be opened) and
    // the page stays on screen: it takes a sign-in again, as when shown anew.
    void takeSignInAgain();
    // The first window is preparing the library of a sign-in: the page shows
    // it is busy as while its own request is under way, and starts no other
    // sign-in (account or offline) until that is done.
    void setSignInBusy(bool busy);

signals:
    void signalClose();
    void signalRegister();
    void signalWeChat();
    void signalGoogle();
    void signalLoginMain(QString userId, LoginType type, QJsonObject userInfo = QJsonObject());
    void signalOfflineMain(QString userId, LoginType type, QJsonObject userInfo = QJsonObject());

public slots:
    void slotBtnCloseClicked();
    void slotBtnLoginClicked();
    void slotBtnRegisterClicked();
    void slotLabForgetClicked();
    void slotLabOfflineClicked();
    void slotBtnWeChatClicked();
    void slotBtnGoogleClicked();
    void slotShowPassword();
    void slotExternalHttp(QString url, int code, QString reply);
    void slotUserIdLineEditTextChange(const QString& text);
    void slotUserIdLineEditTextFinish();
    void slotRememberCheckBoxStateChanged(int state);

protected:
    // A language chosen while the page lives re-applies its texts.
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void initUI();
    void initConnect();
    void initTexts();
    void initStyle();
    void fillFromSettings();

    // Remembered passwords. Reads and writes of the store are queued and run
    // in the order they were asked for, after the handler that asked; a
    // read's answer fills the field only while the field still waits for it.
    void fillRememberedPassword(const QString& account);
    void clearPassword();
    void applyRememberedPassword(quint64 ticket, const QString& account, const QString& password);
    void rememberPassword(const QString& account, const QString& password);
    void forgetPassword(const QString& account);
    void listAccount(const QString& account);
    void setPasswordEcho(bool masked);
    void tellStoreFailed();

    void finishRequest();
    void handleLoginReply(const QJsonObject& reply);

    QGridLayout* mainLayout = nullptr;
    VToolButton* closeButton = nullptr;
    QLabel* iconLabel = nullptr;
    QLabel* titleLabel = nullptr;
    VToolButton* userIconButton = nullptr;
    VLineEdit* accountEdit = nullptr;
    VToolButton* passwordIconButton = nullptr;
    VToolButton* showPasswordButton = nullptr;
    VLineEdit* passwordEdit = nullptr;
    QCheckBox* rememberBox = nullptr;
    VLabel* forgetLabel = nullptr;
    QPushButton* loginButton = nullptr;
    QPushButton* registerButton = nullptr;
    VLabel* offlineLabel = nullptr;
    QLabel* orLabel = nullptr;
    QToolButton* weChatButton = nullptr;
    QToolButton* googleButton = nullptr;
    QCompleter* accountCompleter = nullptr;
    QString offlineUserId;
    QIcon showPasswordIcon;
    QIcon hidePasswordIcon;
    QString fontFamily;

    // Accounts of userdata.ini, and those this page added since.
    QSet<QString> knownAccounts;
    // Which fill of the password field is the current one: any later
    // account change or typed password makes older store answers stale.
    quint64 fillTicket = 0;
    // The field holds a password that came from the store: never shown in clear.
    bool passwordFromStore = false;
    // A "user/login" request of this page has no answer yet.
    bool requestInFlight = false;
    // A sign-in is being prepared (setSignInBusy).
    bool signInBusy = false;
    // signalLoginMain went out: later replies are stale until the page is
    // shown again (or told that the sign-in went nowhere).
    bool signedIn = false;
    // The password was cleared for a sign-in: the page fills in a remembered
    // one when it takes a sign-in again.
    bool refillOnShow = false;
    // The user has been told that the credential store failed.
    bool storeFailureTold = false;
};
