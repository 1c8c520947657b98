#pragma once

// App started the way the host starts it, on fake services, for tests.
#include "image_translation/app/appentry.h"
#include "image_translation/app/appshell.h"
#include "image_translation/app/applocalizations.h"
#include "image_translation/app/translationworkspace.h"
#include "tests/imagetranslation/itfakes.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <memory>

namespace ItTest {

struct RunningApp
{
    Services services;
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    bool started = false;

    RunningApp(const QStringList& arguments, ImageTranslator* translator,
               const QHash<QString, QString>& preferences = {})
    {
        services.preferences.values = preferences;
        ImageTranslationApp::Options options;
        options.translator = translator;
        options.exitOnClose = false;
        started = ImageTranslationApp::start(engine.get(), &services.registry, arguments, options);
    }
    ~RunningApp()
    {
        // The window goes before the objects its bindings read.
        engine.reset();
    }
    AppShell* shell() const
    {
        return qobject_cast<AppShell*>(engine->rootContext()->contextProperty(QStringLiteral("shell")).value<QObject*>());
    }
    AppLocalizations* texts() const
    {
        return qobject_cast<AppLocalizations*>(engine->rootContext()->contextProperty(QStringLiteral("T")).value<QObject*>());
    }
    TranslationWorkspace* workspace() const { return shell()->translationWorkspace(); }
    QQuickWindow* window() const
    {
        return engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    }
    // Every object of the scene by object name: items through their visual
    // children, popups and the rest through their QObject children.
    QList<QObject*> objects(const QString& name) const
    {
        QList<QObject*> found;
        QList<QObject*> queue{window()};
        QSet<QObject*> seen;
        while (!queue.isEmpty()) {
            QObject* o = queue.takeFirst();
            if (!o || seen.contains(o))
                continue;
            seen.insert(o);
            if (o->objectName() == name)
                found << o;
            queue << o->children();
            if (auto* item = qobject_cast<QQuickItem*>(o)) {
                for (QQuickItem* child : item->childItems())
                    queue << child;
            }
            if (auto* w = qobject_cast<QQuickWindow*>(o))
                queue << w->contentItem();
        }
        return found;
    }
    // A visible item (or popup) of the scene by object name.
    QObject* item(const QString& name) const
    {
        for (QObject* o : objects(name)) {
            auto* i = qobject_cast<QQuickItem*>(o);
            if (i ? i->isVisible() : o->property("visible").toBool())
                return o;
        }
        return nullptr;
    }
};

} // namespace ItTest
