#pragma once

#include <QtGlobal>

// App is a shared library; its tests link it and reach the classes below the
// one entry, so the classes they drive are exported too.
#if defined(QX_APP_LIBRARY)
#define QX_APP_EXPORT Q_DECL_EXPORT
#else
#define QX_APP_EXPORT Q_DECL_IMPORT
#endif
