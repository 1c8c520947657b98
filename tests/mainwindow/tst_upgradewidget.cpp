// The update window against the stand-in's update service: what the check
// makes of each reply, the offer card, the package download with its
// progress into a private folder, and the hand-over through the first window
// to the opener, which only a package with a good signature reaches.
#include "accounts/loginwidget.h"
#include "core/nethelper.h"
#include "mainwindow/desktopopener.h"
#include "mainwindow/initwidget.h"
#include "mainwindow/translation.h"
#include "mainwindow/upgradewidget.h"
#include "tests/accounts/accountpagetest.h"
#include "tests/mainwindow/mainwindowtest.h"
#include "tests/mainwindow/upgradetest.h"

#include <QDirIterator>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {

// In milliseconds, for each wait on its own.
constexpr int kWait = 60000;
// The blank is deliberate: it has to be encoded in the address, as in the route below, and come
// back as a blank in the name of the saved file.
const QString kPackage = QStringLiteral("Quorlix 2.0.0.tar.gz");
// Follows the service's base address directly, so it has no leading slash. The failure routes in
// the cases have one, and use the unencoded name.
const QString kPackageRoute = QStringLiteral("updates/Quorlix%202.0.0.tar.gz");

// A package of an even size, so that half of it is 50% exactly.
QByteArray packageBytes()
{
    // 6291456 bytes, so half is exactly 3145728. The content is the numbers 0, 1, 2 and so on with
    // blanks between, which makes lost or shifted data show up in a comparison.
    constexpr int size = 6 * 1024 * 1024;
    QByteArray bytes;
    // The loop stops after the piece that reaches the size, which is a number of a few digits and
    // a blank. The 16 spare bytes hold that overrun, and truncate() then cuts it off.
    bytes.reserve(size + 16);
    for (int i = 0; bytes.size() < size; ++i)
        bytes += QByteArray::number(i) + ' ';
    bytes.truncate(size);
    return bytes;
}

// Searches at any depth by object name and type, and gives null if there is no such child. Most
// callers use the result at once, so the card must have been built by then.
template<typename T>
T* part(QWidget* widget, const char* name)
{
    return widget->findChild<T*>(QString::fromLatin1(name));
}

QString headline(QWidget* widget)
{
    return part<QLabel>(widget, "UpgradeHeadlineLabel")->text();
}

// Every file below dir, however deep.
QStringList filesBelow(const QString& dir)
{
    QStringList files;
    // Hidden and system entries are included so that dot files and broken links count as leftovers
    // too. Links to folders are not followed.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// The service and the signing key last for the whole run, while init() gives each data row a new
// home, temporary folder and settings, and cleanup() takes down the first window. The version,
// file name and reply cases use UpgradeWidget directly; the others go through the first window,
// which starts the check and receives the finished package.
class TestUpgradeWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void compareVersions_data();
    void compareVersions();
    void packageFileName_data();
    void packageFileName();
    void checkReply_data();
    void checkReply();
    void download_data();
    void download();
    void plantedSymlinkChangesNothing();
    void closeWhileDownloading();
    void languageSwitchReachesTheCard();

private:
    UpgradeWidget* offerThroughFirstWindow();
    // Presses the action button and waits until the card offers a button again.
    void pressAndWait(UpgradeWidget* upgrade);
    void press(UpgradeWidget* upgrade);
    void waitForButton(UpgradeWidget* upgrade);

    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_install;
    UpgradeTest::Signer m_signer;
    std::unique_ptr<QTemporaryDir> m_home;
    // Lies inside m_home and is declared after it, so at the end it is removed before the folder
    // that holds it.
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<InitWidget> m_first;
    // What the opener was given since init(), in order; an empty list proves that nothing was
    // opened.
    QList<QUrl> m_opened;
    QByteArray m_openedBytes;
};

void TestUpgradeWidget::initTestCase()
{
    const QString problem = MainWindowTest::prepareFirstWindow(&m_cloud, m_install);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The function keeps a pointer to this object, so cleanupTestCase() has to take it away again
    // before the object is gone.
    DesktopOpener::setHandler([this](const QUrl& url) {
        m_opened << url;
        // What the installer would find there when it starts.
        m_openedBytes = QxTest::readFile(url.toLocalFile());
        return true;
    });
    UpgradeWindow::setFactory([](const QString& appCode, const QString& version, int scope, QWidget* parent) {
        return new UpgradeWidget(appCode, version, scope, parent);
    });
}

