#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// The page images of a PDF written into `directory` (ending with "/"), in
// page order, when the run ends within `waitMs`; the run is killed after that.
QStringList conversionPageImages(const QString& pdfPath, const QString& directory, int waitMs);

// How long a run may take: `bounded` for the thumbnail, page count and
// images-to-PDF runs, `pageImages` for rendering every page. Tests shorten
// them; a value below 1 restores the default (30 s and 10 min).
void setConversionWaitsForTests(int boundedMs, int pageImagesMs);

} // namespace CompanionProgram
