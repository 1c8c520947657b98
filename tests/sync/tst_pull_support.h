/*
 * Signs accounts up on the cloud, fills their libraries by direct posts, runs a whole pull and
 * turns the result into text by which two clients can be compared. The account comes first, since
 * its user id goes into the records CloudLibrary pushes and into useClient, which points the
 * settings at a root before the user is opened there. PullDriver then goes from stage to stage:
 * the end signal of one sends the request of the next, until the synchroniser's loop announces the
 * end of the pass. Afterwards picture reads rows and files, and the write counter tells whether a
 * repeated pull touched the tables.
 */
#pragma once

// What the pull tests share: an account and a library on the stand-in made
// through its own API (the way another client would push them), clients
// with data roots of their own, a driver that runs one pull pass the way the
// main window chains its stages, and a comparable picture of a client.

#include "core/helper.h"
#include "core/nethelper.h"
#include "core/syshelper.h"
#include "sync/sysnthread.h"
#include "tests/library/userlibrary.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"
#include "tests/sync/watchlooks.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace PullTest {

// Milliseconds that one pass may take before pull gives up on it.
constexpr int kWait = 30000;
// One fixed creation date for all records, so that dates never make two pictures differ.
const QString kDate = QStringLiteral("2024-05-06 07:08:09");
const QString kRoot = QStringLiteral("qx0000000");

// Opens an account the way the registration page does; returns its user id.
inline QString signUp(QxTest::LocalCloud& cloud, const QString& email)
{
    // The address goes into a query string, where a plus sign or an ampersand would otherwise
    // change its meaning.
    const QString voucher = QString::fromLatin1(QUrl::toPercentEncoding(email));
    cloud.get(QStringLiteral("user/getCode?voucher=%1&type=0").arg(voucher));
    const QString code = cloud.verificationCode(email);
    // Both values go in through one arg call: an encoded plus sign is "%2B", which a second,
    // chained call would take for the placeholder %2.
    const QString token =
        cloud.get(QStringLiteral("user/checkCode?voucher=%1&authCode=%2&type=0").arg(voucher, code))
            .object().value("data").toObject().value("token").toString();
    // Registration needs the token that checkCode gave for the code. No step is checked here; a
    // login reply without data yields an empty string, so a failed sign-up shows as an empty user
    // id.
    cloud.postJson(QStringLiteral("user/register"), QJsonObject{{"account", email}, {"password", "Secret-123"},
                                                                {"token", token}, {"nickName", "puller"}});
    return cloud.postJson(QStringLiteral("user/login"),
                          QJsonObject{{"account", email}, {"password", "Secret-123"}, {"loginType", 0}})
        .object().value("data").toObject().value("qxId").toString();
}

// A square of one colour as PNG bytes. Another colour or side length gives other content, which is
// how tests tell two images apart.
inline QByteArray png(const QColor& color, int side = 12)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A second client pushing into the cloud library of one account.
class CloudLibrary
{
public:
    // Keeps a reference to the cloud, which therefore has to outlive this object. Give another
    // device id to push as one more device of the same account.
    CloudLibrary(QxTest::LocalCloud& cloud, const QString& qxId, const QString& deviceId = QStringLiteral("seed-device"))
        : m_cloud(cloud), m_qxId(qxId), m_deviceId(deviceId) {}

    QString qxId() const { return m_qxId; }

    // Pushes a list of one folder under an id the caller chooses, so later calls can name it as
    // parent. True only if the reply's status is true.
    bool folder(const QString& id, const QString& name, const QString& parent, int status = 0)
    {
        return ok(m_cloud.postJson(QStringLiteral("dataSync/pushFolderInfo"),
                                   QJsonArray{ident({{"localFolderId", id}, {"folderName", name},
                                                     {"localParentId", parent}, {"status", status},
                                                     {"createDate", kDate}})}));
    }

    // One file record linked into each of folders; returns its cloud id (0 on failure).
    qint64 file(const QString& name, const QStringList& folders, const QString& path, int status = 0,
                const QString& thumbnail = QStringLiteral("dGh1bWI="))
    {
        // The empty cloud id presents the record as new, and a fresh local id keeps it apart from
        // earlier files even if the name is the same.
        return pushFile(QString(), QString::number(++m_localIds), name, folders, path, status, thumbnail, "2.5");
    }

