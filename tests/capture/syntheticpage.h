#pragma once

#include <QImage>
#include <QPolygonF>
#include <QSize>

// Camera frames drawn for the tests and the benchmark: a light sheet with
// lines of "text" seen in perspective, on a darker background.
namespace SyntheticPage {

enum class Background { Plain, Textured, Gradient };

struct Scene
{
    QSize frame{1920, 1080};
    // Corners of the sheet, normalised, top-left first and clockwise; an
    // empty polygon draws the background alone.
    QPolygonF corners;
    Background background = Background::Plain;
    // A soft shadow over the sheet's lower right part.
    bool shadow = false;
    // Seed of the background texture, so that every run draws the same frame.
    quint32 seed = 7;
};

QImage draw(const Scene& scene);

// A sheet of `scale` (share of the frame's height) centred at (cx, cy),
// turned by `degrees`, with a sheet's A4 proportions; corners normalised.
QPolygonF sheet(const QSize& frame, double cx, double cy, double scale, double degrees);

} // namespace SyntheticPage