void TestUpgradeWidget::init()
{
    // Comes first, because the temporary folder below is created inside the new home.
    m_home = MainWindowTest::freshHome();
    QVERIFY(m_home);
    // A shared temporary folder of its own per case, with a dot and a blank
    // in its path.
    m_tmp.reset(new QTemporaryDir(m_home->path() + QStringLiteral("/shared tmp.XXXXXX")));
    QVERIFY(m_tmp->isValid());
    // Qt takes the temporary folder from this variable on Unix, so the downloads of a case land
    // where the case can list them.
    qputenv("TMPDIR", m_tmp->path().toLocal8Bit());
    Helper::WriteConfIni(QStringLiteral("Update"), QStringLiteral("PublicKey"), QString::fromLatin1(m_signer.publicKey()));
    // The installed version for the first window's check. The 2.0.0 offered by the cases is newer,
    // so the card comes up.
    Helper::WriteConfIni(QStringLiteral("Describe"), QStringLiteral("VersionNumber"), QStringLiteral("1.0.0"));
    m_opened.clear();
    m_openedBytes.clear();
    // A row that stopped early may have left a failure in place, which would hit this one.
    QVERIFY(m_cloud.clearFailures());
}

void TestUpgradeWidget::cleanup()
{
    // Done first, so that a held or paused reply is released before the window that waits for it
    // is destroyed.
    QVERIFY(m_cloud.clearFailures());
    if (m_first) {
        // The credential store must have finished its work before the window goes.
        QVERIFY(LoginWidget::waitForCredentialStore(kWait));
        m_first.reset();
    }
    AccountPageTest::closeToasts();
    // Objects marked for later deletion would otherwise wait for an event loop to run, and could
    // live on into the next row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Takes back the 2000 ms of the "hang" rows; the setting belongs to the class and not to one
    // window, so it would carry over to the next case.
    NetHelper::setTransferTimeout(0);
    // One download row lowers this limit to 1048576, which is less than the package of the other
    // rows.
    Helper::WriteConfIni(QStringLiteral("Update"), QStringLiteral("MaxPackageSize"), QString());
    qunsetenv("TMPDIR");
}

void TestUpgradeWidget::cleanupTestCase()
{
    UpgradeWindow::setFactory({});
    DesktopOpener::setHandler({});
    CommonFunc::setTheSoftPathOverride(QString());
}

void TestUpgradeWidget::compareVersions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // How a stands to b: 1 for newer, 0 for equal, -1 for older. As in the check, a is the offered
    // version and b the installed one.
    QTest::addColumn<int>("order");
    QTest::newRow("missing part counts as 0") << "2.3.0" << "2.3" << 0;
    QTest::newRow("build number of the offer is ignored") << "2.3.1(1234)" << "2.3.0" << 1;
    // The offer loses its bracketed build number and counts as 2.3.1, while the installed version
    // keeps it as a fourth part and counts as 2.3.1.1234. The fourth parts are then 0 and 1234,
    // which gives -1.
    QTest::newRow("build number of the installed one counts") << "2.3.1 (1234)" << "2.3.1(1234)" << -1;
    QTest::newRow("leading v of the installed version") << "1.0.1" << "v1.0.0" << 1;
    // The second parts are compared as 10 and 9; as text, "10" would come before "9".
    QTest::newRow("numbers, not text") << "2.10.1" << "2.9.9" << 1;
    QTest::newRow("any non-digit separates") << "V2.10.1 beta" << "2.10.1" << 0;
    QTest::newRow("older") << "1.9" << "2.0" << -1;
    QTest::newRow("leading zeros") << "2.010" << "2.10" << 0;
    // Both second parts exceed the range of a 64-bit integer, so they can't be compared by
    // converting them. The one with more digits must win.
    QTest::newRow("parts longer than any integer") << "1.100000000000000000000" << "1.99999999999999999999" << 1;
    // Without digits there are no parts, which counts as 0, so a garbled offer is older than
    // 1.0.0.
    QTest::newRow("no digits at all") << "garbage" << "1.0.0" << -1;
    QTest::newRow("empty against nothing") << "" << "0.0" << 0;
}

