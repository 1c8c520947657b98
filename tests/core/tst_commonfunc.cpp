/*
 * Checks the CommonFunc helpers: pixel scaling and screen geometry, copying and deleting of files
 * and folders, free file names, size texts, random codes, text checks and program locations. Many
 * of the tests take their input and expected result from a table of rows. The file tests also read
 * the disk after the call, so a right return value over a wrong tree still fails. Their files live
 * in a QTemporaryDir local to the test, so none depends on another having run. The working
 * directory and the path override belong to the whole process, so the tests that change them set
 * them back.
 */
#include "core/commonfunc.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <climits>

namespace {

// "rel/path=content" for every file below root, sorted, so a whole tree
// compares in one line.
QStringList treeOf(const QString& root)
{
    QStringList out;
    // Without FollowSymlinks the walk does not enter linked folders, so a link loop cannot trap
    // it. A root that does not exist gives an empty list, and empty folders leave no trace in the
    // result, so copyFolder() checks separately that a target is absent.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out << QDir(root).relativeFilePath(path) + QLatin1Char('=')
                + QString::fromUtf8(QxTest::readFile(path));
    }
    // The iterator promises no order. Sorting goes by character code, so "B.txt" comes before
    // "a.txt", and expected lists must be written in that order to compare equal.
    out.sort();
    return out;
}

} // namespace

// Qt Test finds the slots by name: a slot with a partner ending in _data runs once for each row of
// it, the others run once. Renaming one of a pair without the other breaks the link, and QFETCH
// then finds no data.
class TestCommonFunc : public QObject
{
    Q_OBJECT

private slots:
    void sizeScaleFor_data();
    void sizeScaleFor();
    void sizeScaleUsesPrimaryScreen();
    void singleScreen();
    void moveToScreenCenter_data();
    void moveToScreenCenter();

    void copyFile_data();
    void copyFile();
    void copyFolder_data();
    void copyFolder();
    void copyFolderThroughLinkLoopEnds();
    void deleteDirectory();
    void getSingleFilePath_data();
    void getSingleFilePath();
    void readableFilesize_data();
    void readableFilesize();
    void getRandCode_data();
    void getRandCode();
    void getRandCodeDiffersAcrossPoolThreads();
    void isPhoneNumberValid_data();
    void isPhoneNumberValid();
    void isEmailValid_data();
    void isEmailValid();
    void getStringBetweenKeywords_data();
    void getStringBetweenKeywords();
    void getObjectList();

    void defaultOpenFilter();
    void locations();
};

void TestCommonFunc::sizeScaleFor_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("expected");

    // At the reference size the factor is 1, so px must come back unchanged.
    const QSize reference(1920, 1080);
    QTest::newRow("reference 1") << reference << 1 << 1;
    QTest::newRow("reference 15") << reference << 15 << 15;
    QTest::newRow("reference 977") << reference << 977 << 977;

    // The factor here is 0.75, and a half goes up, toward positive infinity, not away from zero:
    // 10 gives 7.5 and then 8, while -10 gives -7.5 and then -7. A plain 3 gives 2.25 and then 2.
    const QSize small(1440, 900);
    QTest::newRow("1440x900 3") << small << 3 << 2;
    QTest::newRow("1440x900 10 (7.5 up)") << small << 10 << 8;
    QTest::newRow("1440x900 14 (10.5 up)") << small << 14 << 11;
    QTest::newRow("1440x900 -10 (-7.5 up)") << small << -10 << -7;
    QTest::newRow("1440x900 0") << small << 0 << 0;
    QTest::newRow("1440x900 1") << small << 1 << 1;

    // Sizes that match no row exactly take the factor of a near one instead of a proportional one.
    // At 2560 wide, 10 x 2560 / 1920 would be 13.3, yet 15 is expected, a factor of 1.5; 1512x982
    // gives the same 8 as 1440x900.
    QTest::newRow("1512x982 near two rows") << QSize(1512, 982) << 10 << 8;
    QTest::newRow("1728x1117") << QSize(1728, 1117) << 10 << 10;
    QTest::newRow("2304x1296 tie keeps earlier") << QSize(2304, 1296) << 10 << 10;
    QTest::newRow("2560x1440") << QSize(2560, 1440) << 10 << 15;
    QTest::newRow("3440x1440 wide") << QSize(3440, 1440) << 10 << 15;
    QTest::newRow("1080x1920 portrait") << QSize(1080, 1920) << 10 << 15;
    QTest::newRow("3840x2160") << QSize(3840, 2160) << 10 << 20;

    // A size with a zero or negative side offers nothing to scale by, so px is returned as it is.
    // QSize() is -1 by -1.
    QTest::newRow("zero width") << QSize(0, 1080) << 10 << 10;
    QTest::newRow("zero height") << QSize(1920, 0) << 10 << 10;
    QTest::newRow("invalid size") << QSize() << -3 << -3;

    // No row comes near: width x px / 1920, rounded up. The product does not
    // fit in 32 bits.
    QTest::newRow("absurd fallback") << QSize(2000000000, 1000000000) << 10 << 10416667;
    // 2000000000 x INT_MAX / 1920 is about 2.2e15, far beyond an int, so the result must stop at
    // INT_MAX instead of wrapping round.
    QTest::newRow("absurd fallback saturates") << QSize(2000000000, 1000000000) << INT_MAX << INT_MAX;
    // The limit must hold for a table factor too: at 3840x2160 the factor is 2, and twice INT_MAX
    // does not fit.
    QTest::newRow("huge px saturates") << QSize(3840, 2160) << INT_MAX << INT_MAX;
}

