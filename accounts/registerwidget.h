#pragma once

#include "widgets/vwidget.h"

#include <QString>

class QCheckBox;
class QJsonObject;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class VLabel;
class VToolButton;

// The account creation page: a phone tab and an e-mail tab, each asking for
// the account, a password, a nickname and a verification code. "Send" asks
// the cloud for a code (and then waits 300 s); "Create Now" has the cloud
// check the code, which hands back a one-time token, and registers with it.
class RegisterWidget : public VWidget
{
    Q_OBJECT
public:
    explicit RegisterWidget(QWidget* parent = nullptr);

    // Empties the fields and the check flags each time the page is opened;
    // the tab, the consent boxes, the tokens and a running countdown stay.
    void clearData();

    // Where the terms-of-use and privacy-policy pages are installed.
    static QString pagesFolder();

signals:
    void signalLogin();
    void signalClose();

public slots:
    void slotBtnCloseClicked();
    void slotBtnBackClicked();
    void slotBtnPhoneSendVerificationCodeClicked();
    void slotBtnPhoneCreateClicked();
    void slotBtnEmailSendVerificationCodeClicked();
    void slotBtnEmailCreateClicked();
    void slotLabTermsofUsetClicked();
    void slotLabPrivacyPolicyClicked();
    void slotCheckPhoneRegister();
    void slotCheckEmailRegister();
    void slotExternalHttp(QString url, int code, QString reply);

protected:
    // A language chosen while the page lives re-applies its texts.
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One tab's widgets and state, so that both tabs share every rule.
    struct Tab;

    void buildUi();
    void buildTab(Tab& tab, QWidget* page, QGridLayout* layout, bool phone);
    void setTexts();
    void makeConnections();
    void setStyles();

    bool accountValid(const Tab& tab) const;
    void checkReadiness(Tab& tab);
    void sendCodeRequest(const Tab& tab);
    void createAccount(Tab& tab);
    void openPage(const QString& englishName, const QString& chineseName);
    void handleGetCode(const QString& voucher, const QJsonObject& reply);
    void handleCheckCode(const QString& voucher, const QJsonObject& reply);
    void handleRegister(const QJsonObject& reply);
    Tab& tabFor(const QString& account);

    void sendVerificationCode(QPushButton* button, int seconds);
    static QString copyResourceToTemp(const QString& path);

    QGridLayout* mainLayout = nullptr;
    VToolButton* backButton = nullptr;
    VToolButton* closeButton = nullptr;
    QLabel* titleLabel = nullptr;
    QTabWidget* tabWidget = nullptr;
    VWidget* phonePage = nullptr;
    QGridLayout* phoneLayout = nullptr;
    VWidget* emailPage = nullptr;
    QGridLayout* emailLayout = nullptr;
    QComboBox* countryCodeBox = nullptr;
    QLabel* phoneLabel = nullptr;
    QLineEdit* phoneEdit = nullptr;
    QLabel* phonePasswordLabel = nullptr;
    QLineEdit* phonePasswordEdit = nullptr;
    QLabel* phoneNickNameLabel = nullptr;
    QLineEdit* phoneNickNameEdit = nullptr;
    QLabel* phoneCodeLabel = nullptr;
    QLineEdit* phoneCodeEdit = nullptr;
    QCheckBox* phoneAgreeBox = nullptr;
    VLabel* phoneTermsLabel = nullptr;
    QLabel* phoneAndLabel = nullptr;
    VLabel* phonePrivacyLabel = nullptr;
    QPushButton* phoneSendButton = nullptr;
    QPushButton* phoneCreateButton = nullptr;
    QLabel* emailLabel = nullptr;
    QLineEdit* emailEdit = nullptr;
    QLabel* emailPasswordLabel = nullptr;
    QLineEdit* emailPasswordEdit = nullptr;
    QLabel* emailNickNameLabel = nullptr;
    QLineEdit* emailNickNameEdit = nullptr;
    QLabel* emailCodeLabel = nullptr;
    QLineEdit* emailCodeEdit = nullptr;
    QCheckBox* emailAgreeBox = nullptr;
    VLabel* emailTermsLabel = nullptr;
    QLabel* emailAndLabel = nullptr;
    VLabel* emailPrivacyLabel = nullptr;
    QPushButton* emailSendButton = nullptr;
    QPushButton* emailCreateButton = nullptr;
    QString phoneToken;
    QString emailToken;
    bool phoneValid = false;
    bool phonePasswordValid = false;
    bool emailValid = false;
    bool emailPasswordValid = false;
    QString fontFamily;

    // Views of the fields above, one per tab.
    struct Tab
    {
        bool phone = true;
        QLineEdit* account = nullptr;
        QLineEdit* password = nullptr;
        QLineEdit* nickName = nullptr;
        QLineEdit* code = nullptr;
        QCheckBox* agree = nullptr;
        QPushButton* send = nullptr;
        QPushButton* create = nullptr;
        QString* token = nullptr;
        bool* accountOk = nullptr;
        bool* passwordOk = nullptr;
    };
    Tab m_phoneTab;
    Tab m_emailTab;
};
