/*
 * Walks a user through WeChat sign-in on a two-page stack: a QR code shown in a browser view, then
 * a phone form for accounts that still need a number. A reply with a session key loads the code
 * page, and a one-second timer asks whether that session has been confirmed on the phone. The
 * confirmed answer gives an open id and a token, which go to a binding check; its result either
 * signs in or opens the phone form. The requests return through one slot that hands each reply to
 * its handler. The session key and the in-flight flags decide which replies still count, so a step
 * that leaves a stage has to clear them.
 */
#include "accounts/loginwechatwidget.h"

#include "accounts/accounttoast.h"
#include "accounts/codecountdown.h"
#include "accounts/errorcodes.h"
#include "accounts/hovershadow.h"
#include "accounts/textreplies.h"
#include "accounts/wechatwebview.h"
#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "core/nethelper.h"
#include "widgets/vlabel.h"
#include "widgets/vtoolbutton.h"
#include "widgets/widgetimages.h"

#include <QEvent>
#include <QComboBox>
#include <QDebug>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// Each path serves twice: as the request address and as the text slotExternalHttp looks for in a
// reply's url. No path may be contained in another, or one reply would reach two handlers.
const char kGetCode[] = "user/getWxCode";
const char kUserInfo[] = "user/getWxUserInfo";
const char kBindCheck[] = "user/wxBindCheck";
const char kBindMobile[] = "user/wxBindMobile";

const char kHideScrollBars[] =
    "var style = document.createElement('style');style.type = 'text/css';"
    "style.innerHTML = '::-webkit-scrollbar { display: none; }';document.head.appendChild(style);";

// Shared by all pages in the process and read only when a page is about to create its view.
bool webViewEnabled = true;

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// Values that come from the cloud go into a query with every character but
// letters, digits and "-._~" escaped: a "+" left as it is reads as a blank.
QString queryValue(const QString& value)
{
    // For example "a+b/c=" becomes "a%2Bb%2Fc%3D". The encoded form is plain ASCII, so the Latin-1
    // conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// A host setting: a name or an address with an optional port, nothing more.
bool isPlainHost(const QString& text)
{
    // An empty setting is refused before parsing.
    if (text.isEmpty())
        return false;
    const QUrl url(QStringLiteral("https://") + text);
    // The last test compares the parsed authority with the input, so text that the parser had to
    // change is refused too. "host:8443" passes, "host/path" fails on its path, "me@host" on its
    // user info, and "Host" because QUrl lowercases host names.
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() && url.path().isEmpty()
           && !url.hasQuery() && !url.hasFragment()
           && url.authority(QUrl::FullyEncoded) == text;
}

QString setting(const char* key)
{
    return Helper::ReadConfIni(QStringLiteral("WeChat"), QLatin1String(key)).trimmed();
}

// Gives an empty string when the key is missing or its value is no JSON string, so callers need
// only one test for both.
QString textOf(const QJsonObject& data, const char* key)
{
    return data.value(QLatin1String(key)).toString();
}

} // namespace

