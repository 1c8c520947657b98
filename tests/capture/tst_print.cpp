// Printing through a PDF printer: the conversion program renders PDF pages,
// the dialog seam prints to a file, and poppler reads the result back.
#include "capture/captureentries.h"
#include "capture/print.h"
#include "core/commonfunc.h"
#include "core/companionprogram.h"
#include "tests/capture/pdfprintdialog.h"
#include "tests/fakes/fakecompanion.h"
#include "tests/support/testsupport.h"

#include <poppler-qt5.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

// The longest wait for one batch, two minutes. It is a limit and not a delay: the waits return as
// soon as the batch has closed.
constexpr int kBatchWaitMs = 120000;

// What a printed page shows: the box of its non-white pixels (points) and
// their average colour.
struct PrintedPage
{
    // Stays null, with an invalid colour, on a page without any non-white pixel.
    QRectF box;
    QColor colour;
    QString text;
};

// Gives an empty list for a file that is missing or cannot be loaded, so a caller's check of the
// page count fails instead of the program crashing. Poppler hands over ownership of the document
// and its pages, hence the unique_ptr.
QList<PrintedPage> readPdf(const QString& path)
{
    QList<PrintedPage> pages;
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(path));
    if (!doc)
        return pages;
    for (int i = 0; i < doc->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page(doc->page(i));
        // At 72 dpi one pixel is one point, so the boxes found here can be compared directly with
        // the dialog's printable area.
        const QImage image = page->renderToImage(72, 72).convertToFormat(QImage::Format_RGB32);
        // The limits start inside out, so the first non-white pixel sets all four of them.
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        qint64 r = 0, g = 0, b = 0, n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                // Almost white counts as paper, which keeps faint edge blending out of the box.
                // All three channels must be bright: yellow (255, 255, 0) is kept because its blue
                // is 0.
                if (qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235)
                    continue;
                left = qMin(left, x), right = qMax(right, x), top = qMin(top, y), bottom = qMax(bottom, y);
                r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
            }
        }
        PrintedPage p;
        if (n > 0) {
            // The box ends at the far edge of the last pixel: columns 10 to 19 give a box from 10
            // to 20, 10 points wide.
            p.box = QRectF(QPointF(left, top), QPointF(right + 1, bottom + 1));
            p.colour = QColor(int(r / n), int(g / n), int(b / n));
        }
        p.text = page->text(QRectF());
        pages << p;
    }
    return pages;
}

// Allows for blending and colour conversion on the way through the PDF. The test colours differ by
// far more than 50 in at least one channel.
bool sameColour(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 50 && qAbs(a.green() - b.green()) < 50 && qAbs(a.blue() - b.blue()) < 50;
}

bool makePdf(const QString& path, int pages, QColor colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter writer(path);
    // A small 5:7 sheet without margins, so the fill reaches every edge and the printed box shows
    // where the whole page was put.
    writer.setPageSize(QPageSize(QSizeF(50, 70), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer already starts on its first page; a newPage() there too would put a blank
        // page in front.
        if (i > 0)
            writer.newPage();
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), colour);
    }
    return painter.end();
}

// Writes PNG whatever the suffix says, so scan.JPG is PNG data under a JPG name.
bool makeImage(const QString& path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

// The five plain signals of one batch, in order.
class SignalLog : public QObject
{
public:
    // Create the log before the batch starts, or its first signals are missed. The connections end
    // with the log, which matters because the Print object is shared by all tests. It only
    // receives, through lambdas, and so needs no Q_OBJECT.
    explicit SignalLog(Print* print)
    {
        connect(print, &Print::signalStartMask, this, [this] { names << QStringLiteral("start mask"); });
        connect(print, &Print::signalProcessStart, this, [this] { names << QStringLiteral("process start"); });
        // Only the file name is kept, as the folder is a temporary one with a different name in
        // each run.
        connect(print, &Print::signalProcessing, this,
                [this](const QString& path) { names << QStringLiteral("processing ") + QFileInfo(path).fileName(); });
        connect(print, &Print::signalProcessOver, this, [this] { names << QStringLiteral("process over"); });
        connect(print, &Print::signalCloseMask, this, [this] { names << QStringLiteral("close mask"); });
    }
    // "close mask" is the last signal of a batch, so this counts finished batches: waiting for 1
    // means one batch, for 2 two overlapping ones.
    int closed() const { return names.count(QStringLiteral("close mask")); }
    QStringList names;
};

// The box in which a batch told what it left out, closed; its text, or
// empty when none is up. `parent` gets the window it was shown over.
QString takeReport(QWidget** parent = nullptr)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Closing a box hides it, so the visibility check keeps a box that was already taken, but
        // not yet deleted, from being reported again.
        if (!box || box->objectName() != QLatin1String("printReportBox") || !box->isVisible())
            continue;
        if (parent)
            *parent = box->parentWidget();
        // Text and parent are read before done(), which closes the box and may lead to its
        // deletion.
        const QString text = box->text();
        box->done(0);
        return text;
    }
    return {};
}

