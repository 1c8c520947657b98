// Makes the inputs of the Papyrant benchmark: a multi-page PDF that looks like
// an ordinary office document (text, vector shapes, a photo), or a folder of
// photo-like JPEG files.
//   qx_bench_makepdf <out.pdf> <pages>
//   qx_bench_makepdf --jpegs <folder> <count>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRadialGradient>
#include <QTextStream>

#include <cstdio>

namespace {

// Paints repeatable pictures and writes them either into one PDF or as numbered JPEG files,
// depending on the arguments. Both outputs draw on the same generator, where size and seed alone
// decide the picture: the seed shifts hues, positions and radii through remainders, so nothing is
// random between runs. The width must be at least 6, because a sixth of it serves as a divisor.
QImage photo(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 120, 250));
    sky.setColorAt(1, QColor::fromHsv((seed * 37 + 90) % 360, 200, 120));
    p.fillRect(img.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        const int x = (i * 7919 + seed * 104729) % w;
        const int y = (i * 6151 + seed * 1299709) % h;
        // At width 900 the remainder runs from 0 to 149, so radii lie between 20 and 169 pixels.
        const int r = 20 + (i * 31 + seed) % (w / 6);
        QRadialGradient g(x, y, r);
        g.setColorAt(0, QColor::fromHsv((i * 23 + seed * 11) % 360, 200, 240, 200));
        // Fading to full transparency at the rim gives soft blobs that blend with those beneath.
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(x, y), r, r);
    }
    return img;
}

int makePdf(const QString& out, int pages)
{
    QPdfWriter writer(out);
    // Every coordinate below counts dots at this resolution: the picture's 1350 by 900 comes out
    // 4.5 by 3 inches.
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(&writer))
        return 1;
    const QImage picture = photo(900, 600, 3);
    const QString words = QStringLiteral(
        "The quarterly figures show steady growth across all regions, with the largest gains "
        "in document scanning and cloud storage. Costs stayed within budget while the number "
        "of active users rose by a fifth. ");
    for (int page = 0; page < pages; ++page) {
        // Beginning the painter already opened the first page, so zero pages still yields a PDF
        // with one blank page.
        if (page > 0)
            writer.newPage();
        const QRect area(0, 0, writer.width(), writer.height());
        QFont title(QStringLiteral("Sans"), 20, QFont::Bold);
        p.setFont(title);
        // The chart leaves its blue pen set, so each later page has to return to black before its
        // text.
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, area.width(), 150), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Report page %1").arg(page + 1));
        QFont body(QStringLiteral("Serif"), 10);
        p.setFont(body);
        p.drawText(QRect(0, 180, area.width(), 1200), Qt::TextWordWrap, words.repeated(9));
        p.drawImage(QRect(0, 1450, 1350, 900), picture);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 12; ++i) {
            p.setPen(QPen(QColor::fromHsv(i * 30, 200, 180), 6));
            p.setBrush(QColor::fromHsv(i * 30, 120, 240, 160));
            // Three columns and four rows, 230 apart: i = 7 is column 1, row 2, hence x 1680, y
            // 1910.
            p.drawRect(1450 + (i % 3) * 230, 1450 + (i / 3) * 230, 200, 200);
        }
        QPainterPath chart;
        chart.moveTo(0, area.height() - 100);
        for (int x = 0; x <= area.width(); x += 40)
            chart.lineTo(x, area.height() - 300 - ((x * (page + 3)) % 400));
        p.setPen(QPen(Qt::darkBlue, 4));
        // Without this the open path would be filled with the last square's colour.
        p.setBrush(Qt::NoBrush);
        p.drawPath(chart);
    }
    return p.end() ? 0 : 1;
}

int makeJpegs(const QString& folder, int count)
{
    if (!QDir().mkpath(folder))
        return 1;
    for (int i = 0; i < count; ++i) {
        // Numbers start at 1 and are padded to three digits, photo-001.jpg first; the seed starts
        // at 0.
        const QString name = QStringLiteral("%1/photo-%2.jpg").arg(folder).arg(i + 1, 3, 10, QLatin1Char('0'));
        if (!photo(1600, 1200, i).save(name, "JPG", 90))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede the application object, which picks its platform on construction; a value set
    // by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--jpegs"))
        return makeJpegs(args.at(2), args.at(3).toInt());
    if (args.size() == 3)
        return makePdf(args.at(1), args.at(2).toInt());
    std::fprintf(stderr, "usage: %s <out.pdf> <pages> | --jpegs <folder> <count>\n", argv[0]);
    return 2;
}
