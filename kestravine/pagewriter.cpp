#include "kestravine/pagewriter.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's file creation mask. Read from the kernel's account of the
// process, since umask() can only be read by setting it, which would race
// with the other threads that create files meanwhile.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    return 022; // the usual mask, where the kernel does not say
}

} // namespace

namespace PageWriter {

QString suffixFor(const QImage& page)
{
    return page.depth() == 1 ? QStringLiteral(".png") : QStringLiteral(".jpg");
}

QString defaultBase(const QDateTime& when)
{
    return QStringLiteral("Scan ") + when.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
}

bool isWritableFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    return info.isDir() && ::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK | X_OK) == 0;
}

EncodedPage store(const QString& folder, const QString& suffix, const FileWriter& write)
{
    EncodedPage out;
    out.folder = folder;
    out.suffix = suffix;
    std::unique_ptr<QTemporaryFile> temp;
    // One that a clean-up removed between its making and the hold is left
    // for another; three in a row mean the folder is not the place.
    for (int attempt = 0; attempt < 3 && !out.hold; ++attempt) {
        if (temp)
            temp->setAutoRemove(false); // its name is not its own any more
        temp = std::make_unique<QTemporaryFile>(QDir(folder).filePath(PartFiles::nameTemplate()));
        if (!temp->open()) {
            out.error = temp->errorString();
            return out;
        }
        // Named now (the toolkit may make it without a name until asked
        // for one), so that what holds it is the file under that name.
        const QString name = temp->fileName();
        out.hold = PartFiles::hold(temp->handle(), name);
    }
    if (!out.hold) {
        temp->setAutoRemove(false);
        out.error = QStringLiteral("the temporary files of the page were removed as they were made");
        return out;
    }
    // The bytes and the length must be on disk before the page gets its
    // name (a crash then never leaves a short page under it); the file's
    // times need not be, so fdatasync rather than fsync.
    if (!write(temp.get(), &out.error) || !temp->flush() || ::fdatasync(temp->handle()) != 0) {
        if (out.error.isEmpty())
            out.error = temp->errorString();
        // The temporary file goes with `temp`, while it is still held.
        temp.reset();
        out.hold.reset();
        return out;
    }
    temp->setAutoRemove(false);
    out.tempPath = temp->fileName();
    return out;
}

EncodedPage encode(const QImage& page, const QString& folder, int quality)
{
    const QString suffix = suffixFor(page);
    return store(folder, suffix, [&](QIODevice* file, QString* error) {
        QImageWriter writer(file, suffix == QLatin1String(".png") ? "png" : "jpg");
        if (suffix == QLatin1String(".jpg"))
            writer.setQuality(quality);
        if (writer.write(page))
            return true;
        if (writer.error() != QImageWriter::UnknownError)
            *error = writer.errorString();
        return false;
    });
}

bool isPlainName(const QString& text)
{
    return !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\')) && !text.contains(QChar(0))
           && !text.contains(QLatin1String(".."));
}

QString publish(const EncodedPage& page, const QString& base, QString* error)
{
    if (page.tempPath.isEmpty()) {
        *error = page.error;
        return QString();
    }
    const QByteArray from = QFile::encodeName(page.tempPath);
    if (!isPlainName(base)) {
        *error = QStringLiteral("the page name %1 leads out of the folder").arg(base);
        ::unlink(from.constData());
        return QString();
    }
    // The temporary file was made for the owner alone; the page is a file
    // like any other the user makes.
    ::fchmodat(AT_FDCWD, from.constData(), 0666 & ~currentUmask(), 0);
    const QString stem = base.isEmpty() ? defaultBase(QDateTime::currentDateTime()) : base;
    QString published;
    for (int n = 1; n < 100000 && published.isEmpty(); ++n) {
        const QString path = QDir(page.folder).filePath(
            QStringLiteral("%1-%2%3").arg(stem).arg(n, 3, 10, QLatin1Char('0')).arg(page.suffix));
        // link() refuses an existing name, which rename() would replace.
        if (::link(from.constData(), QFile::encodeName(path).constData()) == 0) {
            published = path;
        } else if (errno != EEXIST) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
    }
    if (published.isEmpty() && error->isEmpty())
        *error = QStringLiteral("no free file name");
    ::unlink(from.constData());
    return published;
}

} // namespace PageWriter
