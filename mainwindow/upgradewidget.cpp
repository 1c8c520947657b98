/*
 * Asks an update service for a newer version and, if there is one, shows a window that downloads
 * the package and checks its signature. The check starts in the constructor, and the window's
 * content is built only when a newer version is found. From there one button drives the flow:
 * package, then signature, then verification, after which the same button hands the file over
 * through signalDownloadFinished. A single transfer runs at a time, described by m_downloadReply,
 * m_fetching, m_limit and m_stopReason. A failed step returns to the update page, where the user
 * can try again.
 */
#include "mainwindow/upgradewidget.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "mainwindow/packagesignature.h"
#include "widgets/floatingwindow.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>

// The logo and the close picture live in the sign-in pages' and the common
// widgets' resources. Q_INIT_RESOURCE has to be used outside of any namespace.
static void initUpgradeImages()
{
    // Resources linked in from a static library may be left out unless they are named like this.
    // The arguments must match the base names of the resource files.
    Q_INIT_RESOURCE(account_images);
    Q_INIT_RESOURCE(widget_images);
}

namespace {

const QByteArray kUserAgent("YourApp-Updater/1.0");
// Name of the property under which a download reply carries its open file, so that the slots find
// the file from the reply alone.
const char* const kOutputFile = "outputFile";
const QString kGroup = QStringLiteral("Update");
// A signature file is 64 bytes, or its Base64 text; anything much longer is
// not one.
constexpr qint64 kSignatureLimit = 4096;
constexpr qint64 kCheckReplyLimit = 1024 * 1024;
// The largest package taken when neither the offer nor the settings say
// otherwise.
constexpr qint64 kDefaultPackageLimit = qint64(2) * 1024 * 1024 * 1024;

// These texts stay in English as lookup keys and are only marked for translation here. initText()
// passes the current one to tr(), which lets a headline change language while it is on screen.
const char* const kDownloadFailed = QT_TRANSLATE_NOOP("UpgradeWidget", "Download failed, please check network and try again.");
const char* const kDownloadEmpty = QT_TRANSLATE_NOOP("UpgradeWidget", "Download succeeded but file is empty.");
const char* const kNotVerified = QT_TRANSLATE_NOOP("UpgradeWidget",
                                                   "The downloaded package failed its signature check and was deleted.");
const char* const kNewVersion = QT_TRANSLATE_NOOP("UpgradeWidget", "New Version Detected !");
const char* const kUpdated = QT_TRANSLATE_NOOP("UpgradeWidget", "Updated Successfully!");

// The digit runs of a version text, each without its leading zeros, so that
// runs of any length compare exactly.
QStringList digitRuns(const QString& text)
{
    // For example, "v2.10-rc03" becomes "2", "10", "3". Any character that is not an ASCII digit
    // ends a run.
    QStringList runs;
    QString run;
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        int zeros = 0;
        // Stops one short of the end, so "000" becomes "0" and not an empty run.
        while (zeros < run.size() - 1 && run.at(zeros) == QLatin1Char('0'))
            ++zeros;
        runs << run.mid(zeros);
        run.clear();
    };
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            run += c;
        else
            flush();
    }
    // The last run has no separator after it and would be lost without this call.
    flush();
    return runs;
}

// Expects runs without leading zeros. Then the longer one is the larger number, so "10" beats "9"
// by length alone, and equal lengths compare correctly as text. No conversion to an integer means
// no overflow.
int compareRuns(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() > b.size() ? 1 : -1;
    const int order = a.compare(b);
    return order == 0 ? 0 : (order > 0 ? 1 : -1);
}

// A missing, non-numeric, zero or negative setting falls back to the default of 2 GiB. The value
// is in bytes.
qint64 configuredPackageLimit()
{
    bool ok = false;
    const qint64 limit = Helper::ReadConfIni(kGroup, QStringLiteral("MaxPackageSize")).toLongLong(&ok);
    return ok && limit > 0 ? limit : kDefaultPackageLimit;
}

// Returns null when the reply carries no file.
QFile* outputFileOf(QNetworkReply* reply)
{
    return qobject_cast<QFile*>(reply->property(kOutputFile).value<QObject*>());
}

} // namespace

