// Downloads of cloud-only files from the stand-in through the view loader:
// where they land, what their rows become, what failures leave behind, names
// that would leave the user's folder, other files at the target, and
// stopping the loader while a download runs.
#include "core/helper.h"
#include "core/nethelper.h"
#include "library/librarycodes.h"
#include "sync/downloadfilethread.h"
#include "sync/filedatebasethread.h"
#include "sync/incomingfile.h"
#include "tests/library/userlibrary.h"
#include "tests/localcloud/cloudcalls.h"
#include "tests/support/heldelsewhere.h"
#include "tests/support/localcloud.h"
#include "tests/sync/loaderrows.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QtTest>

#include <memory>

#include <unistd.h>

using LoaderRows::File;
using LoaderRows::Folder;

namespace {

constexpr int kWait = 30000;
const QString kRoot = QStringLiteral("qx0000000");
const QString kUnchangedDate = QStringLiteral("2024-01-01 00:00:00");

QByteArray pngBytes()
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString str(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

class TestDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void downloads_data();
    void downloads();
    void failures_data();
    void failures();
    void hostileNames_data();
    void hostileNames();
    void otherFileAtTarget_data();
    void otherFileAtTarget();
    void changedWhileDownloading_data();
    void changedWhileDownloading();
    void placementNeverReplaces_data();
    void placementNeverReplaces();
    void leftoversRemoved_data();
    void leftoversRemoved();
    void leftoverWalkEndsWhenAsked();
    void onlyCloudAddressesFetched_data();
    void onlyCloudAddressesFetched();
    void longDownloadSaysItIsMoving();
    void stopGivesUpHungDownload();
    void stopFinishesDownloadInFlight();

private:
    struct CloudFile {
        int id = 0; // local file id
        QString cloudId;
        QString url;
        QByteArray content;
    };
    // A file whose content is in the stand-in and which is known locally
    // only by its address (sync state 3, unchanged since kUnchangedDate).
    CloudFile cloudOnly(const QString& name, const QString& folderId, const QByteArray& content);
    QString userFolder() const { return m_lib.userFolder(); }
    QString contentPath(const CloudFile& f) const { return QUrl(f.url).path().mid(1); }
    int contentRequests(const CloudFile& f);
    // What a row holds: path, sync state of its link, thumbnail, update
    // date and update status.
    QVariantList rowOf(int id) const;
    QString signUp(const QString& email);

    UserLibrary m_lib;
    QxTest::LocalCloud m_cloud;
    QString m_user;
    int m_nextId = 100;
};

QString TestDownload::signUp(const QString& email)
{
    const QJsonObject data = CloudCalls::registerAndLogin(m_cloud, email, str("Secret-123"), str("tester"));
    return data.value(QStringLiteral("qxId")).toString();
}

void TestDownload::initTestCase()
{
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    m_user = signUp(str("downloads@mail.test"));
    QVERIFY(!m_user.isEmpty());
    QVERIFY(m_lib.setUp(m_user));
    QVERIFY(m_cloud.configureInstall(m_lib.installFolder()));
    QVERIFY(Helper::ReadNetConfIni());
    NetHelper::setTransferTimeout(kWait);
    m_lib.clearRows();

    const QList<QStringList> folders = {
        {"dA", "Alpha", kRoot}, {"dB", "Beta", "dA"}, {"dK", "Keep", kRoot}, {"c1", "C1", "c2"},
        {"c2", "C2", "c1"},     {"h1", "..", kRoot},  {"h2", "a/b", kRoot},  {"h3", "ok", "h1"},
        {"dM", "Moved", kRoot}, {"dT", "Trashed", kRoot},
    };
    for (const QStringList& f : folders) {
        Folder folder;
        folder.id = f.at(0);
        folder.name = f.at(1);
        folder.parent = f.at(2);
        QVERIFY(LoaderRows::addFolder(m_lib, folder));
    }
}

void TestDownload::cleanup()
{
    m_cloud.clearFailures();
}

TestDownload::CloudFile TestDownload::cloudOnly(const QString& name, const QString& folderId,
                                               const QByteArray& content)
{
    CloudFile f;
    f.id = ++m_nextId;
    f.content = content;
    const auto pushed = m_cloud.postJson(
        str("dataSync/pushFileInfo"),
        QJsonArray{CloudCalls::fileElement(m_user, QString(), QString::number(f.id), folderId, name, str("1"))});
    const QJsonArray valid = pushed.object().value("data").toObject().value("validList").toArray();
    if (valid.isEmpty())
        return {};
    f.cloudId = QString::number(qint64(valid.first().toObject().value("cloudFileId").toDouble()));
    if (!CloudCalls::succeeded(CloudCalls::upload(m_cloud, str("dataSync/uploadFile"), name.toUtf8(), content,
                                                   f.cloudId.toUtf8())))
        return {};
    for (const QJsonValue& v : CloudCalls::pullData(m_cloud, str("pullFileInfo"), m_user)) {
        const QJsonObject o = v.toObject();
        if (QString::number(qint64(o.value("cloudFileId").toDouble())) == f.cloudId)
            f.url = o.value("filePath").toString();
    }
    if (!f.url.startsWith(QLatin1String("https://127.0.0.1:")))
        return {};

    File row;
    row.id = f.id;
    row.name = name;
    row.folderId = folderId;
    row.path = f.url;
    row.cloudId = f.cloudId;
    row.sync = 3;
    row.created = row.updated = kUnchangedDate;
    if (!LoaderRows::addFile(m_lib, row))
        return {};
    return f;
}

int TestDownload::contentRequests(const CloudFile& f)
{
    int n = 0;
    for (const QJsonValue& v : m_cloud.requests(0))
        n += v.toObject().value("path").toString() == contentPath(f) ? 1 : 0;
    return n;
}

QVariantList TestDownload::rowOf(int id) const
{
    const QList<QVariantList> rows = m_lib.rows(
        str("SELECT b.file_path, a.sync_flag, b.file_thumb_base, b.update_date, b.updatestatus "
            "FROM file_info b LEFT JOIN folder_2_file a ON a.file_id = b.id WHERE b.id = ?"),
        {id});
    return rows.value(0);
}

void TestDownload::downloads_data()
{
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("trigger"); // null: left to the default
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("thumbnail");

    QTest::newRow("nested folder, default trigger")
        << "dB" << "pic.png" << QString() << "/My Folder/Alpha/Beta/pic.png" << true;
    QTest::newRow("root folder, right click")
        << "qx0000000" << "root.txt" << "right_click" << "/My Folder/root.txt" << false;
    QTest::newRow("folder without a row, external")
        << "gone" << "lost.png" << "external" << "/My Folder/lost.png" << true;
    QTest::newRow("cyclic parents end the walk")
        << "c1" << "cyc.txt" << "double_click" << "/My Folder/C2/C1/cyc.txt" << false;
}

void TestDownload::downloads()
{
    QFETCH(QString, folderId);
    QFETCH(QString, name);
    QFETCH(QString, trigger);
    QFETCH(QString, stored);
    QFETCH(bool, thumbnail);

    const CloudFile f = cloudOnly(name, folderId, thumbnail ? pngBytes() : QByteArray("plain text\n"));
    QVERIFY(f.id);

    FileDatebaseThread loader;
    QSignalSpy done(&loader, &FileDatebaseThread::signalFileDownloaded);
    const QString fileId = QString::number(f.id);
    if (trigger.isNull())
        loader.slotDownLoadFile(folderId, f.cloudId, fileId, name, f.url);
    else
        loader.slotDownLoadFile(folderId, f.cloudId, fileId, name, f.url, trigger);
    QVERIFY(done.wait(kWait));

    const QString target = userFolder() + stored;
    QCOMPARE(done.first(), (QVariantList{fileId, target, folderId, f.cloudId,
                                         trigger.isNull() ? str("double_click") : trigger}));
    QCOMPARE(QxTest::readFile(target), f.content);

    const QVariantList row = rowOf(f.id);
    QCOMPARE(row.value(0).toString(), stored);
    QCOMPARE(row.value(1).toInt(), 0);
    if (thumbnail) {
        QImage picture;
        QVERIFY(picture.loadFromData(QByteArray::fromBase64(row.value(2).toByteArray()), "PNG"));
        QVERIFY(picture.width() <= 200 && picture.height() <= 200);
    } else {
        QCOMPARE(row.value(2).toString(), QString());
    }
    QVERIFY(row.value(3).toString() != kUnchangedDate);
    QCOMPARE(row.value(4).toInt(), 0);
}

void TestDownload::failures_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::newRow("empty body") << QJsonObject{{"mode", "empty"}};
    QTest::newRow("HTTP 500") << QJsonObject{{"mode", "http"}, {"httpStatus", 500}};
    QTest::newRow("HTTP 404") << QJsonObject{{"mode", "http"}, {"httpStatus", 404}};
    QTest::newRow("connection dropped") << QJsonObject{{"mode", "drop"}, {"count", -1}};
}

