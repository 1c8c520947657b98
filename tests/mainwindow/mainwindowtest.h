#pragma once

// Shared by the first-window and main-window tests: a private install folder
// with the staged configuration, font and translations, pointed at the
// stand-in cloud, and a fresh home per case.

#include "accounts/loginwechatwidget.h"
#include "accounts/loginwidget.h"
#include "core/commonfunc.h"
#include "core/logintype.h"
#include "core/helper.h"
#include "mainwindow/initwidget.h"
#include "mainwindow/mainwindow.h"
#include "platform/credentialstore.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"
#include "tests/widgets/dialogtestutil.h"

#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace MainWindowTest {

// No keyring in the tests: the login page remembers nothing.
class NoStore final : public CredentialStore
{
public:
    bool writePassword(const QString&, const QString&, const QString&) override { return false; }
    bool readPassword(const QString&, const QString&, QString*) override { return false; }
};

inline bool useInstallFolder(const QString& dir, QxTest::LocalCloud* cloud)
{
    if (!DialogTest::useInstallFolder(dir))
        return false;
    for (const char* qm : {"CN.qm", "EN.qm"}) {
        const QString name = QString::fromLatin1(qm);
        if (!QFile::link(QxTest::stageDir() + QLatin1Char('/') + name, dir + QLatin1Char('/') + name))
            return false;
    }
    if (cloud && !cloud->configureInstall(dir))
        return false;
    return Helper::InitConf() && (!cloud || Helper::ReadNetConfIni());
}

// What a first window needs in a test: the stand-in started, a private
// install folder pointed at it, no keyring, and no browser engine (the
// offscreen platform has no GL for it; the WeChat page's flows do not need
// it). Empty when ready, else what went wrong. cloudArguments go to the
// stand-in (e.g. "--ready-account").
inline QString prepareFirstWindow(QxTest::LocalCloud* cloud, const QTemporaryDir& install,
                                  const QStringList& cloudArguments = {})
{
    qRegisterMetaType<LoginType>();
    LoginWeChatWidget::setWebViewEnabled(false);
    if (!cloud->start(cloudArguments))
        return cloud->lastError();
    if (!install.isValid() || !useInstallFolder(install.path(), cloud))
        return QStringLiteral("no install folder");
    CredentialStore::setInstance(new NoStore);
    return QString();
}

// A new HOME (Documents, settings, libraries) for one case.
inline std::unique_ptr<QTemporaryDir> freshHome(const QString& language = QStringLiteral("EN.qm"))
{
    std::unique_ptr<QTemporaryDir> home(new QTemporaryDir);
    if (!home->isValid())
        return nullptr;
    qputenv("HOME", home->path().toLocal8Bit());
    Helper::InitConf();
    Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), language);
    return home;
}

// Where the controls of a staged offline main window sit: `first` (a first
// window of this process, not shown on the screen, on its login page) goes
// offline, its main window is laid out at `size` (what the window manager
// gave the staged one) and `look` reads it before it goes. False when the
// main window did not come up at that size.
inline bool layOutOfflineMainWindow(InitWidget& first, const QSize& size, const std::function<void(MainWindow&)>& look,
                                    int timeoutMs = 60000)
{
    auto* page = qobject_cast<LoginWidget*>(first.pages()->widget(InitWidget::PAGE_LOGIN));
    if (!page)
        return false;
    page->slotLabOfflineClicked();
    if (!QTest::qWaitFor([&first] { return first.mainWindow() != nullptr; }, timeoutMs))
        return false;
    std::unique_ptr<MainWindow> layout(first.mainWindow());
    layout->setAttribute(Qt::WA_DontShowOnScreen);
    layout->setWindowState(Qt::WindowNoState);
    layout->setGeometry(QRect(QPoint(0, 0), size));
    if (!QTest::qWaitFor([&] { return layout->size() == size; }, timeoutMs))
        return false;
    QxTest::processPostedEvents();
    look(*layout);
    return true;
}

inline QString userFolder(const QString& userId)
{
    return Helper::baseSoftwareDataPath() + userId;
}

} // namespace MainWindowTest
