/*
 * Drives a two-step form from the state of its own fields and buttons. The constructor builds the
 * widgets, connects them and then sets up the window; the owner is to follow with the title
 * setters and setRegExpType(), which decides what the account field accepts. A valid account opens
 * OK and with it the second page. There Send unlocks the code field and starts the countdown, and
 * a code typed during that countdown opens the last button. The account text stays in its field on
 * the first page and is read from there for both signals.
 */
#include "accounts/bindwidget.h"

#include "accounts/accounttoast.h"
#include "accounts/codecountdown.h"
#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "widgets/dialogchrome.h"
#include "widgets/floatingwindow.h"
#include "widgets/vtoolbutton.h"
#include "widgets/vwidget.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int kCodeWaitSeconds = 300;
constexpr int kToastMs = 3000;
// The values setRegExpType() accepts. m_type starts at 0, which is neither, until that call.
enum Kind { PhoneKind = 1, EmailKind = 2 };

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

} // namespace

BindWidget::BindWidget(QWidget* parent)
    : VMoveWidget(parent)
{
    DialogChrome::loadPictures();
    setObjectName(QStringLiteral("BindWidget"));
    // Read before buildUi(), which writes the family into the style sheet.
    fontFamily = ConfigHelper::getFontFamillyName();
    buildUi();
    makeConnections();
    DialogChrome::setUpModalWindow(this, FloatingWindow::toolFlags() | Qt::FramelessWindowHint,
                                   QSize(s(530), s(220)));
    FloatingWindow::keepRoundedCorners(this, s(4));
    // Without a parent nobody else would delete the dialog, so closing it does. With a parent this
    // line leaves it alive after a close, and the parent deletes it in the end.
    if (!parent)
        setAttribute(Qt::WA_DeleteOnClose);
}

