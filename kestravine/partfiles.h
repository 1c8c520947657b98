#pragma once

#include <QString>

#include <memory>

// The hidden files scanned pages are written under before they take their
// names, both sides of them: the scanner program writes them, and whoever
// finds one that no run is writing any more (a run ended from outside) may
// remove it. A writer holds its file (an exclusive lock on it) from the
// moment the file exists until it has its name or is gone, so a file nobody
// holds is one nobody will name; a process that ends, however it ends,
// lets go of what it held.
namespace PartFiles {

// The name a part file is made from: the X's become random characters.
QString nameTemplate();
bool isPartName(const QString& fileName);

// A writer's hold on its part file; it lasts as long as any copy of it.
using Hold = std::shared_ptr<const int>;

// Takes hold of the part file at path, open on fd, for its writer. Null
// when the file was removed before it could be held (a clean-up found it
// between its making and this): the writer makes another. Where the file
// system has no locks the hold is given all the same; a clean-up then
// removes nothing.
Hold hold(int fd, const QString& path);

// Removes the part files in folder that no writer holds; returns how many
// went. Only regular files under a part file's name are looked at; a link,
// a folder or any other name is left alone.
int removeAbandoned(const QString& folder);

} // namespace PartFiles
