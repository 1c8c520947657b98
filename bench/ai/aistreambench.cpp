// Streams answers from the AI service stand-in into the AI window and
// prints: the time from a question sent to its first piece shown, the rate
// at which pieces are rendered, the longest stall of the GUI thread while a
// 100 KB answer arrives as 1,000 pieces, and the processor time the whole
// answer took. Goal: the view keeps up with 1,000 pieces a second without a
// stall over 50 ms, and a 10 MB piece costs little more than ten 1 MB ones.
#include "tests/ai/aiwindowtest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

struct Run
{
    double firstPieceMs = 0;
    double piecesPerSecond = 0;
    double worstStallMs = 0;
    double cpuSeconds = 0;
    int pieces = 0;
};

Run stream(QxTest::AiStandIn& standIn, QxTest::AiWindow& w, int chars, int paragraphChars, int pieces, int delayMs)
{
    standIn.setMode(QStringLiteral("chat"), {{QStringLiteral("mode"), QStringLiteral("answer")},
                                             {QStringLiteral("answerChars"), chars},
                                             {QStringLiteral("paragraphChars"), paragraphChars},
                                             {QStringLiteral("chunks"), pieces},
                                             {QStringLiteral("chunkDelayMs"), delayMs}});
    Run run;
    QElapsedTimer clock;
    qint64 first = -1, last = 0, lastTick = 0;
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (first >= 0)
            run.worstStallMs = std::max(run.worstStallMs, (now - lastTick) / 1e6);
        lastTick = now;
    });
    // Pieces as they arrive, and the answer view's writes once they have.
    auto pieceArrived = QObject::connect(w.content->aiClient(), &AiServiceClient::answerChunkReceived, [&] {
        const qint64 before = clock.nsecsElapsed();
        ++run.pieces;
        if (first < 0)
            first = before;
    });
    auto viewWritten = QObject::connect(w.answer, &QTextEdit::textChanged, [&] {
        if (first < 0)
            return;
        const qint64 now = clock.nsecsElapsed();
        if (last == 0)
            run.firstPieceMs = now / 1e6;
        last = now;
    });
    const std::clock_t cpuAtStart = std::clock();
    clock.start();
    ticker.start();
    w.ask(QStringLiteral("Benchmark question"));
    QElapsedTimer bound;
    bound.start();
    while (w.content->isAnalyzing() && bound.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ticker.stop();
    run.cpuSeconds = double(std::clock() - cpuAtStart) / CLOCKS_PER_SEC;
    // A burst may end the answer before the ticker runs again.
    if (first >= 0)
        run.worstStallMs = std::max(run.worstStallMs, (clock.nsecsElapsed() - lastTick) / 1e6);
    QObject::disconnect(pieceArrived);
    QObject::disconnect(viewWritten);
    // Pieces per second from the first arriving to the last one on screen.
    if (run.pieces > 1 && last > first)
        run.piecesPerSecond = run.pieces / ((last - first) / 1e9);
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QxTest::AiWindow::prepareApplication();
    QxTest::AiStandIn standIn;
    if (!standIn.start(0)) {
        std::fprintf(stderr, "%s\n", qPrintable(standIn.lastError()));
        return 1;
    }
    QTemporaryDir dir;
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString photo = dir.filePath(QStringLiteral("bench.png"));
    image.save(photo);

    QxTest::AiWindow w(standIn);
    w.window->resize(1920, 1080);
    w.window->show();
    w.window->addFiles({photo});
    if (!w.waitConnected()) {
        std::fprintf(stderr, "the window did not connect to the stand-in\n");
        return 1;
    }
    std::printf("%-34s %12s %14s %14s %8s %10s\n", "case", "first shown", "pieces/s", "worst stall", "pieces",
                "cpu");
    // Answers come in paragraphs; one 100 KB paragraph is the hard case:
    // the text layout lays a paragraph out whole whenever it changes.
    struct Case { const char* name; int chars; int paragraph; int pieces; int delayMs; };
    const Case cases[] = {{"short answer, 5 pieces", 400, 0, 5, 5},
                          {"100 KB, 1000 pieces, 1 ms apart", 100000, 600, 1000, 1},
                          {"100 KB, 1000 pieces, burst", 100000, 600, 1000, 0},
                          {"100 KB, 5000 pieces, burst", 100000, 600, 5000, 0},
                          {"100 KB one paragraph, 1 ms apart", 100000, 0, 1000, 1},
                          {"100 KB one paragraph, burst", 100000, 0, 1000, 0},
                          // One long piece is written a few thousand
                          // characters a frame, from where the last write
                          // ended.
                          {"1 MB in one piece", 1 << 20, 600, 1, 0},
                          {"10 MB in one piece", 10 << 20, 600, 1, 0}};
    for (const Case& c : cases) {
        const Run run = stream(standIn, w, c.chars, c.paragraph, c.pieces, c.delayMs);
        std::printf("%-34s %9.1f ms %14.0f %11.1f ms %8d %8.2f s\n", c.name, run.firstPieceMs, run.piecesPerSecond,
                    run.worstStallMs, run.pieces, run.cpuSeconds);
    }
    return 0;
}
