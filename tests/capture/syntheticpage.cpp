/*
 * Draws a desk with a sheet of paper on it, for use as a camera frame. draw() paints the
 * background first and lays the sheet over it only when the scene has exactly four corners;
 * sheet() computes such corners for a page seen straight on. Corners travel as fractions of the
 * frame, so sheet() divides by its size and drawSheet() multiplies by it again. The random details
 * come from generators seeded by the scene, so adding or reordering rng calls changes the picture.
 */
#include "tests/capture/syntheticpage.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTransform>

#include <cmath>

namespace SyntheticPage {

namespace {

void drawBackground(QPainter& p, const Scene& s)
{
    const QRect all(QPoint(0, 0), s.frame);
    switch (s.background) {
    case Background::Plain:
        p.fillRect(all, QColor(58, 52, 48));
        break;
    case Background::Gradient: {
        QLinearGradient g(all.topLeft(), all.bottomRight());
        g.setColorAt(0, QColor(30, 30, 40));
        g.setColorAt(1, QColor(110, 100, 90));
        p.fillRect(all, g);
        break;
    }
    case Background::Textured: {
        // A wooden desk: grain stripes and knots of varying darkness.
        p.fillRect(all, QColor(92, 64, 40));
        QRandomGenerator rng(s.seed);
        // A frame 1080 pixels high gets 360 stripes, each a third of the width long and tilted by
        // at most 4 pixels.
        const int lines = s.frame.height() / 3;
        for (int i = 0; i < lines; ++i) {
            const int y = rng.bounded(s.frame.height());
            const int shade = 50 + rng.bounded(70);
            p.setPen(QPen(QColor(shade + 30, shade, shade / 2), 1 + rng.bounded(3)));
            const int x0 = rng.bounded(s.frame.width());
            p.drawLine(x0, y, x0 + s.frame.width() / 3, y + rng.bounded(9) - 4);
        }
        for (int i = 0; i < 12; ++i) {
            const QPointF c(rng.bounded(s.frame.width()), rng.bounded(s.frame.height()));
            // Between 1% and 4% of the height, so 10.8 to 43.2 pixels at 1080; the ellipse is
            // twice as wide as high.
            const double r = s.frame.height() * (0.01 + rng.bounded(4) * 0.01);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 38, 22));
            p.drawEllipse(c, r * 2, r);
        }
        break;
    }
    }
}

void drawSheet(QPainter& p, const Scene& s)
{
    const QSizeF paper(210, 297);
    QPolygonF px;
    for (const QPointF& n : s.corners)
        px << QPointF(n.x() * s.frame.width(), n.y() * s.frame.height());
    // Same corner order as Scene::corners, since quadToQuad pairs the points by index. When no
    // mapping exists, the background stays bare.
    const QPolygonF flat({QPointF(0, 0), QPointF(paper.width(), 0), QPointF(paper.width(), paper.height()),
                          QPointF(0, paper.height())});
    QTransform t;
    if (!QTransform::quadToQuad(flat, px, t))
        return;
    p.save();
    p.setTransform(t);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 234, 226));
    p.drawRect(QRectF(QPointF(0, 0), paper));
    // Lines of text as grey strokes of varied lengths.
    QRandomGenerator rng(s.seed + 1);
    p.setBrush(QColor(70, 70, 80));
    // In paper units: 27 strokes, at 30, 39 and so on to 264. The longest ends at 22 + 169 = 191,
    // inside the width of 210.
    for (double y = 30; y < paper.height() - 25; y += 9) {
        const double len = 90 + rng.bounded(80);
        p.drawRect(QRectF(22, y, len, 3.2));
    }
    // Back to pixel coordinates, which the shadow's polygon and gradient use.
    p.restore();
    if (s.shadow) {
        const QPointF c = px.at(2);
        // Darkest at the lower right corner and fully clear from 60% of the diagonal on, so the
        // upper left corner keeps its colour.
        QRadialGradient g(c, QLineF(px.at(0), px.at(2)).length() * 0.6);
        g.setColorAt(0, QColor(0, 0, 0, 130));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPolygon(px);
    }
}

} // namespace

QImage draw(const Scene& s)
{
    QImage image(s.frame, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawBackground(p, s);
    if (s.corners.size() == 4)
        drawSheet(p, s);
    return image;
}

QPolygonF sheet(const QSize& frame, double cx, double cy, double scale, double degrees)
{
    const double h = scale * frame.height();
    // A scale of 0.8 on a frame 1080 high gives h = 864 and w of about 611.
    const double w = h * 210.0 / 297.0;
    const double a = degrees * M_PI / 180.0;
    QPolygonF out;
    for (const QPointF& d : {QPointF(-w / 2, -h / 2), QPointF(w / 2, -h / 2), QPointF(w / 2, h / 2),
                             QPointF(-w / 2, h / 2)}) {
        // The turn is done in pixels and normalised afterwards; turning the fractions themselves
        // would skew the sheet on a frame that is not square. As y grows downwards, positive
        // degrees turn clockwise.
        const double x = cx * frame.width() + d.x() * std::cos(a) - d.y() * std::sin(a);
        const double y = cy * frame.height() + d.x() * std::sin(a) + d.y() * std::cos(a);
        out << QPointF(x / frame.width(), y / frame.height());
    }
    return out;
}

} // namespace SyntheticPage