void TestUpgradeWidget::compareVersions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    // The exact value is expected, not just its sign.
    QCOMPARE(UpgradeWidget::compareVersions(a, b), order);
}

void TestUpgradeWidget::packageFileName_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "https://127.0.0.1/updates/Quorlix-2.0.tar.gz" << "Quorlix-2.0.tar.gz";
    QTest::newRow("encoded blank") << "https://127.0.0.1/updates/Quorlix%202.0.tar.gz" << "Quorlix 2.0.tar.gz";
    // With no last path segment there is no name to take, and a fixed one is used.
    QTest::newRow("ends in a slash") << "https://127.0.0.1/updates/" << "update_package.zip";
    QTest::newRow("no path") << "https://127.0.0.1" << "update_package.zip";
    // The segment decodes to ../../etc/profile, and only what follows the last slash is kept.
    // Decoding has to come before the cut, or the encoded slashes would stay in the name and could
    // lead out of the download folder.
    QTest::newRow("encoded slashes") << "https://127.0.0.1/updates/..%2F..%2Fetc%2Fprofile" << "profile";
    QTest::newRow("encoded backslash") << "https://127.0.0.1/updates/a%5Cb.zip" << "b.zip";
    // Decodes to "..", which names a folder and not a file, so the fixed name is used here as
    // well.
    QTest::newRow("dot dot") << "https://127.0.0.1/updates/%2E%2E" << "update_package.zip";
    // The slash after x= belongs to the query; a cut at the last slash of the whole address would
    // give "y".
    QTest::newRow("query is not the name") << "https://127.0.0.1/get/p.zip?x=/y" << "p.zip";
}

void TestUpgradeWidget::packageFileName()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(UpgradeWidget::packageFileName(QUrl(address)), name);
}

// Each kind of reply gives its result, and only a newer version builds the
// card.
void TestUpgradeWidget::checkReply_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("offered");   // the stand-in's descriptor, when no failure is set
    QTest::addColumn<QString>("mode");      // failure injected on the check, "" for none
    QTest::addColumn<QString>("body");      // the whole reply for mode "reply"
    // 0 for a newer version, 1 for none, 3 for a network error, 4 for an empty body and 5 for a
    // body that can't be used.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");   // the message, or its start

    QTest::newRow("newer") << "1.0.0" << "2.0.0" << "" << "" << 0 << "https://";
    QTest::newRow("newer with build number") << "2.3.0" << "2.3.1(77)" << "" << "" << 0 << "https://";
    QTest::newRow("same, fewer parts") << "2.3" << "2.3.0" << "" << "" << 1 << "No new version";
    QTest::newRow("older") << "v2.0" << "1.9.9" << "" << "" << 1 << "No new version";
    QTest::newRow("nothing offered") << "1.0.0" << "" << "" << "" << 1 << "No new version";
    QTest::newRow("garbage version") << "1.0.0" << "" << "reply"
                                     << R"({"versionName":"new!!","urlLocal":"https://127.0.0.1/x","desc":"","fileSize":1})"
                                     << 1 << "No new version";
    // The number 9 would be newer than 1.0.0, but a version counts only as a string.
    QTest::newRow("version as a number") << "1.0.0" << "" << "reply"
                                         << R"({"versionName":9,"urlLocal":"https://127.0.0.1/x","desc":"","fileSize":1})"
                                         << 1 << "No new version";
    // Valid JSON, but the reply must be an object, so an array ends like a parse error.
    QTest::newRow("array") << "1.0.0" << "" << "reply" << R"([{"versionName":"9.0"}])" << 5 << "JSON parse error:";
    QTest::newRow("not JSON") << "1.0.0" << "" << "reply" << "<html>oops" << 5 << "JSON parse error:";
    QTest::newRow("empty body") << "1.0.0" << "" << "empty" << "" << 4 << "Server returned empty data";
    QTest::newRow("server error") << "1.0.0" << "" << "http" << "" << 3 << "Network error:";
    QTest::newRow("connection dropped") << "1.0.0" << "" << "drop" << "" << 3 << "Network error:";
    QTest::newRow("never ends") << "1.0.0" << "" << "endless" << "" << 3 << "Network error:";
    QTest::newRow("never answers") << "1.0.0" << "" << "hang" << "" << 3 << "Network error:";
}