void BindWidget::buildUi()
{
    // The body carries the dialog's look; it has no object name, so no
    // restyling by name ever replaces its sheet.
    auto* body = new VWidget(this);
    // The style sheet selects the body by this property. It is set before the sheet is applied,
    // because a later change would not restyle the widget by itself.
    body->setProperty("bindBody", true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body);

    titleLabel = new QLabel(body);
    titleLabel->setObjectName(QStringLiteral("BindWidgetTitleLabel"));
    titleLabel->setFixedHeight(s(28));
    closeButton = new VToolButton(body);
    closeButton->setObjectName(QStringLiteral("BindWidgetCloseButton"));
    closeButton->setFixedSize(s(18), s(18));
    closeButton->setCursor(Qt::PointingHandCursor);
    auto* separator = new QFrame(body);
    // Left unscaled, so the line stays one pixel thin at any scale.
    separator->setFixedHeight(1);
    separator->setProperty("bindSeparator", true);

    accountPage = new VWidget(body);
    accountPage->setObjectName(QStringLiteral("BindWidgetAccountWidget"));
    accountPage->setFixedSize(s(500), s(150));
    // Fills the page exactly: 500 wide less a margin of 10 on either side is 480, before scaling.
    accountEdit = addEdit(accountPage, "BindWidgetLineEdit", 480);
    cancelButton = addButton(accountPage, "BindWidgetCancelButton", 163, 42);
    nextButton = addButton(accountPage, "BindWidgetOKButton", 140, 42);
    auto* accountLayout = new QVBoxLayout(accountPage);
    accountLayout->setContentsMargins(s(10), s(20), s(10), s(10));
    accountLayout->addWidget(accountEdit);
    accountLayout->addStretch();
    accountLayout->addLayout(DialogChrome::addButtonRow(cancelButton, nextButton));

    codePage = new VWidget(body);
    codePage->setObjectName(QStringLiteral("BindWidgetCodeWidget"));
    codePage->setFixedSize(s(500), s(150));
    tipLabel = new QLabel(codePage);
    tipLabel->setObjectName(QStringLiteral("BindWidgetTipLabel"));
    tipLabel->setFixedHeight(s(20));
    codeEdit = addEdit(codePage, "BindWidgetCodeLineEdit", 365);
    codeEdit->setMaxLength(6);
    // The validator anchors the pattern at both ends itself, so one character outside letters and
    // digits is refused as it is typed. An empty field counts as unfinished, not as wrong.
    codeEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-zA-Z0-9]+$")), codeEdit));
    // Stays locked until the first click on Send, as there is no code to enter before that.
    codeEdit->setEnabled(false);
    sendButton = addButton(codePage, "BindWidgetSendButton", 100, 38);
    backButton = addButton(codePage, "BindWidgetBackButton", 135, 40);
    bindButton = addButton(codePage, "BindWidgetBindButton", 135, 40);
    bindButton->setEnabled(false);
    auto* codeRow = new QHBoxLayout;
    // Field, gap and Send button together take 365 + 15 + 100 = 480, the same width as the field
    // on the first page.
    codeRow->setSpacing(s(15));
    codeRow->addWidget(codeEdit);
    codeRow->addWidget(sendButton);
    auto* codeLayout = new QVBoxLayout(codePage);
    codeLayout->setContentsMargins(s(10), s(4), s(10), s(10));
    codeLayout->setSpacing(s(8));
    codeLayout->addWidget(tipLabel);
    codeLayout->addLayout(codeRow);
    codeLayout->addStretch();
    codeLayout->addLayout(DialogChrome::addButtonRow(backButton, bindButton));

    auto* pages = new QWidget(body);
    pageLayout = new QStackedLayout(pages);
    // The order of these two calls gives the pages their indexes, 0 and 1, which the OK and Back
    // connections use as plain numbers.
    pageLayout->addWidget(accountPage);
    pageLayout->addWidget(codePage);
    pageLayout->setCurrentIndex(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(s(15), 0, s(15), 0);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch();
    titleRow->addWidget(closeButton);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, s(12), 0, s(8));
    bodyLayout->setSpacing(s(8));
    bodyLayout->addLayout(titleRow);
    bodyLayout->addWidget(separator);
    // Centring the 500 wide pages in the 530 wide window leaves 15 on each side, in line with the
    // margins of the title row.
    bodyLayout->addWidget(pages, 0, Qt::AlignHCenter);

    cancelButton->setText(tr("Cancel"));
    nextButton->setText(tr("OK"));
    sendButton->setText(tr("Send"));
    backButton->setText(tr("Back"));
    bindButton->setText(tr("OK"));
    codeEdit->setPlaceholderText(tr("Enter verification code"));

    // Each arg() fills the lowest number still open, so the order of the calls matters: %1 is the
    // family, %2 to %5 are 18, 16, 14 and 10 after scaling. A rule with an object name outranks
    // the plain QPushButton:disabled rule, so the coloured buttons need disabled rules of their
    // own. Renaming a widget drops its rules here.
    setStyleSheet(QStringLiteral(
        "BindWidget *{font-family:'%1';}"
        "VWidget[bindBody=\"true\"]{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:4px;}"
        "QFrame[bindSeparator=\"true\"]{background:#E2E8F0;border:none;}"
        "#BindWidgetAccountWidget,#BindWidgetCodeWidget{background:transparent;}"
        "QLabel#BindWidgetTitleLabel{font-size:%2px;color:#111827;}"
        "QLabel#BindWidgetTipLabel{font-size:%3px;font-weight:bold;color:#111827;}"
        "QToolButton#BindWidgetCloseButton{border:none;background:transparent;image:url(:/images/Login/Close);}"
        "QLineEdit{font-size:%4px;color:#111827;border:1px solid #D0D5DD;border-radius:4px;"
        "padding:0px %5px;background:#FFFFFF;}"
        "QLineEdit:focus{border:1px solid #2473F6;}"
        "QLineEdit:disabled{background:#F3F4F6;}"
        "QPushButton{font-size:%3px;border-radius:4px;padding:0px;background:#FFFFFF;color:#1F2937;"
        "border:1px solid #D0D5DD;}"
        "QPushButton:disabled{color:#9CA3AF;background:#F3F4F6;}"
        "QPushButton#BindWidgetSendButton{font-size:%4px;color:#2473F6;border:1px solid #2473F6;}"
        "QPushButton#BindWidgetSendButton:disabled{color:#9CA3AF;border:1px solid #D0D5DD;}"
        "QPushButton#BindWidgetOKButton,QPushButton#BindWidgetBindButton{background:#2473F6;color:#FFFFFF;"
        "border:none;}"
        "QPushButton#BindWidgetOKButton:disabled,QPushButton#BindWidgetBindButton:disabled{background:#A7C5FB;}")
                      .arg(fontFamily)
                      .arg(s(18))
                      .arg(s(16))
                      .arg(s(14))
                      .arg(s(10)));

    // The casts give the braced list one element type, without which the loop would not compile.
    for (QWidget* widget : {static_cast<QWidget*>(accountEdit), static_cast<QWidget*>(cancelButton),
                            static_cast<QWidget*>(nextButton), static_cast<QWidget*>(codeEdit),
                            static_cast<QWidget*>(sendButton), static_cast<QWidget*>(backButton),
                            static_cast<QWidget*>(bindButton)})
        DialogChrome::watchGlow(widget, this);
}