void TestDownload::failures()
{
    QFETCH(QJsonObject, rule);
    const CloudFile bad = cloudOnly(str("bad.png"), str("dA"), pngBytes());
    const CloudFile good = cloudOnly(str("good.txt"), str("dA"), "fine\n");
    QVERIFY(bad.id && good.id);
    const QVariantList before = rowOf(bad.id);
    rule.insert("path", contentPath(bad));
    QVERIFY(m_cloud.fail(rule));

    FileDatebaseThread loader;
    QSignalSpy done(&loader, &FileDatebaseThread::signalFileDownloaded);
    QSignalSpy failed(&loader, &FileDatebaseThread::signalFileDownloadFailed);
    loader.slotDownLoadFile(str("dA"), bad.cloudId, QString::number(bad.id), str("bad.png"), bad.url);
    // Downloads run in order: once the second is in, the first is over.
    loader.slotDownLoadFile(str("dA"), good.cloudId, QString::number(good.id), str("good.txt"), good.url);
    QVERIFY(done.wait(kWait));
    QCoreApplication::processEvents();

    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().value(0).toString(), QString::number(good.id));
    // The one that failed says so: whoever waits for it need not wait on.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().value(0).toString(), QString::number(bad.id));
    QVERIFY(contentRequests(bad) >= 1);
    QVERIFY(!QFileInfo::exists(userFolder() + str("/My Folder/Alpha/bad.png")));
    QCOMPARE(rowOf(bad.id), before);
}

