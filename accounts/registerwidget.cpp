/*
 * Builds the sign-up page with one tab for a phone number and one for an email address, and serves
 * both with the same code through a Tab record that points at a tab's widgets, flags and token.
 * Signing up is a chain of requests: the send button asks for a code, the create button has the
 * code checked, and the reply to that check, not a click, posts the registration. Replies come in
 * at slotExternalHttp, which tells them apart by the URL of the request and finds the tab again
 * from the account in it. A successful registration ends in signalLogin. The widgets must be built
 * before the page connects, labels and styles them, since those steps use the pointers that
 * building stores.
 */
#include "accounts/registerwidget.h"

#include "accounts/accounttoast.h"
#include "accounts/accountquery.h"
#include "accounts/codecountdown.h"
#include "accounts/errorcodes.h"
#include "accounts/textreplies.h"
#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "platform/runtimefolder.h"
#include "widgets/dialogchrome.h"
#include "widgets/tooltipwidget.h"
#include "widgets/vlabel.h"
#include "widgets/vtoolbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUuid>

// Q_INIT_RESOURCE has to be used outside of any namespace.
static void initRegisterPictures()
{
    // Resources linked in from a static library are not registered by themselves; without this
    // call their ":/images" paths may find nothing.
    Q_INIT_RESOURCE(account_images);
}

namespace {

// Handed to the countdown on the send button once a code has gone out: 300 seconds are five
// minutes.
constexpr int kCodeWaitSeconds = 300;
// The password fields hold at most 50 characters, so 6 to 50 are accepted: "abcde" is refused,
// "abcdef" passes.
constexpr int kMinPasswordLength = 6;
// A second "Create Now" within this time is a double click, not a new try.
constexpr int kCreateThrottleMs = 500;
constexpr int kToastMs = 3000;
constexpr int kPasswordToastMs = 1000;
// The registration purpose of a verification code.
const QString kRegistrationType = QStringLiteral("0");

// The three paths serve twice: to build the requests and, in slotExternalHttp, to recognise their
// replies. Using the same constant on both sides keeps them in step.
const QString kGetCodePath = QStringLiteral("user/getCode");
const QString kCheckCodePath = QStringLiteral("user/checkCode");
const QString kRegisterPath = QStringLiteral("user/register");

// The characters a password may hold, the same as on the login page.
const char kPasswordPattern[] = "[A-Za-z0-9!@#$%^&*()_+=\\[\\]{};':|\\\\,.<>/?\"\\-]+";

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// Limits what can be typed. The validator has to match the whole text, so the patterns need no
// leading "^", and a key that cannot lead to a match is refused at once. A null pattern sets the
// length alone, as for the nicknames. The validator is a child of the field and is deleted with
// it.
void setRule(QLineEdit* edit, const char* pattern, int maxLength)
{
    edit->setMaxLength(maxLength);
    if (pattern)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(pattern)), edit));
}

// Object names of one tab's widgets; the two tabs do not follow one pattern.
struct TabNames
{
    // May be null, which leaves the widget without an object name. That is so for the phone tab,
    // whose caption therefore gets its font and height by hand in setStyles.
    const char* accountCaption;
    const char* account;
    const char* passwordCaption;
    const char* password;
    const char* nickNameCaption;
    const char* nickName;
    const char* codeCaption;
    const char* code;
    const char* agree;
    const char* terms;
    const char* andWord;
    const char* privacy;
    const char* send;
    const char* create;
};

// The values are assigned by position, in the order of the struct's fields: an entry moved or left
// out would shift the names after it to the wrong widgets. The style sheet in setStyles finds
// several widgets by these names, so a changed name has to change there too.
const TabNames kPhoneNames = {nullptr,
                              "LoginPhoneLineEdit",
                              "LoginPhonePasswordLabel",
                              "LoginPhonePasswordLineEdit",
                              "LoginPhoenUserNameLabel",
                              "LoginPhoneUserNameLineEdit",
                              "LoginPhoneVerificationCodeLabel",
                              "LoginPhoneVerificationCodeLineEdit",
                              "LoginPhoneRememberCheckBox",
                              "LoginPhoneTermsofUsetLabel",
                              "LoginPhoneAndLabel",
                              "LoginPhonePrivacyPolicyLabel",
                              "LoginPhoneSendButton",
                              "LoginPhoneCreateButton"};

// The first name speaks of the phone but belongs to the caption of the email field. The caption on
// the phone tab has no name, so there is no clash between the two.
const TabNames kEmailNames = {"LoginPhoneLabel",
                              "LoginEmailLineEdit",
                              "LoginEmailPasswordLabel",
                              "LoginEmailPasswordLineEdit",
                              "LoginEmailUserNameLabel",
                              "LoginEmailUserNameLineEdit",
                              "LoginEmailVerificationCodeLabel",
                              "LoginEmailVerificationCodeLineEdit",
                              "LoginEmailRememberCheckBox",
                              "LoginEmailTermsofUsetLabel",
                              "LoginEmailAndLabel",
                              "LoginEmailPrivacyPolicyLabel",
                              "LoginEmailSendButton",
                              "LoginEmailCreateButton"};