void TestCommonFunc::sizeScaleFor()
{
    QFETCH(QSize, screen);
    QFETCH(int, px);
    QFETCH(int, expected);
    QCOMPARE(CommonFunc::sizeScaleFor(screen, px), expected);
}

void TestCommonFunc::sizeScaleUsesPrimaryScreen()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    QVERIFY(primary);
    const QSize size = primary->geometry().size();
    // The values include a negative number, zero and the 14 that lands on a half at 0.75, so
    // sizeScale() must pass on both the screen size and the rounding of sizeScaleFor().
    for (int px : {-10, 0, 1, 14, 15, 300})
        QCOMPARE(CommonFunc::sizeScale(px), CommonFunc::sizeScaleFor(size, px));
}

void TestCommonFunc::singleScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The comparisons below use the first screen as the only possible answer, so the test needs a
    // platform with exactly one screen.
    QCOMPARE(screens.size(), 1);
    // Asks for a cursor position far outside the screen. The lookup must still answer index 0, not
    // a "not found" value that callers would use as an index.
    QCursor::setPos(-5000, -5000);
    QCOMPARE(CommonFunc::getScreenIndex(), 0);
    QCOMPARE(CommonFunc::getScreenRect(false), screens.first()->geometry());
    QCOMPARE(CommonFunc::getScreenRect(true), screens.first()->availableGeometry());
    // 96 dots per inch counts as ratio 1, so a screen with 144 would give 1.5.
    QCOMPARE(CommonFunc::getScreenRatio(false), screens.first()->logicalDotsPerInch() / 96.0);
}

void TestCommonFunc::moveToScreenCenter_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("start");

    QTest::newRow("small, on screen") << QSize(400, 300) << QPoint(10, 20);
    // Starts where no screen is, so a lookup by the widget's own position would find none; the
    // primary screen is still expected.
    QTest::newRow("small, off every screen") << QSize(400, 300) << QPoint(9000, 9000);
    QTest::newRow("odd sizes") << QSize(301, 199) << QPoint(0, 0);
    QTest::newRow("larger than the screen") << QSize(2001, 1501) << QPoint(0, 0);
}

void TestCommonFunc::moveToScreenCenter()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, start);

    QWidget widget;
    widget.setGeometry(QRect(start, size));
    CommonFunc::moveToScreenCenter(&widget);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Halves are cut toward zero, also when the widget overhangs.
    const int dx = screen.width() - size.width();
    const int dy = screen.height() - size.height();
    // Integer division cuts toward zero. On a screen 800 wide, a widget of 301 leaves 499 and goes
    // to 249, and one of 2001 leaves -1201 and goes to -600, not -601. The point is counted from
    // 0,0, so the primary screen is taken to start there.
    const QPoint expected((dx < 0 ? -(-dx / 2) : dx / 2), (dy < 0 ? -(-dy / 2) : dy / 2));
    QCOMPARE(widget.pos(), expected);
    // Centring may move the widget but not shrink it, even when it is larger than the screen.
    QCOMPARE(widget.size(), size);
}

