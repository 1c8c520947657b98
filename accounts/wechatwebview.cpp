#include "accounts/wechatwebview.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QtGlobal>

// Qt's setter of the context every other context shares with; the browser
// engine declares it the same way.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace {

const char kEntry[] = "quorlixCreateWeChatWebView";

QString& configuredPath()
{
    static QString path;
    return path;
}

// The browser engine draws through a GL context shared with every other one.
// Qt makes it at start-up when asked to (Qt::AA_ShareOpenGLContexts), which
// costs the first window a good part of its start; the engine only needs it
// in place before it is loaded, and no GL context exists before then.
void ensureSharedGlContext()
{
    // Windows made from here on may hold GL-drawn children again: the
    // browser's own native window is one of them.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
    if (QOpenGLContext::globalShareContext())
        return;
    // Kept for the program's life: the engine holds on to it until the end.
    auto* context = new QOpenGLContext;
    if (!context->create())
        qWarning("WeChat page: no GL context for the browser view");
    qt_gl_set_global_share_context(context);
}

} // namespace

void WeChatWebView::setModulePath(const QString& path)
{
    configuredPath() = path;
}

QString WeChatWebView::modulePath()
{
    if (!configuredPath().isEmpty())
        return configuredPath();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quorlix_wechatweb.so");
}

WeChatWebView* WeChatWebView::create(QWidget* parent, const Setup& setup)
{
    // Loaded once and kept: the engine cannot be unloaded while it runs.
    static Factory factory = nullptr;
    if (!factory) {
        ensureSharedGlContext();
        QLibrary module(modulePath());
        factory = reinterpret_cast<Factory>(module.resolve(kEntry));
        if (!factory) {
            qWarning("WeChat page: no browser view (%s)", qPrintable(module.errorString()));
            return nullptr;
        }
    }
    return factory(parent, setup);
}
