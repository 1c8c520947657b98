#pragma once

#include <QString>

class QWidget;
class ReMindMessageBox;

// What the windows tell a user about the library in a box that stays until
// it is closed: the first window, that the library database is damaged
// (where the file is, that it was left as it is, and how to start afresh);
// the main window, that the library could not be brought up to date.
namespace LibraryNotice {

QString damagedTitle();
// The bold first line, then the explanation that names the file.
QString damagedHeadline();
QString damagedText(const QString& databasePath);

// A box over parent that stays until the user closes it (it deletes itself
// then). Its object name is "DamagedLibraryBox".
ReMindMessageBox* showDamaged(QWidget* parent, const QString& databasePath);

QString unsyncedTitle();
QString unsyncedHeadline();
// reason: why the cloud's answer could not be taken in.
QString unsyncedText(const QString& reason);
// Its object name is "UnsyncedLibraryBox".
ReMindMessageBox* showUnsynced(QWidget* parent, const QString& reason);

} // namespace LibraryNotice
