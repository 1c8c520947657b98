/*
 * Fills the host window's account and storage areas, builds the account popup and language menu,
 * and keeps them in step with the user info passed in from outside. Values flow one way: setters
 * store what arrives and repaint both the window and the popup, while clicks leave as signals, web
 * pages or Helper calls. A visit to the payment page starts a timed poll that ends on a changed
 * member level or at a deadline. Avatars load in the background, and their cache and failure list
 * are shared by all panels.
 */
#include "mainwindow/accountpanel.h"

#include "accounts/accounttoast.h"
#include "accounts/bindwidget.h"
#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "filebrowser/folderwidget.h"
#include "mainwindow/desktopopener.h"
#include "widgets/floatingwindow.h"
#include "widgets/vlabel.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QJsonValue>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <climits>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares a function that must be
// found at global scope. The call makes sure the embedded pictures are registered even when the
// linker would drop them from a static library.
static void initAccountPanelImages()
{
    Q_INIT_RESOURCE(accountpanel_images);
}

namespace {

// Scaled sizes are written into fixed sizes and style sheets while the widgets are built, so a
// scale that changes later does not reach widgets that already exist.
int s(int px)
{
    return CommonFunc::sizeScale(px);
}

const QString kSignedOutAvatar = QStringLiteral(":/images/MainWindow/FolderWidget/Folder_signout.svg");
const QString kFallbackAvatar = QStringLiteral(":/images/MainWindow/FolderWidget/Folder_signin.svg");
// Sample texts that hold the place until the first user info arrives. They are not empty, so
// initText() has to look at m_userInfo as well before it decides that a phone or e-mail is bound.
const QString kSampleAddress = QStringLiteral("name@example.com");
const QString kSamplePhone = QStringLiteral("13xxxxxxxxx");
constexpr int kAvatarSide = 60;
constexpr int kUpgradeToastMs = 2000;
// An avatar is a small picture; anything far larger is not one.
constexpr qint64 kAvatarMaxBytes = 4 * 1024 * 1024;
// The same for the size its header declares: a few kilobytes of PNG can
// claim a picture that takes gigabytes to decode.
constexpr qint64 kAvatarMaxPixels = 4096LL * 4096;
// A download that failed is tried again only after a while: user info
// arrives after every upload result, and a dead address must not be asked
// for each time.
constexpr qint64 kAvatarRetryMs = 5 * 60 * 1000;

// These three are shared by all panels and read when a download or a poll starts. A change made
// through the setters leaves one that is already running as it was.
int g_avatarTimeoutMs = 15000;
int g_pollIntervalMs = 5000;
int g_pollDeadlineMs = 300000;

// Round avatars by address, for every panel of this run (a new sign-in of the
// same account shows its picture at once).
QHash<QString, QPixmap>& avatarCache()
{
    // Holds pictures already scaled and cut round, so a hit can be shown as it is. Entries stay
    // until the program ends. There is no lock, and QPixmap belongs to the GUI thread anyway, so
    // use it only from there.
    static QHash<QString, QPixmap> cache;
    return cache;
}

// Maps an address to the time of its last failure, in milliseconds since the epoch. An entry
// blocks new tries while it is younger than kAvatarRetryMs; a later success removes it.
QHash<QString, qint64>& avatarFailures()
{
    static QHash<QString, qint64> failures;
    return failures;
}

// The picture in bytes, decoded only when its declared size is an avatar's;
// empty with why in error otherwise.
QImage decodeAvatar(const QByteArray& bytes, QString* error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // size() takes the dimensions from the header without decoding the pixels, which is why the
    // limit can be applied before any large buffer is allocated. A format that cannot tell its
    // size in advance gives an invalid size and is refused here.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty()) {
        *error = QStringLiteral("not a picture");
        return QImage();
    }
    // The cast comes before the multiplication because the product may not fit an int: 65536 x
    // 65536 is 2^32. The limit is on the area, not on each side: 5000 x 3000 is 15000000 and
    // passes below 16777216, while 5000 x 4000 is 20000000 and is refused.
    if (qint64(declared.width()) * declared.height() > kAvatarMaxPixels) {
        *error = QStringLiteral("picture too large (%1x%2)").arg(declared.width()).arg(declared.height());
        return QImage();
    }
    // A header can be sound while the data behind it is broken, so the result is tested again. On
    // success error is left untouched.
    QImage image = reader.read();
    if (image.isNull())
        *error = QStringLiteral("not a picture");
    return image;
}

// A missing key, a null and a value that is not a string all come back as an empty string, so
// callers need only one isEmpty() test.
QString textOf(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// Reads the settings on each call, so the answer follows a language switch without any cached
// state. The search is case-sensitive: "zh_CN" counts as Chinese, "cn" does not, and whatever
// lacks "CN" is treated as English by the menu.
bool chineseSetting()
{
    return Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"))
        .contains(QLatin1String("CN"));
}

// "https://" + a host setting ("name" or "name:port") + path; empty when the
// setting is anything more than a host.
QString pageAddress(const char* hostKey, const QString& path, const QString& query)
{
    const QString host = Helper::ReadConfIni(QStringLiteral("Pages"), QLatin1String(hostKey)).trimmed();
    const QUrl base(QStringLiteral("https://") + host, QUrl::StrictMode);
    if (host.isEmpty() || !base.isValid() || base.host().isEmpty() || !base.userInfo().isEmpty()
        || !(base.path().isEmpty() || base.path() == QLatin1String("/")) || base.hasQuery() || base.hasFragment()) {
        QXLOG_WARN("The page host setting [Pages] %s is not a plain host.", hostKey);
        return QString();
    }
    return base.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash) + path + QLatin1Char('?') + query;
}

