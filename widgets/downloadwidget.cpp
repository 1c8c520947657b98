#include "widgets/downloadwidget.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "widgets/dialogchrome.h"
#include "widgets/floatingwindow.h"
#include "widgets/vtoolbutton.h"

#include <QCloseEvent>
#include <QDir>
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

DownLoadWidget::DownLoadWidget(QWidget* parent)
    : VMoveWidget(parent)
    , m_downloadPath(CommonFunc::getDownloadLocation())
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
    setFixedSize(s(540), s(268));
    FloatingWindow::keepRoundedCorners(this, 6);
    CommonFunc::moveToScreenCenter(this);
    if (!parent)
        setAttribute(Qt::WA_DeleteOnClose);
}

void DownLoadWidget::initUI()
{
    setObjectName(QStringLiteral("DownLoadWidget"));
    setStyleSheet(QStringLiteral("#DownLoadWidget{background-color:#FFFFFF;border:1px solid #E4E4E4;"
                                 "border-radius:6px;}"));
    const QString textStyle =
        QStringLiteral("QLabel{color:#000000;font-size:%1px;font-family:'%2';}").arg(s(16)).arg(m_fontFamily);

    auto* titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("DownLoadTitleWidget"));
    titleBar->setFixedSize(s(510), s(45));
    m_titleLabel = new QLabel(titleBar);
    m_titleLabel->setObjectName(QStringLiteral("DownLoadTitleLabel"));
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel{color:#000000;font-size:%1px;font-family:'%2';}")
                                    .arg(s(18))
                                    .arg(m_fontFamily));
    m_closeButton = new VToolButton(titleBar);
    m_closeButton->setObjectName(QStringLiteral("DownLoadCloseButton"));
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
    documents->setObjectName(QStringLiteral("DownLoadDocumentsWidget"));
    documents->setFixedWidth(s(510));
    m_iconLabel = new QLabel(documents);
    m_iconLabel->setObjectName(QStringLiteral("DownLoadIconLabel"));
    m_iconLabel->setFixedSize(s(42), s(42));
    m_iconLabel->setScaledContents(true);
    m_namesLabel = new QLabel(documents);
    m_namesLabel->setObjectName(QStringLiteral("DownLoadNameLabel"));
    m_namesLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_namesLabel->setStyleSheet(textStyle);
    auto* documentsLayout = new QHBoxLayout(documents);
    documentsLayout->setContentsMargins(0, 0, 0, 0);
    documentsLayout->setSpacing(s(10));
    documentsLayout->addWidget(m_iconLabel);
    documentsLayout->addWidget(m_namesLabel);
    documentsLayout->addStretch();

    m_toLabel = new QLabel(this);
    m_toLabel->setObjectName(QStringLiteral("DownLoadToLabel"));
    m_toLabel->setFixedWidth(s(510));
    m_toLabel->setStyleSheet(textStyle);

    auto* pathRow = new QWidget(this);
    pathRow->setObjectName(QStringLiteral("DownLoadPathWidget"));
    pathRow->setFixedWidth(s(510));
    m_pathEdit = new QLineEdit(pathRow);
    m_pathEdit->setObjectName(QStringLiteral("DownLoadPathLineEdit"));
    m_pathEdit->setFixedSize(s(410), s(38));
    m_pathEdit->setReadOnly(true);
    m_pathEdit->setText(m_downloadPath);
    m_pathEdit->setStyleSheet(QStringLiteral("QLineEdit{color:#000000;font-size:%1px;font-family:'%2';"
                                             "border:1px solid #DCDCDC;border-radius:4px;padding:0px %3px;"
                                             "background:#F7F8FA;}")
                                  .arg(s(16))
                                  .arg(m_fontFamily)
                                  .arg(s(8)));
    m_openButton = new VToolButton(pathRow);
    m_openButton->setObjectName(QStringLiteral("DownLoadOpenButton"));
    m_openButton->setFixedSize(s(83), s(38));
    m_openButton->setIcon(QIcon(QStringLiteral(":/images/MainWindow/ToolsManage/More_normal_36x36")));
    m_openButton->setIconSize(QSize(s(36), s(36)));
    m_openButton->setStyleSheet(QStringLiteral("QToolButton{border:1px solid #DCDCDC;border-radius:4px;"
                                               "background:#FFFFFF;}"));
    auto* pathLayout = new QHBoxLayout(pathRow);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    pathLayout->setSpacing(s(10));
    pathLayout->addWidget(m_pathEdit);
    pathLayout->addWidget(m_openButton);
    pathLayout->addStretch();

    const QString buttonStyle =
        QStringLiteral("QPushButton{font-size:%1px;font-family:'%2';border-radius:4px;padding:0px;%3}");
    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("DownLoadCancelButton"));
    m_cancelButton->setFixedSize(s(160), s(40));
    m_cancelButton->setStyleSheet(
        buttonStyle.arg(s(16))
            .arg(m_fontFamily)
            .arg(QStringLiteral("background-color:#FFFFFF;color:#000000;border:1px solid #DCDCDC;")));
    m_okButton = new QPushButton(this);
    m_okButton->setObjectName(QStringLiteral("DownLoadOKButton"));
    m_okButton->setFixedSize(s(160), s(40));
    m_okButton->setDefault(true);
    m_okButton->setStyleSheet(buttonStyle.arg(s(16))
                                  .arg(m_fontFamily)
                                  .arg(QStringLiteral("background-color:#2473F6;color:#FFFFFF;border:none;")));
    auto* buttonLayout = new QHBoxLayout;
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(s(20));
    buttonLayout->addStretch();
    buttonLayout->addWidget(m_cancelButton);
    buttonLayout->addWidget(m_okButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(s(15), s(2), s(15), s(14));
    layout->setSpacing(s(6));
    layout->addWidget(titleBar);
    layout->addWidget(documents);
    layout->addWidget(m_toLabel);
    layout->addWidget(pathRow);
    layout->addStretch();
    layout->addLayout(buttonLayout);

    m_pathEdit->installEventFilter(this);
    DialogChrome::watchGlow(m_openButton, this);
    m_cancelButton->installEventFilter(this);
    m_okButton->installEventFilter(this);
}

