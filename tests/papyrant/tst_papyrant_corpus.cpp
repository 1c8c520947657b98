#include "tests/papyrant/papyrantfixtures.h"
#include "tests/support/testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace PapyrantFixture;

// Damaged copies of valid files, fed to Papyrant built with AddressSanitizer.
// Every run must end on its own, without a signal, a sanitizer report or a
// non-zero status, and print only what its command may print.
namespace {

constexpr int runLimitMs = 20000;

struct Case
{
    QString name;
    QByteArray bytes;
};

// Cut at evenly spread lengths (the empty file among them) and just before
// the end, where the cross-reference table and trailer live.
void addTruncations(std::vector<Case>& cases, const QString& kind, const QByteArray& valid,
                    int spread, int tail)
{
    for (int i = 0; i < spread; ++i) {
        const int len = int(qint64(valid.size()) * i / spread);
        cases.push_back({QStringLiteral("%1 cut to %2").arg(kind).arg(len), valid.left(len)});
    }
    for (int i = 1; i <= tail; ++i) {
        const int len = valid.size() - i * 7;
        cases.push_back({QStringLiteral("%1 cut to %2").arg(kind).arg(len), valid.left(len)});
    }
}

// The body cut short while the last bytes (cross-reference table and
// trailer) stay: the file still opens by rebuilding its table, with objects
// and streams missing or cut off.
void addBodyCuts(std::vector<Case>& cases, const QString& kind, const QByteArray& valid,
                 int count)
{
    const QByteArray tail = valid.right(400);
    for (int i = 1; i <= count; ++i) {
        const int len = int(qint64(valid.size() - tail.size()) * i / (count + 1));
        cases.push_back({QStringLiteral("%1 body cut to %2").arg(kind).arg(len),
                         valid.left(len) + '\n' + tail});
    }
}

// One to four bytes changed, anywhere, in the head (header and first
// objects) or in the tail.
void addFlips(std::vector<Case>& cases, const QString& kind, const QByteArray& valid, int count,
              quint32 seed)
{
    QRandomGenerator rng(seed);
    const int size = valid.size();
    for (int i = 0; i < count; ++i) {
        QByteArray bytes = valid;
        int from = 0;
        int to = size;
        switch (i % 3) {
        case 1: to = std::max(1, size / 6); break;
        case 2: from = std::max(0, size - 400); break;
        default: break;
        }
        const int flips = 1 + int(rng.bounded(4));
        QStringList where;
        for (int f = 0; f < flips; ++f) {
            const int pos = from + int(rng.bounded(quint32(to - from)));
            bytes[pos] = char(uchar(bytes[pos]) ^ uchar(1 + rng.bounded(255)));
            where << QString::number(pos);
        }
        cases.push_back({QStringLiteral("%1 flipped at %2").arg(kind, where.join(',')), bytes});
    }
}

QByteArray encoded(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

QImage gradientImage()
{
    QImage img(120, 90, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 120, 90);
    g.setColorAt(0, Qt::magenta);
    g.setColorAt(1, Qt::darkGreen);
    p.fillRect(img.rect(), g);
    p.drawText(10, 40, QStringLiteral("corpus"));
    return img;
}

// Why one run failed, or an empty text.
QString judge(const Run& r)
{
    if (!r.finished)
        return QStringLiteral("did not end within %1 ms").arg(runLimitMs);
    if (r.crashed)
        return QStringLiteral("ended by a signal");
    if (r.err.contains("AddressSanitizer") || r.err.contains("runtime error:"))
        return QStringLiteral("sanitizer report: ") + QString::fromUtf8(r.err.right(2000));
    if (r.exitCode != 0)
        return QStringLiteral("exit status %1").arg(r.exitCode);
    return QString();
}

// Runs check(i) for every case on a few threads; each returns its failures.
QStringList runAll(int count, const std::function<QStringList(int)>& check)
{
    QStringList failures;
    std::mutex lock;
    std::atomic<int> next{0};
    const int workers = std::clamp(QThread::idealThreadCount(), 2, 8);
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                const QStringList f = check(i);
                if (!f.isEmpty()) {
                    std::lock_guard<std::mutex> guard(lock);
                    failures += f;
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    return failures;
}

} // namespace

class TestPapyrantCorpus : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_program;

private slots:
    void initTestCase();
    void damagedPdfs();
    void damagedImages();
};

void TestPapyrantCorpus::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_program = QStringLiteral(PAPYRANT_ASAN);
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
    // Leak reports from the libraries' caches at exit are not what this
    // corpus looks for; memory errors are.
    qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":detect_leaks=0:abort_on_error=0:allocator_may_return_null=1");
}