// The text of every page of a PDF.
QString pdfText(const QString& path)
{
    QString text;
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(path));
    // Testing doc in the loop condition makes a PDF that cannot be loaded yield empty text.
    for (int i = 0; doc && i < doc->numPages(); ++i)
        text += std::unique_ptr<Poppler::Page>(doc->page(i))->text(QRectF());
    return text;
}

// Stands in for the desktop. QDesktopServices calls its handler by slot name, which is why this
// class needs Q_OBJECT and a slot, and it records local paths in the order they were opened.
class OpenRecorder : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url.toLocalFile(); }

public:
    QStringList urls;
};

} // namespace

// The test files are made once and used by all cases, and every batch goes through the one shared
// Print object. Each case therefore brings its own dialog and log, takes the report box it
// expects, and relies on cleanup() to check that nothing was left for the next case.
class TestPrint : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test knows these two by name: initTestCase() runs once before the first test, cleanup()
    // after every test and every row of its table.
    void initTestCase();
    void cleanup();
    void placement_data();
    void placement();
    void printsImages_data();
    void printsImages();
    void printsTextFiles();
    void textFilesLeftOut_data();
    void textFilesLeftOut();
    void longTextIsCut();
    void opensOtherFiles();
    void otherFilesThatNoApplicationOpens();
    void signalsOfBatch_data();
    void signalsOfBatch();
    void overlappingBatchesKeepTheirPages();
    void conversionFailures_data();
    void conversionFailures();
    void noFolderForThePages();
    void unusablePrinter_data();
    void unusablePrinter();
    void windowGoneDuringBatch_data();
    void windowGoneDuringBatch();

private:
    QString file(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // Prints the files of the fixture folder named (an empty name stays an
    // empty path) and waits for the batch to end.
    bool printBatch(const QStringList& names, const SignalLog& log)
    {
        // An empty name must not go through file(), which would turn it into the path of the
        // folder itself.
        QStringList paths;
        for (const QString& f : names)
            paths << (f.isEmpty() ? f : file(f));
        Print::addPrintFiles(paths);
        // Waiting runs the event loop, which the batch needs to get on. The log has to be new for
        // each batch, since a second close would take the count past 1. A timeout returns false.
        return QTest::qWaitFor([&] { return log.closed() == 1; }, kBatchWaitMs);
    }
    // The blank and the dot in the folder name make sure that paths are passed on whole and
    // suffixes are taken from the file name.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/print files.v2-XXXXXX")};
    // Where the pages converted from PDFs are kept while a batch runs; cleanup() expects no
    // subfolder left in it.
    QString tmpFolder() const { return CommonFunc::getDocumentsLocation() + QStringLiteral("/tmp"); }
};

void TestPrint::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Points the program folder at the staged installation, so PDFs are converted by the real
    // program there.
    CommonFunc::setTheSoftPathOverride(QxTest::stageDir());
    QVERIFY(QFileInfo(CompanionProgram::conversionProgramPath()).isExecutable());
    QVERIFY(makeImage(file("portrait.png"), QSize(400, 600), Qt::red));
    QVERIFY(makeImage(file("landscape.png"), QSize(600, 400), Qt::blue));
    QVERIFY(makeImage(file("scan.JPG"), QSize(300, 300), Qt::yellow));
    // Starts like a PNG signature but holds no picture, so the file exists and yet fails to load.
    QVERIFY(QxTest::writeFile(file("broken.png"), "\x89PNG but not really"));
    // Three PDFs of the same name in different folders. Each has its own colour and page count, so
    // pages that get mixed up or overwritten show in the result.
    QVERIFY(makePdf(file("a/report.pdf"), 2, Qt::green));
    QVERIFY(makePdf(file("b/report.pdf"), 3, Qt::magenta));
    QVERIFY(makePdf(file("c/report.pdf"), 1, Qt::cyan));
    QVERIFY(QxTest::writeFile(file("notes.txt"), "Hello printed text\nsecond line"));
    QVERIFY(QxTest::writeFile(file("more notes.txt"), "Another document follows"));
    // These are only ever handed to a desktop handler, so a few bytes are enough; the suffix
    // decides how they are treated.
    QVERIFY(QxTest::writeFile(file("doc.docx"), "PK"));
    QVERIFY(QxTest::writeFile(file("sheet.xlsx"), "PK"));
    QVERIFY(QxTest::writeFile(file("archive.tar.gz"), "gz"));
    Print::getInstance();
}