void TestUpgradeWidget::checkReply()
{
    QFETCH(QString, current);
    QFETCH(QString, offered);
    QFETCH(QString, mode);
    QFETCH(QString, body);
    QFETCH(int, code);
    QFETCH(QString, message);

    // Runs in every row and so replaces what the row before offered. For rows that offer nothing,
    // a placeholder descriptor is written and then deleted.
    QVERIFY(UpgradeTest::offer(m_cloud, offered.isEmpty() ? QStringLiteral("0") : offered, kPackage, "p", "s"));
    if (offered.isEmpty())
        QVERIFY(QFile::remove(UpgradeTest::updatesDir(m_cloud) + QStringLiteral("/latest.json")));
    if (!mode.isEmpty()) {
        // A dropped connection is resent by the network layer a few times.
        QVERIFY(m_cloud.fail(QJsonObject{{"path", "/restapi/checkNew"}, {"mode", mode}, {"body", body},
                                         {"count", mode == "drop" ? -1 : 1}}));
    }
    // Lets a request without an answer fail after 2 seconds, well within kWait. It has to be set
    // before the widget is made, since that sends the request.
    if (mode == "hang")
        NetHelper::setTransferTimeout(2000);
    // Taken before the request, so that the log read at the end starts with this row's check.
    const int seq = m_cloud.lastRequestSeq();

    UpgradeWidget upgrade(QStringLiteral("QuorlixMac"), current, 2, nullptr);
    // The constructor has already started the check, but its result arrives through the event
    // loop, so a spy attached now still catches it.
    QSignalSpy results(&upgrade, &UpgradeWindow::signalCheckResult);
    QTRY_VERIFY_WITH_TIMEOUT(!results.isEmpty(), kWait);
    const QList<QVariant> result = results.takeFirst();
    QCOMPARE(result.at(0).toInt(), code);
    QVERIFY2(result.at(1).toString().startsWith(message), qPrintable(result.at(1).toString()));
    // The card's page may exist only when there is something to offer.
    QVERIFY(upgrade.findChild<QWidget*>(QStringLiteral("mainPage")) == nullptr || code == 0);
    if (code == 0) {
        QCOMPARE(result.at(2).toString(), offered);
        QCOMPARE(part<QLabel>(&upgrade, "UpgradeVersionLabel")->text(), offered);
        QCOMPARE(headline(&upgrade), QStringLiteral("New Version Detected !"));
        QCOMPARE(part<QPushButton>(&upgrade, "UpgradeActionButton")->text(), QStringLiteral("Update Now"));
        QCOMPARE(part<QStackedWidget>(&upgrade, "contentStackedWidget")->currentIndex(), int(UpgradeWidget::PAGE_ACTION));
        // With code 0 the message is the package's full address, its blank still encoded as %20.
        QCOMPARE(result.at(1).toString(), m_cloud.baseUrl() + kPackageRoute);
    } else {
        // Without an offer the third value is 1.0.0 even in rows that gave the constructor another
        // version, such as "2.3" or "v2.0".
        QCOMPARE(result.at(2).toString(), QStringLiteral("1.0.0"));
    }

    // Exactly the request the service expects, values as given.
    const QJsonArray log = m_cloud.requests(seq);
    QVERIFY(!log.isEmpty());
    // The first entry is enough: a dropped connection is sent again, so there can be several.
    const QJsonObject request = log.first().toObject();
    // The log gives paths without the leading slash that the failure routes have.
    QCOMPARE(request.value("path").toString(), QStringLiteral("restapi/checkNew"));
    const QJsonObject query = request.value("query").toObject();
    QCOMPARE(query.value("app").toString(), QStringLiteral("QuorlixMac"));
    // Sent as it was given; "v2.0" keeps its letter.
    QCOMPARE(query.value("ver").toString(), current);
    QCOMPARE(query.value("scope").toString(), QStringLiteral("2"));
    QCOMPARE(request.value("headers").toObject().value("User-Agent").toString(), QStringLiteral("YourApp-Updater/1.0"));
    QVERIFY(m_cloud.clearFailures());
}

