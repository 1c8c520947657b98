#pragma once

#include <QString>
#include <QStringList>

// What each tool id starts: the number the image-tools program is given,
// the program, and whether earlier copies of that program are stopped
// first. The programs sit below the install folder, each in a folder of its
// own that is also its working folder.
namespace ToolPrograms {

enum class Program {
    None, // nothing to start
    Print, // printed inside the main program
    ImageTools, // Lumograf, not part of the suite
    ImageEditor, // Facetto, not part of the suite
    Assistant, // Quorlix_AI
    Translation, // quorlix_image_translation
};

struct Tool {
    int appId = 0;
    Program program = Program::ImageTools;
    bool stopFirst = true;
};

// Tools 1 to 25; any other id is the image-tools program with app id 0.
Tool toolFor(int toolId);

// Below the install folder: "/<folder>/<executable>" and "/<folder>";
// empty for Program::None and Program::Print.
QString executableOf(Program program);
QString workFolderOf(Program program);

// The executable of a tool's program in the install folder; empty when the
// tool has none.
QString installedExecutable(int toolId);

// "CN" when the user setting [Languages] language names the Chinese file,
// else "EN".
QString languageCode();

// Entries as the tools read a list of files: each one ended by ";".
QString fileList(const QStringList& entries);

} // namespace ToolPrograms
