/*
 * Turns a tool id into what is needed to show and start that tool, by way of two constant tables.
 * One maps the id to its texts and a Tool record, the other maps that record's program to a folder
 * and executable below the install folder. The lookup functions chain these steps, and an id or
 * program without an entry comes out as a default Tool or an empty string instead of an error.
 * Helper's launch function uses the chain to prepare a process, which ToolLauncher then adopts and
 * starts.
 */
#include "mainwindow/tools/toolprograms.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/loghelper.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace ToolPrograms {

namespace {

// The tool id and the record's appId are separate numbers: ids 1 to 24 carry an appId one lower,
// but id 25 carries 99, so neither can be computed from the other. The two texts are untranslated
// sources, looked up again by exactly these strings.
struct Row {
    int toolId;
    const char* name;
    const char* describe;
    Tool tool;
};

using P = Program;

// Names and descriptions are the translation sources (context "Helper").
const Row kRows[] = {
    {1, QT_TRANSLATE_NOOP("Helper", "Merge PDF"), QT_TRANSLATE_NOOP("Helper", "Merge multiple PDF files into a single PDF."), {0, P::ImageTools, true}},
    {2, QT_TRANSLATE_NOOP("Helper", "Image to PDF"), QT_TRANSLATE_NOOP("Helper", "Convert image files into PDF."), {1, P::ImageTools, true}},
    {3, QT_TRANSLATE_NOOP("Helper", "Image to Word"), QT_TRANSLATE_NOOP("Helper", "Convert image files into editable Word document."), {2, P::ImageTools, true}},
    {4, QT_TRANSLATE_NOOP("Helper", "Image to Excel"), QT_TRANSLATE_NOOP("Helper", "Convert  image files into Excel."), {3, P::ImageTools, true}},
    {5, QT_TRANSLATE_NOOP("Helper", "Image to PPT"), QT_TRANSLATE_NOOP("Helper", "Convert images into editable presentation."), {4, P::ImageTools, true}},
    {6, QT_TRANSLATE_NOOP("Helper", "Image to Text"), QT_TRANSLATE_NOOP("Helper", "Recognize the text in images and save results in a Txt file."), {5, P::ImageTools, true}},
    {7, QT_TRANSLATE_NOOP("Helper", "Word to PDF"), QT_TRANSLATE_NOOP("Helper", "Convert Word document into PDF."), {6, P::ImageTools, false}},
    {8, QT_TRANSLATE_NOOP("Helper", "Word to Image"), QT_TRANSLATE_NOOP("Helper", "Convert Word files into Image."), {7, P::ImageTools, false}},
    {9, QT_TRANSLATE_NOOP("Helper", "Excel to PDF"), QT_TRANSLATE_NOOP("Helper", "Convert Excel document into PDF."), {8, P::ImageTools, true}},
    {10, QT_TRANSLATE_NOOP("Helper", "PPT to PDF"), QT_TRANSLATE_NOOP("Helper", "Convert PowerPoint presentation file into PDF."), {9, P::None, false}},
    {11, QT_TRANSLATE_NOOP("Helper", "PDF to JPEG"), QT_TRANSLATE_NOOP("Helper", "Convert each page of a PDF into a separate JPEG file."), {10, P::ImageTools, true}},
    {12, QT_TRANSLATE_NOOP("Helper", "PDF to Word"), QT_TRANSLATE_NOOP("Helper", "Convert PDF files into an editable Word file."), {11, P::ImageTools, true}},
    {13, QT_TRANSLATE_NOOP("Helper", "PDF to Excel"), QT_TRANSLATE_NOOP("Helper", "Convert PDF files into Excel."), {12, P::ImageTools, true}},
    {14, QT_TRANSLATE_NOOP("Helper", "PDF to PPT"), QT_TRANSLATE_NOOP("Helper", "Convert PDF files into PPT."), {13, P::ImageTools, true}},
    {15, QT_TRANSLATE_NOOP("Helper", "Extract Pages"), QT_TRANSLATE_NOOP("Helper", "Extract specific pages from a PDF and save them as new PDF."), {14, P::None, false}},
    {16, QT_TRANSLATE_NOOP("Helper", "Sort Pages"), QT_TRANSLATE_NOOP("Helper", "Adjust PDF pages order, delete pages, or rotate pages freely."), {15, P::None, false}},
    {17, QT_TRANSLATE_NOOP("Helper", "Rotate PDF"), QT_TRANSLATE_NOOP("Helper", "Rotate all or specific PDF pages and save them as a new PDF."), {16, P::None, false}},
    {18, QT_TRANSLATE_NOOP("Helper", "Add Watermark"), QT_TRANSLATE_NOOP("Helper", "Apply Watermark and Save"), {17, P::ImageEditor, false}},
    {19, QT_TRANSLATE_NOOP("Helper", "PDF Password"), QT_TRANSLATE_NOOP("Helper", "Add a password and encrypt your PDF file."), {18, P::None, false}},
    {20, QT_TRANSLATE_NOOP("Helper", "Sign a PDF"), QT_TRANSLATE_NOOP("Helper", "Add a handwritten or typed signature to your PDF."), {19, P::ImageEditor, false}},
    {21, QT_TRANSLATE_NOOP("Helper", "Compare Image"), QT_TRANSLATE_NOOP("Helper", "Compare multiple images using split-screen view."), {20, P::ImageTools, true}},
    {22, QT_TRANSLATE_NOOP("Helper", "Print"), QT_TRANSLATE_NOOP("Helper", "Print the selected files and set the size."), {21, P::Print, false}},
    {23, QT_TRANSLATE_NOOP("Helper", "AI Assistant"), QT_TRANSLATE_NOOP("Helper", "Understand documents instantly with AI."), {22, P::Assistant, true}},
    {24, QT_TRANSLATE_NOOP("Helper", "Translate Image"), QT_TRANSLATE_NOOP("Helper", "Translate full images."), {23, P::Translation, true}},
    {25, QT_TRANSLATE_NOOP("Helper", "Edit Image"), QT_TRANSLATE_NOOP("Helper", "Enhance images by using advanced editor tools."), {99, P::ImageEditor, true}},
};

const Row* rowFor(int toolId)
{
    // The first row with the id wins, so ids must stay unique. The result points into a constant
    // table and stays valid for the whole run; callers must handle null for an unknown id.
    for (const Row& row : kRows) {
        if (row.toolId == toolId)
            return &row;
    }
    return nullptr;
}

// A folder starts with a slash and does not end with one, and the executable is a bare file name,
// because executableOf puts exactly one slash between them and its result is appended directly to
// the install path.
struct Place {
    Program program;
    const char* folder;
    const char* executable;
};

// The Linux layout: each program directly in its folder below the install
// folder (no bundle around it).
const Place kPlaces[] = {
    {P::ImageTools, "/Lumograf", "Lumograf"},
    {P::ImageEditor, "/Facetto", "Facetto"},
    {P::Assistant, "/Zuvex", "Quorlix_AI"},
    {P::Translation, "/Verbalune", "quorlix_image_translation"},
};

const Place* placeFor(Program program)
{
    // Programs without an entry, such as None and Print, give null here, which becomes an empty
    // path further up.
    for (const Place& place : kPlaces) {
        if (place.program == program)
            return &place;
    }
    return nullptr;
}

// One list of files as the tools read it: every entry ended by ";".
QString joined(const QStringList& entries)
{
    QString out;
    // The separator follows the last entry too, and an empty entry still gets one: "a", "", "c"
    // becomes "a;;c;". That keeps the parallel path, id, folder and cloud id lists from
    // launchWithFiles in step. An empty list gives an empty string.
    for (const QString& entry : entries)
        out += entry + QLatin1Char(';');
    return out;
}

} // namespace