void TestDownload::hostileNames_data()
{
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QString>("name");
    QTest::newRow("file name climbs up") << "qx0000000" << "../../evil.txt";
    QTest::newRow("file name is ..") << "qx0000000" << "..";
    QTest::newRow("file name holds a slash") << "dA" << "sub/evil.txt";
    QTest::newRow("file name holds a backslash") << "dA" << "back\\evil.txt";
    QTest::newRow("folder named ..") << "h1" << "evil.txt";
    QTest::newRow("folder name holds a slash") << "h2" << "evil.txt";
    QTest::newRow("parent folder named ..") << "h3" << "evil.txt";
}

void TestDownload::hostileNames()
{
    QFETCH(QString, folderId);
    QFETCH(QString, name);
    const CloudFile hostile = cloudOnly(str("evil.txt"), folderId, "payload\n");
    const CloudFile good = cloudOnly(str("control.txt"), str("dA"), "fine\n");
    QVERIFY(hostile.id && good.id);
    const QVariantList before = rowOf(hostile.id);

    FileDatebaseThread loader;
    QSignalSpy done(&loader, &FileDatebaseThread::signalFileDownloaded);
    QSignalSpy failed(&loader, &FileDatebaseThread::signalFileDownloadFailed);
    loader.slotDownLoadFile(folderId, hostile.cloudId, QString::number(hostile.id), name, hostile.url);
    loader.slotDownLoadFile(str("dA"), good.cloudId, QString::number(good.id), str("control.txt"), good.url);
    QVERIFY(done.wait(kWait));
    QCoreApplication::processEvents();

    QCOMPARE(done.size(), 1);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().value(0).toString(), QString::number(hostile.id));
    QCOMPARE(contentRequests(hostile), 0);
    QCOMPARE(rowOf(hostile.id), before);
    QDirIterator it(m_lib.root(), {str("evil.txt")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
}

void TestDownload::otherFileAtTarget_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ownedByRow");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("keptName"); // where the content that was there is afterwards
    QTest::addColumn<int>("updateBefore"); // the downloaded record's update status
    QTest::newRow("a file in the bin keeps its content")
        << "report.pdf" << true << "report-1.pdf" << "report.pdf" << 0;
    QTest::newRow("the number goes before the last dot")
        << "my.holiday.png" << true << "my.holiday-1.png" << "my.holiday.png" << 0;
    // An older copy a pull left behind, or a file put there by hand: kept,
    // beside the download, which keeps the name of its record.
    QTest::newRow("a file no row owns is kept beside") << "stray.txt" << false << "stray.txt" << "stray-1.txt" << 0;
    // Its new name is a change of its own, which the thumbnail now goes with.
    QTest::newRow("a record with only a thumbnail waiting")
        << "shot.png" << true << "shot-1.png" << "shot.png" << int(UpdateStatus::ThumbnailMade);
}