    // The record of a file pushed before, sent again the way its device sends
    // a change: the same cloud id with the values given.
    bool change(qint64 cloudId, const QString& name, const QString& folder, const QString& path,
                const QString& size)
    {
        // A refused push comes back as 0, which equals no real cloud id, so the comparison covers
        // failure as well as an answer for some other file.
        return pushFile(QString::number(cloudId), QString::number(++m_localIds), name, {folder}, path, 0,
                        QStringLiteral("dGh1bWI="), size) == cloudId;
    }

    bool upload(qint64 cloudId, const QByteArray& bytes, const QString& name)
    {
        // Here the params part is the bare decimal cloud id, not a JSON object as in sign.
        return ok(multipart(QStringLiteral("dataSync/uploadFile"), name, bytes, QByteArray::number(cloudId)));
    }

    qint64 recent(qint64 cloudFileId, int status)
    {
        // Cloud id 0 asks for a new entry. The file id travels as a double, which holds whole
        // numbers exactly up to 2^53.
        return id(m_cloud.postJson(QStringLiteral("dataSync/pushRecentInfo"),
                                   QJsonArray{ident({{"cloudRecentFileId", 0}, {"localRecentFileId", ++m_localIds},
                                                     {"cloudFileId", double(cloudFileId)}, {"status", status},
                                                     {"createDate", kDate}})}),
                  "cloudRecentFileId");
    }

    qint64 recycle(const QString& folderId, qint64 cloudFileId, int type, int status = 0)
    {
        // The tests describe a folder entry with type 0 and file id 0, and a file entry with type
        // 1 and the file's cloud id.
        return id(m_cloud.postJson(QStringLiteral("dataSync/pushRecycleInfo"),
                                   QJsonArray{ident({{"cloudDeleteFileId", 0}, {"localDeleteFileId", ++m_localIds},
                                                     {"localFolderId", folderId}, {"cloudFileId", double(cloudFileId)},
                                                     {"type", type}, {"status", status}, {"createDate", kDate}})}),
                  "cloudDeleteFileId");
    }

    qint64 sign(const QByteArray& image)
    {
        const QJsonObject params = ident({{"localSignId", ++m_localIds}, {"createDate", kDate}});
        const QxTest::LocalCloud::Reply reply = multipart(QStringLiteral("dataSync/pushSignInfo"), QStringLiteral("sign.png"),
                                                          image, QJsonDocument(params).toJson());
        // This reply carries a single object as data, not a list, so the id helper does not fit. A
        // missing id reads as 0.
        return qint64(reply.object().value("data").toObject().value("cloudSignId").toDouble());
    }

    bool deleteSign(qint64 cloudSignId)
    {
        return ok(m_cloud.postJson(QStringLiteral("dataSync/deleteSignInfo"),
                                   QJsonArray{ident({{"cloudSignId", double(cloudSignId)}})}));
    }

private:
    qint64 pushFile(const QString& cloudId, const QString& localId, const QString& name, const QStringList& folders,
                    const QString& path, int status, const QString& thumbnail, const QString& size)
    {
        // One item per folder, all with the same local and cloud id, so the items describe one
        // file with several links. An empty folder list sends an empty array.
        QJsonArray items;
        for (const QString& folder : folders) {
            // The suffix is whatever follows the last dot, in capitals: "report.v2.pdf" gives
            // "PDF", while a name without a dot gives the whole name.
            items.append(ident({{"cloudFileId", cloudId}, {"localFileId", localId}, {"localFolderId", folder},
                                {"fileThumbBase", thumbnail}, {"fileName", name}, {"filePath", path},
                                {"fileSize", size}, {"fileSuffix", name.section('.', -1).toUpper()},
                                {"fileMd5", ""}, {"status", status}, {"createDate", kDate}}));
        }
        const QJsonObject data =
            m_cloud.postJson(QStringLiteral("dataSync/pushFileInfo"), items).object().value("data").toObject();
        // All items belong to one file, so the first accepted one is enough to learn its cloud id.
        // If none was accepted the result is 0.
        const QJsonArray valid = data.value("validList").toArray();
        return valid.isEmpty() ? 0 : qint64(valid.first().toObject().value("cloudFileId").toDouble());
    }
    // Works on its own copy of the object and stamps account and device on it, replacing values
    // already there under those keys.
    QJsonObject ident(QJsonObject o) const
    {
        o.insert("qxId", m_qxId);
        o.insert("deviceId", m_deviceId);
        return o;
    }
    // A reply that is not an object, or whose status is missing or not a boolean, counts as
    // failure.
    static bool ok(const QxTest::LocalCloud::Reply& r) { return r.object().value("status").toBool(); }
    static qint64 id(const QxTest::LocalCloud::Reply& r, const char* key)
    {
        const QJsonArray data = r.object().value("data").toArray();
        return data.isEmpty() ? 0 : qint64(data.first().toObject().value(QLatin1String(key)).toDouble());
    }
    // Builds the form by hand: the file part, then the params part, then the closing boundary with
    // two more dashes. The blank line after each part's headers is required, and the bytes must
    // not contain the boundary text.
    QxTest::LocalCloud::Reply multipart(const QString& path, const QString& fileName, const QByteArray& bytes,
                                        const QByteArray& params)
    {
        const QByteArray boundary = "pulltest-boundary-7f3a";
        QByteArray body;
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName.toUtf8()
            + "\"\r\n\r\n" + bytes + "\r\n";
        body += "--" + boundary + "\r\nContent-Type: text/plain\r\nContent-Disposition: form-data; name=\"params\"\r\n\r\n"
            + params + "\r\n--" + boundary + "--\r\n";
        return m_cloud.post(path, body, "multipart/form-data; boundary=" + boundary);
    }

