// The thumbnail loader on a real library: exactly the requested rows get
// their stored thumbnails, which names and data give one, the thumbnails it
// makes for picture files recorded without one, a request that replaces
// another while an item is being loaded, stopping, and an idle loader that
// costs no processor time.
#include "core/commonfunc.h"
#include "core/companionprogram.h"
#include "library/librarycodes.h"
#include "sync/picdatebasethread.h"
#include "tests/fakes/fakecompanion.h"
#include "tests/library/userlibrary.h"
#include "tests/sync/loaderrows.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>

using LoaderRows::File;

namespace {

constexpr int kWait = 30000;

QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes.toBase64();
}

QByteArray thumbnail(const char* format, QSize size = QSize(300, 150))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return encoded(image, format);
}

// A picture that takes a while to decode and scale.
QByteArray slowThumbnail()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return encoded(image, "JPEG", 95);
}

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QList<int> zeros(int n)
{
    return QVector<int>(n, 0).toList();
}

QStringList idsOf(const QSignalSpy& spy)
{
    QStringList ids;
    for (const QList<QVariant>& args : spy)
        ids << args.value(1).toString();
    return ids;
}

} // namespace

class TestThumbLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exactRange();
    void whichRows_data();
    void whichRows();
    void missingThumbnailMade_data();
    void missingThumbnailMade();
    void stopWhileMakingOne();
    void requestReplacedMidItem();
    void stopEndsTheLoop();
    void idleCostsNoCore();

private:
    // A loader started the way the file pane starts it; it deletes itself
    // after stop().
    QPointer<PicDateBaseThread> startLoader();
    QString add(const QString& name, const QByteArray& thumb);
    // The conversion program the loader runs for a PDF.
    QString converterPath() const { return CommonFunc::getTheSoftPath() + QStringLiteral("/Papyrant/Papyrant"); }

    UserLibrary m_lib;
    int m_nextId = 1000;
    QString m_sentinel;
};

void TestThumbLoader::initTestCase()
{
    QVERIFY(m_lib.setUp());
    m_lib.clearRows();
    QVERIFY(LoaderRows::addManyFiles(m_lib, QStringLiteral("qx0000001"), 1, 50, QStringLiteral("png"),
                                     thumbnail("PNG")));
    m_sentinel = add(QStringLiteral("sentinel.png"), thumbnail("PNG", QSize(10, 10)));
}

QString TestThumbLoader::add(const QString& name, const QByteArray& thumb)
{
    File f;
    f.id = ++m_nextId;
    f.name = name;
    f.folderId = QStringLiteral("qx0000001");
    f.path = QStringLiteral("/My Folder/My Documents/") + name;
    f.thumbnail = thumb;
    return LoaderRows::addFile(m_lib, f) ? QString::number(f.id) : QString();
}

QPointer<PicDateBaseThread> TestThumbLoader::startLoader()
{
    auto* loader = new PicDateBaseThread();
    loader->start();
    return loader;
}

void TestThumbLoader::exactRange()
{
    QPointer<PicDateBaseThread> loader = startLoader();
    QSignalSpy pictures(loader.data(), &PicDateBaseThread::SignalSetPic);

    // Rows 40 .. 59 asked for, 50 rows in the view: rows 40 .. 49 (ids 41 .. 50).
    QStringList ids;
    for (int id = 41; id <= 50; ++id)
        ids << QString::number(id);
    QMetaObject::invokeMethod(loader.data(), "SlotAddPic", Qt::QueuedConnection, Q_ARG(QList<QString>, ids),
                              Q_ARG(int, 40), Q_ARG(int, 60), Q_ARG(int, 50), Q_ARG(QList<int>, zeros(10)));
    QTRY_COMPARE_WITH_TIMEOUT(pictures.size(), 10, kWait);
    // Anything more of that request would come before a later one's row.
    QMetaObject::invokeMethod(loader.data(), "SlotAddPic", Qt::QueuedConnection, Q_ARG(QList<QString>, {m_sentinel}),
                              Q_ARG(int, 0), Q_ARG(int, 1), Q_ARG(int, 1), Q_ARG(QList<int>, zeros(1)));
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(pictures).contains(m_sentinel), kWait);

    QCOMPARE(idsOf(pictures), ids + QStringList{m_sentinel});
    pictures.removeLast();
    const int side = CommonFunc::sizeScale(192);
    for (const QList<QVariant>& args : qAsConst(pictures)) {
        const QPixmap pix = args.value(0).value<QPixmap>();
        QVERIFY(!pix.isNull());
        QVERIFY(pix.width() <= side && pix.height() <= side);
        QCOMPARE(qMax(pix.width(), pix.height()), side);
    }
    loader->stop();
    QTRY_VERIFY_WITH_TIMEOUT(loader.isNull(), kWait);
}

