/*
 * Builds a fixed-size modal window that shows which documents are shared, a QR code and the link
 * itself, and copies that link on request. The constructor creates the widgets, connects them and
 * sets their captions. The owner then supplies the content through SetPixAndText() and
 * setQRcodeAndLink(), in either order, because they fill different widgets. The link is kept in no
 * member but the read-only line edit, and the copy button reads it back from there. Both buttons
 * end in close(), so closeEvent() is the one place that tells the owner about it.
 */
#include "widgets/sharebylinkwidget.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "widgets/dialogchrome.h"
#include "widgets/editmenu.h"
#include "widgets/vtoolbutton.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

} // namespace

ShareByLinkWidget::ShareByLinkWidget(QWidget* parent)
    : VMoveWidget(parent)
{
    m_fontFamily = ConfigHelper::getFontFamillyName();
    DialogChrome::loadPictures();

    // initUI() has to come first: initConnect() and initText() dereference the widgets it creates.
    initUI();
    initConnect();
    initText();

    DialogChrome::setUpModalWindow(this, windowFlags() | Qt::Dialog | Qt::FramelessWindowHint,
                                   QSize(s(460), s(480)));
}

void ShareByLinkWidget::initUI()
{
    // The name must be set before the next line, which hands objectName() to the style.
    setObjectName(QStringLiteral("ShareByLinkWidget"));
    setStyleSheet(DialogChrome::frameStyle(objectName()));
    const QString textStyle = DialogChrome::labelStyle(s(16), m_fontFamily);

    const DialogChrome::TitleBar titleBar = DialogChrome::addTitleBar(
        this, QStringLiteral("ShareByLink"), QSize(s(440), s(45)), DialogChrome::labelStyle(s(18), m_fontFamily));
    m_titleLabel = titleBar.title;
    m_closeButton = titleBar.closeButton;

    const DialogChrome::DocumentsRow documents =
        DialogChrome::addDocumentsRow(this, QStringLiteral("ShareByLink"), s(40), textStyle);
    documents.widget->setFixedSize(s(440), s(50));
    m_iconLabel = documents.icon;
    m_namesLabel = documents.names;

    m_hintLabel = new QLabel(this);
    m_hintLabel->setObjectName(QStringLiteral("ShareByLinkHintLabel"));
    m_hintLabel->setFixedSize(s(420), s(20));
    m_hintLabel->setAlignment(Qt::AlignCenter);
    m_hintLabel->setStyleSheet(QStringLiteral("QLabel{color:#666666;font-size:%1px;font-family:'%2';}")
                                   .arg(s(16))
                                   .arg(m_fontFamily));

    m_qrLabel = new QLabel(this);
    m_qrLabel->setObjectName(QStringLiteral("ShareByLinkQRLabel"));
    m_qrLabel->setFixedSize(s(190), s(190));
    m_qrLabel->setAlignment(Qt::AlignCenter);
    m_qrLabel->setStyleSheet(QStringLiteral("QLabel{border:1px solid #E4E4E4;background:#FFFFFF;}"));
    // The stretches on both sides centre the code. The row has no parent yet; addLayout() below
    // passes it to the window's layout, which then owns it.
    auto* qrRow = new QHBoxLayout;
    qrRow->setContentsMargins(0, 0, 0, 0);
    qrRow->addStretch();
    qrRow->addWidget(m_qrLabel);
    qrRow->addStretch();

    m_urlLabel = new QLabel(this);
    m_urlLabel->setObjectName(QStringLiteral("ShareByLinkUrlLabel"));
    m_urlLabel->setFixedSize(s(410), s(20));
    m_urlLabel->setStyleSheet(textStyle);

    m_linkEdit = new QLineEdit(this);
    m_linkEdit->setObjectName(QStringLiteral("ShareByLinkLineEdit"));
    m_linkEdit->setFixedSize(s(410), s(38));
    m_linkEdit->setReadOnly(true);
    m_linkEdit->setStyleSheet(DialogChrome::lineEditStyle(m_fontFamily));
    EditMenu::attach(m_linkEdit);

    m_copyButton = DialogChrome::addPushButton(this, QStringLiteral("ShareByLinkCopyButton"), QSize(s(140), s(40)),
                                               DialogChrome::pushButtonStyle(m_fontFamily, true));
    m_copyButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(s(10), s(2), s(10), s(16));
    layout->setSpacing(s(6));
    layout->addWidget(titleBar.widget, 0, Qt::AlignHCenter);
    layout->addWidget(documents.widget, 0, Qt::AlignHCenter);
    layout->addWidget(m_hintLabel, 0, Qt::AlignHCenter);
    layout->addLayout(qrRow);
    layout->addWidget(m_urlLabel, 0, Qt::AlignHCenter);
    layout->addWidget(m_linkEdit, 0, Qt::AlignHCenter);
    layout->addStretch();
    layout->addWidget(m_copyButton, 0, Qt::AlignHCenter);

    DialogChrome::watchGlow(m_linkEdit, this);
    DialogChrome::watchGlow(m_copyButton, this);
}

void ShareByLinkWidget::initConnect()
{
    connect(m_closeButton, &VToolButton::clicked, this, &ShareByLinkWidget::btn_Close_Clicked);
    connect(m_copyButton, &QPushButton::clicked, this, &ShareByLinkWidget::btn_OK_Clicked);
}

// Sets just the fixed captions, so a repeated call leaves the document names, the QR code and the
// link as they are.
void ShareByLinkWidget::initText()
{
    m_titleLabel->setText(tr("Share"));
    m_hintLabel->setText(tr("Scan the QR code to download the file or copy link"));
    m_urlLabel->setText(tr("URL link"));
    m_copyButton->setText(tr("Copy Link"));
}

void ShareByLinkWidget::SetPixAndText(QString fileName, QString names)
{
    DialogChrome::showDocuments(m_iconLabel, m_namesLabel, fileName, names,
                                QStringLiteral("ShareByLinkIconLabel"), QStringLiteral("ShareByLinkNameLabel"));
}

void ShareByLinkWidget::setQRcodeAndLink(QPixmap qrCode, QString link)
{
    // A null picture empties the square, so the code of an earlier link can't stay beside the new
    // link. Otherwise the longer side is fitted: if s() leaves sizes unchanged, a 400x200 picture
    // is shown at 190x95.
    if (qrCode.isNull())
        m_qrLabel->clear();
    else
        m_qrLabel->setPixmap(qrCode.scaled(QSize(s(190), s(190)), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_linkEdit->setText(link);
}

void ShareByLinkWidget::btn_Close_Clicked()
{
    close();
}

void ShareByLinkWidget::btn_OK_Clicked()
{
    // Copied before close(), so an owner that reacts to signalClose() already finds the link on
    // the clipboard. The mode names the ordinary clipboard, not the mouse selection of X11.
    QApplication::clipboard()->setText(m_linkEdit->text(), QClipboard::Clipboard);
    close();
}

bool ShareByLinkWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The glow just follows the event. The base class still receives it, and its answer decides
    // whether the event goes on to the widget.
    if (watched == m_linkEdit || watched == m_copyButton)
        DialogChrome::glow(static_cast<QWidget*>(watched), event->type(), this);
    return VMoveWidget::eventFilter(watched, event);
}

void ShareByLinkWidget::closeEvent(QCloseEvent* event)
{
    // Emitted for the close button, after copying and for a close by the window system alike, so
    // the signal does not tell whether the link was copied.
    emit signalClose();
    event->accept();
}