// Starts the check at once, so a caller has to connect to signalCheckResult right after
// constructing; results are delivered later, from the event loop.
UpgradeWidget::UpgradeWidget(QString appCode, QString currentVersion, int scope, QWidget* parent)
    : UpgradeWindow(parent)
    , m_appCode(std::move(appCode))
    , m_currentVersion(std::move(currentVersion))
    , m_scope(scope)
{
    setObjectName(QStringLiteral("upgradeWidget"));
    m_network = new QNetworkAccessManager(this);
    slotCheckForUpdate();
}

UpgradeWidget::~UpgradeWidget()
{
    // Comes first so that the partial file is closed and removed before the temporary folder is
    // cleaned up; Windows does not delete a file that is still open.
    dropTransfer();
    // A package handed over stays for the installer that opens it; anything
    // else of ours goes with the window.
    if (m_downloadDir && m_handedOver)
        m_downloadDir->setAutoRemove(false);
}

// Returns 1, 0 or -1 for a newer than, equal to or older than b. Text from the first bracket on is
// ignored in a, and only in a, so the order of the arguments matters. "2.10(5)" against "2.9"
// compares 2 with 2, then 10 with 9, and gives 1.
int UpgradeWidget::compareVersions(const QString& a, const QString& b)
{
    QString own = a;
    const int bracket = own.indexOf(QLatin1Char('('));
    if (bracket >= 0)
        own = own.left(bracket).trimmed();
    const QStringList left = digitRuns(own);
    const QStringList right = digitRuns(b);
    // The shorter version is filled up with zeros, so "1.2" equals "1.2.0" and is older than
    // "1.2.1".
    const int parts = std::max(left.size(), right.size());
    const QString zero = QStringLiteral("0");
    for (int n = 0; n < parts; ++n) {
        const int order = compareRuns(n < left.size() ? left.at(n) : zero, n < right.size() ? right.at(n) : zero);
        if (order != 0)
            return order;
    }
    return 0;
}

// Takes the last path segment of the address as the local file name. Decoding comes before the
// cut, so an encoded separator counts as one too: "/files/a%2Fb%5Ctool.exe" gives "tool.exe". The
// result therefore holds neither slash nor backslash and names a file directly in the download
// folder.
QString UpgradeWidget::packageFileName(const QUrl& address)
{
    QString name = address.path(QUrl::FullyDecoded);
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(cut + 1);
    name.remove(QChar(0));
    // An address ending in a slash leaves no name, and the dot names stand for folders; the fixed
    // name replaces them.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("update_package.zip");
    return name;
}

// Used for the check, the package and the signature alike, so a change here affects all three.
QNetworkRequest UpgradeWidget::request(const QUrl& address) const
{
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    // Redirects are followed, but never from https to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setSslConfiguration(NetHelper::tlsConfiguration());
    // A service that stops sending gives up after this long instead of
    // leaving the check or the download open for ever.
    request.setTransferTimeout(NetHelper::transferTimeout());
    return request;
}

void UpgradeWidget::slotCheckForUpdate()
{
    const QString base = Helper::ReadConfIni(kGroup, QStringLiteral("BaseUrl"));
    // Drops one trailing slash from the setting, because the appended path begins with its own.
    QUrl address(base.endsWith(QLatin1Char('/')) ? base.left(base.size() - 1) : base);
    // The query is built as text: the values go in unchanged.
    address = QUrl(address.toString() + QStringLiteral("/restapi/checkNew?app=%1&ver=%2&scope=%3")
                                            .arg(m_appCode, m_currentVersion)
                                            .arg(m_scope));
    // The refusal is queued instead of emitted directly: the constructor calls this method, and
    // nobody can have connected to signalCheckResult by then.
    if (address.scheme() != QLatin1String("https") || address.host().isEmpty()) {
        // Checked before anything is sent: an update offered over a channel
        // anyone on the way could rewrite is no offer.
        QMetaObject::invokeMethod(this, [this] {
            emit signalCheckResult(3, QStringLiteral("Network error:the update service address must be https"),
                                   QStringLiteral("1.0.0"));
        }, Qt::QueuedConnection);
        return;
    }
    QNetworkReply* reply = m_network->get(request(address));
    // The answer is a few fields; one that keeps coming is no answer.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Aborting makes the reply finish with an error, so the listener still gets a result, with
        // code 3.
        if (received > kCheckReplyLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &UpgradeWidget::slotCheckNewVersionReplyFinished);
}

