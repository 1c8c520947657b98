#pragma once

#include "tests/support/testsupport.h"

#include <QProcess>
#include <QtTest>

namespace QxTest {

// A file held by another process, with the lock a running copy of the
// program takes on what it writes, until release().
class HeldElsewhere
{
public:
    ~HeldElsewhere()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(60000);
        }
    }

    bool hold(const QString& path, int timeoutMs = 60000)
    {
        m_process.start(QStringLiteral("flock"),
                        {path, QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo held; exec cat")});
        return QTest::qWaitFor(
            [this] {
                m_said += m_process.readAllStandardOutput();
                return m_said.contains("held") || m_process.state() == QProcess::NotRunning;
            },
            timeoutMs)
            && m_said.contains("held");
    }

    // Lets go; empty when the holder ended cleanly, else how it ended.
    QString release()
    {
        m_process.closeWriteChannel();
        return endingFault(m_process);
    }

private:
    QProcess m_process;
    QByteArray m_said;
};

} // namespace QxTest
