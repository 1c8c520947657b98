// Synchronisation rounds run by the main window itself against the stand-in:
// two devices of one account converge through their windows' own rounds;
// every failure of the stand-in during a round started from the window ends
// that round once with its feedback, and the next round completes; offline
// and back online; the window's own cloud replies, bad ones included; the
// push results shown in the file pane.
//
// The data root, the settings and the database are the process's, so the
// two devices take turns: each window is built on its own data root when
// its device's turn comes, as a sign-in there would build it.
#include "core/helper.h"
#include "core/nethelper.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/syncrounds.h"
#include "sync/fileitemrole.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"
#include "tests/sync/rounddriver.h"
#include "widgets/foldertreewidget.h"
#include "widgets/sharebylinkwidget.h"
#include "widgets/remindmessagebox.h"
#include "widgets/tooltipwidget.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QCompleter>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTextEdit>
#include <QTextDocumentFragment>
#include <QtTest>

using namespace SyncTest;

namespace {

constexpr int kWait = 60000;
// Only for the round a failure is injected into: the requests it leaves
// hanging end soon. Every other round keeps generous limits.
constexpr int kShortLimit = 700;
const QString kDocs = QStringLiteral("qx0000001");
const QString kDocsPath = QStringLiteral("/My Folder/My Documents");

void useLimits(int ms)
{
    NetHelper::setTransferTimeout(ms);
    Helper::setUploadWaitTimeout(ms);
}

// Every toast of the main window as it is shown: they close and delete
// themselves after a second or three.
class ToastRecorder : public QObject
{
public:
    ToastRecorder() { qApp->installEventFilter(this); }
    ~ToastRecorder() override { qApp->removeEventFilter(this); }
    QStringList take()
    {
        const QStringList out = m_texts;
        m_texts.clear();
        return out;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("MainWindowToast")) {
            QStringList parts;
            for (QLabel* label : watched->findChildren<QLabel*>())
                parts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
            // As text, where runs of blanks read as one.
            m_texts << parts.join(QString()).simplified();
        }
        return false;
    }

private:
    QStringList m_texts;
};

QByteArray picture(int seed)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 53) % 360, 150, 210));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Files added the way the add-file road adds them: on disk in the folder,
// then live rows that wait for their upload.
bool addFiles(const SyncClient& client, const QString& folderId, const QString& folderPath, const QStringList& names)
{
    QList<FileData> records;
    QList<QByteArray> thumbnails;
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray bytes = picture(i + names.at(i).size());
        const QString relative = folderPath + QLatin1Char('/') + names.at(i);
        QDir().mkpath(client.userFolder() + folderPath);
        if (!QxTest::writeFile(client.userFolder() + relative, bytes))
            return false;
        FileData file;
        file.fileName = names.at(i);
        file.folderId = folderId;
        file.fileSuffix = QStringLiteral("png");
        file.fileSize = QString::number(bytes.size());
        file.createDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        file.filePath = relative;
        file.status = 0;
        file.syncFlag = 1;
        file.updateStatus = 1;
        records << file;
        thumbnails << bytes.toBase64();
    }
    return Helper::Insert_Files(records, thumbnails);
}

QString fileIdByName(const SyncClient& client, const QString& name)
{
    return scalar(client.databasePath(), QStringLiteral("SELECT id FROM file_info WHERE file_name = ?;"), {name})
        .toString();
}

// The items of the window's tree as paths of their names. The order of
// siblings follows the database's rows, which differs between devices.
QStringList treeOf(MainWindow* w)
{
    QStringList out;
    auto* tree = w->folderPanel()->findChild<FolderTreeWidget*>();
    std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* item, const QString& parent) {
        const QString path = parent + QLatin1Char('/') + item->data(0, TREE_NAME).toString();
        out << path;
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), path);
    };
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), QString());
    out.sort();
    return out;
}

// The pane's rows: name and sync state, sorted.
QStringList paneRows(MainWindow* w)
{
    QStringList out;
    FileItemModel* model = w->filePane()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem* item = model->item(row, 0);
        out << item->data(ROLE_NAME).toString() + QLatin1Char(' ') + item->data(ROLE_SYNC_STATE).toString();
    }
    out.sort();
    return out;
}

// The folders below the user's "My Folder".
QStringList diskFolders(const QString& userFolder)
{
    QStringList out;
    QDirIterator it(userFolder + QStringLiteral("/My Folder"), QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(userFolder.size());
    out.sort();
    return out;
}

// The names the pane's search field offers.
QAbstractItemModel* searchList(MainWindow* w)
{
    auto* completer = w->filePane()->findChild<QCompleter*>();
    return completer ? completer->model() : nullptr;
}

QStringList searchNames(MainWindow* w)
{
    QStringList out;
    if (QAbstractItemModel* list = searchList(w)) {
        for (int row = 0; row < list->rowCount(); ++row)
            out << list->index(row, 0).data().toString();
    }
    out.sort();
    return out;
}

// A folder with one file in it, pushed to the stand-in as another device of
// the user pushes them: the next pull writes both.
bool pushFromOtherDevice(QxTest::LocalCloud& cloud, const QString& user, const QString& folderName,
                         const QString& fileName)
{
    const QString folderId = QStringLiteral("qxother01");
    const QString date = QStringLiteral("2024-03-01 10:00:00");
    QJsonObject folder{{"qxId", user}, {"deviceId", "other device"}};
    QJsonObject file = folder;
    folder.insert("localFolderId", folderId);
    folder.insert("folderName", folderName);
    folder.insert("localParentId", "qx0000000");
    folder.insert("status", 0);
    folder.insert("createDate", date);
    if (!cloud.postJson(QStringLiteral("dataSync/pushFolderInfo"), QJsonArray{folder}).object().value("status").toBool())
        return false;
    file.insert("cloudFileId", "");
    file.insert("localFileId", "1");
    file.insert("localFolderId", folderId);
    file.insert("fileThumbBase", QString::fromLatin1(picture(7).toBase64()));
    file.insert("fileName", fileName);
    file.insert("filePath", QStringLiteral("/My Folder/%1/%2").arg(folderName, fileName));
    file.insert("fileSize", "1.5");
    file.insert("fileSuffix", "PNG");
    file.insert("fileMd5", "");
    file.insert("status", 0);
    file.insert("createDate", date);
    const QJsonObject reply = cloud.postJson(QStringLiteral("dataSync/pushFileInfo"), QJsonArray{file}).object();
    return reply.value("status").toBool() && reply.value("data").toObject().value("validList").toArray().size() == 1;
}

QStringList replacedIn(QStringList lines, const QString& from, const QString& to)
{
    for (QString& line : lines)
        line.replace(from, to);
    lines.sort();
    return lines;
}

} // namespace

class TestWindowRounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void twoWindowsConverge();
    void refusedFileNamedOthersReachOtherWindow();
    void failureDuringRound_data();
    void failureDuringRound();
    void largeLibraryAnswers_data();
    void largeLibraryAnswers();
    void offlineAndBackOnline();
    void lostConnectionEndsRoundOnce_data();
    void lostConnectionEndsRoundOnce();
    void lateEndOfOldRound();
    void windowReplies_data();
    void windowReplies();
    void shareLinkReachesDialog_data();
    void shareLinkReachesDialog();
    void uploadResultsInPane_data();
    void uploadResultsInPane();
    void roundEndRebuildsWhatChanged();

private:
    // A window on the client's data root, shown, with its first round
    // (pull first) done.
    std::unique_ptr<MainWindow> openWindow(SyncClient& client);
    // Shows the folder in the window's pane and waits for its rows.
    void showFolder(MainWindow* w, const QString& folderId);
    // Runs a round the way the window starts one after an import (true) or
    // at its first show (false), and waits for its end.
    bool roundFromWindow(MainWindow* w, bool pushFirst, int* ends = nullptr);
    // The same for a round that start() brings about.
    bool runRound(MainWindow* w, const std::function<void()>& start, int* ends = nullptr);
    bool viewLoaded(MainWindow* w, QSignalSpy& loaded);
    // Sends a request nothing else sends and waits until the stand-in has
    // it: whatever was sent before it has arrived by then.
    void sendMarker(int seq);

    QxTest::LocalCloud m_cloud;
    Environment m_env;
    ToastRecorder m_toasts;
    int m_clients = 0;
};

void TestWindowRounds::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_env.setUp(&m_cloud));
    useLimits(kWait);
    MainWindow::setProcessExit([](int) {});
}

void TestWindowRounds::init()
{
    m_env.setReachable(true);
    m_env.takeNotices();
    m_toasts.take();
}

void TestWindowRounds::cleanup()
{
    m_cloud.clearFailures();
    m_env.setReachable(true);
    useLimits(kWait);
}

std::unique_ptr<MainWindow> TestWindowRounds::openWindow(SyncClient& client)
{
    std::unique_ptr<MainWindow> w(new MainWindow(client.userId(), LOGIN_ACCOUNT, {}, nullptr));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    QSignalSpy ends(w->rounds(), &SyncRounds::roundEnded);
    w->show();
    // The first round starts by itself, shortly after the first show.
    if (!ends.wait(kWait) && ends.isEmpty())
        return nullptr;
    return w;
}

void TestWindowRounds::showFolder(MainWindow* w, const QString& folderId)
{
    QSignalSpy loaded(w->filePane(), &FileWidget::signalViewLoaded);
    w->folderPanel()->setFolderIdChecked(TOOLBAR_MYFOLDER, folderId);
    QVERIFY(viewLoaded(w, loaded));
    QCOMPARE(w->filePane()->currentFolderId(), folderId);
}

bool TestWindowRounds::viewLoaded(MainWindow* w, QSignalSpy& loaded)
{
    // The load asked for has ended, and no later one runs.
    return QTest::qWaitFor([&] { return !loaded.isEmpty() && w->filePane()->isLoaded(); }, kWait);
}

bool TestWindowRounds::roundFromWindow(MainWindow* w, bool pushFirst, int* ends)
{
    return runRound(
        w,
        [w, pushFirst] {
            if (pushFirst)
                emit w->folderPanel()->signalSyncData();
            else
                w->slotSysn(false);
        },
        ends);
}

bool TestWindowRounds::runRound(MainWindow* w, const std::function<void()>& start, int* ends)
{
    QSignalSpy ended(w->rounds(), &SyncRounds::roundEnded);
    QSignalSpy loaded(w->filePane(), &FileWidget::signalViewLoaded);
    start();
    if (!w->rounds()->roundRunning() && ended.isEmpty())
        return false;
    if (ended.isEmpty() && !ended.wait(kWait))
        return false;
    // The round's end reloads the view; its rows are in once it has loaded.
    if (!viewLoaded(w, loaded))
        return false;
    if (ends)
        *ends = ended.size();
    return !w->syncIndicatorShown();
}

void TestWindowRounds::sendMarker(int seq)
{
    Helper::getCode(QStringLiteral("marker%1").arg(seq), 4);
    QTRY_VERIFY_WITH_TIMEOUT(!requestsSince(&m_cloud, seq, {"user/getCode"}).isEmpty(), kWait);
}

// ---------------------------------------------------------------------------