// A query value as it travels: a "&" or "#" in it stays part of the value.
QString queryValue(const QString& value)
{
    // For example "a&b#c" becomes "a%26b%23c".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// A line that may be longer than its place (a name, an address): it keeps
// the whole text, shows as much as fits with an ellipsis, and never widens
// the layout it sits in.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The text is cut at each paint to the current width, so a resize needs no extra work and
        // text() still returns the whole value. QLabel's own painting is not called: markup in a
        // name is drawn as plain characters, and a pixmap set on this label would not appear.
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        const QRect area = contentsRect();
        painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

QLabel* makeElidedLabel(QWidget* parent, const char* objectName, const QString& style)
{
    auto* label = new ElidedLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    label->setStyleSheet(style);
    // ElidedLabel has no Q_OBJECT, so its meta-object says QLabel; this property is what tells
    // such a label from a plain one at run time.
    label->setProperty("elided", true);
    return label;
}

QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& style)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    label->setStyleSheet(style);
    return label;
}

QProgressBar* makeStorageBar(QWidget* parent, const char* objectName)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(objectName));
    bar->setTextVisible(false);
    bar->setFixedHeight(s(6));
    // The range must not be 0 to 0, which QProgressBar shows as a moving busy bar.
    // setStrogeSpace() keeps to the same rule.
    bar->setRange(0, 1);
    bar->setValue(0);
    bar->setStyleSheet(QStringLiteral("QProgressBar{border:none;border-radius:%1px;background:#E2E8F0;}"
                                      "QProgressBar::chunk{border-radius:%1px;background:#2473F6;}")
                           .arg(s(3)));
    return bar;
}

QPushButton* makeSmallButton(QWidget* parent, const char* objectName, bool filled)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setFixedSize(s(72), s(24));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(filled ? QStringLiteral("QPushButton{color:#FFFFFF;background:#2473F6;border:none;"
                                                  "border-radius:%1px;font-size:%2px;}"
                                                  "QPushButton:hover{background:#518DF7;}")
                                       .arg(s(12))
                                       .arg(s(13))
                                 : QStringLiteral("QPushButton{color:#2473F6;background:#FFFFFF;"
                                                  "border:1px solid #2473F6;border-radius:%1px;font-size:%2px;}"
                                                  "QPushButton:hover{background:#E8F0FE;}")
                                       .arg(s(12))
                                       .arg(s(13)));
    return button;
}

// The layout comes back without a parent. The caller must add it to another layout, which then
// owns it; the stretch pushes the two widgets to opposite edges.
QHBoxLayout* rowOf(QWidget* left, QWidget* right)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(left);
    row->addStretch();
    row->addWidget(right);
    return row;
}

} // namespace

AccountPanel::AccountPanel(const QString& userId, LoginType type, FolderWidget* host)
    : QObject(host)
    , m_userId(userId)
    , m_loginType(type)
    , m_host(host)
{
    // Has to run before the first widget is built, since the init methods below load their
    // pictures from these resources.
    initAccountPanelImages();
    setObjectName(QStringLiteral("AccountPanel"));
    m_fontFamily = ConfigHelper::getFontFamillyName();
    m_network = new QNetworkAccessManager(this);

    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(g_pollIntervalMs);
    // The timer only asks for fresh user info. The answer is not seen here; the poll notices it
    // when setUseMemberLevelCode() is called with the new level.
    connect(m_pollTimer, &QTimer::timeout, this, [] { Helper::GetUserInfo(); });
    m_pollDeadline = new QTimer(this);
    m_pollDeadline->setSingleShot(true);
    connect(m_pollDeadline, &QTimer::timeout, this, &AccountPanel::endPoll);

    // The order matters: the account menu copies its first name from m_name, the language menu
    // hangs on the button made with the account menu, and setStrogeSpace() and initText() write to
    // widgets from all of these steps.
    initAccountWidgetUI();
    initCloudInfoWidgetUI();
    initAccountInfoMenu();
    initLanguageMenu();
    m_accountPages->setCurrentIndex(m_loginType == LOGIN_OFFLINE ? 0 : 1);
    if (m_loginType == LOGIN_OFFLINE)
        m_storageArea->hide();
    // Gives both bars and both texts a defined start. A total of 0 is raised to 1, so the text
    // reads "0.00 KB of 1.00 KB Used" until real amounts arrive.
    setStrogeSpace(0, 0);
    initText();
}

AccountPanel::~AccountPanel()
{
    // abort() emits finished() at once, which runs avatarArrived() in the middle of the
    // destruction. The flag must be set first, so that the handler returns before it touches a
    // label or emits a signal.
    m_destroying = true;
    if (m_avatarReply)
        m_avatarReply->abort();
}

// ------------------------------------------------------------------ building

