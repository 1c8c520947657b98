// The main window on its own: account data at construction, the pages of
// each view kind, the mask, the synchronisers of an account and their end,
// and closing while library jobs run.
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "mainwindow/mainwindow.h"
#include "sync/sysnthread.h"
#include "sync/uploadthread.h"
#include "tests/mainwindow/mainwindowtest.h"
#include "widgets/remindmessagebox.h"
#include "widgets/tooltipwidget.h"
#include "widgets/vwidget.h"

#include <QAtomicInt>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStackedWidget>
#include <QThreadPool>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr int kWait = 30000;

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void layout();
    void accountData_data();
    void accountData();
    void viewKinds_data();
    void viewKinds();
    void maskStaysUntilHidden();
    void offlineHasNoSynchronisers();
    void signOutEndsSynchronisers();
    void closeWaitsForLibraryJobs();

private:
    std::unique_ptr<MainWindow> make(LoginType type, const QJsonObject& info = {});
    QJsonArray toolRequestsSince(int seq);

    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_install;
    std::unique_ptr<QTemporaryDir> m_home;
    QList<int> m_exits;
    std::function<void()> m_atExit;
};

void TestMainWindow::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_install.isValid());
    QVERIFY(MainWindowTest::useInstallFolder(m_install.path(), &m_cloud));
    MainWindow::setProcessExit([this](int code) {
        m_exits << code;
        if (m_atExit)
            m_atExit();
    });
}

void TestMainWindow::init()
{
    m_home = MainWindowTest::freshHome();
    QVERIFY(m_home);
    m_exits.clear();
    m_atExit = nullptr;
}

void TestMainWindow::cleanupTestCase()
{
    MainWindow::setProcessExit({});
    CommonFunc::setTheSoftPathOverride(QString());
}

std::unique_ptr<MainWindow> TestMainWindow::make(LoginType type, const QJsonObject& info)
{
    const QString id = type == LOGIN_OFFLINE ? QStringLiteral("qxoffline1") : QStringLiteral("qxaccount1");
    Helper::CreateLastSettingConfIni(id);
    Helper::ReadDatabaseConfIni(MainWindowTest::userFolder(id));
    Helper::CreateInitTable();
    std::unique_ptr<MainWindow> window(new MainWindow(id, type, info, nullptr));
    // Deleted by the test, not by closing.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

QJsonArray TestMainWindow::toolRequestsSince(int seq)
{
    QJsonArray found;
    for (const QJsonValue& request : m_cloud.requests(seq)) {
        if (request.toObject().value(QStringLiteral("path")).toString().contains(QLatin1String("pullToolInfo")))
            found.append(request);
    }
    return found;
}

void TestMainWindow::layout()
{
    auto w = make(LOGIN_OFFLINE);
    QCOMPARE(w->objectName(), QStringLiteral("MainWindow"));
    QVERIFY(w->windowState() & Qt::WindowMaximized);
    QCOMPARE(w->pages()->count(), 2);
    QCOMPARE(w->pages()->currentIndex(), int(MainWindow::PAGE_FILES));
    QVERIFY(w->pages()->widget(0)->isAncestorOf(w->toolStrip()));
    QVERIFY(w->pages()->widget(0)->isAncestorOf(w->filePane()));
    QCOMPARE(w->pages()->widget(1), w->toolsPage());
    QVERIFY(w->centralWidget()->isAncestorOf(w->folderPanel()));
    QVERIFY(!w->mask()->isVisible());
    QVERIFY(!w->progressBox()->isVisible());
    QCOMPARE(w->currentType(), TOOLBAR_RECENT);
    QCOMPARE(Helper::ReadLastSettingConfIni("File", "MaxFileSize"), QStringLiteral("102400"));
    QCOMPARE(Helper::ReadLastSettingConfIni("ShowModel", "ShowModel"), QStringLiteral("2"));
    QVERIFY(!(w->windowFlags() & Qt::FramelessWindowHint));
}

// The login reply's account data: JSON null leaves a value alone, a missing
// one counts as empty; the level is named in the chosen language.
void TestMainWindow::accountData_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QJsonObject>("info");
    QTest::addColumn<QString>("level");
    QTest::addColumn<double>("used");
    QTest::addColumn<double>("granted");
    QTest::addColumn<QString>("number");
    QTest::newRow("pro in Chinese") << "CN.qm" << json(R"({"memberLevelCode":"pro","usedSpace":"12.5","accountSpace":"1024","wvNumber":"W1"})")
                                    << QStringLiteral("专业版") << 12.5 << 1024.0 << "W1";
    QTest::newRow("Pro stays") << "CN.qm" << json(R"({"memberLevelCode":"Pro","usedSpace":"1","accountSpace":"2"})")
                               << "Pro" << 1.0 << 2.0 << "";
    QTest::newRow("free in English") << "EN.qm" << json(R"({"memberLevelCode":"free","usedSpace":"0","accountSpace":"10"})")
                                     << "Free" << 0.0 << 10.0 << "";
    QTest::newRow("free in Chinese") << "CN.qm" << json(R"({"memberLevelCode":"free"})") << QStringLiteral("免费版") << 0.0 << 0.0 << "";
    QTest::newRow("accountSpace null") << "EN.qm" << json(R"({"usedSpace":"5","accountSpace":null,"memberLevelCode":"gold"})")
                                       << "gold" << 0.0 << 204800.0 << "";
    QTest::newRow("accountSpace missing") << "EN.qm" << json(R"({"usedSpace":"5"})") << "" << 5.0 << 0.0 << "";
    QTest::newRow("amounts as numbers") << "EN.qm" << json(R"({"usedSpace":5,"accountSpace":7,"wvNumber":null})")
                                        << "" << 0.0 << 0.0 << "";
}