void TestWindowRounds::twoWindowsConverge()
{
    const QString user = m_env.signUp(QStringLiteral("windows@mail.test"));
    auto a = m_env.newClient(QStringLiteral("win a"));
    auto b = m_env.newClient(QStringLiteral("win.b"));

    // A: imports, a new folder, a rename, a file to the bin, a signature,
    // each followed by the round the window starts for it.
    QVERIFY(a->activate(user, false));
    auto wa = openWindow(*a);
    QVERIFY(wa);
    showFolder(wa.get(), kDocs);
    const QString trips = addFolder(QStringLiteral("Trips"));
    QVERIFY(!trips.isEmpty());
    QVERIFY(QDir().mkpath(a->userFolder() + QStringLiteral("/My Folder/Trips")));
    QVERIFY(addFiles(*a, kDocs, kDocsPath, {"alpha.png", "beta.png", "gamma.png"}));
    QVERIFY(addFiles(*a, trips, QStringLiteral("/My Folder/Trips"), {"sea.png"}));
    QVERIFY(roundFromWindow(wa.get(), true));
    QTRY_COMPARE_WITH_TIMEOUT(paneRows(wa.get()), QStringList({"alpha.png 0", "beta.png 0", "gamma.png 0"}), kWait);
    QVERIFY2(treeOf(wa.get()).contains(QStringLiteral("/My Folder/Trips")), qPrintable(treeOf(wa.get()).join(',')));

    QVERIFY(renameFile(*a, fileIdByName(*a, "alpha.png"), QStringLiteral("alpha renamed.png")));
    QVERIFY(trashFile(fileIdByName(*a, "gamma.png"), kDocs));
    QVERIFY(addSignature(*a, QStringLiteral("me.png"), 9) > 0);
    // The pane asks for a round after its own changes.
    QVERIFY(runRound(wa.get(), [&] { emit wa->filePane()->signalSysn(); }));
    QTRY_COMPARE_WITH_TIMEOUT(paneRows(wa.get()), QStringList({"alpha renamed.png 0", "beta.png 0"}), kWait);
    QCOMPARE(pending(a->databasePath()), QStringList());
    const QStringList viewA = snapshot(a->databasePath());
    const QStringList treeA = treeOf(wa.get());
    const QStringList foldersA = diskFolders(a->userFolder());
    const QStringList filesA = diskFiles(a->userFolder());
    wa.reset();
    a->deactivate();

    // B starts empty: its window's first round brings the whole library.
    QVERIFY(b->activate(user, false));
    auto wb = openWindow(*b);
    QVERIFY(wb);
    QCOMPARE(snapshot(b->databasePath()), viewA);
    QCOMPARE(pending(b->databasePath()), QStringList());
    QCOMPARE(treeOf(wb.get()), treeA);
    QCOMPARE(diskFolders(b->userFolder()), foldersA);
    showFolder(wb.get(), kDocs);
    // Only in the cloud until opened.
    QTRY_COMPARE_WITH_TIMEOUT(paneRows(wb.get()), QStringList({"alpha renamed.png 3", "beta.png 3"}), kWait);
    const QString sign = scalar(b->databasePath(), "SELECT sign_image_path FROM sign_info WHERE status = 0;").toString();
    QCOMPARE(QxTest::readFile(b->userFolder() + sign).isEmpty(), false);

    // B renames; its pane asks for the round.
    QVERIFY(renameFile(*b, fileIdByName(*b, "beta.png"), QStringLiteral("beta from b.png")));
    QVERIFY(runRound(wb.get(), [&] { emit wb->filePane()->signalSysn(); }));
    QTRY_COMPARE_WITH_TIMEOUT(paneRows(wb.get()), QStringList({"alpha renamed.png 3", "beta from b.png 3"}), kWait);
    QCOMPARE(pending(b->databasePath()), QStringList());
    const QStringList viewB = snapshot(b->databasePath());
    wb.reset();
    b->deactivate();

    // A again: its first round shows B's rename, on disk too.
    QVERIFY(a->activate(user, false));
    wa = openWindow(*a);
    QVERIFY(wa);
    QCOMPARE(snapshot(a->databasePath()), viewB);
    QCOMPARE(pending(a->databasePath()), QStringList());
    showFolder(wa.get(), kDocs);
    QTRY_COMPARE_WITH_TIMEOUT(paneRows(wa.get()), QStringList({"alpha renamed.png 0", "beta from b.png 0"}), kWait);
    QCOMPARE(diskFiles(a->userFolder()), replacedIn(filesA, "/beta.png ", "/beta from b.png "));

    // Nothing changed: a round from the window pushes nothing.
    const int seq = m_cloud.lastRequestSeq();
    QVERIFY(roundFromWindow(wa.get(), true));
    QCOMPARE(requestsSince(&m_cloud, seq, pushPaths()), QJsonArray());
    wa.reset();
    a->deactivate();
}

// One file of an import is too large for the cloud: the round from the
// window ends without waiting out the upload's bound, the window names the
// file and the cloud's reason, the pane shows it failed and the others in
// step, and every other file reaches the second device's window.
void TestWindowRounds::refusedFileNamedOthersReachOtherWindow()
{
    const QString user = m_env.signUp(QStringLiteral("toolarge@mail.test"));
    auto a = m_env.newClient(QStringLiteral("large window a"));
    auto b = m_env.newClient(QStringLiteral("large window b"));

    QVERIFY(a->activate(user, false));
    auto wa = openWindow(*a);
    QVERIFY(wa);
    showFolder(wa.get(), kDocs);
    QVERIFY(addFiles(*a, kDocs, kDocsPath, {"one.png", "two.png"}));
    QVERIFY(!addLargeFile(*a, kDocs, kDocsPath, QStringLiteral("huge.bin"), 65LL * 1024 * 1024).isEmpty());
    QVERIFY(addFiles(*a, kDocs, kDocsPath, {"three.png"}));
    m_toasts.take();
    // The bound the upload keeps for an answer that never comes: longer
    // than the round is given here.
    Helper::setUploadWaitTimeout(120000);
    QVERIFY(roundFromWindow(wa.get(), true));
    useLimits(kWait);
    const QStringList toasts = m_toasts.take();
    QCOMPARE(toasts.filter(QStringLiteral("Not uploaded to the cloud: huge.bin (the cloud answered 413")).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(paneRows(wa.get()),
                              QStringList({"huge.bin 2", "one.png 0", "three.png 0", "two.png 0"}), kWait);
    QCOMPARE(pending(a->databasePath()).filter(QStringLiteral("file ")).size(), 1);
    QCOMPARE(pending(a->databasePath()).filter(QStringLiteral("huge.bin")).size(), 1);
    wa.reset();
    a->deactivate();

    // B's first round brings every other file, held in the cloud.
    QVERIFY(b->activate(user, false));
    auto wb = openWindow(*b);
    QVERIFY(wb);
    showFolder(wb.get(), kDocs);
    for (const char* name : {"one.png", "two.png", "three.png"}) {
        const QString path =
            scalar(b->databasePath(), QStringLiteral("SELECT file_path FROM file_info WHERE file_name = ?;"), {name})
                .toString();
        QVERIFY2(path.startsWith(QLatin1String("https://")), qPrintable(QString::fromLatin1(name) + QLatin1Char(' ') + path));
    }
    QTRY_VERIFY_WITH_TIMEOUT(paneRows(wb.get()).filter(QStringLiteral(".png 3")).size() == 3, kWait);
    wb.reset();
    b->deactivate();
}

// ---------------------------------------------------------------------------

void TestWindowRounds::failureDuringRound_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mode");
    // What the window shows: a failed request's notice, the storage warning.
    QTest::addColumn<bool>("requestNotice");
    QTest::addColumn<bool>("storageToast");

    for (const char* path : {"dataSync/pushFileInfo", "dataSync/uploadFile", "dataSync/pullFileInfo"}) {
        QTest::addRow("%s, HTTP error", path) << path << "http" << true << false;
        QTest::addRow("%s, status false", path) << path << "status_false" << false << false;
        QTest::addRow("%s, invalid JSON", path) << path << "invalid_json" << false << false;
        QTest::addRow("%s, hang", path) << path << "hang" << true << false;
        QTest::addRow("%s, dropped connection", path) << path << "drop" << true << false;
    }
    QTest::newRow("quota refusal") << "" << "quota" << false << true;
}

