#pragma once

#include <QPointer>

// Lets an object go at the next turn of the event loop (QML may still be
// reading it in this one) and forgets it. False when there was none.
template <class T>
bool releaseLater(QPointer<T>& object)
{
    if (!object)
        return false;
    object->deleteLater();
    object = nullptr;
    return true;
}
