// The WeChat page's browser view, built as a module the program loads when
// the page first needs it (see accounts/wechatwebview.h).

#include "accounts/wechatweb/trustedwebpage.h"
#include "accounts/wechatwebview.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

class ModuleView final : public QWebEngineView, public WeChatWebView
{
public:
    ModuleView(QWidget* parent, const Setup& setup)
        : QWebEngineView(parent)
    {
        // A profile of its own that keeps nothing on disk: no cookies or
        // cache of the login pages outlive the program.
        auto* profile = new QWebEngineProfile(this);
        setPage(new TrustedWebPage(profile, setup.trustedRoots, this));
        QWebEngineSettings* s = settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, true);
        if (setup.loadFinished)
            connect(this, &QWebEngineView::loadFinished, this, setup.loadFinished);
        if (setup.urlChanged)
            connect(page(), &QWebEnginePage::urlChanged, this, setup.urlChanged);
    }

    ~ModuleView() override
    {
        // The page goes before its profile (a child of this view too): the
        // engine warns about, and may crash on, a profile outliving nothing.
        delete page();
    }

    QWidget* widget() override { return this; }
    void load(const QUrl& url) override { QWebEngineView::load(url); }
    void stop() override { QWebEngineView::stop(); }
    void setZoomFactor(double factor) override { QWebEngineView::setZoomFactor(factor); }
    void runJavaScript(const QString& script) override { page()->runJavaScript(script); }
};

} // namespace

extern "C" Q_DECL_EXPORT WeChatWebView* quorlixCreateWeChatWebView(QWidget* parent,
                                                                   const WeChatWebView::Setup& setup)
{
    return new ModuleView(parent, setup);
}
