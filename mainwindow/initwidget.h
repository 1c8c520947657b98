#pragma once

#include "core/logintype.h"
#include "widgets/vwidget.h"

#include <QJsonObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class LoginGoogleWidget;
class LoginWeChatWidget;
class LoginWidget;
class MainWindow;
class QGridLayout;
class QLabel;
class QStackedWidget;
class RegisterWidget;
class UpgradeWindow;
namespace LibraryCheck {
class Stop;
enum class State;
}

// The first window: the four sign-in pages in one stack beside the brand
// panel. It keeps the installed and the user's version in step, starts the
// update check and opens a verified package, prepares a user's settings and
// database at sign-in and hands over to the main window, and takes the user
// back to the login page at sign-out. A second start of the program raises
// it; while a main window exists it passes that on to the main window.
class InitWidget : public VWidget
{
    Q_OBJECT
public:
    enum Page {
        PAGE_LOGIN = 0,
        PAGE_REGISTER = 1,
        PAGE_WECHAT = 2,
        PAGE_GOOGLE = 3,
    };

    explicit InitWidget(QWidget* parent = nullptr);
    ~InitWidget() override;

    void checkConfig();
    // Runs checkConfig once the window has been drawn for the first time:
    // the update check's request and window are nothing the login page
    // needs to wait for.
    void checkConfigOnceDrawn();
    static QString buildAppCode(const QString& name);

    // The newer of the user's and the installed version text; a leading "v"
    // is ignored when comparing, parts are compared as numbers.
    static QString newerVersion(const QString& user, const QString& install);

    MainWindow* mainWindow() const;
    UpgradeWindow* upgradeWindow() const { return m_upgradeWindow; }
    QStackedWidget* pages() const { return m_stackedWidget; }
    QString newVersion() const { return m_newVersion; }
    // The last message the window showed the user (empty when none).
    QString notice() const { return m_notice; }

public slots:
    void slotCloseWindow();
    void slotSwitchToAPLoginUI();
    void slotSwitchToRegisterUI();
    void slotSwitchToWeChatLoginUI();
    void slotSwitchToGoogleLoginUI();
    void slotLoginMainWindow(QString userId, LoginType type, QJsonObject userInfo = QJsonObject());

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void initUI();
    void initStyle();
    void initConnect();
    void initText();
    // The sign-in pages after the first, each made when first needed.
    RegisterWidget* registerPage();
    LoginWeChatWidget* weChatPage();
    LoginGoogleWidget* googlePage();
    // Puts a page made late in place of the empty page holding its index.
    void placePage(int index, QWidget* page);
    void switchToMainWindow(const QString& userId, LoginType type, const QJsonObject& userInfo);
    // Empty when the user's settings are ready, else what to tell the user.
    QString prepareSettings(const QString& userId);
    // The library database, once it was looked at: made or brought up to
    // date. Empty when ready, else what to tell the user.
    QString prepareLibrary(const QString& userId);
    // Looks at the library off the window's thread, the login page busy
    // meanwhile, and goes on with the sign-in when that is done.
    void checkLibraryThenSignIn(const QString& userId, LoginType type, const QJsonObject& userInfo);
    void onLibraryChecked(const std::shared_ptr<LibraryCheck::Stop>& check, LibraryCheck::State state,
                          const QString& database, const QString& userId, LoginType type,
                          const QJsonObject& userInfo);
    // A check under way is ended; its sign-in goes no further.
    void stopLibraryCheck();
    // Removes what a crash left in the user's folder: answer files and
    // downloads that nobody writes any more.
    void removeLeftovers(const QString& userFolder);
    // Back on the login page, telling why; a damaged library database (its
    // path in damagedDatabase) in a box that stays.
    void refuseSignIn(const QString& problem, const QString& damagedDatabase);
    void relayActivation();
    void showNotice(const QString& text);

    void onCheckResult(int resultCode, const QString& message, const QString& appVersion);
    void onUpgradeClosed();
    void onPackageDownloaded(const QString& downloadFilePath);
    void onLogout();

    QGridLayout* m_layout = nullptr;
    VWidget* m_leftWidget = nullptr;
    QLabel* m_brandLabel = nullptr;
    QLabel* m_noticeLabel = nullptr;
    QStackedWidget* m_stackedWidget = nullptr;
    LoginWidget* m_loginWidget = nullptr;
    RegisterWidget* m_registerWidget = nullptr;
    LoginWeChatWidget* m_weChatWidget = nullptr;
    LoginGoogleWidget* m_googleWidget = nullptr;
    QPointer<MainWindow> m_mainWindow;
    // The library check of a sign-in under way; no other sign-in starts
    // while it runs.
    std::shared_ptr<LibraryCheck::Stop> m_libraryCheck;
    // Raised when the window goes: a walk for leftovers ends early.
    std::shared_ptr<std::atomic<bool>> m_leftoversStop = std::make_shared<std::atomic<bool>>(false);
    UpgradeWindow* m_upgradeWindow = nullptr;
    bool m_checkOnceDrawn = false;
    QPoint m_dragOffset;
    QString m_newVersion;
    QString m_fontFamily;
    QString m_notice;
};