LoginWeChatWidget::LoginWeChatWidget(QWidget* parent)
    : VWidget(parent)
{
    qxInitWidgetImages();
    // Registers the compiled-in images by hand: when resources sit in a static library, the linker
    // may leave out their automatic registration.
    Q_INIT_RESOURCE(account_images);

    pageStack = new QStackedWidget(this);
    pageStack->setObjectName(QStringLiteral("WeChatStackedWidget"));
    buildQrPage();
    buildPhonePage();
    // The order fixes the indexes used throughout: 0 is the QR page, 1 the phone page. signIn also
    // reads index 1 as "a phone number was just bound".
    pageStack->addWidget(qrPage);
    pageStack->addWidget(phonePage);
    pageStack->setCurrentIndex(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageStack);

    pollTimer = new QTimer(this);
    // One tick a second is the upper limit for the timer's requests; a slow answer makes them
    // rarer, because pollInFlight skips ticks until it arrives.
    pollTimer->setInterval(1000);

    connect(closeLabel, &VLabel::clicked, this, &LoginWeChatWidget::slotBtnCloseClicked);
    connect(phoneCloseButton, &QToolButton::clicked, this, &LoginWeChatWidget::slotBtnCloseClicked);
    connect(switchLabel, &VLabel::clicked, this, &LoginWeChatWidget::slotLabSwitchAccountLoginClicked);
    connect(backButton, &QToolButton::clicked, this, &LoginWeChatWidget::slotBtnBackClicked);
    connect(bindButton, &QPushButton::clicked, this, &LoginWeChatWidget::slotBtnBindClicked);
    connect(sendButton, &QPushButton::clicked, this, &LoginWeChatWidget::slotBtnSendClicked);
    // These are the same four paths that slotExternalHttp tells apart, so the two lists have to be
    // kept in step.
    connectTextReplies(this, &LoginWeChatWidget::slotExternalHttp,
                               {QLatin1String(kGetCode), QLatin1String(kUserInfo), QLatin1String(kBindCheck),
                                QLatin1String(kBindMobile)});
    connect(pollTimer, &QTimer::timeout, this, &LoginWeChatWidget::slotCheckWeChatLoginState);

    retranslate();
    Helper::SetAllUIProperty(this, false);

    // The UI file's sizes replace the named widgets' style sheets, so the
    // page's own looks are added after them.
    const QString family = QStringLiteral("font-family:\"%1\";").arg(ConfigHelper::getFontFamillyName());
    setStyleSheet(QStringLiteral("LoginWeChatWidget{background:#FFFFFF;}QLabel,QLineEdit,QPushButton,QToolButton,"
                                 "QComboBox{%1}")
                      .arg(family));
    // setStyleSheet replaces the whole sheet. That is fine for these three labels, while the
    // widgets below append to styleSheet() to keep the sizes they already have.
    titleLabel->setStyleSheet(QStringLiteral("QLabel{font-weight:bold;font-size:%1px;color:#1F1F1F;}").arg(s(24)));
    describeLabel->setStyleSheet(QStringLiteral("QLabel{font-size:%1px;color:#666666;}").arg(s(14)));
    switchLabel->setStyleSheet(QStringLiteral("QLabel{font-size:%1px;color:#0098FF;}").arg(s(14)));
    phoneTitleLabel->setStyleSheet(phoneTitleLabel->styleSheet()
                                   + QStringLiteral("QLabel{font-weight:bold;color:#1F1F1F;}"));
    phoneDescribeLabel->setStyleSheet(phoneDescribeLabel->styleSheet() + QStringLiteral("QLabel{color:#666666;}"));
    bindButton->setStyleSheet(bindButton->styleSheet()
                              + QStringLiteral("QPushButton{background:#0098FF;color:#FFFFFF;border:none;padding:0px;}"
                                               "QPushButton:hover{background:#1AA3FF;color:#FFFFFF;}"
                                               "QPushButton:disabled{background:#99D6FF;}"));
    sendButton->setStyleSheet(sendButton->styleSheet()
                              + QStringLiteral("QPushButton{color:#0098FF;border:1px solid #0098FF;padding:0px;}"
                                               "QPushButton:disabled{color:#999999;border-color:#D0D5DD;}"));
    // The selectors match the object name given in buildPhonePage; renaming the box there without
    // changing them here would drop these looks.
    countryCodeBox->setStyleSheet(countryCodeBox->styleSheet()
                                  + QStringLiteral("QComboBox#LoginCellCoreComboBox{border:1px solid #D0D5DD;"
                                                   "background:#FFFFFF;}"
                                                   "QComboBox#LoginCellCoreComboBox::drop-down{border:none;}"
                                                   "QComboBox#LoginCellCoreComboBox::down-arrow{"
                                                   "image:url(:/images/Login/ComboDown.svg);}"));
    backButton->setStyleSheet(backButton->styleSheet()
                              + QStringLiteral("VToolButton{border:none;background:transparent;color:#0098FF;}"));
    phoneCloseButton->setStyleSheet(phoneCloseButton->styleSheet()
                                    + QStringLiteral("QToolButton{border:none;background:transparent;}"));
}

LoginWeChatWidget::~LoginWeChatWidget()
{
    // This comes first so that no signal from the Helper instance can reach a slot while the page
    // is being taken apart. QObject would cut the connections by itself only after this class's
    // members are gone.
    disconnect(Helper::getInstance(), nullptr, this, nullptr);
    if (webView) {
        webView->close();
        webView->deleteLater();
    }
    webHolder->close();
}

void LoginWeChatWidget::setWebViewEnabled(bool enabled)
{
    // Takes effect at the next ensureWebView call. A view that already exists stays in use.
    webViewEnabled = enabled;
}

