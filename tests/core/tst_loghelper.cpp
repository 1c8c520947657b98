/*
 * Starts the process-wide logger on temporary folders and compares what it leaves behind: the
 * bytes of the day's file, the captured debug output, or the text of a message box. Tests that
 * choose the configuration themselves go through start(), which sets the path, runs init and
 * returns the file name to expect; the settings tests write or remove logger.ini and go through
 * Helper instead. One message recorder serves the whole run and is emptied before each test, so a
 * check sees only its own output. Each start gets a folder name not used before, which keeps
 * earlier lines out of later checks.
 */
#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "tests/support/testsupport.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>
#include <thread>

// The logger's state is process-wide and only ever switched on by init, so
// the functions below run in declaration order: the checks of a logger that
// never started come first.

namespace {

// Matches a stamp such as [2024-05-06 07:08:09:123], brackets included, with a colon before the
// milliseconds. It has no anchors, so each user adds "^" itself.
const QString kStamp = QStringLiteral("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\]");

// Uses the local date at the time of the call, for example "2024-05-06.log".
QString todaysName()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

// Backdates the modification time by whole days. QFile sets times only on an open file, and
// ReadWrite would create a missing one, so callers write the file first.
bool setAge(const QString& path, int days)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.setFileTime(QDateTime::currentDateTime().addDays(-days),
                            QFileDevice::FileModificationTime);
}

// Files below folder, recursively, as paths relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    return out;
}

} // namespace

