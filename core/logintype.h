#pragma once

#include <QMetaType>

// How the user of a main window is signed in. Anything but LOGIN_OFFLINE
// means the library is kept in step with the cloud.
enum LoginType : int {
    LOGIN_OFFLINE = 0,
    LOGIN_ACCOUNT = 1,
    LOGIN_WECHAT = 2,
};

// Signals carry it, also across queued connections.
Q_DECLARE_METATYPE(LoginType)