void TestCommonFunc::copyFile_data()
{
    QTest::addColumn<QString>("target");       // relative to the fixture; "=" is the source itself
    QTest::addColumn<bool>("backslashes");     // target written with "\" separators
    QTest::addColumn<bool>("sourceExists");
    QTest::addColumn<bool>("targetExists");    // target holds "old" before the call
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QByteArray>("expectedTarget");

    // The contents are wrapped in QByteArray because a bare literal is stored as a QString, which
    // does not match the column's type. In these rows source and target are one file: a copy that
    // removed the target first would destroy its own source.
    QTest::newRow("onto itself") << "=" << false << true << false << true << true << QByteArray("new");
    QTest::newRow("onto itself, backslashes") << "=" << true << true << false << true << true << QByteArray("new");
    QTest::newRow("onto itself, other spelling") << ".//a.txt" << false << true << false << true << true << QByteArray("new");
    QTest::newRow("onto itself through a link") << "link/a.txt" << false << true << false << true << true << QByteArray("new");
    // Copying a path onto itself counts as success even when nothing is there, and must not create
    // the file: the empty expected content stands for a file that cannot be read.
    QTest::newRow("onto itself, missing source") << "=" << false << false << false << true << true << QByteArray();
    QTest::newRow("new target") << "b.txt" << false << true << false << false << true << QByteArray("new");
    QTest::newRow("target folder created") << "x/y/b.txt" << false << true << false << false << true << QByteArray("new");
    QTest::newRow("backslash target") << "x/b.txt" << true << true << false << false << true << QByteArray("new");
    QTest::newRow("existing kept without overwrite") << "b.txt" << false << true << true << false << false << QByteArray("old");
    QTest::newRow("existing replaced with overwrite") << "b.txt" << false << true << true << true << true << QByteArray("new");
    // The old target must survive although overwriting is allowed, so it may not be removed before
    // the source is known to be there.
    QTest::newRow("missing source") << "b.txt" << false << false << true << true << false << QByteArray("old");
}

void TestCommonFunc::copyFile()
{
    QFETCH(QString, target);
    QFETCH(bool, backslashes);
    QFETCH(bool, sourceExists);
    QFETCH(bool, targetExists);
    QFETCH(bool, overwrite);
    QFETCH(bool, expected);
    QFETCH(QByteArray, expectedTarget);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("a.txt"));
    const QString to = target == QLatin1String("=") ? source : dir.filePath(target);
    if (sourceExists)
        QVERIFY(QxTest::writeFile(source, "new"));
    // The link points back at the fixture folder, so "link/a.txt" and "a.txt" are the same file
    // under two paths. Comparing the path texts alone would not show that.
    QVERIFY(QFile::link(dir.path(), dir.filePath(QStringLiteral("link"))));
    if (targetExists)
        QVERIFY(QxTest::writeFile(to, "old"));

    // Only the argument gets backslashes; the result is read through the untouched path. Where "\"
    // is an ordinary character in names, a helper that did not convert it would create an oddly
    // named file and the read below would find nothing.
    QString argument = to;
    if (backslashes)
        argument.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QCOMPARE(CommonFunc::copyFile(source, argument, overwrite), expected);
    QCOMPARE(QxTest::readFile(to), expectedTarget);
}

