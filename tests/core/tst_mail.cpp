/*
 * Drives CLhMailHelper, the facade over a mail back end, and checks what comes back and what
 * reaches the log. A test hands the facade a factory that makes a RecordingMail, whose calls and
 * paths are written through pointers into lists owned by the test, so they can still be read once
 * the back end is gone. init gives each test its own log folder, and errorLines reads that
 * folder's file back for comparison. One test uses the default constructor and thus the platform's
 * real back end.
 */
#include "core/lhmail.h"
#include "core/lhmailhelper.h"
#include "core/loghelper.h"
#include "tests/support/testsupport.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records every call in order; answers with the result a test sets.
class RecordingMail : public ILhMail
{
public:
    // The lists stay the caller's and must outlive the facade, as the destructor still writes to
    // calls. Tests therefore declare them before the facade.
    explicit RecordingMail(QStringList* calls, QList<QByteArray>* paths, int result)
        : m_calls(calls), m_paths(paths), m_result(result)
    {
    }
    ~RecordingMail() override { *m_calls << QStringLiteral("deleted"); }

    int init_email() override { return record("init"); }
    int unInit_email() override { return record("unInit"); }
    // The copy is needed because the pointer is only known to be good during the call; it ends at
    // the first NUL.
    int addImage_email(char* path) override
    {
        *m_paths << QByteArray(path);
        return record("addImage");
    }
    int clear_email() override { return record("clear"); }
    int send_email() override { return record("send"); }

private:
    int record(const char* name)
    {
        *m_calls << QLatin1String(name);
        return m_result;
    }
    QStringList* m_calls;
    QList<QByteArray>* m_paths;
    int m_result;
};

// "[RERROR]..." lines of today's log in folder.
QStringList errorLines(const QString& folder)
{
    const QString file = folder + QLatin1Char('/')
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
    QStringList out;
    for (const QByteArray& line : QxTest::readFile(file).split('\n')) {
        // Cutting from the tag on drops whatever precedes it on the line, so comparisons do not
        // depend on that prefix.
        const int at = line.indexOf("[RERROR]");
        if (at >= 0)
            out << QString::fromUtf8(line.mid(at));
    }
    return out;
}

} // namespace

class TestMail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void linuxBackendSucceedsSilently();
    void callsReachBackendInOrder();
    void failuresReturnedAndLogged();
    void callsBeforeInitFail();
    void pathWithoutGbkFormRefused();

private:
    QTemporaryDir m_tmp;
    int m_logs = 0;
    QString m_logFolder;
};

void TestMail::initTestCase()
{
    QVERIFY(m_tmp.isValid());
}

void TestMail::init()
{
    // A fresh log per test: the lines a test finds are its own.
    m_logFolder = m_tmp.filePath(QStringLiteral("log%1").arg(++m_logs));
    LogHelper::setLogPath(m_logFolder);
    LogHelper::LogConfig config;
    config.isRecord2File = true;
    QVERIFY(LogHelper::init(config));
}

void TestMail::linuxBackendSucceedsSilently()
{
    CLhMailHelper mail;
    // The three escaped bytes are the UTF-8 form of one Chinese character. The path sits in a
    // non-const QByteArray because the facade takes a char*.
    QByteArray path = QByteArrayLiteral("/tmp/\xe5\x9b\xbe.png");
    QCOMPARE(mail.lhInit_email(), 0);
    QCOMPARE(mail.lhAddImage_email(path.data()), 0);
    QCOMPARE(mail.lhClear_email(), 0);
    QCOMPARE(mail.lhSend_email(), 0);
    QCOMPARE(mail.lhUnInit_email(), 0);
    QVERIFY(errorLines(m_logFolder).isEmpty());
}

