#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// The WeChat page's browser view, as the page sees it. The browser engine
// lives in a module of its own beside the program (quorlix_wechatweb.so):
// linking it into the program would make every start-up load and relocate
// the engine, which most users never see. The module is loaded when the
// page first needs its view (see core/lazymodule.h).
class WeChatWebView
{
public:
    struct Setup {
        // Certificate authorities trusted beside the browser's own roots.
        QList<QSslCertificate> trustedRoots;
        std::function<void(bool ok)> loadFinished;
        std::function<void(const QUrl& url)> urlChanged;
    };
    using Factory = WeChatWebView* (*)(QWidget* parent, const Setup& setup);

    virtual ~WeChatWebView() = default;

    // The view itself: a child of the parent it was made with, which owns
    // it; deleting the widget deletes this object too.
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void stop() = 0;
    virtual void setZoomFactor(double factor) = 0;
    virtual void runJavaScript(const QString& script) = 0;

    // A new view, or nullptr (with a warning in the log) when the module is
    // missing or unusable.
    static WeChatWebView* create(QWidget* parent, const Setup& setup);
    // The module's file; by default quorlix_wechatweb.so in the program's
    // folder. Programs that do not sit in the installed layout (tests) name
    // it.
    static void setModulePath(const QString& path);
    static QString modulePath();
};
