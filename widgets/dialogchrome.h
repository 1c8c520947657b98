#pragma once

#include <QEvent>
#include <QString>

class QHBoxLayout;
class QLabel;
class QObject;
class QPushButton;
class QSize;
class QWidget;
class VToolButton;

// What the small dialogs share: their pictures, frame, title bar, style
// sheets and window set-up, the glow of their action buttons and the row
// that shows the documents they act on.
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

// The white frame with rounded corners, for the dialog named `objectName`.
QString frameStyle(const QString& objectName);

// Black text of `pixelSize` (already scaled) in `family`.
QString labelStyle(int pixelSize, const QString& family);

// The grey, rounded box of a read-only path or link.
QString lineEditStyle(const QString& family);

// A push button of the dialogs' action row: white with a grey border, or
// the blue of the highlighted action.
QString pushButtonStyle(const QString& family, bool highlighted);

// A title bar of `size`: the title on the left and the close button on the
// right. Object names are `prefix` followed by "TitleWidget", "TitleLabel"
// and "CloseButton".
struct TitleBar {
    QWidget* widget;
    QLabel* title;
    VToolButton* closeButton;
};
TitleBar addTitleBar(QWidget* dialog, const QString& prefix, const QSize& size, const QString& titleStyle);

// The documents row filled by showDocuments(): a type icon of `iconSide`
// square and the names beside it. Object names are `prefix` followed by
// "DocumentsWidget", "IconLabel" and "NameLabel"; the caller sizes the row.
struct DocumentsRow {
    QWidget* widget;
    QLabel* icon;
    QLabel* names;
};
DocumentsRow addDocumentsRow(QWidget* dialog, const QString& prefix, int iconSide, const QString& namesStyle);

// A push button of the fixed `size`.
QPushButton* addPushButton(QWidget* dialog, const QString& objectName, const QSize& size,
                           const QString& styleSheet);

// Cancel left of the confirming button, both at the right end of the row.
// Without a `host` the row is a layout for the caller to add.
QHBoxLayout* addButtonRow(QWidget* cancel, QWidget* confirm, QWidget* host = nullptr);

// Makes `dialog` a translucent, window-modal window with `flags`, of the
// fixed `size`, with rounded corners, centred on the screen.
void setUpModalWindow(QWidget* dialog, Qt::WindowFlags flags, const QSize& size);

} // namespace DialogChrome