void TestPapyrantCorpus::damagedPdfs()
{
    const QString validPath = m_dir.filePath(QStringLiteral("valid.pdf"));
    QVERIFY(writeRichPdf(validPath));
    const QByteArray valid = QxTest::readFile(validPath);
    QVERIFY(valid.size() > 1000);

    // The same document with its objects in reading order and its streams
    // uncompressed, so that damage lands in page content and image data.
    const QString plainPath = m_dir.filePath(QStringLiteral("plain.pdf"));
    QCOMPARE(QProcess::execute(QStringLiteral("qpdf"),
                               {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"),
                                validPath, plainPath}),
             0);
    const QByteArray plain = QxTest::readFile(plainPath);

    std::vector<Case> cases;
    addTruncations(cases, QStringLiteral("pdf"), valid, 50, 10);
    addBodyCuts(cases, QStringLiteral("plain pdf"), plain, 50);
    addFlips(cases, QStringLiteral("pdf"), valid, 150, 0x9a9e);
    addFlips(cases, QStringLiteral("plain pdf"), plain, 50, 0x51a1);
    QVERIFY(cases.size() >= 200);

    // The intact file passes the same checks with real output.
    const Run control = run(m_program, {"type=3", "path=" + validPath}, runLimitMs);
    QCOMPARE(judge(control), QString());
    QCOMPARE(control.out, QByteArray("2"));

    std::atomic<int> rendered{0};
    const QStringList failures = runAll(int(cases.size()), [&](int i) {
        QStringList f;
        const Case& c = cases[size_t(i)];
        const QString file = m_dir.filePath(QStringLiteral("pdf-%1.pdf").arg(i));
        const QString pages = m_dir.filePath(QStringLiteral("pages-%1/").arg(i));
        if (!QxTest::writeFile(file, c.bytes))
            return QStringList{c.name + ": could not write the case"};

        const Run thumb = run(m_program, {"type=0", "path=" + file}, runLimitMs);
        QString why = judge(thumb);
        const QByteArray png = QByteArray::fromBase64(thumb.out);
        if (why.isEmpty() && !thumb.out.isEmpty()
            && (png.toBase64() != thumb.out || QImage::fromData(png, "PNG").isNull()))
            why = QStringLiteral("thumbnail output is not a PNG in Base64");
        if (!why.isEmpty())
            f << c.name + " (type 0): " + why;

        const Run all = run(m_program, {"type=2", "resolution=24", "path=" + file,
                                        "directory=" + pages},
                            runLimitMs);
        why = judge(all);
        if (why.isEmpty()) {
            // Only paths of files that exist, one after the other.
            QString rest = QString::fromUtf8(all.out);
            for (int n = 1; !rest.isEmpty(); ++n) {
                const QString expected = pages + QStringLiteral("pdf-%1-%2.jpg").arg(i).arg(n);
                if (!rest.startsWith(expected) || !QFileInfo::exists(expected)) {
                    why = QStringLiteral("unexpected page output: ") + QString::fromUtf8(all.out);
                    break;
                }
                rest = rest.mid(expected.size());
            }
        }
        if (!why.isEmpty())
            f << c.name + " (type 2): " + why;
        else if (!all.out.isEmpty())
            ++rendered;
        return f;
    });
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 of %2 cases failed:\n")
                                                .arg(failures.size())
                                                .arg(cases.size())
                                            + failures.mid(0, 20).join('\n')));
    // Damaged files that still give pages are what reaches the renderer.
    qInfo("%d of %d damaged files still rendered pages", rendered.load(), int(cases.size()));
    QVERIFY(rendered.load() > 0);
}

void TestPapyrantCorpus::damagedImages()
{
    const QImage img = gradientImage();
    std::vector<Case> cases;
    std::vector<QString> suffix;
    for (const char* format : {"PNG", "JPG"}) {
        const QByteArray valid = encoded(img, format);
        QVERIFY(valid.size() > 200);
        addTruncations(cases, QString::fromLatin1(format), valid, 15, 3);
        addFlips(cases, QString::fromLatin1(format), valid, 20, 0x1e5 + uchar(format[0]));
        suffix.resize(cases.size(), QString::fromLatin1(format).toLower());
    }

    const QStringList failures = runAll(int(cases.size()), [&](int i) {
        const Case& c = cases[size_t(i)];
        const QString folder = m_dir.filePath(QStringLiteral("images-%1").arg(i));
        const QString out = m_dir.filePath(QStringLiteral("joined-%1.pdf").arg(i));
        if (!QxTest::writeFile(folder + QStringLiteral("/image.") + suffix[size_t(i)], c.bytes))
            return QStringList{c.name + ": could not write the case"};
        const Run r = run(m_program, {"type=5", "imgsFolderPath=" + folder, "outputPath=" + out},
                          runLimitMs);
        QString why = judge(r);
        if (why.isEmpty() && r.out != "0" && r.out != "1")
            why = QStringLiteral("output ") + QString::fromUtf8(r.out);
        if (why.isEmpty() && (r.out == "0") != QFileInfo::exists(out))
            why = QStringLiteral("output %1 but the PDF %2")
                      .arg(QString::fromUtf8(r.out),
                           QFileInfo::exists(out) ? QStringLiteral("exists")
                                                  : QStringLiteral("is missing"));
        return why.isEmpty() ? QStringList() : QStringList{c.name + " (type 5): " + why};
    });
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 20).join('\n')));
}

QTEST_MAIN(TestPapyrantCorpus)
#include "tst_papyrant_corpus.moc"
