#pragma once

#include "core/logintype.h"
#include "widgets/vwidget.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScreen;
class QStackedWidget;
class QTimer;
class QToolButton;
class WeChatWebView;
class VLabel;
class VToolButton;

// The WeChat sign-in page: WeChat's QR-connect page for a fresh cloud
// session in a web view, a poll once a second until the phone confirmed,
// then the binding check; a WeChat user without an account binds a mobile
// number on the second page. Its cloud replies come through
// connectTextReplies (accounts/textreplies.h).
class LoginWeChatWidget : public VWidget
{
    Q_OBJECT
public:
    explicit LoginWeChatWidget(QWidget* parent = nullptr);
    ~LoginWeChatWidget() override;

    void SetQRcode();
    void forceHideWebView();
    void forceShowWebView();
    void SetSendButtonDisable(QPushButton* button, int seconds);

    // The QR-connect address for a session, from conf.ini [WeChat]
    // (OpenPlatformHost, AppId, RelayHost). Empty when a setting is missing
    // or is more than a host with an optional port (an application id: more
    // than letters, digits, "_" and "-").
    static QUrl qrConnectUrl(const QString& sessionKey);
    // 1.0 on a screen of at least 2048 by 1536 pixels, else 0.6 (also
    // without a screen).
    static double zoomFactorFor(const QScreen* screen);
    // Pages first shown while this is off get no web view (tests that do not
    // start the browser engine confirm sessions through the cloud).
    static void setWebViewEnabled(bool enabled);

signals:
    void signalLogin();
    void signalLoginMain(QString userId, LoginType type, QJsonObject userInfo = QJsonObject());
    void signalClose();

public slots:
    void slotGetWeChatLoginQRcode();
    void slotBtnCloseClicked();
    void slotLabSwitchAccountLoginClicked();
    void slotBtnSendClicked();
    void slotBtnBindClicked();
    void slotBtnBackClicked();
    void slotExternalHttp(QString url, int status, QString body);
    void slotCheckWeChatLoginState();
    void slotOnWXLoadedFinished(bool ok);

protected:
    // A language chosen while the page lives re-applies its texts.
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildQrPage();
    void buildPhonePage();
    // The web view and its profile, made once when the page is first shown
    // or handed a session (unless web views are off).
    void ensureWebView();
    void retranslate();
    void stopPolling();
    void handleCodeReply(const QJsonObject& reply);
    void handleUserInfoReply(const QString& url, int status, const QString& body);
    void handleBindCheckReply(int status, const QString& body);
    void handleBindMobileReply(int status, const QString& body);
    // A reply that signs the user in: "data" with a non-empty "qxId".
    bool signIn(const QJsonObject& reply);
    // Drops a half-finished sign-in and shows a fresh QR code.
    void startOver();

    QStackedWidget* pageStack = nullptr;
    QWidget* qrPage = nullptr;
    VLabel* closeLabel = nullptr;
    QLabel* iconLabel = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* describeLabel = nullptr;
    VLabel* switchLabel = nullptr;
    QString sessionKey;
    // The browser view (made by its module) and the widget it shows in.
    WeChatWebView* web = nullptr;
    QWidget* webView = nullptr;
    QFrame* webHolder = nullptr;
    VWidget* phonePage = nullptr;
    VToolButton* backButton = nullptr;
    QToolButton* phoneCloseButton = nullptr;
    QLabel* phoneTitleLabel = nullptr;
    QLabel* phoneDescribeLabel = nullptr;
    QComboBox* countryCodeBox = nullptr;
    QLabel* phoneLabel = nullptr;
    QLineEdit* phoneEdit = nullptr;
    QLabel* codeLabel = nullptr;
    QLineEdit* codeEdit = nullptr;
    QPushButton* sendButton = nullptr;
    QPushButton* bindButton = nullptr;
    QString token;
    QString openId;
    QString nickName;
    QString avatarUrl;
    LoginType loginType = LOGIN_WECHAT;
    QTimer* pollTimer = nullptr;
    bool pollInFlight = false;
    // The binding check or the binding is on its way; and the sign-in was
    // announced, after which replies are ignored until the page shows again.
    bool bindCheckInFlight = false;
    bool bindInFlight = false;
    bool signedIn = false;
};