// Creates a child widget, owned by its parent, and names it unless the name is null.
template <typename W>
W* named(QWidget* parent, const char* objectName)
{
    auto* widget = new W(parent);
    if (objectName)
        widget->setObjectName(QLatin1String(objectName));
    return widget;
}

// The reply of a request this page sent, or nothing: only HTTP 200 counts,
// and a body that is no JSON object with a boolean "status" is reported
// once as unreadable.
bool readReply(const QString& body, QJsonObject* out)
{
    QJsonParseError error;
    const QJsonDocument doc = AccountQuery::parseReply(body, &error);
    // Broken JSON ends here with its own log line, so the shape test below deals with well-formed
    // bodies and the user sees one toast, not two.
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "json error:" << error.errorString();
        AccountToast::error(AccountQuery::unreadableReplyText(), kToastMs);
        return false;
    }
    const QJsonObject object = doc.object();
    // A body such as [1] parses without error but is no object. A "status" given as text is
    // refused as well: toBool() would turn the string "true" into false, and the handlers would
    // take a success for a refusal.
    if (!doc.isObject() || !object.value(QStringLiteral("status")).isBool()) {
        AccountToast::error(AccountQuery::unreadableReplyText(), kToastMs);
        return false;
    }
    *out = object;
    // The caller's object is written just before this success; after a false it is unchanged and
    // must not be used.
    return true;
}

// A success toast of pieces set one after the other: white, then green.
void showSentToast(const QStringList& pieces)
{
    auto* toast = new TooltipWidget(nullptr);
    toast->setIcon(TooltipWidget::ICON_COMPLETE);
    // Even positions are white and odd ones green, so callers place the account at index 1: text,
    // account, text comes out white, green, white. The last argument is false for the first piece
    // and true for those that follow it.
    for (int i = 0; i < pieces.size(); ++i)
        toast->setTextColor(i % 2 ? TooltipWidget::COLOR_GREEN : TooltipWidget::COLOR_WHITE, pieces.at(i), i > 0);
    toast->show();
    toast->setCloseTime(kToastMs);
}

// Shared end of the three reply handlers when "status" is false: the error code in the reply is
// turned into the message shown.
void refuse(const QJsonObject& reply)
{
    AccountToast::error(errorCodeMessage(replyErrorCode(reply)), kToastMs);
}

} // namespace

// The order of the calls counts. buildUi creates what the next steps touch, and clearData comes
// last to give the validity flags their starting value.
RegisterWidget::RegisterWidget(QWidget* parent)
    : VWidget(parent)
{
    DialogChrome::loadPictures();
    // The initialiser of a static local runs once, however many of these pages are created, so the
    // pictures are registered a single time.
    static const bool pictures = (initRegisterPictures(), true);
    Q_UNUSED(pictures)

    setObjectName(QStringLiteral("RegisterWidget"));
    // Read before setStyles, which writes the family into the page's sheet.
    fontFamily = ConfigHelper::getFontFamillyName();
    buildUi();
    makeConnections();
    setTexts();
    setStyles();
    Helper::SetAllUIProperty(this, false);
    clearData();
}