void TestPrint::cleanup()
{
    // Every case says which message it expects and takes it: none is left.
    QCOMPARE(takeReport(), QString());
    // conversionFailures() changes these limits and the program folder and does not put them back
    // itself. Doing it here also covers a check that fails there, as that leaves the test early.
    Print::setConversionLimits(0, 0);
    CompanionProgram::setConversionWaitsForTests(0, 0);
    CommonFunc::setTheSoftPathOverride(QxTest::stageDir());
    // The page images of every batch are gone once it has been printed.
    QCOMPARE(QDir(tmpFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

void TestPrint::placement_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("offset");
    // The tighter side decides the scale: 4800 / 600 = 8 and 6600 / 400 = 16.5, so 8 is used. The
    // picture becomes 4800 by 3200, and half of the remaining 3400 goes above it: 1700.
    QTest::newRow("landscape enlarged on a portrait page") << QSize(4800, 6600) << QSize(600, 400) << 8.0
                                                           << QPoint(0, 1700);
    // 4800 / 9600 = 0.5 and 6600 / 26400 = 0.25, so 0.25 is used. The picture becomes 2400 by
    // 6600, leaving (4800 - 2400) / 2 = 1200 on each side.
    QTest::newRow("portrait reduced") << QSize(4800, 6600) << QSize(9600, 26400) << 0.25 << QPoint(1200, 0);
    QTest::newRow("exact fit") << QSize(1000, 2000) << QSize(500, 1000) << 2.0 << QPoint(0, 0);
    // A width of 0 must give scale 0 and no offset, not a division by zero.
    QTest::newRow("empty image") << QSize(1000, 2000) << QSize(0, 10) << 0.0 << QPoint(0, 0);
}

void TestPrint::placement()
{
    QFETCH(QSize, page);
    QFETCH(QSize, image);
    QFETCH(double, scale);
    QFETCH(QPoint, offset);
    const Print::Placement p = Print::placeOnPage(page, image);
    QCOMPARE(p.scale, scale);
    QCOMPARE(p.offset, offset);
}

void TestPrint::printsImages_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("colours");  // one per printed page
    QTest::addColumn<QList<QSizeF>>("shapes"); // what each page's picture was
    QTest::addColumn<QString>("report");       // what the user is told was left out
    // Only the ratio of the sides counts, so pixels, millimetres and a plain 1 by 1 for the square
    // scan can stand side by side.
    const QSizeF portrait(400, 600), landscape(600, 400), square(1, 1), sheet(50, 70);
    const QString brokenLeftOut = QStringLiteral("Not everything could be printed:\n\nbroken.png: the picture could not be read.");
    QTest::newRow("portrait image") << QStringList{"portrait.png"} << QStringList{"red"} << QList<QSizeF>{portrait}
                                    << QString();
    QTest::newRow("landscape image") << QStringList{"landscape.png"} << QStringList{"blue"}
                                     << QList<QSizeF>{landscape} << QString();
    QTest::newRow("upper-case suffix") << QStringList{"scan.JPG"} << QStringList{"yellow"} << QList<QSizeF>{square}
                                       << QString();
    // Two colours for three files: the broken one must not leave a blank page in the middle, nor,
    // in the next row, at the end.
    QTest::newRow("broken image among good ones")
        << QStringList{"portrait.png", "broken.png", "landscape.png"} << QStringList{"red", "blue"}
        << QList<QSizeF>{portrait, landscape} << brokenLeftOut;
    QTest::newRow("broken image last") << QStringList{"portrait.png", "landscape.png", "broken.png"}
                                       << QStringList{"red", "blue"} << QList<QSizeF>{portrait, landscape}
                                       << brokenLeftOut;
    // The colour is "lime" because that name means (0, 255, 0), the same as Qt::green; "green" as
    // a colour name is the darker (0, 128, 0).
    QTest::newRow("two PDFs of the same name")
        << QStringList{"a/report.pdf", "b/report.pdf"}
        << QStringList{"lime", "lime", "magenta", "magenta", "magenta"}
        << QList<QSizeF>{sheet, sheet, sheet, sheet, sheet} << QString();
    // The PDF is listed first but printed last: the pictures come before any converted page.
    QTest::newRow("images before PDF pages")
        << QStringList{"c/report.pdf", "landscape.png"} << QStringList{"blue", "cyan"}
        << QList<QSizeF>{landscape, sheet} << QString();
    // Once a batch holds pictures, its text and office files are passed over, and the report does
    // not mention them.
    QTest::newRow("images win over text and other files")
        << QStringList{"notes.txt", "landscape.png", "doc.docx"} << QStringList{"blue"} << QList<QSizeF>{landscape}
        << QString();
    // A missing file is reported by name; an empty path has no name to show and is dropped
    // silently.
    QTest::newRow("missing and empty paths dropped")
        << QStringList{"missing.png", "", "portrait.png"} << QStringList{"red"} << QList<QSizeF>{portrait}
        << QStringLiteral("Not everything could be printed:\n\nmissing.png: the file is no longer there.");
    QTest::newRow("nothing loads") << QStringList{"broken.png"} << QStringList{} << QList<QSizeF>{}
                                   << QStringLiteral("Nothing was printed:\n\nbroken.png: the picture could not be read.");
}

void TestPrint::printsImages()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, colours);
    QFETCH(QList<QSizeF>, shapes);
    QFETCH(QString, report);
    PdfPrintDialog dialog(m_dir.path());
    SignalLog log(Print::getInstance());
    QVERIFY(printBatch(files, log));
    // The dialog is shown even where no picture turns out to load, so "nothing loads" expects one
    // run as well.
    QCOMPARE(dialog.runs, 1);
    QCOMPARE(takeReport(), report);
    // value(0) gives an empty path if no dialog ran, where at(0) would stop the program.
    const QString out = dialog.outputs.value(0);
    if (colours.isEmpty()) {
        QVERIFY2(!QFile::exists(out), "a batch in which no image loads prints nothing");
        return;
    }
    const QList<PrintedPage> pages = readPdf(out);
    QCOMPARE(pages.size(), colours.size());
    for (int i = 0; i < pages.size(); ++i) {
        QVERIFY2(sameColour(pages.at(i).colour, QColor(colours.at(i))),
                 qPrintable(QStringLiteral("page %1 is %2").arg(i).arg(pages.at(i).colour.name())));
        // Scaled to fit the printable area and centred in it.
        const double s = qMin(dialog.area.width() / shapes.at(i).width(), dialog.area.height() / shapes.at(i).height());
        const QSizeF size = shapes.at(i) * s;
        const QRectF want(dialog.area.topLeft() + QPointF((dialog.area.width() - size.width()) / 2,
                                                          (dialog.area.height() - size.height()) / 2),
                          size);
        const QRectF got = pages.at(i).box;
        // Two points of play on each edge cover rounding to printer dots and to the pixels of the
        // rendered page.
        QVERIFY2(qAbs(got.left() - want.left()) <= 2 && qAbs(got.top() - want.top()) <= 2
                     && qAbs(got.right() - want.right()) <= 2 && qAbs(got.bottom() - want.bottom()) <= 2,
                 qPrintable(QStringLiteral("page %1 at (%2,%3 %4x%5), expected (%6,%7 %8x%9)")
                                .arg(i).arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())
                                .arg(want.x()).arg(want.y()).arg(want.width()).arg(want.height())));
    }
}