void TestThumbLoader::whichRows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("thumb");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("shown");

    const QByteArray png = thumbnail("PNG");
    const QByteArray jpeg = thumbnail("JPEG");
    QTest::newRow("upper-case suffix") << "photo.JPG" << jpeg << 0 << true;
    QTest::newRow("tiff") << "scan.tiff" << thumbnail("TIFF") << 0 << true;
    QTest::newRow("jpeg") << "page.jpeg" << jpeg << 0 << true;
    QTest::newRow("pdf with a JPEG thumbnail") << "doc.pdf" << jpeg << 0 << true;
    QTest::newRow("dots in the name") << "my.holiday.png" << png << 0 << true;
    QTest::newRow("no stored thumbnail") << "empty.png" << QByteArray() << 0 << false;
    QTest::newRow("data that is no picture") << "broken.png" << QByteArray("bm90IGFuIGltYWdl") << 0 << false;
    QTest::newRow("already shown") << "shown.png" << png << 1 << false;
    QTest::newRow("document") << "report.docx" << png << 0 << false;
    QTest::newRow("name of three characters") << "png" << png << 0 << false;
}

void TestThumbLoader::whichRows()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, thumb);
    QFETCH(int, state);
    QFETCH(bool, shown);

    const QString id = add(name, thumb);
    QVERIFY(!id.isEmpty());
    QPointer<PicDateBaseThread> loader = startLoader();
    QSignalSpy pictures(loader.data(), &PicDateBaseThread::SignalSetPic);
    // Rows are handled in order: once the sentinel is in, the row before it
    // is done.
    loader->SlotAddPic({id, m_sentinel}, 0, 2, 2, {state, 0});
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(pictures).contains(m_sentinel), kWait);

    const QStringList expected = shown ? QStringList{id, m_sentinel} : QStringList{m_sentinel};
    QCOMPARE(idsOf(pictures), expected);
    loader->stop();
    QTRY_VERIFY_WITH_TIMEOUT(loader.isNull(), kWait);
}

void TestThumbLoader::missingThumbnailMade_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content"); // picture, pdf, garbage or none (no file)
    QTest::addColumn<QString>("stored");  // the record's path; empty: in My Documents
    QTest::addColumn<QString>("cloudId");
    QTest::addColumn<int>("updateStatus");
    QTest::addColumn<bool>("made");
    QTest::addColumn<int>("updateAfter");
    QTest::newRow("picture not pushed yet") << "late.png" << "picture" << "" << "" << 1 << true << 1;
    // Pushed without it: the picture waits to go out, and the record is no
    // less in step with the cloud for it.
    QTest::newRow("picture the cloud has without one")
        << "pushed.jpg" << "picture" << "" << "9001" << 0 << true << int(UpdateStatus::ThumbnailMade);
    // A change of the user's own stays what it is.
    QTest::newRow("picture renamed here, not pushed yet")
        << "renamed.jpg" << "picture" << "" << "9003" << int(UpdateStatus::Changed) << true
        << int(UpdateStatus::Changed);
    QTest::newRow("PDF") << "late.pdf" << "pdf" << "" << "" << 1 << true << 1;
    QTest::newRow("file not on disk") << "gone.png" << "none" << "" << "" << 1 << false << 1;
    QTest::newRow("picture that cannot be read") << "damaged.png" << "garbage" << "" << "" << 1 << false << 1;
    QTest::newRow("only in the cloud") << "remote.png" << "none" << "https://127.0.0.1/files/remote.png" << "9002"
                                       << 0 << false << 0;
    // A picture lies there, but the record must not reach it.
    QTest::newRow("path leading out of the user's folder")
        << "outside.png" << "picture" << "/My Folder/../../outside.png" << "" << 1 << false << 1;
}

