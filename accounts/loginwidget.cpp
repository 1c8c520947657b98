/*
 * Builds the account sign-in page and carries a typed account and password to the server and the
 * answer back to the main window. slotBtnLoginClicked posts the fields, the text reply reaches
 * slotExternalHttp, and handleLoginReply checks the user id, updates the remembered accounts,
 * clears the password and emits signalLoginMain. Credential store reads and writes go through one
 * queue shared by the pages, and fillTicket tells a late store answer from the current one.
 * requestInFlight, signInBusy and signedIn keep a second sign-in from starting or finishing beside
 * the first. Settings are filled in before the signals are connected, an order the constructor
 * relies on.
 */
#include "accounts/loginwidget.h"

#include "accounts/accounttoast.h"
#include "accounts/errorcodes.h"
#include "accounts/textreplies.h"
#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "widgets/vlabel.h"
#include "widgets/vlineedit.h"
#include "widgets/vtoolbutton.h"
#include "widgets/widgetimages.h"

#include <QEvent>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDebug>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QQueue>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

// Q_INIT_RESOURCE has to be used outside of any namespace.
static void initLoginImages()
{
    // The macro declares an external function, which inside the unnamed namespace below would get
    // the wrong scope and fail to link.
    Q_INIT_RESOURCE(account_images);
}

