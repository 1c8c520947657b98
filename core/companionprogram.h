#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Where the suite's companion programs are installed, and the waits of the
// conversion program's runs.
namespace CompanionProgram {

// S/<name>/<name>, S being the install folder.
QString installedPath(const QString& name);

// The conversion program for the next run: the installed one, or the one in a
// Papyrant folder beside the install folder when the installed one is missing
// (that one is started without looking whether it exists).
QString conversionProgramPath();

// The first-page thumbnail run on a PDF: the program's raw output, the Base64
// text of a PNG image (empty when there is no thumbnail).
QByteArray conversionThumbnail(const QString& pdfPath);

// Asked while a run goes on; true kills the run (what it gave so far counts).
using Cancelled = std::function<bool()>;

// While it lives, the conversion runs that its thread makes without a
// Cancelled of their own are asked this one: work that goes through layers
// which know nothing of stopping (a thumbnail) still ends when its owner
// stops.
class CancelScope
{
public:
    explicit CancelScope(Cancelled cancelled);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    Cancelled m_outer;
};

// The page images of a PDF written into `directory` (ending with "/"), in
// page order, when the run ends within `waitMs`; the run is killed after that.
QStringList conversionPageImages(const QString& pdfPath, const QString& directory, int waitMs,
                                 const Cancelled& cancelled = {});

// The PDF's page count; 0 when it could not be read.
int conversionPageCount(const QString& pdfPath, const Cancelled& cancelled = {});

// How long a run may take: `bounded` for the thumbnail, page count and
// images-to-PDF runs, `pageImages` for rendering every page. Tests shorten
// them; a value below 1 restores the default (30 s and 10 min).
void setConversionWaitsForTests(int boundedMs, int pageImagesMs);

} // namespace CompanionProgram