void LoginWeChatWidget::buildQrPage()
{
    qrPage = new QWidget(pageStack);
    qrPage->setObjectName(QStringLiteral("QRcodeWidget"));

    closeLabel = new VLabel(qrPage);
    closeLabel->setFixedSize(s(12), s(12));
    closeLabel->setStyleSheet(QStringLiteral("QLabel{qproperty-pixmap: url(:/images/Login/Close);  "
                                             "qproperty-scaledContents: true;background:transparent; }"));
    closeLabel->setCursor(Qt::PointingHandCursor);
    iconLabel = new QLabel(qrPage);
    iconLabel->setObjectName(QStringLiteral("LoginIconLabel"));
    titleLabel = new QLabel(qrPage);
    titleLabel->setFixedHeight(s(40));
    titleLabel->setAlignment(Qt::AlignCenter);
    describeLabel = new QLabel(qrPage);
    describeLabel->setAlignment(Qt::AlignCenter);
    switchLabel = new VLabel(qrPage);
    switchLabel->setFixedHeight(s(30));
    switchLabel->setAlignment(Qt::AlignCenter);
    switchLabel->setCursor(Qt::PointingHandCursor);

    webHolder = new QFrame(qrPage);
    webHolder->setFrameShape(QFrame::NoFrame);
    // The holder has the same size as the view created later, so the layout can place the code
    // area before the browser engine has started.
    webHolder->setFixedSize(s(330), s(330));

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(closeLabel);
    auto* page = new QVBoxLayout(qrPage);
    page->setContentsMargins(s(20), s(16), s(16), s(16));
    page->setSpacing(s(8));
    page->addLayout(top);
    page->addWidget(iconLabel, 0, Qt::AlignHCenter);
    page->addWidget(titleLabel);
    page->addWidget(describeLabel);
    page->addSpacing(s(8));
    page->addWidget(webHolder, 0, Qt::AlignHCenter);
    page->addStretch();
    page->addWidget(switchLabel);
}

// Creates the view at most once and may be called freely. It leaves webView null when views are
// switched off or creation fails; a later call then tries again, and callers have to test webView
// before using it.
void LoginWeChatWidget::ensureWebView()
{
    // The browser engine costs the first window most of its start-up (its
    // processes, profile and GL surface), and most users never open this
    // page: it starts when the page is first needed.
    if (webView || !webViewEnabled)
        return;
    WeChatWebView::Setup setup;
    setup.trustedRoots = NetHelper::tlsConfiguration().caCertificates();
    // The view is this page's grandchild, but its signals may still come
    // while the page is being taken down.
    const QPointer<LoginWeChatWidget> page(this);
    setup.loadFinished = [page](bool ok) {
        if (page)
            page->slotOnWXLoadedFinished(ok);
    };
    // A change of address inside the view asks for the login state at once instead of waiting for
    // the next tick. The in-flight flag keeps this from doubling a request that is already out.
    setup.urlChanged = [page](const QUrl&) {
        if (page)
            page->slotCheckWeChatLoginState();
    };
    web = WeChatWebView::create(webHolder, setup);
    if (!web)
        return;
    webView = web->widget();
    webView->setObjectName(QStringLiteral("QRcodeWebView"));
    webView->setFixedSize(s(330), s(330));
    webView->setContextMenuPolicy(Qt::NoContextMenu);
    webView->setFocusPolicy(Qt::StrongFocus);
    web->setZoomFactor(zoomFactorFor(QGuiApplication::primaryScreen()));
    webView->installEventFilter(this);
    webView->winId(); // a native window of its own for the browser's surface
    // isVisibleTo asks whether the holder would show if this page did, so the view gets the right
    // state even when the page itself is still hidden.
    webView->setVisible(webHolder->isVisibleTo(this));
}