void TestWindowRounds::failureDuringRound()
{
    QFETCH(QString, path);
    QFETCH(QString, mode);
    QFETCH(bool, requestNotice);
    QFETCH(bool, storageToast);

    const QString user = m_env.signUp(QStringLiteral("fail%1@mail.test").arg(++m_clients));
    auto a = m_env.newClient(QStringLiteral("fail %1").arg(m_clients));
    QVERIFY(a->activate(user, false));
    auto w = openWindow(*a);
    QVERIFY(w);
    showFolder(w.get(), kDocs);
    QVERIFY(addFiles(*a, kDocs, kDocsPath, {"one.png", "two.png"}));
    m_env.takeNotices();
    m_toasts.take();

    if (mode == QLatin1String("quota"))
        QVERIFY(m_cloud.setQuota(user, 1));
    else
        QVERIFY(m_cloud.fail(QJsonObject{{"path", path}, {"mode", mode}, {"count", -1}, {"httpStatus", 500}}));
    useLimits(kShortLimit);
    int ends = 0;
    QVERIFY(roundFromWindow(w.get(), true, &ends));
    useLimits(kWait);
    QCOMPARE(ends, 1);
    QCOMPARE(!m_env.takeNotices().isEmpty(), requestNotice);
    const QStringList toasts = m_toasts.take();
    const QString storage = SyncRounds::storageWarningText(true).simplified();
    QCOMPARE(toasts.count(storage), storageToast ? 1 : 0);
    QVERIFY2(!toasts.contains(QStringLiteral("No Internet ...")), qPrintable(toasts.join('|')));
    if (mode == QLatin1String("quota")) {
        // The refused files show failed in the pane.
        QTRY_COMPARE_WITH_TIMEOUT(paneRows(w.get()), QStringList({"one.png 2", "two.png 2"}), kWait);
        QVERIFY(m_cloud.setQuota(user, qint64(204800) * 1024));
    }

    m_cloud.clearFailures();
    // The next round, from the window, completes: nothing lost, nothing twice.
    int next = 0;
    QVERIFY(roundFromWindow(w.get(), true, &next));
    QCOMPARE(next, 1);
    QVERIFY2(pending(a->databasePath()).isEmpty(), qPrintable(pending(a->databasePath()).join('\n')));
    QTRY_COMPARE_WITH_TIMEOUT(paneRows(w.get()), QStringList({"one.png 0", "two.png 0"}), kWait);
    QCOMPARE(scalar(a->databasePath(), "SELECT count(*) FROM file_info;").toInt(), 2);
    const QStringList view = snapshot(a->databasePath());
    w.reset();
    a->deactivate();

    // A second device sees exactly these two files, once each.
    auto b = m_env.newClient(QStringLiteral("fail-b %1").arg(m_clients));
    QVERIFY(b->activate(user, false));
    auto wb = openWindow(*b);
    QVERIFY(wb);
    QCOMPARE(snapshot(b->databasePath()), view);
    wb.reset();
    b->deactivate();
}

// ---------------------------------------------------------------------------

void TestWindowRounds::largeLibraryAnswers_data()
{
    QTest::addColumn<qint64>("libraryLimit"); // 0: none
    QTest::addColumn<bool>("folderUsable");   // where answers are kept can hold files
    QTest::addColumn<QString>("refusal");     // how the reason begins; empty: none

    QTest::newRow("answers kept in files") << qint64(0) << true << QString();
    QTest::newRow("answers too large to take in") << qint64(16) << true << "The reply is larger than 16 bytes";
    QTest::newRow("no place to keep the answers") << qint64(0) << false << "The reply could not be stored in ";
}

// Library answers larger than is held in memory: a round from the window
// takes them in through files. One that cannot be taken in leaves a box
// that says why and stays until it is closed (or a later round brings the
// library up to date), and loses nothing.
void TestWindowRounds::largeLibraryAnswers()
{
    QFETCH(qint64, libraryLimit);
    QFETCH(bool, folderUsable);
    QFETCH(QString, refusal);

    const QString user = m_env.signUp(QStringLiteral("large%1@mail.test").arg(++m_clients));
    auto a = m_env.newClient(QStringLiteral("large %1").arg(m_clients));
    QVERIFY(a->activate(user, false));
    auto w = openWindow(*a);
    QVERIFY(w);
    showFolder(w.get(), kDocs);
    QVERIFY(addFiles(*a, kDocs, kDocsPath, {"one.png", "two.png"}));
    QVERIFY(pushFromOtherDevice(m_cloud, user, QStringLiteral("Shared"), QStringLiteral("shared.png")));

    const QString kept = a->dataRoot() + QStringLiteral("/kept");
    QVERIFY(QDir().mkpath(kept));
    NetHelper::setSpoolThreshold(1);
    NetHelper::setReplyLimits(0, libraryLimit);
    NetHelper::setSpoolFolder(folderUsable ? kept : kept + QStringLiteral("/missing"));
    auto lift = [] {
        NetHelper::setSpoolThreshold(0);
        NetHelper::setReplyLimits(0, 0);
        NetHelper::setSpoolFolder(QString());
    };
    const auto restore = qScopeGuard(lift);
    int ends = 0;
    QVERIFY(roundFromWindow(w.get(), true, &ends));
    QCOMPARE(ends, 1);
    const QString db = a->databasePath();
    const QString names = QStringLiteral("SELECT file_name FROM file_info ORDER BY file_name;");
    auto box = [&w] { return w->findChild<ReMindMessageBox*>(QStringLiteral("UnsyncedLibraryBox")); };
    if (refusal.isEmpty()) {
        QVERIFY(!box());
        QCOMPARE(pending(db), QStringList());
        QCOMPARE(rows(db, names), (QList<QVariantList>{{"one.png"}, {"shared.png"}, {"two.png"}}));
    } else {
        QVERIFY(box() && box()->isVisible());
        QCOMPARE(box()->parentWidget(), w.get());
        const QString text = box()->findChild<QTextEdit*>()->toPlainText();
        QVERIFY2(text.contains(refusal), qPrintable(text));
        // Nothing lost: the files wait for the next round, on disk and in
        // the library.
        QCOMPARE(rows(db, names), (QList<QVariantList>{{"one.png"}, {"two.png"}}));
        QVERIFY(!pending(db).isEmpty());
        QVERIFY(QFileInfo::exists(a->userFolder() + kDocsPath + QStringLiteral("/one.png")));
        // A round that fails again keeps saying so, in one box.
        QVERIFY(roundFromWindow(w.get(), true));
        const QList<ReMindMessageBox*> boxes = w->findChildren<ReMindMessageBox*>(QStringLiteral("UnsyncedLibraryBox"));
        QCOMPARE(std::count_if(boxes.cbegin(), boxes.cend(), [](QWidget* b) { return b->isVisible(); }), 1);

        lift();
        QVERIFY(roundFromWindow(w.get(), true));
        QTRY_VERIFY_WITH_TIMEOUT(!box(), kWait);
        QCOMPARE(pending(db), QStringList());
        QCOMPARE(rows(db, names), (QList<QVariantList>{{"one.png"}, {"shared.png"}, {"two.png"}}));
    }
    QTRY_COMPARE_WITH_TIMEOUT(QDir(kept).entryList(QDir::Files | QDir::Hidden), QStringList(), kWait);
    w.reset();
    a->deactivate();
}