// Lays the page out on a grid of three columns: back and close in the corners, then the title,
// then the tabs, each of these two across the full width. The input rules and the glow come after
// both buildTab calls because the field pointers they use are set there.
void RegisterWidget::buildUi()
{
    mainLayout = new QGridLayout(this);
    mainLayout->setContentsMargins(s(20), s(14), s(14), s(10));
    mainLayout->setVerticalSpacing(s(6));

    backButton = new VToolButton(this);
    backButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    backButton->setIcon(QIcon(QStringLiteral(":/images/Login/Register/Back.svg")));
    backButton->setIconSize(QSize(s(16), s(16)));
    backButton->setCursor(Qt::PointingHandCursor);
    closeButton = named<VToolButton>(this, "LoginCloseButton");
    closeButton->setIcon(QIcon(QStringLiteral(":/images/Login/Close.svg")));
    closeButton->setCursor(Qt::PointingHandCursor);
    titleLabel = new QLabel(this);
    titleLabel->setAlignment(Qt::AlignCenter);
    tabWidget = named<QTabWidget>(this, "LoginRegisterTabWidget");
    // Both tabs always fit side by side.
    tabWidget->setUsesScrollButtons(false);
    tabWidget->tabBar()->setExpanding(true);

    phonePage = named<VWidget>(tabWidget, "LoginRegisterPhoneWidget");
    phoneLayout = new QGridLayout(phonePage);
    emailPage = named<VWidget>(tabWidget, "LoginRegisterEmailWidget");
    emailLayout = new QGridLayout(emailPage);

    // Assigning a new Tab resets the record, so this has to come before buildTab fills in the
    // widgets. The one value given is the phone flag. The pointers lead to the page's own members,
    // which lets checkReadiness and handleCheckCode write the right tab's flags and token without
    // asking which tab it is.
    m_phoneTab = Tab{true};
    m_phoneTab.token = &phoneToken;
    m_phoneTab.accountOk = &phoneValid;
    m_phoneTab.passwordOk = &phonePasswordValid;
    m_emailTab = Tab{false};
    m_emailTab.token = &emailToken;
    m_emailTab.accountOk = &emailValid;
    m_emailTab.passwordOk = &emailPasswordValid;
    buildTab(m_phoneTab, phonePage, phoneLayout, true);
    buildTab(m_emailTab, emailPage, emailLayout, false);
    // The titles stay empty until setTexts fills them. It addresses the tabs by index, so the
    // order here matters: 0 is the phone, 1 the email.
    tabWidget->addTab(phonePage, QString());
    tabWidget->addTab(emailPage, QString());
    tabWidget->setCurrentIndex(0);

    mainLayout->addWidget(backButton, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    mainLayout->addWidget(closeButton, 0, 2, Qt::AlignRight | Qt::AlignTop);
    mainLayout->addWidget(titleLabel, 1, 0, 1, 3, Qt::AlignCenter);
    mainLayout->addWidget(tabWidget, 2, 0, 1, 3, Qt::AlignHCenter | Qt::AlignTop);
    // The empty row under the tabs takes the spare height and the middle column the spare width,
    // which keeps the buttons in their corners.
    mainLayout->setRowStretch(3, 1);
    mainLayout->setColumnStretch(1, 1);

    // Digits only, up to the 11 that a mobile number has under the one country code offered.
    setRule(phoneEdit, "[0-9]+$", 11);
    setRule(emailEdit, "[a-zA-Z0-9.@]+$", 50);
    for (QLineEdit* password : {phonePasswordEdit, emailPasswordEdit}) {
        setRule(password, kPasswordPattern, 50);
        password->setEchoMode(QLineEdit::Password);
    }
    for (QLineEdit* nick : {phoneNickNameEdit, emailNickNameEdit})
        setRule(nick, nullptr, 50);
    for (QLineEdit* code : {phoneCodeEdit, emailCodeEdit})
        setRule(code, "[a-zA-Z0-9]+$", 6);

    // The country code exists on the phone tab alone and has no place in Tab, so it joins the list
    // by hand. The page passes itself along with each widget, as the glow is drawn from its
    // eventFilter.
    QList<QWidget*> glowing{countryCodeBox};
    for (const Tab* tab : {&m_phoneTab, &m_emailTab})
        glowing << tab->account << tab->password << tab->nickName << tab->code << tab->send << tab->create;
    for (QWidget* widget : glowing)
        DialogChrome::watchGlow(widget, this);
}

// Creates the widgets of one tab and stacks them in a single column, rows 0 to 9. The pointers are
// stored twice: in the Tab for the code both tabs share, and in the page's own phone or email
// members for the code that addresses them one by one, such as setTexts and makeConnections. A
// widget added here needs its place in both.
void RegisterWidget::buildTab(Tab& tab, QWidget* page, QGridLayout* layout, bool phone)
{
    const TabNames& n = phone ? kPhoneNames : kEmailNames;
    QLabel* accountCaption = named<QLabel>(page, n.accountCaption);
    tab.account = named<QLineEdit>(page, n.account);
    QLabel* passwordCaption = named<QLabel>(page, n.passwordCaption);
    tab.password = named<QLineEdit>(page, n.password);
    QLabel* nickCaption = named<QLabel>(page, n.nickNameCaption);
    tab.nickName = named<QLineEdit>(page, n.nickName);
    QLabel* codeCaption = named<QLabel>(page, n.codeCaption);
    tab.code = named<QLineEdit>(page, n.code);
    tab.agree = named<QCheckBox>(page, n.agree);
    auto* terms = named<VLabel>(page, n.terms);
    QLabel* andWord = named<QLabel>(page, n.andWord);
    auto* privacy = named<VLabel>(page, n.privacy);
    tab.send = named<QPushButton>(page, n.send);
    tab.create = named<QPushButton>(page, n.create);
    for (VLabel* link : {terms, privacy})
        link->setCursor(Qt::PointingHandCursor);
    // Both buttons start disabled, since the fields are empty; checkReadiness enables them while
    // the user fills in the tab.
    for (QPushButton* button : {tab.send, tab.create}) {
        button->setEnabled(false);
        button->setCursor(Qt::PointingHandCursor);
    }

    // The fields of the configuration fill the tab to its edges.
    layout->setContentsMargins(s(8), s(16), s(8), s(6));
    layout->setVerticalSpacing(s(6));
    layout->addWidget(accountCaption, 0, 0);
    auto* accountRow = new QHBoxLayout;
    accountRow->setSpacing(s(10));
    if (phone) {
        countryCodeBox = named<QComboBox>(page, "LoginCellCoreComboBox");
        countryCodeBox->addItem(QStringLiteral("+86"));
        countryCodeBox->setItemData(0, Qt::AlignCenter, Qt::TextAlignmentRole);
        // The field shows the entry centred too.
        countryCodeBox->setEditable(true);
        // The line edit is there for the centred text, not for typing. Read-only keeps the entry
        // as it is, and being transparent for the mouse lets hover and clicks go to the box
        // itself, the widget that eventFilter compares with.
        countryCodeBox->lineEdit()->setReadOnly(true);
        countryCodeBox->lineEdit()->setAlignment(Qt::AlignCenter);
        countryCodeBox->lineEdit()->setAttribute(Qt::WA_TransparentForMouseEvents);
        accountRow->addWidget(countryCodeBox);
    }
    accountRow->addWidget(tab.account);
    // Takes the rest of the row, so the fields keep their own width and stay at the left edge.
    accountRow->addStretch();
    layout->addLayout(accountRow, 1, 0);
    layout->addWidget(passwordCaption, 2, 0);
    layout->addWidget(tab.password, 3, 0);
    layout->addWidget(nickCaption, 4, 0);
    layout->addWidget(tab.nickName, 5, 0);
    layout->addWidget(codeCaption, 6, 0);
    auto* codeRow = new QHBoxLayout;
    // Field and button end where the fields above end.
    codeRow->setSpacing(s(8));
    codeRow->addWidget(tab.code);
    codeRow->addWidget(tab.send);
    codeRow->addStretch();
    layout->addLayout(codeRow, 7, 0);
    auto* consentRow = new QHBoxLayout;
    consentRow->setSpacing(s(4));
    consentRow->addWidget(tab.agree);
    consentRow->addWidget(terms);
    consentRow->addWidget(andWord);
    consentRow->addWidget(privacy);
    consentRow->addStretch();
    layout->addLayout(consentRow, 8, 0);
    layout->addWidget(tab.create, 9, 0);
    // Row 10 holds nothing and takes the spare height; without it the ten rows above would be
    // pulled apart.
    layout->setRowStretch(10, 1);
    layout->setRowMinimumHeight(8, s(30));

    if (phone) {
        phoneLabel = accountCaption;
        phoneEdit = tab.account;
        phonePasswordLabel = passwordCaption;
        phonePasswordEdit = tab.password;
        phoneNickNameLabel = nickCaption;
        phoneNickNameEdit = tab.nickName;
        phoneCodeLabel = codeCaption;
        phoneCodeEdit = tab.code;
        phoneAgreeBox = tab.agree;
        phoneTermsLabel = terms;
        phoneAndLabel = andWord;
        phonePrivacyLabel = privacy;
        phoneSendButton = tab.send;
        phoneCreateButton = tab.create;
    } else {
        emailLabel = accountCaption;
        emailEdit = tab.account;
        emailPasswordLabel = passwordCaption;
        emailPasswordEdit = tab.password;
        emailNickNameLabel = nickCaption;
        emailNickNameEdit = tab.nickName;
        emailCodeLabel = codeCaption;
        emailCodeEdit = tab.code;
        emailAgreeBox = tab.agree;
        emailTermsLabel = terms;
        emailAndLabel = andWord;
        emailPrivacyLabel = privacy;
        emailSendButton = tab.send;
        emailCreateButton = tab.create;
    }
}

// Runs once at the start and again on each language change, possibly with a half-filled form on
// screen. It must therefore set captions and placeholders only and leave what the user typed
// alone.
void RegisterWidget::setTexts()
{
    backButton->setText(tr("Back"));
    titleLabel->setText(tr("Create your account"));
    tabWidget->setTabText(0, tr("Create via Cellphone"));
    tabWidget->setTabText(1, tr("Create via Email"));
    phoneLabel->setText(tr("Cellphone number"));
    emailLabel->setText(tr("Email"));
    phoneEdit->setPlaceholderText(tr("Enter your cellphone number"));
    emailEdit->setPlaceholderText(tr("Enter your email address"));
    for (const Tab* tab : {&m_phoneTab, &m_emailTab}) {
        tab->password->setPlaceholderText(tr("Enter at least 6 characters password"));
        tab->nickName->setPlaceholderText(tr("Enter your Nickname"));
        tab->code->setPlaceholderText(tr("Enter verification code"));
        // During the countdown the text of the button belongs to the countdown, and a language
        // change must not write over it. The function passed in sendVerificationCode supplies the
        // translated "Send" for that case.
        if (!CodeCountdown::isRunning(tab->send))
            tab->send->setText(tr("Send"));
        tab->create->setText(tr("Create Now"));
        tab->agree->setText(tr("I agree to the"));
    }
    for (QLabel* label : {phonePasswordLabel, emailPasswordLabel})
        label->setText(tr("Password"));
    for (QLabel* label : {phoneNickNameLabel, emailNickNameLabel})
        label->setText(tr("Nickname"));
    for (QLabel* label : {phoneCodeLabel, emailCodeLabel})
        label->setText(tr("Verification code"));
    for (QLabel* label : {static_cast<QLabel*>(phoneTermsLabel), static_cast<QLabel*>(emailTermsLabel)})
        label->setText(tr("Terms of Use"));
    for (QLabel* label : {phoneAndLabel, emailAndLabel})
        label->setText(tr("and"));
    for (QLabel* label : {static_cast<QLabel*>(phonePrivacyLabel), static_cast<QLabel*>(emailPrivacyLabel)})
        label->setText(tr("Privacy Policy"));
}

// In the sheet, %1 is the font family and %2 the gap beside the check box. Each arg() call
// replaces the lowest marker left, so the family has to be given before the gap.
void RegisterWidget::setStyles()
{
    // The page's look, keyed by object name: the UI configuration gives the
    // named widgets their own sheets with sizes only, which take precedence
    // where both speak.
    setStyleSheet(QStringLiteral(
        "RegisterWidget{background:#FFFFFF;}"
        "RegisterWidget *{font-family:'%1';color:#1F2937;}"
        "QTabWidget::pane{border:none;}"
        "QTabWidget::tab-bar{alignment:center;}"
        "QTabBar::tab{background:transparent;color:#6B7280;border:none;border-bottom:2px solid #E5E7EB;"
        "padding:0px;margin:0px;}"
        "QTabBar::tab:selected{color:#2473F6;border-bottom:2px solid #2473F6;font-weight:bold;}"
        "#LoginRegisterPhoneWidget,#LoginRegisterEmailWidget{background:#FFFFFF;}"
        "QLineEdit{border:1px solid #D0D5DD;border-radius:4px;background:#FFFFFF;color:#111827;padding-top:0px;padding-bottom:0px;padding-right:0px;}"
        "QLineEdit:focus{border:1px solid #2473F6;}"
        "QComboBox#LoginCellCoreComboBox{border:1px solid #D0D5DD;background:#F7F8FA;color:#111827;}"
        "QComboBox#LoginCellCoreComboBox QLineEdit{border:none;background:transparent;padding:0px;}"
        "QComboBox#LoginCellCoreComboBox::drop-down{border:none;width:0px;}"
        "QComboBox#LoginCellCoreComboBox::down-arrow{image:none;}"
        "QPushButton#LoginPhoneSendButton,QPushButton#LoginEmailSendButton{background:#FFFFFF;color:#2473F6;"
        "border:1px solid #2473F6;padding:0px;}"
        "QPushButton#LoginPhoneSendButton:disabled,QPushButton#LoginEmailSendButton:disabled{"
        "color:#9CA3AF;border:1px solid #D0D5DD;background:#F3F4F6;}"
        "QPushButton#LoginPhoneCreateButton,QPushButton#LoginEmailCreateButton{background:#2473F6;"
        "color:#FFFFFF;border:none;padding:0px;}"
        "QPushButton#LoginPhoneCreateButton:hover,QPushButton#LoginEmailCreateButton:hover{background:#1F63D6;}"
        "QPushButton#LoginPhoneCreateButton:disabled,QPushButton#LoginEmailCreateButton:disabled{"
        "background:#A7C5FB;color:#FFFFFF;}"
        "VLabel{color:#2473F6;}"
        "QCheckBox{spacing:%2px;}"
        "QCheckBox::indicator:unchecked{image:url(:/images/Custom/CheckBox_unchk.svg);}"
        "QCheckBox::indicator:checked{image:url(:/images/Custom/CheckBox_chk.svg);}")
                      .arg(fontFamily)
                      .arg(s(6)));
    // The back button, the title and the phone caption have no object name for the page's sheet to
    // select, so each gets a sheet of its own, with its font size scaled.
    backButton->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;color:#4B5563;"
                                             "font-size:%1px;}QToolButton:hover{color:#2473F6;}")
                                  .arg(s(14)));
    titleLabel->setStyleSheet(
        QStringLiteral("QLabel{font-size:%1px;font-weight:bold;color:#111827;}").arg(s(24)));
    phoneLabel->setStyleSheet(QStringLiteral("QLabel{font-weight:bold;font-size:%1px;}").arg(s(14)));
    phoneLabel->setFixedHeight(s(20));
}

