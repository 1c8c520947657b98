#pragma once

// An account whose library of 2,000 files in nested folders was pushed to
// the stand-in by another device: mixed kinds, Chinese names, thumbnails on
// two of three images, some files opened lately and some deleted. Shared by
// the browsing test and the browsing bench.

#include "tests/localcloud/cloudcalls.h"
#include "tests/support/localcloud.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace BigAccount {

const QString kPassword = QStringLiteral("Browse-2000");
const QString kMyFolder = QStringLiteral("qx0000000");
const QString kDocuments = QStringLiteral("qx0000001");
const QString kBig = QStringLiteral("qxBig");
const QColor kThumbColor(0xD0, 0x20, 0x30);

// The folders the other device made. "qxDeep" is a third level: the tree
// does not list it, its parent's view does.
struct Folder
{
    const char* id;
    const char* name;
    const char* parent;
    int files;
};
const Folder kFolders[] = {
    {"qxBig", "大文件夹 Big", "qx0000001", 1200},
    {"qxProj", "项目 Projects", "qx0000000", 200},
    {"qxDraft", "草稿 Drafts", "qxProj", 150},
    {"qxArch", "归档 2024", "qxProj", 100},
    {"qxDeep", "深层 Deep", "qxDraft", 50},
    {"qxEmpty", "空文件夹", "qx0000000", 0},
};
constexpr int kDocumentsFiles = 300; // with the folders above: 2,000 live files
constexpr int kDeleted = 5;          // in qxArch, in the recycle bin
constexpr int kRecent = 12;          // Recent shows the ten opened last

// True for a file name of this library that was pushed with a thumbnail:
// "<word> <tag>-<nnnn>.<kind>", images whose number is not a multiple of 3.
inline bool hasThumbnail(const QString& name)
{
    const bool image = name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".jpg"));
    return image && name.section('-', -1).section('.', 0, 0).toInt() % 3 != 0;
}