namespace {

Helper* mloginHelper = nullptr;

const QString kUserGroup = QStringLiteral("User");
// Used both to post the request and to recognise its reply in slotExternalHttp, so the two cannot
// drift apart.
const QString kLoginPath = QStringLiteral("user/login");
constexpr int kFieldLimit = 50;
constexpr int kClickBlockMs = 500;
// Long enough to be read, also when it comes up as the main window opens.
constexpr int kStoreFailureToastMs = 6000;
// A sign-in answer is a few hundred bytes; anything this long is not one.
constexpr int kLongestReply = 1 << 20;

// The credential store answers over D-Bus and may take its time (its own
// wait is bounded). Its calls never wait: they are queued, each starts when
// the one before it answered (so a write never overtakes an earlier read or
// write of the same account), and their results come back to the page
// afterwards, unless the page went away meanwhile.
struct StoreQueue {
    // A call receives a "next" callback and has to run it exactly once, when its answer is in.
    // Left out, running stays true and the queue stands still; run twice, two store calls could
    // overlap.
    QQueue<std::function<void(std::function<void()>)>> calls;
    bool running = false;
};

StoreQueue& storeQueue()
{
    // A function-local static: the queue is made on first use and outlives the pages, so a write
    // queued by a page that has since closed still goes out.
    static StoreQueue queue;
    return queue;
}

// Starts at most one call. Extra starts are harmless: with a call running or nothing waiting they
// return at once, and the answer of the running call schedules the next start itself.
void startNextStoreCall()
{
    StoreQueue& queue = storeQueue();
    if (queue.running || queue.calls.isEmpty())
        return;
    // Set before the call is made, because a call may answer at once (listAccount does for a known
    // account). Set afterwards, it would overwrite the false from that answer and block the queue
    // for good.
    queue.running = true;
    queue.calls.dequeue()([] {
        storeQueue().running = false;
        // From the events, so a chain of quick answers never nests.
        QTimer::singleShot(0, qApp, &startNextStoreCall);
    });
}

// work starts a store call and hands its result to the callback it gets.
template <typename Result>
void onStoreQueue(LoginWidget* page, std::function<void(std::function<void(Result)>)> work,
                  std::function<void(Result)> done)
{
    // done usually captures the bare page pointer, so it may run only while the guard still holds
    // the page. next runs either way, otherwise a closed page would stop the queue for the others.
    QPointer<LoginWidget> guard(page);
    storeQueue().calls.enqueue([guard, work, done](std::function<void()> next) {
        work([guard, done, next](Result result) {
            if (guard)
                done(result);
            next();
        });
    });
    // Started from the event loop, so even an immediate answer arrives after the caller has
    // returned. The constructor depends on it: the first answer may switch the password icon, and
    // the icons are loaded after fillFromSettings.
    QTimer::singleShot(0, qApp, &startNextStoreCall);
}

bool isAccountKnown(const QString& account)
{
    // Asks the stored data at the time of the call instead of knownAccounts, which lists an
    // account as soon as its write is queued and also holds the keys of other groups.
    return Helper::ReadUserDataConfAllKey(kUserGroup).contains(account);
}

// The user id a reply names, if it can name a user's folder.
QString usableUserId(const QJsonValue& data)
{
    // A value that is missing, not an object or not a string ends up as an empty id here. The test
    // below then refuses whatever could not serve as a single folder name: "42" passes, while "
    // 42", "..", "a/b" and a blank id come back empty.
    const QString id = data.toObject().value(QStringLiteral("qxId")).toString();
    if (id.trimmed().isEmpty() || id != id.trimmed() || id == QLatin1String(".") || id == QLatin1String("..")
        || id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')) || id.contains(QChar(0)))
        return QString();
    return id;
}

} // namespace

// The order of the steps matters. fillFromSettings runs before initConnect, so setting the box and
// the account does not call the slots that write the setting back or start a store read. initStyle
// comes after SetAllUIProperty because it extends the close button's sheet as it stands by then.
LoginWidget::LoginWidget(QWidget* parent)
    : VWidget(parent)
{
    initLoginImages();
    qxInitWidgetImages();
    mloginHelper = Helper::getInstance();
    setObjectName(QStringLiteral("LoginWidget"));
    fontFamily = ConfigHelper::getFontFamillyName();
    initUI();
    fillFromSettings();
    initConnect();
    initTexts();
    Helper::SetAllUIProperty(this, false);
    initStyle();
    showPasswordIcon = QIcon(QStringLiteral(":/images/Login/Show Password_normal_36x36.svg"));
    hidePasswordIcon = QIcon(QStringLiteral(":/images/Login/Hide Password_normal_36x36.svg"));
    // The field starts masked, and the masked state goes with the "hide" icon, the same pairing
    // setPasswordEcho keeps.
    showPasswordButton->setIcon(hidePasswordIcon);
}

// Store calls still queued are not cancelled here. They work on copies of the account and password
// and skip the page callback once the page is gone, so a password accepted just before closing
// still gets written.
LoginWidget::~LoginWidget()
{
    // Closing the window moves the focus out of the account field, whose
    // "editing finished" would reach a page already half gone.
    accountEdit->disconnect(this);
    passwordEdit->disconnect(this);
    rememberBox->disconnect(this);
}

// Runs the event loop by hand until the store queue is empty, and returns false if that takes
// longer than timeoutMs. Other events are handled meanwhile, so slots can run, and calls queue up,
// inside this function. The time is checked between rounds, so the return may come somewhat later
// than the limit.
bool LoginWidget::waitForCredentialStore(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    const StoreQueue& queue = storeQueue();
    // Both tests are needed: the last call leaves the list when it starts, but running stays true
    // until it has answered.
    while (!queue.calls.isEmpty() || queue.running) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

void LoginWidget::initUI()
{
    const auto scaled = [](int w, int h) { return QSize(CommonFunc::sizeScale(w), CommonFunc::sizeScale(h)); };

    closeButton = new VToolButton(this);
    closeButton->setObjectName(QStringLiteral("LoginCloseButton"));
    closeButton->setFixedSize(scaled(18, 18));
    closeButton->setIconSize(scaled(12, 12));
    closeButton->setIcon(QIcon(QStringLiteral(":/images/Login/Close.svg")));
    closeButton->setCursor(Qt::PointingHandCursor);

    iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("LoginIconLabel"));
    iconLabel->setFixedSize(scaled(62, 62));

    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("LoginTitleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);

    userIconButton = new VToolButton(this);
    userIconButton->setObjectName(QStringLiteral("LoginUserIconButton"));
    // Disabled because the button merely shows the icon at the left of the field; the same goes
    // for the password icon.
    userIconButton->setEnabled(false);
    userIconButton->setIcon(QIcon(QStringLiteral(":/images/Login/Account_normal_24x24.svg")));
    accountEdit = new VLineEdit(this);
    accountEdit->setObjectName(QStringLiteral("LoginUserIdLineEdit"));
    accountEdit->setLeftToolButton(userIconButton);
    accountEdit->initUI();
    accountEdit->setMaxLength(kFieldLimit);
    // The validator matches the whole text, so typing is limited to ASCII letters, digits, "." and
    // "@"; "user_1" cannot be entered. It does not filter setText, which fillFromSettings uses.
    accountEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[a-zA-Z0-9.@]+$")), accountEdit));

    passwordIconButton = new VToolButton(this);
    passwordIconButton->setObjectName(QStringLiteral("LoginPasswordIconButton"));
    passwordIconButton->setEnabled(false);
    passwordIconButton->setIcon(QIcon(QStringLiteral(":/images/Login/Password_normal_24x24.svg")));
    showPasswordButton = new VToolButton(this);
    showPasswordButton->setObjectName(QStringLiteral("LoginPasswordShowButton"));
    showPasswordButton->setCursor(Qt::PointingHandCursor);
    passwordEdit = new VLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("LoginPasswordLineEdit"));
    passwordEdit->setLeftToolButton(passwordIconButton);
    passwordEdit->setRightToolButton(showPasswordButton);
    passwordEdit->initUI();
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setMaxLength(kFieldLimit);
    // Accepts ASCII letters, digits and the listed punctuation. A space or an accented letter
    // cannot be typed, so a password containing one cannot be entered here.
    passwordEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9!@#$%^&*()_+=\\[\\]{};':|\\\\,.<>/?\"-]+")), passwordEdit));

    rememberBox = new QCheckBox(this);
    rememberBox->setObjectName(QStringLiteral("LoginRememberCheckBox"));
    rememberBox->setFixedSize(scaled(216, 22));
    rememberBox->setCursor(Qt::PointingHandCursor);
    forgetLabel = new VLabel(this);
    forgetLabel->setObjectName(QStringLiteral("LoginForgetLabel"));
    forgetLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With the Ignored policy the width of the text has no say in the layout: a long translation
    // cannot widen the row, and the label gets the stretch left beside the check box.
    forgetLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    forgetLabel->setCursor(Qt::PointingHandCursor);

    loginButton = new QPushButton(this);
    loginButton->setObjectName(QStringLiteral("LoginLoginButton"));
    loginButton->setFixedSize(scaled(338, 48));
    loginButton->setCursor(Qt::PointingHandCursor);
    registerButton = new QPushButton(this);
    registerButton->setObjectName(QStringLiteral("LoginRegisterButton"));
    registerButton->setFixedSize(scaled(338, 48));
    registerButton->setCursor(Qt::PointingHandCursor);

    offlineLabel = new VLabel(this);
    offlineLabel->setObjectName(QStringLiteral("LoginOfflineLabel"));
    offlineLabel->setAlignment(Qt::AlignCenter);
    offlineLabel->setCursor(Qt::PointingHandCursor);

    orLabel = new QLabel(this);
    orLabel->setObjectName(QStringLiteral("LoginOrLabel"));
    orLabel->setAlignment(Qt::AlignCenter);
    const auto line = [this] {
        auto* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("LonginHorizontalLine"));
        frame->setFrameShape(QFrame::HLine);
        frame->setFrameShadow(QFrame::Plain);
        return frame;
    };