void TestPrint::printsTextFiles()
{
    PdfPrintDialog dialog(m_dir.path());
    SignalLog log(Print::getInstance());
    // Two readable texts, a missing one and an office file. The texts are joined into one printout
    // in list order; the office file is left aside without a word, as it is next to pictures.
    Print::addPrintFiles({file("notes.txt"), file("missing.txt"), file("more notes.txt"), file("doc.docx")});
    QTRY_COMPARE_WITH_TIMEOUT(log.closed(), 1, kBatchWaitMs);
    QCOMPARE(takeReport(), QStringLiteral("Not everything could be printed:\n\nmissing.txt: the file is no longer there."));
    const QList<PrintedPage> pages = readPdf(dialog.outputs.value(0));
    QCOMPARE(pages.size(), 1);
    const QString text = pages.at(0).text;
    QVERIFY2(text.contains(QStringLiteral("Hello printed text")), qPrintable(text));
    QVERIFY2(text.indexOf(QStringLiteral("second line")) < text.indexOf(QStringLiteral("Another document follows")), qPrintable(text));
    QCOMPARE(Print::readFileContent(file("notes.txt")), QStringLiteral("Hello printed text\nsecond line"));
    QCOMPARE(Print::readFileContent(file("missing.txt")), QString());
}

void TestPrint::textFilesLeftOut_data()
{
    QTest::addColumn<QStringList>("files");
    // How often the print dialog should appear. With no readable text at all the user is not asked
    // for a printer, whereas a batch of unreadable pictures does show the dialog.
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QString>("report");
    QTest::newRow("nothing readable")
        << QStringList{"folder.txt", "pipe.txt"} << 0
        << QStringLiteral("Nothing was printed:\n\nfolder.txt: the file could not be read.\n"
                          "pipe.txt: the file could not be read.");
    QTest::newRow("one readable") << QStringList{"pipe.txt", "notes.txt"} << 1
                                  << QStringLiteral("Not everything could be printed:\n\n"
                                                    "pipe.txt: the file could not be read.");
}

