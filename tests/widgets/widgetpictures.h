#pragma once

#include <QtGlobal>

// Takes the widgets' compiled-in pictures away and brings them back, for
// the cases where a picture does not load. (Q_INIT_RESOURCE and
// Q_CLEANUP_RESOURCE must be used outside any namespace.)
inline void dropWidgetPictures()
{
    Q_CLEANUP_RESOURCE(widget_images);
}

inline void restoreWidgetPictures()
{
    Q_INIT_RESOURCE(widget_images);
}

// Pictures are gone while it lives.
struct MissingWidgetPictures {
    MissingWidgetPictures() { dropWidgetPictures(); }
    ~MissingWidgetPictures() { restoreWidgetPictures(); }
    MissingWidgetPictures(const MissingWidgetPictures&) = delete;
    MissingWidgetPictures& operator=(const MissingWidgetPictures&) = delete;
};