// ---------------------------------------------------------------------------

// Offline, the sync button shows "No Internet ..." each time and sends
// nothing; back online, one press is one round.
void TestWindowRounds::offlineAndBackOnline()
{
    const QString user = m_env.signUp(QStringLiteral("offline@mail.test"));
    auto a = m_env.newClient(QStringLiteral("offline"));
    QVERIFY(a->activate(user, false));
    auto w = openWindow(*a);
    QVERIFY(w);
    QVERIFY(addFiles(*a, kDocs, kDocsPath, {"later.png"}));
    showFolder(w.get(), kDocs);
    QTRY_COMPARE_WITH_TIMEOUT(paneRows(w.get()), QStringList({"later.png 1"}), kWait);
    m_toasts.take();

    m_env.setReachable(false);
    int seq = m_cloud.lastRequestSeq();
    QSignalSpy ended(w->rounds(), &SyncRounds::roundEnded);
    for (int i = 0; i < 3; ++i) {
        emit w->folderPanel()->signalSyncData();
        QVERIFY(!w->rounds()->roundRunning());
        QVERIFY(!w->syncIndicatorShown());
    }
    QCOMPARE(m_toasts.take(), QStringList({"No Internet ...", "No Internet ...", "No Internet ..."}));
    QCOMPARE(ended.size(), 0);
    // The file waiting for its upload is marked failed, as the view shows
    // once loaded again.
    QSignalSpy reloaded(w->filePane(), &FileWidget::signalViewLoaded);
    w->filePane()->setFolderId(kDocs, TOOLBAR_MYFOLDER, true);
    QVERIFY(viewLoaded(w.get(), reloaded));
    QTRY_COMPARE_WITH_TIMEOUT(paneRows(w.get()), QStringList({"later.png 2"}), kWait);
    // A request of our own marks the end of what the offline presses sent.
    sendMarker(seq);
    QCOMPARE(requestsSince(&m_cloud, seq, {"dataSync/"}), QJsonArray());

    m_env.setReachable(true);
    seq = m_cloud.lastRequestSeq();
    QVERIFY(roundFromWindow(w.get(), true));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(pending(a->databasePath()), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(paneRows(w.get()), QStringList({"later.png 0"}), kWait);
    // One round: each pull stage asked for once.
    for (const char* stage : {"dataSync/pullToolInfo", "dataSync/pullFolderInfo", "dataSync/pullFileInfo",
                              "dataSync/pullRecentInfo", "dataSync/pullRecycleInfo", "dataSync/pullSignInfo"})
        QCOMPARE(requestsSince(&m_cloud, seq, {QLatin1String(stage)}).size(), 1);
    w.reset();
    a->deactivate();
}

void TestWindowRounds::lostConnectionEndsRoundOnce_data()
{
    QTest::addColumn<bool>("pushFirst");
    QTest::addColumn<QString>("path");
    QTest::newRow("pull first, pull fails") << false << "dataSync/pullFolderInfo";
    QTest::newRow("pull first, push fails") << false << "dataSync/pushFileInfo";
    QTest::newRow("push first, push fails") << true << "dataSync/pushFileInfo";
    QTest::newRow("push first, pull fails") << true << "dataSync/pullFileInfo";
}

// A request fails and the network is found gone: the round ends once, the
// views are rebuilt before "No Internet ..." shows, and no request follows.
void TestWindowRounds::lostConnectionEndsRoundOnce()
{
    QFETCH(bool, pushFirst);
    QFETCH(QString, path);

    const QString user = m_env.signUp(QStringLiteral("lost%1@mail.test").arg(++m_clients));
    auto a = m_env.newClient(QStringLiteral("lost %1").arg(m_clients));
    QVERIFY(a->activate(user, false));
    auto w = openWindow(*a);
    QVERIFY(w);
    QVERIFY(addFiles(*a, kDocs, kDocsPath, {"l.png"}));
    m_toasts.take();

    QVERIFY(m_cloud.fail(QJsonObject{{"path", path}, {"mode", "http"}, {"count", -1}}));
    QObject scope;
    connect(Helper::getInstance(), &Helper::signalExternalHttp, &scope, [this](QString, int code) {
        if (code != 200)
            m_env.setReachable(false);
    });
    QStringList order;
    connect(w->rounds(), &SyncRounds::roundEnded, &scope, [&] { order << "round end"; });
    connect(w->rounds(), &SyncRounds::connectionLost, &scope, [&] { order << "connection lost"; });
    int ends = 0;
    QVERIFY(roundFromWindow(w.get(), pushFirst, &ends));
    QCOMPARE(order, QStringList({"round end", "connection lost"}));
    QCOMPARE(m_toasts.take(), QStringList({"No Internet ..."}));
    QCOMPARE(w->sysnThread()->getSysnState(), 0);
    QVERIFY(!w->uploadThread()->getUpdateState());

    // Nothing follows: a request of our own comes next in the log.
    scope.disconnect(Helper::getInstance());
    m_cloud.clearFailures();
    const int seq = m_cloud.lastRequestSeq();
    m_env.setReachable(true);
    sendMarker(seq);
    QCOMPARE(requestsSince(&m_cloud, seq, {"dataSync/"}), QJsonArray());
    QCOMPARE(order.size(), 2);

    // Back online the next round finishes the work.
    QVERIFY(roundFromWindow(w.get(), true));
    QCOMPARE(pending(a->databasePath()), QStringList());
    w.reset();
    a->deactivate();
}

// A push-first round starts while the first round's pull pass still runs:
// that pass's end must not end the new round before its push is through.
void TestWindowRounds::lateEndOfOldRound()
{
    const QString user = m_env.signUp(QStringLiteral("late@mail.test"));
    auto a = m_env.newClient(QStringLiteral("late"));
    QVERIFY(a->activate(user, false));
    std::unique_ptr<MainWindow> w(new MainWindow(user, LOGIN_ACCOUNT, {}, nullptr));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(addFiles(*a, kDocs, kDocsPath, {"x.png", "y.png"}));
    // The pull pass is held at its file stage; the push is held too, so
    // the old pass ends while the new round's push still runs.
    QVERIFY(m_cloud.fail(QJsonObject{{"path", "dataSync/pullFileInfo"}, {"mode", "delay"}, {"delayMs", 1500}, {"count", 1}}));
    QVERIFY(m_cloud.fail(QJsonObject{{"path", "dataSync/uploadFile"}, {"mode", "delay"}, {"delayMs", 3000}, {"count", -1}}));
    QSignalSpy ended(w->rounds(), &SyncRounds::roundEnded);
    QSignalSpy middles(w->rounds(), &SyncRounds::middleStep);
    const int seq = m_cloud.lastRequestSeq();
    w->slotSysn(false);
    QTRY_VERIFY_WITH_TIMEOUT(!requestsSince(&m_cloud, seq, {"dataSync/pullFileInfo"}).isEmpty(), kWait);
    emit w->folderPanel()->signalSyncData();
    const int second = w->rounds()->round();
    // The new round's end comes after its push and its pull, not with the
    // old pull's end.
    QVERIFY(ended.wait(kWait) || !ended.isEmpty());
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().at(0).toInt(), second);
    QCOMPARE(middles.size(), 1);
    QCOMPARE(middles.first().at(0).toInt(), second);
    QCOMPARE(pending(a->databasePath()), QStringList());
    w.reset();
    a->deactivate();
}