void LoginWeChatWidget::buildPhonePage()
{
    phonePage = new VWidget(pageStack);
    phonePage->setObjectName(QStringLiteral("PhoneBandWidget"));

    backButton = new VToolButton(phonePage);
    backButton->setObjectName(QStringLiteral("LoginBackButton"));
    backButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    backButton->setCursor(Qt::PointingHandCursor);
    phoneCloseButton = new QToolButton(phonePage);
    phoneCloseButton->setObjectName(QStringLiteral("LoginCloseButton"));
    phoneCloseButton->setIcon(QIcon(QStringLiteral(":/images/Login/Close.svg")));
    phoneCloseButton->setCursor(Qt::PointingHandCursor);
    phoneTitleLabel = new QLabel(phonePage);
    phoneTitleLabel->setObjectName(QStringLiteral("LoginTitleLabel"));
    phoneTitleLabel->setAlignment(Qt::AlignCenter);
    phoneDescribeLabel = new QLabel(phonePage);
    phoneDescribeLabel->setObjectName(QStringLiteral("LoginWeChatDescribeLabel"));
    phoneDescribeLabel->setAlignment(Qt::AlignCenter);

    countryCodeBox = new QComboBox(phonePage);
    countryCodeBox->setObjectName(QStringLiteral("LoginCellCoreComboBox"));
    countryCodeBox->addItem(QStringLiteral("+86"));
    phoneLabel = new QLabel(phonePage);
    phoneLabel->setObjectName(QStringLiteral("LoginPhoneLabel"));
    phoneEdit = new QLineEdit(phonePage);
    phoneEdit->setObjectName(QStringLiteral("LoginPhoneLineEdit"));
    // Together with the length test in slotBtnSendClicked, this limit means a code is sent only
    // for exactly 11 digits.
    phoneEdit->setMaxLength(11);
    // The validator matches the whole text, not just its end, so letters are refused anywhere
    // although the pattern has no leading anchor.
    phoneEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), phoneEdit));
    codeLabel = new QLabel(phonePage);
    codeLabel->setObjectName(QStringLiteral("LoginPhoneVerificationCodeLabel"));
    codeEdit = new QLineEdit(phonePage);
    codeEdit->setObjectName(QStringLiteral("LoginPhoneVerificationCodeLineEdit"));
    // Six is only the upper limit: slotBtnBindClicked accepts any code that is not empty and
    // leaves the judgement to the server.
    codeEdit->setMaxLength(6);
    codeEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-zA-Z0-9]+$")), codeEdit));
    sendButton = new QPushButton(phonePage);
    sendButton->setObjectName(QStringLiteral("LoginPhoneBindSendButton"));
    sendButton->setCursor(Qt::PointingHandCursor);
    bindButton = new QPushButton(phonePage);
    bindButton->setObjectName(QStringLiteral("LoginPhoneBindButton"));
    bindButton->setCursor(Qt::PointingHandCursor);

    // eventFilter tests for these same five widgets, so a control that should get the hover effect
    // has to be added in both places.
    for (QWidget* watched : {static_cast<QWidget*>(countryCodeBox), static_cast<QWidget*>(phoneEdit),
                             static_cast<QWidget*>(codeEdit), static_cast<QWidget*>(sendButton),
                             static_cast<QWidget*>(bindButton)})
        watched->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(backButton);
    top->addStretch();
    top->addWidget(phoneCloseButton);
    auto* numberRow = new QHBoxLayout;
    numberRow->setSpacing(s(10));
    numberRow->addWidget(countryCodeBox);
    numberRow->addWidget(phoneEdit);
    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(s(10));
    codeRow->addWidget(codeEdit);
    codeRow->addWidget(sendButton);

    auto* form = new QVBoxLayout;
    form->setSpacing(s(8));
    form->addWidget(phoneLabel);
    form->addLayout(numberRow);
    form->addSpacing(s(8));
    form->addWidget(codeLabel);
    form->addLayout(codeRow);
    form->addSpacing(s(24));
    form->addWidget(bindButton);
    auto* formRow = new QHBoxLayout;
    formRow->addStretch();
    formRow->addLayout(form);
    formRow->addStretch();

    auto* page = new QVBoxLayout(phonePage);
    page->setContentsMargins(s(16), s(16), s(16), s(16));
    page->setSpacing(s(8));
    page->addLayout(top);
    page->addSpacing(s(40));
    page->addWidget(phoneTitleLabel);
    page->addWidget(phoneDescribeLabel);
    page->addSpacing(s(24));
    page->addLayout(formRow);
    page->addStretch();
}