// The first window starts the check; a newer version on the stand-in shows
// the card over it.
UpgradeWidget* TestUpgradeWidget::offerThroughFirstWindow()
{
    // Destroys the first window of an earlier call, if there is one.
    m_first.reset(new InitWidget(nullptr));
    m_first->show();
    m_first->checkConfig();
    auto* upgrade = qobject_cast<UpgradeWidget*>(m_first->upgradeWindow());
    if (!upgrade)
        return nullptr;
    // Null means that no update window of the expected type exists or that it did not show within
    // kWait, so callers check before use. qWaitFor is used because the QTRY macros end in a bare
    // return, which doesn't fit a function with a result.
    return QTest::qWaitFor([&] { return upgrade->isVisible(); }, kWait) ? upgrade : nullptr;
}

void TestUpgradeWidget::press(UpgradeWidget* upgrade)
{
    auto* button = part<QPushButton>(upgrade, "UpgradeActionButton");
    QVERIFY(button->isVisible());
    // A real mouse click, so the button has to be visible. The page must have changed by the time
    // the click returns, which the next two checks rely on.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(part<QStackedWidget>(upgrade, "contentStackedWidget")->currentIndex(), int(UpgradeWidget::PAGE_PROGRESS));
    QVERIFY(!button->isVisible());
}

void TestUpgradeWidget::waitForButton(UpgradeWidget* upgrade)
{
    auto* button = part<QPushButton>(upgrade, "UpgradeActionButton");
    auto* pages = part<QStackedWidget>(upgrade, "contentStackedWidget");
    // Waits for both, the page and the button on it, since callers go on to press that button.
    QTRY_VERIFY_WITH_TIMEOUT(pages->currentIndex() == UpgradeWidget::PAGE_ACTION && button->isVisible(), kWait);
}

void TestUpgradeWidget::pressAndWait(UpgradeWidget* upgrade)
{
    // press() has checked that the card left the action page, so the wait after it can't end on
    // the state before the press.
    press(upgrade);
    waitForButton(upgrade);
}

// What arrives decides: only a whole package whose detached signature is the
// configured key's reaches the opener; anything else leaves a failure headline,
// "Update Now" again and no file behind.
void TestUpgradeWidget::download_data()
{
    QTest::addColumn<QString>("signature"); // good, otherkey, missing, garbage, tampered
    QTest::addColumn<QString>("failPath");  // the route a failure is injected on
    QTest::addColumn<QJsonObject>("failure");
    QTest::addColumn<QString>("expected");  // the headline after the download
    QTest::addColumn<bool>("retry");        // press "Update Now" once more, with nothing injected

    const QString package = QStringLiteral("/updates/") + kPackage;
    const QString sig = package + QStringLiteral(".sig");
    const QString verified = QStringLiteral("Updated Successfully!");
    const QString failed = QStringLiteral("Download failed, please check network and try again.");
    const QString refused = QStringLiteral("The downloaded package failed its signature check and was deleted.");
    const QString empty = QStringLiteral("Download succeeded but file is empty.");
    const QJsonObject none;

    // Held half-way, so the progress can be seen in the middle.
    QTest::newRow("signed") << "good" << package << QJsonObject{{"mode", "pause"}} << verified << false;
    // In this row and the next three the transfer itself works, and the signature check alone
    // turns the package down, hence the other headline.
    QTest::newRow("signed by another key") << "otherkey" << "" << none << refused << false;
    QTest::newRow("no signature") << "missing" << "" << none << refused << false;
    QTest::newRow("garbage signature") << "garbage" << "" << none << refused << false;
    QTest::newRow("changed after signing") << "tampered" << "" << none << refused << false;
    QTest::newRow("package cut off") << "good" << package << QJsonObject{{"mode", "cut"}} << failed << false;
    // The package arrives whole, but without a complete signature the download counts as failed
    // and not as refused.
    QTest::newRow("signature cut off") << "good" << sig << QJsonObject{{"mode", "cut"}} << failed << false;
    QTest::newRow("package never ends") << "good" << package << QJsonObject{{"mode", "endless"}} << failed << false;
    QTest::newRow("signature never ends") << "good" << sig << QJsonObject{{"mode", "endless"}} << failed << false;
    // "noSize" is read by download() too, which then makes the offer name no size and sets a limit
    // of its own.
    QTest::newRow("package never ends, no size offered")
        << "good" << package << QJsonObject{{"mode", "endless"}, {"noSize", true}} << failed << false;
    QTest::newRow("package never starts") << "good" << package << QJsonObject{{"mode", "hang"}} << failed << false;
    QTest::newRow("empty package") << "good" << package << QJsonObject{{"mode", "empty"}} << empty << false;
    QTest::newRow("server error") << "good" << package << QJsonObject{{"mode", "http"}} << failed << false;
    // The failure is cleared before the second press, so the same card goes from the failure
    // headline to a verified package.
    QTest::newRow("second try after a cut") << "good" << package << QJsonObject{{"mode", "cut"}} << failed << true;
}