// ---------------------------------------------------------------------------

void TestWindowRounds::windowReplies_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("body");
    QTest::addColumn<double>("used");      // -1: unchanged
    QTest::addColumn<double>("granted");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("userInfoRequests");

    const QString info = QStringLiteral("user/queryUserInfo?account=qx1");
    QTest::newRow("user info") << info << 200
        << R"({"status":true,"code":"0","msg":"","data":{"usedSpace":"12","accountSpace":"100","memberLevelCode":"free","wvNumber":"W7","appLoginFlag":1}})"
        << 12.0 << 100.0 << "Free" << "" << 0;
    QTest::newRow("user info, amounts missing") << info << 200
        << R"({"status":true,"data":{"memberLevelCode":"Free"}})" << 0.0 << 0.0 << "Free" << "" << 0;
    QTest::newRow("user info, amounts as numbers and null") << info << 200
        << R"({"status":true,"data":{"usedSpace":5,"accountSpace":null,"memberLevelCode":7,"appLoginFlag":"x"}})"
        << 0.0 << 0.0 << "" << "" << 0;
    QTest::newRow("user info, data an array") << info << 200 << R"({"status":true,"data":[1,2]})"
        << -1.0 << -1.0 << "keep" << "" << 0;
    QTest::newRow("user info, data missing") << info << 200 << R"({"status":true})" << -1.0 << -1.0 << "keep" << "" << 0;
    QTest::newRow("user info, status text") << info << 200 << R"({"status":"true","data":{"usedSpace":"9"}})"
        << -1.0 << -1.0 << "keep" << "" << 0;
    QTest::newRow("user info, refused") << info << 200 << R"({"status":false,"msg":"Account frozen"})"
        << -1.0 << -1.0 << "keep" << "Account frozen" << 0;
    QTest::newRow("user info, HTTP 500") << info << 500 << R"({"status":false,"msg":"no"})"
        << -1.0 << -1.0 << "keep" << "" << 0;
    QTest::newRow("user info, not JSON") << info << 200 << "<html>" << -1.0 << -1.0 << "keep" << "" << 0;
    QTest::newRow("bind accepted") << "user/bindMobileOrEmail" << 200 << R"({"status":true,"code":"0"})"
        << -1.0 << -1.0 << "keep" << "" << 1;
    QTest::newRow("bind refused") << "user/bindMobileOrEmail" << 200 << R"({"status":false,"msg":"Code wrong"})"
        << -1.0 << -1.0 << "keep" << "Code wrong" << 0;
    QTest::newRow("bind, HTTP 500") << "user/bindMobileOrEmail" << 500 << R"({"status":true})"
        << -1.0 << -1.0 << "keep" << "" << 0;
    QTest::newRow("logout accepted") << "user/logout?account=qx1" << 200 << R"({"status":true})"
        << -1.0 << -1.0 << "keep" << "Your account is logged out!" << 0;
    QTest::newRow("other reply") << "dataSync/pullToolInfo" << 200 << R"({"status":false,"msg":"x"})"
        << -1.0 << -1.0 << "keep" << "" << 0;
}

