/*
 * Exercises the helpers that hand PDF and image work to a separate conversion program, and the
 * code that stops running programs. Some tests use the staged real program by overriding the
 * software path; others place a fake in the install folder that prints prepared output, hangs or
 * idles. init() prepares a new install folder without a program before each run, so a test places
 * its fake first and calls CommonFunc afterwards. cleanup() ends path overrides and shortened
 * waits, so one run cannot steer the next.
 */
#include "core/commonfunc.h"
#include "core/companionprogram.h"
#include "platform/processcontrol.h"
#include "platform/processlist.h"
#include "tests/fakes/fakecompanion.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

const QList<QColor> kPageColours = {Qt::red, Qt::green, Qt::blue};

// Writes one page per list entry, filled edge to edge with its colour, so that a single pixel
// tells which page an image shows. Returns false when the painter cannot start on the file or
// cannot finish.
bool writePdf(const QString& path, const QList<QColor>& pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(60, 80), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    for (int i = 0; i < pages.size(); ++i) {
        // The writer opens with its first page already there; calling newPage() for entry 0 as
        // well would put a blank page in front and make four pages of three colours.
        if (i > 0)
            writer.newPage();
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), pages.at(i));
    }
    return painter.end();
}

// Leaves room for a difference of up to 39 per channel, since JPEG compression shifts colours a
// little. Pure red, green and blue stay far apart, as they differ by 255 in two channels.
bool closeTo(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

// Looks for a process of the current user whose executable is this very file. The path is made
// canonical first, because test paths may hold links or ".." parts while the entries are compared
// as plain strings. The file has to exist, as canonicalFilePath() returns an empty string
// otherwise.
bool runsFrom(const QString& executable)
{
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    for (const ProcessList::Entry& e : ProcessList::currentUserProcesses()) {
        if (e.executable == wanted)
            return true;
    }
    return false;
}

// Holds a started program and makes sure it is gone at the end of a test.
struct Started {
    QProcess process;
    // Also runs when a failed check leaves the test early. kill() is used because a program may
    // ignore a polite request to end.
    ~Started()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

// QtTest runs the private slots on one object. A slot ending in _data fills the table whose rows
// the slot of the same name then works through, with init() and cleanup() around each row.
class TestConversion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void realProgramPageImagesAndCount();
    void realProgramImagesToPdf_data();
    void realProgramImagesToPdf();
    void realProgramMissingPdf();

    void pageImagesOutput_data();
    void pageImagesOutput();
    void numberOutput_data();
    void numberOutput();
    void argumentsInOrder_data();
    void argumentsInOrder();
    void fallbackBesideInstallFolder();
    void hungProgramIsKilled_data();
    void hungProgramIsKilled();

    void getProcessResult_data();
    void getProcessResult();
    void endlessOutputIsCutOff();

    void existProcessStopsOnlyTheInstalledProgram_data();
    void existProcessStopsOnlyTheInstalledProgram();
    void stopEscalatesToKill();

private:
    QTemporaryDir m_dir;
    QString m_pdf;
    QString m_install;
    FakeCompanion m_fake;
};

void TestConversion::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The space in the name makes the real runs cover a path that would fall apart if it were
    // split into arguments.
    m_pdf = m_dir.filePath("three pages.pdf");
    QVERIFY(writePdf(m_pdf, kPageColours));
    QVERIFY(QFile::exists(QxTest::stageDir() + "/Papyrant/Papyrant"));
}

void TestConversion::init()
{
    // A fresh install folder per test, with no conversion program in it.
    static int n = 0;
    // The extra level S matters: the fallback place is ../Papyrant beside the install folder, so
    // it lies inside install1, install2 and so on and is not shared between runs.
    m_install = m_dir.filePath(QStringLiteral("install%1/S").arg(++n));
    QxTest::makeInstallFolder(m_install);
    // A program that unexpectedly hangs fails the test in a minute, not ten.
    CompanionProgram::setConversionWaitsForTests(60000, 60000);
}