void TestCommonFunc::copyFolder_data()
{
    QTest::addColumn<QString>("from");           // relative to the fixture
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QStringList>("present");    // files in the target holding "old"
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QStringList>("expectedTree");

    // What a complete copy of the source looks like, in the order treeOf() sorts it. Rows that add
    // a name must keep that order; "keep/z.txt" can go last because k follows d.
    const QStringList full{"B.txt=B", "a.txt=A", "c.txt=C", "d/e.txt=E"};

    QTest::newRow("fresh target") << "src" << "dst" << false << QStringList() << true << full;
    QTest::newRow("target holding other files") << "src" << "dst" << false << QStringList{"keep/z.txt"} << true
                                           << (QStringList(full) << "keep/z.txt=old");
    // Case is ignored when ordering: a, B, c, d.
    QTest::newRow("clash stops the copy") << "src" << "dst" << false << QStringList{"c.txt"} << false
                                          << QStringList{"B.txt=B", "a.txt=A", "c.txt=old"};
    // The clash is in the last folder, so all three top-level files are copied before the copy
    // stops. Files already copied stay; nothing is rolled back.
    QTest::newRow("clash in a subfolder") << "src" << "dst" << false << QStringList{"d/e.txt"} << false
                                          << QStringList{"B.txt=B", "a.txt=A", "c.txt=C", "d/e.txt=old"};
    QTest::newRow("overwrite replaces") << "src" << "dst" << true << QStringList{"c.txt", "d/e.txt"} << true
                                        << full;
    // Only the last folder of the target may be created by the copy. With "none" absent the call
    // fails and leaves nothing behind.
    QTest::newRow("target parent missing") << "src" << "none/dst" << false << QStringList() << false
                                           << QStringList();
    QTest::newRow("missing source") << "nothing" << "dst" << false << QStringList() << false << QStringList();
    QTest::newRow("onto itself") << "src" << "src" << true << QStringList() << true << full;
    // The target lies inside the source, where a copy could go on to copy its own output. It must
    // be refused before the first folder is made, which the check of the source tree confirms.
    QTest::newRow("into itself") << "src" << "src/d/copy" << false << QStringList() << false << QStringList();
}

void TestCommonFunc::copyFolder()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, overwrite);
    QFETCH(QStringList, present);
    QFETCH(bool, expected);
    QFETCH(QStringList, expectedTree);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    QVERIFY(QxTest::writeFile(src + "/a.txt", "A"));
    QVERIFY(QxTest::writeFile(src + "/B.txt", "B"));
    QVERIFY(QxTest::writeFile(src + "/c.txt", "C"));
    QVERIFY(QxTest::writeFile(src + "/d/e.txt", "E"));
    // Taken before the target is filled and the copy runs, so that the comparison after the call
    // shows any change to the source.
    const QStringList sourceTree = treeOf(src);
    const QString target = dir.filePath(to);
    for (const QString& name : present)
        QVERIFY(QxTest::writeFile(target + QLatin1Char('/') + name, "old"));

    QCOMPARE(CommonFunc::copyFolder(dir.filePath(from), target, overwrite), expected);
    QCOMPARE(treeOf(target), expectedTree);
    QCOMPARE(treeOf(src), sourceTree);
    // A failed call must not leave an empty target folder either, which treeOf() cannot show. Rows
    // with files in "present" are left out because the test itself created their target.
    if (!expected && present.isEmpty())
        QVERIFY(!QFileInfo::exists(target));
}

void TestCommonFunc::copyFolderThroughLinkLoopEnds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    QVERIFY(QxTest::writeFile(src + "/a.txt", "A"));
    // Makes src/loop lead back to src, so that src/loop/loop/a.txt and so on without end are all
    // valid paths. The copy has to notice this and report failure.
    QVERIFY(QFile::link(src, src + "/loop"));
    QVERIFY(!CommonFunc::copyFolder(src, dir.filePath(QStringLiteral("dst")), false));
    // Pins how far the copy may go: a second level of the loop must not appear in the target,
    // whatever was copied before the failure.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("dst/loop/loop"))));
}

void TestCommonFunc::deleteDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tree = dir.filePath(QStringLiteral("tree"));
    QVERIFY(QxTest::writeFile(tree + "/a/b/c.txt", "x"));
    QVERIFY(CommonFunc::deleteDirectory(tree));
    QVERIFY(!QFileInfo::exists(tree));
    // The tree is already gone here. Removing a missing folder counts as success, so callers need
    // not check for it first.
    QVERIFY(CommonFunc::removeFolder(tree));

    // An empty path would name the working directory.
    const QString cwd = QDir::currentPath();
    QVERIFY(QxTest::writeFile(dir.filePath(QStringLiteral("work/keep.txt")), "k"));
    QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("work"))));
    const bool removed = CommonFunc::deleteDirectory(QString());
    // Goes back before the result is checked, because a failing QVERIFY returns at once and would
    // leave later tests in a folder that is deleted with the fixture.
    QDir::setCurrent(cwd);
    QVERIFY(!removed);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("work/keep.txt"))));
}