void AccountPanel::initAccountWidgetUI()
{
    m_accountArea = m_host->accountArea();
    // Without this attribute a plain QWidget subclass does not paint the background and border
    // that its style sheet gives it.
    m_accountArea->setAttribute(Qt::WA_StyledBackground);
    m_accountArea->setFixedSize(s(314), s(90));
    m_accountArea->setCursor(Qt::PointingHandCursor);
    m_accountArea->setStyleSheet(
        QStringLiteral("#AccountArea{background:#FFFFFF;border:none;border-bottom:1px solid #E2E8F0;}"
                       "#AccountArea QLabel{background:transparent;font-family:'%1';}")
            .arg(m_fontFamily));
    // The area is the host's widget, so its clicks are caught by a filter. Presses on the avatar
    // or the name arrive too, because a QLabel ignores them and they travel up to the parent.
    m_accountArea->installEventFilter(this);

    m_avatar = new QLabel(m_accountArea);
    m_avatar->setObjectName(QStringLiteral("AccountAvatar"));
    m_avatar->setFixedSize(s(kAvatarSide), s(kAvatarSide));
    m_avatar->setPixmap(makeCircularPixmap(QPixmap(kSignedOutAvatar), s(kAvatarSide)));

    m_accountPages = new QStackedWidget(m_accountArea);
    m_accountPages->setObjectName(QStringLiteral("AccountPages"));
    m_accountPages->setStyleSheet(QStringLiteral("QStackedWidget{background:transparent;}"));
    m_accountPages->setMinimumWidth(0);
    m_loginPrompt = makeLabel(m_accountPages, "AccountLoginPrompt",
                              QStringLiteral("font-weight:bold;font-size:%1px;color:#1F2937;").arg(s(20)));
    m_loginPrompt->setContentsMargins(s(12), 0, 0, 0);
    // The order of the two addWidget() calls on m_accountPages fixes the page numbers: 0 is the
    // login prompt, 1 the name and its second line. The constructor and switchAccountWidgetUI()
    // choose by these numbers.
    m_accountPages->addWidget(m_loginPrompt);
    auto* signedIn = new QWidget(m_accountPages);
    signedIn->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* signedInLayout = new QVBoxLayout(signedIn);
    signedInLayout->setContentsMargins(s(12), 0, 0, 0);
    signedInLayout->setSpacing(s(4));
    m_name = makeElidedLabel(signedIn, "AccountName",
                       QStringLiteral("font-weight:bold;font-size:%1px;color:#1F2937;").arg(s(20)));
    m_subLine = makeElidedLabel(signedIn, "AccountSubLine", QStringLiteral("font-size:%1px;color:#8A94A6;").arg(s(16)));
    m_name->setText(QStringLiteral("Account Name"));
    m_subLine->setText(kSampleAddress);
    signedInLayout->addStretch();
    signedInLayout->addWidget(m_name);
    signedInLayout->addWidget(m_subLine);
    signedInLayout->addStretch();
    m_accountPages->addWidget(signedIn);

    m_arrow = new QToolButton(m_accountArea);
    m_arrow->setObjectName(QStringLiteral("AccountArrow"));
    m_arrow->setFixedSize(s(14), s(14));
    m_arrow->setIconSize(QSize(s(14), s(14)));
    m_arrow->setIcon(QIcon(QStringLiteral(":/images/MainWindow/FolderWidget/arrowDown.svg")));
    m_arrow->setFocusPolicy(Qt::NoFocus);
    m_arrow->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
    // A button accepts its own mouse presses, so they never reach the area's event filter; the
    // arrow needs this connection to do the same as a click beside it.
    connect(m_arrow, &QToolButton::clicked, this, &AccountPanel::onAccountWidgetMousePressed);

    auto* row = new QHBoxLayout(m_accountArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(s(30));
    row->addWidget(m_avatar);
    row->addWidget(m_accountPages, 1);
    row->addSpacing(s(8));
    row->addWidget(m_arrow);
    row->addSpacing(s(30));
}

void AccountPanel::initCloudInfoWidgetUI()
{
    m_storageArea = m_host->storageArea();
    m_storageArea->setFixedWidth(s(280));
    m_storageArea->setStyleSheet(
        QStringLiteral("#StorageArea QLabel{background:transparent;font-family:'%1';}").arg(m_fontFamily));

    auto* cloud = new QLabel(m_storageArea);
    cloud->setFixedSize(s(34), s(24));
    cloud->setPixmap(QIcon(QStringLiteral(":/images/MainWindow/FolderWidget/cloud.svg")).pixmap(s(34), s(24)));
    m_storageTitle = makeLabel(m_storageArea, "StorageTitle",
                               QStringLiteral("font-size:%1px;color:#1F2937;").arg(s(14)));
    m_syncIndicator = new QLabel(m_storageArea);
    m_syncIndicator->setObjectName(QStringLiteral("StorageSyncIndicator"));
    m_syncIndicator->setFixedSize(s(24), s(24));
    auto* movie = new QMovie(QStringLiteral(":/images/Others/Sync_Process2.gif"), QByteArray(), m_syncIndicator);
    movie->setScaledSize(QSize(s(24), s(24)));
    m_syncIndicator->setMovie(movie);
    // The movie runs from here on, also while the label is hidden. setSyncIndicatorVisible()
    // therefore only shows or hides the label and never starts or stops the movie.
    movie->start();
    m_syncIndicator->hide();

    m_storageBar = makeStorageBar(m_storageArea, "StorageBar");
    m_storageBar->setFixedWidth(s(255));
    m_storageText = makeLabel(m_storageArea, "StorageText", QStringLiteral("font-size:%1px;color:#6B7280;").arg(s(12)));
    m_buyStorage = new VLabel(m_storageArea);
    m_buyStorage->setObjectName(QStringLiteral("StorageBuyLink"));
    m_buyStorage->setCursor(Qt::PointingHandCursor);
    m_buyStorage->setStyleSheet(QStringLiteral("font-size:%1px;color:#2473F6;").arg(s(12)));
    connect(m_buyStorage, &VLabel::clicked, this, [this] { openPaymentPageAndPoll(true); });

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(s(6));
    header->addWidget(cloud);
    header->addWidget(m_storageTitle);
    header->addStretch();
    header->addWidget(m_syncIndicator);
    auto* layout = new QVBoxLayout(m_storageArea);
    layout->setContentsMargins(0, s(10), 0, s(20));
    layout->setSpacing(s(8));
    layout->addLayout(header);
    layout->addWidget(m_storageBar, 0, Qt::AlignHCenter);
    layout->addLayout(rowOf(m_storageText, m_buyStorage));
}

// Only creates the line, owned by parent; the caller still has to place it in a layout.
QWidget* AccountPanel::addSeparator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#E0E0E0;border:none;"));
    return line;
}

