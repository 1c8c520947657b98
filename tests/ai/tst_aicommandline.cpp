// The launch line of Quorlix_AI: the grammar the main program's tool relies
// on, and the program's exit when every listed file is missing.
#include "quorlix_ai/commandlineparser.h"
#include "tests/ai/aistandin.h"
#include "tests/support/testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Tests the parser at three levels: parseKeyValues() for single keys, parseFromString() and
// parse() for whole lines, and the staged program run as a process. The data rows name files by
// markers, because the real paths are known only once m_dir exists; expand() puts them in just
// before use.
class TestAiCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseFromString_data();
    void parseFromString();
    void argumentsJoinedWithSemicolons();
    void keyValues_data();
    void keyValues();
    void programExitsWhenEveryFileIsMissing_data();
    void programExitsWhenEveryFileIsMissing();
    void startedAsTheToolStartsIt();

private:
    // Placeholders: A, B and C stand for existing files, D for a folder.
    QString expand(QString text) const;
    // Expands item by item, so the order and number of the expected paths stay as the row gives
    // them.
    QStringList expand(const QStringList& list) const;
    // The folder's own name has blanks and dots, so every expanded path tests those too. It is
    // removed with the test object.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/ai line. dir.XXXXXX")};
};

void TestAiCommandLine::initTestCase()
{
    // The program's names: its per-user settings live below them.
    QCoreApplication::setApplicationName(QStringLiteral("Zuvex"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quorlix"));
    QVERIFY(m_dir.isValid());
    // The names bring in a blank, letters outside ASCII and both kinds of quotes. None has a
    // semicolon, as that separates the paths.
    QVERIFY(QxTest::writeFile(m_dir.filePath(QStringLiteral("a file.png")), "a"));
    QVERIFY(QxTest::writeFile(m_dir.filePath(QStringLiteral("résumé 文件.pdf")), "b"));
    QVERIFY(QxTest::writeFile(m_dir.filePath(QStringLiteral("it's \"quoted\".txt")), "c"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
}

// Also replaces X, a path that initTestCase() does not create and that therefore counts as
// missing. Text without markers comes back unchanged.
QString TestAiCommandLine::expand(QString text) const
{
    text.replace(QStringLiteral("<A>"), m_dir.filePath(QStringLiteral("a file.png")));
    text.replace(QStringLiteral("<B>"), m_dir.filePath(QStringLiteral("résumé 文件.pdf")));
    text.replace(QStringLiteral("<C>"), m_dir.filePath(QStringLiteral("it's \"quoted\".txt")));
    text.replace(QStringLiteral("<D>"), m_dir.filePath(QStringLiteral("folder")));
    text.replace(QStringLiteral("<X>"), m_dir.filePath(QStringLiteral("missing.pdf")));
    return text;
}

QStringList TestAiCommandLine::expand(const QStringList& list) const
{
    QStringList out;
    for (const QString& item : list)
        out << expand(item);
    return out;
}

// Each row gives a launch line and the full result expected from it. The files and missing columns
// still hold markers, which parseFromString() expands together with the line.
void TestAiCommandLine::parseFromString_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("accountId");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<bool>("success");

    QTest::newRow("empty") << "" << "" << "" << QStringList() << QStringList() << true;
    QTest::newRow("main program's form") << "language=CN;accountid=u42;filespath=<A>;<B>;" << "u42" << "CN"
                                         << QStringList{"<A>", "<B>"} << QStringList() << true;
    QTest::newRow("language upper-cased, key any case") << "LANGUAGE=cn" << "" << "CN" << QStringList()
                                                        << QStringList() << true;
    QTest::newRow("acountid alias") << "acountid=u7" << "u7" << "" << QStringList() << QStringList() << true;
    // The correctly spelled key decides as soon as it is present: its empty value is the result,
    // not the u7 of the alias.
    QTest::newRow("accountid wins even empty") << "acountid=u7;accountid=" << "" << "" << QStringList()
                                               << QStringList() << true;
    QTest::newRow("file key in capitals") << "FILESPATH=<A>" << "" << "" << QStringList{"<A>"} << QStringList() << true;
    QTest::newRow("file key mixed case") << "FilesPath=<C>;" << "" << "" << QStringList{"<C>"} << QStringList() << true;
    // The empty pieces between separators are dropped and blanks around a path are trimmed, which
    // leaves two entries. A folder counts as found.
    QTest::newRow("doubled and trailing separators, blanks") << "filespath=;; <A> ;;<D>;;" << "" << ""
                                                             << QStringList{"<A>", "<D>"} << QStringList() << true;
    // All that follows the file key belongs to the path list, so language=EN is looked up as a
    // file and reported missing, while the language stays empty. For this reason the file key has
    // to come last.
    QTest::newRow("later key becomes a path") << "filespath=<A>;language=EN" << "" << "" << QStringList{"<A>"}
                                              << QStringList{"language=EN"} << true;
    // With the blank, the rest of the line is not taken as one path list: only A is expected, and
    // B is neither a file nor a missing one.
    QTest::newRow("blank before the file key's =") << "filespath =<A>;<B>" << "" << "" << QStringList{"<A>"}
                                                   << QStringList() << true;
    QTest::newRow("value keeps =") << "accountid=a=b=c" << "a=b=c" << "" << QStringList() << QStringList() << true;
    // A piece with an empty key and a piece with no equals sign both leave no trace; the language
    // value is trimmed and then upper-cased.
    QTest::newRow("pieces without key are ignored") << "=x;novalue;language= en " << "" << "EN" << QStringList()
                                                    << QStringList() << true;
    // One file found is enough for success, though the missing one is still reported.
    QTest::newRow("some missing") << "filespath=<X>;<B>;" << "" << "" << QStringList{"<B>"} << QStringList{"<X>"}
                                  << true;
    // Success is false only when files were listed and none of them exists; compare the last row,
    // where nothing is listed and the parse succeeds.
    QTest::newRow("all missing") << "language=EN;filespath=<X>;" << "" << "EN" << QStringList()
                                 << QStringList{"<X>"} << false;
    QTest::newRow("nothing after the file key") << "filespath=" << "" << "" << QStringList() << QStringList() << true;
}

void TestAiCommandLine::parseFromString()
{
    QFETCH(QString, line);
    QFETCH(QString, accountId);
    QFETCH(QString, language);
    QFETCH(QStringList, files);
    QFETCH(QStringList, missing);
    QFETCH(bool, success);

    const CommandLineParser::ParseResult result = CommandLineParser().parseFromString(expand(line));
    QCOMPARE(result.accountId, accountId);
    QCOMPARE(result.language, language);
    QCOMPARE(result.filePaths, expand(files));
    QCOMPARE(result.missingFiles, expand(missing));
    QCOMPARE(result.success, success);
    // The message follows the missing list, not the success flag: the row with some missing
    // succeeds and still has a message.
    if (missing.isEmpty())
        QVERIFY(result.errorMessage.isEmpty());
    else
        QCOMPARE(result.errorMessage,
                 QStringLiteral("The following files were not found:\n") + expand(missing).join(QLatin1Char('\n')));
}

void TestAiCommandLine::argumentsJoinedWithSemicolons()
{
    // In the local 8-bit encoding, as argv carries it. The array has to outlive argv, which only
    // points into it.
    const QByteArray a = expand(QStringLiteral("filespath=<A>;<B>;")).toLocal8Bit();
    QByteArray program("Quorlix_AI"), language("language=EN"), account("accountid=u1");
    char* argv[] = {program.data(), language.data(), account.data(), const_cast<char*>(a.constData())};
    // The program name in argv[0] is not part of the line; the other three arguments are read as
    // one line, with the file key last.
    const CommandLineParser::ParseResult result = CommandLineParser().parse(4, argv);
    QCOMPARE(result.language, QStringLiteral("EN"));
    QCOMPARE(result.accountId, QStringLiteral("u1"));
    QCOMPARE(result.filePaths, expand(QStringList{"<A>", "<B>"}));
    // With a count of 1 only the program name is seen, which is an empty line and so a success.
    QVERIFY(CommandLineParser().parse(1, argv).success);
}

void TestAiCommandLine::keyValues_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // The value runs to the end of the line with its blanks and semicolons, so y=2 stays inside
    // it; splitting into paths is a later step.
    QTest::newRow("file part kept whole") << "a=1;Filespath= x ;y=2;" << "filespath" << " x ;y=2;";
    QTest::newRow("keys lower-cased and trimmed") << " LangUage =EN " << "language" << "EN";
    QTest::newRow("later key wins") << "k=1;k=2" << "k" << "2";
}

void TestAiCommandLine::keyValues()
{
    QFETCH(QString, line);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(CommandLineParser().parseKeyValues(line).value(key), value);
}

void TestAiCommandLine::programExitsWhenEveryFileIsMissing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("all missing") << QStringList{"language=EN", "accountid=u1", "filespath=<X>;"} << 1;
}

// Passes the arguments separately, as a shell would, and expects the program to end by itself
// within a minute.
void TestAiCommandLine::programExitsWhenEveryFileIsMissing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QProcess program;
    program.start(QxTest::stageDir() + QStringLiteral("/Zuvex/Quorlix_AI"), expand(arguments));
    QVERIFY(program.waitForFinished(60000));
    // Checked before the code, because an exit code means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
}