    weChatButton = new QToolButton(this);
    weChatButton->setObjectName(QStringLiteral("LoginWeChatButton"));
    weChatButton->setIcon(QIcon(QStringLiteral(":/images/Login/WeChat_normal_40x40.svg")));
    weChatButton->setCursor(Qt::PointingHandCursor);
    googleButton = new QToolButton(this);
    googleButton->setObjectName(QStringLiteral("LoginGoogleButton"));
    googleButton->setIcon(QIcon(QStringLiteral(":/images/Login/Google_normal_40x40.svg")));
    googleButton->setCursor(Qt::PointingHandCursor);

    auto* rememberRow = new QHBoxLayout;
    rememberRow->setContentsMargins(0, 0, 0, 0);
    rememberRow->setSpacing(0);
    rememberRow->addWidget(rememberBox);
    rememberRow->addWidget(forgetLabel, 1);

    auto* form = new QVBoxLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(CommonFunc::sizeScale(16));
    form->addWidget(accountEdit, 0, Qt::AlignHCenter);
    form->addWidget(passwordEdit, 0, Qt::AlignHCenter);
    form->addLayout(rememberRow);
    form->addWidget(loginButton, 0, Qt::AlignHCenter);
    form->addWidget(registerButton, 0, Qt::AlignHCenter);

    auto* orRow = new QHBoxLayout;
    orRow->setContentsMargins(0, 0, 0, 0);
    orRow->addWidget(line(), 1);
    orRow->addWidget(orLabel);
    orRow->addWidget(line(), 1);

    auto* otherRow = new QHBoxLayout;
    otherRow->setContentsMargins(0, 0, 0, 0);
    otherRow->setSpacing(CommonFunc::sizeScale(24));
    otherRow->addStretch();
    otherRow->addWidget(weChatButton);
    otherRow->addWidget(googleButton);
    otherRow->addStretch();