// Two signals of the fields share the work. textChanged comes with every change and quietly
// updates the buttons; editingFinished comes when the user presses Return or leaves the field, and
// only then does a toast complain, so that typing is not interrupted.
void RegisterWidget::makeConnections()
{
    connect(closeButton, &QToolButton::clicked, this, &RegisterWidget::slotBtnCloseClicked);
    connect(backButton, &QToolButton::clicked, this, &RegisterWidget::slotBtnBackClicked);
    connect(phoneSendButton, &QPushButton::clicked, this, &RegisterWidget::slotBtnPhoneSendVerificationCodeClicked);
    connect(phoneCreateButton, &QPushButton::clicked, this, &RegisterWidget::slotBtnPhoneCreateClicked);
    connect(emailSendButton, &QPushButton::clicked, this, &RegisterWidget::slotBtnEmailSendVerificationCodeClicked);
    connect(emailCreateButton, &QPushButton::clicked, this, &RegisterWidget::slotBtnEmailCreateClicked);
    for (VLabel* label : {phoneTermsLabel, emailTermsLabel})
        connect(label, &VLabel::clicked, this, &RegisterWidget::slotLabTermsofUsetClicked);
    for (VLabel* label : {phonePrivacyLabel, emailPrivacyLabel})
        connect(label, &VLabel::clicked, this, &RegisterWidget::slotLabPrivacyPolicyClicked);
    // The same three paths that slotExternalHttp tests for. A further request of this page has to
    // be entered in both places.
    connectTextReplies(this, &RegisterWidget::slotExternalHttp, {kGetCodePath, kCheckCodePath, kRegisterPath});

    for (QLineEdit* edit : {phoneEdit, phonePasswordEdit, phoneNickNameEdit, phoneCodeEdit})
        connect(edit, &QLineEdit::textChanged, this, &RegisterWidget::slotCheckPhoneRegister);
    // clicked comes from the user alone; unlike toggled, it stays quiet when code sets the box.
    connect(phoneAgreeBox, &QCheckBox::clicked, this, &RegisterWidget::slotCheckPhoneRegister);
    for (QLineEdit* edit : {emailEdit, emailPasswordEdit, emailNickNameEdit, emailCodeEdit})
        connect(edit, &QLineEdit::textChanged, this, &RegisterWidget::slotCheckEmailRegister);
    connect(emailAgreeBox, &QCheckBox::clicked, this, &RegisterWidget::slotCheckEmailRegister);

    // A line edit holds editingFinished back while its validator does not accept the text. An
    // empty field does not match "[0-9]+$", so passing through it without typing brings no toast.
    // The same goes for the email and password fields below.
    connect(phoneEdit, &QLineEdit::editingFinished, this, [this] {
        phoneValid = CommonFunc::isPhoneNumberValid(phoneEdit->text());
        if (!phoneValid)
            AccountToast::error(errorCodeMessage(20003), kToastMs);
    });
    connect(emailEdit, &QLineEdit::editingFinished, this, [this] {
        emailValid = CommonFunc::isEmailValid(emailEdit->text());
        if (!emailValid)
            AccountToast::error(errorCodeMessage(20004), kToastMs);
    });
    connect(phonePasswordEdit, &QLineEdit::editingFinished, this, [this] {
        phonePasswordValid = phonePasswordEdit->text().size() >= kMinPasswordLength;
        if (!phonePasswordValid)
            AccountToast::error(tr("Enter at least 6 characters password"), kPasswordToastMs);
        qDebug() << "isPhonePasswordValid:" << phonePasswordValid;
    });
    connect(emailPasswordEdit, &QLineEdit::editingFinished, this, [this] {
        emailPasswordValid = emailPasswordEdit->text().size() >= kMinPasswordLength;
        if (!emailPasswordValid)
            AccountToast::error(tr("Enter at least 6 characters password"), kPasswordToastMs);
    });
}

