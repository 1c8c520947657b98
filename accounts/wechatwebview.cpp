#include "accounts/wechatwebview.h"

#include "core/lazymodule.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QtGlobal>

// Qt's setter of the context every other context shares with; the browser
// engine declares it the same way.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace {

LazyModule& module()
{
    static LazyModule instance("quorlix_wechatweb.so", "quorlixCreateWeChatWebView");
    return instance;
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
    module().setPath(path);
}

QString WeChatWebView::modulePath()
{
    return module().path();
}

WeChatWebView* WeChatWebView::create(QWidget* parent, const Setup& setup)
{
    ensureSharedGlContext();
    // Loaded once and kept: the engine cannot be unloaded while it runs.
    const auto factory = reinterpret_cast<Factory>(module().entry());
    // A missing module is in the log already.
    return factory ? factory(parent, setup) : nullptr;
}