// Ends in exactly one signalCheckResult. Code 0 means a newer version, with the package address as
// the message; 1 none; 2 no reply object; 3 a network error, which slotCheckForUpdate() also uses
// for a refused address; 4 an empty answer; 5 an answer that is not a JSON object.
void UpgradeWidget::slotCheckNewVersionReplyFinished()
{
    const QString none = QStringLiteral("1.0.0");
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply) {
        emit signalCheckResult(2, QStringLiteral("QNetworkReply is nullptr"), none);
        return;
    }
    // Deferred, because the reply is still emitting the signal that led here. Its data can be read
    // until control returns to the event loop.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        emit signalCheckResult(3, QStringLiteral("Network error:") + reply->errorString(), none);
        return;
    }
    const QByteArray body = reply->readAll();
    if (body.isEmpty()) {
        emit signalCheckResult(4, QStringLiteral("Server returned empty data"), none);
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString why = error.error != QJsonParseError::NoError ? error.errorString()
                                                                     : QStringLiteral("not a JSON object");
        emit signalCheckResult(5, QStringLiteral("JSON parse error:") + why, none);
        return;
    }
    const QJsonObject o = doc.object();
    const QString versionName = o.value(QStringLiteral("versionName")).toString();
    // An answer without versionName ends here too: an empty text has no digit runs and counts as
    // zeros, so against "1.2" it compares as -1.
    if (compareVersions(versionName, m_currentVersion) <= 0) {
        emit signalCheckResult(1, QStringLiteral("No new version"), none);
        return;
    }
    m_packageAddress = o.value(QStringLiteral("urlLocal")).toString();
    // The announced size bounds the download: a package that goes on past it
    // is not the one offered.
    m_announcedSize = qint64(o.value(QStringLiteral("fileSize")).toDouble(0));

    // The widgets are made once, on the first newer version found; a later check reuses them.
    // Until then the widget pointers are unset, which is why initText() tests m_mainPage.
    if (!m_mainPage) {
        initUI();
        initText();
    }
    m_versionLabel->setText(versionName);
    // The page is ready before the signal goes out, so a listener can simply show the window.
    showUpdatePage(kNewVersion);
    emit signalCheckResult(0, m_packageAddress, versionName);
}