// Resets the flags first and then empties the fields. A field that held text emits textChanged
// when cleared, so checkReadiness runs again and works the flags out from what is left.
void RegisterWidget::clearData()
{
    phoneValid = phonePasswordValid = emailValid = emailPasswordValid = false;
    for (const Tab* tab : {&m_phoneTab, &m_emailTab}) {
        for (QLineEdit* edit : {tab->account, tab->password, tab->nickName, tab->code})
            edit->clear();
    }
}

QString RegisterWidget::pagesFolder()
{
    return CommonFunc::getTheSoftPath() + QStringLiteral("/html");
}

void RegisterWidget::slotBtnCloseClicked()
{
    emit signalClose();
}

// Hides before it emits, so a directly connected slot that brings up the login page finds this one
// already gone.
void RegisterWidget::slotBtnBackClicked()
{
    hide();
    emit signalLogin();
}

void RegisterWidget::slotBtnPhoneSendVerificationCodeClicked()
{
    sendCodeRequest(m_phoneTab);
}

void RegisterWidget::slotBtnPhoneCreateClicked()
{
    createAccount(m_phoneTab);
}

void RegisterWidget::slotBtnEmailSendVerificationCodeClicked()
{
    sendCodeRequest(m_emailTab);
}

void RegisterWidget::slotBtnEmailCreateClicked()
{
    createAccount(m_emailTab);
}