void TestPrint::textFilesLeftOut()
{
    QFETCH(QStringList, files);
    QFETCH(int, dialogs);
    QFETCH(QString, report);
    // A pipe nobody writes to would block a reader for ever.
    QVERIFY(QDir().mkpath(file("folder.txt")));
    // The pipe made for the first row is still there for the second, where mkfifo() would fail
    // because the name is taken.
    QVERIFY(QFileInfo::exists(file("pipe.txt")) || ::mkfifo(QFile::encodeName(file("pipe.txt")).constData(), 0600) == 0);
    PdfPrintDialog dialog(m_dir.path());
    SignalLog log(Print::getInstance());
    QVERIFY(printBatch(files, log));
    QCOMPARE(dialog.runs, dialogs);
    QCOMPARE(takeReport(), report);
}

void TestPrint::longTextIsCut()
{
    // Lines of text up to the bound, a marker beyond it.
    QByteArray text = "The opening line\n";
    // The loop may overshoot by part of a line. Cutting back to the exact bound puts the marker at
    // the first byte past it, so reading even one line too many would show.
    while (text.size() < Print::kMaxTextBytes)
        text += "A line of plain text that pads the document up to its bound.\n";
    text.truncate(int(Print::kMaxTextBytes));
    text += "Beyond the bound\n";
    QVERIFY(QxTest::writeFile(file("long.txt"), text));
    // The text is plain ASCII, one byte per character, so the number of characters can be compared
    // with a limit in bytes.
    QCOMPARE(Print::readFileContent(file("long.txt")).size(), int(Print::kMaxTextBytes));

    PdfPrintDialog dialog(m_dir.path());
    SignalLog log(Print::getInstance());
    QVERIFY(printBatch({"long.txt"}, log));
    // The file is printed and reported at the same time: what was cut is named, the rest is on
    // paper.
    QCOMPARE(takeReport(), QStringLiteral("Not everything could be printed:\n\nlong.txt: it was cut off after its first 1 MB."));
    const QString printed = pdfText(dialog.outputs.value(0));
    // (Compared without "fi" and "fl": the printed text has ligatures.)
    QVERIFY(printed.contains(QStringLiteral("The opening line")));
    QVERIFY(printed.contains(QStringLiteral("pads the document")));
    QVERIFY(!printed.contains(QStringLiteral("Beyond the bound")));
}