// QtTest calls this after a failed check too, so neither a path override nor the 400 ms waits of
// the hang test reach the next run.
void TestConversion::cleanup()
{
    CommonFunc::setTheSoftPathOverride(QString());
    CompanionProgram::setConversionWaitsForTests(0, 0);
}

void TestConversion::realProgramPageImagesAndCount()
{
    CommonFunc::setTheSoftPathOverride(QxTest::stageDir());
    QCOMPARE(CommonFunc::getPdfPage(m_pdf), 3);

    const QString out = m_dir.filePath("pages") + "/";
    const QStringList paths = CommonFunc::getPdfImagePathList(m_pdf, out);
    QCOMPARE(paths, QStringList({out + "three pages-1.jpg", out + "three pages-2.jpg",
                                 out + "three pages-3.jpg"}));
    // The colours tie each image to its number: pages converted in the wrong order would still
    // give three valid images, but the wrong colour in the middle.
    for (int i = 0; i < paths.size(); ++i) {
        const QImage page(paths.at(i));
        QVERIFY(!page.isNull());
        QVERIFY2(closeTo(page.pixelColor(page.width() / 2, page.height() / 2), kPageColours.at(i)),
                 qPrintable(paths.at(i)));
    }
}

void TestConversion::realProgramImagesToPdf_data()
{
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("result");
    QTest::newRow("two images") << 2 << 0;
    QTest::newRow("no image") << 0 << 1;
}

void TestConversion::realProgramImagesToPdf()
{
    QFETCH(int, images);
    QFETCH(int, result);
    CommonFunc::setTheSoftPathOverride(QxTest::stageDir());

    QTemporaryDir dir;
    const QString folder = dir.filePath("images");
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < images; ++i) {
        QImage image(120, 160, QImage::Format_RGB32);
        image.fill(kPageColours.at(i));
        QVERIFY(image.save(QStringLiteral("%1/%2.png").arg(folder).arg(i + 1)));
    }
    const QString pdf = dir.filePath("joined.pdf");
    QCOMPARE(CommonFunc::imagesToPdf(folder, pdf), result);
    // Result 0 alone would not show what was written, so the new PDF is counted: two images must
    // give two pages.
    if (result == 0)
        QCOMPARE(CommonFunc::getPdfPage(pdf), images);
}

void TestConversion::realProgramMissingPdf()
{
    CommonFunc::setTheSoftPathOverride(QxTest::stageDir());
    const QString missing = m_dir.filePath("missing.pdf");
    QVERIFY(CommonFunc::getPdfPage(missing) <= 0);
    QVERIFY(CommonFunc::getPdfImagePathList(missing, m_dir.filePath("none") + "/").isEmpty());
}

// Output is a list of paths separated by semicolons. A part counts only if it names an existing
// file exactly; other parts are dropped without spoiling the rest.
void TestConversion::pageImagesOutput_data()
{
    // %1 and %2 name existing files, %3 a missing one, %4 the first part of %2.
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("two pages") << QByteArray("%1;%2;") << QList<int>{1, 2};
    QTest::newRow("reported order kept") << QByteArray("%2;%1;") << QList<int>{2, 1};
    QTest::newRow("second missing") << QByteArray("%1;%3;") << QList<int>{1};
    QTest::newRow("line break at the end") << QByteArray("%1;%2;\n") << QList<int>{1, 2};
    // The line break becomes part of the first path, and no file has that name, so only the second
    // path is left.
    QTest::newRow("line break inside a path") << QByteArray("%1\n;%2;") << QList<int>{2};
    QTest::newRow("empty") << QByteArray("") << QList<int>{};
    QTest::newRow("partial last path") << QByteArray("%1;%2") << QList<int>{1, 2};
    QTest::newRow("cut inside a path") << QByteArray("%1;%4") << QList<int>{1};
    // The length 7 has to be given, because the array would otherwise end at the NUL and the row
    // would never hold the second path.
    QTest::newRow("ends at NUL") << QByteArray("%1;\0%2;", 7) << QList<int>{1};
    QTest::newRow("garbage") << QByteArray("\xff\xfe garbage ;;; \x01") << QList<int>{};
}