// Takes sizes before scaling. The page owns the button, and the object name ties it to its rules
// in the style sheet.
QPushButton* BindWidget::addButton(QWidget* page, const char* objectName, int width, int height)
{
    auto* button = new QPushButton(page);
    button->setObjectName(QLatin1String(objectName));
    button->setFixedSize(s(width), s(height));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The height of 38 is also that of the Send button, so the two line up in the code row.
QLineEdit* BindWidget::addEdit(QWidget* page, const char* objectName, int width)
{
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QLatin1String(objectName));
    edit->setFixedSize(s(width), s(38));
    return edit;
}

void BindWidget::makeConnections()
{
    // Both ways out go through close(), so that closeEvent() runs and the owner hears of either.
    connect(closeButton, &QToolButton::clicked, this, &QWidget::close);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
    // Changing pages clears no field, so the account and the code are still there after going back
    // and forth.
    connect(nextButton, &QPushButton::clicked, this, [this] { pageLayout->setCurrentIndex(1); });
    connect(backButton, &QPushButton::clicked, this, [this] { pageLayout->setCurrentIndex(0); });
    connect(sendButton, &QPushButton::clicked, this, [this] {
        // The field opens and the countdown starts whatever becomes of the owner's request, since
        // no result is returned to this handler. Slots connected directly to the signal run before
        // the countdown begins.
        codeEdit->setEnabled(true);
        emit signalSendText(accountEdit->text());
        SetSendButtonDisable(sendButton, kCodeWaitSeconds);
    });
    connect(codeEdit, &QLineEdit::textChanged, this, [this](const QString& code) {
        // Worked out only when the text changes. During the wait any non-empty code opens the
        // button; the end of the wait alone does not touch it, but the next edit after that closes
        // it.
        bindButton->setEnabled(!code.isEmpty() && CodeCountdown::isRunning(sendButton));
    });
    connect(bindButton, &QPushButton::clicked, this,
            [this] { emit signalSendBind(accountEdit->text(), codeEdit->text()); });
}

// Shares the title with setTitleAndLabelTip(), so the later call decides it. The tip here is the
// placeholder of the account field; the other method sets the line above the code field.
void BindWidget::setTitleAndTip(const QString& title, const QString& tip)
{
    titleLabel->setText(title);
    accountEdit->setPlaceholderText(tip);
}

void BindWidget::setTitleAndLabelTip(const QString& title, const QString& labelTip)
{
    titleLabel->setText(title);
    tipLabel->setText(labelTip);
}