void TestPrint::opensOtherFiles()
{
    PdfPrintDialog dialog(m_dir.path());
    OpenRecorder recorder;
    // While this handler is set, opening a file URL calls the recorder and no application starts.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    SignalLog log(Print::getInstance());
    Print::addPrintFiles({file("doc.docx"), file("gone.xlsx"), file("sheet.xlsx"), file("archive.tar.gz")});
    QTRY_COMPARE_WITH_TIMEOUT(log.closed(), 1, kBatchWaitMs);
    // Removed before the comparisons below, since a failing one returns and destroys the recorder
    // the handler points to.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(takeReport(), QStringLiteral("Not everything could be printed:\n\ngone.xlsx: the file is no longer there."));
    // Existing files are opened in the order given, and a double suffix such as .tar.gz makes no
    // difference.
    QCOMPARE(recorder.urls, (QStringList{file("doc.docx"), file("sheet.xlsx"), file("archive.tar.gz")}));
    // Files handed to other applications need no printer, so no dialog may appear.
    QCOMPARE(dialog.runs, 0);
    QVERIFY(!Print::printWithSystemDefault(file("gone.xlsx")));
}

void TestPrint::otherFilesThatNoApplicationOpens()
{
    // A handler that cannot take the file: the desktop opens nothing.
    OpenRecorder recorder;
    // The slot does not exist, so the call by name fails and QDesktopServices reports that the
    // file was not opened.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "noSuchSlot");
    SignalLog log(Print::getInstance());
    const bool ended = printBatch({"doc.docx", "sheet.xlsx"}, log);
    // The result is kept in a variable and checked only after the handler is gone, so a batch that
    // times out cannot leave a handler pointing to a dead object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(ended);
    QCOMPARE(takeReport(), QStringLiteral("Nothing was printed:\n\ndoc.docx: no application could open it.\n"
                                          "sheet.xlsx: no application could open it."));
}

void TestPrint::signalsOfBatch_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("accept");
    // Each file is announced in the order given, even one that is missing. A PDF that exists is
    // announced once more after that round, which is why the cancelled batch lists report.pdf both
    // first and last.
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QString>("report");
    // With nothing to do, the batch still sends its closing signal, so whoever waits for the end
    // is released, but none of the opening ones.
    QTest::newRow("no path") << QStringList{} << true << QStringList{"close mask"} << QString();
    QTest::newRow("only empty paths") << QStringList{"", ""} << true << QStringList{"close mask"} << QString();
    QTest::newRow("every file missing")
        << QStringList{"missing.png", "missing.pdf"} << true
        << QStringList{"start mask", "process start", "processing missing.png", "processing missing.pdf",
                       "process over", "close mask"}
        << QStringLiteral("Nothing was printed:\n\nmissing.png: the file is no longer there.\n"
                          "missing.pdf: the file is no longer there.");
    // A user who cancels is told nothing, not even what would have been left out.
    QTest::newRow("dialog cancelled")
        << QStringList{"c/report.pdf", "portrait.png", "broken.png"} << false
        << QStringList{"start mask", "process start", "processing report.pdf", "processing portrait.png",
                       "processing broken.png", "processing report.pdf", "process over", "close mask"}
        << QString();
}

void TestPrint::signalsOfBatch()
{
    QFETCH(QStringList, files);
    QFETCH(bool, accept);
    QFETCH(QStringList, signalNames);
    QFETCH(QString, report);
    PdfPrintDialog dialog(m_dir.path());
    // Plays the user who presses Cancel in the print dialog.
    dialog.accept = accept;
    SignalLog log(Print::getInstance());
    QVERIFY(printBatch(files, log));
    // A signal after the last one would be waiting in the queue now.
    QxTest::processPostedEvents();
    QCOMPARE(log.names, signalNames);
    QCOMPARE(takeReport(), report);
    // No row may produce a file: either no dialog ran or it was cancelled. With no outputs the
    // loop has nothing to check.
    for (const QString& out : qAsConst(dialog.outputs))
        QVERIFY(!QFile::exists(out));
}