// A plain picture in the format the file's suffix names, as the devices
// store thumbnails.
inline QString thumbnail(const QString& suffix)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(kThumbColor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, suffix == QLatin1String("jpg") ? "JPEG" : "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// True when a painted pixel is the thumbnail's colour (JPEG shifts it a little).
inline bool isThumbColor(QRgb pixel)
{
    return qAbs(qRed(pixel) - kThumbColor.red()) < 12 && qAbs(qGreen(pixel) - kThumbColor.green()) < 12
           && qAbs(qBlue(pixel) - kThumbColor.blue()) < 12;
}

// One second apart, so the order of creation is known.
inline QString dateAt(int n)
{
    return QDateTime(QDate(2024, 3, 1), QTime(8, 0)).addSecs(n).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

struct Library
{
    QString account;
    QString qxId;
    QStringList live; // every live file name
    QString error;
};

// Registers `account` and pushes the library into it.
inline Library seed(QxTest::LocalCloud& cloud, const QString& account)
{
    Library lib;
    lib.account = account;
    lib.qxId = CloudCalls::registerAndLogin(cloud, account, kPassword, QStringLiteral("browser"))
                   .value(QStringLiteral("qxId")).toString();
    if (lib.qxId.isEmpty() || !cloud.setQuota(lib.qxId, qint64(10) << 30)) {
        lib.error = QStringLiteral("no account");
        return lib;
    }
    const auto ident = [&lib](QJsonObject o) {
        o.insert("qxId", lib.qxId);
        o.insert("deviceId", "seed-device");
        return o;
    };
    const auto accepted = [](const QxTest::LocalCloud::Reply& r) { return r.object().value("status").toBool(); };

    QJsonArray folders;
    int clock = 0;
    for (const Folder& f : kFolders) {
        folders.append(ident({{"localFolderId", f.id}, {"folderName", QString::fromUtf8(f.name)},
                              {"localParentId", f.parent}, {"status", 0}, {"createDate", dateAt(clock++)}}));
    }
    if (!accepted(cloud.postJson(QStringLiteral("dataSync/pushFolderInfo"), folders))) {
        lib.error = QStringLiteral("folders refused");
        return lib;
    }

    struct Plan
    {
        QString folder;
        QString name;
        int status;
    };
    static const char* const kinds[] = {"pdf", "docx", "xlsx", "png", "jpg", "txt"};
    static const char* const words[] = {"报告", "文档", "表格", "照片", "扫描", "笔记"};
    QList<Plan> plans;
    QList<QPair<QString, int>> counts{{kDocuments, kDocumentsFiles}};
    for (const Folder& f : kFolders)
        counts.append({QLatin1String(f.id), f.files});
    for (const auto& c : counts) {
        for (int i = 0; i < c.second; ++i) {
            const int kind = i % 6;
            plans.append({c.first,
                          QStringLiteral("%1 %2-%3.%4")
                              .arg(QString::fromUtf8(words[kind]), c.first.mid(2))
                              .arg(i, 4, 10, QLatin1Char('0'))
                              .arg(QLatin1String(kinds[kind])),
                          0});
        }
    }
    for (int i = 0; i < kDeleted; ++i)
        plans.append({QStringLiteral("qxArch"), QStringLiteral("已删除 %1.pdf").arg(i), 1});

    QHash<int, qint64> cloudIds; // plan index -> cloud id
    const int batch = 250;
    for (int start = 0; start < plans.size(); start += batch) {
        QJsonArray items;
        for (int i = start; i < qMin(start + batch, int(plans.size())); ++i) {
            const Plan& p = plans.at(i);
            const QString suffix = p.name.section('.', -1);
            items.append(ident({{"cloudFileId", ""}, {"localFileId", QString::number(i + 1)},
                                {"localFolderId", p.folder},
                                {"fileThumbBase", hasThumbnail(p.name) ? thumbnail(suffix) : QString()},
                                {"fileName", p.name}, {"filePath", QStringLiteral("/My Folder/") + p.name},
                                {"fileSize", "12.5"}, {"fileSuffix", suffix.toUpper()}, {"fileMd5", ""},
                                {"status", p.status}, {"createDate", dateAt(100 + i)}}));
        }
        const QJsonObject data =
            cloud.postJson(QStringLiteral("dataSync/pushFileInfo"), items).object().value("data").toObject();
        for (const QJsonValue& v : data.value("validList").toArray())
            cloudIds.insert(v.toObject().value("localFileId").toInt() - 1,
                            qint64(v.toObject().value("cloudFileId").toDouble()));
    }
    if (cloudIds.size() != plans.size()) {
        lib.error = QStringLiteral("%1 of %2 files stored").arg(cloudIds.size()).arg(plans.size());
        return lib;
    }
    for (const Plan& p : plans) {
        if (p.status == 0)
            lib.live << p.name;
    }

    QJsonArray recent;
    for (int i = 0; i < kRecent; ++i) {
        recent.append(ident({{"cloudRecentFileId", 0}, {"localRecentFileId", 9000 + i},
                             {"cloudFileId", double(cloudIds.value(i * 7))}, {"status", 0},
                             {"createDate", dateAt(10000 + 60 * i)}}));
    }
    QJsonArray bin;
    for (int i = 0; i < kDeleted; ++i) {
        bin.append(ident({{"cloudDeleteFileId", 0}, {"localDeleteFileId", 9500 + i}, {"localFolderId", "qxArch"},
                          {"cloudFileId", double(cloudIds.value(plans.size() - kDeleted + i))}, {"type", 1},
                          {"status", 0}, {"createDate", dateAt(20000 + i)}}));
    }
    if (!accepted(cloud.postJson(QStringLiteral("dataSync/pushRecentInfo"), recent))
        || !accepted(cloud.postJson(QStringLiteral("dataSync/pushRecycleInfo"), bin)))
        lib.error = QStringLiteral("recent or recycle bin refused");
    return lib;
}

// What each view should show, read from the stand-in's store as a third
// device pulls it: folder id (or "recent", "deleted") -> names. Recent
// lists the ten opened last, newest first.
inline QHash<QString, QStringList> expectedRows(QxTest::LocalCloud& cloud, const QString& qxId)
{
    QHash<QString, QStringList> rows;
    QHash<qint64, QString> nameOfFile;
    const auto cloudId = [](const QJsonObject& o) { return qint64(o.value("cloudFileId").toDouble()); };
    for (const QJsonValue& v : CloudCalls::pullData(cloud, QStringLiteral("pullFolderInfo"), qxId)) {
        const QJsonObject f = v.toObject();
        if (f.value("status").toInt() == 0)
            rows[f.value("localParentId").toString()] << f.value("folderName").toString();
    }
    for (const QJsonValue& v : CloudCalls::pullData(cloud, QStringLiteral("pullFileInfo"), qxId)) {
        const QJsonObject f = v.toObject();
        nameOfFile.insert(cloudId(f), f.value("fileName").toString());
        if (f.value("status").toInt() == 0)
            rows[f.value("localFolderId").toString()] << f.value("fileName").toString();
    }
    QList<QPair<QString, QString>> opened;
    for (const QJsonValue& v : CloudCalls::pullData(cloud, QStringLiteral("pullRecentInfo"), qxId)) {
        const QJsonObject r = v.toObject();
        if (r.value("status").toInt() == 0)
            opened.append({r.value("createDate").toString(), nameOfFile.value(cloudId(r))});
    }
    std::sort(opened.begin(), opened.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (int i = 0; i < qMin(10, int(opened.size())); ++i)
        rows[QStringLiteral("recent")] << opened.at(i).second;
    for (const QJsonValue& v : CloudCalls::pullData(cloud, QStringLiteral("pullRecycleInfo"), qxId)) {
        const QJsonObject d = v.toObject();
        if (d.value("status").toInt() == 0)
            rows[QStringLiteral("deleted")] << nameOfFile.value(cloudId(d));
    }
    return rows;
}

} // namespace BigAccount