void TestMainWindow::accountData()
{
    QFETCH(QString, language);
    QFETCH(QJsonObject, info);
    QFETCH(QString, level);
    QFETCH(double, used);
    QFETCH(double, granted);
    QFETCH(QString, number);
    Helper::WriteUserSettingConfIni("Languages", "language", language);
    auto w = make(LOGIN_OFFLINE, info);
    QCOMPARE(w->memberLevel(), level);
    QCOMPARE(w->usedSpace(), used);
    QCOMPARE(w->accountSpace(), granted);
    QCOMPARE(w->wvNumber(), number);
}

void TestMainWindow::viewKinds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("stripBefore");
    QTest::addColumn<bool>("stripAfter");
    QTest::newRow("recent") << int(TOOLBAR_RECENT) << 0 << false << true;
    QTest::newRow("my folder") << int(TOOLBAR_MYFOLDER) << 0 << false << true;
    QTest::newRow("tools keeps the strip shown") << int(TOOLBAR_TOOLS) << 1 << true << true;
    QTest::newRow("tools keeps the strip hidden") << int(TOOLBAR_TOOLS) << 1 << false << false;
    QTest::newRow("deleted") << int(TOOLBAR_DELETED) << 0 << true << false;
}

void TestMainWindow::viewKinds()
{
    QFETCH(int, type);
    QFETCH(int, page);
    QFETCH(bool, stripBefore);
    QFETCH(bool, stripAfter);
    auto w = make(LOGIN_OFFLINE);
    w->show();
    w->toolStrip()->setVisible(stripBefore);
    w->slotSetWidgetType(ToolBarType(type), QStringLiteral("title"));
    QCOMPARE(w->pages()->currentIndex(), page);
    QCOMPARE(!w->toolStrip()->isHidden(), stripAfter);
}

// A click on the shown mask does nothing; only the hide operation takes it
// away, and it covers the whole window.
void TestMainWindow::maskStaysUntilHidden()
{
    auto w = make(LOGIN_OFFLINE);
    w->showNormal();
    w->resize(900, 700);
    w->slotShowMask();
    QVERIFY(w->mask()->isVisible());
    QCOMPARE(w->mask()->geometry(), QRect(0, 0, w->width(), w->height()));
    QTest::mouseClick(w->mask(), Qt::LeftButton);
    QVERIFY(w->mask()->isVisible());
    w->slotCloseMask();
    QVERIFY(!w->mask()->isVisible());
}

