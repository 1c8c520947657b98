// The launch line of the image translation app: what the main program's
// three arguments give, and the quoting, cleaning and path repair around it.
#include "image_translation/app/commandlineservice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each _data slot fills the rows for the slot of the same name, which Qt Test then runs once per
// row. Rows hold placeholders instead of real paths, because the folder name is random.
class TestItCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseFromString_data();
    void parseFromString();
    void parseArguments();
    void keyValuePairs_data();
    void keyValuePairs();
    void filePathList_data();
    void filePathList();
    void fixPathEncoding_data();
    void fixPathEncoding();
    void removeHiddenChars();

private:
    // Replaces {a}, {b} and {blank} with the fixture files.
    QString expand(QString text) const;
    // The blank and the dot in the folder name put both into every fixture path, so even rows
    // about something else check that they survive parsing.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/it cmd.line-XXXXXX")};
};

// The files have to exist, because the parser leaves out paths that do not lead to a file. Their
// content does not matter.
void TestItCommandLine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char* name : {"a.png", "b.jpg", "with blank.png", "semi;colon.png"}) {
        QFile f(m_dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
}

// Also fills in {semi} and {dir}. {dir} lets a row name something that is not a fixture, such as
// {dir}/missing.png, or spell a fixture path in a damaged way.
QString TestItCommandLine::expand(QString text) const
{
    text.replace(QStringLiteral("{a}"), m_dir.filePath(QStringLiteral("a.png")));
    text.replace(QStringLiteral("{b}"), m_dir.filePath(QStringLiteral("b.jpg")));
    text.replace(QStringLiteral("{blank}"), m_dir.filePath(QStringLiteral("with blank.png")));
    text.replace(QStringLiteral("{semi}"), m_dir.filePath(QStringLiteral("semi;colon.png")));
    text.replace(QStringLiteral("{dir}"), m_dir.path());
    return text;
}

void TestItCommandLine::parseFromString_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("accountId");
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("main program's three arguments")
        << "language=CN;accountid=u42;filespath={a};{b};" << "CN" << "u42" << QStringList{"{a}", "{b}"};
    // The value is raised to capitals, so cn and CN give the same language.
    QTest::newRow("lower-case language") << "language=cn;accountid=u1" << "CN" << "u1" << QStringList();
    // Keys match in either case, and blanks around both key and value are dropped: " LANGUAGE = en
    // " gives EN.
    QTest::newRow("key in capitals with blanks") << " LANGUAGE = en ;accountid=x" << "EN" << "x" << QStringList();
    // An item needs a key in front of its "=" to count; "=CN" therefore does not set the language
    // and the later EN stands.
    QTest::newRow("item starting with = and item without =")
        << "=CN;nothing;language=EN" << "EN" << "" << QStringList();
    QTest::newRow("filepath alias") << "filepath={a}" << "" << "" << QStringList{"{a}"};
    QTest::newRow("later language wins") << "language=CN;language=EN;filespath={a}" << "EN" << ""
                                         << QStringList{"{a}"};
    // What follows filespath= is read as paths up to the end of the line. "language=CN" becomes a
    // path that does not exist and is dropped, which is why the expected language is empty. The
    // file list has to come last.
    QTest::newRow("file list takes the rest of the line")
        << "filespath={a};language=CN" << "" << "" << QStringList{"{a}"};
    // The quotes shield the ; in the file name and are not part of the resulting path.
    QTest::newRow("quoted path with ; stays one")
        << "language=EN;filespath=\"{semi}\";" << "EN" << "" << QStringList{"{semi}"};
    QTest::newRow("path with a blank") << "filespath={blank};" << "" << "" << QStringList{"{blank}"};
    // With the invisible character left in, the path would name no existing file and the list
    // would come out empty; finding a.png proves it was removed.
    QTest::newRow("zero width space inside a path")
        << QStringLiteral("filespath={dir}/a\u200B.png") << "" << "" << QStringList{"{a}"};
    QTest::newRow("right-to-left mark inside a path")
        << QStringLiteral("language=EN;filespath={dir}/b\u200F.jpg") << "EN" << "" << QStringList{"{b}"};
    // Tabs are not among the removed hidden characters, so it is the trimming of values that has
    // to take them off.
    QTest::newRow("tab trimmed at the ends") << "language=\ten\t;filespath=\t{a}\t" << "EN" << ""
                                             << QStringList{"{a}"};
    QTest::newRow("one of two exists")
        << "language=EN;accountid=u7;filespath={a};{dir}/missing.png" << "EN" << "u7" << QStringList{"{a}"};
    // A file list in which nothing exists discards the language and account too. The next row
    // shows the difference: with no file list at all, both are kept.
    QTest::newRow("only missing paths give the empty result")
        << "language=EN;accountid=u7;filespath={dir}/missing.png;{dir}/gone.jpg" << "" << "" << QStringList();
    QTest::newRow("no file list") << "language=EN;accountid=u7" << "EN" << "u7" << QStringList();
    // The lone quote is taken as a path of one character, which names no file, so the rule for
    // missing paths applies and the language is lost as well.
    QTest::newRow("a single quote as the file list") << "language=EN;filespath=\"" << "" << "" << QStringList();
    // On Unix a backslash is an ordinary character in a file name, so the file is only found once
    // it has become a slash.
    QTest::newRow("backslashes repaired") << "filespath={dir}\\a.png" << "" << "" << QStringList{"{a}"};
    QTest::newRow("leading ? removed") << "filespath=?{a}" << "" << "" << QStringList{"{a}"};
    // Existing is not enough, it has to be a file. The folder is dropped, no path is left, and the
    // whole result is empty.
    QTest::newRow("a folder is no file") << "language=EN;filespath={dir}" << "" << "" << QStringList();
}