// Builds a window the size of the screen's available area with a fixed-size card in its middle.
// The texts are left to initText() and the button's action to showActionPage().
void UpgradeWidget::initUI()
{
    initUpgradeImages();
    // A dialog, not a plain window: only a dialog is tied to the first
    // window, and so stays above it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    FloatingWindow::openOver(this);
    // Lets the half-transparent colour filled in by paintEvent() dim what lies behind the window
    // instead of covering it.
    setAttribute(Qt::WA_TranslucentBackground);
    placeOnScreen();

    const QString font = ConfigHelper::getFontFamillyName();
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* card = new VWidget(this);
    m_mainPage = card;
    card->setObjectName(QStringLiteral("mainPage"));
    card->setFixedSize(CommonFunc::sizeScale(500), CommonFunc::sizeScale(260));
    card->setStyleSheet(QStringLiteral("#mainPage{background:#FFFFFF;border-radius:%1px;}")
                            .arg(CommonFunc::sizeScale(12)));
    outer->addWidget(card, 0, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(card);
    const int margin = CommonFunc::sizeScale(12);
    column->setContentsMargins(margin, margin, margin, CommonFunc::sizeScale(20));
    column->setSpacing(CommonFunc::sizeScale(6));

    m_closeButton = new QPushButton(card);
    m_closeButton->setObjectName(QStringLiteral("AboutCloseButton"));
    m_closeButton->setFixedSize(CommonFunc::sizeScale(24), CommonFunc::sizeScale(24));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setStyleSheet(QStringLiteral("#AboutCloseButton{border:none;background:transparent;"
                                                "image:url(:/images/Login/Close.svg);}"));
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(m_closeButton);
    column->addLayout(top);

    m_logoLabel = new QLabel(card);
    m_logoLabel->setObjectName(QStringLiteral("UpgradeLogoLabel"));
    const int logo = CommonFunc::sizeScale(62);
    m_logoLabel->setFixedSize(logo, logo);
    m_logoLabel->setPixmap(QIcon(QStringLiteral(":/images/Login/Logo.svg")).pixmap(logo, logo));
    m_titleLabel = new QLabel(card);
    m_titleLabel->setObjectName(QStringLiteral("UpgradeTitleLabel"));
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel{color:#1F2A44;font-family:'%1';font-size:%2px;font-weight:bold;}")
                                    .arg(font)
                                    .arg(CommonFunc::sizeScale(24)));
    auto* brand = new QHBoxLayout;
    brand->addStretch(1);
    brand->addWidget(m_logoLabel);
    brand->addSpacing(CommonFunc::sizeScale(10));
    brand->addWidget(m_titleLabel);
    brand->addStretch(1);
    column->addLayout(brand);

    m_headlineLabel = new QLabel(card);
    m_headlineLabel->setObjectName(QStringLiteral("UpgradeHeadlineLabel"));
    m_headlineLabel->setWordWrap(true);
    m_headlineLabel->setAlignment(Qt::AlignCenter);
    m_headlineLabel->setStyleSheet(QStringLiteral("QLabel{color:#1F2A44;font-family:'%1';font-size:%2px;}")
                                       .arg(font)
                                       .arg(CommonFunc::sizeScale(16)));
    column->addWidget(m_headlineLabel);

    m_versionLabel = new QLabel(card);
    m_versionLabel->setObjectName(QStringLiteral("UpgradeVersionLabel"));
    m_versionLabel->setAlignment(Qt::AlignCenter);
    m_versionLabel->setStyleSheet(QStringLiteral("QLabel{color:#6B7590;font-family:'%1';font-size:%2px;}")
                                      .arg(font)
                                      .arg(CommonFunc::sizeScale(14)));
    column->addWidget(m_versionLabel);
    column->addStretch(1);

    m_stackedWidget = new QStackedWidget(card);
    m_stackedWidget->setObjectName(QStringLiteral("contentStackedWidget"));
    m_stackedWidget->setFixedHeight(CommonFunc::sizeScale(48));
    column->addWidget(m_stackedWidget);

    auto* actionPage = new QWidget(m_stackedWidget);
    auto* actionRow = new QHBoxLayout(actionPage);
    actionRow->setContentsMargins(0, 0, 0, 0);
    m_actionButton = new QPushButton(actionPage);
    m_actionButton->setObjectName(QStringLiteral("UpgradeActionButton"));
    m_actionButton->setFixedSize(CommonFunc::sizeScale(140), CommonFunc::sizeScale(40));
    m_actionButton->setCursor(Qt::PointingHandCursor);
    m_actionButton->setStyleSheet(QStringLiteral("QPushButton{color:#FFFFFF;background:#2D62D9;border:none;"
                                                 "border-radius:%1px;font-family:'%2';font-size:%3px;}"
                                                 "QPushButton:hover{background:#4F8DF7;}")
                                      .arg(CommonFunc::sizeScale(6))
                                      .arg(font)
                                      .arg(CommonFunc::sizeScale(15)));
    actionRow->addStretch(1);
    actionRow->addWidget(m_actionButton);
    actionRow->addStretch(1);
    // The PAGE_ constants serve as stack indexes here and in setCurrentIndex(), so they must match
    // the order in which the pages are inserted.
    m_stackedWidget->insertWidget(PAGE_ACTION, actionPage);

    auto* progressPage = new QWidget(m_stackedWidget);
    auto* progressColumn = new QVBoxLayout(progressPage);
    progressColumn->setContentsMargins(CommonFunc::sizeScale(30), 0, CommonFunc::sizeScale(30), 0);
    m_progressBar = new QProgressBar(progressPage);
    m_progressBar->setObjectName(QStringLiteral("UpgradeProgressBar"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(CommonFunc::sizeScale(8));
    // One arg() call fills both places of %1, giving the bar and its chunk the same corner radius.
    m_progressBar->setStyleSheet(QStringLiteral("QProgressBar{background:#E6EBF5;border:none;border-radius:%1px;}"
                                                "QProgressBar::chunk{background:#2D62D9;border-radius:%1px;}")
                                     .arg(CommonFunc::sizeScale(4)));
    m_downloadingLabel = new QLabel(progressPage);
    m_downloadingLabel->setObjectName(QStringLiteral("UpgradeDownloadingLabel"));
    m_percentLabel = new QLabel(progressPage);
    m_percentLabel->setObjectName(QStringLiteral("UpgradePercentLabel"));
    const QString small = QStringLiteral("QLabel{color:#6B7590;font-family:'%1';font-size:%2px;}")
                              .arg(font)
                              .arg(CommonFunc::sizeScale(13));
    m_downloadingLabel->setStyleSheet(small);
    m_percentLabel->setStyleSheet(small);
    auto* status = new QHBoxLayout;
    status->addStretch(1);
    status->addWidget(m_downloadingLabel);
    status->addWidget(m_percentLabel);
    status->addStretch(1);
    progressColumn->addWidget(m_progressBar);
    progressColumn->addLayout(status);
    m_stackedWidget->insertWidget(PAGE_PROGRESS, progressPage);

    // Closing is only announced. A running transfer goes on until the window is destroyed, where
    // dropTransfer() ends it.
    connect(m_closeButton, &QPushButton::clicked, this, &UpgradeWindow::signalWidgetClose);
}

// Sets the texts from m_headline and m_downloaded, so those must be up to date before a call.
// Because it derives everything from that state, a language change can run it at any moment.
void UpgradeWidget::initText()
{
    if (!m_mainPage)
        return;
    // The product's name, the same in every language.
    m_titleLabel->setText(QStringLiteral("Quorlix"));
    m_headlineLabel->setText(m_headline ? tr(m_headline) : QString());
    m_actionButton->setText(m_downloaded ? tr("Done") : tr("Update Now"));
    m_downloadingLabel->setText(tr("Downloading..."));
}

void UpgradeWidget::changeEvent(QEvent* event)
{
    // Can arrive before initUI() has run, when there is nothing to translate yet.
    if (event->type() == QEvent::LanguageChange)
        initText();
    UpgradeWindow::changeEvent(event);
}

void UpgradeWidget::placeOnScreen()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
}

void UpgradeWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An alpha of 150 out of 255 darkens the background by a little under 60 percent.
    painter.fillRect(rect(), QColor(0, 0, 0, 150));
}

void UpgradeWidget::showUpdatePage(const char* headline)
{
    showActionPage(headline, false);
}

void UpgradeWidget::showActionPage(const char* headline, bool downloaded)
{
    // Both fields are set before initText() at the end, which picks the headline and the button
    // text from them.
    m_downloaded = downloaded;
    m_headline = headline;
    m_stackedWidget->setCurrentIndex(PAGE_ACTION);
    // The button does one thing at a time: download, or hand the package over.
    disconnect(m_actionButton, &QPushButton::clicked, nullptr, nullptr);
    // The old connections are gone at this point. Without that, a second visit to this page would
    // connect the slot again and one click would run it twice.
    if (downloaded)
        connect(m_actionButton, &QPushButton::clicked, this, &UpgradeWidget::slotDoneClicked);
    else
        connect(m_actionButton, &QPushButton::clicked, this, &UpgradeWidget::slotConfirmClicked);
    m_actionButton->show();
    initText();
}

// Switches to the progress page and takes the button out of action, so another click cannot start
// a second download. showActionPage() connects and shows it again, whether the download succeeds
// or fails.
void UpgradeWidget::slotConfirmClicked()
{
    // A failure headline of the last attempt would contradict the progress.
    m_headline = kNewVersion;
    initText();
    m_stackedWidget->setCurrentIndex(PAGE_PROGRESS);
    m_actionButton->hide();
    disconnect(m_actionButton, &QPushButton::clicked, nullptr, nullptr);
    startDownload();
}

void UpgradeWidget::startDownload()
{
    // Ends the previous attempt while its folder still exists, since its partial file lies in
    // there. The call does nothing on the first attempt.
    dropTransfer();
    m_handedOver = false;
    // A folder of our own, made fresh under a name nobody can guess or plant
    // beforehand; the last attempt's folder goes with its object.
    m_downloadDir.reset();
    m_downloadDir.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/Lifthaven-XXXXXX")));
    const QUrl address(m_packageAddress);
    if (!m_downloadDir->isValid()) {
        QXLOG_ERROR("No private download folder: %s", m_downloadDir->errorString().toUtf8().constData());
        showUpdatePage(kDownloadFailed);
        return;
    }
    // Covers the first address only; redirects on the way are governed by the policy set in
    // request().
    if (address.scheme() != QLatin1String("https")) {
        QXLOG_ERROR("Update package address refused, not https: %s",
                    NetHelper::redactedUrls(m_packageAddress).toUtf8().constData());
        showUpdatePage(kDownloadFailed);
        return;
    }
    m_outputPath = m_downloadDir->path() + QLatin1Char('/') + packageFileName(address);
    const qint64 most = configuredPackageLimit();
    // The smaller of the announced size and the configured limit applies. An announced 80 MB with
    // a limit of 2 GiB allows 80 MB; with nothing announced, the full 2 GiB is allowed.
    if (!fetch(address, m_outputPath, Fetch::Package, m_announcedSize > 0 ? std::min(m_announcedSize, most) : most)) {
        showUpdatePage(kDownloadFailed);
        return;
    }
    // showProgress() never moves the bar backwards, so without this reset a retry would stay at
    // the percentage the last attempt reached.
    m_progressBar->setValue(0);
    m_percentLabel->setText(tr("(0%)"));
}

// Starts one transfer into path and returns at once; true means started, not finished. The outcome
// arrives in slotDownloadFinished(). Any earlier transfer must have ended or been dropped, because
// the fields describing it are overwritten here.
bool UpgradeWidget::fetch(const QUrl& address, const QString& path, Fetch what, qint64 limit)
{
    auto* file = new QFile(path);
    // The file is opened before the request is sent, so a path that cannot be written costs no
    // network traffic.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QXLOG_ERROR("Download file can not be written: %s", path.toUtf8().constData());
        delete file;
        return false;
    }
    QNetworkReply* reply = m_network->get(request(address));
    // The file lives as long as its reply.
    file->setParent(reply);
    reply->setProperty(kOutputFile, QVariant::fromValue<QObject*>(file));
    // Identifies the current transfer; slots compare their sender with it to ignore replies left
    // from an earlier one.
    m_downloadReply = reply;
    m_fetching = what;
    m_limit = limit;
    m_stopReason = nullptr;
    connect(reply, &QNetworkReply::readyRead, this, &UpgradeWidget::slotReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &UpgradeWidget::slotDownloadProgress);
    connect(reply, &QNetworkReply::finished, this, &UpgradeWidget::slotDownloadFinished);
    return true;
}

