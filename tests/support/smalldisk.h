/*
 * Gives a test a disk that can run full, by mounting a tmpfs of a chosen size on a temporary
 * folder. After mount() has returned true, leave() or fill() use up the space with filler files
 * and freeAgain() deletes them.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <limits>

namespace QxTest {

// A tmpfs of a given size, mounted for the test and gone after it.
class SmallDisk
{
public:
    bool mount(qint64 bytes)
    {
        // Mounting needs the rights for it; when the command is refused, m_mounted stays false and
        // the destructor unmounts nothing.
        m_mounted = m_dir.isValid()
            && QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                  QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), m_dir.path()})
                == 0;
        return m_mounted;
    }
    ~SmallDisk()
    {
        // Unmounted before m_dir removes its folder. The lazy second try detaches a disk that is
        // still in use.
        if (m_mounted && QProcess::execute(QStringLiteral("umount"), {m_dir.path()}) != 0)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }
    QString path() const { return m_dir.path(); }
    qint64 available() const { return QStorageInfo(m_dir.path()).bytesAvailable(); }

    // Takes all but `left` bytes of what is free.
    bool leave(qint64 left) { return take(QStringLiteral("/filler"), available() - left); }
    // Takes everything that is free.
    void fill() { take(QStringLiteral("/filler-rest"), std::numeric_limits<qint64>::max()); }
    void freeAgain()
    {
        QFile::remove(m_dir.path() + QStringLiteral("/filler"));
        QFile::remove(m_dir.path() + QStringLiteral("/filler-rest"));
    }

private:
    bool take(const QString& name, qint64 bytes)
    {
        QFile file(m_dir.path() + name);
        // Unbuffered, so a full disk shows in the result of the very write that hits it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        // Blocks halve from 1 MiB to 512 bytes: 1536 bytes become one block of 1024 and one of
        // 512. A rest below 512 is not written.
        for (qint64 chunk = 1 << 20; chunk >= 512 && bytes > 0; chunk /= 2) {
            const QByteArray block(int(chunk), 'f');
            while (bytes >= chunk && file.write(block) == chunk)
                bytes -= chunk;
        }
        return true;
    }

    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace QxTest