void AccountPanel::initAccountInfoMenu()
{
    m_accountMenu = new QMenu(m_host);
    m_accountMenu->setObjectName(QStringLiteral("AccountMenu"));
    m_accountMenu->setFixedSize(s(310), s(550));
    m_accountMenu->setStyleSheet(QStringLiteral("QMenu{background:transparent;border:none;padding:%1px;}").arg(s(10)));
    FloatingWindow::roundedPopup(m_accountMenu, 10);

    auto* content = new QWidget(m_accountMenu);
    content->setObjectName(QStringLiteral("AccountMenuContent"));
    content->setStyleSheet(QStringLiteral("#AccountMenuContent{background:transparent;}"
                                          "#AccountMenuContent QLabel{background:transparent;font-family:'%1';"
                                          "font-size:%2px;color:#1F2937;}")
                               .arg(m_fontFamily)
                               .arg(s(14)));
    const QString link = QStringLiteral("QLabel{color:#2473F6;font-size:%1px;}").arg(s(14));
    // Unlike link above, this string keeps its %1 open, because the grey labels come in sizes 12,
    // 14 and 16 and each use fills in its own.
    const QString grey = QStringLiteral("QLabel{color:#8A94A6;font-size:%1px;}");

    m_languageButton = new QToolButton(content);
    m_languageButton->setObjectName(QStringLiteral("AccountLanguageButton"));
    m_languageButton->setFixedSize(s(26), s(26));
    m_languageButton->setIconSize(QSize(s(20), s(20)));
    m_languageButton->setIcon(QIcon(QStringLiteral(":/images/MainWindow/language_black.svg")));
    m_languageButton->setCursor(Qt::PointingHandCursor);
    // A press opens the menu straight away, with no separate button action. The menu itself is
    // attached later, in initLanguageMenu().
    m_languageButton->setPopupMode(QToolButton::InstantPopup);
    m_languageButton->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"
                                                   "QToolButton::menu-indicator{image:none;}"));
    m_menuAvatar = new QLabel(content);
    m_menuAvatar->setObjectName(QStringLiteral("AccountMenuAvatar"));
    m_menuAvatar->setFixedSize(s(kAvatarSide), s(kAvatarSide));
    m_menuAvatar->setPixmap(makeCircularPixmap(QPixmap(kSignedOutAvatar), s(kAvatarSide)));
    m_menuName = makeElidedLabel(content, "AccountMenuName",
                           QStringLiteral("QLabel{font-weight:bold;font-size:%1px;}").arg(s(20)));
    m_menuName->setAlignment(Qt::AlignCenter);
    m_menuName->setText(m_name->text());
    m_menuSubLine = makeElidedLabel(content, "AccountMenuSubLine", grey.arg(s(16)));
    m_menuSubLine->setAlignment(Qt::AlignCenter);
    m_menuSubLine->setText(kSampleAddress);
    m_editProfile = makeLabel(content, "AccountEditProfile", link);
    m_signOut = makeLabel(content, "AccountSignOut", link);
    // These are plain labels that act as links: they have no clicked signal, so eventFilter()
    // tells them apart by pointer and does the work.
    for (QLabel* label : {m_editProfile, m_signOut}) {
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }
    m_accountTypeTitle = makeLabel(content, "AccountTypeTitle", QString());
    m_upgrade = makeSmallButton(content, "AccountUpgradeButton", true);
    connect(m_upgrade, &QPushButton::clicked, this, [this] { openPaymentPageAndPoll(true); });
    m_levelText = makeLabel(content, "AccountLevelText", QStringLiteral("QLabel{font-weight:bold;}"));
    m_cloudStorageTitle = makeLabel(content, "AccountCloudStorageTitle", QString());
    m_menuStorageBar = makeStorageBar(content, "AccountStorageBar");
    m_menuStorageText = makeLabel(content, "AccountStorageText", grey.arg(s(12)));
    m_phoneTitle = makeLabel(content, "AccountPhoneTitle", QString());
    m_phoneBind = makeSmallButton(content, "AccountPhoneBindButton", false);
    connect(m_phoneBind, &QPushButton::clicked, this, &AccountPanel::slotBtnBoundPhoneNumberClicked);
    m_phoneText = makeElidedLabel(content, "AccountPhoneText", grey.arg(s(14)));
    m_phoneText->setText(kSamplePhone);
    m_emailTitle = makeLabel(content, "AccountEmailTitle", QString());
    m_emailBind = makeSmallButton(content, "AccountEmailBindButton", false);
    connect(m_emailBind, &QPushButton::clicked, this, &AccountPanel::slotBtnBoundEmailClicked);
    m_emailText = makeElidedLabel(content, "AccountEmailText", grey.arg(s(14)));
    m_emailText->setText(kSampleAddress);
    m_footer = makeLabel(content, "AccountFooter", grey.arg(s(12)));
    m_footer->setWordWrap(true);
    m_footer->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(s(10), s(4), s(10), s(4));
    layout->setSpacing(s(6));
    auto* languageRow = new QHBoxLayout;
    languageRow->addStretch();
    languageRow->addWidget(m_languageButton);
    layout->addLayout(languageRow);
    layout->addWidget(m_menuAvatar, 0, Qt::AlignHCenter);
    layout->addWidget(m_menuName);
    layout->addWidget(m_menuSubLine);
    layout->addLayout(rowOf(m_editProfile, m_signOut));
    layout->addWidget(addSeparator(content));
    layout->addLayout(rowOf(m_accountTypeTitle, m_upgrade));
    layout->addWidget(m_levelText);
    layout->addWidget(addSeparator(content));
    layout->addWidget(m_cloudStorageTitle);
    layout->addWidget(m_menuStorageBar);
    layout->addWidget(m_menuStorageText);
    layout->addWidget(addSeparator(content));
    layout->addLayout(rowOf(m_phoneTitle, m_phoneBind));
    layout->addWidget(m_phoneText);
    layout->addWidget(addSeparator(content));
    layout->addLayout(rowOf(m_emailTitle, m_emailBind));
    layout->addWidget(m_emailText);
    layout->addStretch();
    layout->addWidget(addSeparator(content));
    layout->addWidget(m_footer);

    auto* action = new QWidgetAction(m_accountMenu);
    // The action takes ownership of content. The whole popup is this one menu entry, so the layout
    // above, not QMenu, arranges what is in it.
    action->setDefaultWidget(content);
    m_accountMenu->addAction(action);
}