void TestWindowRounds::windowReplies()
{
    QFETCH(QString, url);
    QFETCH(int, code);
    QFETCH(QString, body);
    QFETCH(double, used);
    QFETCH(double, granted);
    QFETCH(QString, level);
    QFETCH(QString, toast);
    QFETCH(int, userInfoRequests);

    auto a = m_env.newClient(QStringLiteral("replies %1").arg(++m_clients));
    QVERIFY(a->activate(QStringLiteral("qxreplies%1").arg(m_clients), false));
    const QJsonObject start{{"usedSpace", "3"}, {"accountSpace", "30"}, {"memberLevelCode", "pro"}};
    MainWindow w(a->userId(), LOGIN_ACCOUNT, start, nullptr);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    m_toasts.take();
    const int seq = m_cloud.lastRequestSeq();

    // As Helper hands a reply over: the body as it came, then as text.
    Helper* helper = Helper::getInstance();
    emit helper->signalExternalHttpData(m_cloud.baseUrl() + url, code, body.toUtf8());
    emit helper->signalExternalHttp(m_cloud.baseUrl() + url, code, body);

    QCOMPARE(w.usedSpace(), used < 0 ? 3.0 : used);
    QCOMPARE(w.accountSpace(), granted < 0 ? 30.0 : granted);
    QCOMPARE(w.rounds()->usedSpace(), w.usedSpace());
    QCOMPARE(w.memberLevel(), level == QLatin1String("keep") ? QStringLiteral("Pro") : level);
    QCOMPARE(m_toasts.take(), toast.isEmpty() ? QStringList() : QStringList{toast});
    // A request of our own marks the end of what the reply sent.
    sendMarker(seq);
    QCOMPARE(requestsSince(&m_cloud, seq, {"user/queryUserInfo"}).size(), userInfoRequests);
    a->deactivate();
}

// ---------------------------------------------------------------------------

void TestWindowRounds::shareLinkReachesDialog_data()
{
    QTest::addColumn<QJsonObject>("answer"); // how the stand-in answers the request
    QTest::addColumn<QString>("link");       // what the dialog shows then
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("toast");

    QImage code(29, 29, QImage::Format_RGB32);
    code.fill(Qt::white);
    for (int i = 0; i < 29; i += 2)
        code.setPixel(i, i, qRgb(0, 0, 0));
    QByteArray jpg;
    QBuffer buffer(&jpg);
    buffer.open(QIODevice::WriteOnly);
    code.save(&buffer, "JPG");
    const auto reply = [](const QJsonObject& body) {
        return QJsonObject{{"mode", "reply"},
                           {"body", QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))}};
    };
    const QJsonObject link{{"fileShareLink", "https://x/s/1"}, {"fileShareQrCodeBase64", QString::fromLatin1(jpg.toBase64())}};

    QTest::newRow("share link") << reply({{"status", true}, {"data", link}}) << "https://x/s/1" << true << "";
    QTest::newRow("share link without a link") << reply({{"status", true}, {"data", QJsonObject()}}) << "" << false << "";
    QTest::newRow("share link, picture garbage")
        << reply({{"status", true}, {"data", QJsonObject{{"fileShareLink", "https://x/s/1"}, {"fileShareQrCodeBase64", "@@@"}}}})
        << "https://x/s/1" << false << "";
    QTest::newRow("share link refused") << reply({{"status", false}, {"msg", "No share"}}) << "" << false << "No share";
    QTest::newRow("share link, HTTP 500") << QJsonObject{{"mode", "http"}, {"httpStatus", 500}} << "" << false << "";
}

// The pane's share-by-link action asks for a link; the window hands the
// answer to the pane's dialog: the link to copy and its QR picture.
void TestWindowRounds::shareLinkReachesDialog()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, link);
    QFETCH(bool, picture);
    QFETCH(QString, toast);

    auto a = m_env.newClient(QStringLiteral("share %1").arg(++m_clients));
    QVERIFY(a->activate(QStringLiteral("qxshare%1").arg(m_clients), false));
    QVERIFY(addFiles(*a, kDocs, kDocsPath, {"shared.png"}));
    // Only a file the cloud knows can be shared.
    SyncTest::rows(a->databasePath(), QStringLiteral("UPDATE file_info SET cloud_file_id = '9001';"));
    MainWindow w(a->userId(), LOGIN_ACCOUNT, {}, nullptr);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    showFolder(&w, kDocs);
    FileWidget* pane = w.filePane();
    QTRY_COMPARE_WITH_TIMEOUT(pane->model()->rowCount(), 1, kWait);
    pane->model()->item(0, 0)->setCheckState(Qt::Checked);
    m_toasts.take();

    answer.insert(QStringLiteral("path"), QStringLiteral("file/getFileShareLink"));
    answer.insert(QStringLiteral("count"), 1);
    QVERIFY(m_cloud.fail(answer));
    QSignalSpy replies(Helper::getInstance(), &Helper::signalExternalHttpData);
    QVERIFY(QMetaObject::invokeMethod(pane, "btn_ShareByLinkActionButton_Clicked"));
    auto* dialog = pane->findChild<ShareByLinkWidget*>();
    QVERIFY(dialog && dialog->isVisible());
    // The window has the answer before anyone connected later does.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(replies.cbegin(), replies.cend(),
                                         [](const QList<QVariant>& r) {
                                             return r.value(0).toString().contains(QLatin1String("file/getFileShareLink"));
                                         }),
                             kWait);
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("ShareByLinkLineEdit"))->text(), link);
    const QPixmap shown = dialog->findChild<QLabel*>(QStringLiteral("ShareByLinkQRLabel"))->pixmap(Qt::ReturnByValue);
    QCOMPARE(!shown.isNull(), picture);
    QCOMPARE(m_toasts.take(), toast.isEmpty() ? QStringList() : QStringList{toast});
    a->deactivate();
}

// ---------------------------------------------------------------------------

void TestWindowRounds::uploadResultsInPane_data()
{
    QTest::addColumn<QStringList>("ids");       // names of rows, "#<cloud id>" by cloud id
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<int>("isFolder");
    QTest::addColumn<int>("isCloudId");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("file records") << QStringList{"a.png", "b.png"} << QList<int>{0, 2} << 0 << 0
                                  << QStringList{"Box 1", "a.png 0", "b.png 2"};
    QTest::newRow("an id twice: the first state") << QStringList{"a.png", "a.png"} << QList<int>{2, 0} << 0 << 0
                                                  << QStringList{"Box 1", "a.png 2", "b.png 1"};
    QTest::newRow("folder result leaves files") << QStringList{"Box", "a.png"} << QList<int>{0, 0} << 1 << 0
                                                << QStringList{"Box 0", "a.png 1", "b.png 1"};
    QTest::newRow("file result leaves folders") << QStringList{"Box"} << QList<int>{0} << 0 << 0
                                                << QStringList{"Box 1", "a.png 1", "b.png 1"};
    QTest::newRow("contents by cloud id") << QStringList{"#b.png"} << QList<int>{0} << 0 << 1
                                          << QStringList{"Box 1", "a.png 1", "b.png 0"};
    QTest::newRow("unknown id") << QStringList{"zzz"} << QList<int>{0} << 0 << 0
                                << QStringList{"Box 1", "a.png 1", "b.png 1"};
}

