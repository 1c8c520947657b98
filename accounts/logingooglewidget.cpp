/*
 * Lays out a sign-in page for an outside account and handles its clicks. The constructor builds
 * the widgets, fills in the texts, connects the clicks and then applies sizes and colours, in an
 * order the later steps rely on. The close button and the link to the account page reach the owner
 * as signals; the log-in, register and forgotten-password clicks only raise a short notice. The
 * echo mode of the password field is the one piece of state that the page switches itself.
 */
#include "accounts/logingooglewidget.h"

#include "accounts/hovershadow.h"
#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "widgets/tooltipwidget.h"
#include "widgets/vlabel.h"
#include "widgets/vlineedit.h"
#include "widgets/vtoolbutton.h"
#include "widgets/widgetimages.h"

#include <QEvent>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The pictures stand for the present state of the field, not for what a click will do: this one is
// shown while the password is readable, the next while it is masked.
const char kShowIcon[] = ":/images/Login/Show Password_normal_36x36.svg";
const char kHideIcon[] = ":/images/Login/Hide Password_normal_36x36.svg";

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// A free function has no tr() of its own; calling it through the class puts the text in the
// translation context of LoginGoogleWidget.
void notImplemented(int closeMs)
{
    auto* toast = new TooltipWidget(nullptr);
    toast->setIcon(TooltipWidget::ICON_NONE);
    toast->setTextColor(TooltipWidget::COLOR_WHITE, LoginGoogleWidget::tr("Function not implemented!"), false);
    toast->show();
    toast->setCloseTime(closeMs);
}

// Makes a small button to sit inside a line edit, which is its parent. The arrow replaces the text
// cursor the button would otherwise take over from the field.
VToolButton* fieldButton(const char* name, const char* icon, QWidget* parent)
{
    auto* button = new VToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setCursor(Qt::ArrowCursor);
    return button;
}

} // namespace

LoginGoogleWidget::LoginGoogleWidget(QWidget* parent)
    : VWidget(parent)
{
    qxInitWidgetImages();
    // Registers pictures compiled into the program, which Qt does not do by itself when they sit
    // in a static library. It comes before buildPage(), which loads icons by resource path.
    Q_INIT_RESOURCE(account_images);
    setObjectName(QStringLiteral("LoginGoogleWidget"));
    // Must come before the texts and connections, as both use the widget pointers it sets.
    buildPage();
    retranslate();

    connect(closeButton, &QToolButton::clicked, this, &LoginGoogleWidget::btn_Close_Clicked);
    connect(loginButton, &QPushButton::clicked, this, &LoginGoogleWidget::btn_Login_Clicked);
    connect(registerButton, &QPushButton::clicked, this, &LoginGoogleWidget::btn_Register_Clicked);
    connect(forgetLabel, &VLabel::clicked, this, &LoginGoogleWidget::lab_Forget_Clicked);
    connect(accountLabel, &VLabel::clicked, this, &LoginGoogleWidget::lab_Account_Clicked);
    connect(showPasswordButton, &QToolButton::clicked, this, &LoginGoogleWidget::action_Password_Show);

    Helper::SetAllUIProperty(this, false);

    // Added after the UI file's sizes, which replace the named widgets'
    // style sheets.
    const QString family = ConfigHelper::getFontFamillyName();
    // The family is quoted so that a name with spaces stays one name. A widget's own sheet takes
    // precedence over this one, so the additions below win where both set the same property.
    setStyleSheet(QStringLiteral("LoginGoogleWidget{background:#FFFFFF;}QLabel,QLineEdit,QPushButton,QCheckBox"
                                 "{font-family:\"%1\";}")
                      .arg(family));
    // Here and below, the new rules are appended to the sheet the widget already has. Setting them
    // alone would throw away the sizes applied above.
    titleLabel->setStyleSheet(titleLabel->styleSheet() + QStringLiteral("QLabel{font-weight:bold;color:#1F1F1F;}"));
    googleLabel->setStyleSheet(googleLabel->styleSheet()
                               + QStringLiteral("QLabel{image:url(:/images/Login/Google.svg);}"));
    describeLabel->setStyleSheet(describeLabel->styleSheet() + QStringLiteral("QLabel{color:#666666;}"));
    // These buttons lie inside the fields, so they lose their frame and background and only the
    // icon shows.
    for (VToolButton* button : {userIconButton, passwordIconButton, showPasswordButton})
        button->setStyleSheet(button->styleSheet()
                              + QStringLiteral("VToolButton{border:none;background:transparent;}"));
    closeButton->setStyleSheet(closeButton->styleSheet()
                               + QStringLiteral("QToolButton{border:none;background:transparent;}"));
    forgetLabel->setStyleSheet(forgetLabel->styleSheet() + QStringLiteral("QLabel{color:#0098FF;}"));
    accountLabel->setStyleSheet(accountLabel->styleSheet() + QStringLiteral("QLabel{color:#0098FF;}"));
    loginButton->setStyleSheet(loginButton->styleSheet()
                               + QStringLiteral("QPushButton{background:#0098FF;color:#FFFFFF;border:none;padding:0px;}"
                                                "QPushButton:hover{background:#1AA3FF;color:#FFFFFF;}"));
    registerButton->setStyleSheet(registerButton->styleSheet() + QStringLiteral("QPushButton{padding:0px;}"));
}