void AccountPanel::initLanguageMenu()
{
    m_languageMenu = new QMenu(m_languageButton);
    m_languageMenu->setObjectName(QStringLiteral("AccountLanguageMenu"));
    m_languageMenu->setStyleSheet(QStringLiteral("QMenu{background:#FFFFFF;border:1px solid #E0E0E0;padding:%1px 0px;}"
                                                 "QMenu::item{font-family:'%2';font-size:%3px;min-width:%4px;"
                                                 "min-height:%5px;padding:0px %6px;color:#1F2937;}"
                                                 "QMenu::item:selected{background:#E8F0FE;}")
                                      .arg(s(4))
                                      .arg(m_fontFamily)
                                      .arg(s(14))
                                      .arg(s(201))
                                      .arg(s(28))
                                      .arg(s(12)));
    m_languageGroup = new QActionGroup(m_languageMenu);
    m_languageGroup->setExclusive(true);
    m_chineseAction = m_languageMenu->addAction(QStringLiteral("简体中文"));
    // The data string, not the visible text, is what signalSwitchLanguage carries, so the label
    // may change without touching the receivers.
    m_chineseAction->setData(QStringLiteral("cn"));
    m_englishAction = m_languageMenu->addAction(QStringLiteral("English"));
    m_englishAction->setData(QStringLiteral("en"));
    for (QAction* action : {m_chineseAction, m_englishAction}) {
        action->setCheckable(true);
        m_languageGroup->addAction(action);
        // triggered comes only from a user's choice, while toggled would also fire on
        // setChecked(). Since applyLanguageSetting() calls setChecked(), connecting to toggled
        // would send a language switch each time the menu is merely refreshed.
        connect(action, &QAction::triggered, this, &AccountPanel::slotLanguageActionTriggered);
    }
    m_languageButton->setMenu(m_languageMenu);
    applyLanguageSetting();
}

// The check, the bold face and the button's text follow the language the
// settings hold: a switch whose file did not load leaves the old one.
void AccountPanel::applyLanguageSetting()
{
    QAction* chosen = chineseSetting() ? m_chineseAction : m_englishAction;
    // The group is exclusive, so checking one action clears the other. This also takes back the
    // check that a click has just moved when the setting did not change with it.
    chosen->setChecked(true);
    for (QAction* action : {m_chineseAction, m_englishAction}) {
        QFont font = m_languageMenu->font();
        font.setBold(action == chosen);
        action->setFont(font);
    }
    m_languageButton->setText(chosen->text());
    m_languageButton->setToolTip(chosen->text());
}

// Writes the fixed texts again from stored state, so it can be called any number of times, for
// instance after another translation is loaded. The name and the bound addresses are data and are
// left alone.
void AccountPanel::initText()
{
    m_loginPrompt->setText(tr("Click to log in"));
    m_storageTitle->setText(tr("Storage"));
    m_buyStorage->setText(tr("Buy Storage"));
    showStorageTexts();
    m_editProfile->setText(tr("Edit Profile"));
    m_signOut->setText(tr("Sign Out"));
    m_accountTypeTitle->setText(tr("Acount Type"));
    m_upgrade->setText(tr("Upgrade"));
    // The member level comes back with the next user info.
    m_levelText->setText(tr("Standar User"));
    m_cloudStorageTitle->setText(tr("Cloud Storage"));
    m_phoneTitle->setText(tr("Bound Phone Number"));
    m_emailTitle->setText(tr("Bound E-mail"));
    // Before the first user info the text fields hold samples, so an empty m_userInfo means "Bind"
    // whatever they show. After that an empty field means nothing is bound.
    m_phoneBind->setText(m_userInfo.isEmpty() || m_phoneText->text().isEmpty() ? tr("Bind") : tr("Re-bind"));
    m_emailBind->setText(m_userInfo.isEmpty() || m_emailText->text().isEmpty() ? tr("Bind") : tr("Re-bind"));
    m_footer->setText(QStringLiteral("V%1  %2").arg(Helper::ReadConfIni(QStringLiteral("Describe"), QStringLiteral("VersionNumber")),
                                                   Helper::ReadConfIni(QStringLiteral("Describe"), QStringLiteral("VersionCopyright"))));
    applyLanguageSetting();
}

void AccountPanel::switchAccountWidgetUI()
{
    m_accountPages->setCurrentIndex(m_loginType == LOGIN_OFFLINE ? 0 : 1);
}

void AccountPanel::setSyncIndicatorVisible(bool visible)
{
    m_syncIndicator->setVisible(visible);
}

// ------------------------------------------------------------ shown values

