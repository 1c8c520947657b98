/*
 * Sends a URL to the installed handler, or to QDesktopServices when none is set; the handler lives
 * in one function-local static.
 */
#include "platform/desktopopener.h"

#include <QDesktopServices>

namespace DesktopOpener {

namespace {

Handler& installed()
{
    static Handler handler;
    return handler;
}

} // namespace

bool open(const QUrl& url)
{
    if (installed())
        return installed()(url);
    return QDesktopServices::openUrl(url);
}

void setHandler(Handler handler)
{
    installed() = std::move(handler);
}

} // namespace DesktopOpener