    // One column as wide as the fields with their borders; every row lines
    // up on it, and the link beside "Remember me" takes what is left.
    auto* column = new QWidget(this);
    // The 2 stands for a one pixel border on the left and right. At a scale of one the column is
    // 340 wide, which leaves 124 beside the 216 of the check box.
    column->setFixedWidth(CommonFunc::sizeScale(338) + 2);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(CommonFunc::sizeScale(16));
    columnLayout->addWidget(iconLabel, 0, Qt::AlignHCenter);
    columnLayout->addWidget(titleLabel);
    columnLayout->addSpacing(CommonFunc::sizeScale(8));
    columnLayout->addLayout(form);
    columnLayout->addWidget(offlineLabel, 0, Qt::AlignHCenter);
    columnLayout->addLayout(orRow);
    columnLayout->addLayout(otherRow);

    // Three columns and four rows: the stretch in rows 1 and 3 and in columns 0 and 2 is shared
    // equally and keeps the form centred as the window grows. The close button spans the top row,
    // in the corner.
    mainLayout = new QGridLayout(this);
    const int margin = CommonFunc::sizeScale(12);
    mainLayout->setContentsMargins(margin, margin, margin, margin);
    mainLayout->addWidget(closeButton, 0, 0, 1, 3, Qt::AlignRight | Qt::AlignTop);
    mainLayout->setRowStretch(1, 1);
    mainLayout->addWidget(column, 2, 1);
    mainLayout->setRowStretch(3, 1);
    mainLayout->setColumnStretch(0, 1);
    mainLayout->setColumnStretch(2, 1);

    // A placeholder without entries; fillFromSettings deletes it and installs one that knows the
    // remembered accounts.
    accountCompleter = new QCompleter(this);
}

// Collects the account names of all groups for the completer and for knownAccounts, then restores
// the check box and the account. The last account signed in with wins; without one the first
// listed account is taken, and with no accounts the field stays empty.
void LoginWidget::fillFromSettings()
{
    QStringList accounts;
    const QStringList groups = Helper::ReadUserDataConfAllGroup();
    for (const QString& group : groups)
        accounts << Helper::ReadUserDataConfAllKey(group);
    knownAccounts = QSet<QString>(accounts.cbegin(), accounts.cend());
    delete accountCompleter;
    accountCompleter = new QCompleter(accounts, this);
    accountCompleter->setMaxVisibleItems(10);
    // Accounts are compared exactly throughout the page, in knownAccounts too, so "Ann" does not
    // offer "ann".
    accountCompleter->setCaseSensitivity(Qt::CaseSensitive);
    accountEdit->setCompleter(accountCompleter);

    rememberBox->setChecked(Helper::ReadUserSettingConfIni(QStringLiteral("RememberPassword"),
                                                           QStringLiteral("Checked"))
                            == QLatin1String("true"));
    QString account = Helper::ReadUserSettingConfIni(QStringLiteral("LastLogin"), QStringLiteral("UserId"));
    if (account.isEmpty() && !accounts.isEmpty())
        account = accounts.first();
    accountEdit->setText(account);
    // Called directly because textChanged is not connected yet and the setText above triggers
    // nothing.
    if (!account.isEmpty() && rememberBox->isChecked())
        fillRememberedPassword(account);
}

void LoginWidget::initConnect()
{
    connect(closeButton, &QToolButton::clicked, this, &LoginWidget::slotBtnCloseClicked);
    connect(loginButton, &QPushButton::clicked, this, &LoginWidget::slotBtnLoginClicked);
    connect(registerButton, &QPushButton::clicked, this, &LoginWidget::slotBtnRegisterClicked);
    connect(forgetLabel, &VLabel::clicked, this, &LoginWidget::slotLabForgetClicked);
    connect(offlineLabel, &VLabel::clicked, this, &LoginWidget::slotLabOfflineClicked);
    connect(weChatButton, &QToolButton::clicked, this, &LoginWidget::slotBtnWeChatClicked);
    connect(googleButton, &QToolButton::clicked, this, &LoginWidget::slotBtnGoogleClicked);
    connect(showPasswordButton, &QToolButton::clicked, this, &LoginWidget::slotShowPassword);
    // textChanged also reports setText from code, so an account chosen in any way drops the
    // password that belonged to the previous one.
    connect(accountEdit, &QLineEdit::textChanged, this, &LoginWidget::slotUserIdLineEditTextChange);
    connect(accountEdit, &QLineEdit::editingFinished, this, &LoginWidget::slotUserIdLineEditTextFinish);
    connect(rememberBox, &QCheckBox::stateChanged, this, &LoginWidget::slotRememberCheckBoxStateChanged);
    connectTextReplies(this, &LoginWidget::slotExternalHttp, {kLoginPath});
    // A typed password makes any store answer still on its way stale; a
    // field emptied by the user no longer holds the stored password.
    connect(passwordEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited reports the user's edits but not setText or clear, so filling in a stored
        // password does not make its own ticket stale.
        ++fillTicket;
        // A partly edited password keeps the mark: after adding "x" to a stored one, the stored
        // characters are still in the field and must not become readable through the show button.
        if (text.isEmpty())
            passwordFromStore = false;
    });

    for (QObject* watched : {static_cast<QObject*>(accountEdit), static_cast<QObject*>(passwordEdit),
                             static_cast<QObject*>(loginButton), static_cast<QObject*>(registerButton)})
        watched->installEventFilter(this);
}

