#pragma once

#include <Qt>

class QWidget;

// Frameless floating windows (toast, boxes, overlays) and what they need
// from the window system.
namespace FloatingWindow {

// Window-type flags for a frameless tool window. The window manager keeps
// managing it, so it still takes the keyboard focus and stays with its
// parent (stacked above it, minimised with it).
Qt::WindowFlags toolFlags();

// Keeps the window's rounded corners clean where no compositor blends a
// translucent window: on X11 the window is shaped to its rounded rectangle
// (re-shaped on every resize), so the corners show what lies behind instead
// of black. Elsewhere it does nothing. Calling it again changes the radius.
void keepRoundedCorners(QWidget* window, int radius);

} // namespace FloatingWindow
