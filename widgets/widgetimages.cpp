#include "widgets/widgetimages.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the resource initialiser, so it has to be used at
// namespace scope outside any unnamed namespace.
void qxInitWidgetImages()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(widget_images);
        return true;
    }();
    Q_UNUSED(done)
}
