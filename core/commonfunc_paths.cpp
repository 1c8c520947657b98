// Install folder, standard locations and the file dialogs.
#include "core/commonfunc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace {

// Guards softPathOverride: the getter and the setter below both hold it while touching the string,
// so they can be called from different threads.
QMutex overrideMutex;
QString softPathOverride;

QString writableLocation(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

} // namespace

QString CommonFunc::getTheSoftPath()
{
    {
        QMutexLocker lock(&overrideMutex);
        // An empty override counts as none, so setting an empty path brings back the folder
        // derived from the executable.
        if (!softPathOverride.isEmpty())
            return softPathOverride;
    }
    // On a desktop that packs programs into bundles the executable sits in
    // Name.app/Contents/MacOS below the install folder; strip that part. Here
    // the executable lies directly in the install folder and nothing matches.
    QString folder = QCoreApplication::applicationDirPath();
    const QString bundle = QStringLiteral("/") + QCoreApplication::applicationName()
        + QStringLiteral(".app/Contents/MacOS");
    // With the application name Foo, "/opt/Foo.app/Contents/MacOS" becomes "/opt". The match needs
    // the bundle to carry exactly the application name; otherwise the path stays whole.
    folder.remove(bundle, Qt::CaseSensitive);
    return folder;
}

void CommonFunc::setTheSoftPathOverride(const QString& path)
{
    QMutexLocker lock(&overrideMutex);
    softPathOverride = path;
}

QString CommonFunc::getDesktopLocation()
{
    return writableLocation(QStandardPaths::DesktopLocation);
}

QString CommonFunc::getDocumentsLocation()
{
    return writableLocation(QStandardPaths::DocumentsLocation);
}

QString CommonFunc::getDownloadLocation()
{
    return writableLocation(QStandardPaths::DownloadLocation);
}

void CommonFunc::getSoftPath(QString& out, const QString& /*name*/)
{
    out = QString();
}

QString CommonFunc::defaultOpenFilter()
{
    return QStringLiteral(
        "all (*.png *.bmp *.jpg *.jpeg *.tif *.tiff *.pdf *.txt *.xlsx *.xls *.docx *.doc *.pptx *.ppt);;"
        "Images (*.png) ;;Images (*.bmp) ;;Images (*.jpg) ;;Images (*.jpeg) ;;Images (*.tif) ;;"
        "Images (*.tiff) ;;Files (*.pdf) ;;Files (*.txt) ;;Files (*.xlsx) ;;Files (*.xls) ;;"
        "Files (*.docx) ;;Files (*.doc) ;;Files (*.pptx) ;;Files (*.ppt) ");
}

// Falls back from the wanted folder to the desktop and then to the home folder. A path to a file
// fails the isDir test and falls back too.
QString CommonFunc::dialogStartFolder(const QString& wanted)
{
    if (!wanted.isEmpty() && QFileInfo(wanted).isDir())
        return wanted;
    const QString desktop = getDesktopLocation();
    return QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

void CommonFunc::selectPath(QString& path, const QString& title)
{
    path = dialogStartFolder(path);
    // Cancelling the dialog returns an empty string, which replaces the start folder held in path.
    path = QFileDialog::getExistingDirectory(nullptr, title, path, QFileDialog::DontUseCustomDirectoryIcons);
}

void CommonFunc::selectFiles(QStringList& files, QString& dir, const QString& title, const QString& filter)
{
    // The caller gets back the folder the dialog started in, not the one the user browsed to;
    // files is empty after a cancel.
    dir = dialogStartFolder(dir);
    const QString filters = filter.isEmpty() ? defaultOpenFilter() : filter;
    files = QFileDialog::getOpenFileNames(nullptr, title, dir, filters, nullptr,
                                          QFileDialog::DontUseCustomDirectoryIcons);
}

void CommonFunc::saveFile(QString& path, const QString& title, const QString& suffix)
{
    // A file name without a folder that is there starts in the usual one.
    const QFileInfo wanted(path);
    if (path.isEmpty())
        path = dialogStartFolder();
    else if (!wanted.absoluteDir().exists())
        path = dialogStartFolder() + QLatin1Char('/') + wanted.fileName();
    path = QFileDialog::getSaveFileName(nullptr, title, path, QStringLiteral("Files(*.%1)").arg(suffix));
}

bool CommonFunc::createDir(const QString& path)
{
    if (QFileInfo::exists(path))
        return true;
    // mkpath creates missing parent folders as well, which copyFile needs for a nested target.
    return QDir().mkpath(path);
}

QString CommonFunc::getFileDir(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QString last = path.split(QLatin1Char('/')).last();
    // The extra 1 drops the slash: "/a/b.txt" gives 8 - 5 - 1 = 2, hence "/a". A bare "b.txt"
    // gives -1 and comes back unchanged, which copyFile tests for; "/b.txt" gives 0, an empty
    // string.
    const int count = path.size() - last.size() - 1;
    return count < 0 ? path : path.left(count);
}
