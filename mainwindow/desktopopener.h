#pragma once

#include <QUrl>

#include <functional>

// Opens a file or an address with the desktop's default handler. Tests put
// a recorder in its place, so nothing is really opened while they run.
namespace DesktopOpener {

using Handler = std::function<bool(const QUrl& url)>;

bool open(const QUrl& url);
// Replaces the handler; an empty one restores the desktop's.
void setHandler(Handler handler);

} // namespace DesktopOpener