void AccountPanel::setUserInfo(const QJsonObject& userInfo)
{
    // An empty object leaves the values shown so far in place rather than blanking them, and an
    // offline panel takes no user info at all.
    if (m_destroying || m_loginType == LOGIN_OFFLINE || userInfo.isEmpty())
        return;
    m_userInfo = userInfo;
    const QString nickName = textOf(userInfo, "nickName");
    const QString avatar = textOf(userInfo, "avatar");
    const QString mobile = textOf(userInfo, "mobile");
    const QString email = textOf(userInfo, "email");
    // Not shown anywhere; paymentUrl() puts it into the address of the payment page.
    m_wvNumber = textOf(userInfo, "wvNumber");

    const QString name = nickName.isEmpty() ? tr("Unknown User") : nickName;
    m_name->setText(name);
    m_menuName->setText(name);
    // The phone number wins when both are set; with neither, the line is blank.
    const QString subLine = !mobile.isEmpty() ? mobile : email;
    m_subLine->setText(subLine);
    m_menuSubLine->setText(subLine);
    showBoundTexts(mobile, email);
    // Without an address the picture already shown stays.
    if (!avatar.isEmpty())
        loadAvatar(avatar);
}

void AccountPanel::showBoundTexts(const QString& mobile, const QString& email)
{
    m_phoneText->setText(mobile);
    m_emailText->setText(email);
    m_phoneBind->setText(mobile.isEmpty() ? tr("Bind") : tr("Re-bind"));
    m_emailBind->setText(email.isEmpty() ? tr("Bind") : tr("Re-bind"));
    // A bind that went through shows up here: its dialog has done its job.
    if (m_phoneDialog && !m_pendingPhone.isEmpty() && mobile == m_pendingPhone) {
        // Forgotten before the dialog closes, so that a later user info with the same number
        // cannot close a dialog the user has opened again. The match is exact: if the number comes
        // back written differently from the one sent, the dialog stays open.
        m_pendingPhone.clear();
        m_phoneDialog->close();
    }
    if (m_emailDialog && !m_pendingEmail.isEmpty() && email == m_pendingEmail) {
        m_pendingEmail.clear();
        m_emailDialog->close();
    }
}

void AccountPanel::setStrogeSpace(double used, double total)
{
    // Amounts are in KB. The comparisons are written so that a negative value, and NaN as well,
    // falls to the default: 0 used, and a total of 1 to keep the bar's range from being empty.
    m_usedSpace = used > 0 ? used : 0;
    m_totalSpace = total > 0 ? total : 1;
    // A progress bar counts in int: very large amounts are scaled down
    // together so that the proportion stays.
    double divisor = 1;
    // Example: 4294967296 KB (4 TB) is above INT_MAX, so the divisor becomes 1024 and the maximum
    // 4194304. With 1073741824 KB used the value is 1048576, still one quarter.
    while (m_totalSpace / divisor > INT_MAX)
        divisor *= 1024;
    // A total below 1 KB would be cut to 0 and turn the bar into a busy bar, hence the floor of 1.
    const int maximum = std::max(1, int(m_totalSpace / divisor));
    // Usage above the total is capped for the bar alone, because QProgressBar ignores a value
    // outside its range. The text still shows the real amounts.
    const int value = int(std::min(m_usedSpace, m_totalSpace) / divisor);
    for (QProgressBar* bar : {m_storageBar, m_menuStorageBar}) {
        bar->setRange(0, maximum);
        bar->setValue(std::min(value, maximum));
    }
    showStorageTexts();
}

void AccountPanel::showStorageTexts()
{
    // Built from the stored amounts, so initText() can produce it again in another language
    // without new data.
    const QString text = tr("%1 of %2 Used").arg(formatAmount(m_usedSpace), formatAmount(m_totalSpace));
    m_storageText->setText(text);
    m_menuStorageText->setText(text);
}

QString AccountPanel::formatAmount(double kb)
{
    static const char* const units[] = {"KB", "MB", "GB"};
    int unit = 0;
    double value = kb;
    // 1536 KB gives "1.50 MB" and 1048576 KB gives "1.00 GB". The unit stops at GB, so larger
    // amounts grow in number: 5368709120 KB reads "5120.00 GB".
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 2).arg(QLatin1String(units[unit]));
}

void AccountPanel::setUseMemberLevelCode(const QString& level)
{
    m_memberLevel = level;
    m_levelText->setText(level);
    // The level is shown in any case; the rest matters only during a poll. If no level was known
    // when the poll began, a change cannot be told from a first answer, so the poll then runs on
    // to its deadline.
    if (!m_polling || m_levelAtPollStart.isEmpty() || level == m_levelAtPollStart)
        return;
    endPoll();
    AccountToast::success(tr("Upgrade successful!"), kUpgradeToastMs);
}

// ------------------------------------------------------------------- pages

QString AccountPanel::paymentUrl() const
{
    // The result is empty when the host setting is refused by pageAddress();
    // openPaymentPageAndPoll() tests for that.
    QString query = QStringLiteral("productCode=quorlix&wvNumber=") + queryValue(m_wvNumber);
    if (chineseSetting())
        query += QStringLiteral("&yy=zh_CN");
    return pageAddress("PaymentHost", QStringLiteral("/payapp/unified/page/pay/apply"), query);
}

QString AccountPanel::profileUrl() const
{
    QString query = QStringLiteral("qxId=") + queryValue(m_userId);
    // Read here directly instead of through chineseSetting(), because there are three outcomes:
    // Chinese, English, or no language parameter when the setting names neither.
    const QString language = Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"));
    if (language.contains(QLatin1String("CN")))
        query += QStringLiteral("&lang=zh-CN");
    else if (language.contains(QLatin1String("EN")))
        query += QStringLiteral("&lang=en");
    return pageAddress("ProfileHost", QStringLiteral("/page/editProfile"), query);
}

