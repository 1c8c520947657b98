/*
 * Passes a URL to the handler set by setHandler, or to QDesktopServices while none is set, and
 * returns that call's result.
 */
#include "mainwindow/desktopopener.h"

#include <QDesktopServices>

namespace {

DesktopOpener::Handler& currentHandler()
{
    static DesktopOpener::Handler handler;
    return handler;
}

} // namespace

bool DesktopOpener::open(const QUrl& url)
{
    if (currentHandler())
        return currentHandler()(url);
    return QDesktopServices::openUrl(url);
}

void DesktopOpener::setHandler(Handler handler)
{
    currentHandler() = std::move(handler);
}