// Needs both pages built, since it writes to their widgets without null tests. The constructor
// calls it once and changeEvent again for each new language.
void LoginWeChatWidget::retranslate()
{
    titleLabel->setText(tr("Welcome to Quorlix"));
    describeLabel->setText(tr("Scan below QR code to login using WeChat"));
    switchLabel->setText(tr("Account Log in"));
    backButton->setText(tr("Back"), 1);
    phoneTitleLabel->setText(tr("Welcome to Quorlix"));
    phoneDescribeLabel->setText(tr("Please Bind your Phone number"));
    phoneLabel->setText(tr("Cellphone number"));
    codeLabel->setText(tr("Verification code"));
    phoneEdit->setPlaceholderText(tr("Enter your cellphone number"));
    codeEdit->setPlaceholderText(tr("Enter verification code"));
    sendButton->setText(tr("Send"));
    bindButton->setText(tr("Bind Phone"));
}

// Builds the address of the QR code page from the session key and three host settings. It returns
// an empty URL when the key is empty or a setting is missing or malformed, which handleCodeReply
// reports as a missing set-up.
QUrl LoginWeChatWidget::qrConnectUrl(const QString& sessionKey)
{
    static const QRegularExpression appIdForm(QStringLiteral("^[A-Za-z0-9_-]+$"));
    const QString openHost = setting("OpenPlatformHost");
    const QString appId = setting("AppId");
    const QString relayHost = setting("RelayHost");
    if (sessionKey.isEmpty() || !isPlainHost(openHost) || !isPlainHost(relayHost)
        || !appIdForm.match(appId).hasMatch())
        return QUrl();
    const QString relay = QStringLiteral("https://%1/zentrobe/wx/login").arg(relayHost);
    // All four values go into a single arg() call on purpose. The encoded relay address contains
    // "%3A" and "%2F", and with chained calls a later arg() could take such a piece for a
    // placeholder.
    const QString address =
        QStringLiteral("https://%1/connect/qrconnect?appid=%2&scope=snsapi_login&redirect_uri=%3&state=%4"
                       "&login_type=jssdk&self_redirect=false&style=black")
            .arg(openHost, appId, queryValue(relay), queryValue(sessionKey));
    // Strict mode refuses a malformed address instead of quietly repairing it.
    return QUrl(address, QUrl::StrictMode);
}

double LoginWeChatWidget::zoomFactorFor(const QScreen* screen)
{
    if (!screen)
        return 0.6;
    const QRect area = screen->geometry();
    // Both sides have to be large enough, at least 2048 by 1536. A screen of 3840 by 2160 gives
    // 1.0, while 2560 by 1440 gives 0.6 because its height falls short.
    return area.width() > 2047 && area.height() > 1535 ? 1.0 : 0.6;
}

// Only sends the request. The session key and the page load follow in handleCodeReply, and until
// then an earlier key stays in force.
void LoginWeChatWidget::slotGetWeChatLoginQRcode()
{
    Helper::NetHttpGet(QLatin1String(kGetCode));
}

void LoginWeChatWidget::slotBtnCloseClicked()
{
    // Without a key, ticks send nothing and a late login answer is dropped, so closing cannot be
    // followed by a sign-in from the old code.
    sessionKey.clear();
    webHolder->hide();
    stopPolling();
    emit signalClose();
}

void LoginWeChatWidget::slotLabSwitchAccountLoginClicked()
{
    // The key goes before hide(), because hiding alone stops the polling but keeps the session for
    // the next time the page is shown.
    sessionKey.clear();
    hide();
    webHolder->hide();
    stopPolling();
    emit signalLogin();
}

void LoginWeChatWidget::slotBtnSendClicked()
{
    if (phoneEdit->text().size() < 11)
        return;
    Helper::getCode(phoneEdit->text(), 10);
    // The button is blocked for 300 seconds, five minutes, as soon as the request has gone out,
    // without waiting for its reply.
    SetSendButtonDisable(sendButton, 300);
}

void LoginWeChatWidget::SetSendButtonDisable(QPushButton* button, int seconds)
{
    // The label is passed as a function, so tr() runs when the countdown calls it and uses the
    // language in force at that moment.
    CodeCountdown::start(button, seconds, [this] { return tr("Send"); });
}