void TestConversion::pageImagesOutput()
{
    QFETCH(QByteArray, output);
    QFETCH(QList<int>, expected);

    const QString out = m_dir.filePath("reported") + "/";
    // The third file is never written, so %3 names a missing one in each row.
    const QStringList files = {out + "doc-1.jpg", out + "doc-2.jpg", out + "doc-3.jpg"};
    QVERIFY(QxTest::writeFile(files.at(0), "jpg"));
    QVERIFY(QxTest::writeFile(files.at(1), "jpg"));
    output.replace("%1", files.at(0).toUtf8()).replace("%2", files.at(1).toUtf8())
        .replace("%3", files.at(2).toUtf8()).replace("%4", files.at(1).chopped(3).toUtf8());
    QVERIFY(m_fake.place(m_install + "/Papyrant/Papyrant", output));

    QStringList wanted;
    for (int i : expected)
        wanted << files.at(i - 1);
    QCOMPARE(CommonFunc::getPdfImagePathList(m_pdf, out), wanted);
}

// The same output is read by two callers that answer differently when it holds no number: the page
// count falls back to 0, while joining gives -1, because 0 already means success there.
void TestConversion::numberOutput_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("joined");
    QTest::newRow("12") << QByteArray("12") << 12 << 12;
    QTest::newRow("0 (joined)") << QByteArray("0") << 0 << 0;
    QTest::newRow("1 (not joined)") << QByteArray("1\n") << 1 << 1;
    QTest::newRow("empty") << QByteArray("") << 0 << -1;
    QTest::newRow("abc") << QByteArray("abc") << 0 << -1;
    QTest::newRow("number then text") << QByteArray("12abc") << 0 << -1;
    QTest::newRow("ends at NUL") << QByteArray("7\0junk", 6) << 7 << 7;
    QTest::newRow("too large for int") << QByteArray("99999999999") << 0 << -1;
}

void TestConversion::numberOutput()
{
    QFETCH(QByteArray, output);
    QFETCH(int, pages);
    QFETCH(int, joined);
    QVERIFY(m_fake.place(m_install + "/Papyrant/Papyrant", output));
    QCOMPARE(CommonFunc::getPdfPage(m_pdf), pages);
    QCOMPARE(CommonFunc::imagesToPdf(m_dir.path(), m_dir.filePath("out.pdf")), joined);
}

// The run number equals the type= argument expected from the call. The paths contain spaces: each
// must arrive as one argument, without quotes added.
void TestConversion::argumentsInOrder_data()
{
    QTest::addColumn<int>("run");
    QTest::addColumn<QStringList>("arguments");
    const QString pdf = "/data/a b/x.pdf";
    QTest::newRow("thumbnail") << 0 << QStringList({"path=" + pdf, "type=0"});
    QTest::newRow("page images") << 1 << QStringList({"path=" + pdf, "type=1", "directory=/out dir/"});
    QTest::newRow("page count") << 3 << QStringList({"path=" + pdf, "type=3"});
    QTest::newRow("images to PDF") << 5 << QStringList({"imgsFolderPath=/in dir", "type=5",
                                                        "outputPath=" + pdf});
}

void TestConversion::argumentsInOrder()
{
    QFETCH(int, run);
    QFETCH(QStringList, arguments);
    // The fake prints nothing, so each call ends in its no-result value: null image, empty list, 0
    // or -1. The point is the argument list it recorded.
    QVERIFY(m_fake.place(m_install + "/Papyrant/Papyrant", ""));
    const QString pdf = "/data/a b/x.pdf";
    switch (run) {
    case 0:
        QVERIFY(CommonFunc::picScaleImage(pdf, {32, 32}, false).isNull());
        break;
    case 1:
        QVERIFY(CommonFunc::getPdfImagePathList(pdf, "/out dir/").isEmpty());
        break;
    case 3:
        QCOMPARE(CommonFunc::getPdfPage(pdf), 0);
        break;
    case 5:
        QCOMPARE(CommonFunc::imagesToPdf("/in dir", pdf), -1);
        break;
    }
    QCOMPARE(m_fake.arguments(), arguments);
}

