#include "kestravine/pagewriter.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kJpegQuality = 90;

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

QString write(const QImage& page, const QString& folder, const QString& base, QString* error)
{
    const QString suffix = suffixFor(page);
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".kestravine-XXXXXX.part")));
    if (!temp.open()) {
        *error = temp.errorString();
        return QString();
    }
    QImageWriter writer(&temp, suffix == QLatin1String(".png") ? "png" : "jpg");
    if (suffix == QLatin1String(".jpg"))
        writer.setQuality(kJpegQuality);
    if (!writer.write(page) || !temp.flush() || ::fsync(temp.handle()) != 0) {
        *error = writer.error() != QImageWriter::UnknownError ? writer.errorString() : temp.errorString();
        return QString();
    }

    const QByteArray from = QFile::encodeName(temp.fileName());
    const QString stem = base.isEmpty() ? defaultBase(QDateTime::currentDateTime()) : base;
    for (int n = 1; n < 100000; ++n) {
        const QString path = QDir(folder).filePath(QStringLiteral("%1-%2%3").arg(stem).arg(n, 3, 10, QLatin1Char('0')).arg(suffix));
        // link() refuses an existing name, which rename() would replace.
        if (::link(from.constData(), QFile::encodeName(path).constData()) == 0) {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            return path; // the temporary name goes with `temp`
        }
        if (errno != EEXIST) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return QString();
        }
    }
    *error = QStringLiteral("no free file name");
    return QString();
}

} // namespace PageWriter