void AccountPanel::openPaymentPageAndPoll(bool poll)
{
    const QString url = paymentUrl();
    if (url.isEmpty() || !DesktopOpener::open(QUrl(url, QUrl::StrictMode))) {
        QMessageBox::warning(m_host, tr("Open Browser"),
                             tr("Failed to open browser. Please copy the URL manually:\n%1").arg(url),
                             QMessageBox::Ok);
        return;
    }
    // A second click during a poll opens the page again but leaves the running poll alone, with
    // its starting level and its deadline.
    if (!poll || m_polling)
        return;
    // The level to compare against is taken before the first request goes out. With the default
    // times the poll asks every 5 seconds for 5 minutes, about 60 times at most.
    m_levelAtPollStart = m_memberLevel;
    m_polling = true;
    // Set again because setPollTimings() may have changed the value since the constructor ran.
    m_pollTimer->setInterval(g_pollIntervalMs);
    m_pollTimer->start();
    // Each poll gets its whole time: a poll started again restarts the end.
    m_pollDeadline->start(g_pollDeadlineMs);
}

// Reached from the deadline and from a changed level. Both timers are stopped and the flag is
// cleared together; while the flag is set, openPaymentPageAndPoll() starts no new poll.
void AccountPanel::endPoll()
{
    m_polling = false;
    m_pollTimer->stop();
    m_pollDeadline->stop();
}

void AccountPanel::openProfilePage()
{
    const QString url = profileUrl();
    if (!url.isEmpty())
        DesktopOpener::open(QUrl(url, QUrl::StrictMode));
}

void AccountPanel::setPollTimings(int intervalMs, int deadlineMs)
{
    g_pollIntervalMs = intervalMs;
    g_pollDeadlineMs = deadlineMs;
}

// ---------------------------------------------------- clicks and the menus

void AccountPanel::onAccountWidgetMousePressed()
{
    if (m_loginType == LOGIN_OFFLINE) {
        // The offline page reads "Click to log in", and the click uses the same signal as Sign
        // Out; what follows is up to the receiver.
        emit signalSignOut();
        return;
    }
    // popup() returns at once, unlike exec(), so the caller's event handler finishes while the
    // menu is open.
    m_accountMenu->popup(m_accountArea->mapToGlobal(m_accountArea->rect().topRight()) + QPoint(10, 10));
}

void AccountPanel::slotLanguageActionTriggered()
{
    // sender() is set only while the slot runs through a signal. Called directly, the slot finds
    // no action and does nothing.
    auto* action = qobject_cast<QAction*>(sender());
    if (action)
        emit signalSwitchLanguage(action->data().toString());
}

void AccountPanel::slotBtnBoundPhoneNumberClicked()
{
    showBindDialog(BindPhone);
}

void AccountPanel::slotBtnBoundEmailClicked()
{
    showBindDialog(BindEmail);
}

BindWidget* AccountPanel::phoneBindDialog() const
{
    return m_phoneDialog;
}

BindWidget* AccountPanel::emailBindDialog() const
{
    return m_emailDialog;
}

void AccountPanel::showBindDialog(BindKind kind)
{
    const bool phone = kind == BindPhone;
    // A reference, so the assignment below fills the member itself. QPointer turns null when the
    // dialog is deleted, and the next click then builds a new one.
    QPointer<BindWidget>& dialog = phone ? m_phoneDialog : m_emailDialog;
    if (!dialog) {
        dialog = new BindWidget(m_host);
        dialog->setObjectName(phone ? QStringLiteral("PhoneBindWidget") : QStringLiteral("EmailBindWidget"));
        dialog->setRegExpType(phone ? 1 : 2);
        const int codeType = phone ? 4 : 11;
        // Connected only when the dialog is created, so opening it again does not send codes or
        // binds twice. The lambda copies codeType because the local variable is gone by the time
        // the signal comes.
        connect(dialog, &BindWidget::signalSendText, this, [codeType](const QString& text) {
            Helper::getCode(text, codeType);
        });
        // The address is remembered before the request is sent. Nothing here reads the outcome:
        // success is recognised in showBoundTexts(), when user info brings back the same address.
        connect(dialog, &BindWidget::signalSendBind, this, [this, phone](const QString& text, const QString& number) {
            (phone ? m_pendingPhone : m_pendingEmail) = text;
            if (phone)
                Helper::bindMobileOrEmail(text, QString(), number);
            else
                Helper::bindMobileOrEmail(QString(), text, number);
        });
        // Closing the dialog gives up the wait for its address, so user info that arrives later
        // has nothing left to match.
        connect(dialog, &BindWidget::signalClose, this, [this, phone] {
            (phone ? m_pendingPhone : m_pendingEmail).clear();
            m_host->show();
        });
    }
    // The texts follow the language chosen since the dialog was made.
    if (phone)
        dialog->setTitleAndTip(tr("Bind PhoneNumber"), tr("Enter your cellphone number"));
    else
        dialog->setTitleAndTip(tr("Bind Email"), tr("Enter your email address"));
    // An open popup grabs the mouse, so it must go before the dialog can be used.
    m_accountMenu->hide();
    dialog->show();
    // show() does nothing for a dialog that is already visible, perhaps behind another window;
    // raise() brings it forward.
    dialog->raise();
}