void LoginGoogleWidget::buildPage()
{
    closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("LoginCloseButton"));
    closeButton->setIcon(QIcon(QStringLiteral(":/images/Login/Close.svg")));
    closeButton->setCursor(Qt::PointingHandCursor);
    iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("LoginIconLabel"));
    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("LoginTitleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    googleLabel = new QLabel(this);
    googleLabel->setObjectName(QStringLiteral("LoginGoogleLabel"));
    describeLabel = new QLabel(this);
    describeLabel->setObjectName(QStringLiteral("LoginGoogleDescribeLabel"));
    describeLabel->setAlignment(Qt::AlignCenter);

    accountEdit = new VLineEdit(this);
    accountEdit->setObjectName(QStringLiteral("LoginUserIdLineEdit"));
    userIconButton = fieldButton("LoginUserIconButton", ":/images/Login/User_normal_24x24.svg", accountEdit);
    // Disabled because it is decoration: it takes no clicks and has no connection.
    userIconButton->setEnabled(false);
    accountEdit->setLeftToolButton(userIconButton);
    accountEdit->initUI();

    passwordEdit = new VLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("LoginPasswordLineEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordIconButton = fieldButton("LoginPasswordIconButton", ":/images/Login/Password_normal_24x24.svg",
                                     passwordEdit);
    passwordIconButton->setEnabled(false);
    // Starts with the masked picture to match the Password echo mode set above;
    // action_Password_Show() keeps the two in step from then on.
    showPasswordButton = fieldButton("LoginPasswordShowButton", kHideIcon, passwordEdit);
    // Unlike the two icon buttons, this one can be clicked, so the arrow from fieldButton() is
    // replaced.
    showPasswordButton->setCursor(Qt::PointingHandCursor);
    passwordEdit->setLeftToolButton(passwordIconButton);
    passwordEdit->setRightToolButton(showPasswordButton);
    passwordEdit->initUI();

    rememberBox = new QCheckBox(this);
    rememberBox->setObjectName(QStringLiteral("LoginRememberCheckBox"));
    forgetLabel = new VLabel(this);
    forgetLabel->setObjectName(QStringLiteral("LoginForgetLabel"));
    forgetLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    forgetLabel->setCursor(Qt::PointingHandCursor);
    loginButton = new QPushButton(this);
    loginButton->setObjectName(QStringLiteral("LoginLoginButton"));
    loginButton->setCursor(Qt::PointingHandCursor);
    registerButton = new QPushButton(this);
    registerButton->setObjectName(QStringLiteral("LoginRegisterButton"));
    registerButton->setCursor(Qt::PointingHandCursor);
    accountLabel = new VLabel(this);
    accountLabel->setObjectName(QStringLiteral("LoginAccountLabel"));
    accountLabel->setAlignment(Qt::AlignCenter);
    accountLabel->setCursor(Qt::PointingHandCursor);

    // Only these three glow under the pointer. A widget added here must also be added to the test
    // in eventFilter(), or its events pass without effect.
    for (QWidget* watched : {static_cast<QWidget*>(loginButton), static_cast<QWidget*>(accountEdit),
                             static_cast<QWidget*>(passwordEdit)})
        watched->installEventFilter(this);

    // The inner layouts are made without a parent and get one when they are added to another
    // layout; only the outermost is given the page itself.
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(closeButton);
    auto* rememberRow = new QHBoxLayout;
    rememberRow->addWidget(rememberBox);
    rememberRow->addStretch();
    rememberRow->addWidget(forgetLabel);

    auto* form = new QVBoxLayout;
    form->setSpacing(s(16));
    form->addWidget(accountEdit);
    form->addWidget(passwordEdit);
    form->addLayout(rememberRow);
    form->addSpacing(s(8));
    form->addWidget(loginButton);
    form->addWidget(registerButton);
    auto* formRow = new QHBoxLayout;
    // Equal stretches on both sides keep the form in the middle and let it have its own width
    // instead of that of the page.
    formRow->addStretch();
    formRow->addLayout(form);
    formRow->addStretch();

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(s(16), s(16), s(16), s(16));
    page->setSpacing(s(8));
    page->addLayout(top);
    page->addWidget(iconLabel, 0, Qt::AlignHCenter);
    page->addWidget(titleLabel);
    page->addWidget(googleLabel, 0, Qt::AlignHCenter);
    page->addWidget(describeLabel);
    page->addSpacing(s(16));
    page->addLayout(formRow);
    // Takes up the spare height, which keeps the link below it at the bottom edge.
    page->addStretch();
    page->addWidget(accountLabel);
}

