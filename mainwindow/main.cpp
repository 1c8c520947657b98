#include "accounts/loginwechatwidget.h"
#include "core/helper.h"
#include "mainwindow/startup.h"
#include "platform/heaptuning.h"
#include "mainwindow/vapplication.h"
#include "mainwindow/initwidget.h"
#include "mainwindow/upgradewidget.h"
#include "widgets/tooltipwidget.h"

#include <QDebug>
#include <QLocale>

namespace {

// The interface language: the user's last choice, or on a first start the
// installation's translation for the system's language.
void chooseLanguage()
{
    const QString group = QStringLiteral("Languages");
    const QString key = QStringLiteral("language");
    if (!Helper::ReadUserSettingConfIni(group, key).isEmpty())
        return;
    const bool chinese = QLocale::system().language() == QLocale::Chinese;
    const QString value = Helper::ReadConfIni(group, chinese ? QStringLiteral("cn") : QStringLiteral("en"));
    Helper::WriteUserSettingConfIni(group, key, value);
}

// A failed cloud request shows a short toast of its own.
void showReplyFailure(const QString& text)
{
    auto* toast = new TooltipWidget(nullptr);
    toast->setIcon(TooltipWidget::ICON_NO_INTERNET);
    toast->setTextColor(TooltipWidget::COLOR_WHITE, text, false);
    toast->show();
    toast->setCloseTime(1000);
}

} // namespace

int main(int argc, char** argv)
{
    keepLargeBlocksInHeap();
    if (activateExistingInstance()) {
        qDebug() << "Another instance is already running. Activating its window and exit.";
        return 0;
    }

    // Windows are plain raster surfaces until a GL-drawn view is needed:
    // the default, a surface ready for GL children, loads the GL driver when
    // the first window is created, which on a machine without a graphics
    // card (software rendering) costs more than all of the login page. The
    // WeChat page's browser view turns it back on before it is made.
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    auto* app = new VApplication(argc, argv);
    // Without a GL surface (the offscreen platform) the browser engine of
    // the WeChat page cannot start and would take the program with it.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        LoginWeChatWidget::setWebViewEnabled(false);

    // Identifiers draw from the system's random source, which needs no seed.
    Helper::ReadAllConfIni();
    Helper::setReplyFailureNotifier(showReplyFailure);
    Helper::InitQSS();
    chooseLanguage();

    UpgradeWindow::setFactory([](const QString& appCode, const QString& version, int scope, QWidget* parent) {
        return new UpgradeWidget(appCode, version, scope, parent);
    });
    auto* first = new InitWidget(nullptr);
    app->setActivationWindow(first);
    first->checkConfigOnceDrawn();
    first->show();

    const int result = app->exec();
    delete first;
    delete app;
    return result;
}
