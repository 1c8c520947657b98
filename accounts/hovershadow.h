#pragma once

class QEvent;
class QObject;

// The sign-in pages' pointer feedback on their fields and buttons: a blue
// glow while the pointer is over a widget, a darker one while it is
// pressed, none once the pointer leaves or the button is released. With
// dropOnPress the glow goes away on a press instead (a combo box whose list
// opens over it).
namespace HoverShadow {

void apply(QObject* watched, QEvent* event, bool dropOnPress = false);

} // namespace HoverShadow