// Sets captions and placeholders and leaves what the user typed alone, so changeEvent can call it
// again whenever the language changes.
void LoginWidget::initTexts()
{
    titleLabel->setText(tr("Welcome to Quorlix"));
    accountEdit->setPlaceholderText(tr("Enter your account"));
    passwordEdit->setPlaceholderText(tr("Enter your password"));
    rememberBox->setText(tr("Remember me"));
    forgetLabel->setText(tr("Forget password?"));
    loginButton->setText(tr("Log in"));
    registerButton->setText(tr("Create new account"));
    offlineLabel->setText(tr(" Offline control "));
    orLabel->setText(tr("  Or Log in with  "));
}

// The sizes come from the UI configuration as each widget's own sheet; the
// page's sheet adds the font and the colours on top of them.
void LoginWidget::initStyle()
{
    // Each arg call replaces all places of its marker, so this one radius rounds the two fields
    // and both large buttons alike.
    const int radius = CommonFunc::sizeScale(8);
    setStyleSheet(QStringLiteral(
        "LoginWidget{background:#FFFFFF;}"
        "LoginWidget QWidget{font-family:\"%1\";}"
        "QLabel#LoginTitleLabel{color:#1F2937;font-weight:bold;}"
        "QLineEdit#LoginUserIdLineEdit,QLineEdit#LoginPasswordLineEdit{color:#1F2937;background:#FFFFFF;"
        "border:1px solid #D1D5DB;border-radius:%2px;}"
        "QLineEdit#LoginUserIdLineEdit:focus,QLineEdit#LoginPasswordLineEdit:focus{border:1px solid #2F6BF2;}"
        "QToolButton#LoginUserIconButton,QToolButton#LoginPasswordIconButton,"
        "QToolButton#LoginPasswordShowButton{border:none;background:transparent;}"
        "QToolButton#LoginCloseButton{border:none;background:transparent;}"
        "QCheckBox#LoginRememberCheckBox{color:#4B5563;}"
        "QLabel#LoginForgetLabel,QLabel#LoginOfflineLabel{color:#2F6BF2;}"
        "QLabel#LoginOrLabel{color:#9CA3AF;}"
        "QFrame#LonginHorizontalLine{color:#E5E7EB;background:#E5E7EB;border:none;max-height:1px;}"
        "QPushButton#LoginLoginButton{color:#FFFFFF;background:#2F6BF2;border:none;border-radius:%2px;}"
        "QPushButton#LoginLoginButton:hover{background:#2559D6;}"
        "QPushButton#LoginLoginButton:disabled{background:#9DB8F7;}"
        "QPushButton#LoginRegisterButton{color:#2F6BF2;background:#EEF3FE;border:none;border-radius:%2px;}"
        "QPushButton#LoginRegisterButton:hover{background:#DCE7FD;}"
        "QToolButton#LoginWeChatButton,QToolButton#LoginGoogleButton{border:none;background:transparent;}")
                      .arg(fontFamily)
                      .arg(radius));
    // The configuration gives the close mark an icon as large as the button.
    closeButton->setStyleSheet(closeButton->styleSheet()
                               + QStringLiteral("#LoginCloseButton{qproperty-iconSize:%1px %1px;}")
                                     .arg(CommonFunc::sizeScale(12)));
}

bool LoginWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && isEnabled()
        && (watched == accountEdit || watched == passwordEdit)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The signal is emitted directly, which works even while the button is disabled. What
            // keeps Enter from sending a second request is therefore the check at the top of
            // slotBtnLoginClicked.
            if (!loginButton->signalsBlocked())
                emit loginButton->clicked();
            // Swallowing the key keeps the line edit from emitting editingFinished, whose slot may
            // clear or reload the password while the sign-in is being sent.
            return true;
        }
    }
    return VWidget::eventFilter(watched, event);
}

void LoginWidget::showEvent(QShowEvent* event)
{
    VWidget::showEvent(event);
    // Shown again: whoever comes here now may sign in anew.
    takeSignInAgain();
    accountEdit->setFocus();
}

