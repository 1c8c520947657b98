#pragma once

#include "image_translation/app/appexport.h"

#include <QStringList>

class ImageTranslator;
class QQmlApplicationEngine;
class ServiceRegistry;

namespace ImageTranslationApp {

struct Options
{
    // The translator to use; null takes the cloud client with the
    // installation's settings. Owned by the caller.
    ImageTranslator* translator = nullptr;
    // Close ends the process's event loop (exit code 0). Tests watch the
    // shell's closeRequested instead.
    bool exitOnClose = true;
};

// Parses the launch arguments, loads the screens into `engine` and starts
// the window steps through the window manager service. False when the
// screens could not be loaded or a service is missing.
QX_APP_EXPORT bool start(QQmlApplicationEngine* engine, ServiceRegistry* services, const QStringList& arguments,
                         const Options& options);

// The language ("zh" or "en") App chose for the screens of this engine,
// also when they then failed to load; empty when it got no further than
// the services.
QX_APP_EXPORT QString languageOf(QQmlApplicationEngine* engine);

} // namespace ImageTranslationApp

// The one entry of the App library, as the host calls it.
extern "C" QX_APP_EXPORT int quorlixImageTranslationMain(QQmlApplicationEngine* engine, ServiceRegistry* services,
                                                         const QStringList* arguments);