void TestCommonFunc::getSingleFilePath_data()
{
    QTest::addColumn<QStringList>("taken");   // names ending in "/" are folders
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << QStringList() << "Report.pdf" << "Report.pdf";
    QTest::newRow("two taken") << QStringList{"Report.pdf", "Report-1.pdf"} << "Report.pdf" << "Report-2.pdf";
    // Numbers are tried from 1 upward and the first free one wins, so a gap is filled and the
    // number says nothing about which file is newest.
    QTest::newRow("gap is reused") << QStringList{"Report.pdf", "Report-2.pdf"} << "Report.pdf" << "Report-1.pdf";
    QTest::newRow("last dot only") << QStringList{"a.tar.gz"} << "a.tar.gz" << "a.tar-1.gz";
    QTest::newRow("folder counts as taken") << QStringList{"Report.pdf/"} << "Report.pdf" << "Report-1.pdf";
    QTest::newRow("no dot") << QStringList{"notes", "notes-1"} << "notes" << "notes-2";
    // The dot in "my.dir" belongs to the folder. A search for the last dot in the whole path would
    // give "my-1.dir/notes", in a folder that does not exist.
    QTest::newRow("dotted folder, undotted name") << QStringList{"my.dir/notes"} << "my.dir/notes" << "my.dir/notes-1";
    QTest::newRow("dotted folder, dotted name") << QStringList{"my.dir/r.txt"} << "my.dir/r.txt" << "my.dir/r-1.txt";
    QTest::newRow("folder itself") << QStringList{"my.dir/"} << "my.dir" << "my-1.dir";
}

void TestCommonFunc::getSingleFilePath()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString& name : taken) {
        // A trailing "/" makes a real folder, so the rows can show that a name is taken whatever
        // kind of entry holds it.
        if (name.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(dir.filePath(name)));
        else
            QVERIFY(QxTest::writeFile(dir.filePath(name), "x"));
    }
    QCOMPARE(CommonFunc::getSingleFilePath(dir.filePath(path)), dir.filePath(expected));
}

void TestCommonFunc::readableFilesize_data()
{
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<QString>("expected");

    // Being qulonglong, k makes each product 64 bits wide, which the terabyte and petabyte rows
    // need, and gives the values the exact type of the column.
    const qulonglong k = 1024;
    QTest::newRow("zero") << qulonglong(0) << "0B";
    QTest::newRow("1023") << qulonglong(1023) << "1023B";
    QTest::newRow("1K") << k << "1KB";
    // Exact multiples have no decimals; any remainder brings two, even when both are zero. So
    // "1KB" means exactly 1024 bytes and "1.00KB" slightly more.
    QTest::newRow("1K + 1 byte") << k + 1 << "1.00KB";
    QTest::newRow("1.5K") << qulonglong(1536) << "1.50KB";
    // 1048575 / 1024 is 1023.999. Rounding would show 1024.00KB, a number that belongs to the next
    // unit.
    QTest::newRow("just below 1M is cut, not rounded") << k * k - 1 << "1023.99KB";
    QTest::newRow("1M") << k * k << "1MB";
    QTest::newRow("3M") << 3 * k * k << "3MB";
    QTest::newRow("1.5M") << k * k + 512 * k << "1.50MB";
    QTest::newRow("5.25G") << 5 * k * k * k + 256 * k * k << "5.25GB";
    QTest::newRow("1T") << k * k * k * k << "1TB";
    QTest::newRow("1P") << k * k * k * k * k << "1PB";
    QTest::newRow("2048P stays PB") << 2048 * k * k * k * k * k << "2048PB";
    // ULLONG_MAX is one byte short of 2^64, and 2^64 / 2^50 is 16384. A double cannot hold that
    // last byte's difference, so the whole number is expected here and not 16383.99.
    QTest::newRow("largest") << ULLONG_MAX << "16384PB";
}

void TestCommonFunc::readableFilesize()
{
    QFETCH(qulonglong, bytes);
    QFETCH(QString, expected);
    QCOMPARE(CommonFunc::readableFilesize(bytes), expected);
}