void LoginWeChatWidget::slotBtnBindClicked()
{
    // The form is reached after handleUserInfoReply has stored openId, token, nickName and
    // avatarUrl, which go into the body below along with the typed number and code.
    if (codeEdit->text().isEmpty() || phoneEdit->text().isEmpty() || bindInFlight || signedIn)
        return;
    QJsonObject body;
    body.insert(QStringLiteral("openId"), openId);
    body.insert(QStringLiteral("token"), token);
    body.insert(QStringLiteral("mobile"), phoneEdit->text());
    body.insert(QStringLiteral("code"), codeEdit->text());
    body.insert(QStringLiteral("nickName"), nickName);
    body.insert(QStringLiteral("avatarBase"), avatarUrl);
    body.insert(QStringLiteral("localUserId"), QString());
    // One binding at a time: a second click would sign in twice.
    bindInFlight = true;
    bindButton->setEnabled(false);
    Helper::NetHttpPost(QLatin1String(kBindMobile),
                        QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Indented)));
}

void LoginWeChatWidget::slotBtnBackClicked()
{
    // The page index has to change before SetQRcode, which shows the code area only on page 0.
    pageStack->setCurrentIndex(0);
    sessionKey.clear();
    // Polling stays off here and starts again when the page for the new code has loaded.
    stopPolling();
    // A binding answer still on its way belongs to the abandoned session and is ignored from now
    // on.
    bindCheckInFlight = false;
    if (webView)
        webView->show();
    // handleUserInfoReply hid this page explicitly, so it has to be shown again explicitly.
    qrPage->show();
    SetQRcode();
    slotGetWeChatLoginQRcode();
}

void LoginWeChatWidget::startOver()
{
    slotBtnBackClicked();
}

void LoginWeChatWidget::stopPolling()
{
    pollTimer->stop();
    // The flag goes with the timer. Left set by an unanswered request, it would block every tick
    // after a restart.
    pollInFlight = false;
}

void LoginWeChatWidget::slotExternalHttp(QString url, int status, QString body)
{
    // A code request that fails at the HTTP level ends here without a message; the other three
    // handlers get the status and decide for themselves.
    if (url.contains(QLatin1String(kGetCode)) && status == 200)
        handleCodeReply(QJsonDocument::fromJson(body.toUtf8()).object());
    // The user info handler also needs the url, because the session key in its query tells which
    // QR code the answer is about.
    if (url.contains(QLatin1String(kUserInfo)))
        handleUserInfoReply(url, status, body);
    if (url.contains(QLatin1String(kBindCheck)))
        handleBindCheckReply(status, body);
    if (url.contains(QLatin1String(kBindMobile)))
        handleBindMobileReply(status, body);
}

namespace {

// The reply as an object; a clear message and false when it is none or its
// "status" is no boolean.
bool readReply(int status, const QString& body, QJsonObject* reply)
{
    // Failures are reported here, so callers only choose where to go next and should not show a
    // second message.
    if (status != 200) {
        AccountToast::error(LoginWeChatWidget::tr("The server did not answer. Please try again."));
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    *reply = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !reply->value(QLatin1String("status")).isBool()) {
        AccountToast::error(LoginWeChatWidget::tr("The server's answer could not be read. Please try again."));
        return false;
    }
    return true;
}

} // namespace

void LoginWeChatWidget::handleCodeReply(const QJsonObject& reply)
{
    // Text that is not JSON and an array both arrive here as an empty object, as does a literal
    // "{}".
    if (reply.isEmpty()) {
        AccountToast::error(tr("The server's answer could not be read. Please try again."));
        return;
    }
    if (!reply.contains(QLatin1String("status")))
        return;
    const QJsonValue data = reply.value(QLatin1String("data"));
    // Only the JSON value true counts as success; the number 1 or the string "true" leads to the
    // error message.
    if (reply.value(QLatin1String("status")) != QJsonValue(true)) {
        AccountToast::error(errorCodeMessage(replyErrorCode(reply)));
        return;
    }
    const QString key = data.toObject().value(QLatin1String("sessionkey")).toString();
    if (key.isEmpty()) {
        AccountToast::error(tr("The server's answer could not be read. Please try again."));
        return;
    }
    const QUrl address = qrConnectUrl(key);
    if (address.isEmpty()) {
        AccountToast::error(tr("WeChat login is not set up on this computer."));
        qWarning() << "WeChat login: conf.ini [WeChat] needs OpenPlatformHost, AppId and RelayHost";
        return;
    }
    // The key is stored only after all checks have passed, so a bad reply leaves an earlier code
    // working. It is set before the load because a change of address during loading already polls
    // with it.
    sessionKey = key;
    signedIn = false;
    ensureWebView();
    if (webView) {
        // Set again for each code, since the primary screen may have changed since the view was
        // created.
        web->setZoomFactor(zoomFactorFor(QGuiApplication::primaryScreen()));
        web->load(address);
    }
    SetQRcode();
}

