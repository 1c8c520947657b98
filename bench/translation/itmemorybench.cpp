// The memory the image translation app holds with large photos open: App
// started as the host starts it (on stand-in services and translator), with
// the photos on its launch line, the way the main program's tool opens them.
//
// Usage: qx_bench_itmemory <work folder> <photos>
// Makes <photos> 12-megapixel JPEG photos in the work folder (none: the home
// screen only) and prints "<measure> <value>" lines:
//   photo_bytes      the photos' files together
//   rss_kb           resident memory once the screen stands (with photos:
//                    every thumbnail shown, nothing selected)
//   hwm_kb           the most it was resident until then
//   open_ms          from the start to the last thumbnail (with photos)
//   rss_shown_kb     the first photo selected and translated, both pictures shown
//   rss_switched_kb  then the second photo selected and translated instead
#include "tests/imagetranslation/itapp.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>

namespace {

constexpr int kWaitMs = 120000;

// A field of the process's /proc status, in kB.
long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// Lets the window paint what changed and the thread pool's work land.
void settle()
{
    QElapsedTimer clock;
    clock.start();
    spinUntil([&clock] { return clock.elapsed() >= 1000; });
}

// A camera photo's size and, with its grain, about a camera photo's file.
QByteArray photo()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator grain(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(grain.bounded(24)) - 12;
            line[x] = qRgb(qBound(0, x * 255 / 4000 + n, 255), qBound(0, y * 255 / 3000 + n, 255),
                           qBound(0, ((x / 200 + y / 150) % 2) * 120 + 60 + n, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <work folder> <photos>\n", argv[0]);
        return 2;
    }
    const QString work = QString::fromLocal8Bit(argv[1]);
    const int count = QByteArray(argv[2]).toInt();
    QDir().mkpath(work);

    const QByteArray bytes = count > 0 ? photo() : QByteArray();
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/photo %2.jpg").arg(work).arg(i + 1, 2, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        paths << path;
    }
    std::printf("photo_bytes %lld\n", qint64(bytes.size()) * count);

    QStringList arguments{QStringLiteral("language=EN")};
    if (count > 0)
        arguments << QStringLiteral("filespath=") + paths.join(QLatin1Char(';')) + QLatin1Char(';');
    ItTest::FakeTranslator translator;
    QElapsedTimer clock;
    clock.start();
    ItTest::RunningApp running(arguments, &translator);
    if (!running.started || !spinUntil([&running] { return running.window()->isVisible(); })) {
        std::fprintf(stderr, "App did not start\n");
        return 1;
    }
    if (count == 0) {
        settle();
        std::printf("rss_kb %ld\nhwm_kb %ld\n", statusKb("VmRSS:"), statusKb("VmHWM:"));
        return 0;
    }

    const auto thumbnailsShown = [&running, count] {
        TranslationWorkspace* ws = running.workspace();
        if (!ws || ws->previewCount() != count)
            return false;
        const auto* model = qobject_cast<QAbstractItemModel*>(ws->previews());
        for (int row = 0; row < count; ++row) {
            const int state = model->data(model->index(row, 0), PreviewModel::ThumbStateRole).toInt();
            if (state == TranslationWorkspace::Decoding)
                return false;
        }
        return true;
    };
    if (!spinUntil(thumbnailsShown)) {
        std::fprintf(stderr, "the thumbnails did not come\n");
        return 1;
    }
    std::printf("open_ms %lld\n", clock.elapsed());
    settle();
    std::printf("rss_kb %ld\nhwm_kb %ld\n", statusKb("VmRSS:"), statusKb("VmHWM:"));

    // The service answers with a picture the size of the one sent.
    const TranslateResult answer{QString::fromLatin1(bytes.toBase64()), QStringLiteral("source"),
                                 QStringLiteral("target")};
    TranslationWorkspace* ws = running.workspace();
    for (int index : {0, 1}) {
        if (index >= count)
            break;
        ws->selectPreview(index);
        if (!translator.requests.isEmpty() && translator.requests.last().call)
            translator.requests.last().call->succeed(answer);
        if (!spinUntil([ws] {
                return ws->originalState() != TranslationWorkspace::Decoding
                       && ws->translatedState() != TranslationWorkspace::Decoding;
            })) {
            std::fprintf(stderr, "the pictures of photo %d did not come\n", index + 1);
            return 1;
        }
        settle();
        std::printf("%s %ld\n", index == 0 ? "rss_shown_kb" : "rss_switched_kb", statusKb("VmRSS:"));
    }
    return 0;
}
