#pragma once

#include <QEvent>

class QLabel;
class QObject;
class QString;
class QWidget;

// What the small dialogs share: their pictures, the glow of their action
// buttons and the row that shows the documents they act on.
namespace DialogChrome {

// Makes the dialogs' pictures available as resources; cheap to call again.
void loadPictures();

// Glow colours of an action button while hovered and while pressed.
inline constexpr const char* HoverGlow = "#5193F7";
inline constexpr const char* PressGlow = "#3A5BBB";

// Gives `target` a drop shadow (blur 15, no offset) on hover enter and on a
// mouse press, and takes it away on hover leave and on the release. Other
// events leave it alone. The shadow effect is created as a child of
// `effectParent`. Buttons only get hover events with Qt::WA_Hover, which
// watchGlow() sets.
void glow(QWidget* target, QEvent::Type type, QObject* effectParent);

// Installs `filter` on `target` and makes `target` receive hover events.
void watchGlow(QWidget* target, QObject* filter);

// Shows the file-type icon of `fileName` in `iconLabel`, fitted into the
// box of the UI configuration group `iconGroup`, and `names` in
// `namesLabel`, cut in the middle to the width of the group `namesGroup`;
// the names label takes the width of the shown text and the group's height.
void showDocuments(QLabel* iconLabel, QLabel* namesLabel, const QString& fileName, const QString& names,
                   const QString& iconGroup, const QString& namesGroup);

} // namespace DialogChrome
