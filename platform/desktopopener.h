#pragma once

#include <QUrl>

#include <functional>

// Opens a file or a web page with the application the desktop chose for it.
// One seam for every caller, so tests can record what would open instead of
// starting programs. GUI thread.
namespace DesktopOpener {

using Handler = std::function<bool(const QUrl&)>;

// True when the desktop accepted the URL.
bool open(const QUrl& url);
// Replaces the desktop for the rest of the process; an empty handler puts
// the desktop back.
void setHandler(Handler handler);

} // namespace DesktopOpener
