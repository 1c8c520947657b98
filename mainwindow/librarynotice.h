#pragma once

#include <QString>

class QWidget;
class ReMindMessageBox;

// What the first window tells a user whose library database is damaged:
// where the file is, that it was left as it is, and how to start afresh.
namespace LibraryNotice {

QString damagedTitle();
// The bold first line, then the explanation that names the file.
QString damagedHeadline();
QString damagedText(const QString& databasePath);

// A box over parent that stays until the user closes it (it deletes itself
// then). Its object name is "DamagedLibraryBox".
ReMindMessageBox* showDamaged(QWidget* parent, const QString& databasePath);

} // namespace LibraryNotice