// Undoes the state a finished sign-in left behind. Replies count again, and the remembered
// password is read anew if clearAfterSignIn emptied the field; without that flag, a password being
// typed survives hiding and showing the page.
void LoginWidget::takeSignInAgain()
{
    signedIn = false;
    if (refillOnShow) {
        refillOnShow = false;
        fillRememberedPassword(accountEdit->text());
    }
}

void LoginWidget::clearAfterSignIn()
{
    // A store answer still on its way would otherwise put the password back into the field just
    // cleared. clear does not emit textEdited, so the ticket has to be raised by hand.
    ++fillTicket;
    clearPassword();
    setPasswordEcho(true);
    refillOnShow = true;
}

void LoginWidget::slotBtnCloseClicked()
{
    emit signalClose();
}

// Busy is set from outside the request cycle and is kept apart from requestInFlight. The button
// needs both to be off: if the request ends while busy is still on, finishRequest leaves it
// disabled, and the other way round.
void LoginWidget::setSignInBusy(bool busy)
{
    signInBusy = busy;
    loginButton->setEnabled(!busy && !requestInFlight);
}

void LoginWidget::slotBtnLoginClicked()
{
    // One request at a time: a second answer would open a second main window.
    if (requestInFlight || signInBusy)
        return;
    // Blocks further clicks for 500 ms, whatever the outcome, so a double click shows one message
    // instead of two. An answer after 100 ms enables the button again, but clicks count only once
    // the 500 ms are over.
    loginButton->blockSignals(true);
    if (accountEdit->text().isEmpty()) {
        AccountToast::error(tr("Your account is empty!"), 1000);
    } else if (passwordEdit->text().isEmpty()) {
        AccountToast::error(tr("Your password is empty!"), 1000);
    } else {
        const QJsonObject body{{QStringLiteral("account"), accountEdit->text()},
                               {QStringLiteral("password"), passwordEdit->text()},
                               {QStringLiteral("loginType"), 0}};
        // Set before the post, so that finishRequest, called right below when there is no reply
        // object, has the last word and the button is not left locked.
        requestInFlight = true;
        loginButton->setEnabled(false);
        QNetworkReply* reply = Helper::NetHttpPost(
            kLoginPath, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Indented)));
        // The reply object goes away after its answer was handed out, or
        // after the network gave up on it: either way the button is free again.
        if (reply)
            connect(reply, &QObject::destroyed, this, &LoginWidget::finishRequest);
        else
            finishRequest();
    }
    QPointer<QPushButton> button(loginButton);
    QTimer::singleShot(kClickBlockMs, this, [button] {
        if (button)
            button->blockSignals(false);
    });
}

// Runs when the reply object is destroyed, not when the answer is read, so failed requests and
// unreadable answers release the button as well.
void LoginWidget::finishRequest()
{
    requestInFlight = false;
    loginButton->setEnabled(!signInBusy);
}

void LoginWidget::slotBtnRegisterClicked()
{
    emit signalRegister();
}

