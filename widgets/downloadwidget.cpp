/*
 * Lets the user pick the folder for a download and reports it by signal; it transfers no file
 * itself. The chosen folder lives in m_downloadPath and is shown in the read-only path field, and
 * the two are changed together at construction, on showing and after browsing. The caller fills
 * the documents row through SetPixAndText() and listens for the signals. OK sends
 * signalDownLoadPath and then closes, and closing sends signalClose, so after OK both arrive in
 * that order, while Cancel and the close button lead to signalClose alone.
 */
#include "widgets/downloadwidget.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "widgets/dialogchrome.h"
#include "widgets/editmenu.h"
#include "widgets/vtoolbutton.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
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
    , m_downloadPath(startFolder())
{
    // The font family and the pictures have to be ready before initUI(), which builds style sheets
    // from the one and icons from the other. The start folder is set even earlier, in the
    // initialiser list, because initUI() writes it into the path field.
    m_fontFamily = ConfigHelper::getFontFamillyName();
    DialogChrome::loadPictures();

    initUI();
    initConnect();
    initText();

    DialogChrome::setUpModalWindow(this, windowFlags() | Qt::Dialog | Qt::FramelessWindowHint,
                                   QSize(s(540), s(268)));
    // Without a parent nothing else would delete the dialog, so closing it does. Such a dialog has
    // to be created with new, and its pointer is not to be used after the close. With a parent it
    // survives and can be shown again.
    if (!parent)
        setAttribute(Qt::WA_DeleteOnClose);
}

void DownLoadWidget::initUI()
{
    // The name has to be set first, as the frame's style sheet selects the dialog by it.
    setObjectName(QStringLiteral("DownLoadWidget"));
    setStyleSheet(DialogChrome::frameStyle(objectName()));
    const QString textStyle = DialogChrome::labelStyle(s(16), m_fontFamily);

    const DialogChrome::TitleBar titleBar = DialogChrome::addTitleBar(
        this, QStringLiteral("DownLoad"), QSize(s(510), s(45)), DialogChrome::labelStyle(s(18), m_fontFamily));
    m_titleLabel = titleBar.title;
    m_closeButton = titleBar.closeButton;

    const DialogChrome::DocumentsRow documents =
        DialogChrome::addDocumentsRow(this, QStringLiteral("DownLoad"), s(42), textStyle);
    // 510 is the dialog's 540 less the side margins of 15 each. The title bar, the label and the
    // path row below use the same width.
    documents.widget->setFixedWidth(s(510));
    m_iconLabel = documents.icon;
    m_namesLabel = documents.names;

    m_toLabel = new QLabel(this);
    m_toLabel->setObjectName(QStringLiteral("DownLoadToLabel"));
    m_toLabel->setFixedWidth(s(510));
    m_toLabel->setStyleSheet(textStyle);

    auto* pathRow = new QWidget(this);
    pathRow->setObjectName(QStringLiteral("DownLoadPathWidget"));
    pathRow->setFixedWidth(s(510));
    m_pathEdit = new QLineEdit(pathRow);
    m_pathEdit->setObjectName(QStringLiteral("DownLoadPathLineEdit"));
    // Field, gap and button take 410 + 10 + 83 = 503 of the 510, and the stretch at the end of the
    // row takes the rest.
    m_pathEdit->setFixedSize(s(410), s(38));
    // Typing is ruled out, so a new path can only come from the browse button or from showEvent().
    m_pathEdit->setReadOnly(true);
    m_pathEdit->setText(m_downloadPath);
    m_pathEdit->setStyleSheet(DialogChrome::lineEditStyle(m_fontFamily));
    EditMenu::attach(m_pathEdit);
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

    m_cancelButton = DialogChrome::addPushButton(this, QStringLiteral("DownLoadCancelButton"), QSize(s(160), s(40)),
                                                 DialogChrome::pushButtonStyle(m_fontFamily, false));
    m_okButton = DialogChrome::addPushButton(this, QStringLiteral("DownLoadOKButton"), QSize(s(160), s(40)),
                                             DialogChrome::pushButtonStyle(m_fontFamily, true));
    m_okButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(s(15), s(2), s(15), s(14));
    layout->setSpacing(s(6));
    layout->addWidget(titleBar.widget);
    layout->addWidget(documents.widget);
    layout->addWidget(m_toLabel);
    layout->addWidget(pathRow);
    layout->addStretch();
    layout->addLayout(DialogChrome::addButtonRow(m_cancelButton, m_okButton));

    // The filter also sits on the path field and on Cancel and OK, but eventFilter() below adds a
    // glow to the browse button only. Events of the others go straight to the base class.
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
    // The two configuration groups bear the object names that addDocumentsRow() gave the labels:
    // the prefix "DownLoad" plus "IconLabel" and "NameLabel".
    DialogChrome::showDocuments(m_iconLabel, m_namesLabel, fileName, names, QStringLiteral("DownLoadIconLabel"),
                                QStringLiteral("DownLoadNameLabel"));
}

// The constructor calls this from its initialiser list, so it must not rely on members that are
// set later.
QString DownLoadWidget::startFolder()
{
    // A new account's Downloads folder may not be there yet: the dialog
    // offers a folder that is.
    return CommonFunc::dialogStartFolder(CommonFunc::getDownloadLocation());
}

void DownLoadWidget::showEvent(QShowEvent* event)
{
    // The folder chosen last may be gone since (a stick taken out, say).
    if (!QFileInfo(m_downloadPath).isDir()) {
        // The member is what OK sends and the field is where browsing starts, so both get the new
        // folder.
        m_downloadPath = startFolder();
        m_pathEdit->setText(m_downloadPath);
    }
    VMoveWidget::showEvent(event);
}

void DownLoadWidget::btn_Close_Clicked()
{
    close();
}

void DownLoadWidget::btn_Open_Clicked()
{
    // The shown folder goes in as the starting value, and the choice is read back from the same
    // variable.
    QString path = m_pathEdit->text();
    CommonFunc::selectPath(path, tr("open"));
    // Only the platform's own separator is turned into "/": on Linux a
    // backslash is an ordinary character of a folder name.
    path = QDir::fromNativeSeparators(path);
    // An empty or unchanged path means that nothing new was chosen, and the previous folder stays.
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
    // The path goes out before close(), so directly connected slots have it before signalClose
    // arrives and while the dialog still exists.
    emit signalDownLoadPath(m_downloadPath);
    close();
}

bool DownLoadWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_openButton)
        DialogChrome::glow(m_openButton, event->type(), this);
    // The glow never consumes an event: the base class decides the result, so clicks still reach
    // the button.
    return VMoveWidget::eventFilter(watched, event);
}

void DownLoadWidget::closeEvent(QCloseEvent* event)
{
    // Every close event is accepted after the signal, so a slot connected to signalClose cannot
    // keep the dialog open.
    emit signalClose();
    event->accept();
}
