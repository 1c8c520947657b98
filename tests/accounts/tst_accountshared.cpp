// The refusal codes' texts in both languages, how a reply's code is read,
// and the countdown on a "Send" button.
#include "accounts/codecountdown.h"
#include "accounts/errorcodes.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

// Runs the account helpers without a server: code lookups, reply parsing, and a real button under
// a countdown. Qt Test calls the private slots in turn and feeds each row of a _data slot to the
// slot it is named after. The two lookups join at 0: replyErrorCode gives it for a code it cannot
// use, and errorCodeMessage answers it with "unknown error". The installed translator and the tick
// interval are application-wide, so they reach beyond the statement that sets them, and the order
// of those calls matters.
class TestAccountShared : public QObject
{
    Q_OBJECT

private slots:
    // The rows pin exact wording: 10003 and 20004 differ only in the first letter in English yet
    // share one Chinese text, so neither English text can be merged into the other.
    void messages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("10001") << 10001 << "Verification code error" << "验证码错误";
        QTest::newRow("20002 repeats 10001") << 20002 << "Verification code error" << "验证码错误";
        QTest::newRow("10003 lower case") << 10003 << "invalid email address" << "邮箱地址无效";
        QTest::newRow("20004 capitalised") << 20004 << "Invalid email address" << "邮箱地址无效";
        QTest::newRow("20005") << 20005 << "Incorrect password" << "密码错误";
        QTest::newRow("60003") << 60003 << "Quorlix account does not exist" << "Quorlix 账号不存在";
        QTest::newRow("69999") << 69999 << "Internal service error" << "服务内部错误";
        QTest::newRow("10010 has no entry") << 10010 << "unknown error" << "未知错误";
        QTest::newRow("10013 has no entry") << 10013 << "unknown error" << "未知错误";
        QTest::newRow("20011") << 20011 << "unknown error" << "未知错误";
        QTest::newRow("60013") << 60013 << "unknown error" << "未知错误";
        QTest::newRow("69998") << 69998 << "unknown error" << "未知错误";
        QTest::newRow("0") << 0 << "unknown error" << "未知错误";
    }
    void messages()
    {
        QFETCH(int, code);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        // No translator is installed yet, so this compares the source text itself.
        QCOMPARE(errorCodeMessage(code), english);
        QTranslator translator;
        QVERIFY(translator.load(QxTest::stageDir() + QStringLiteral("/CN.qm")));
        QCoreApplication::installTranslator(&translator);
        // The text is looked up while the translator is installed and kept in a copy, so the
        // comparison can wait until the translator is gone again.
        const QString translated = errorCodeMessage(code);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(translated, chinese);
    }

    // Every text of the table has a Chinese translation.
    void everyCodeTranslated()
    {
        QTranslator translator;
        QVERIFY(translator.load(QxTest::stageDir() + QStringLiteral("/CN.qm")));
        QCoreApplication::installTranslator(&translator);
        QStringList untranslated;
        // Each code is looked up twice, without and with the translator; equal texts mean the
        // translation is missing. Codes without an entry pass too, because "unknown error" is
        // itself translated.
        for (int code = 10000; code < 70000; ++code) {
            QCoreApplication::removeTranslator(&translator);
            const QString english = errorCodeMessage(code);
            QCoreApplication::installTranslator(&translator);
            if (errorCodeMessage(code) == english)
                untranslated << QString::number(code);
        }
        QCoreApplication::removeTranslator(&translator);
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char(' '))));
    }

    // Only a code sent as a JSON string counts: "60003" gives 60003, while the bare number 60003
    // gives 0. The last row does not fit a 32-bit int and gives 0 rather than a truncated value.
    void replyCode_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("code");
        QTest::newRow("text") << QByteArray(R"({"status":false,"code":"60003"})") << 60003;
        QTest::newRow("number") << QByteArray(R"({"status":false,"code":60003})") << 0;
        QTest::newRow("missing") << QByteArray(R"({"status":false})") << 0;
        QTest::newRow("not a number") << QByteArray(R"({"code":"6x"})") << 0;
        QTest::newRow("blank") << QByteArray(R"({"code":""})") << 0;
        QTest::newRow("null") << QByteArray(R"({"code":null})") << 0;
        QTest::newRow("too long") << QByteArray(R"({"code":"99999999999999"})") << 0;
    }
    void replyCode()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, code);
        QCOMPARE(replyErrorCode(QJsonDocument::fromJson(reply).object()), code);
    }

    // A whole countdown with 10 ms ticks: the captions count down from
    // seconds - 1, the button stays disabled, then "Send" and enabled.
    void countdownRunsToTheEnd()
    {
        CodeCountdown::setTickInterval(10);
        QPushButton button(QStringLiteral("Send"));
        QVERIFY(CodeCountdown::start(&button, 5, [] { return QStringLiteral("Send"); }));
        QVERIFY(!button.isEnabled());
        QCOMPARE(button.text(), QStringLiteral("Send")); // until the first tick
        QVERIFY(!CodeCountdown::start(&button, 5, [] { return QStringLiteral("Send"); })); // one at a time

        QStringList captions;
        QVERIFY(QTest::qWaitFor([&] {
            // Polling sees the same caption many times, so only changes are kept.
            if (captions.isEmpty() || captions.last() != button.text())
                captions << button.text();
            // The caption is "Send" before the first tick as well as after the last, so the
            // enabled button is what marks the end.
            if (button.text() != QLatin1String("Send"))
                return false;
            return button.isEnabled();
        }, 20000));
        QVERIFY2(captions.first() == QLatin1String("Send") || captions.first() == QLatin1String("4s"),
                 qPrintable(captions.join(',')));
        // Started at 5, the count may show 4s down to 1s; 5s or 0s would fail here. Polling can
        // skip a caption, so none of the four is required.
        for (const QString& caption : captions)
            QVERIFY2(caption == QLatin1String("Send") || QRegularExpression(QStringLiteral("^[1-4]s$"))
                                                             .match(caption).hasMatch(),
                     qPrintable(captions.join(',')));
        QVERIFY(!CodeCountdown::isRunning(&button));
        QVERIFY(CodeCountdown::start(&button, 5, [] { return QStringLiteral("Send"); })); // may start again
        // The interval is shared by later countdowns, so the next slot runs with ticks of one
        // second.
        CodeCountdown::setTickInterval(1000);
    }

    // The timer belongs to the button: a button destroyed mid-countdown
    // takes its timer along and leaves nothing ticking against it.
    void countdownBelongsToItsButton()
    {
        QPushButton button(QStringLiteral("Send"));
        QVERIFY(CodeCountdown::start(&button, 300, [] { return QStringLiteral("Send"); }));
        // Being found among the button's children is the proof: Qt deletes children with their
        // parent. No event loop runs here, so the count of 300 never moves.
        QCOMPARE(button.findChildren<QTimer*>().size(), 1);
    }
};

// The macro supplies main() with the application object that QPushButton needs. The moc include
// must follow because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAccountShared)
#include "tst_accountshared.moc"
