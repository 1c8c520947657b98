/*
 * Registers the compiled-in pictures on the first call only, because a static local's initialiser
 * runs once per process.
 */
#include "filebrowser/browserimages.h"

#include "widgets/widgetimages.h"

#include <QtGlobal>

void qxInitBrowserImages()
{
    static const bool done = [] {
        qxInitWidgetImages();
        Q_INIT_RESOURCE(widget_dialog_images);
        Q_INIT_RESOURCE(filebrowser_images);
        return true;
    }();
    Q_UNUSED(done)
}