// Writes each piece as it arrives, so a large package is not held in memory as a whole.
void UpgradeWidget::slotReadyRead()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    QFile* file = reply ? outputFileOf(reply) : nullptr;
    if (!file || !file->isOpen())
        return;
    const QByteArray bytes = reply->readAll();
    // Tested before writing, so the file never grows past the limit. With a limit of 4096 and 4000
    // bytes on disk, a piece of 96 is accepted and one of 97 stops the transfer.
    if (file->size() + bytes.size() > m_limit) {
        // More than was offered: a package that never ends is cut here.
        stopTransfer(reply, "larger than offered");
        return;
    }
    if (file->write(bytes) != bytes.size()) {
        stopTransfer(reply, "can not be written");
        return;
    }
    // The network layer reports progress at most every few hundred
    // milliseconds; what is on disk may be ahead of it, and a server that
    // pauses would leave the bar behind until it goes on.
    if (m_fetching == Fetch::Package)
        showProgress(file->size(), reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
}

void UpgradeWidget::slotDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // A signature is too small to be worth showing, and its percentages would mix with those of
    // the package.
    if (m_fetching != Fetch::Package || sender() != m_downloadReply)
        return;
    // An unknown total is reported as -1 and passes; slotReadyRead() then enforces the limit as
    // the bytes come in.
    if (bytesTotal > m_limit) {
        // Announced larger than allowed: no need to wait for the bytes.
        stopTransfer(m_downloadReply, "larger than offered");
        return;
    }
    showProgress(bytesReceived, bytesTotal);
}