void TestCommonFunc::getRandCode_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("none") << 0;
    QTest::newRow("negative") << -4;
    QTest::newRow("one") << 1;
    QTest::newRow("ten") << 10;
    QTest::newRow("long") << 3000;
}

void TestCommonFunc::getRandCode()
{
    QFETCH(int, n);
    const QString code = CommonFunc::getRandCode(n);
    QCOMPARE(code.size(), qMax(n, 0));
    // \A and \z tie the match to the whole text; "$" would also accept a newline at the end. The
    // "*" lets the empty code for zero and negative lengths pass.
    QVERIFY(QRegularExpression(QStringLiteral("\\A[0-9A-Za-z]*\\z")).match(code).hasMatch());
    if (n >= 3000) {
        // Each class has equal chance, so digits are about a third.
        const int digits = code.count(QRegularExpression(QStringLiteral("[0-9]")));
        // A third of 3000 is 1000, with a standard deviation of about 26, so chance alone
        // practically never leaves 800 to 1200. Drawing evenly from all 62 characters would give
        // about 484 digits and fail.
        QVERIFY2(digits > 800 && digits < 1200, qPrintable(QString::number(digits)));
    }
}

void TestCommonFunc::getRandCodeDiffersAcrossPoolThreads()
{
    constexpr int threads = 6;
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    QSemaphore arrived;
    QMutex mutex;
    QStringList codes;
    for (int i = 0; i < threads; ++i) {
        pool.start(QRunnable::create([&] {
            // Hold every job until all threads are busy, so no thread runs two.
            arrived.release();
            // Each job adds one permit and then waits for all six, so the first gets through only
            // when the sixth has arrived. It returns the six at once, or the other five would wait
            // for ever.
            arrived.acquire(threads);
            arrived.release(threads);
            const QString code = CommonFunc::getRandCode(16);
            QMutexLocker lock(&mutex);
            codes << code;
        }));
    }
    QVERIFY(pool.waitForDone(60000));
    QCOMPARE(codes.size(), threads);
    // The set drops duplicates, so its size equals the thread count only if all codes differ.
    // Generators that started from the same state in every thread would produce equal codes here.
    QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), threads);
}

void TestCommonFunc::isPhoneNumberValid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("13...") << "13800138000" << true;
    QTest::newRow("19...") << "19912345678" << true;
    // The second digit matters as well as the length: 12 is refused where 13 and 19 pass.
    QTest::newRow("12...") << "12800138000" << false;
    QTest::newRow("10 digits") << "1380013800" << false;
    QTest::newRow("12 digits") << "138001380001" << false;
    QTest::newRow("country prefix") << "+8613800138000" << false;
    QTest::newRow("leading blank") << " 13800138000" << false;
    // A pattern that ends in "$" would let this newline through.
    QTest::newRow("trailing newline") << "13800138000\n" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCommonFunc::isPhoneNumberValid()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(CommonFunc::isPhoneNumberValid(text), valid);
}

void TestCommonFunc::isEmailValid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("dotted local, three labels") << "john.smith@mail.example.cn" << true;
    QTest::newRow("underscore, hyphenated domain") << "a_b@x-y.org" << true;
    QTest::newRow("six-letter top label") << "a@b.museum" << true;
    // A hyphen passes in a domain label but not before the "@". The last label must have two to
    // six letters, which the "museum" row and the one- and seven-letter rows pin from both sides.
    QTest::newRow("hyphen in local part") << "john-smith@example.com" << false;
    QTest::newRow("two dots in a row") << "john..smith@example.com" << false;
    QTest::newRow("leading dot") << ".john@example.com" << false;
    QTest::newRow("one-letter top label") << "a@example.c" << false;
    QTest::newRow("seven-letter top label") << "a@example.abcdefg" << false;
    QTest::newRow("no domain label") << "a@com" << false;
    QTest::newRow("no local part") << "@example.com" << false;
    QTest::newRow("trailing newline") << "a@example.com\n" << false;
    QTest::newRow("two addresses") << "a@b.cn c@d.cn" << false;
}

void TestCommonFunc::isEmailValid()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(CommonFunc::isEmailValid(text), valid);
}

