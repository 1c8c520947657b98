#include "widgets/sharebylinkwidget.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "widgets/dialogchrome.h"
#include "widgets/floatingwindow.h"
#include "widgets/vtoolbutton.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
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

    initUI();
    initConnect();
    initText();

    setWindowModality(Qt::WindowModal);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(s(460), s(480));
    FloatingWindow::keepRoundedCorners(this, 6);
    CommonFunc::moveToScreenCenter(this);
}

void ShareByLinkWidget::initUI()
{
    setObjectName(QStringLiteral("ShareByLinkWidget"));
    setStyleSheet(QStringLiteral("#ShareByLinkWidget{background-color:#FFFFFF;border:1px solid #E4E4E4;"
                                 "border-radius:6px;}"));
    const QString textStyle =
        QStringLiteral("QLabel{color:#000000;font-size:%1px;font-family:'%2';}").arg(s(16)).arg(m_fontFamily);

    auto* titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("ShareByLinkTitleWidget"));
    titleBar->setFixedSize(s(440), s(45));
    m_titleLabel = new QLabel(titleBar);
    m_titleLabel->setObjectName(QStringLiteral("ShareByLinkTitleLabel"));
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel{color:#000000;font-size:%1px;font-family:'%2';}")
                                    .arg(s(18))
                                    .arg(m_fontFamily));
    m_closeButton = new VToolButton(titleBar);
    m_closeButton->setObjectName(QStringLiteral("ShareByLinkCloseButton"));
    m_closeButton->setFixedSize(s(18), s(18));
    m_closeButton->setIcon(QIcon(QStringLiteral(":/images/Login/Close")));
    m_closeButton->setIconSize(QSize(s(18), s(18)));
    m_closeButton->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addWidget(m_titleLabel);
    titleLayout->addStretch();
    titleLayout->addWidget(m_closeButton);

    auto* documents = new QWidget(this);
    documents->setObjectName(QStringLiteral("ShareByLinkDocumentsWidget"));
    documents->setFixedSize(s(440), s(50));
    m_iconLabel = new QLabel(documents);
    m_iconLabel->setObjectName(QStringLiteral("ShareByLinkIconLabel"));
    m_iconLabel->setFixedSize(s(40), s(40));
    m_iconLabel->setScaledContents(true);
    m_namesLabel = new QLabel(documents);
    m_namesLabel->setObjectName(QStringLiteral("ShareByLinkNameLabel"));
    m_namesLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_namesLabel->setStyleSheet(textStyle);
    auto* documentsLayout = new QHBoxLayout(documents);
    documentsLayout->setContentsMargins(0, 0, 0, 0);
    documentsLayout->setSpacing(s(10));
    documentsLayout->addWidget(m_iconLabel);
    documentsLayout->addWidget(m_namesLabel);
    documentsLayout->addStretch();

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
    m_linkEdit->setStyleSheet(QStringLiteral("QLineEdit{color:#000000;font-size:%1px;font-family:'%2';"
                                             "border:1px solid #DCDCDC;border-radius:4px;padding:0px %3px;"
                                             "background:#F7F8FA;}")
                                  .arg(s(16))
                                  .arg(m_fontFamily)
                                  .arg(s(8)));

    m_copyButton = new QPushButton(this);
    m_copyButton->setObjectName(QStringLiteral("ShareByLinkCopyButton"));
    m_copyButton->setFixedSize(s(140), s(40));
    m_copyButton->setDefault(true);
    m_copyButton->setStyleSheet(QStringLiteral("QPushButton{font-size:%1px;font-family:'%2';border-radius:4px;"
                                               "padding:0px;background-color:#2473F6;color:#FFFFFF;border:none;}")
                                    .arg(s(16))
                                    .arg(m_fontFamily));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(s(10), s(2), s(10), s(16));
    layout->setSpacing(s(6));
    layout->addWidget(titleBar, 0, Qt::AlignHCenter);
    layout->addWidget(documents, 0, Qt::AlignHCenter);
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
    QApplication::clipboard()->setText(m_linkEdit->text(), QClipboard::Clipboard);
    close();
}

bool ShareByLinkWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_linkEdit || watched == m_copyButton)
        DialogChrome::glow(static_cast<QWidget*>(watched), event->type(), this);
    return VMoveWidget::eventFilter(watched, event);
}

void ShareByLinkWidget::closeEvent(QCloseEvent* event)
{
    emit signalClose();
    event->accept();
}
