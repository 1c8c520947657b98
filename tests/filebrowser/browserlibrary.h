#pragma once

// A signed-in user's library for the folder panel and the file pane: the
// built-in folders, user folders two and three levels deep, files with and
// without stored thumbnails, a cloud-only file, an unsynced file, an empty
// folder, and a recently opened file.

#include "sync/fileitemrole.h"
#include "tests/library/userlibrary.h"
#include "tests/sync/loaderrows.h"

#include <QBuffer>
#include <QColor>
#include <QTranslator>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>

namespace BrowserLibrary {

// The first row of a view model whose name is `name`.
inline QStandardItem* rowNamed(const QStandardItemModel* model, const QString& name)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->item(row, 0)->data(ROLE_NAME).toString() == name)
            return model->item(row, 0);
    }
    return nullptr;
}


inline LoaderRows::Folder folder(const QString& id, const QString& name, const QString& parent,
                                 const QString& created = QStringLiteral("2024-01-01 00:00:00"))
{
    LoaderRows::Folder f;
    f.id = id;
    f.name = name;
    f.parent = parent;
    f.created = created;
    return f;
}

// Base64 JPEG text of a small picture in the given colour.
inline QByteArray thumbnail(const QColor& colour, QSize size = QSize(240, 180))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(QStringLiteral("#F3F6F9")));
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(12, 12), size - QSize(24, 24)), colour);
    painter.fillRect(QRect(24, 24, size.width() / 2, 10), Qt::white);
    painter.fillRect(QRect(24, 44, size.width() / 3, 8), QColor(255, 255, 255, 180));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes.toBase64();
}

struct Ids {
    QString invoices = QStringLiteral("qxInvoices");      // in My Documents
    QString quarter = QStringLiteral("qxQuarter1");       // in Invoices: three levels down
    QString holiday = QStringLiteral("qxHoliday");        // a user folder right under My Folder
    QString emptyFolder = QStringLiteral("qxEmptyOne");   // in My Scans, nothing in it
    int cloudOnly = 0;
    int unsynced = 0;
};

// Writes the fixture rows; `files` plain files more go into My Documents.
inline bool fill(const UserLibrary& lib, Ids& ids, int files = 12)
{
    using LoaderRows::File;
    bool ok = LoaderRows::addFolder(lib, folder(ids.invoices, QStringLiteral("Invoices"), QStringLiteral("qx0000001")))
        && LoaderRows::addFolder(lib, folder(ids.quarter, QStringLiteral("Quarter 1"), ids.invoices))
        && LoaderRows::addFolder(lib, folder(ids.holiday, QStringLiteral("Holiday photos"), QStringLiteral("qx0000000"),
                                             QStringLiteral("2999-01-01 00:00:00")))
        && LoaderRows::addFolder(lib, folder(ids.emptyFolder, QStringLiteral("Nothing here"), QStringLiteral("qx0000003")));
    const QColor colours[] = {QColor("#5B8DEF"), QColor("#F2994A"), QColor("#27AE60"), QColor("#9B51E0"),
                              QColor("#EB5757"), QColor("#2D9CDB")};
    const char* const names[] = {"Contract draft.pdf", "Team photo.jpg", "Budget 2024.xlsx", "Scan 0001.png",
                                 "Meeting notes.docx", "Floor plan.png"};
    int id = 1;
    for (int i = 0; ok && i < files; ++i, ++id) {
        File f;
        f.id = id;
        f.name = i < 6 ? QString::fromLatin1(names[i]) : QStringLiteral("Page %1.jpg").arg(i + 1, 3, 10, QLatin1Char('0'));
        f.folderId = QStringLiteral("qx0000001");
        f.path = QStringLiteral("/My Folder/My Documents/") + f.name;
        f.size = QStringLiteral("%1").arg(120 + i * 37);
        f.created = QStringLiteral("2024-03-%1 10:00:00").arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        f.thumbnail = thumbnail(colours[i % 6]);
        f.cloudId = QString::number(9000 + i);
        ok = LoaderRows::addFile(lib, f);
    }
    File cloud;
    cloud.id = ids.cloudOnly = id++;
    cloud.name = QStringLiteral("Only in the cloud.pdf");
    cloud.folderId = QStringLiteral("qx0000001");
    cloud.path = QStringLiteral("https://127.0.0.1/files/only.pdf");
    cloud.cloudId = QStringLiteral("8800");
    cloud.sync = 3;
    File pending;
    pending.id = ids.unsynced = id++;
    pending.name = QStringLiteral("Not uploaded yet.txt");
    pending.folderId = QStringLiteral("qx0000001");
    pending.path = QStringLiteral("/My Folder/My Documents/Not uploaded yet.txt");
    pending.sync = 1;
    pending.updateStatus = 1;
    File inInvoices;
    inInvoices.id = id++;
    inInvoices.name = QStringLiteral("Invoice 17.pdf");
    inInvoices.folderId = ids.invoices;
    inInvoices.path = QStringLiteral("/My Folder/My Documents/Invoices/Invoice 17.pdf");
    inInvoices.thumbnail = thumbnail(QColor("#56CCF2"));
    File binned;
    binned.id = id++;
    binned.name = QStringLiteral("Old draft.docx");
    binned.folderId = QStringLiteral("qx0000002");
    binned.path = QStringLiteral("/My Folder/My Books/Old draft.docx");
    binned.linkStatus = 1;
    ok = ok && LoaderRows::addFile(lib, cloud) && LoaderRows::addFile(lib, pending)
        && LoaderRows::addFile(lib, inInvoices) && LoaderRows::addFile(lib, binned)
        && lib.exec(QStringLiteral("INSERT INTO delete_file_view (folder_id,file_id,type,status,create_date,updatestatus)"
                                   " VALUES ('qx0000002',?,1,0,'2024-04-01 09:00:00',0)"),
                    {binned.id})
        && lib.exec(QStringLiteral("INSERT INTO recent_file_view (file_id,status,create_date,updatestatus)"
                                   " VALUES (2,0,'2024-04-02 08:00:00',0)"));
    return ok;
}

// What the screenshot tests share once the library is set up: the suite's
// font in the install folder, the application style, the Chinese texts
// ready to install, and the folder for the pictures.
inline bool prepareShots(const UserLibrary& lib, QTranslator& chinese, const QString& shotDir)
{
    QDir().mkpath(lib.installFolder() + QStringLiteral("/fonts"));
    QFile::link(QxTest::stageDir() + QStringLiteral("/fonts/SourceHanSansCN-Regular.ttf"),
                lib.installFolder() + QStringLiteral("/fonts/SourceHanSansCN-Regular.ttf"));
    return Helper::InitQSS() && chinese.load(QxTest::stageDir() + QStringLiteral("/CN.qm"))
        && QDir().mkpath(shotDir);
}

} // namespace BrowserLibrary
