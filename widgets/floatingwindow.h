#pragma once

#include <QColor>
#include <Qt>

class QWidget;

// Frameless floating windows (toast, boxes, overlays) and what they need
// from the window system.
namespace FloatingWindow {

// Window-type flags for a frameless tool window. The window manager keeps
// managing it, so it still takes the keyboard focus and stays with its
// parent (stacked above it, minimised with it).
Qt::WindowFlags toolFlags();

// Keeps `floating` (a toast, box, prompt or dialog) above the window it opens
// over: `over`'s window when given, else its parent's window, else the
// window the user works in when it shows. Each time it shows it is made
// transient for that window, which a window manager keeps it above and
// raises it with. A window manager ties a window only to one it already
// manages: when that window is itself still being shown, `floating` is
// shown again, raised and (a modal one) activated once that window is on
// the screen. Give `floating` a dialog's or a tool window's type first: on
// X11 a plain window (Qt::Window) is never tied. Calling it again changes
// `over`.
void openOver(QWidget* floating, QWidget* over = nullptr);

// Keeps the window's rounded corners clean where no compositor blends a
// translucent window: on X11 the window is shaped to its rounded rectangle
// (re-shaped on every resize), so the corners show what lies behind instead
// of black. Elsewhere it does nothing. Calling it again changes the radius.
void keepRoundedCorners(QWidget* window, int radius);

// A pop-up (a menu) drawn as a rounded panel: filled with `fill`, outlined
// with a one-pixel `border`, and cut to that shape. Every pixel of the panel
// is opaque and the border follows the cut pixel by pixel, so no corner is
// squared off, darkened or left without its border, with a compositor or
// without one, and offscreen alike. The pop-up's own style draws no
// background or border of its own (give its sheet "background:transparent"
// and a transparent border). Calling it again changes the look.
void roundedPopup(QWidget* popup, int radius, const QColor& fill = QColor(0xFF, 0xFF, 0xFF),
                  const QColor& border = QColor(0xE0, 0xE0, 0xE0));

} // namespace FloatingWindow