void RegisterWidget::slotLabTermsofUsetClicked()
{
    openPage(QStringLiteral("QuorlixTermsofService.html"), QStringLiteral("QuorlixTermsofServiceCN.html"));
}

void RegisterWidget::slotLabPrivacyPolicyClicked()
{
    openPage(QStringLiteral("QuorlixPrivacyPolicy.html"), QStringLiteral("QuorlixPrivacyPolicyCN.html"));
}

void RegisterWidget::slotCheckPhoneRegister()
{
    checkReadiness(m_phoneTab);
}

void RegisterWidget::slotCheckEmailRegister()
{
    checkReadiness(m_emailTab);
}

// Judges the text as it is now, not the stored flag, with the check that fits the kind of tab.
bool RegisterWidget::accountValid(const Tab& tab) const
{
    const QString account = tab.account->text();
    return tab.phone ? CommonFunc::isPhoneNumberValid(account) : CommonFunc::isEmailValid(account);
}

// Runs on every text change of a tab and on a click on its consent box. It works out both flags
// afresh, so the result does not depend on editingFinished having come first. Sending a code takes
// a valid account, a password of at least 6 characters and a nickname. With these in place the
// create button follows the code and the consent: a complete form with an empty code field has
// send enabled and create disabled.
void RegisterWidget::checkReadiness(Tab& tab)
{
    *tab.accountOk = accountValid(tab);
    *tab.passwordOk = tab.password->text().size() >= kMinPasswordLength;
    const bool ready = !tab.account->text().isEmpty() && !tab.password->text().isEmpty()
                       && !tab.nickName->text().isEmpty() && *tab.accountOk && *tab.passwordOk;
    if (!ready) {
        tab.send->setEnabled(false);
        return;
    }
    // While the countdown runs the button is left as it is; otherwise the next key typed in any
    // field would enable it before the wait is over.
    if (!CodeCountdown::isRunning(tab.send))
        tab.send->setEnabled(true);
    tab.create->setEnabled(!tab.code->text().isEmpty() && tab.agree->isChecked());
}