Tool toolFor(int toolId)
{
    const Row* row = rowFor(toolId);
    return row ? row->tool : Tool();
}

QString executableOf(Program program)
{
    const Place* place = placeFor(program);
    // For tool 23 this gives "/Zuvex/Quorlix_AI": folder and file name may differ, so one can't be
    // derived from the other.
    return place ? QLatin1String(place->folder) + QLatin1Char('/') + QLatin1String(place->executable) : QString();
}

// This is the folder the child process starts in, not the user's "tmp" folder that
// ToolLauncher::workFolder names.
QString workFolderOf(Program program)
{
    const Place* place = placeFor(program);
    return place ? QString::fromLatin1(place->folder) : QString();
}

QString installedExecutable(int toolId)
{
    const QString relative = executableOf(toolFor(toolId).program);
    // Empty means that the tool has no program of its own to start. A path that isn't empty says
    // nothing about the file being there; the launch function checks that.
    return relative.isEmpty() ? QString() : CommonFunc::getTheSoftPath() + relative;
}

QString languageCode()
{
    const QString language = Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"));
    // Any setting without "CN.qm", a missing one included, counts as English. The match is
    // case-sensitive.
    return language.contains(QStringLiteral("CN.qm")) ? QStringLiteral("CN") : QStringLiteral("EN");
}