void DownLoadWidget::initConnect()
{
    connect(m_closeButton, &VToolButton::clicked, this, &DownLoadWidget::btn_Close_Clicked);
    connect(m_openButton, &VToolButton::clicked, this, &DownLoadWidget::btn_Open_Clicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &DownLoadWidget::btn_Cancel_Clicked);
    connect(m_okButton, &QPushButton::clicked, this, &DownLoadWidget::btn_OK_Clicked);
}

void DownLoadWidget::initText()
{
    m_titleLabel->setText(tr("Download"));
    m_toLabel->setText(tr("Download to"));
    m_cancelButton->setText(tr("Cancel"));
    m_okButton->setText(tr("OK"));
}

void DownLoadWidget::SetPixAndText(QString fileName, QString names)
{
    DialogChrome::showDocuments(m_iconLabel, m_namesLabel, fileName, names, QStringLiteral("DownLoadIconLabel"),
                                QStringLiteral("DownLoadNameLabel"));
}

void DownLoadWidget::btn_Close_Clicked()
{
    close();
}

void DownLoadWidget::btn_Open_Clicked()
{
    QString path = m_pathEdit->text();
    CommonFunc::selectPath(path, tr("open"));
    // Only the platform's own separator is turned into "/": on Linux a
    // backslash is an ordinary character of a folder name.
    path = QDir::fromNativeSeparators(path);
    if (path.isEmpty() || path == m_downloadPath)
        return;
    m_downloadPath = path;
    m_pathEdit->setText(m_downloadPath);
}

void DownLoadWidget::btn_Cancel_Clicked()
{
    close();
}

void DownLoadWidget::btn_OK_Clicked()
{
    emit signalDownLoadPath(m_downloadPath);
    close();
}

bool DownLoadWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_openButton)
        DialogChrome::glow(m_openButton, event->type(), this);
    return VMoveWidget::eventFilter(watched, event);
}

void DownLoadWidget::closeEvent(QCloseEvent* event)
{
    emit signalClose();
    event->accept();
}