void TestUpgradeWidget::download()
{
    QFETCH(QString, signature);
    QFETCH(QString, failPath);
    QFETCH(QJsonObject, failure);
    QFETCH(QString, expected);
    QFETCH(bool, retry);

    const QByteArray bytes = packageBytes();
    // A second key pair whose public key is not put into the settings.
    UpgradeTest::Signer other;
    QByteArray sig = (signature == "otherkey" ? other : m_signer).sign(bytes);
    if (signature == "missing")
        sig = QByteArray();
    if (signature == "garbage")
        sig = "-----BEGIN nothing----- %%%";
    QVERIFY(UpgradeTest::offer(m_cloud, QStringLiteral("2.0.0"), kPackage, bytes, sig));
    // Overwrites the file after it was signed. The bytes start with "0 1 2 3 4 5", so position 10
    // turns the 5 into an X; the size stays the same and only the signature can tell.
    if (signature == "tampered")
        QVERIFY(QxTest::writeFile(UpgradeTest::updatesDir(m_cloud) + "/" + kPackage, QByteArray(bytes).replace(10, 1, "X")));
    if (!failPath.isEmpty()) {
        failure.insert("path", failPath);
        QVERIFY(m_cloud.fail(failure));
    }
    if (failure.value("noSize").toBool()) {
        // An offer that names no size: the settings' limit bounds it.
        const QJsonObject reply{{"versionName", "2.0.0"}, {"urlLocal", m_cloud.baseUrl() + kPackageRoute},
                                {"desc", ""}, {"fileSize", 0}};
        QVERIFY(m_cloud.fail(QJsonObject{{"path", "/restapi/checkNew"}, {"mode", "reply"},
                                         {"body", QString::fromUtf8(QJsonDocument(reply).toJson())}}));
        // 1 MiB, which an endless reply soon passes.
        Helper::WriteConfIni(QStringLiteral("Update"), QStringLiteral("MaxPackageSize"), QStringLiteral("1048576"));
    }
    const int seq = m_cloud.lastRequestSeq();

    UpgradeWidget* upgrade = offerThroughFirstWindow();
    QVERIFY(upgrade);
    // Shortened only after the check has brought up the card, so it applies to the download.
    if (failure.value("mode") == "hang")
        NetHelper::setTransferTimeout(2000);
    QVERIFY(m_first->isVisible());
    QCOMPARE(m_first->newVersion(), QStringLiteral("2.0.0"));
    auto* bar = part<QProgressBar>(upgrade, "UpgradeProgressBar");
    auto* percent = part<QLabel>(upgrade, "UpgradePercentLabel");
    // Attached before the press, so the values from the very start are caught.
    QSignalSpy progress(bar, &QProgressBar::valueChanged);
    press(upgrade);
    QCOMPARE(percent->text(), QStringLiteral("(0%)"));
    const bool paused = failure.value("mode") == "pause";
    if (paused) {
        // The reply pauses after 3145728 of 6291456 bytes. The card stays at 50% until the
        // failures are cleared, which lets the second half through.
        QTRY_COMPARE_WITH_TIMEOUT(percent->text(), QStringLiteral("(50%)"), kWait);
        QCOMPARE(bar->value(), 50);
        QCOMPARE(part<QStackedWidget>(upgrade, "contentStackedWidget")->currentIndex(), int(UpgradeWidget::PAGE_PROGRESS));
        QVERIFY(m_cloud.clearFailures());
    }
    waitForButton(upgrade);
    QCOMPARE(headline(upgrade), expected);

    if (retry) {
        QVERIFY(m_cloud.clearFailures());
        pressAndWait(upgrade);
        // From here on the row is treated like one that succeeded at the first try.
        expected = QStringLiteral("Updated Successfully!");
        QCOMPARE(headline(upgrade), expected);
    }

    const bool verified = expected == QLatin1String("Updated Successfully!");
    auto* button = part<QPushButton>(upgrade, "UpgradeActionButton");
    QCOMPARE(button->text(), verified ? QStringLiteral("Done") : QStringLiteral("Update Now"));
    // Lists files only; an empty folder left by a failed attempt doesn't count.
    const QStringList left = filesBelow(m_tmp->path());
    if (!verified) {
        // Nothing of a refused or broken download stays, and nothing is
        // opened.
        QCOMPARE(left, QStringList());
        QCOMPARE(m_opened, QList<QUrl>());
        QVERIFY(upgrade->isVisible());
        return;
    }

    // The progress only went up, to 100.
    QList<int> values;
    for (const QList<QVariant>& call : progress)
        values << call.at(0).toInt();
    QCOMPARE(values.last(), 100);
    // A second try takes the bar back to 0, so only the values from the last 0 on must rise. Of
    // 40, 0, 50, 100 the last three are looked at.
    QVERIFY(std::is_sorted(values.cbegin() + values.lastIndexOf(0), values.cend()));
    QCOMPARE(percent->text(), QStringLiteral("(100%)"));

    // In a fresh folder of its own under the temporary folder, open to its
    // owner only, with its signature beside it.
    const QString path = upgrade->outputPath();
    const QFileInfo folder(QFileInfo(path).path());
    QCOMPARE(QFileInfo(path).fileName(), kPackage);
    // Canonical paths are compared because the temporary folder may be reached through a link.
    QCOMPARE(QFileInfo(folder.path()).canonicalFilePath(), QFileInfo(m_tmp->path()).canonicalFilePath());
    QVERIFY(folder.fileName().startsWith(QLatin1String("Lifthaven-")));
    // The mask takes the bits of owner, group and others. It leaves out Qt's bits for the current
    // user, which repeat the owner's here and would spoil the comparison.
    QCOMPARE(int(folder.permissions() & 0x7077), int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(left.size(), 2);
    QVERIFY(left.contains(path) && left.contains(path + ".sig"));

    // Both downloads asked as the updater.
    int downloads = 0;
    for (const QJsonValue& entry : m_cloud.requests(seq)) {
        const QJsonObject r = entry.toObject();
        // Passes over the check itself and other requests that are no downloads.
        if (!r.value("path").toString().startsWith("updates/"))
            continue;
        ++downloads;
        QCOMPARE(r.value("headers").toObject().value("User-Agent").toString(), QStringLiteral("YourApp-Updater/1.0"));
    }
    // The package and its signature make 2. A retry adds the package request that was cut off,
    // after which no signature was asked for.
    QCOMPARE(downloads, retry ? 3 : 2);

    // "Done" hands the package to the first window, which opens it and ends.
    QVERIFY(m_opened.isEmpty());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    // Compares what was read at the moment of opening, which shows that the file was complete by
    // then.
    QCOMPARE(m_openedBytes, bytes);
    QVERIFY(!upgrade->isVisible());
    QVERIFY(!m_first->isVisible());
    // The installed program carries its version; nothing is written early.
    QCOMPARE(Helper::ReadConfIni("Describe", "VersionNumber"), QStringLiteral("1.0.0"));
}

// Another user's "Lifthaven" in the shared temporary folder, pointing at
// files of ours: the download neither empties it nor writes through it.
void TestUpgradeWidget::plantedSymlinkChangesNothing()
{
    // Created beside the temporary folder and not in it, so the link is the only way from there to
    // its files.
    QTemporaryDir victim(m_home->path() + QStringLiteral("/victim.XXXXXX"));
    QVERIFY(victim.isValid());
    QVERIFY(QxTest::writeFile(victim.path() + QStringLiteral("/keep.txt"), "mine"));
    const QString planted = m_tmp->path() + QStringLiteral("/Lifthaven");
    QVERIFY(QFile::link(victim.path(), planted));

    const QByteArray bytes = packageBytes();
    QVERIFY(UpgradeTest::offer(m_cloud, QStringLiteral("2.0.0"), kPackage, bytes, m_signer.sign(bytes)));
    // Hits the first attempt only: nothing clears it before the second one, which must succeed.
    QVERIFY(m_cloud.fail(QJsonObject{{"path", QStringLiteral("/updates/") + kPackage}, {"mode", "cut"}}));
    UpgradeWidget* upgrade = offerThroughFirstWindow();
    QVERIFY(upgrade);
    pressAndWait(upgrade);
    QCOMPARE(headline(upgrade), QStringLiteral("Download failed, please check network and try again."));
    // A failed attempt removes its files but leaves its folder, and outputPath() still points into
    // it. The second attempt gives a new path, so this one is kept for the check below.
    const QString firstFolder = QFileInfo(upgrade->outputPath()).path();
    QVERIFY(QFileInfo(firstFolder).isDir());
    // The second attempt clears the first one's folder, never the link.
    pressAndWait(upgrade);
    QCOMPARE(headline(upgrade), QStringLiteral("Updated Successfully!"));
    QVERIFY(!QFileInfo::exists(firstFolder));

    // The link must still be there and lead to the same folder, and the folder must hold just the
    // one file with its old content.
    QCOMPARE(QFileInfo(planted).symLinkTarget(), QFileInfo(victim.path()).canonicalFilePath());
    QCOMPARE(QDir(victim.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("keep.txt")});
    QCOMPARE(QxTest::readFile(victim.path() + QStringLiteral("/keep.txt")), QByteArray("mine"));
    QVERIFY(!upgrade->outputPath().startsWith(planted + QLatin1Char('/')));

    QTest::mouseClick(part<QPushButton>(upgrade, "UpgradeActionButton"), Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(upgrade->outputPath())});
    QCOMPARE(m_openedBytes, bytes);
}

