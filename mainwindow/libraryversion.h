#pragma once

#include "core/sqlhelper.h"

#include <QtGlobal>

// Tells whether anything has written to the signed-in user's library since
// the last look. SQLite counts, per connection, the commits that other
// connections make to the database file (PRAGMA data_version). This
// object's connection only ever reads, so every write shows: the
// synchronisers', the panels', the library jobs', another program's.
//
// A look costs one statement on an open connection, where rebuilding the
// search list or the folder tree costs tens of milliseconds with a large
// library. Where the count cannot be read (another driver, a failed
// statement), every look reports a change: a stale list would be worse than
// one rebuilt for nothing.
//
// Lives on the thread that made it (the connection does).
class LibraryVersion
{
public:
    // Opens the connection on the current user's database and takes the
    // first reading: changed() compares with it.
    LibraryVersion();
    ~LibraryVersion();
    LibraryVersion(const LibraryVersion&) = delete;
    LibraryVersion& operator=(const LibraryVersion&) = delete;

    // Whether the library may have changed since the previous call (or
    // construction). Call it before reading what is to be rebuilt: a write
    // that lands in between then shows at the next call.
    bool changed();

private:
    // The current count, or -1 when it cannot be read.
    qint64 read();

    SQLHelper m_sql;
    bool m_open = false;
    qint64 m_version = -1;
};