QString fileList(const QStringList& entries)
{
    return joined(entries);
}

} // namespace ToolPrograms

bool Helper::getToolNameAndDescribeById(int toolId, QString& name, QString& describe)
{
    // An unknown id leaves both strings as the caller passed them and still returns true. Callers
    // that start with empty strings, as toolName in the launcher does, can tell by the empty name.
    if (const ToolPrograms::Row* row = ToolPrograms::rowFor(toolId)) {
        // Translation happens at each call, so the texts follow the translator installed at that
        // moment; the table only marks them for extraction.
        name = Helper::tr(row->name);
        describe = Helper::tr(row->describe);
    }
    return true;
}

// Returns a prepared process that isn't started and has no parent, so the caller owns it.
// ToolLauncher::launch sets the parent and connects its signals before calling start, so that an
// early failure is not missed. Null means that there is no program to run.
QProcess* Helper::startExternalImageToolApp(int toolId, QString path, QString id, QString folderId,
                                            QString fileCloudId, QString userId, LoginType loginType)
{
    using namespace ToolPrograms;
    const Tool tool = toolFor(toolId);
    QXLOG_INFO("-----tool id = %d , app id = %d", toolId, tool.appId);
    if (tool.program == Program::Print)
        return nullptr;

    const QString program = installedExecutable(toolId);
    const QFileInfo file(program);
    // The empty test covers tools without a program, such as id 10; isFile also turns down a
    // folder of that name.
    if (program.isEmpty() || !file.isFile()) {
        QXLOG_ERROR("Current path:%s software file does not exist", program.toUtf8().constData());
        return nullptr;
    }

    const QString language = languageCode();
    QStringList arguments;
    if (tool.program == Program::Assistant || tool.program == Program::Translation) {
        // These two take the paths only.
        arguments << QStringLiteral("language=") + language << QStringLiteral("accountid=") + userId
                  << QStringLiteral("filespath=") + path;
    } else {
        // The image editor is told the tool id, the image tools the appId: id 25 gives
        // "ToolId=25", id 12 gives "ToolType=11".
        const QString first = tool.program == Program::ImageEditor
            ? QStringLiteral("ToolId=") + QString::number(toolId)
            : QStringLiteral("ToolType=") + QString::number(tool.appId);
        // Each key and value is one list element, passed without a shell, so spaces in paths need
        // no quoting.
        arguments << first << QStringLiteral("FilePath=") + path << QStringLiteral("FileId=") + id
                  << QStringLiteral("FileFolderId=") + folderId << QStringLiteral("FileCloudId=") + fileCloudId
                  << QStringLiteral("LoginType=") + QString::number(int(loginType))
                  << QStringLiteral("AcountId=") + userId << QStringLiteral("language~") + language;
    }

    auto* process = new QProcess();
    const QString install = CommonFunc::getTheSoftPath();
    process->setWorkingDirectory(install + workFolderOf(tool.program));
    // The install folder goes in front of the child's search path only: our
    // own PATH stays as it is, so it does not grow with every launch.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString inherited = environment.value(QStringLiteral("PATH"));
    // With no inherited PATH the colon is left out, since an empty entry in PATH would stand for
    // the current folder.
    environment.insert(QStringLiteral("PATH"),
                       inherited.isEmpty() ? install : install + QLatin1Char(':') + inherited);
    process->setProcessEnvironment(environment);
    // The same path that killProcessByToolId compares with, which is how it recognises the
    // launcher's own running copies.
    process->setProgram(program);
    process->setArguments(arguments);
    return process;
}