class TestLogHelper : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    std::unique_ptr<QxTest::MessageRecorder> m_messages;
    // Counted up before use, so the first folder is "logs1" and each data row gets a new one.
    int m_folders = 0;

    // Returns a path without creating anything. Some tests rely on that: one checks that the
    // folder stays absent, another puts a regular file in its place.
    QString newFolder()
    {
        return m_tmp.filePath(QStringLiteral("logs%1").arg(++m_folders));
    }

    // Starts logging into folder; returns the day's file or empty on failure.
    QString start(const QString& folder, bool toFile = true, int level = 0, bool clear = false,
                  int days = 0)
    {
        // The path has to be set before init, which opens the day's file in that folder.
        LogHelper::setLogPath(folder);
        LogHelper::LogConfig config;
        config.isRecord2File = toFile;
        config.logLevel = level;
        config.isClear = clear;
        config.daysNum = days;
        if (!LogHelper::init(config))
            return {};
        // Put together here and not asked of the logger, so that lineFormat() can compare it with
        // currentLogFile() independently.
        return folder + QLatin1Char('/') + todaysName();
    }

    // An install folder two levels below the temporary folder, so that its
    // parent holds no configuration unless a test puts one there.
    QString install(const QString& name)
    {
        // install("own") gives "own/inst" below the temporary folder, which leaves "own" as a
        // parent no other install shares.
        const QString dir = m_tmp.filePath(name + QStringLiteral("/inst"));
        QxTest::makeInstallFolder(dir);
        return dir;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_messages.reset(new QxTest::MessageRecorder);
    }

    void cleanupTestCase()
    {
        m_messages.reset();
    }

    void init()
    {
        // Also runs before each data row, dropping messages left over from the previous one.
        m_messages->take();
    }

    void nothingBeforeInit()
    {
        const QString folder = newFolder();
        LogHelper::setLogPath(folder);
        QXLOG_ERROR("too early %d", 1);
        QXLOG_INFO("too early");
        QVERIFY(!LogHelper::isReady());
        QVERIFY(LogHelper::currentLogFile().isEmpty());
        // Setting a path alone must not create the folder; that is left to init.
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(m_messages->take().isEmpty());
    }

    void noLoggerIniKeepsLoggingOff()
    {
        const QString dir = install(QStringLiteral("noini"));
        QVERIFY(QFile::remove(dir + QStringLiteral("/configuration/logger.ini")));
        QVERIFY(Helper::InitConf());
        // Discards whatever InitConf reported, so the empty check at the end covers only reading
        // the log settings and the dropped line.
        m_messages->take();
        QVERIFY(!Helper::ReadLogConfIni());
        QXLOG_ERROR("dropped");
        QVERIFY(!LogHelper::isReady());
        // Searches the whole temporary tree, since a log file might turn up somewhere other than
        // the expected folder.
        QVERIFY(filesBelow(m_tmp.path()).filter(QStringLiteral(".log")).isEmpty());
        QVERIFY(m_messages->take().isEmpty());
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");

        QTest::newRow("info") << 0 << QStringLiteral("plain") << QStringLiteral("[RINFO]plain");
        QTest::newRow("warning") << 1 << QStringLiteral("w") << QStringLiteral("[RWARNING]w");
        QTest::newRow("error") << 2 << QStringLiteral("e") << QStringLiteral("[RERROR]e");
        // A level without a name is still written, with empty brackets as its tag.
        QTest::newRow("level without a name") << 5 << QStringLiteral("odd") << QStringLiteral("[]odd");
        // The percent signs must come out unchanged; formatting the finished text a second time
        // would take them for conversions.
        QTest::newRow("percent in an argument")
            << 0 << QStringLiteral("100% %s %n") << QStringLiteral("[RINFO]100% %s %n");
        QTest::newRow("utf-8 argument")
            << 0 << QString::fromUtf8("\xE6\x88\x91\xE7\x9A\x84 \xF0\x9F\x98\x80")
            << QString::fromUtf8("[RINFO]\xE6\x88\x91\xE7\x9A\x84 \xF0\x9F\x98\x80");
    }

    void lineFormat()
    {
        QFETCH(int, level);
        QFETCH(QString, argument);
        QFETCH(QString, expected);

        const QString file = start(newFolder());
        QVERIFY(!file.isEmpty());
        QCOMPARE(LogHelper::currentLogFile(), file);
        // Calls log directly instead of a macro so that the row can choose the level, including 5,
        // for which no macro is used here.
        LogHelper::log(LogHelper::Log_LEVEL(level), "", "", 1, "%s", argument.toUtf8().constData());

        const QString text = QString::fromUtf8(QxTest::readFile(file));
        // The anchors tie the match to the start and end of the file, so a second message would
        // fail it. The expected text is escaped because its brackets and percent signs are to be
        // taken literally.
        const QRegularExpression line(QStringLiteral("^") + kStamp
                                      + QRegularExpression::escape(expected) + QStringLiteral("\n$"));
        QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
    }

    // The file is UTF-8 whatever encoding the locale has.
    void utf8WhateverTheLocale_data()
    {
        QTest::addColumn<QByteArray>("localeCodec");
        QTest::newRow("Latin-1 locale") << QByteArray("ISO-8859-1");
        QTest::newRow("GB18030 locale") << QByteArray("GB18030");
        QTest::newRow("UTF-8 locale") << QByteArray("UTF-8");
    }

    void utf8WhateverTheLocale()
    {
        QFETCH(QByteArray, localeCodec);
        QTextCodec* own = QTextCodec::codecForLocale();
        // QVERIFY leaves the function on failure, so only a guard restores the codec on every
        // return; otherwise later tests would run with this row's locale.
        const auto restore = qScopeGuard([own] { QTextCodec::setCodecForLocale(own); });
        // Switched before the logger starts, so that opening the file and writing to it both
        // happen under the foreign codec.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(localeCodec));

        const QString file = start(newFolder());
        QVERIFY(!file.isEmpty());
        const QString line = QStringLiteral("====== 腾讯云请求已完成 ====== café");
        QXLOG_INFO("%s", line.toUtf8().constData());
        // Compares raw bytes, as decoding the file first could hide a wrong encoding.
        QVERIFY2(QxTest::readFile(file).endsWith("[RINFO]" + line.toUtf8() + '\n'), QxTest::readFile(file).constData());
    }

    void levelFilter_data()
    {
        QTest::addColumn<int>("configured");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("written");
        // Gives twelve rows. A message is written when its level is at least the configured one:
        // with 1 configured, 0 is dropped while 1 and 2 pass, and with 3 configured none of them
        // does.
        for (int configured = 0; configured <= 3; ++configured)
            for (int level = 0; level <= 2; ++level)
                QTest::addRow("level=%d, message %d", configured, level)
                    << configured << level << (level >= configured);
    }

    void levelFilter()
    {
        QFETCH(int, configured);
        QFETCH(int, level);
        QFETCH(bool, written);

        const QString file = start(newFolder(), true, configured);
        QVERIFY(!file.isEmpty());
        LogHelper::log(LogHelper::Log_LEVEL(level), "", "", 1, "message");
        QCOMPARE(QxTest::readFile(file).contains("message"), written);
    }

    // Lines go to the debug output, yet the day's file is still made.
    void debugOutputInsteadOfFile()
    {
        const QString file = start(newFolder(), false);
        QVERIFY(QFileInfo(file).isFile());
        QXLOG_WARN("to the console %d", 7);
        // The file exists but stays empty, because the line went to the message handler alone.
        QCOMPARE(QFileInfo(file).size(), qint64(0));
        const QStringList lines = m_messages->take();
        QCOMPARE(lines.size(), 1);
        // The debug output carries the same stamp, tag and trailing newline as a line in the file.
        QVERIFY2(QRegularExpression(QStringLiteral("^") + kStamp
                                    + QStringLiteral("\\[RWARNING\\]to the console 7\n$"))
                     .match(lines.first())
                     .hasMatch(),
                 qPrintable(lines.first()));
    }

    // The limit is inclusive: with 7 days a file aged 7 stays and one aged 8 goes, and with 0 days
    // only today's stays. Files whose last suffix is not "log" are kept at any age, so "a.log.bak"
    // survives.
    void retention_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("kept");

        QTest::newRow("days 0, today") << QStringLiteral("a.log") << 0 << 0 << true;
        QTest::newRow("days 0, yesterday") << QStringLiteral("a.log") << 1 << 0 << false;
        QTest::newRow("days 0, long ago") << QStringLiteral("a.log") << 400 << 0 << false;
        QTest::newRow("days 7, seven days") << QStringLiteral("a.log") << 7 << 7 << true;
        QTest::newRow("days 7, eight days") << QStringLiteral("a.log") << 8 << 7 << false;
        QTest::newRow("not a log file") << QStringLiteral("notes.txt") << 30 << 0 << true;
        QTest::newRow("log is not the suffix") << QStringLiteral("a.log.bak") << 30 << 0 << true;
    }

    void retention()
    {
        QFETCH(QString, name);
        QFETCH(int, age);
        QFETCH(int, days);
        QFETCH(bool, kept);

        const QString folder = newFolder();
        const QString path = folder + QLatin1Char('/') + name;
        QVERIFY(QxTest::writeFile(path, "old line\n"));
        // Has to follow the write, which sets the modification time to now.
        QVERIFY(setAge(path, age));

        // Old files are removed while the logger starts, so the result can be checked straight
        // away.
        QVERIFY(!start(folder, true, 0, true, days).isEmpty());
        QCOMPARE(QFileInfo::exists(path), kept);
    }

    void retentionOnlyWhenAsked()
    {
        const QString folder = newFolder();
        const QString path = folder + QStringLiteral("/old.log");
        QVERIFY(QxTest::writeFile(path, "old line\n"));
        QVERIFY(setAge(path, 400));
        // Uses the same 400-day-old file and 0-day limit as the "long ago" row of retention();
        // only isClear differs, and the file must stay.
        QVERIFY(!start(folder, true, 0, false, 0).isEmpty());
        QVERIFY(QFileInfo::exists(path));
    }

    void settingsFile_data()
    {
        QTest::addColumn<bool>("inParent");
        QTest::newRow("own logger.ini") << false;
        QTest::newRow("logger.ini one folder up") << true;
    }

    // An empty [LogSet] path puts the logs below Documents, in the folder
    // conf.ini names.
    void settingsFile()
    {
        QFETCH(bool, inParent);

        const QString dir = install(inParent ? QStringLiteral("parent") : QStringLiteral("own"));
        const QString own = dir + QStringLiteral("/configuration/logger.ini");
        QString ini = own;
        if (inParent) {
            ini = dir + QStringLiteral("/../configuration/logger.ini");
            // The parent has no configuration folder yet, and renaming a file does not create one.
            QVERIFY(QDir().mkpath(QFileInfo(ini).path()));
            // Moves the file instead of copying it, so the search can't succeed in the install
            // folder itself.
            QVERIFY(QFile::rename(own, ini));
        }
        QVERIFY(QxTest::writeFile(ini, "[LogSet]\npath=\nisRecord2File=1\nlevel=x\nisClear=0\n"));
        QVERIFY(Helper::InitConf());
        // Each row names its own folder, so the second cannot pass on a folder the first one left
        // below Documents.
        const QString catalogue = inParent ? QStringLiteral("Lib2") : QStringLiteral("Lib");
        // Written after InitConf has run and before the log settings are read, because the log
        // folder is derived from this value.
        QVERIFY(Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("Catalogue"), catalogue));

        QVERIFY(Helper::ReadLogConfIni());
        const QString folder = CommonFunc::getDocumentsLocation() + QLatin1Char('/') + catalogue
            + QStringLiteral("/Logs");
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QFileInfo(LogHelper::currentLogFile()).absolutePath(), folder);
        // level "x" is no number and counts as 0: information is written.
        QXLOG_INFO("from the settings");
        QVERIFY(QxTest::readFile(LogHelper::currentLogFile()).contains("[RINFO]from the settings\n"));
    }

    void startFailureTurnsLoggingOff_data()
    {
        QTest::addColumn<bool>("folderBlocked");
        QTest::newRow("folder below a regular file") << true;
        QTest::newRow("day's file is a folder") << false;
    }

    void startFailureTurnsLoggingOff()
    {
        QFETCH(bool, folderBlocked);

        // A working logger comes first, so the test shows that a failed start switches logging off
        // and not merely that it was never on.
        const QString earlier = start(newFolder());
        QVERIFY(!earlier.isEmpty());

        QString folder = newFolder();
        QString expected;
        if (folderBlocked) {
            // A regular file holds the name of the parent folder, so the "logs" folder below it
            // cannot be created.
            QVERIFY(QxTest::writeFile(folder, "a file, not a folder"));
            folder += QStringLiteral("/logs");
            expected = folder + QStringLiteral(" can not create");
        } else {
            // A folder with the day's file name lets the log folder itself succeed and makes
            // opening the file fail.
            QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + todaysName()));
            // The expected message has the platform's separator before the file name, unlike the
            // slash used elsewhere in this test.
            expected = folder + QDir::separator() + todaysName() + QStringLiteral(" can not read");
        }

        // Must exist before the failing start: that call shows a modal box and would otherwise
        // wait for someone to close it.
        QxTest::ModalCloser closer;
        QVERIFY(start(folder).isEmpty());
        QCOMPARE(closer.texts(), QStringList{expected});
        QVERIFY(!LogHelper::isReady());

        QXLOG_ERROR("after the failure");
        // Looks in the earlier file, since a logger that kept it open could go on writing there.
        QVERIFY(!QxTest::readFile(earlier).contains("after the failure"));
    }

    void threadsWriteWholeLines()
    {
        const QString file = start(newFolder());
        QVERIFY(!file.isEmpty());
        constexpr int kLines = 40;
        // Far longer than the 1024-byte first buffer that longMessages() names, so each line takes
        // the path for large messages and mixed output would show.
        constexpr int kLength = 70000;
        auto writer = [](char c) {
            const QByteArray body(kLength, c);
            for (int i = 0; i < kLines; ++i)
                QXLOG_INFO("%s", body.constData());
        };
        std::thread a(writer, 'a');
        std::thread b(writer, 'b');
        a.join();
        b.join();

        const QList<QByteArray> lines = QxTest::readFile(file).split('\n');
        // Splitting after the final newline gives one empty extra element: 2 * 40 + 1 = 81.
        QCOMPARE(lines.size(), 2 * kLines + 1);
        QVERIFY(lines.last().isEmpty());
        const QRegularExpression head(QStringLiteral("^") + kStamp + QStringLiteral("\\[RINFO\\]"));
        int as = 0;
        for (int i = 0; i < 2 * kLines; ++i) {
            const QByteArray& line = lines.at(i);
            // Stamp and tag take 25 + 7 = 32 characters, so 64 bytes are enough and the long body
            // stays out of the match. Latin-1 maps each byte to one character, which makes the
            // matched length valid as a byte offset below.
            const QRegularExpressionMatch m = head.match(QString::fromLatin1(line.left(64)));
            QVERIFY2(m.hasMatch(), line.left(80).constData());
            const QByteArray body = line.mid(m.capturedLength());
            // The body must be one letter throughout and of full length, so a line that was cut,
            // joined or mixed with the other thread's fails.
            QVERIFY(body == QByteArray(kLength, 'a') || body == QByteArray(kLength, 'b'));
            as += body.startsWith('a');
        }
        // With 80 lines in total, 40 of "a" leave 40 of "b", so neither thread lost any.
        QCOMPARE(as, kLines);
    }

    // The last three rows mark the limit: up to 1048575 bytes are written in full, and anything
    // longer is cut to that size without losing the line.
    void longMessages_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("written");
        QTest::newRow("just below the first buffer") << 1023 << 1023;
        QTest::newRow("one past the first buffer") << 1024 << 1024;
        QTest::newRow("largest that fits") << 1048575 << 1048575;
        QTest::newRow("one too long") << 1048576 << 1048575;
        QTest::newRow("two mebibytes") << 2097152 << 1048575;
    }

    void longMessages()
    {
        QFETCH(int, length);
        QFETCH(int, written);

        const QString file = start(newFolder());
        QVERIFY(!file.isEmpty());
        QByteArray body(length, 'x');
        // Distinct first and last bytes show whether either end was lost. For 1048576 bytes the
        // expected text stops just before the "e".
        body[0] = 's';
        body[length - 1] = 'e';
        QXLOG_INFO("%s", body.constData());

        const QByteArray text = QxTest::readFile(file);
        // From here on the local variable hides the start() method.
        const int start = text.indexOf("[RINFO]") + 7;
        // A missing tag gives -1 + 7 = 6 and a tag without a stamp before it gives 7, so both
        // fail; a normal line gives 32.
        QVERIFY(start > 7);
        QVERIFY(text.endsWith('\n'));
        // The extra 1 leaves out the closing newline, which is not part of the message.
        const QByteArray message = text.mid(start, text.size() - start - 1);
        QCOMPARE(message.size(), written);
        QCOMPARE(message, body.left(written));
    }
};

QTEST_MAIN(TestLogHelper)
#include "tst_loghelper.moc"