void TestCommonFunc::getStringBetweenKeywords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("expected");
    QTest::newRow("between") << "code=<b>1234</b>" << "<b>" << "</b>" << "1234";
    QTest::newRow("first start, next end") << "[a][b]" << "[" << "]" << "a";
    // Nothing between the keywords gives the same empty text as a missing keyword, so a caller
    // cannot tell the two cases apart.
    QTest::newRow("adjacent") << "<b></b>" << "<b>" << "</b>" << "";
    QTest::newRow("case-sensitive") << "<B>x</b>" << "<b>" << "</b>" << "";
    QTest::newRow("no start") << "1234</b>" << "<b>" << "</b>" << "";
    QTest::newRow("no end") << "<b>1234" << "<b>" << "</b>" << "";
    // The end keyword only counts after the start keyword. One found earlier would give a negative
    // length.
    QTest::newRow("end only before start") << "</b> <b>1234" << "<b>" << "</b>" << "";
}

void TestCommonFunc::getStringBetweenKeywords()
{
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, expected);
    const QString result = CommonFunc::getStringBetweenKeywords(text, start, end);
    QCOMPARE(result, expected);
}

void TestCommonFunc::getObjectList()
{
    QObject root;
    root.setObjectName(QStringLiteral("root"));
    // Has no name, so it must add to neither list, but its child must still be reached. All three
    // heap objects are freed with root, their direct or indirect parent.
    auto* unnamed = new QObject(&root);
    auto* grandchild = new QObject(unnamed);
    grandchild->setObjectName(QStringLiteral("grandchild"));
    auto* timer = new QTimer(&root);
    timer->setObjectName(QStringLiteral("timer"));

    QStringList names{QStringLiteral("kept")};
    QStringList classes{QStringLiteral("Kept")};
    CommonFunc::getObjectList(&root, names, classes);
    // The walk takes a parent before its children and appends to what the lists already hold. Both
    // lists grow together, so the same index names one object in each.
    QCOMPARE(names, (QStringList{"kept", "root", "grandchild", "timer"}));
    QCOMPARE(classes, (QStringList{"Kept", "QObject", "QObject", "QTimer"}));

    CommonFunc::getObjectList(nullptr, names, classes);
    QCOMPARE(names.size(), 4);
}

void TestCommonFunc::defaultOpenFilter()
{
    const QStringList entries = CommonFunc::defaultOpenFilter().split(QStringLiteral(";;"));
    // The first entry combines 14 patterns and each then has an entry of its own, which makes 15.
    // The trailing blank in the single entries is part of the text.
    QCOMPARE(entries.size(), 15);
    QCOMPARE(entries.first(),
             QStringLiteral("all (*.png *.bmp *.jpg *.jpeg *.tif *.tiff *.pdf *.txt *.xlsx *.xls *.docx "
                            "*.doc *.pptx *.ppt)"));
    QCOMPARE(entries.at(1), QStringLiteral("Images (*.png) "));
    QCOMPARE(entries.last(), QStringLiteral("Files (*.ppt) "));
}

void TestCommonFunc::locations()
{
    // Starts with text in it to show that the call clears its output when it finds no program,
    // instead of leaving the old value.
    QString out = QStringLiteral("something");
    CommonFunc::getSoftPath(out, QStringLiteral("Papyrant"));
    QCOMPARE(out, QString());

    QCOMPARE(CommonFunc::getTheSoftPath(), QCoreApplication::applicationDirPath());
    CommonFunc::setTheSoftPathOverride(QStringLiteral("/opt/elsewhere"));
    QCOMPARE(CommonFunc::getTheSoftPath(), QStringLiteral("/opt/elsewhere"));
    // An empty path ends the override. Without this step the made-up folder would stay in force
    // for the rest of the process.
    CommonFunc::setTheSoftPathOverride(QString());
    QCOMPARE(CommonFunc::getTheSoftPath(), QCoreApplication::applicationDirPath());

    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    QVERIFY(!home.isEmpty());
    const QString documents = CommonFunc::getDocumentsLocation();
    // The added "/" keeps a sibling from matching: with the home folder /home/ann,
    // /home/anna/Documents must not pass.
    QVERIFY2(documents.startsWith(home + QLatin1Char('/')), qPrintable(documents));
}

QTEST_MAIN(TestCommonFunc)
#include "tst_commonfunc.moc"