void TestConversion::fallbackBesideInstallFolder()
{
    const QString beside = m_install + "/../Papyrant/Papyrant";
    // Compared as plain text, so the path has to come back with its ".." still in it, and the
    // fallback is named even before a program is there.
    QCOMPARE(CompanionProgram::conversionProgramPath(), beside);
    QVERIFY(m_fake.place(beside, "5"));
    QCOMPARE(CommonFunc::getPdfPage(m_pdf), 5);
    QVERIFY(m_fake.ran());

    // Neither there: nothing can be started.
    QVERIFY(QFile::remove(beside));
    QCOMPARE(CommonFunc::getPdfPage(m_pdf), 0);
    QCOMPARE(CommonFunc::imagesToPdf(m_dir.path(), m_dir.filePath("out.pdf")), -1);
    QVERIFY(CommonFunc::getPdfImagePathList(m_pdf, m_dir.path() + "/").isEmpty());
    QVERIFY(CommonFunc::picScaleImage(m_pdf, {32, 32}, false).isNull());

    // The installed program wins over the one beside.
    FakeCompanion installed;
    QVERIFY(installed.place(m_install + "/Papyrant/Papyrant", "9"));
    QVERIFY(m_fake.place(beside, "5"));
    QCOMPARE(CompanionProgram::conversionProgramPath(), installed.path());
    QCOMPARE(CommonFunc::getPdfPage(m_pdf), 9);
}

// The outputs are complete answers, so the rows show that what was written before the kill still
// counts. For joining, 1 differs from -1, the result when no number was read.
void TestConversion::hungProgramIsKilled_data()
{
    QTest::addColumn<int>("run");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("page count") << 3 << QByteArray("7");
    QTest::newRow("images to PDF") << 5 << QByteArray("1");
    QTest::newRow("page images") << 1 << QByteArray("%1;");
}

void TestConversion::hungProgramIsKilled()
{
    QFETCH(int, run);
    QFETCH(QByteArray, output);

    const QString image = m_dir.filePath("hung-1.jpg");
    QVERIFY(QxTest::writeFile(image, "jpg"));
    output.replace("%1", image.toUtf8());
    // The fake writes its output, then hangs for far longer than the runs may take.
    QVERIFY(m_fake.place(m_install + "/Papyrant/Papyrant", output, 120000));
    CompanionProgram::setConversionWaitsForTests(400, 400);

    switch (run) {
    case 1:
        QCOMPARE(CommonFunc::getPdfImagePathList(m_pdf, m_dir.path() + "/"), QStringList{image});
        break;
    case 3:
        QCOMPARE(CommonFunc::getPdfPage(m_pdf), 7);
        break;
    case 5:
        QCOMPARE(CommonFunc::imagesToPdf(m_dir.path(), m_dir.filePath("out.pdf")), 1);
        break;
    }
    QVERIFY(m_fake.ran());
    // The right result could also come from a call that simply left the program behind, so the
    // process list must no longer show it.
    QVERIFY(!runsFrom(m_fake.path()));
}

void TestConversion::getProcessResult_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("output");
    const QString marker = m_dir.filePath("made-by-a-shell");
    QTest::newRow("words") << "/bin/echo hello   world" << "hello world\n";
    QTest::newRow("double quotes group") << "/bin/echo \"a  b\" c" << "a  b c\n";
    QTest::newRow("found in PATH") << "echo x" << "x\n";
    // A shell would expand $HOME and create the marker file. Started directly, echo gets the
    // semicolon and the rest as plain words and prints them.
    QTest::newRow("no shell") << "/bin/echo $HOME; touch " + marker
                              << "$HOME; touch " + marker + "\n";
    QTest::newRow("ends at NUL") << "printf ab\\0cd" << "ab";
    // Octal 351 is the byte 0xE9, which is not valid UTF-8 by itself; read as Latin-1 it gives the
    // character with that same code.
    QTest::newRow("Latin-1") << "printf \\351" << QString(QChar(0xE9));
    QTest::newRow("missing program") << "/no/such/program -v" << "";
    QTest::newRow("empty") << "" << "";
}