void UpgradeWidget::showProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // Without a size, nothing to show until the end.
    if (bytesTotal <= 0)
        return;
    // Multiplied before dividing and in 64 bits: 30 MB of 120 MB gives 25, whereas dividing first
    // would give 0 until the end.
    const int percent = int(bytesReceived * 100 / bytesTotal);
    // Figures come both from the bytes on disk and from the network layer, and one may lag behind
    // the other. Lower values are dropped so that the bar does not jump back.
    if (percent < m_progressBar->value())
        return;
    m_progressBar->setValue(percent);
    m_percentLabel->setText(QStringLiteral("(%1%)").arg(percent));
}

void UpgradeWidget::stopTransfer(QNetworkReply* reply, const char* reason)
{
    // Set before abort(), which causes the finished signal; slotDownloadFinished() reads the
    // reason to count the transfer as failed and to log it. Callers return straight afterwards, as
    // the file may be closed and removed by then.
    m_stopReason = reason;
    reply->abort();
}

// Common end of package and signature transfers, whether complete, cut short or failed. On success
// m_fetching decides which step comes next.
void UpgradeWidget::slotDownloadFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (reply != m_downloadReply)
        return;
    // Cleared before the next step, because packageArrived() starts the signature transfer and
    // stores its reply in this same field.
    m_downloadReply = nullptr;
    QFile* file = outputFileOf(reply);
    // Closing writes out buffered bytes, so the size test and the signature check see the complete
    // file.
    if (file)
        file->close();
    // A transfer dropped for a new attempt or with the window is disconnected
    // first and never arrives here. One we cut short, or one the network
    // layer gave up on (no progress for too long), does, and counts as failed.
    const bool failed = reply->error() != QNetworkReply::NoError || m_stopReason || !file;
    if (failed) {
        QXLOG_ERROR("Update download failed: %s",
                    m_stopReason ? m_stopReason : NetHelper::redactedUrls(reply->errorString()).toUtf8().constData());
        if (file)
            file->remove();
        // A signature the server does not have (404) means the package cannot be verified, and the
        // user is told so. Other failures count as network trouble worth another try. Either way
        // the package already on disk is deleted, since it was never checked.
        const bool noSignature = m_fetching == Fetch::Signature && reply->error() == QNetworkReply::ContentNotFoundError;
        if (m_fetching == Fetch::Signature)
            QFile::remove(m_outputPath);
        showUpdatePage(noSignature ? kNotVerified : kDownloadFailed);
        return;
    }
    if (m_fetching == Fetch::Package)
        packageArrived();
    else
        signatureArrived();
}