void TestDownload::otherFileAtTarget()
{
    QFETCH(QString, name);
    QFETCH(bool, ownedByRow);
    QFETCH(QString, storedName);
    QFETCH(QString, keptName);
    QFETCH(int, updateBefore);

    const QString existing = userFolder() + str("/My Folder/Keep/") + name;
    QVERIFY(QxTest::writeFile(existing, "local content\n"));
    if (ownedByRow) {
        File trashed;
        trashed.id = ++m_nextId;
        trashed.name = name;
        trashed.folderId = str("dK");
        trashed.path = str("/My Folder/Keep/") + name;
        trashed.linkStatus = 1;
        QVERIFY(LoaderRows::addFile(m_lib, trashed));
    }
    const CloudFile f = cloudOnly(name, str("dK"), "cloud content\n");
    QVERIFY(f.id);
    QVERIFY(m_lib.exec("UPDATE file_info SET updatestatus = ? WHERE id = ?", {updateBefore, f.id}));

    FileDatebaseThread loader;
    QSignalSpy done(&loader, &FileDatebaseThread::signalFileDownloaded);
    loader.slotDownLoadFile(str("dK"), f.cloudId, QString::number(f.id), name, f.url);
    QVERIFY(done.wait(kWait));

    const QString stored = str("/My Folder/Keep/") + storedName;
    QCOMPARE(done.first().value(1).toString(), userFolder() + stored);
    QCOMPARE(rowOf(f.id).value(0).toString(), stored);
    QCOMPARE(QxTest::readFile(userFolder() + stored), f.content);
    // The row is named after the file it points to; a new name waits for the push.
    const QVariantList named = m_lib.rows(str("SELECT file_name, updatestatus FROM file_info WHERE id = ?"), {f.id})
                                   .value(0);
    QCOMPARE(named.value(0).toString(), storedName);
    QCOMPARE(named.value(1).toInt(), storedName == name ? updateBefore : 2);
    QCOMPARE(QxTest::readFile(userFolder() + str("/My Folder/Keep/") + keptName), QByteArray("local content\n"));
}

void TestDownload::changedWhileDownloading_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folderId");   // where the file is when it is asked for
    QTest::addColumn<QString>("change");     // what happens to its record while the bytes come
    QTest::addColumn<QString>("landedIn");   // the folder it lands in; empty: nothing is placed
    QTest::addColumn<QString>("landedName"); // the name it lands under, and its record's name then
    QTest::addColumn<int>("updateStatus");   // the record's then

    QTest::newRow("plain download") << "plain.txt" << "dA" << "" << "dA" << "plain.txt" << 0;
    QTest::newRow("renamed") << "before.txt" << "dA" << "rename" << "dA" << "renamed before.txt" << 2;
    QTest::newRow("renamed, another file took its old name")
        << "taken.txt" << "dA" << "rename, take the old name" << "dA" << "renamed taken.txt" << 2;
    QTest::newRow("renamed to a name a file no record knows holds")
        << "clash.txt" << "dA" << "rename onto a stray file" << "dA" << "renamed clash.txt" << 2;
    QTest::newRow("moved to another folder") << "moving.txt" << "dA" << "move" << "dM" << "moving.txt" << 0;
    QTest::newRow("moved to the bin") << "binned.txt" << "dA" << "bin" << "" << "binned.txt" << 0;
    QTest::newRow("its folder moved to the bin") << "inside.txt" << "dT" << "bin the folder" << "" << "inside.txt" << 0;
    QTest::newRow("deleted completely") << "deleted.txt" << "dA" << "delete" << "" << "deleted.txt" << 0;
    QTest::newRow("record removed") << "removed.txt" << "dA" << "remove" << "" << "" << 0;
    QTest::newRow("new content in the cloud") << "newer.txt" << "dA" << "new address" << "" << "newer.txt" << 0;
}