bool AccountPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first because the cast to QMouseEvent is valid only for mouse events; the
    // short-circuit keeps other events from reaching it.
    if (event->type() != QEvent::MouseButtonPress
        || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QObject::eventFilter(watched, event);
    if (watched == m_accountArea) {
        onAccountWidgetMousePressed();
        return true;
    }
    if (watched == m_editProfile) {
        openProfilePage();
        return true;
    }
    if (watched == m_signOut) {
        // The menu is hidden before the signal, so it is no longer open while the receiver reacts.
        m_accountMenu->hide();
        emit signalSignOut();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ------------------------------------------------------------------ avatar

QPixmap AccountPanel::makeCircularPixmap(const QPixmap& source, int size)
{
    if (source.isNull())
        return QPixmap();
    QPixmap round(size, size);
    // A new pixmap has undefined content, so it is cleared to transparent; otherwise the corners
    // outside the circle could show rubbish.
    round.fill(Qt::transparent);
    const QPixmap cover = source.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter painter(&round);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    // Centred, so that a picture wider or taller than square loses its edges
    // evenly.
    QBrush brush(cover);
    // Example for size 60: a 300 x 150 picture is scaled to 120 x 60 and moved by -30 across and 0
    // down, so its middle 60 columns fill the circle.
    brush.setTransform(QTransform::fromTranslate(-(cover.width() - size) / 2.0, -(cover.height() - size) / 2.0));
    painter.setBrush(brush);
    // One pixel less than the pixmap, so the smoothed right and bottom edges are not cut off.
    painter.drawEllipse(QRectF(0, 0, size - 1, size - 1));
    return round;
}

void AccountPanel::setAvatarTimeout(int ms)
{
    g_avatarTimeoutMs = ms;
}

// The picture comes in the background: the window goes on while the address
// is slow, and an address that never answers ends in the fallback picture
// after a bounded wait.
void AccountPanel::loadAvatar(const QString& url)
{
    const int side = s(kAvatarSide);
    // Set before any early return: even when the picture comes from the cache, a download still
    // running for another address is outdated from here on and will not replace it.
    m_avatarUrl = url;
    const auto cached = avatarCache().constFind(url);
    if (cached != avatarCache().constEnd()) {
        showAvatar(cached.value());
        return;
    }
    const auto failed = avatarFailures().constFind(url);
    // Within the five minutes the fallback is shown without asking the network; after that the old
    // entry no longer counts and the code goes on to a new try.
    if (failed != avatarFailures().constEnd()
        && QDateTime::currentMSecsSinceEpoch() - failed.value() < kAvatarRetryMs) {
        showAvatar(makeCircularPixmap(QPixmap(kFallbackAvatar), side));
        return;
    }
    if (m_avatarReply) {
        // User info may come again while the picture is still loading; the running download is
        // kept instead of being started over.
        if (m_avatarReply->property("avatarUrl").toString() == url)
            return;
        // Must come before abort(), which emits finished() immediately. Without the mark
        // avatarArrived() would list the old address as failed and block it for five minutes,
        // though only this panel gave it up.
        m_avatarReply->setProperty("superseded", true);
        m_avatarReply->abort();
    }
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QLatin1String("https") || !address.userInfo().isEmpty()) {
        QXLOG_WARN("The avatar address is not a plain https address:%s",
                   NetHelper::redactedUrls(url).toUtf8().constData());
        // Counted as a failure too, so the same bad address is not logged again with each user
        // info.
        avatarFailures().insert(url, QDateTime::currentMSecsSinceEpoch());
        showAvatar(makeCircularPixmap(QPixmap(kFallbackAvatar), side));
        return;
    }
    QNetworkRequest request(address);
    request.setSslConfiguration(NetHelper::tlsConfiguration());
    request.setTransferTimeout(g_avatarTimeoutMs);
    // Redirects are followed, but not from https to http, so the scheme test above also holds for
    // where the picture finally comes from.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    reply->setProperty("avatarUrl", url);
    m_avatarReply = reply;
    // The transfer time-out ends a silent server; this ends one that trickles.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(g_avatarTimeoutMs);
    // total is the length the server declares, or -1 when it gives none. The declared length stops
    // a large file early; the received count catches one that declares nothing.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kAvatarMaxBytes || total > kAvatarMaxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { avatarArrived(reply); });
}

void AccountPanel::avatarArrived(QNetworkReply* reply)
{
    // The handler runs inside a signal of the reply, so the reply may not be deleted directly.
    reply->deleteLater();
    if (m_destroying || reply->property("superseded").toBool())
        return;
    const QString url = reply->property("avatarUrl").toString();
    const int side = s(kAvatarSide);
    // Starts as the network error; decodeAvatar() overwrites it when the transfer went well but
    // the bytes are not usable.
    QString error = reply->errorString();
    QImage image;
    if (reply->error() == QNetworkReply::NoError)
        image = decodeAvatar(reply->readAll(), &error);
    QPixmap round;
    if (image.isNull()) {
        QXLOG_ERROR("loadNetPic reply error:%s", NetHelper::redactedUrls(error).toUtf8().constData());
        // A time-out or an oversized picture ends in abort() and so arrives here as an error as
        // well, and waits like any other failure. The fallback is not put into the cache, since a
        // cached entry would keep the address from ever being tried again.
        avatarFailures().insert(url, QDateTime::currentMSecsSinceEpoch());
        round = makeCircularPixmap(QPixmap(kFallbackAvatar), side);
    } else {
        round = makeCircularPixmap(QPixmap::fromImage(image), side);
        avatarCache().insert(url, round);
        avatarFailures().remove(url);
    }
    // Only the address asked for last is shown: a late answer for an older
    // one is kept in the cache and nothing more.
    if (m_avatarUrl == url)
        showAvatar(round);
}

// The one place where both labels change, so the window and the popup show the same picture. The
// signal also follows a cached picture and the fallback, not just a finished download.
void AccountPanel::showAvatar(const QPixmap& round)
{
    m_avatar->setPixmap(round);
    m_menuAvatar->setPixmap(round);
    emit signalAvatarShown();
}