void LoginWidget::slotLabForgetClicked()
{
    const QString language = Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"));
    QString key;
    // The comparison is case-sensitive and "CN" is tried first: "zh_CN" selects the cn address.
    // With neither "CN" nor "EN" in the setting, nothing is opened.
    if (language.contains(QLatin1String("CN")))
        key = QStringLiteral("cn");
    else if (language.contains(QLatin1String("EN")))
        key = QStringLiteral("en");
    else
        return;
    const QString address = Helper::ReadConfIni(QStringLiteral("ForgetPassword"), key);
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

// The offline id is made once and reused from then on. It is saved before it is used; if making or
// saving it fails, offline mode is not entered, since files stored under an unsaved id could not
// be found by the next offline start.
void LoginWidget::slotLabOfflineClicked()
{
    if (signInBusy)
        return;
    QString id = Helper::ReadUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"));
    if (id.isEmpty()) {
        id = Helper::buildOfflineUserId();
        if (id.isEmpty()) {
            qWarning() << "Failed to generate offline user ID.";
            return;
        }
        if (!Helper::WriteUserSettingConfIni(QStringLiteral("Base"), QStringLiteral("OfflineUserId"), id)) {
            qWarning() << "Failed to write offline user ID to config file.";
            return;
        }
        qInfo() << "Generated and saved new offline user ID:" << id;
    }
    offlineUserId = id;
    qInfo() << "Switching to offline mode with account ID:" << offlineUserId;
    // Done before the signal, so the password is already gone from the field when the receivers
    // open the main window.
    clearAfterSignIn();
    emit signalOfflineMain(offlineUserId, LOGIN_OFFLINE, QJsonObject());
}

void LoginWidget::slotBtnWeChatClicked()
{
    emit signalWeChat();
}

void LoginWidget::slotBtnGoogleClicked()
{
    emit signalGoogle();
}

void LoginWidget::slotShowPassword()
{
    if (passwordEdit->echoMode() == QLineEdit::Password) {
        // What the store gave is never put on screen: showing starts over
        // with an empty field.
        if (passwordFromStore) {
            // Raised together with the clearing, so a store answer still under way cannot refill a
            // field that is about to become readable.
            ++fillTicket;
            clearPassword();
        }
        setPasswordEcho(false);
    } else {
        setPasswordEcho(true);
    }
}

// The one place that changes mode and icon after construction; slotShowPassword decides from the
// echo mode, so the two have to change together.
void LoginWidget::setPasswordEcho(bool masked)
{
    passwordEdit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    showPasswordButton->setIcon(masked ? hidePasswordIcon : showPasswordIcon);
}

// Lets a reply through step by step: right status and path, not signed in yet, not too long, valid
// JSON, and an object whose "status" is a real boolean. A "status" of 1 or "true" counts as
// unreadable, because toBool would turn it into false and report a refusal the server did not
// send.
void LoginWidget::slotExternalHttp(QString url, int code, QString reply)
{
    if (code != 200 || !url.contains(kLoginPath))
        return;
    if (signedIn) {
        qInfo() << "login reply after the sign-in: ignored";
        return;
    }
    const QString unreadable = tr("The server's answer could not be read. Please try again.");
    // Checked before parsing, so an oversized text is neither converted nor parsed. The limit is
    // 1048576 characters; a reply of exactly that length still goes on.
    if (reply.size() > kLongestReply) {
        qInfo() << "json error: the reply is" << reply.size() << "characters long";
        AccountToast::error(unreadable, 3000);
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qInfo() << "json error:" << error.errorString();
        AccountToast::error(unreadable, 3000);
        return;
    }
    if (!document.isObject() || !document.object().value(QStringLiteral("status")).isBool()) {
        AccountToast::error(unreadable, 3000);
        return;
    }
    handleLoginReply(document.object());
}

// Finishes a sign-in. The user id is checked before anything is written, so a refused or nameless
// reply leaves the last account and the stored passwords as they were.
void LoginWidget::handleLoginReply(const QJsonObject& reply)
{
    if (!reply.value(QStringLiteral("status")).toBool()) {
        AccountToast::error(errorCodeMessage(replyErrorCode(reply)), 3000);
        return;
    }
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isObject() && !data.isNull() && !data.isUndefined())
        qInfo() << "dataValue" << data.type();
    // Without a user id there is nobody to open the library for; a blank
    // one would put the user's files at the root of everyone's data.
    const QString userId = usableUserId(data);
    if (userId.isEmpty()) {
        AccountToast::error(tr("Sign-in failed: the server did not name your account. Please try again."), 3000);
        return;
    }

    const QString account = accountEdit->text();
    Helper::WriteUserSettingConfIni(QStringLiteral("LastLogin"), QStringLiteral("UserId"), account);
    if (rememberBox->isChecked())
        rememberPassword(account, passwordEdit->text());
    else
        listAccount(account);
    AccountToast::success(tr("Your account has been logined successfully!"), 100);
    // Set before the signal, so a reply that arrives while the receivers are at work is ignored.
    // The password must be handed to rememberPassword before clearAfterSignIn empties the field.
    signedIn = true;
    clearAfterSignIn();
    emit signalLoginMain(userId, LOGIN_ACCOUNT, data.toObject());
}

void LoginWidget::slotUserIdLineEditTextChange(const QString& text)
{
    fillRememberedPassword(text);
}

// The early return keeps a password that is already filled in from being cleared and read again.
// The mark can be relied on because a change of the account text clears it through
// fillRememberedPassword.
void LoginWidget::slotUserIdLineEditTextFinish()
{
    // The stored password of this very account is already there.
    if (rememberBox->isChecked() && passwordFromStore)
        return;
    fillRememberedPassword(accountEdit->text());
}