void TestAiCommandLine::startedAsTheToolStartsIt()
{
    // Three arguments as the main program passes them; the installed
    // layout supplies CN.qm, the font and the service settings, the user's
    // copy of which points at the stand-in.
    QxTest::AiStandIn standIn;
    QVERIFY2(standIn.start(0), qPrintable(standIn.lastError()));
    const QString token = QStringLiteral("a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5");
    QVERIFY(QxTest::pointAiSettingsAt(standIn, token));
    QProcess program;
    // Both channels arrive in one stream, so the checks at the end, the one for the token
    // included, cover standard output and standard error.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QxTest::stageDir() + QStringLiteral("/Zuvex/Quorlix_AI"),
                  {QStringLiteral("language=CN"), QStringLiteral("accountid=u9"),
                   expand(QStringLiteral("filespath=<A>;<B>;<C>;"))});
    QVERIFY(program.waitForStarted(30000));
    const QJsonObject connected = standIn.waitForEntry({{QStringLiteral("kind"), QStringLiteral("connect")}}, 0, 60000);
    // On a timeout the entry is an empty object and pathOk reads as false, so this one check
    // covers no connection as well as a wrong path.
    QVERIFY2(connected.value(QStringLiteral("pathOk")).toBool(), "the program did not open the chat endpoint");
    QByteArray output;
    QDeadlineTimer deadline(30000);
    // Collects output until the file list is announced. The short wait in each round lets the loop
    // notice an ended program or the 30 second limit even when nothing is printed.
    while (!output.contains("Files to add:") && !deadline.hasExpired() && program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        output += program.readAll();
    }
    // Up to here it ran: nothing of its start-up ended it.
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(30000));
    // Picks up what was printed between the last read and the exit, so the checks below see the
    // whole output.
    output += program.readAll();
    const QString text = QString::fromLocal8Bit(output);
    QVERIFY2(text.contains(QStringLiteral("Loaded language: \"CN\"")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Font loaded successfully:")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("AccountId set to ContentWidget: \"u9\"")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Files to add:")), qPrintable(text));
    QVERIFY2(!text.contains(token), "the token reached the program's output");
}

QTEST_MAIN(TestAiCommandLine)
#include "tst_aicommandline.moc"