void LoginWeChatWidget::handleUserInfoReply(const QString& url, int status, const QString& body)
{
    // An answer about an earlier QR code is no news about this one.
    const QString askedFor = QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("sessionkey"), QUrl::FullyDecoded);
    // The key is compared in decoded form: "a+b" was sent as "a%2Bb" and reads as "a+b" again. An
    // outdated answer leaves before pollInFlight is touched, so it cannot release the flag of the
    // current request.
    if (sessionKey.isEmpty() || askedFor != sessionKey || signedIn)
        return;
    // Whatever came back, the next tick may ask again: a lost answer must
    // not end the poll.
    pollInFlight = false;
    // Returns quietly, since readReply would show a message and a short outage could then raise
    // one on each poll.
    if (status != 200)
        return;
    QJsonObject reply;
    if (!readReply(status, body, &reply))
        return;
    if (!reply.value(QLatin1String("status")).toBool()) {
        AccountToast::error(errorCodeMessage(replyErrorCode(reply)));
        return;
    }
    const QJsonValue dataValue = reply.value(QLatin1String("data"));
    if (!dataValue.isObject())
        return; // not confirmed on the phone yet
    const QJsonObject data = dataValue.toObject();
    if (textOf(data, "token").isEmpty() || textOf(data, "openid").isEmpty()) {
        AccountToast::error(tr("The server's answer could not be read. Please try again."));
        return;
    }
    // These four values outlive the session key: slotBtnBindClicked sends them if the account
    // still needs a phone number.
    token = textOf(data, "token");
    openId = textOf(data, "openid");
    nickName = textOf(data, "nickname");
    avatarUrl = textOf(data, "headimgurl");
    // The session has served: later ticks, page moves and answers about it
    // must not start a second check.
    sessionKey.clear();
    stopPolling();
    if (webView)
        webView->hide();
    webHolder->hide();
    qrPage->hide();
    // Set before the request goes out, because handleBindCheckReply drops any answer that finds it
    // false.
    bindCheckInFlight = true;
    Helper::NetHttpGet(QStringLiteral("%1?openid=%2&token=%3")
                           .arg(QLatin1String(kBindCheck), queryValue(openId), queryValue(token)));
}

void LoginWeChatWidget::handleBindCheckReply(int status, const QString& body)
{
    if (!bindCheckInFlight || signedIn)
        return;
    bindCheckInFlight = false;
    QJsonObject reply;
    // The session key was used up before this check, so an unreadable answer cannot be retried;
    // the user needs a fresh QR code.
    if (!readReply(status, body, &reply)) {
        startOver();
        return;
    }
    webHolder->hide();
    // True means the account can sign in right away. False shows the server's message and opens
    // the phone form.
    if (reply.value(QLatin1String("status")).toBool()) {
        if (!signIn(reply))
            startOver();
        return;
    }
    AccountToast::error(errorCodeMessage(replyErrorCode(reply)));
    pageStack->setCurrentIndex(1);
}

void LoginWeChatWidget::handleBindMobileReply(int status, const QString& body)
{
    if (!bindInFlight || signedIn)
        return;
    // Released before the reply is read, so after any failure the form keeps its entries and the
    // button works for another try.
    bindInFlight = false;
    bindButton->setEnabled(true);
    QJsonObject reply;
    if (!readReply(status, body, &reply))
        return;
    if (!reply.value(QLatin1String("status")).toBool()) {
        AccountToast::error(errorCodeMessage(replyErrorCode(reply)));
        return;
    }
    // The result is not needed: on failure signIn has shown its message and left signedIn false,
    // so the user stays on the form and can bind again.
    signIn(reply);
}

