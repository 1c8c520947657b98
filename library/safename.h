#pragma once

#include <QString>

namespace LibraryNames {

// Whether a folder or file name may stand as one component of a path below
// the user's folder. Names come from the user and from the cloud, and paths
// built from them are later created, copied and deleted recursively, so a
// name that could climb out ("..") or split into several components ("/",
// "\\"), cut the path short (NUL) or vanish from it (empty, ".") is refused.
bool isSafeComponent(const QString& name);

} // namespace LibraryNames
