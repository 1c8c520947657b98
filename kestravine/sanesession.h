#pragma once

#include "kestravine/saneapi.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// What one scanner offers, read from its SANE options. Lengths in mm.
struct SaneCapabilities
{
    QStringList sources;
    QString source;
    QStringList modes;
    QString mode;
    QList<int> resolutions;
    int resolution = 0;
    int maxResolution = 0;
    QList<int> depths;
    int depth = 0;
    bool hasArea = false;
    QRectF area;    // the present scan area
    QSizeF maxArea; // the largest the geometry ranges allow
};

// The settings of one scan; empty or zero values leave the scanner's own.
struct SaneSettings
{
    QString source;
    QString mode;
    int resolution = 0;
    int depth = 0;
    QRectF areaMm;
};

// Classifies a SANE "source" value the way functional units are typed:
// 0 flatbed, 1 positive transparency, 2 negative transparency, 3 feeder.
int sourceUnitType(const QString& source);

// Classifies a SANE "mode" value: 0 colour, 1 grey, 2 line art, -1 other.
int saneModeKind(const QString& mode);

// The most one page may hold. A frame whose length the backend does not
// give (a hand scanner), or that runs on past what was announced, is read
// only this far: beyond JPEG's limit of lines no page file could take it,
// and the bytes would only fill the memory.
constexpr int kMaxPageLines = 65500;
constexpr qint64 kMaxPageBytes = qint64(1) << 30;

// Takes a page's lines while it is read, a strip of lines at a time, so
// that the page is encoded while the scanner goes on rather than after its
// last line. Called on the thread that reads.
class LineSink
{
public:
    virtual ~LineSink() = default;
    // Whether the page with these parameters (its only frame) goes to the
    // sink; one it does not take is read whole.
    virtual bool takes(const SANE_Parameters& params) = 0;
    // Room for strip `index`: *lines lines, bytes_per_line apart. May wait
    // until room is free again.
    virtual uchar* strip(int index, int* lines) = 0;
    // Every line of strip `index` is in.
    virtual void stripRead(int index) = 0;
};

// An open SANE handle: option access and page reading. Lives on the worker
// thread; only the cancel flag and the progress callback cross threads.
class SaneSession
{
public:
    SaneSession(ISaneApi& api, SANE_Handle handle);

    SaneCapabilities capabilities();
    // Applies what is set; an option the backend lacks or refuses is skipped
    // (logged), since a scan with the scanner's own value beats no scan.
    void apply(const SaneSettings& settings);

    // Reads one page after a successful start: every frame up to the last,
    // assembled into an image. Progress is called with the bytes read and
    // expected (expected 0 when unknown: a hand scanner). A page broken off
    // (cancelled, an error, too large) is not cancelled here: the caller
    // cancels the scan once, when it ends it.
    using Progress = std::function<void(qint64 done, qint64 expected)>;
    SANE_Status readPage(QImage* image, const std::atomic_bool& cancelled, const Progress& progress);
    // The same, but a page the sink takes goes to it as it is read and
    // *image stays null.
    SANE_Status readPage(QImage* image, LineSink* sink, const std::atomic_bool& cancelled,
                         const Progress& progress);

    // Whether the last page read was given up for running past the
    // limits above (readPage then returned SANE_STATUS_NO_MEM).
    bool pageTooLarge() const { return m_tooLarge; }

    // The resolution in force, in dots per inch; 0 when unknown.
    int resolution();

    int optionIndex(const char* name) const;
    bool setString(const char* name, const QString& value);
    bool setNumber(const char* name, double value);

private:
    struct Frame
    {
        SANE_Parameters params;
        QByteArray data;
    };
    SANE_Status readFrame(Frame* frame, const std::atomic_bool& cancelled, const Progress& progress,
                          qint64 doneBefore, qint64 expectedTotal);
    SANE_Status readLines(const SANE_Parameters& params, LineSink& sink, const std::atomic_bool& cancelled,
                          const Progress& progress);
    // A buffer nothing else shares, so it is written in place.
    QByteArray takeBuffer(int size);
    void keepBuffer(const QByteArray& buffer);
    QString stringValue(int index);
    double numberValue(int index, bool* ok);
    QList<double> numberChoices(int index, double* rangeMax);

    ISaneApi& m_api;
    SANE_Handle m_handle;
    bool m_tooLarge = false;
    // Frame buffers of earlier pages, kept for the next ones: fresh memory
    // costs a page fault every 4 KiB, which on a virtual machine takes
    // longer than the backend takes to fill it. A buffer is taken again
    // once nothing else (an image being encoded) shares it.
    QList<QByteArray> m_buffers;
};

// Builds the page image from its frames (one for grey or colour, three for a
// three-pass scanner). A null image when the frames make no picture.
QImage assembleImage(const QList<SANE_Parameters>& params, const QList<QByteArray>& data);
