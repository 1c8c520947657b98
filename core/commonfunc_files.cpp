// File and folder operations, free names, size texts, random codes and the
// small text checks of the account pages.
#include "core/commonfunc.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>

namespace {

bool isSameOrBelow(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The canonical path a folder will have once created: its parent must exist.
QString canonicalTarget(const QString& to)
{
    const QFileInfo info(to);
    if (info.exists())
        return info.canonicalFilePath();
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    return parent.isEmpty() ? QString() : parent + QLatin1Char('/') + info.fileName();
}

// `chain` holds the canonical source folders being copied right now, so a
// link back up the tree fails the copy instead of nesting without end. A
// target at or below its own source would grow while being listed.
bool copyTree(const QString& from, const QString& to, bool overwrite, QStringList& chain)
{
    const QString source = QFileInfo(from).canonicalFilePath();
    if (source.isEmpty() || !QFileInfo(source).isDir())
        return false;
    const QString target = canonicalTarget(to);
    if (target.isEmpty())
        return false;
    if (chain.contains(source) || isSameOrBelow(target, source)) {
        qWarning() << "copy would recurse into itself:" << from << to;
        return false;
    }
    if (!QFileInfo::exists(to) && !QDir().mkdir(to))
        return false;

    chain.append(source);
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                           QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString entryTarget = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!copyTree(entry.filePath(), entryTarget, overwrite, chain))
                return false;
            continue;
        }
        if (overwrite && QFileInfo::exists(entryTarget))
            QFile::remove(entryTarget);
        if (!QFile::copy(entry.filePath(), entryTarget))
            return false;
    }
    chain.removeLast();
    return true;
}

bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

const QRegularExpression& phonePattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("1[3-9]\\d{9}")));
    return re;
}

const QRegularExpression& emailPattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9]+([_\\.][A-Za-z0-9]+)*@([A-Za-z0-9\\-]+\\.)+[A-Za-z]{2,6}")));
    return re;
}

// Long enough for any real folder; a path that is still taken after this
// many tries is not worth probing further.
constexpr int maxFreeNameTries = 100000;

} // namespace

bool CommonFunc::renameFolder(const QString& from, const QString& to)
{
    return QDir().rename(from, to);
}

bool CommonFunc::copyFolder(const QString& from, const QString& to, bool overwrite)
{
    const QString source = QFileInfo(from).canonicalFilePath();
    if (source.isEmpty() || !QFileInfo(source).isDir()) {
        qWarning() << "no folder to copy:" << from;
        return false;
    }
    // Onto itself, overwrite would delete each file before copying it; there
    // is nothing to do, as for copyFile.
    if (canonicalTarget(to) == source)
        return true;
    QStringList chain;
    return copyTree(from, to, overwrite, chain);
}

bool CommonFunc::copyDirectory(const QString& from, const QString& to, bool overwrite)
{
    return copyFolder(from, to, overwrite);
}

bool CommonFunc::removeFolder(const QString& path)
{
    // QDir("") is the working directory: an empty path must never reach it.
    if (path.isEmpty()) {
        qWarning() << "refusing to remove a folder without a path";
        return false;
    }
    return QDir(path).removeRecursively();
}

bool CommonFunc::deleteDirectory(const QString& path)
{
    return removeFolder(path);
}

bool CommonFunc::copyFile(QString from, QString to, bool overwrite)
{
    from.replace(QLatin1Char('\\'), QLatin1Char('/'));
    to.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (from == to || QDir::cleanPath(from) == QDir::cleanPath(to))
        return true;
    if (!QFile::exists(from))
        return false;
    // Another spelling of the source (through a link, say) must not be
    // removed below as an existing target.
    const QFileInfo target(to);
    if (target.exists() && target.canonicalFilePath() == QFileInfo(from).canonicalFilePath())
        return true;
    if (overwrite && QFile::exists(to))
        QFile::remove(to);
    // A bare file name has no folder part; getFileDir hands the name back,
    // and creating it would put a folder where the copy should go.
    const QString folder = getFileDir(to);
    if (folder != to)
        createDir(folder);

    QFile file(from);
    if (!file.copy(to)) {
        qDebug() << "QFile::copy false";
        qDebug() << "Error:" << file.errorString() << file.error();
        return false;
    }
    return true;
}

QString CommonFunc::getSingleFilePath(const QString& path)
{
    if (!isTaken(path))
        return path;

    // Only the last name of the path changes; a dot in a folder name is not
    // an extension.
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const int slash = trimmed.lastIndexOf(QLatin1Char('/'));
    const QString folder = trimmed.left(slash + 1);
    const QString name = trimmed.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));

    for (int n = 1; n <= maxFreeNameTries; ++n) {
        const QString candidate = dot < 0
            ? folder + name + QStringLiteral("-%1").arg(n)
            : folder + name.left(dot) + QStringLiteral("-%1.%2").arg(n).arg(name.mid(dot + 1));
        if (!isTaken(candidate))
            return candidate;
    }
    qWarning() << "no free name found for" << path;
    return QString();
}

QString CommonFunc::readableFilesize(unsigned long long bytes)
{
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    if (bytes < 1024)
        return QString::number(bytes) + QLatin1String(units[0]);

    double value = double(bytes);
    double beforeLast = value;
    int unit = 0;
    while (value >= 1024.0 && unit < 5) {
        beforeLast = value;
        value /= 1024.0;
        ++unit;
    }

    QString text = QString::number(std::floor(value), 'g', 6);
    // The remainder is counted in the next smaller unit; show it as the first
    // two decimals of the fraction, cut rather than rounded so 1023.999 never
    // reads as 1024.
    const unsigned long long remainder = static_cast<unsigned long long>(std::floor(beforeLast)) % 1024;
    if (remainder >= 1)
        text += QStringLiteral(".%1").arg(remainder * 100 / 1024, 2, 10, QLatin1Char('0'));
    return text + QLatin1String(units[unit]);
}

QString CommonFunc::getRandCode(int n)
{
    // The system generator is shared by all threads; a per-thread generator
    // left unseeded would hand every pool thread the same sequence.
    QRandomGenerator* random = QRandomGenerator::system();
    QString code;
    code.reserve(qMax(n, 0));
    for (int i = 0; i < n; ++i) {
        switch (random->bounded(3)) {
        case 0:
            code += QLatin1Char(char('0' + random->bounded(10)));
            break;
        case 1:
            code += QLatin1Char(char('A' + random->bounded(26)));
            break;
        default:
            code += QLatin1Char(char('a' + random->bounded(26)));
            break;
        }
    }
    return code;
}

bool CommonFunc::isPhoneNumberValid(const QString& text)
{
    return phonePattern().match(text).hasMatch();
}

bool CommonFunc::isEmailValid(const QString& text)
{
    return emailPattern().match(text).hasMatch();
}

QString CommonFunc::getStringBetweenKeywords(const QString& text, const QString& start, const QString& end)
{
    const int startAt = text.indexOf(start);
    if (startAt < 0)
        return QString();
    const int from = startAt + start.size();
    const int endAt = text.indexOf(end, from);
    if (endAt < 0)
        return QString();
    return text.mid(from, endAt - from);
}

void CommonFunc::getObjectList(QObject* root, QStringList& names, QStringList& classNames)
{
    if (!root)
        return;
    if (!root->objectName().isEmpty()) {
        names << root->objectName();
        classNames << QString::fromLatin1(root->metaObject()->className());
    }
    const QObjectList children = root->children();
    for (QObject* child : children)
        getObjectList(child, names, classNames);
}