// The close button hides the card; the download goes on unseen and ends as
// usual, so the card shows the verified package when it comes back.
void TestUpgradeWidget::closeWhileDownloading()
{
    const QByteArray bytes = packageBytes();
    QVERIFY(UpgradeTest::offer(m_cloud, QStringLiteral("2.0.0"), kPackage, bytes, m_signer.sign(bytes)));
    // Keeps the download open, so it can't finish before the card has been closed.
    QVERIFY(m_cloud.fail(QJsonObject{{"path", QStringLiteral("/updates/") + kPackage}, {"mode", "hold"}}));
    UpgradeWidget* upgrade = offerThroughFirstWindow();
    QVERIFY(upgrade);
    QTest::mouseClick(part<QPushButton>(upgrade, "UpgradeActionButton"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>(upgrade, "AboutCloseButton"), Qt::LeftButton);
    QVERIFY(!upgrade->isVisible());
    QVERIFY(m_first->isVisible());
    // Lifted only after the card is hidden, so the end of the download falls into the time when it
    // can't be seen.
    QVERIFY(m_cloud.clearFailures());
    // The labels of a hidden card can still be read, so the headline tells when the package has
    // been verified.
    QTRY_COMPARE_WITH_TIMEOUT(headline(upgrade), QStringLiteral("Updated Successfully!"), kWait);
    // Finishing must neither bring the card back nor open the package; that takes a press on
    // "Done".
    QVERIFY(!upgrade->isVisible());
    QVERIFY(m_opened.isEmpty());
}

// A language chosen while the card is up re-texts it, both ways.
void TestUpgradeWidget::languageSwitchReachesTheCard()
{
    // Nothing is downloaded here, so the package and its signature can be any bytes.
    QVERIFY(UpgradeTest::offer(m_cloud, QStringLiteral("2.0.0"), kPackage, "p", "s"));
    UpgradeWidget* upgrade = offerThroughFirstWindow();
    QVERIFY(upgrade);
    auto* button = part<QPushButton>(upgrade, "UpgradeActionButton");
    QVERIFY(Translation::load(QStringLiteral("CN.qm")));
    // The language-change event goes round the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(headline(upgrade), QStringLiteral("检测到新版本！"), kWait);
    // Compared without a wait: once the headline has changed, the event has been handled for the
    // whole card.
    QCOMPARE(button->text(), QStringLiteral("立即更新"));
    // The title is a name and stays the same in both languages.
    QCOMPARE(part<QLabel>(upgrade, "UpgradeTitleLabel")->text(), QStringLiteral("Quorlix"));
    QVERIFY(Translation::load(QStringLiteral("EN.qm")));
    QTRY_COMPARE_WITH_TIMEOUT(headline(upgrade), QStringLiteral("New Version Detected !"), kWait);
    QCOMPARE(button->text(), QStringLiteral("Update Now"));
}

int main(int argc, char** argv)
{
    // Declared before the test object, whose windows and other members must be gone before the
    // application is.
    QApplication app(argc, argv);
    TestUpgradeWidget test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_upgradewidget.moc"