// The second batch is added before the event loop has let the first one finish, and both PDFs are
// called report.pdf. Page images kept under the file name alone would overwrite each other.
void TestPrint::overlappingBatchesKeepTheirPages()
{
    PdfPrintDialog dialog(m_dir.path());
    SignalLog log(Print::getInstance());
    Print::addPrintFiles({file("a/report.pdf")});
    Print::addPrintFiles({file("b/report.pdf")});
    QTRY_COMPARE_WITH_TIMEOUT(log.closed(), 2, kBatchWaitMs);
    QCOMPARE(dialog.outputs.size(), 2);
    QStringList printed;
    for (const QString& out : qAsConst(dialog.outputs)) {
        QStringList colours;
        // Other colours appear under their own name, so a mixed-up page can be read from the
        // failure message.
        for (const PrintedPage& page : readPdf(out))
            colours << (sameColour(page.colour, Qt::green) ? "green" : sameColour(page.colour, Qt::magenta) ? "magenta" : page.colour.name());
        printed << colours.join(QLatin1Char(','));
    }
    // Which batch finishes first is not fixed, so the results are sorted before they are compared.
    printed.sort();
    QCOMPARE(printed, (QStringList{"green,green", "magenta,magenta,magenta"}));
}

void TestPrint::conversionFailures_data()
{
    // Null and empty differ here: for a null array conversionFailures() installs no converter at
    // all.
    QTest::addColumn<QByteArray>("output"); // what the converter writes; null: there is none
    QTest::addColumn<int>("hangMs");        // how long it then takes to end
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("report");
    // Answers the page count, then never ends while converting.
    QTest::newRow("converter hangs") << QByteArray("2") << 600000 << "Only 0 of 2 pages ready"
                                     << "Not everything could be printed:\n\nreport.pdf: its pages could not be prepared in time.";
    QTest::newRow("converter fails") << QByteArray("not a page count") << 0 << "No pages to print in"
                                     << "Not everything could be printed:\n\nreport.pdf: its pages could not be prepared for printing.";
    QTest::newRow("no converter") << QByteArray() << 0 << "No pages to print in"
                                  << "Not everything could be printed:\n\nreport.pdf: its pages could not be prepared for printing.";
}

void TestPrint::conversionFailures()
{
    QFETCH(QByteArray, output);
    QFETCH(int, hangMs);
    QFETCH(QString, logged);
    QFETCH(QString, report);
    QTemporaryDir install;
    QVERIFY(install.isValid());
    FakeCompanion fake;
    // Places the fake inside the otherwise empty install folder, which takes over as program
    // folder in the next step. Without it, the folder has no converter.
    if (!output.isNull())
        QVERIFY(fake.place(install.path() + QStringLiteral("/Papyrant/Papyrant"), output, hangMs));
    CommonFunc::setTheSoftPathOverride(install.path());
    // Short limits let the hanging converter be given up within seconds; it would otherwise sleep
    // for 600000 ms, ten minutes.
    CompanionProgram::setConversionWaitsForTests(3000, 0);
    Print::setConversionLimits(1000, 500);
    PdfPrintDialog dialog(m_dir.path());
    SignalLog log(Print::getInstance());
    // Has to exist before the batch starts, to catch the warning written while the conversion
    // fails.
    QxTest::MessageRecorder messages;
    QElapsedTimer clock;
    clock.start();
    // The picture goes along to show that a failed PDF does not hold up the rest: the checks at
    // the end expect exactly its one red page.
    Print::addPrintFiles({file("a/report.pdf"), file("portrait.png")});
    QTRY_COMPARE_WITH_TIMEOUT(log.closed(), 1, kBatchWaitMs);
    // Two runs of at most 3 s and 2 s, not the ten minutes of a default run.
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(messages.take().join(QLatin1Char('\n')).contains(logged));
    QCOMPARE(takeReport(), report);
    const QList<PrintedPage> pages = readPdf(dialog.outputs.value(0));
    QCOMPARE(pages.size(), 1);
    QVERIFY(sameColour(pages.at(0).colour, Qt::red));
}

void TestPrint::noFolderForThePages()
{
    // A file where the page images' folder goes: no folder can be made.
    QVERIFY(QDir(tmpFolder()).removeRecursively());
    QVERIFY(QxTest::writeFile(tmpFolder(), "in the way"));
    PdfPrintDialog dialog(m_dir.path());
    SignalLog log(Print::getInstance());
    const bool ended = printBatch({"c/report.pdf"}, log);
    // The blocking file is removed before any result is checked, or a failure here would spoil
    // every later test that converts a PDF.
    QVERIFY(QFile::remove(tmpFolder()));
    QVERIFY(ended);
    // The only file gave no pages, so there is nothing to choose a printer for.
    QCOMPARE(dialog.runs, 0);
    QCOMPARE(takeReport(), QStringLiteral("Nothing was printed:\n\nreport.pdf: its pages could not be prepared for printing."));
}