// The account goes into the URL as "voucher", which is how handleGetCode later knows whom the
// reply is for. The countdown is not started here but on a successful reply, so a refused request
// can be repeated without waiting.
void RegisterWidget::sendCodeRequest(const Tab& tab)
{
    Helper::NetHttpGet(kGetCodePath + QLatin1Char('?')
                       + AccountQuery::build({{QStringLiteral("voucher"), tab.account->text()},
                                              {QStringLiteral("type"), kRegistrationType}}));
}

// Does not register yet: it asks the server to check the code, and handleCheckCode posts the
// registration once that succeeds. Blocking the button's signals swallows further clicks without
// changing its look: after a click at 0 ms, one at 200 ms does nothing and one at 600 ms starts a
// new check.
void RegisterWidget::createAccount(Tab& tab)
{
    QPushButton* button = tab.create;
    button->blockSignals(true);
    if (tab.password->text().size() < kMinPasswordLength) {
        AccountToast::error(tr("Enter at least 6 characters password"), kPasswordToastMs);
    } else {
        Helper::NetHttpGet(kCheckCodePath + QLatin1Char('?')
                           + AccountQuery::build({{QStringLiteral("voucher"), tab.account->text()},
                                                  {QStringLiteral("authCode"), tab.code->text()},
                                                  {QStringLiteral("type"), kRegistrationType}}));
    }
    // Runs after both branches, so a password that is too short does not leave the button dead.
    // The button is also the timer's context object: if the page is destroyed within the half
    // second, the call is dropped instead of reaching a deleted button.
    QTimer::singleShot(kCreateThrottleMs, button, [button] { button->blockSignals(false); });
}

// Tells the tab from the account alone, because the user may have switched tabs before the reply
// came. The phone field takes digits only, so an "@" means email; "12345678901" gives the phone
// tab, and so does an empty text.
RegisterWidget::Tab& RegisterWidget::tabFor(const QString& account)
{
    return account.contains(QLatin1Char('@')) ? m_emailTab : m_phoneTab;
}

void RegisterWidget::slotExternalHttp(QString url, int code, QString reply)
{
    // A failed transfer ends here without a toast from this page, and the form stays as it is.
    if (code != 200)
        return;
    // The reply body does not have to say what it answers: type and account are read back from the
    // query the page itself put into the request's URL.
    const AccountQuery::Request request = AccountQuery::parseUrl(url);
    // Codes asked for other purposes (binding, WeChat) belong to other pages.
    const bool registration = request.value(QStringLiteral("type")) == kRegistrationType;
    const QString voucher = request.value(QStringLiteral("voucher"));
    QJsonObject object;
    // Compares the end of the path, so whatever the server's base address puts in front of it does
    // not matter.
    if (request.path.endsWith(kGetCodePath)) {
        if (registration && readReply(reply, &object))
            handleGetCode(voucher, object);
    } else if (request.path.endsWith(kCheckCodePath)) {
        if (registration && readReply(reply, &object))
            handleCheckCode(voucher, object);
    } else if (request.path.endsWith(kRegisterPath)) {
        // No test of the type here: the registration is a POST with its data in the body, so its
        // URL carries neither type nor voucher.
        if (readReply(reply, &object))
            handleRegister(object);
    }
}

// Reports where the code went and starts the wait on the button of the tab it was asked from, even
// if the other tab is in front by now. In both toasts the account is the second piece and so comes
// out green.
void RegisterWidget::handleGetCode(const QString& voucher, const QJsonObject& reply)
{
    if (!reply.value(QStringLiteral("status")).toBool()) {
        refuse(reply);
        return;
    }
    Tab& tab = tabFor(voucher);
    if (tab.phone)
        showSentToast({tr("The verification code has been sent to your mobile phone "), voucher, tr(" via SMS.")});
    else
        showSentToast({tr("Please check your inbox for verification code sent to "), voucher});
    sendVerificationCode(tab.send, kCodeWaitSeconds);
}

