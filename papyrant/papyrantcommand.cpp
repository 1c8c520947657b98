/*
 * Turns command-line words into a Command and carries it out on a PDF file or a folder of images,
 * answering on standard output. parseArguments fills the Command, run picks a handler by its type,
 * and the handlers send their answers through writeStandardOutput. That last step relies on
 * reserveStandardOutput having run first, since it decides whether the stream may be opened at
 * all.
 */
#include "papyrant/papyrantcommand.h"

#include "core/commonfunc.h"
#include "papyrant/jpegfile.h"
#include "papyrant/pdfutils.h"

#include <QBuffer>
#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Papyrant {

namespace {

// Cleared by reserveStandardOutput, so that a /dev/null placed on descriptor 1 is not taken for a
// real reader.
bool standardOutputUsable = true;

// Text that is not a decimal integer counts as 0: "resolution=abc" gives 0, not the default 300.
int toNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Standard output as a device that leaves the stream itself open.
bool openStandardOutput(QFile& out)
{
    if (!standardOutputUsable)
        return false;
    return out.open(stdout, QIODevice::ReadWrite, QFileDevice::DontCloseHandle);
}

// Writes one result and closes the device again, so that it has reached the
// reader before the process goes on or ends.
bool writeStandardOutput(const QByteArray& bytes)
{
    QFile out;
    if (!openStandardOutput(out))
        return false;
    out.write(bytes);
    out.close();
    std::fflush(stdout);
    return true;
}

// The result serves as a plain prefix for file names, so a directory passed in has to end with a
// slash.
QString pageImageDirectory(const QString& directory)
{
    QString dir = directory;
    if (dir.isEmpty())
        dir = CommonFunc::getDocumentsLocation() + QStringLiteral("/tmp/");
    CommonFunc::createDir(dir);
    return dir;
}

// The directory text, the input's file name without its ".pdf" and the
// one-based page number.
QString pageImageName(const QString& dir, const QString& pdfPath, int pageIndex)
{
    // The last four characters go whatever they are. Directory "/out/", input "/a/report.pdf" and
    // index 0 give "/out/report-1.jpg".
    QString base = QFileInfo(pdfPath).fileName();
    base.chop(4);
    return dir + base + QLatin1Char('-') + QString::number(pageIndex + 1)
        + QStringLiteral(".jpg");
}

// Print pages: JPEG at quality 95. Other pages: the format their name gives,
// at the encoder's default quality.
bool savePage(const QImage& image, const QString& path, bool forPrinting)
{
    if (!image.isNull()) {
        if (forPrinting ? saveJpeg(image, path, 95) : image.save(path))
            return true;
    }
    qInfo() << path << "Save Faild";
    return false;
}

int thumbnail(PdfUtils& pdf)
{
    // With no page count before it, this call is the one that opens the document, which selects
    // the thumbnail look. A page that cannot be rendered leads to an empty answer, still with
    // status 0.
    const QImage image = pdf.getPdfImage(0, 72, 72);
    QByteArray png;
    if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    return writeStandardOutput(png.toBase64()) ? 0 : -1;
}

int pageImagesForPrinting(PdfUtils& pdf, const Command& cmd)
{
    // Counting has to come before rendering: the first opening fixes the render settings, and
    // opening for a count keeps the library's defaults. A file that cannot be opened counts as -1,
    // so the loop is skipped and an empty list is written.
    const int count = pdf.getNumPages();
    const QString dir = pageImageDirectory(cmd.directory);
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        const QString name = pageImageName(dir, cmd.path, i);
        if (savePage(pdf.getPdfImage(i, 600, 600), name, true))
            list += name.toUtf8() + ';';
    }
    return writeStandardOutput(list) ? 0 : -1;
}

int pageImagesAtResolution(PdfUtils& pdf, const Command& cmd)
{
    const int count = pdf.getNumPages();
    const QString dir = pageImageDirectory(cmd.directory);
    for (int i = 0; i < count; ++i) {
        const QString name = pageImageName(dir, cmd.path, i);
        if (!savePage(pdf.getPdfImage(i, cmd.resolution, cmd.resolution), name, false))
            continue;
        // Sent as soon as the page's file is saved, with no separator between names.
        if (!writeStandardOutput(name.toUtf8()))
            return -1;
    }
    return 0;
}

