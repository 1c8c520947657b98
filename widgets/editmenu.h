#pragma once

class QLineEdit;
class QMenu;

// The right button's menu of a text field: the usual edit entries in the
// program's own language, drawn opaque and light. The field's own menu
// takes its look from the style sheets of the widgets around the field,
// and a "background:transparent" there leaves a black box with unreadable
// entries wherever no compositor blends the pop-up.
namespace EditMenu {

// The field shows this menu on a right click from now on.
void attach(QLineEdit* edit);

// The menu for the field as it is now (entries enabled as they apply); the
// caller shows it and owns it.
QMenu* create(QLineEdit* edit);

} // namespace EditMenu