void TestMail::callsReachBackendInOrder()
{
    QStringList calls;
    QList<QByteArray> paths;
    {
        // The inner scope ends the facade's life before the final comparison, which is how
        // "deleted" gets into the list as its last entry.
        CLhMailHelper mail([&] { return new RecordingMail(&calls, &paths, 0); });
        // 中文.png: 中 is D6 D0 and 文 is CE C4 in GBK.
        QByteArray path = QStringLiteral("/home/u/\u4e2d\u6587.png").toUtf8();
        QByteArray ascii = QByteArrayLiteral("/home/u/a.png");
        QCOMPARE(mail.lhInit_email(), 0);
        QCOMPARE(mail.lhAddImage_email(path.data()), 0);
        QCOMPARE(mail.lhAddImage_email(ascii.data()), 0);
        QCOMPARE(mail.lhClear_email(), 0);
        QCOMPARE(mail.lhSend_email(), 0);
        QCOMPARE(mail.lhUnInit_email(), 0);
        // Shut down, but the back end is still the facade's.
        QCOMPARE(calls.last(), QStringLiteral("unInit"));
    }
    QCOMPARE(calls, (QStringList {"init", "addImage", "addImage", "clear", "send", "unInit", "deleted"}));
    // The first path went in as UTF-8 and must arrive in GBK, while the ASCII one has the same
    // bytes in both.
    QCOMPARE(paths, (QList<QByteArray> {QByteArray("/home/u/\xd6\xd0\xce\xc4.png"), "/home/u/a.png"}));
}

void TestMail::failuresReturnedAndLogged()
{
    QStringList calls;
    QList<QByteArray> paths;
    // With 7 as the fixed answer, a failed init must still leave the back end in place: the later
    // calls are expected to return 7 too, each adding one log line in call order.
    CLhMailHelper mail([&] { return new RecordingMail(&calls, &paths, 7); });
    QByteArray path = QByteArrayLiteral("/x.png");
    QCOMPARE(mail.lhInit_email(), 7);
    QCOMPARE(mail.lhAddImage_email(path.data()), 7);
    QCOMPARE(mail.lhClear_email(), 7);
    QCOMPARE(mail.lhSend_email(), 7);
    QCOMPARE(mail.lhUnInit_email(), 7);
    QCOMPARE(errorLines(m_logFolder),
             (QStringList {"[RERROR]CLhMailHelper:: init_email error... ",
                           "[RERROR]CLhMailHelper:: lhAddImage_email error... ",
                           "[RERROR]CLhMailHelper:: lhClear_email error... ",
                           "[RERROR]CLhMailHelper:: lhSend_email error... ",
                           "[RERROR]CLhMailHelper:: lhUnInit_email error... "}));
}

void TestMail::callsBeforeInitFail()
{
    QStringList calls;
    QList<QByteArray> paths;
    CLhMailHelper mail([&] { return new RecordingMail(&calls, &paths, 0); });
    QByteArray path = QByteArrayLiteral("/x.png");
    QCOMPARE(mail.lhAddImage_email(path.data()), CLhMailHelper::kFailed);
    QCOMPARE(mail.lhClear_email(), CLhMailHelper::kFailed);
    QCOMPARE(mail.lhSend_email(), CLhMailHelper::kFailed);
    QCOMPARE(mail.lhUnInit_email(), CLhMailHelper::kFailed);
    // An empty list, without even a "deleted", shows that no back end was made before init.
    QVERIFY(calls.isEmpty());
    QCOMPARE(errorLines(m_logFolder).size(), 4);

    // A facade without a back end to make fails its init as well.
    CLhMailHelper none(CLhMailHelper::BackendFactory {});
    QCOMPARE(none.lhInit_email(), CLhMailHelper::kFailed);
}

void TestMail::pathWithoutGbkFormRefused()
{
    QStringList calls;
    QList<QByteArray> paths;
    CLhMailHelper mail([&] { return new RecordingMail(&calls, &paths, 0); });
    QCOMPARE(mail.lhInit_email(), 0);
    // An emoji has no GBK code; "?" in its place would name another file.
    QByteArray path = QStringLiteral("/home/u/\U0001F600.png").toUtf8();
    QCOMPARE(mail.lhAddImage_email(path.data()), CLhMailHelper::kFailed);
    // The refusal has to come before the back end is called, so no path may have been recorded.
    QVERIFY(paths.isEmpty());
}

// No window or pixmap is used here, so the test runs on a plain core application without a
// display.
QTEST_GUILESS_MAIN(TestMail)
#include "tst_mail.moc"