// A picture file recorded without a thumbnail (its import was cut short)
// gets one when its row comes into view: shown, and stored with the record.
void TestThumbLoader::missingThumbnailMade()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(QString, stored);
    QFETCH(QString, cloudId);
    QFETCH(int, updateStatus);
    QFETCH(bool, made);
    QFETCH(int, updateAfter);
    QFile::remove(converterPath());
    QDir().mkpath(QFileInfo(converterPath()).path());
    QVERIFY(QFile::link(QxTest::stageDir() + QStringLiteral("/Papyrant/Papyrant"), converterPath()));

    File f;
    f.id = ++m_nextId;
    f.name = name;
    f.folderId = QStringLiteral("qx0000001");
    f.path = stored.isEmpty() ? QStringLiteral("/My Folder/My Documents/") + name : stored;
    f.cloudId = cloudId;
    f.updateStatus = updateStatus;
    QVERIFY(LoaderRows::addFile(m_lib, f));
    const QString id = QString::number(f.id);
    const QString file = QDir::cleanPath(m_lib.userFolder() + f.path);
    QDir().mkpath(QFileInfo(file).path());
    if (content == QLatin1String("picture")) {
        QImage picture(QSize(320, 200), QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(file));
    }
    else if (content == QLatin1String("pdf"))
        QVERIFY(QxTest::writeFile(file, "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                                        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                                        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                                        "trailer<</Root 1 0 R>>\n%%EOF\n"));
    else if (content == QLatin1String("garbage"))
        QVERIFY(QxTest::writeFile(file, "no picture in here"));

    QPointer<PicDateBaseThread> loader = startLoader();
    QSignalSpy pictures(loader.data(), &PicDateBaseThread::SignalSetPic);
    loader->SlotAddPic({id, m_sentinel}, 0, 2, 2, {0, 0});
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(pictures).contains(m_sentinel), kWait);
    loader->stop();
    QTRY_VERIFY_WITH_TIMEOUT(loader.isNull(), kWait);

    const QStringList expected = made ? QStringList{id, m_sentinel} : QStringList{m_sentinel};
    QCOMPARE(idsOf(pictures), expected);
    const QList<QVariantList> row = m_lib.rows(
        QStringLiteral("SELECT file_thumb_base, updatestatus FROM file_info WHERE id = ?;"), {f.id});
    QCOMPARE(row.size(), 1);
    QCOMPARE(!row.first().at(0).toString().isEmpty(), made);
    QCOMPARE(row.first().at(1).toInt(), updateAfter);
    if (made)
        QVERIFY(!QImage::fromData(QByteArray::fromBase64(row.first().at(0).toByteArray())).isNull());
}

// A view that goes while a PDF's thumbnail is being made does not wait for
// the conversion program: the loader ends at once and stores nothing.
void TestThumbLoader::stopWhileMakingOne()
{
    FakeCompanion converter;
    QVERIFY(converter.placeIdle(converterPath()));
    // Only a stop can end the run.
    CompanionProgram::setConversionWaitsForTests(10 * 60 * 1000, 0);
    const auto restore = qScopeGuard([] { CompanionProgram::setConversionWaitsForTests(0, 0); });
    const QString id = add(QStringLiteral("held.pdf"), QByteArray());
    QVERIFY(QxTest::writeFile(m_lib.userFolder() + QStringLiteral("/My Folder/My Documents/held.pdf"), "%PDF-1.4"));

    QPointer<PicDateBaseThread> loader = startLoader();
    QSignalSpy pictures(loader.data(), &PicDateBaseThread::SignalSetPic);
    loader->SlotAddPic({id}, 0, 1, 1, {0});
    QTRY_VERIFY_WITH_TIMEOUT(converter.ran(), kWait);
    loader->stop();
    QTRY_VERIFY_WITH_TIMEOUT(loader.isNull(), kWait);
    QCOMPARE(pictures.size(), 0);
    const QList<QVariantList> row =
        m_lib.rows(QStringLiteral("SELECT file_thumb_base FROM file_info WHERE id = ?;"), {id});
    QCOMPARE(row.value(0).value(0).toString(), QString());
}