void UpgradeWidget::packageArrived()
{
    // A transfer can end without an error and still deliver nothing; such a file is not worth a
    // signature request.
    if (QFileInfo(m_outputPath).size() <= 0) {
        QFile::remove(m_outputPath);
        showUpdatePage(kDownloadEmpty);
        return;
    }
    // The signature sits beside the package, under its address with ".sig".
    QUrl address(m_packageAddress);
    // The suffix goes on the path, not on the whole address, so a query stays behind it. Working
    // on the encoded path keeps escapes as they are: "/a%20b.zip" becomes "/a%20b.zip.sig".
    address.setPath(address.path(QUrl::FullyEncoded) + QStringLiteral(".sig"), QUrl::StrictMode);
    // The signature is stored at the place derived from the package path, and verify() is later
    // given only that package path. From here m_fetching is Signature, which leads the next finish
    // to signatureArrived().
    if (!fetch(address, PackageSignature::signaturePath(m_outputPath), Fetch::Signature, kSignatureLimit)) {
        QFile::remove(m_outputPath);
        showUpdatePage(kDownloadFailed);
    }
}

// Last step before the package may be handed over. Any result other than Valid deletes both files
// and returns to the update page, so the Done button can only be reached with a verified package.
void UpgradeWidget::signatureArrived()
{
    const QByteArray key = Helper::ReadConfIni(kGroup, QStringLiteral("PublicKey")).toUtf8();
    const PackageSignature::Result check = PackageSignature::verify(m_outputPath, key);
    if (check != PackageSignature::Valid) {
        QXLOG_ERROR("Update package refused: %s", PackageSignature::describe(check));
        QFile::remove(m_outputPath);
        QFile::remove(PackageSignature::signaturePath(m_outputPath));
        showUpdatePage(kNotVerified);
        return;
    }
    showActionPage(kUpdated, true);
}

void UpgradeWidget::slotDoneClicked()
{
    // Set before the signal, because a listener may destroy the window in response, and the
    // destructor keeps the folder only if this flag is set.
    m_handedOver = true;
    emit signalDownloadFinished(QFileInfo(m_outputPath).absoluteFilePath());
}

void UpgradeWidget::slotCancelClicked()
{
    emit signalWidgetClose();
}

// Abandons the current transfer without reporting a failure. Used before a new attempt and on
// destruction; with no transfer running it does nothing.
void UpgradeWidget::dropTransfer()
{
    QNetworkReply* reply = m_downloadReply;
    m_downloadReply = nullptr;
    if (!reply)
        return;
    // Must come before abort(): the finished signal would otherwise reach slotDownloadFinished().
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    // Done while the reply still exists, since the file is its child and is deleted along with it.
    if (QFile* file = outputFileOf(reply)) {
        file->close();
        file->remove();
    }
    reply->deleteLater();
}