void TestConversion::getProcessResult()
{
    QFETCH(QString, command);
    QFETCH(QString, output);
    QCOMPARE(CommonFunc::getProcessResult(command), output);
    QVERIFY(!QFile::exists(m_dir.filePath("made-by-a-shell")));
}

void TestConversion::endlessOutputIsCutOff()
{
    // Kept to a bounded size instead of filling the memory for 30 s.
    const QString out = CommonFunc::getProcessResult("yes");
    QVERIFY(out.startsWith("y\ny\n"));
    QVERIFY(out.size() <= 64 * 1024 * 1024);
}

void TestConversion::existProcessStopsOnlyTheInstalledProgram_data()
{
    QTest::addColumn<bool>("real");
    QTest::newRow("fake companion") << false;
    QTest::newRow("real Papyrant, idle") << true;
}

// existProcess() returns 0 both when it stops the program and when nothing is left to stop, so the
// process states carry the proof, not the return value.
void TestConversion::existProcessStopsOnlyTheInstalledProgram()
{
    QFETCH(bool, real);

    const QString installed = m_install + "/Papyrant/Papyrant";
    if (real) {
        QVERIFY(QDir().mkpath(m_install + "/Papyrant"));
        QVERIFY(QFile::copy(QxTest::stageDir() + "/Papyrant/Papyrant", installed));
    } else {
        QVERIFY(m_fake.placeIdle(installed));
    }
    // Same name, another place, and the installed path on its command line.
    FakeCompanion other;
    QVERIFY(other.placeIdle(m_dir.filePath("elsewhere/Papyrant/Papyrant")));

    Started companion;
    companion.process.start(installed, QStringList());
    Started bystander;
    bystander.process.start(other.path(), {installed});
    QVERIFY(companion.process.waitForStarted(10000));
    QVERIFY(bystander.process.waitForStarted(10000));
    // Both programs must be up before the stop. Otherwise it could miss the companion, or the
    // bystander could survive only because it was not there yet.
    QTRY_VERIFY_WITH_TIMEOUT(other.ran(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(runsFrom(installed), 10000);

    QCOMPARE(CommonFunc::existProcess("Papyrant"), 0);
    QVERIFY(companion.process.waitForFinished(10000));
    QCOMPARE(bystander.process.state(), QProcess::Running);
    QVERIFY(runsFrom(other.path()));

    // Nothing left to stop; odd names stop nothing.
    QCOMPARE(CommonFunc::existProcess("Papyrant"), 0);
    QCOMPARE(CommonFunc::existProcess("../elsewhere/Papyrant"), 0);
    QCOMPARE(CommonFunc::existProcess(""), 0);
    QCOMPARE(bystander.process.state(), QProcess::Running);
}

void TestConversion::stopEscalatesToKill()
{
    QVERIFY(m_fake.placeIdle(m_install + "/Papyrant/Papyrant"));
    QVERIFY(m_fake.makeStubborn());
    Started stubborn;
    stubborn.process.start(m_fake.path(), QStringList());
    QVERIFY(stubborn.process.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(m_fake.ran(), 10000); // past the point where SIGTERM is ignored

    // The first call reports one process, the second none. The wait in between collects the ended
    // child, which would otherwise stay in the process table.
    QCOMPARE(ProcessControl::stopByExecutable(m_fake.path(), 200), 1);
    QVERIFY(stubborn.process.waitForFinished(10000));
    // CrashExit means that a signal ended the program. A plain SIGTERM would give the same, so the
    // check says something only because the fake already ignores that signal.
    QCOMPARE(stubborn.process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(ProcessControl::stopByExecutable(m_fake.path(), 200), 0);
}

QTEST_MAIN(TestConversion)
#include "tst_conversion.moc"