// The record decides where a file goes when its bytes are in, not when it
// was asked for: the stand-in holds the bytes while the record changes.
// Nothing at a name is ever replaced, the user's rename stays, and a file
// put away meanwhile gets nothing placed.
void TestDownload::changedWhileDownloading()
{
    QFETCH(QString, name);
    QFETCH(QString, folderId);
    QFETCH(QString, change);
    QFETCH(QString, landedIn);
    QFETCH(QString, landedName);
    QFETCH(int, updateStatus);

    const QMap<QString, QString> folderPaths{{"dA", "/My Folder/Alpha/"}, {"dM", "/My Folder/Moved/"},
                                             {"dT", "/My Folder/Trashed/"}};
    const CloudFile f = cloudOnly(name, folderId, "cloud content of " + name.toUtf8());
    QVERIFY(f.id);
    const QString id = QString::number(f.id);
    QVERIFY(m_cloud.fail(QJsonObject{{"mode", "hold"}, {"path", contentPath(f)}}));

    FileDatebaseThread loader;
    QSignalSpy done(&loader, &FileDatebaseThread::signalFileDownloaded);
    QSignalSpy failed(&loader, &FileDatebaseThread::signalFileDownloadFailed);
    loader.slotDownLoadFile(folderId, f.cloudId, id, name, f.url);
    QTRY_VERIFY_WITH_TIMEOUT(contentRequests(f) == 1, kWait);

    const QString renamed = QStringLiteral("renamed ") + name;
    QString otherPath; // a file of someone else's, which must stay as it is
    if (change.startsWith("rename"))
        QVERIFY(m_lib.exec("UPDATE file_info SET file_name = ?, updatestatus = 2 WHERE id = ?", {renamed, f.id}));
    if (change == "rename, take the old name") {
        otherPath = folderPaths.value(folderId) + name;
        File other;
        other.id = ++m_nextId;
        other.name = name;
        other.folderId = folderId;
        other.path = otherPath;
        QVERIFY(LoaderRows::addFile(m_lib, other));
    } else if (change == "rename onto a stray file") {
        otherPath = folderPaths.value(folderId) + renamed;
    }
    if (!otherPath.isEmpty())
        QVERIFY(QxTest::writeFile(userFolder() + otherPath, "someone else's\n"));
    if (change == "move")
        QVERIFY(m_lib.exec("UPDATE folder_2_file SET folder_id = 'dM', updatestatus = 2 WHERE file_id = ?", {f.id}));
    if (change == "bin")
        QVERIFY(m_lib.exec("UPDATE folder_2_file SET status = 1, updatestatus = 3 WHERE file_id = ?", {f.id}));
    if (change == "bin the folder")
        QVERIFY(m_lib.exec("UPDATE folder_info SET status = 1, updatestatus = 3 WHERE id = ?", {folderId}));
    if (change == "delete")
        QVERIFY(m_lib.exec("UPDATE folder_2_file SET status = 2, updatestatus = 3 WHERE file_id = ?", {f.id}));
    if (change == "remove") {
        QVERIFY(m_lib.exec("DELETE FROM folder_2_file WHERE file_id = ?", {f.id}));
        QVERIFY(m_lib.exec("DELETE FROM file_info WHERE id = ?", {f.id}));
    }
    if (change == "new address")
        QVERIFY(m_lib.exec("UPDATE file_info SET file_path = ? WHERE id = ?", {f.url + "0", f.id}));
    const QVariantList before = rowOf(f.id);
    QVERIFY(m_cloud.clearFailures());
    QTRY_VERIFY_WITH_TIMEOUT(done.size() + failed.size() > 0, kWait);
    QCoreApplication::processEvents();

    // The stray file no record knows is kept beside, under a free name.
    if (change == "rename onto a stray file")
        otherPath = folderPaths.value(folderId) + str("renamed clash-1.txt");
    if (!otherPath.isEmpty())
        QCOMPARE(QxTest::readFile(userFolder() + otherPath), QByteArray("someone else's\n"));
    const QVariantList record =
        m_lib.rows(str("SELECT file_name, updatestatus FROM file_info WHERE id = ?"), {f.id}).value(0);
    QCOMPARE(record.value(0).toString(), landedName);
    if (landedIn.isEmpty()) {
        QCOMPARE(done.size(), 0);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().value(0).toString(), id);
        QCOMPARE(rowOf(f.id), before);
        QDirIterator left(userFolder() + str("/My Folder"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (left.hasNext())
            QVERIFY2(QxTest::readFile(left.next()) != f.content, qPrintable(left.filePath()));
        return;
    }
    const QString stored = folderPaths.value(landedIn) + landedName;
    QCOMPARE(failed.size(), 0);
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first(), (QVariantList{id, userFolder() + stored, landedIn, f.cloudId, str("double_click")}));
    QCOMPARE(QxTest::readFile(userFolder() + stored), f.content);
    const QVariantList row = rowOf(f.id);
    QCOMPARE(row.value(0).toString(), stored);
    QCOMPARE(row.value(1).toInt(), 0);
    QCOMPARE(record.value(1).toInt(), updateStatus);
}

void TestDownload::placementNeverReplaces_data()
{
    QTest::addColumn<QString>("written"); // "unnamed", "hidden" (a file system without unnamed
                                          // files) or "elsewhere" (another file system than the name's)
    QTest::addColumn<QString>("there");   // what is at the name already
    for (const char* written : {"unnamed", "hidden", "elsewhere"}) {
        for (const char* there : {"nothing", "a file", "a link that leads nowhere", "a folder"})
            QTest::addRow("%s, %s there", written, there) << str(written) << str(there);
    }
}