// The choice is saved even when no account is entered. Ticking the box stores the password now in
// the field, if there is one; clearing it removes the stored password of this account and leaves
// those of the others.
void LoginWidget::slotRememberCheckBoxStateChanged(int state)
{
    const bool checked = state == Qt::Checked;
    Helper::WriteUserSettingConfIni(QStringLiteral("RememberPassword"), QStringLiteral("Checked"),
                                    checked ? QStringLiteral("true") : QStringLiteral("false"));
    const QString account = accountEdit->text();
    if (account.isEmpty())
        return;
    if (checked && !passwordEdit->text().isEmpty())
        rememberPassword(account, passwordEdit->text());
    else if (!checked)
        forgetPassword(account);
}

// Field and mark change together; a mark left on an empty field would make the show button wipe a
// password typed later.
void LoginWidget::clearPassword()
{
    passwordEdit->clear();
    passwordFromStore = false;
}

// The field shows the account's remembered password, but only while
// "Remember me" is on: anyone at the screen could otherwise pick a
// remembered account and sign in as its owner.
void LoginWidget::fillRememberedPassword(const QString& account)
{
    // Numbers this request and outdates the earlier ones, even when no store read follows. If "an"
    // and "ann" are both known, typing on from "an" raises the ticket from 5 to 6, and the answer
    // for "an" with ticket 5 is dropped.
    const quint64 ticket = ++fillTicket;
    clearPassword();
    // This runs for each change of the account text, so names that are not known end here without
    // bothering the store: with just "ann" remembered, typing it letter by letter causes one read.
    if (account.isEmpty() || !rememberBox->isChecked() || !knownAccounts.contains(account))
        return;
    onStoreQueue<QString>(
        this, [account](std::function<void(QString)> answer) { Helper::ReadUserPasswordLater(account, answer); },
        [this, ticket, account](const QString& password) { applyRememberedPassword(ticket, account, password); });
}

// Receives the store's answer, possibly much later. The failure is reported first, even for a
// stale answer, since it concerns the keyring and not the account now shown. The password is
// filled in only if ticket, account and check box still fit.
void LoginWidget::applyRememberedPassword(quint64 ticket, const QString& account, const QString& password)
{
    // The file says a password is remembered, and the store gave none back.
    if (password.isEmpty() && Helper::HasRememberedPassword(account))
        tellStoreFailed();
    if (ticket != fillTicket || accountEdit->text() != account || !rememberBox->isChecked() || password.isEmpty())
        return;
    setPasswordEcho(true);
    passwordEdit->setText(password);
    passwordFromStore = true;
}

void LoginWidget::rememberPassword(const QString& account, const QString& password)
{
    // Listed at once, so choosing this account again before the write is done still asks the
    // store. That read queues behind the write and gets the new password.
    knownAccounts.insert(account);
    // The password is copied into the queued call, so the field may be cleared right after. A
    // write counts as stored if it succeeded or if the account did not get listed; a failed write
    // with the account listed brings up the keyring message.
    onStoreQueue<bool>(
        this,
        [account, password](std::function<void(bool)> answer) {
            // A failed write with the account now listed is the store refusing:
            // the file then holds the empty value, never the password.
            Helper::WriteUserPasswordLater(account, password,
                                           [account, answer](bool saved) { answer(saved || !isAccountKnown(account)); });
        },
        [this](bool stored) {
            if (!stored)
                tellStoreFailed();
        });
}

// Writes an empty password, and the account stays in knownAccounts and the completer. Going
// through the queue, it cannot overtake an earlier write that would bring the password back.
void LoginWidget::forgetPassword(const QString& account)
{
    onStoreQueue<bool>(
        this,
        [account](std::function<void(bool)> answer) {
            Helper::WriteUserPasswordLater(account, QString(), answer);
        },
        [](bool) {});
}

// Said once: a desktop without a reachable keyring stays without one for
// the page's life, and every later read or write would fail the same way.
void LoginWidget::tellStoreFailed()
{
    if (storeFailureTold)
        return;
    storeFailureTold = true;
    AccountToast::error(tr("Password not remembered: the system keyring is not available."),
                        kStoreFailureToastMs);
}

// A new account joins the remembered ones without a password; one that has
// a password remembered keeps it.
void LoginWidget::listAccount(const QString& account)
{
    knownAccounts.insert(account);
    onStoreQueue<bool>(
        this,
        [account](std::function<void(bool)> answer) {
            // Looked up when the call's turn comes, not when it is queued, so a password written
            // by an earlier call is seen and not replaced by an empty one. Both branches have to
            // answer, or the queue would stop.
            if (isAccountKnown(account))
                answer(true);
            else
                Helper::WriteUserPasswordLater(account, QString(), answer);
        },
        [](bool) {});
}

void LoginWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        initTexts();
    VWidget::changeEvent(event);
}
