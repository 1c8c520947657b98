// Free file names inside a folder, and the completion list of the search
// field.
#include "core/helper.h"

#include "core/commonfunc.h"
#include "core/pictures.h"
#include "library/filerows.h"
#include "library/libraryconnection.h"
#include "library/records.h"

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>

namespace {

// The parts a numbered name keeps: the text before the first "." and the
// text after the last one. The middle of "a.b.c" takes no part.
QString baseOf(const QString& name)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

QString suffixOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot + 1) : QString();
}

// Roles of the file browser's items that the completer fills.
enum CompleterRole {
    RoleFileId = Qt::UserRole + 2,
    RoleCloudFileId,
    RoleFolderId,
    RoleFileName,
    RoleCreateDate,
    RoleUpdateDate,
    RoleFileSize,
    RoleFileSuffix,
    RoleFilePath,
    RoleStatus = Qt::UserRole + 12,
    RoleThumbPending = Qt::UserRole + 14,
    RoleThumbLoaded,
};

} // namespace

QList<FileData> Helper::Select_LikeFileNameByFolderID(const QString& folderId, const QString& fileName)
{
    QList<FileData> files;
    LibraryConnection db;
    // Everything that could clash: "report.pdf", "report-2.pdf", "Report-10.PDF".
    // Files in the bin still hold their names; files deleted completely do not.
    const QString pattern = baseOf(fileName) + QStringLiteral("%.") + suffixOf(fileName);
    if (!db.helper().exec(QStringLiteral("SELECT %1 FROM folder_2_file a JOIN file_info b ON b.id = a.file_id "
                                         "WHERE a.folder_id = ? AND a.status <> ? AND b.file_name LIKE ?;")
                              .arg(FileRows::fileColumns()),
                          {folderId, 2, pattern}))
        return files;

    QSqlQuery rows = *db.query();
    while (rows.next()) {
        FileData file;
        FileRows::fileFromRow(rows, file);
        files.append(file);
    }
    return files;
}

// The wanted name when it is free, else the first free number: report.pdf,
// report-1.pdf and report-3.pdf taken give report-2.pdf.
QString Helper::ProcessSameFileName(const QList<FileData>& existing, const QString& fileName)
{
    const bool taken = std::any_of(existing.cbegin(), existing.cend(),
                                   [&fileName](const FileData& file) { return file.fileName == fileName; });
    if (!taken)
        return fileName;

    const QString base = baseOf(fileName);
    const QString suffix = suffixOf(fileName);
    const QRegularExpression numbered(QStringLiteral("^%1-(\\d+)\\.%2$")
                                          .arg(QRegularExpression::escape(base),
                                               QRegularExpression::escape(suffix)));
    QSet<int> numbers;
    for (const FileData& file : existing) {
        const QRegularExpressionMatch match = numbered.match(file.fileName);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const int n = match.captured(1).toInt(&ok, 10);
        if (ok && n >= 1)
            numbers.insert(n);
    }
    int n = 1;
    while (numbers.contains(n))
        ++n;
    return base + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + suffix;
}

QStandardItemModel* Helper::SelectAllFileFromDBToQCompleter()
{
    auto* model = new QStandardItemModel();
    LibraryConnection db(QStringLiteral("pic"));
    // Rebuilt at the end of every round, right after the pull's writes have
    // emptied this connection's cache: read from the table, every thumbnail
    // of the library would be read again for the names.
    if (!db.exec(QStringLiteral("SELECT b.id, b.cloud_file_id, folder_2_file.folder_id, "
                                "b.file_name, b.create_date, b.update_date, "
                                "b.file_size, b.file_suffix, b.file_path "
                                "FROM %1 INNER JOIN folder_2_file "
                                "ON folder_2_file.file_id = b.id WHERE folder_2_file.status = ?;")
                     .arg(FileRows::source(db.helper())),
                 {0}))
        return model;

    model->clear();
    const int side = CommonFunc::sizeScale(192);
    const QSize iconSize(side, side);
    // One insertion for the whole list: views attached later see one
    // change instead of one per file.
    QList<QStandardItem*> items;
    // Files of one type share one icon object, however many there are.
    QHash<QString, QIcon> icons;
    QSqlQuery rows = *db.query();
    while (rows.next()) {
        const QString name = LibraryConnection::toText(rows.value(3));
        auto* item = new QStandardItem(name);
        item->setData(LibraryConnection::toText(rows.value(0)), RoleFileId);
        item->setData(LibraryConnection::toText(rows.value(1)), RoleCloudFileId);
        item->setData(LibraryConnection::toText(rows.value(2)), RoleFolderId);
        item->setData(name, RoleFileName);
        item->setData(LibraryConnection::toText(rows.value(4)), RoleCreateDate);
        item->setData(LibraryConnection::toText(rows.value(5)), RoleUpdateDate);
        item->setData(LibraryConnection::toText(rows.value(6)), RoleFileSize);
        item->setData(LibraryConnection::toText(rows.value(7)), RoleFileSuffix);
        item->setData(LibraryConnection::toText(rows.value(8)), RoleFilePath);
        item->setData(0, RoleStatus);
        item->setData(1, RoleThumbPending);
        item->setData(0, RoleThumbLoaded);
        const QString iconKey = FileTypeIcons::cacheKey(name, iconSize);
        auto icon = icons.constFind(iconKey);
        if (icon == icons.constEnd()) {
            QPixmap picture;
            CommonFunc::picIconScale(picture, name, iconSize);
            icon = icons.insert(iconKey, QIcon(picture));
        }
        item->setIcon(*icon);
        items.append(item);
    }
    if (!items.isEmpty())
        model->appendColumn(items);
    return model;
}
