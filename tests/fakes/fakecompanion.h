#pragma once

#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The fake companion program (fakecompanion.cpp) copied to a path of the
// test's choosing, with the files beside it that steer it.
class FakeCompanion
{
public:
    explicit FakeCompanion(const QString& path = QString()) : m_path(path) {}

    const QString& path() const { return m_path; }

    // Copies the fake to `path`: it writes `output` and ends, or, with
    // `hangMs` set, waits that long after writing.
    bool place(const QString& path, const QByteArray& output, int hangMs = 0)
    {
        return copyTo(path) && QxTest::writeFile(path + QStringLiteral(".out"), output)
            && (hangMs <= 0 || QxTest::writeFile(path + QStringLiteral(".sleep"), QByteArray::number(hangMs)));
    }
    // Copies the fake to `path`: it writes nothing and waits for a signal.
    bool placeIdle(const QString& path) { return copyTo(path); }

    // From now on SIGTERM is ignored by the fake when it starts.
    bool makeStubborn() { return QxTest::writeFile(m_path + QStringLiteral(".stubborn"), "1"); }

    bool ran() const { return QFile::exists(m_path + QStringLiteral(".args")); }
    QStringList arguments() const
    {
        QString text = QString::fromUtf8(QxTest::readFile(m_path + QStringLiteral(".args")));
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

private:
    bool copyTo(const QString& path)
    {
        m_path = path;
        QDir().mkpath(QFileInfo(path).absolutePath());
        for (const char* side : {".out", ".sleep", ".args", ".stubborn"})
            QFile::remove(path + QLatin1String(side));
        QFile::remove(path);
        return QFile::copy(QStringLiteral(QX_FAKE_COMPANION), path);
    }

    QString m_path;
};