// The bytes of a download take their name in one step: whatever is at the
// name, even what a look just before would have missed, stays. Until then
// no listing of the folder shows them, and nothing of them is left behind.
void TestDownload::placementNeverReplaces()
{
    QFETCH(QString, written);
    QFETCH(QString, there);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString targetDir = dir.path();
    std::unique_ptr<QTemporaryDir> otherSystem;
    if (written == "elsewhere") {
        if (QStorageInfo(QStringLiteral("/dev/shm")).device() == QStorageInfo(dir.path()).device())
            QSKIP("no second file system at /dev/shm");
        otherSystem.reset(new QTemporaryDir(str("/dev/shm/qx-placement-XXXXXX")));
        QVERIFY(otherSystem->isValid());
        targetDir = otherSystem->path();
    }
    const QString target = targetDir + str("/report.pdf");
    IncomingFile::Ptr bytes = IncomingFile::create(dir.path(), written != "hidden");
    QVERIFY(bytes);
    QCOMPARE(bytes->file().write("downloaded"), qint64(10));
    QVERIFY(bytes->finish());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    if (there == "a file")
        QVERIFY(QxTest::writeFile(target, "the user's"));
    if (there == "a link that leads nowhere")
        QVERIFY(QFile::link(targetDir + str("/nowhere"), target));
    if (there == "a folder")
        QVERIFY(QDir().mkpath(target));
    const IncomingFile::Placed placed = bytes->placeAt(target);
    bytes.reset();
    if (there == "nothing") {
        QVERIFY(placed == IncomingFile::Placed::Yes);
        QCOMPARE(QxTest::readFile(target), QByteArray("downloaded"));
    } else {
        QVERIFY(placed == IncomingFile::Placed::NameTaken);
    }
    if (there == "a file")
        QCOMPARE(QxTest::readFile(target), QByteArray("the user's"));
    if (there == "a link that leads nowhere")
        QCOMPARE(QFileInfo(target).symLinkTarget(), targetDir + str("/nowhere"));
    if (there == "a folder")
        QVERIFY(QFileInfo(target).isDir());
    const QStringList expected = written == "elsewhere" ? QStringList() : QStringList{str("report.pdf")};
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             expected);
}

void TestDownload::leftoversRemoved_data()
{
    QTest::addColumn<QString>("where"); // below the user's folder
    // What is there: "file", "held elsewhere" (a file another copy of the
    // program writes), "download" (a download under way in this one, written
    // in the folder where), "link", "folder" or "another user's" file.
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("removed");

    const QString part = str("/.download-0123456789abcdef0123456789abcdef.part");
    const QString docs = str("My Folder/My Documents");
    const QString answer = str(".replies/quorlix-reply-Ab12Cd");
    QTest::newRow("download a crash left") << docs + part << "file" << true;
    QTest::newRow("download a crash left deep in the library") << str("My Folder/A/B/C") + part << "file" << true;
    QTest::newRow("signature download a crash left") << str("Sign") + part << "file" << true;
    QTest::newRow("answer a crash left") << answer << "file" << true;
    QTest::newRow("download under way") << docs << "download" << false;
    QTest::newRow("download another copy writes") << docs + part << "held elsewhere" << false;
    QTest::newRow("answer another copy receives") << answer << "held elsewhere" << false;
    QTest::newRow("user's file of a like name") << docs + str("/.download-notes.part") << "file" << false;
    QTest::newRow("user's file of a like name without the dot")
        << docs + str("/download-0123456789abcdef0123456789abcdef.part") << "file" << false;
    QTest::newRow("user's file named like an answer") << docs + str("/quorlix-reply-Ab12Cd") << "file" << false;
    QTest::newRow("link of a download's name") << docs + part << "link" << false;
    QTest::newRow("folder of a download's name") << docs + part << "folder" << false;
    QTest::newRow("another user's file of a download's name") << docs + part << "another user's" << false;
}