int pageCount(PdfUtils& pdf)
{
    const int count = pdf.getNumPages();
    return writeStandardOutput(QByteArray::number(count)) ? 0 : -1;
}

// Prints the image name whether or not the image could be saved: callers
// take the name as the answer and look for the file themselves.
int singlePage(PdfUtils& pdf, const Command& cmd)
{
    const int count = pdf.getNumPages();
    // An index past the end falls back to the first page: 7 in a file of 3 pages becomes 0.
    const int page = cmd.page < count ? cmd.page : 0;
    const int dpi = qMax(cmd.resolution, 72);
    const QImage image = pdf.getPdfImage(page, dpi, dpi);
    if (!image.isNull())
        image.save(cmd.pixname);
    return writeStandardOutput(cmd.pixname.toUtf8()) ? 0 : -1;
}

int joinImages(const Command& cmd)
{
    const QStringList images = getAllImageFilesInFolder(cmd.imgsFolderPath);
    // The digit written carries the outcome, 0 or 1; the exit status reflects only whether it
    // could be written.
    const int result = images.isEmpty() ? 1 : PdfUtils::imagesToPdf(images, cmd.outputPath);
    return writeStandardOutput(QByteArray::number(result)) ? 0 : -1;
}

} // namespace

Command parseArguments(const QStringList& words)
{
    enum Key { Type, Path, Directory, Page, Resolution, Pixname, ImgsFolderPath, OutputPath };
    static const struct
    {
        Key key;
        QString text;
    } keys[] = {
        {Type, QStringLiteral("type=")},
        {Path, QStringLiteral("path=")},
        {Directory, QStringLiteral("directory=")},
        {Page, QStringLiteral("page=")},
        {Resolution, QStringLiteral("resolution=")},
        {Pixname, QStringLiteral("pixname=")},
        {ImgsFolderPath, QStringLiteral("imgsFolderPath=")},
        {OutputPath, QStringLiteral("outputPath=")},
    };

    Command cmd;
    for (const QString& word : words) {
        for (const auto& k : keys) {
            // The key may stand anywhere in the word, so "--page=3" gives 3 as well. Matching is
            // case-sensitive, which keeps "path=" from matching "outputPath=". A later word
            // overrides an earlier one.
            if (!word.contains(k.text))
                continue;
            // The value ends where the same key occurs again.
            const QString value = word.split(k.text).value(1);
            switch (k.key) {
            case Type: cmd.type = toNumber(value); break;
            case Path: cmd.path = value; break;
            case Directory: cmd.directory = value; break;
            case Page: cmd.page = toNumber(value); break;
            case Resolution: cmd.resolution = toNumber(value); break;
            case Pixname: cmd.pixname = value; break;
            case ImgsFolderPath: cmd.imgsFolderPath = value; break;
            case OutputPath: cmd.outputPath = value; break;
            }
        }
    }
    return cmd;
}

int run(const Command& cmd)
{
    // Nothing is opened yet, so joining images needs no PDF path.
    PdfUtils pdf(cmd.path);
    int status = 0;
    switch (cmd.type) {
    case 0: status = thumbnail(pdf); break;
    case 1: status = pageImagesForPrinting(pdf, cmd); break;
    case 2: status = pageImagesAtResolution(pdf, cmd); break;
    case 3: status = pageCount(pdf); break;
    case 4: status = singlePage(pdf, cmd); break;
    case 5: status = joinImages(cmd); break;
    // An unknown type writes nothing and ends with status 0.
    default: break;
    }
    return status == 0 ? 0 : 255;
}

void reserveStandardOutput()
{
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    // Write-only and read-write both pass; a closed descriptor makes fcntl return -1.
    if (flags != -1 && (flags & O_ACCMODE) != O_RDONLY)
        return;
    standardOutputUsable = false;
    if (flags == -1) {
        // Hold the free descriptor so no later open lands on it.
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // open takes the lowest free number, which is 0 when standard input is closed too; the
        // descriptor is then moved to 1.
        if (fd >= 0 && fd != STDOUT_FILENO) {
            ::dup2(fd, STDOUT_FILENO);
            ::close(fd);
        }
    }
}

} // namespace Papyrant
