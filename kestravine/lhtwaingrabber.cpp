// The grabber library the TWAIN bridge loads: the nineteen entry points over
// SANE. Like a TWAIN data source manager it is driven from one thread at a
// time, the caller's; it keeps its state in this file.
//
// Data sources are the SANE devices; image types are the device's sources
// (flatbed, feeder); image type properties are its scan modes.

#include "kestravine/ilhtwaingrabbermodel.h"
#include "kestravine/pagepipeline.h"
#include "kestravine/saneapi.h"
#include "kestravine/sanesession.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <atomic>

namespace {

// An index of -1 means nothing is chosen. devices and labels run in parallel: entry i of both is
// the same scanner, first by the name SANE opens, then by the text given to callers. sources and
// modes describe the scanner last chosen through SetCurDS.
struct Grabber
{
    std::shared_ptr<ISaneApi> api = systemSaneApi();
    bool initialised = false;
    QStringList devices;
    QStringList labels;
    int current = -1;
    QStringList sources;
    int source = -1;
    QStringList modes;
    int mode = -1;
    QString prefix;
    QString index;
    QString folder;
};

Grabber& grabber()
{
    // Built on first use, so loading the library does not by itself call systemSaneApi().
    static Grabber g;
    return g;
}

bool ensureInit()
{
    Grabber& g = grabber();
    if (!g.initialised) {
        SANE_Int version = 0;
        // A failed init leaves the flag false, so the next call tries again; after a success it is
        // not repeated.
        g.initialised = g.api->init(&version) == SANE_STATUS_GOOD;
    }
    return g.initialised;
}

void listDevices()
{
    Grabber& g = grabber();
    g.devices.clear();
    g.labels.clear();
    const SANE_Device** list = nullptr;
    // Both lists are already empty here, so a failure makes GetDSCount return 0.
    if (!ensureInit() || g.api->getDevices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return;
    // SANE ends the list with a null pointer and keeps ownership of its strings, so they are
    // copied into QStrings.
    for (const SANE_Device** d = list; *d; ++d) {
        g.devices << QString::fromUtf8((*d)->name);
        g.labels << QStringLiteral("%1 %2 (%3)").arg(QString::fromUtf8((*d)->vendor), QString::fromUtf8((*d)->model),
                                                   QString::fromUtf8((*d)->name));
    }
}

// Reads the current device's sources and modes (an open and a close).
void readChoices()
{
    Grabber& g = grabber();
    g.sources.clear();
    g.modes.clear();
    g.source = g.mode = -1;
    if (g.current < 0 || g.current >= g.devices.size())
        return;
    SANE_Handle h = nullptr;
    if (g.api->open(g.devices.at(g.current).toUtf8().constData(), &h) != SANE_STATUS_GOOD)
        return;
    // The session is a temporary that ends with this statement, before the handle it uses is
    // closed.
    const SaneCapabilities caps = SaneSession(*g.api, h).capabilities();
    g.api->close(h);
    g.sources = caps.sources;
    // The device's present source becomes the choice: with sources Flatbed and ADF and ADF set,
    // the index is 1. A value not in the list gives -1, which qMax turns into 0; an empty list is
    // put back to -1 below.
    g.source = qMax(0, caps.sources.indexOf(caps.source));
    g.modes = caps.modes;
    g.mode = qMax(0, caps.modes.indexOf(caps.mode));
    if (g.sources.isEmpty())
        g.source = -1;
    if (g.modes.isEmpty())
        g.mode = -1;
}

int textAt(const QStringList& list, int index, wchar_t* out)
{
    if (index < 0 || index >= list.size())
        return -1;
    // No length comes with the pointer, so the caller's buffer must hold kTextCapacity wide
    // characters.
    return WideText::write(list.at(index), out, ILhTWAINGrabberModel::kTextCapacity, true) ? 0 : -1;
}

// On an index out of range the earlier choice stays as it was.
int choose(const QStringList& list, int index, int* into)
{
    if (index < 0 || index >= list.size())
        return -1;
    *into = index;
    return 0;
}

} // namespace

// C linkage keeps the names unmangled, so a loader finds them by plain text such as "GetDSCount";
// default visibility exports them even in a build that hides symbols.
#define LH_EXPORT extern "C" __attribute__((visibility("default")))

LH_EXPORT int GetDSCount()
{
    // Devices are listed only here, so GetDSAt and SetCurDS work on the result of the last count
    // and refuse every index before the first one.
    listDevices();
    return grabber().devices.size();
}

LH_EXPORT int GetDSAt(int index, wchar_t* name)
{
    return textAt(grabber().labels, index, name);
}

LH_EXPORT int GetCurDS()
{
    return grabber().current;
}

LH_EXPORT int SetCurDS(int index)
{
    Grabber& g = grabber();
    if (choose(g.devices, index, &g.current) != 0)
        return -1;
    // Replaces the image type and property choices with the new device's, so callers set those
    // after this call.
    readChoices();
    return 0;
}

LH_EXPORT int GetImageTypeCount()
{
    return grabber().sources.size();
}

LH_EXPORT int GetImageTypeAt(int index, wchar_t* name)
{
    return textAt(grabber().sources, index, name);
}

LH_EXPORT int GetCurImageType()
{
    return grabber().source;
}

LH_EXPORT int SetCurImageType(int index)
{
    return choose(grabber().sources, index, &grabber().source);
}

LH_EXPORT int GetCurImageTypePropertyEnable()
{
    return grabber().modes.isEmpty() ? 0 : 1;
}

LH_EXPORT int GetImageTypePropertyCount()
{
    return grabber().modes.size();
}

LH_EXPORT int GetImageTypePropertyAt(int index, wchar_t* name)
{
    return textAt(grabber().modes, index, name);
}

LH_EXPORT int GetCurImageTypeProperty()
{
    return grabber().mode;
}

LH_EXPORT int SetCurImageTypeProperty(int index)
{
    return choose(grabber().modes, index, &grabber().mode);
}

LH_EXPORT int GetNamePrefix(wchar_t* out)
{
    return WideText::write(grabber().prefix, out, ILhTWAINGrabberModel::kTextCapacity, false) ? 0 : -1;
}

LH_EXPORT void SetNamePrefix(wchar_t* prefix)
{
    grabber().prefix = WideText::read(prefix);
}

LH_EXPORT int GetNameIndex(wchar_t* out)
{
    return WideText::write(grabber().index, out, ILhTWAINGrabberModel::kTextCapacity, false) ? 0 : -1;
}

LH_EXPORT void SetNameIndex(wchar_t* index)
{
    grabber().index = WideText::read(index);
}

LH_EXPORT int SetSavePath(wchar_t* folder)
{
    grabber().folder = WideText::read(folder);
    return 0;
}

// 0 pages written; 1 no data source; 2 the source did not open; 4 the
// scanner reported an error; 5 a page could not be written (also: the name
// prefix or index would lead out of the folder).
LH_EXPORT int StartScan()
{
    Grabber& g = grabber();
    if (g.current < 0 || g.current >= g.devices.size())
        return 1;
    // Prefix "scan" and index "0007" give "scan0007"; without an index it is "scan0001".
    const QString base = g.prefix + (g.index.isEmpty() ? QStringLiteral("0001") : g.index);
    // Checked before the device is opened, so a refused folder or name does not touch the scanner.
    if (!PageWriter::isWritableFolder(g.folder) || !PageWriter::isPlainName(base))
        return 5;
    SANE_Handle h = nullptr;
    if (g.api->open(g.devices.at(g.current).toUtf8().constData(), &h) != SANE_STATUS_GOOD)
        return 2;
    SaneSession session(*g.api, h);
    SaneSettings settings;
    if (g.source >= 0)
        settings.source = g.sources.value(g.source);
    if (g.mode >= 0)
        settings.mode = g.modes.value(g.mode);
    session.apply(settings);
    const bool feeder = sourceUnitType(settings.source) == 3;
    std::atomic_bool never{false};
    int result = 0;
    int pages = 0;
    PagePipeline pipeline(g.folder, session.resolution());
    for (;;) {
        SANE_Status st = g.api->start(h);
        // An empty feeder ends the scan normally once a page is out: with three sheets the fourth
        // start lands here and the result is 0. Empty from the beginning, pages is 0 and the
        // result is 4.
        if (st == SANE_STATUS_NO_DOCS && feeder && pages > 0)
            break;
        QImage image;
        if (st == SANE_STATUS_GOOD) {
            st = session.readPage(&image, &pipeline, never, {});
            if (st != SANE_STATUS_GOOD) {
                // Strips of the broken page may still be encoding; dropping it makes sure their
                // temporary file is removed.
                pipeline.dropPage();
                settleBeforeCancel(kSettleBeforeCancelMs);
            }
        }
        if (st != SANE_STATUS_GOOD) {
            result = 4;
            break;
        }
        QString error;
        // A null image means the page went through the pipeline strip by strip; otherwise it
        // arrived whole and is encoded now.
        auto file = image.isNull() ? pipeline.endPage() : pipeline.encode(image);
        // get() waits for the encoder, so a page is finished before the next one starts.
        if (PageWriter::publish(file.get(), base, &error).isEmpty()) {
            result = 5;
            break;
        }
        ++pages;
        if (!feeder)
            break;
    }
    // Reached after success and error alike; SANE expects a cancel to end a scan even when all
    // pages were read.
    g.api->cancel(h);
    g.api->close(h);
    return result;
}