// What a crash left of downloads and of answers kept in files goes at the
// next start; what is still written, by a download of this program or by
// another running copy, stays, and so does everything that is not ours.
void TestDownload::leftoversRemoved()
{
    QFETCH(QString, where);
    QFETCH(QString, what);
    QFETCH(bool, removed);
    QTemporaryDir user;
    QVERIFY(user.isValid());
    const QString path = user.path() + QLatin1Char('/') + where;
    const QByteArray content("what was written");
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    auto sweep = [&user] {
        return NetHelper::removeLeftoverReplies(user.path() + str("/.replies"))
            + IncomingFile::removeLeftovers(user.path());
    };

    QString there = path;
    IncomingFile::Ptr bytes;
    QxTest::HeldElsewhere holder;
    if (what == "file" || what == "held elsewhere" || what == "another user's")
        QVERIFY(QxTest::writeFile(path, content));
    if (what == "held elsewhere")
        QVERIFY(holder.hold(path));
    if (what == "another user's") {
        if (::geteuid() != 0)
            QSKIP("Only root can make a file of another user.");
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
    if (what == "link") {
        QVERIFY(QxTest::writeFile(user.path() + str("/mine.pdf"), content));
        QVERIFY(QFile::link(user.path() + str("/mine.pdf"), path));
    }
    if (what == "folder")
        QVERIFY(QDir().mkpath(path));
    if (what == "download") {
        QVERIFY(QDir().mkpath(path));
        bytes = IncomingFile::create(path, false);
        QVERIFY(bytes);
        QCOMPARE(bytes->file().write(content), qint64(content.size()));
        QVERIFY(bytes->finish());
        const QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(names.size(), 1);
        QVERIFY(IncomingFile::isHiddenName(names.first()));
        there = path + QLatin1Char('/') + names.first();
    }

    QCOMPARE(sweep(), removed ? 1 : 0);
    QCOMPARE(QFileInfo::exists(there) || QFileInfo(there).isSymLink(), !removed);
    if (!removed && (what == "file" || what == "held elsewhere" || what == "download"))
        QCOMPARE(QxTest::readFile(there), content);
    if (what == "link")
        QCOMPARE(QxTest::readFile(user.path() + str("/mine.pdf")), content);
    if (what == "folder")
        QVERIFY(QFileInfo(there).isDir());
    // Once let go, what the other copy wrote is a leftover like any other;
    // the download of this program goes by itself.
    if (what == "held elsewhere") {
        QCOMPARE(holder.release(), QString());
        QCOMPARE(sweep(), 1);
        QVERIFY(!QFileInfo::exists(there));
    }
    if (what == "download") {
        bytes.reset();
        QCOMPARE(QDir(path).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// The walk for leftovers ends once asked (the program is closing) and
// removes nothing more; started again, it does the whole job.
void TestDownload::leftoverWalkEndsWhenAsked()
{
    QTemporaryDir user;
    QVERIFY(user.isValid());
    const QStringList leftovers = {
        user.path() + str("/My Folder/.download-00000000000000000000000000000001.part"),
        user.path() + str("/My Folder/A/.download-00000000000000000000000000000002.part"),
        user.path() + str("/Sign/.download-00000000000000000000000000000003.part"),
    };
    for (const QString& path : leftovers)
        QVERIFY(QxTest::writeFile(path, "left"));
    std::atomic<bool> stop{true};
    QCOMPARE(IncomingFile::removeLeftovers(user.path(), &stop), 0);
    for (const QString& path : leftovers)
        QVERIFY(QFileInfo::exists(path));
    stop = false;
    QCOMPARE(IncomingFile::removeLeftovers(user.path(), &stop), leftovers.size());
    for (const QString& path : leftovers)
        QVERIFY(!QFileInfo::exists(path));
}

void TestDownload::onlyCloudAddressesFetched_data()
{
    // How the file's real address is bent; the cloud is https://127.0.0.1:<port>.
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("portShift");
    QTest::addColumn<QString>("userInfo");
    QTest::newRow("plain http") << "http" << "127.0.0.1" << 0 << "";
    QTest::newRow("another host") << "https" << "localhost" << 0 << "";
    QTest::newRow("another port") << "https" << "127.0.0.1" << 1 << "";
    QTest::newRow("credentials in the address") << "https" << "127.0.0.1" << 0 << "user:pw";
    QTest::newRow("a local file") << "file" << "" << 0 << "";
}

void TestDownload::onlyCloudAddressesFetched()
{
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(int, portShift);
    QFETCH(QString, userInfo);
    const CloudFile foreign = cloudOnly(str("foreign.txt"), str("dA"), "elsewhere\n");
    const CloudFile good = cloudOnly(str("fetched.txt"), str("dA"), "fine\n");
    QVERIFY(foreign.id && good.id);
    QUrl bent(foreign.url);
    bent.setScheme(scheme);
    bent.setHost(host);
    bent.setPort(host.isEmpty() ? -1 : bent.port() + portShift);
    bent.setUserInfo(userInfo);
    const QVariantList before = rowOf(foreign.id);

    FileDatebaseThread loader;
    QSignalSpy done(&loader, &FileDatebaseThread::signalFileDownloaded);
    loader.slotDownLoadFile(str("dA"), foreign.cloudId, QString::number(foreign.id), str("foreign.txt"),
                            bent.toString());
    loader.slotDownLoadFile(str("dA"), good.cloudId, QString::number(good.id), str("fetched.txt"), good.url);
    QVERIFY(done.wait(kWait));
    QCoreApplication::processEvents();

    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().value(0).toString(), QString::number(good.id));
    QCOMPARE(contentRequests(foreign), 0);
    QCOMPARE(rowOf(foreign.id), before);
    QVERIFY(!QFileInfo::exists(userFolder() + str("/My Folder/Alpha/foreign.txt")));
}

// A download whose bytes keep coming says so now and then (whoever waits
// for it knows it is alive however long it takes), fails nothing, and
// leaves nothing behind once given up.
void TestDownload::longDownloadSaysItIsMoving()
{
    const CloudFile big = cloudOnly(str("big.bin"), str("dA"), "start\n");
    QVERIFY(big.id);
    const QVariantList before = rowOf(big.id);
    QVERIFY(m_cloud.fail(QJsonObject{{"mode", "endless"}, {"path", contentPath(big)}}));

    FileDatebaseThread loader;
    QSignalSpy active(&loader, &FileDatebaseThread::signalDownloadActive);
    QSignalSpy done(&loader, &FileDatebaseThread::signalFileDownloaded);
    QSignalSpy failed(&loader, &FileDatebaseThread::signalFileDownloadFailed);
    loader.slotDownLoadFile(str("dA"), big.cloudId, QString::number(big.id), str("big.bin"), big.url);
    // Once as it starts, then at most once a second while bytes arrive.
    QTRY_VERIFY_WITH_TIMEOUT(active.count() >= 3, kWait);
    for (const QList<QVariant>& said : active)
        QCOMPARE(said.value(0).toString(), QString::number(big.id));
    loader.stop();
    QCoreApplication::processEvents();
    QCOMPARE(done.size(), 0);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(rowOf(big.id), before);
    QDirIterator left(userFolder() + str("/My Folder/Alpha"), {str("big.bin*")}, QDir::Files | QDir::Hidden);
    QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));
}

// Stopped while its download hangs, the loader gives that download up after
// its grace time and drops the task queued behind it.
void TestDownload::stopGivesUpHungDownload()
{
    const CloudFile hung = cloudOnly(str("hung.txt"), str("dA"), "slow\n");
    const CloudFile queued = cloudOnly(str("queued.txt"), str("dA"), "queued\n");
    QVERIFY(hung.id && queued.id);
    const QVariantList before = rowOf(hung.id);
    QVERIFY(m_cloud.fail(QJsonObject{{"mode", "hang"}, {"path", contentPath(hung)}}));

    FileDatebaseThread loader;
    QSignalSpy done(&loader, &FileDatebaseThread::signalFileDownloaded);
    QSignalSpy failed(&loader, &FileDatebaseThread::signalFileDownloadFailed);
    loader.slotDownLoadFile(str("dA"), hung.cloudId, QString::number(hung.id), str("hung.txt"), hung.url);
    loader.slotDownLoadFile(str("dA"), queued.cloudId, QString::number(queued.id), str("queued.txt"), queued.url);
    QTRY_VERIFY_WITH_TIMEOUT(contentRequests(hung) == 1, kWait);

    QElapsedTimer clock;
    clock.start();
    loader.stop();
    // A bound against a frozen GUI thread, not a speed requirement.
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    QCoreApplication::processEvents();

    QCOMPARE(done.size(), 0);
    // Given up by its owner: nobody is told of a failure.
    QCOMPARE(failed.size(), 0);
    QVERIFY(!QFileInfo::exists(userFolder() + str("/My Folder/Alpha/hung.txt")));
    QCOMPARE(rowOf(hung.id), before);
    QCOMPARE(contentRequests(queued), 0);
    QVERIFY(!QFileInfo::exists(userFolder() + str("/My Folder/Alpha/queued.txt")));
}

// A download under way when the worker is told to stop is carried to its
// end; the task queued behind it is dropped. The stand-in holds the answer
// until the stop has been given, so the order never depends on timing.
void TestDownload::stopFinishesDownloadInFlight()
{
    const CloudFile slow = cloudOnly(str("slow.txt"), str("dA"), "slow\n");
    const CloudFile queued = cloudOnly(str("later.txt"), str("dA"), "queued\n");
    QVERIFY(slow.id && queued.id);
    QVERIFY(m_cloud.fail(QJsonObject{{"mode", "hold"}, {"path", contentPath(slow)}}));
    const QString slowTarget = userFolder() + str("/My Folder/Alpha/slow.txt");
    const QString queuedTarget = userFolder() + str("/My Folder/Alpha/later.txt");

    auto* worker = new DownloadFileThread;
    QSignalSpy downloaded(worker, &DownloadFileThread::signalDownloaded);
    FileData first;
    first.fileId = QString::number(slow.id);
    first.cloudFileId = slow.cloudId;
    FileData second;
    second.fileId = QString::number(queued.id);
    second.cloudFileId = queued.cloudId;
    worker->addFile(first, slow.url, slowTarget, str("double_click"));
    worker->addFile(second, queued.url, queuedTarget, str("double_click"));
    QTRY_VERIFY_WITH_TIMEOUT(contentRequests(slow) == 1, kWait);

    worker->stop();
    QVERIFY(m_cloud.clearFailures()); // the held answer goes out now
    QVERIFY(worker->wait(kWait));

    QCOMPARE(downloaded.size(), 1);
    QCOMPARE(downloaded.first().value(0).toString(), QString::number(slow.id));
    QCOMPARE(QxTest::readFile(slowTarget), slow.content);
    QCOMPARE(contentRequests(queued), 0);
    QVERIFY(!QFileInfo::exists(queuedTarget));
    delete worker;
}

QTEST_MAIN(TestDownload)
#include "tst_download.moc"