    QxTest::LocalCloud& m_cloud;
    QString m_qxId;
    QString m_deviceId;
    // One counter for files, recent entries, bin entries and signs; it is raised before use, so
    // the first id is 1. Each object counts for itself, so two objects with the same account and
    // device id would hand out the same ids.
    int m_localIds = 0;
};

// Signs the user in on a client of its own: a data root of its own below
// root, with the user's settings and an empty library there.
inline bool useClient(UserLibrary& lib, const QString& root, const QString& userId)
{
    QDir().mkpath(root);
    // The user is opened only if the new location was written; otherwise the library would be
    // opened in the root of the client used before.
    return Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"), root) && lib.switchUser(userId);
}

// Runs pull passes the way the main window chains the stages, and records
// the signals in the order they came.
class PullDriver
{
public:
    PullDriver()
        : m_sync(std::make_unique<SysnThread>())
    {
        SysnThread* s = m_sync.get();
        // Records the name before it sends the next request, so the list keeps the order of
        // arrival. The synchroniser is the context object, hence the lambda runs in the thread
        // that created it even when the signal comes from its loop, and m_signals stays in one
        // thread.
        auto chain = [this, s](void (SysnThread::*signal)(), const char* name, void (*next)()) {
            QObject::connect(s, signal, s, [this, name, next] {
                m_signals << QLatin1String(name);
                next();
            });
        };
        chain(&SysnThread::signalSysnToolManagerEnd, "tools", &Helper::GetFoldersInfo);
        chain(&SysnThread::signalSysnFolderEnd, "folders", &Helper::GetFilesInfo);
        chain(&SysnThread::signalSysnFileEnd, "files", &Helper::GetRecentInfo);
        chain(&SysnThread::signalSysnRectentEnd, "recent", &Helper::GetRecycleInfo);
        chain(&SysnThread::signalSysnDeleteEnd, "recycle", &Helper::GetSignInfo);
        chain(&SysnThread::signalSysnSignEnd, "signs", &Helper::GetUserInfo);
        // The end of the pass starts nothing further; it comes from the synchroniser's loop and
        // not from a reply of the chain.
        QObject::connect(s, &SysnThread::signalSysnEnd, s, [this] { m_signals << QStringLiteral("end"); });
        m_sync->start();
    }
    ~PullDriver()
    {
        // The loop has to be told to leave before it is waited for, since destroying a QThread
        // that still runs aborts the program.
        m_sync->stop();
        m_sync->wait(3000);
    }

    SysnThread* sync() const { return m_sync.get(); }
    QStringList signalsSeen() const { return m_signals; }

    // One pass; true once it has ended. The watch loop looks once more
    // afterwards, so a second, unexpected end shows up too.
    bool pull()
    {
        // An "end" left over from the pass before would satisfy the wait at once.
        m_signals.clear();
        // Has to precede the first request: an idle synchroniser writes a reply but announces no
        // stage end, and the chain would stop after the tools.
        m_sync->setStart();
        Helper::GetToolsInfo();
        // Waits with the event loop running, which the replies and the signals from the other
        // thread need to get through.
        const bool ended = QTest::qWaitFor([this] { return m_signals.contains(QStringLiteral("end")); }, kWait);
        // The look is the first operand so that it happens even when the pass did not end in time.
        return SyncTest::watchLoopHasLooked(*m_sync) && ended;
    }