// The push results shown in the pane without a reload; every result asks
// for the user info again.
void TestWindowRounds::uploadResultsInPane()
{
    QFETCH(QStringList, ids);
    QFETCH(QList<int>, states);
    QFETCH(int, isFolder);
    QFETCH(int, isCloudId);
    QFETCH(QStringList, rows);

    auto a = m_env.newClient(QStringLiteral("pane %1").arg(++m_clients));
    QVERIFY(a->activate(QStringLiteral("qxpane%1").arg(m_clients), false));
    const QString box = addFolder(QStringLiteral("Box"), kDocs);
    QVERIFY(addFiles(*a, kDocs, kDocsPath, {"a.png", "b.png"}));
    // b.png's content went up before: the cloud id is on its record.
    const QString bId = fileIdByName(*a, "b.png");
    SyncTest::rows(a->databasePath(), QStringLiteral("UPDATE file_info SET cloud_file_id = '9001' WHERE id = ?;"), {bId});
    MainWindow w(a->userId(), LOGIN_ACCOUNT, {}, nullptr);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    showFolder(&w, kDocs);
    FileWidget* pane = w.filePane();
    // The window's first view (Recent) may end its load after the folder's
    // was asked for: the folder's rows are all there once counted so.
    QTRY_COMPARE_WITH_TIMEOUT(pane->model()->rowCount(), 3, kWait);
    // A new cloud id lands on the row of its local id.
    const QString aId = fileIdByName(*a, "a.png");
    pane->slotClouldToLocal(QStringLiteral("9002"), aId, false);
    QStringList cloudIds;
    for (int row = 0; row < pane->model()->rowCount(); ++row)
        cloudIds << pane->model()->item(row, 0)->data(ROLE_NAME).toString() + QLatin1Char(' ')
                + pane->model()->item(row, 0)->data(ROLE_CLOUD_ID).toString();
    cloudIds.sort();
    QCOMPARE(cloudIds, QStringList({"Box ", "a.png 9002", "b.png 9001"}));

    QStringList keys;
    for (const QString& id : ids) {
        if (id == QLatin1String("Box"))
            keys << box;
        else if (id == QLatin1String("#b.png"))
            keys << QStringLiteral("9001");
        else
            keys << (fileIdByName(*a, id).isEmpty() ? id : fileIdByName(*a, id));
    }
    QSignalSpy indicator(pane, &FileWidget::signalSysnWidgetShow);
    const int seq = m_cloud.lastRequestSeq();
    pane->slotUploadState(keys, states, isFolder, isCloudId);
    QCOMPARE(paneRows(&w), rows);
    // Nothing was asked to be pushed again: nothing keeps the indicator.
    QCOMPARE(indicator.size(), 1);
    QCOMPARE(indicator.first().first().toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(requestsSince(&m_cloud, seq, {"user/queryUserInfo"}).size() == 1, kWait);
    a->deactivate();
}

// ---------------------------------------------------------------------------

// The folder tree and the search list are rebuilt at a round's end only when
// the library changed: a round that wrote nothing leaves the very same ones
// (and the user's place in the tree) in front of the user; a round whose
// pull wrote rows shows them in both.
void TestWindowRounds::roundEndRebuildsWhatChanged()
{
    const QString user = m_env.signUp(QStringLiteral("rebuild@mail.test"));
    auto a = m_env.newClient(QStringLiteral("rebuild a"));
    QVERIFY(a->activate(user, false));
    auto w = openWindow(*a);
    QVERIFY(w);
    showFolder(w.get(), kDocs);
    QVERIFY(addFiles(*a, kDocs, kDocsPath, {"kept.png"}));
    // The round that pushes the new file writes its cloud id back.
    QVERIFY(roundFromWindow(w.get(), true));
    QTRY_COMPARE_WITH_TIMEOUT(searchNames(w.get()), QStringList({"kept.png"}), kWait);
    QCOMPARE(pending(a->databasePath()), QStringList());

    auto* tree = w->folderPanel()->findChild<FolderTreeWidget*>();
    QVERIFY(tree);
    // A rebuilt tree is made of new items: this mark would be gone.
    const int mark = Qt::UserRole + 4242;
    for (bool pushFirst : {true, false}) {
        const QString order = pushFirst ? QStringLiteral("push first") : QStringLiteral("pull first");
        tree->topLevelItem(0)->setData(0, mark, true);
        const QPointer<QAbstractItemModel> list = searchList(w.get());
        const QStringList names = searchNames(w.get());
        const QStringList treeBefore = treeOf(w.get());
        QVERIFY(roundFromWindow(w.get(), pushFirst));
        QVERIFY2(list && searchList(w.get()) == list, qPrintable(order));
        QCOMPARE(searchNames(w.get()), names);
        QVERIFY2(tree->topLevelItem(0)->data(0, mark).toBool(), qPrintable(order));
        QCOMPARE(treeOf(w.get()), treeBefore);
        QCOMPARE(tree->currentItem()->data(0, TREE_FOLDER_ID).toString(), kDocs);
        QCOMPARE(w->filePane()->currentFolderId(), kDocs);
    }

    // Another device adds a folder and a file: the next round's pull writes
    // them, and both show at its end, the pane still on its folder.
    QVERIFY(pushFromOtherDevice(m_cloud, user, QStringLiteral("Holidays"), QStringLiteral("beach.png")));
    const QPointer<QAbstractItemModel> old = searchList(w.get());
    QVERIFY(roundFromWindow(w.get(), false));
    QCOMPARE(searchNames(w.get()), QStringList({"beach.png", "kept.png"}));
    QVERIFY(searchList(w.get()) != old);
    QVERIFY2(treeOf(w.get()).contains(QStringLiteral("/My Folder/Holidays")), qPrintable(treeOf(w.get()).join(',')));
    QVERIFY(!tree->topLevelItem(0)->data(0, mark).toBool());
    QCOMPARE(tree->currentItem()->data(0, TREE_FOLDER_ID).toString(), kDocs);
    QCOMPARE(w->filePane()->currentFolderId(), kDocs);
    QCOMPARE(paneRows(w.get()), QStringList({"kept.png 0"}));
    w.reset();
    a->deactivate();
}

QTEST_MAIN(TestWindowRounds)
#include "tst_windowrounds.moc"