// An offline window never synchronises: not when it first shows, not on
// the sync button, the pane's or anyone's request for a round. Each of
// these starts a round in an account's window at once (the indicator, the
// window's sync toast, the first request), or 500 ms after it shows.
void TestMainWindow::offlineHasNoSynchronisers()
{
    auto w = make(LOGIN_OFFLINE);
    QVERIFY(!w->sysnThread());
    QVERIFY(!w->uploadThread());
    const auto roundSeen = [](MainWindow* window) {
        return window->syncIndicatorShown() || window->findChild<TooltipWidget*>(QStringLiteral("SyncTooltip"));
    };
    QNetworkAccessManager* network = Helper::GetQNetworkAccessManagert();
    const auto requestsOut = [network] { return network->findChildren<QNetworkReply*>().size(); };
    const int before = requestsOut();
    w->show();
    w->slotSysn(true);
    emit w->signalSysn();
    emit w->folderPanel()->signalSyncData();
    emit w->filePane()->signalSysn();
    QVERIFY(!roundSeen(w.get()));
    QCOMPARE(requestsOut(), before);

    // An account's window shown after it starts its first round once the
    // delay is over: by then the offline window's would have started too.
    auto account = make(LOGIN_ACCOUNT);
    const int seq = m_cloud.lastRequestSeq();
    account->show();
    QTRY_VERIFY_WITH_TIMEOUT(roundSeen(account.get()), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!toolRequestsSince(seq).isEmpty(), kWait);
    QVERIFY(!roundSeen(w.get()));
    QVERIFY(!w->sysnThread());
    QVERIFY(!w->uploadThread());
}

// An account's synchronisers run while the window lives; sign-out stops
// them and none is left behind.
void TestMainWindow::signOutEndsSynchronisers()
{
    auto w = make(LOGIN_ACCOUNT);
    QPointer<SysnThread> pull = w->sysnThread();
    QPointer<UploadThread> push = w->uploadThread();
    QVERIFY(pull && push);
    QTRY_VERIFY_WITH_TIMEOUT(pull->isRunning(), kWait);
    QVERIFY(!push->isRunning());
    w.reset();
    QTRY_VERIFY_WITH_TIMEOUT(pull.isNull() && push.isNull(), kWait);
}

// Closing ends the process only after the library jobs on the pool are
// through, with the synchronisers stopped.
void TestMainWindow::closeWaitsForLibraryJobs()
{
    auto w = make(LOGIN_ACCOUNT);
    QPointer<SysnThread> pull = w->sysnThread();
    w->show();
    QAtomicInt jobDone(0);
    std::mutex lock;
    std::condition_variable changed;
    bool closing = false;
    bool released = false;
    QThreadPool::globalInstance()->start([&] {
        // Runs until the test lets it go: closing must wait for it.
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return released; });
        // Its last step still takes a while after the release.
        QThread::msleep(200);
        jobDone.storeRelease(1);
    });
    bool doneAtExit = false;
    bool pullStoppedAtExit = false;
    m_atExit = [&] {
        doneAtExit = jobDone.loadAcquire();
        pullStoppedAtExit = pull.isNull() || pull->isFinished();
    };
    // The release comes from another thread once closing has begun, so the
    // waiting GUI thread is not needed for it.
    std::thread releaser([&] {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return closing; });
        released = true;
        changed.notify_all();
    });
    {
        std::lock_guard<std::mutex> held(lock);
        closing = true;
    }
    changed.notify_all();
    w->close();
    releaser.join();
    QCOMPARE(m_exits, QList<int>{0});
    QVERIFY(doneAtExit);
    QVERIFY(pullStoppedAtExit);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