// The middle link of the chain: a confirmed code yields the token, and the registration is posted
// from here without another click.
void RegisterWidget::handleCheckCode(const QString& voucher, const QJsonObject& reply)
{
    if (!reply.value(QStringLiteral("status")).toBool()) {
        refuse(reply);
        return;
    }
    Tab& tab = tabFor(voucher);
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (data.isObject()) {
        // Expects {"data":{"token":...}}. A token sent as a number is turned into text, so 12345
        // becomes "12345"; a missing or null one becomes an empty string.
        const QJsonValue token = data.toObject().value(QStringLiteral("token"));
        *tab.token = token.isString() ? token.toString() : token.toVariant().toString();
    } else if (!data.isUndefined()) {
        // The value itself may be a token: the type is enough to tell.
        qDebug() << "dataValue" << data.type();
    }
    // The password travels in the body of the POST, not in the URL, which comes back through
    // slotExternalHttp.
    QJsonObject body;
    body.insert(QStringLiteral("account"), tab.account->text());
    body.insert(QStringLiteral("password"), tab.password->text());
    body.insert(QStringLiteral("token"), *tab.token);
    body.insert(QStringLiteral("nickName"), tab.nickName->text());
    Helper::NetHttpPost(kRegisterPath, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Indented)));
}

// The last link: success is announced and signalLogin leads back to the sign-in. A refusal leaves
// the fields filled, so the user can correct them and try again.
void RegisterWidget::handleRegister(const QJsonObject& reply)
{
    if (!reply.value(QStringLiteral("status")).toBool()) {
        refuse(reply);
        return;
    }
    AccountToast::success(tr("Your account has been created successfully! "), kToastMs);
    emit signalLogin();
}

// The text is passed as a function, not as a string, so tr() runs when the text is asked for and
// follows a language chosen during the wait.
void RegisterWidget::sendVerificationCode(QPushButton* button, int seconds)
{
    CodeCountdown::start(button, seconds, [this] { return tr("Send"); });
}

// Takes the Chinese page when the language setting contains "CN", as "zh_CN" does. Any other
// value, an empty one included, gives the English page.
void RegisterWidget::openPage(const QString& englishName, const QString& chineseName)
{
    const bool chinese =
        Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language")).contains(QLatin1String("CN"));
    // The desktop gets a copy and not the installed page itself. If the copy fails the path is
    // empty and nothing opens.
    const QString copy = copyResourceToTemp(pagesFolder() + QLatin1Char('/') + (chinese ? chineseName : englishName));
    if (!copy.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(copy));
}

// Returns the path of a new read-only copy, or an empty string when a step fails. The copy keeps
// the suffix, as the desktop picks the program by it: "a.html" becomes a file with a random name
// ending in ".html".
QString RegisterWidget::copyResourceToTemp(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return QString();
    // The copies live in a folder of our own that nobody else may enter, made
    // once per run under a name nobody can guess beforehand.
    static QString folder;
    // The folder is tested again before every copy. If it no longer passes, for example because it
    // was removed from the temporary directory, a new one takes its place.
    if (folder.isEmpty() || !RuntimeFolder::isPrivate(folder)) {
        QTemporaryDir made(QDir::tempPath() + QStringLiteral("/Quorlix_pages-XXXXXX"));
        if (!made.isValid())
            return QString();
        // Without this the folder would be deleted as soon as "made" goes out of scope, before
        // anything is copied into it.
        made.setAutoRemove(false);
        folder = made.path();
    }
    // QFile::copy does not overwrite an existing file, so a fixed name would fail the second time
    // a page is opened; a new UUID for each copy avoids that.
    const QString target = folder + QStringLiteral("/Quorlix_") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                           + QLatin1Char('.') + QFileInfo(path).suffix();
    if (!QFile::copy(path, target))
        return QString();
    // Leaves the owner the right to read and takes the right to write away. A copy that cannot be
    // restricted like this is removed and not handed out.
    if (!QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadUser)) {
        QFile::remove(target);
        return QString();
    }
    return target;
}

// Draws the glow for the widgets buildUi registered and passes the event on to the base class, so
// that buttons and fields still work as usual.
bool RegisterWidget::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    // Leaving and releasing count even for a disabled widget. A button that is disabled under the
    // mouse, such as send when its countdown begins, would otherwise keep its glow.
    const bool removes = type == QEvent::HoverLeave || type == QEvent::MouseButtonRelease;
    const bool pressOnly = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease;
    // The country code only glows on hover.
    if (widget && (widget->isEnabled() || removes) && !(widget == countryCodeBox && pressOnly))
        DialogChrome::glow(widget, type, widget);
    return VWidget::eventFilter(watched, event);
}

void RegisterWidget::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed. Texts already set do not
    // translate themselves, so they are set again.
    if (event->type() == QEvent::LanguageChange)
        setTexts();
    VWidget::changeEvent(event);
}
