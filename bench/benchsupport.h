#pragma once

// Set-up the benchmark programs share: a private install folder made from
// the staged configuration, a user library in a work folder, and the
// watches of the file pane benches.

#include "core/commonfunc.h"
#include "core/helper.h"

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace BenchSupport {

// Copies the staged configuration into install/configuration and makes
// install the program's install folder. False when nothing was copied.
inline bool useInstallFolder(const QString& stage, const QString& install)
{
    const QString to = install + QStringLiteral("/configuration");
    QDir().mkpath(to);
    QDirIterator it(stage + QStringLiteral("/configuration"), QDir::Files);
    bool any = false;
    while (it.hasNext()) {
        it.next();
        const QString target = to + QLatin1Char('/') + it.fileName();
        QFile::remove(target);
        any = QFile::copy(it.filePath(), target) || any;
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    if (!any) {
        std::fprintf(stderr, "no configuration in %s\n", qPrintable(stage));
        return false;
    }
    CommonFunc::setTheSoftPathOverride(install);
    return true;
}

// Signs userId in to a fresh library below work/data, as a login does.
inline bool openUserLibrary(const QString& work, const QString& userId)
{
    if (!Helper::InitConf())
        return false;
    Helper::WriteConfIni(QStringLiteral("Base"), QStringLiteral("UserLocation"), work + QStringLiteral("/data"));
    Helper::CreateLastSettingConfIni(userId);
    Helper::WriteLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"), userId);
    Helper::ReadDatabaseConfIni(Helper::baseSoftwareDataPath() + userId);
    return Helper::CreateInitTable();
}

// A 200 x 150 JPEG, the size the import stores, as Base64 text.
inline QByteArray thumbnail()
{
    QImage image(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes.toBase64();
}

// Runs the event loop until done() or the time is up.
inline bool spin(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// Notes the first paint of a view's viewport once enough rows are there,
// and when it came: the event loop may go on with queued rows for a while
// before the waiting loop sees it.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget* viewport, const QElapsedTimer& clock, std::function<bool()> ready)
        : m_clock(clock)
        , m_ready(std::move(ready))
    {
        viewport->installEventFilter(this);
    }
    bool painted = false;
    double paintedMs = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted && m_ready()) {
            painted = true;
            paintedMs = m_clock.nsecsElapsed() / 1e6;
        }
        return false;
    }

private:
    const QElapsedTimer& m_clock;
    std::function<bool()> m_ready;
};

struct ScrollRun
{
    qint64 maxGapMs = 0;
    int ticks = 0;
};

// Scrolls the view to its end a page per tick of a 16 ms timer and times the
// longest gap between two ticks: how long the GUI thread was kept busy.
inline ScrollRun scrollToEnd(QAbstractScrollArea* view, int timeoutMs = 120000)
{
    ScrollRun run;
    QElapsedTimer gapClock;
    gapClock.start();
    qint64 last = 0;
    QTimer tick;
    tick.setInterval(16);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = gapClock.elapsed();
        if (run.ticks > 0)
            run.maxGapMs = qMax(run.maxGapMs, now - last);
        last = now;
        ++run.ticks;
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(bar->value() + bar->pageStep());
    });
    tick.start();
    spin([view] { return view->verticalScrollBar()->value() >= view->verticalScrollBar()->maximum(); }, timeoutMs);
    return run;
}

} // namespace BenchSupport