void TestItCommandLine::parseFromString()
{
    QFETCH(QString, line);
    QFETCH(QString, language);
    QFETCH(QString, accountId);
    QFETCH(QStringList, paths);
    for (QString& p : paths)
        p = expand(p);
    // The line and the expected paths go through the same expand, so both sides name the same
    // random folder.
    const CommandLineArgs args = CommandLineService::parseFromString(expand(line));
    QCOMPARE(args.language, language);
    QCOMPARE(args.accountId, accountId);
    QCOMPARE(args.filePaths, paths);
}

void TestItCommandLine::parseArguments()
{
    QVERIFY(CommandLineService::parse({}) == CommandLineArgs::empty());
    // The host hands the arguments over as separate texts; the program's own
    // path in front would be an item without "=" and changes nothing.
    const CommandLineArgs args = CommandLineService::parse(
        {QStringLiteral("/opt/q/quorlix_image_translation"), QStringLiteral("language=EN"),
         QStringLiteral("accountid=qxlu123"), expand(QStringLiteral("filespath={a};{b};"))});
    QCOMPARE(args.language, QStringLiteral("EN"));
    QCOMPARE(args.accountId, QStringLiteral("qxlu123"));
    QCOMPARE(args.filePaths, QStringList({expand("{a}"), expand("{b}")}));
}

void TestItCommandLine::keyValuePairs_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("plain") << "a=1;b=2" << QStringList{"a=1", "b=2"};
    QTest::newRow("empty items dropped") << ";;a=1;;" << QStringList{"a=1"};
    // The quotes have to survive this step, since _parseFilePathList is the one that strips them;
    // without them it would split x;y in two.
    QTest::newRow("quoted ; kept, quotes kept") << "f=\"x;y\";g=2" << QStringList{"f=\"x;y\"", "g=2"};
    // Blanks are still there at this stage; parseFromString takes them off keys and values later.
    QTest::newRow("not trimmed") << " a = 1 ; b" << QStringList{" a = 1 ", " b"};
}