// Call it before the dialog is shown: until then the account field takes any text and OK is
// enabled. It may be called again to change the kind.
void BindWidget::setRegExpType(int type)
{
    if (type != PhoneKind && type != EmailKind)
        return;
    m_type = type;
    // Closed until the next edit or the next check on leaving the field finds a valid account.
    nextButton->setEnabled(false);
    const bool phone = type == PhoneKind;
    // The 11 is also the length at which checkWhileTyping() treats a phone number as complete, so
    // the two must change together.
    accountEdit->setMaxLength(phone ? 11 : 50);
    // A line edit does not delete a validator it is given up for another, so without this the old
    // ones would pile up as its children. On the first call there is none, and deleting null does
    // nothing.
    delete accountEdit->validator();
    accountEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(phone ? QStringLiteral("[0-9]+$") : QStringLiteral("[a-zA-Z0-9.@]+$")), accountEdit));
    // A later call replaces both checks rather than stacking them, so one
    // bad entry never shows its toast twice.
    disconnect(m_typingCheck);
    disconnect(m_leftCheck);
    // The handles are kept so that the next call can cut exactly these two connections. On the
    // first call they are empty, and disconnecting an empty one has no effect.
    m_typingCheck = connect(accountEdit, &QLineEdit::textChanged, this, &BindWidget::checkWhileTyping);
    m_leftCheck = connect(accountEdit, &QLineEdit::editingFinished, this, &BindWidget::checkWhenLeft);
}

void BindWidget::checkWhileTyping(const QString& text)
{
    if (m_type == PhoneKind) {
        const bool valid = CommonFunc::isPhoneNumberValid(text);
        nextButton->setEnabled(valid);
        // A shorter number may just be unfinished: at 7 digits OK is merely disabled, while a
        // refused number of 11 digits gets the toast at once. An address has no such length, so
        // its toast waits for checkWhenLeft().
        if (!valid && text.size() == 11)
            AccountToast::error(tr("Invalid mobile phone number"), kToastMs);
    } else {
        nextButton->setEnabled(CommonFunc::isEmailValid(text));
    }
}

// Runs on Return or when focus leaves, but only if the validator accepts the text. An empty field
// is therefore left without a toast, while an address such as "abc@" passes the validator's
// character test and is judged here.
void BindWidget::checkWhenLeft()
{
    const QString text = accountEdit->text();
    const bool phone = m_type == PhoneKind;
    const bool valid = phone ? CommonFunc::isPhoneNumberValid(text) : CommonFunc::isEmailValid(text);
    nextButton->setEnabled(valid);
    if (!valid)
        AccountToast::error(phone ? tr("Invalid mobile phone number") : tr("Invalid email address"), kToastMs);
}

// Any button may be passed, but it must not outlive this dialog, because the caption function uses
// the dialog when the countdown ends. A call while that button is already counting changes
// nothing.
void BindWidget::SetSendButtonDisable(QPushButton* button, int seconds)
{
    // The countdown's timer is the button's child: a dialog deleted while it
    // runs (the owner's panel goes at logout) takes its timer along.
    CodeCountdown::start(button, seconds, [this] { return tr("Send"); });
}

bool BindWidget::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    // A disabled widget gets no new glow, but leave and release events still pass. Send is
    // disabled by its own click with the pointer over it, and its later leave event must still get
    // through.
    if (widget && (widget->isEnabled() || type == QEvent::HoverLeave || type == QEvent::MouseButtonRelease))
        DialogChrome::glow(widget, type, widget);
    // The event is passed on in every case, so the glow never takes a click or key from the
    // widget.
    return VMoveWidget::eventFilter(watched, event);
}

void BindWidget::closeEvent(QCloseEvent* event)
{
    // Sent while the dialog still exists, even if it is deleted on close, so a directly connected
    // slot can still read from it.
    emit signalClose();
    event->accept();
}