// Holds every text of the page, so that the constructor and a change of language share it. Only
// captions and placeholders are set, so what the user has typed stays. A new widget with a text
// needs its line here.
void LoginGoogleWidget::retranslate()
{
    titleLabel->setText(tr("Welcome to Quorlix"));
    describeLabel->setText(tr("Login via Google account"));
    accountEdit->setPlaceholderText(tr("Enter your Google account"));
    passwordEdit->setPlaceholderText(tr("Enter your password"));
    rememberBox->setText(tr("Remember me"));
    forgetLabel->setText(tr("Forget password?"));
    loginButton->setText(tr("Log in"));
    registerButton->setText(tr("Create new account"));
    accountLabel->setText(tr("Account Log in"));
}

// Does not hide the page, unlike lab_Account_Clicked(); what closing means is left to whoever
// receives the signal.
void LoginGoogleWidget::btn_Close_Clicked()
{
    emit signalClose();
}

void LoginGoogleWidget::btn_Login_Clicked()
{
    notImplemented(1000);
}

void LoginGoogleWidget::btn_Register_Clicked()
{
    notImplemented(1000);
}

void LoginGoogleWidget::lab_Forget_Clicked()
{
    notImplemented(3000);
}

void LoginGoogleWidget::lab_Account_Clicked()
{
    // Hidden before the signal goes out, so a directly connected slot that shows the other page
    // finds this one already gone.
    hide();
    emit signalLogin();
}

void LoginGoogleWidget::action_Password_Show()
{
    // The echo mode itself is the state, so no separate flag can disagree with it. It is read
    // before the change: on the first click hidden is true, the field turns to Normal and the
    // button gets the picture for a readable password.
    const bool hidden = passwordEdit->echoMode() == QLineEdit::Password;
    passwordEdit->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    showPasswordButton->setIcon(QIcon(QLatin1String(hidden ? kShowIcon : kHideIcon)));
}

bool LoginGoogleWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The default third argument is used, so a press darkens the glow rather than removing it.
    if (watched == loginButton || watched == accountEdit || watched == passwordEdit)
        HoverShadow::apply(watched, event);
    // The base class decides whether the event goes further; the glow alone never stops it, so
    // typing and clicks work as usual.
    return VWidget::eventFilter(watched, event);
}

void LoginGoogleWidget::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed. Other changes, such as those
    // of style or font, go to the base class without the texts being set again.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    VWidget::changeEvent(event);
}
