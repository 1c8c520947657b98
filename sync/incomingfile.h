#pragma once

#include <QFile>
#include <QSharedPointer>
#include <QString>

#include <atomic>

#include <sys/types.h>

// The bytes of a download before they have a name in the library. They are
// written into a file that no listing of the folder shows (where the file
// system allows; elsewhere a hidden one), so that nothing takes a half
// written download for a file of its own, and they get their name only
// once whoever placed the request has decided where they belong. Whatever
// is not placed is gone with the object.
// Gives a file the name `to` without replacing anything that has it:
// `taken` says whether something did. One step where the file system
// allows, else a second name and then the first one goes.
bool renameWithoutReplacing(const QString& from, const QString& to, bool* taken);
// A new hidden name in directory for what is still being written there
// (nothing checks whether it is taken).
QString partName(const QString& directory);

class IncomingFile
{
public:
    using Ptr = QSharedPointer<IncomingFile>;

    // A new, empty file on the file system of `directory`; null when none
    // can be made there. `unnamed` false gives it a hidden name from the
    // start, as on a file system without unnamed files.
    static Ptr create(const QString& directory, bool unnamed = true);
    ~IncomingFile();
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;

    // Where the bytes are written.
    QFile& file() { return m_file; }
    // Writes out what is buffered and puts the bytes on the disk.
    bool finish();
    qint64 size() const;

    enum class Placed { Yes, NameTaken, Failed };
    // Gives the bytes the name `target` (its folder must exist). Anything at
    // that name, a file, a folder or a link that leads nowhere, stays as it
    // is and the answer is NameTaken: the name is taken in one step with the
    // placing, never looked at first. The bytes are placed once.
    Placed placeAt(const QString& target);
    // Takes the name given by placeAt away again, as long as it still leads
    // to these bytes.
    void unplace();

    // The hidden names bytes get on a file system without unnamed files.
    static bool isHiddenName(const QString& name);
    // Removes, in folder and below it, the hidden files of downloads that
    // nobody writes any more (a crash left them); the count removed.
    static int removeLeftovers(const QString& folder, const std::atomic<bool>* stop = nullptr);

private:
    IncomingFile() = default;
    bool linkTo(const QByteArray& target, int* error) const;
    Placed copyTo(const QString& target);

    int m_fd = -1;
    QFile m_file;
    QByteArray m_hiddenName; // set where the file system has no unnamed files
    QByteArray m_placedAt;
    dev_t m_placedDevice = 0;
    ino_t m_placedInode = 0;
};
