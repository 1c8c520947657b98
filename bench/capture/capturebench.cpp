// Figures for bench/capture.sh:
//   qx_bench_capture detect <runs>   page finder on a 1920x1080 camera frame
//   qx_bench_capture crop <runs>     straightening and saving one page
//   qx_bench_capture printprep <stage> <pdf> <runs>
//                                    a print batch of that PDF up to the
//                                    dialog: page count and page images
// Each prints the median, the fastest and the slowest run in milliseconds.
#include "capture/camerarectdetector.h"
#include "capture/pagecrop.h"
#include "capture/print.h"
#include "capture/printdialogrunner.h"
#include "core/commonfunc.h"
#include "tests/capture/syntheticpage.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    // After the sort an odd count takes the middle figure and an even count the mean of the two in
    // the middle: 1, 2, 4 and 9 ms give (2 + 4) / 2 = 3 ms.
    const double median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    std::printf("%s: median %.2f ms (fastest %.2f, slowest %.2f, %zu runs)\n", what, median, ms.front(),
                ms.back(), ms.size());
}

SyntheticPage::Scene deskScene()
{
    SyntheticPage::Scene scene;
    scene.frame = QSize(1920, 1080);
    scene.background = SyntheticPage::Background::Textured;
    // Corners are fractions of the frame, from the top left clockwise: (0.3, 0.15) lies at pixel
    // (576, 162) of 1920x1080. No two opposite sides are parallel, so the page appears at a slant
    // and crop() has a real distortion to straighten.
    scene.corners = QPolygonF({QPointF(0.3, 0.15), QPointF(0.68, 0.1), QPointF(0.75, 0.92), QPointF(0.25, 0.85)});
    return scene;
}

int detect(int runs)
{
    // The surface hands frames over as 32-bit ARGB.
    const QImage frame = SyntheticPage::draw(deskScene()).convertToFormat(QImage::Format_ARGB32);
    std::vector<double> ms;
    QPolygonF polygon;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        CameraRectDetector::detectRectangle(frame, polygon);
        // The time is taken before the result is checked, so the check costs nothing in the
        // figure. A run without exactly four corners ends the whole measurement with no report.
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (polygon.size() != 4) {
            std::fprintf(stderr, "no page found\n");
            return 1;
        }
    }
    report("detect 1920x1080", ms);
    return 0;
}

int crop(int runs)
{
    // The crop uses the corners the scene was drawn with, not the finder's answer, so its figure
    // does not depend on detection.
    const SyntheticPage::Scene scene = deskScene();
    const QImage frame = SyntheticPage::draw(scene).convertToFormat(QImage::Format_ARGB32);
    // The saved pages go into a temporary folder that is deleted with its content when this
    // function returns.
    QTemporaryDir dir;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QImage page = PageCrop::crop(frame, scene.corners);
        const bool saved = PageCrop::saveJpeg(page, PageCrop::capturePath(dir.path(), QDateTime::currentDateTime()));
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (!saved) {
            std::fprintf(stderr, "page not saved\n");
            return 1;
        }
    }
    report("crop and save one page", ms);
    return 0;
}

// Stops every batch at the dialog: only the preparation is timed.
class StopAtDialog : public PrintDialogRunner
{
public:
    // Returns at once without showing anything, so no wait for a user gets into the time.
    bool run(QPrinter*, QWidget*) override { return false; }
};

int printPreparation(const QString& stage, const QString& pdf, int runs)
{
    CommonFunc::setTheSoftPathOverride(stage);
    StopAtDialog dialog;
    // Must be in place before the first batch starts, otherwise that batch would reach the regular
    // dialog runner.
    PrintDialogRunner::setInstance(&dialog);
    Print* print = Print::getInstance();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QEventLoop loop;
        // The loop is the receiver, so the connection ends with it at the close of each round and
        // a later batch quits only its own loop. It is made before the batch starts so that the
        // end signal finds it.
        QObject::connect(print, &Print::signalProcessOver, &loop, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        Print::addPrintFiles({pdf});
        loop.exec();
        ms.push_back(t.nsecsElapsed() / 1e6);
        // Events the batch left in the queue are handled here, after the time is taken, so they do
        // not count towards the next run.
        QCoreApplication::processEvents();
    }
    report("print preparation", ms);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("detect"))
        return detect(args.value(2, QStringLiteral("50")).toInt());
    if (mode == QLatin1String("crop"))
        return crop(args.value(2, QStringLiteral("20")).toInt());
    // Four arguments are the program name, the mode, the stage folder and the PDF; the run count
    // may be missing and is then 1. With fewer, control falls through to the usage text and exit
    // code 2, while a failed measurement returns 1.
    if (mode == QLatin1String("printprep") && args.size() >= 4)
        return printPreparation(args.at(2), args.at(3), args.value(4, QStringLiteral("1")).toInt());
    std::fprintf(stderr, "usage: qx_bench_capture detect|crop [runs] | printprep <stage> <pdf> [runs]\n");
    return 2;
}
