#pragma once

#include <QString>

// Whether a user's library database can be used, looked at before anything
// writes to it. A damaged file (pages overwritten, cut short) often still
// opens and answers its first queries; used as it is, it shows an empty
// library while the user's files lie on disk.
namespace LibraryCheck {

enum class State {
    // Not there yet: the sign-in makes a new one.
    Missing,
    Intact,
    // Not a database, or one whose pages do not hold together.
    Damaged,
    // It could not be looked at (a folder in its place, no permission):
    // whatever opens it next reports why.
    Unreadable,
};

// SQLite's quick check of the file, through a read-only connection of its
// own: nothing is written to the file. detail gets SQLite's first complaint.
State quickCheck(const QString& databasePath, QString* detail = nullptr);

} // namespace LibraryCheck
