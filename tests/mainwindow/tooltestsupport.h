#pragma once

// Shared by the tool tests: an install folder with the tool programs in the
// Linux layout (stand-ins for the programs the suite does not ship, copies
// of the staged companions), a signed-in user with files in My Documents,
// and what /proc tells about a running tool.

#include "core/helper.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/filewidget.h"
#include "mainwindow/mainwindow.h"
#include "sync/fileitemrole.h"
#include "library/toolcatalogue.h"
#include "tests/library/userlibrary.h"
#include "tests/mainwindow/mainwindowtest.h"
#include "tests/sync/loaderrows.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QColor>
#include <QImage>
#include <QDeadlineTimer>
#include <QProcessEnvironment>

#include <memory>
#include <QtTest>

#include <sys/stat.h>

namespace ToolTest {

const QString kImageTools = QStringLiteral("/Lumograf/Lumograf");
const QString kImageEditor = QStringLiteral("/Facetto/Facetto");
const QString kAssistant = QStringLiteral("/Zuvex/Quorlix_AI");
const QString kTranslation = QStringLiteral("/Verbalune/quorlix_image_translation");
// The two pictures of the library, in colours the windows do not use.
const QColor kFirstColour(0xB4, 0x14, 0x6E);
const QColor kSecondColour(0x7A, 0x9A, 0x01);

inline bool copyFileTo(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile(from).permissions());
}

// The stand-in at install + relative, with its steering files cleared.
inline bool placeStandIn(const QString& install, const QString& relative)
{
    const QString path = install + relative;
    for (const char* side : {".record", ".crash", ".exit", ".stubborn"})
        QFile::remove(path + QLatin1String(side));
    return copyFileTo(QStringLiteral(QX_TOOL_STANDIN), path);
}

// A staged companion's folder copied (not linked) into the install folder:
// stopping earlier copies goes by executable file, and other tests run the
// staged files at the same time.
inline bool copyStagedFolder(const QString& install, const QString& folder)
{
    const QString from = QxTest::stageDir() + QLatin1Char('/') + folder;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    bool ok = it.hasNext();
    while (it.hasNext()) {
        const QString file = it.next();
        ok = copyFileTo(file, install + QLatin1Char('/') + folder + file.mid(from.size())) && ok;
    }
    return ok;
}

inline QString readRecord(const QString& executable)
{
    return QString::fromUtf8(QxTest::readFile(executable + QStringLiteral(".record")));
}

// How a running process was started, read from /proc.
struct ProcInfo {
    QString executable;
    QStringList arguments; // without the program
    QString cwd;
    QString path; // PATH
};

inline ProcInfo procInfo(qint64 pid)
{
    ProcInfo info;
    const QString base = QStringLiteral("/proc/%1/").arg(pid);
    info.executable = QFileInfo(base + QStringLiteral("exe")).symLinkTarget();
    info.cwd = QFileInfo(base + QStringLiteral("cwd")).symLinkTarget();
    QList<QByteArray> args = QxTest::readFile(base + QStringLiteral("cmdline")).split('\0');
    if (!args.isEmpty() && args.last().isEmpty())
        args.removeLast();
    for (int i = 1; i < args.size(); ++i)
        info.arguments << QString::fromLocal8Bit(args.at(i));
    for (const QByteArray& entry : QxTest::readFile(base + QStringLiteral("environ")).split('\0')) {
        if (entry.startsWith("PATH="))
            info.path = QString::fromLocal8Bit(entry.mid(5));
    }
    return info;
}

inline QString canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}

// Signs `userId` in (settings, a fresh database with the tool catalogue)
// and puts real files in My Documents: an image, a PDF, a text file and a
// second image. Returns the files' absolute paths in id order.
inline QStringList prepareUser(const QString& userId, bool* ok)
{
    *ok = false;
    if (!Helper::CreateLastSettingConfIni(userId))
        return {};
    Helper::WriteLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"), userId);
    Helper::ReadDatabaseConfIni(MainWindowTest::userFolder(userId));
    if (!Helper::CreateInitTable())
        return {};
    const UserLibrary lib;
    const QString documents = MainWindowTest::userFolder(userId) + QStringLiteral("/My Folder/My Documents/");
    QDir().mkpath(documents);
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(kFirstColour);
    QImage second(200, 320, QImage::Format_RGB32);
    second.fill(kSecondColour);
    const QString pdf = QStringLiteral("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                                       "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                                       "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                                       "trailer<</Root 1 0 R>>\n%%EOF\n");
    struct Made {
        QString name;
        bool written;
    } made[] = {
        {QStringLiteral("Blue page.png"), image.save(documents + QStringLiteral("Blue page.png"))},
        {QStringLiteral("Report 2024.pdf"), QxTest::writeFile(documents + QStringLiteral("Report 2024.pdf"), pdf.toLatin1())},
        {QStringLiteral("Notes, draft.txt"),
         QxTest::writeFile(documents + QStringLiteral("Notes, draft.txt"), "Quarterly notes: sales rose by 4%.\n")},
        {QStringLiteral("Green page.png"), second.save(documents + QStringLiteral("Green page.png"))},
    };
    QStringList paths;
    int id = 1;
    for (const Made& m : made) {
        LoaderRows::File f;
        f.id = id++;
        f.name = m.name;
        f.folderId = QStringLiteral("qx0000001");
        f.path = QStringLiteral("/My Folder/My Documents/") + m.name;
        f.cloudId = QString::number(7000 + f.id);
        if (!m.written || !LoaderRows::addFile(lib, f))
            return {};
        paths << documents + m.name;
    }
    *ok = true;
    return paths;
}

// The user's main window (offline), shown; null when it does not come up.
inline std::unique_ptr<MainWindow> openWindow(const QString& userId)
{
    std::unique_ptr<MainWindow> window(new MainWindow(userId, LOGIN_OFFLINE, {}, nullptr));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

// Shows My Documents in the pane (bounded wait) and checks exactly the
// files with these ids; false when the rows did not come.
inline bool checkFiles(FileWidget* pane, const QList<int>& ids, int waitMs)
{
    pane->setFolderId(QStringLiteral("qx0000001"), TOOLBAR_MYFOLDER, true);
    QDeadlineTimer deadline(waitMs);
    while (!(pane->isLoaded() && pane->model()->rowCount() >= 4) && !deadline.hasExpired())
        QTest::qWait(50);
    QStandardItemModel* model = pane->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem* item = model->item(row, 0);
        item->setCheckable(true);
        item->setCheckState(ids.contains(item->data(ROLE_ID).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    return model->rowCount() >= 4;
}

// A double click as the window system delivers it: press, release, then a
// double-click event and its release.
inline void doubleClick(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {},
                        QPoint pos = QPoint())
{
    if (pos.isNull())
        pos = widget->rect().center();
    QTest::mousePress(widget, button, modifiers, pos);
    QTest::mouseRelease(widget, button, modifiers, pos);
    QTest::mouseDClick(widget, button, modifiers, pos);
    QTest::mouseRelease(widget, button, modifiers, pos);
}

} // namespace ToolTest
