#pragma once

#include <QString>

#include <atomic>
#include <functional>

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
    // Ended through Stop before it knew.
    Stopped,
};

// Ends a check under way from another thread: the check of a large library
// reads all of it, and a program that is closing does not wait for that.
class Stop
{
public:
    void request() { m_requested = true; }
    bool requested() const { return m_requested; }

private:
    std::atomic_bool m_requested{false};
};

// SQLite's quick check of the file, through a read-only connection of its
// own: nothing is written to the file. detail gets SQLite's first complaint.
State quickCheck(const QString& databasePath, QString* detail = nullptr, Stop* stop = nullptr);

// Tests only: run on the checking thread once the connection is open, just
// before the check; it may wait there (until `stopRequested` says so, say).
// An empty function takes it out again.
using Hold = std::function<void(const std::function<bool()>& stopRequested)>;
void setHoldForTests(Hold hold);

} // namespace LibraryCheck