void TestPrint::unusablePrinter_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("outputFile"); // empty: no printer at all
    QTest::addColumn<QString>("report");
    // The folder does not exist, so the file cannot be created; unusablePrinter() also checks that
    // printing did not create the folder.
    const QString unwritable = file("no such folder/out.pdf");
    const QString fileLine = QStringLiteral("Nothing was printed:\n\nThe file \"%1\" could not be written.").arg(unwritable);
    const QString noPrinter = QStringLiteral("Nothing was printed:\n\nNo printer could be used.");
    QTest::newRow("images, file that cannot be written") << QStringList{"portrait.png"} << unwritable << fileLine;
    QTest::newRow("text, file that cannot be written") << QStringList{"notes.txt"} << unwritable << fileLine;
    // What QPrinter becomes where no printer is set up: nothing to print to.
    QTest::newRow("images, no printer") << QStringList{"portrait.png"} << QString() << noPrinter;
    QTest::newRow("text, no printer") << QStringList{"notes.txt"} << QString() << noPrinter;
    // The printer's failure comes first in the report, then the picture that would have been left
    // out anyway. landscape.png gets no line of its own, since the printer is to blame.
    QTest::newRow("broken image too")
        << QStringList{"broken.png", "landscape.png"} << QString()
        << noPrinter + QStringLiteral("\nbroken.png: the picture could not be read.");
}

void TestPrint::unusablePrinter()
{
    QFETCH(QStringList, files);
    QFETCH(QString, outputFile);
    QFETCH(QString, report);
    PdfPrintDialog dialog(m_dir.path());
    // Runs on the printer as if the user had picked this target. An empty name switches printing
    // to a file off, which leaves the printer with nothing to print to.
    dialog.choose = [&](QPrinter* printer) { printer->setOutputFileName(outputFile); };
    SignalLog log(Print::getInstance());
    QVERIFY(printBatch(files, log));
    QCOMPARE(dialog.runs, 1);
    QCOMPARE(takeReport(), report);
    QVERIFY(!QFileInfo::exists(file("no such folder")));
}

void TestPrint::windowGoneDuringBatch_data()
{
    QTest::addColumn<bool>("signOut");
    QTest::newRow("window still there") << false;
    QTest::newRow("window gone while the PDF converts") << true;
}

void TestPrint::windowGoneDuringBatch()
{
    QFETCH(bool, signOut);
    PdfPrintDialog dialog(m_dir.path());
    SignalLog log(Print::getInstance());
    // The QPointer turns null when the window is deleted, so the test can tell and never touches a
    // dead widget.
    QPointer<QWidget> window(new QWidget);
    // As the main window does before every batch.
    CaptureEntries::table()->printer(window);
    // The sorting job is on its way when the window goes: sign-out deletes
    // the main window while the PDF is still being converted.
    Print::addPrintFiles({file("c/report.pdf"), file("broken.png")});
    // Deleted before the wait below runs the event loop, so the batch reaches its dialog only
    // after the window has gone.
    if (signOut)
        delete window.data();
    QTRY_COMPARE_WITH_TIMEOUT(log.closed(), 1, kBatchWaitMs);
    QCOMPARE(dialog.runs, 1);
    QCOMPARE(dialog.deadParents, 0);
    QWidget* boxParent = nullptr;
    QCOMPARE(takeReport(&boxParent),
             QStringLiteral("Not everything could be printed:\n\nbroken.png: the picture could not be read."));
    // Without the window, the dialog falls back on whatever window is active, which may be none.
    // With it, both the dialog and the report box must belong to it.
    if (signOut) {
        QVERIFY(window.isNull());
        QCOMPARE(dialog.parents.value(0), QApplication::activeWindow());
    } else {
        QCOMPARE(dialog.parents.value(0), window.data());
        QCOMPARE(boxParent, window.data());
    }
    QCOMPARE(readPdf(dialog.outputs.value(0)).size(), 1);
    // Frees the window in the row that kept it; in the other row the pointer is null and the
    // delete does nothing.
    delete window.data();
}

// Supplies main() with the QApplication that the dialogs and boxes need. The .moc include below is
// required because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestPrint)

#include "tst_print.moc"