// Accepts a reply only if its data names an account id that is not blank. On failure it changes no
// state, which lets each caller choose between starting over and staying.
bool LoginWeChatWidget::signIn(const QJsonObject& reply)
{
    const QJsonValue dataValue = reply.value(QLatin1String("data"));
    const QString qxId = dataValue.toObject().value(QLatin1String("qxId")).toString().trimmed();
    if (!dataValue.isObject() || qxId.isEmpty()) {
        AccountToast::error(tr("The server's answer names no account. Please try again."));
        return false;
    }
    if (pageStack->currentIndex() == 1)
        AccountToast::success(tr("The mobile phone number is bound successfully"));
    // Set before the signal, because directly connected receivers run inside the emit and replies
    // handled meanwhile must already find the sign-in done.
    signedIn = true;
    stopPolling();
    emit signalLoginMain(qxId, loginType, dataValue.toObject());
    return true;
}

// Called by the timer and by address changes in the view. If a request leaves at 0 s and its
// answer comes at 2.5 s, the ticks at 1 s and 2 s are skipped and the one at 3 s asks again.
void LoginWeChatWidget::slotCheckWeChatLoginState()
{
    if (pollInFlight)
        return;
    pollInFlight = true;
    // With no session there is nothing to ask, so the flag is given back; otherwise the first tick
    // after a new key would be skipped.
    if (sessionKey.isEmpty() || signedIn) {
        pollInFlight = false;
        return;
    }
    Helper::NetHttpGet(QStringLiteral("%1?sessionkey=%2").arg(QLatin1String(kUserInfo), queryValue(sessionKey)));
}

void LoginWeChatWidget::slotOnWXLoadedFinished(bool ok)
{
    // Without a loaded page there is no code to scan, so asking about it stops until another load
    // succeeds or the page is shown again.
    if (!ok) {
        stopPolling();
        return;
    }
    if (!webView)
        return;
    // The style lives in the loaded document and is lost with it, so it is added again after each
    // load.
    web->runJavaScript(QLatin1String(kHideScrollBars));
    // A load may finish after the phone form has opened; the view must not come up over it.
    if (pageStack->currentIndex() == 0) {
        webView->show();
        webHolder->show();
    }
    if (webView->size() != webHolder->size())
        webView->resize(webHolder->size());
    // Calling start() on a running timer would begin its interval anew and delay the next tick.
    if (!pollTimer->isActive()) {
        pollTimer->start();
        pollInFlight = false;
    }
}

// Only matches the code area's visibility to the current page; the code itself is loaded in
// handleCodeReply.
void LoginWeChatWidget::SetQRcode()
{
    if (pageStack->currentIndex() == 0) {
        webHolder->show();
        if (webView)
            webView->show();
    } else {
        webHolder->hide();
    }
}

void LoginWeChatWidget::forceHideWebView()
{
    if (webView) {
        web->stop();
        webView->hide();
    }
    webHolder->hide();
    // A child hidden explicitly does not come back with its parent, which is why showEvent goes
    // through forceShowWebView.
    qrPage->hide();
}

void LoginWeChatWidget::forceShowWebView()
{
    qrPage->show();
    webHolder->show();
    if (webView)
        webView->show();
}

void LoginWeChatWidget::closeEvent(QCloseEvent* event)
{
    event->accept();
}

void LoginWeChatWidget::paintEvent(QPaintEvent* event)
{
    VWidget::paintEvent(event);
}

bool LoginWeChatWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == countryCodeBox || watched == phoneEdit || watched == codeEdit || watched == sendButton
        || watched == bindButton)
        HoverShadow::apply(watched, event, watched == countryCodeBox);
    // The hover effect only looks on: the return value comes from the base class, so the controls
    // still get their clicks and keys.
    return VWidget::eventFilter(watched, event);
}

void LoginWeChatWidget::showEvent(QShowEvent* event)
{
    VWidget::showEvent(event);
    ensureWebView();
    // Lets the same page object serve another sign-in after an earlier one succeeded.
    signedIn = false;
    if (pageStack->currentIndex() != 0)
        return;
    forceShowWebView();
    // Shows and polls but requests no code. Until slotGetWeChatLoginQRcode has brought a key, the
    // ticks do nothing; a key kept from before hiding is polled again.
    if (!pollTimer->isActive()) {
        pollTimer->start();
        pollInFlight = false;
    }
}

void LoginWeChatWidget::hideEvent(QHideEvent* event)
{
    VWidget::hideEvent(event);
    forceHideWebView();
    // The session key is kept, so a page that was merely hidden can carry on with the same code
    // when it returns.
    stopPolling();
}

void LoginWeChatWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    VWidget::changeEvent(event);
}