void TestItCommandLine::keyValuePairs()
{
    QFETCH(QString, line);
    QFETCH(QStringList, items);
    QCOMPARE(CommandLineService::_parseKeyValuePairs(line), items);
}

void TestItCommandLine::filePathList_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("two with trailing ;") << "/a.png;/b.png;" << QStringList{"/a.png", "/b.png"};
    QTest::newRow("trimmed") << " /a.png ; /b.png " << QStringList{"/a.png", "/b.png"};
    // An item of blanks is trimmed to an empty text but keeps its place, giving three entries.
    // This step does not check whether files exist, so the paths here can be made up.
    QTest::newRow("blank path kept empty") << "/a.png; ;/b.png" << QStringList{"/a.png", "", "/b.png"};
    QTest::newRow("quoted with ;") << "\"/x;y.png\";/b.png" << QStringList{"/x;y.png", "/b.png"};
    QTest::newRow("single quote") << "\"" << QStringList{"\""};
    // Splitting leaves no path at all, and the value itself comes back as the only entry. The
    // quoted row below reaches the same result by a different way: there the ; is a shielded file
    // name.
    QTest::newRow("only ;") << ";" << QStringList{";"};
    QTest::newRow("quoted ; alone") << "\";\"" << QStringList{";"};
}

void TestItCommandLine::filePathList()
{
    QFETCH(QString, value);
    QFETCH(QStringList, paths);
    QCOMPARE(CommandLineService::_parseFilePathList(value), paths);
}

void TestItCommandLine::fixPathEncoding_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fixed");
    // Two repairs in one: the slashes are turned and the drive letter is raised, c: to C:.
    QTest::newRow("drive letter and backslashes") << "c:\\Users\\a.png" << "C:/Users/a.png";
    QTest::newRow("leading ?") << "?/tmp/a.png" << "/tmp/a.png";
    QTest::newRow("leading :") << ":/tmp/a.png" << "/tmp/a.png";
    // Both leading characters go, not just the first one found.
    QTest::newRow("? then :") << "?:/tmp/a.png" << "/tmp/a.png";
    QTest::newRow("unix path unchanged") << "/tmp/a.png" << "/tmp/a.png";
    // The shortest path, with no room for a drive letter and colon, must come back as it is.
    QTest::newRow("one character") << "a" << "a";
}

void TestItCommandLine::fixPathEncoding()
{
    QFETCH(QString, path);
    QFETCH(QString, fixed);
    QCOMPARE(CommandLineService::_fixPathEncoding(path), fixed);
}

void TestItCommandLine::removeHiddenChars()
{
    // Zero width characters, the byte order mark and the marks that steer text direction.
    const char16_t hidden[] = {0x200B, 0x200C, 0x200D, 0xFEFF, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
                               0x2060, 0x2066, 0x2067, 0x2068, 0x2069, 0x200E, 0x200F, 0x061C};
    QString text = QStringLiteral("a");
    for (char16_t c : hidden)
        text += QChar(c) + QStringLiteral("b");
    // One b follows each hidden character, so 17 entries leave "a" and 17 times b. The number has
    // to grow with the list.
    QCOMPARE(CommandLineService::_removeHiddenChars(text), QStringLiteral("a") + QString(17, QLatin1Char('b')));
    // Control characters go, except tab, line feed and carriage return; DEL stays.
    QCOMPARE(CommandLineService::_removeHiddenChars(QStringLiteral("x\x01\t\n\r\x1f\x7fy")),
             QStringLiteral("x\t\n\r\x7fy"));
    QCOMPARE(CommandLineService::_removeHiddenChars(QString()), QString());
    // Text of other scripts is no hidden character.
    QCOMPARE(CommandLineService::_removeHiddenChars(QStringLiteral("图片 عربي")), QStringLiteral("图片 عربي"));
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestItCommandLine)
#include "tst_itcommandline.moc"