    static QStringList fullPass()
    {
        return {"tools", "folders", "files", "recent", "recycle", "signs", "end"};
    }

private:
    std::unique_ptr<SysnThread> m_sync;
    QStringList m_signals;
};

// Everything a pull leaves in a client, one sorted line per row or file, with
// local row ids replaced by what they stand for.
inline QStringList picture(const UserLibrary& lib)
{
    QStringList lines;
    auto add = [&](const QString& prefix, const QString& sql) {
        for (const QVariantList& row : lib.rows(sql)) {
            QStringList cells;
            // NULL is spelled out so that a missing value differs from an empty text.
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            lines << prefix + cells.join(QLatin1Char('|'));
        }
    };
    add("folder|", "SELECT id, folder_name, parent_id, status, sync_flag, cloud_folder_id, updatestatus FROM folder_info");
    // A file with two links gives two lines, and one without a link still gives a line with NULL
    // for the link's columns. Of the thumbnail only the length is shown.
    add("file|", "SELECT b.cloud_file_id, b.file_name, b.file_size, b.file_suffix, b.create_date, b.file_path, "
                 "length(b.file_thumb_base), b.updatestatus, a.folder_id, a.status, a.sync_flag, a.updatestatus "
                 "FROM file_info b LEFT JOIN folder_2_file a ON a.file_id = b.id");
    // Entries name their file by its cloud id, as local row ids differ between clients. An entry
    // whose file has no row shows NULL.
    add("recent|", "SELECT f.cloud_file_id, r.status, r.create_date, r.cloud_recent_file_id, r.updatestatus "
                   "FROM recent_file_view r LEFT JOIN file_info f ON f.id = r.file_id");
    add("bin|", "SELECT d.folder_id, f.cloud_file_id, d.type, d.status, d.create_date, d.cloud_delete_file_id, "
                "d.updatestatus FROM delete_file_view d LEFT JOIN file_info f ON f.id = d.file_id");
    add("sign|", "SELECT cloud_sign_id, sign_image_path, status, create_date, updatestatus FROM sign_info");
    // Hidden files are listed too, so something left behind by an unfinished download would show.
    for (const char* folder : {"/My Folder", "/Sign"}) {
        QDirIterator it(lib.userFolder() + QLatin1String(folder), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            // The user folder is cut off the path, so clients with different roots can be equal,
            // and a digest stands for the content.
            lines << QStringLiteral("disk|") + it.filePath().mid(lib.userFolder().size()) + QLatin1Char('|')
                    + QString::fromLatin1(QCryptographicHash::hash(QxTest::readFile(it.filePath()),
                                                                   QCryptographicHash::Md5).toHex());
        }
    }
    // Neither the queries nor the directory walk promise an order.
    lines.sort();
    return lines;
}

// Counts every write into the tables a second, unchanged pull must leave alone.
inline bool countWrites(const UserLibrary& lib)
{
    // The counter needs its single row before any trigger fires, because the triggers only update
    // it. Calling this again sets the count back to 0 and leaves existing triggers as they are.
    bool ok = lib.exec("CREATE TABLE IF NOT EXISTS test_writes (n INTEGER)") && lib.exec("DELETE FROM test_writes")
        && lib.exec("INSERT INTO test_writes VALUES (0)");
    for (const char* table : {"folder_info", "file_info", "folder_2_file", "recent_file_view", "sign_info"}) {
        for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
            // Five tables and three operations make fifteen triggers. SQLite fires them per row,
            // so one UPDATE that touches three rows adds 3; after a failure the remaining ones are
            // not created.
            ok = ok
                && lib.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS test_%1_%2 AFTER %2 ON %1 BEGIN "
                                           "UPDATE test_writes SET n = n + 1; END")
                                .arg(QLatin1String(table), QLatin1String(op)));
        }
    }
    return ok;
}

// Rows written since countWrites last ran. An UPDATE that sets a row to the values it already had
// counts as well.
inline int writesCounted(const UserLibrary& lib)
{
    return lib.scalar("SELECT n FROM test_writes").toInt();
}

} // namespace PullTest