void TestThumbLoader::requestReplacedMidItem()
{
    const QString slow = add(QStringLiteral("slow.jpg"), slowThumbnail());
    QPointer<PicDateBaseThread> loader = startLoader();
    QSignalSpy pictures(loader.data(), &PicDateBaseThread::SignalSetPic);

    // The view scrolls once the first row is shown: the loader has gone on
    // to the slow picture by then and is decoding it.
    const QStringList next = {QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13")};
    connect(loader.data(), &PicDateBaseThread::SignalSetPic, this, [&](const QPixmap&, const QString& id) {
        if (id == QLatin1String("3"))
            loader->SlotAddPic(next, 10, 13, 50, {0, 0, 0});
    });
    loader->SlotAddPic({QStringLiteral("3"), slow, QStringLiteral("1"), QStringLiteral("2")}, 0, 4, 4, {0, 0, 0, 0});
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(pictures).contains(QStringLiteral("13")), kWait);
    // Anything more would come before a later request's row.
    loader->SlotAddPic({m_sentinel}, 0, 1, 1, {0});
    QTRY_VERIFY_WITH_TIMEOUT(idsOf(pictures).contains(m_sentinel), kWait);

    // Every row of the new request once, in order; the one under way may
    // have come too (and on a busy machine the old request's next rows,
    // before the pane's answer to the first one reached the loader).
    QStringList got = idsOf(pictures);
    QCOMPARE(got.takeFirst(), QStringLiteral("3"));
    QCOMPARE(got.takeLast(), m_sentinel);
    got.removeAll(slow);
    got.removeAll(QStringLiteral("1"));
    got.removeAll(QStringLiteral("2"));
    QCOMPARE(got, next);
    loader->stop();
    QTRY_VERIFY_WITH_TIMEOUT(loader.isNull(), kWait);
}

void TestThumbLoader::stopEndsTheLoop()
{
    QPointer<PicDateBaseThread> loader = startLoader();
    QSignalSpy pictures(loader.data(), &PicDateBaseThread::SignalSetPic);
    QStringList ids;
    for (int id = 1; id <= 50; ++id)
        ids << QString::number(id);
    loader->SlotAddPic(ids, 0, 50, 50, zeros(50));
    QTRY_VERIFY_WITH_TIMEOUT(pictures.size() >= 1, kWait);

    loader->stop();
    const int atStop = pictures.size();
    // It goes once its thread is done (its destructor waits for that).
    QTRY_VERIFY_WITH_TIMEOUT(loader.isNull(), kWait);
    // Deliveries come as events to the loader: gone with it, none is left
    // to come later.
    QCOMPARE(pictures.size(), atStop);

    // A loader stopped while it waits for its first request goes as well.
    QPointer<PicDateBaseThread> idle = startLoader();
    idle->stop();
    QTRY_VERIFY_WITH_TIMEOUT(idle.isNull(), kWait);
    // And one that never ran.
    QPointer<PicDateBaseThread> never = new PicDateBaseThread();
    never->stop();
    QTRY_VERIFY_WITH_TIMEOUT(never.isNull(), kWait);
}

void TestThumbLoader::idleCostsNoCore()
{
    QPointer<PicDateBaseThread> loader = startLoader();
    loader->SlotAddPic({QStringLiteral("1")}, 0, 1, 1, {0});
    QSignalSpy pictures(loader.data(), &PicDateBaseThread::SignalSetPic);
    QVERIFY(pictures.wait(kWait));

    // Idle with its request done and with an empty one: a loop that polls
    // would burn most of a core here.
    const double before = processSeconds();
    QTest::qWait(500);
    loader->SlotAddPic({}, 0, 0, 0, {});
    QTest::qWait(500);
    const double spent = processSeconds() - before;
    QVERIFY2(spent < 0.3, qPrintable(QString::number(spent)));
    loader->stop();
    QTRY_VERIFY_WITH_TIMEOUT(loader.isNull(), kWait);
}

QTEST_MAIN(TestThumbLoader)
#include "tst_thumbloader.moc"
