#pragma once

#include "core/logintype.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>

class BindWidget;
class FolderWidget;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class VLabel;

// The account side of the folder panel: the account area at its top with the
// account menu it opens (language, profile, sign-out, plan, storage, bound
// phone and e-mail), and the storage area at its bottom. It shows what the
// main window hands over from the account's user info, and turns clicks into
// browser pages, cloud requests and the sign-out and language signals.
//
// It lives in the two places the folder panel keeps for it and dies with the
// panel. Offline users see a log-in prompt only.
class AccountPanel : public QObject
{
    Q_OBJECT
public:
    AccountPanel(const QString& userId, LoginType type, FolderWidget* host);
    ~AccountPanel() override;

    // The last values given, fed by the main window from the user info.
    void setUserInfo(const QJsonObject& userInfo);
    void setStrogeSpace(double used, double total);
    void setUseMemberLevelCode(const QString& level);

    // Opens the payment page in the browser; with poll, asks for the user
    // info every few seconds until the plan changes or the poll runs out.
    void openPaymentPageAndPoll(bool poll);
    void switchAccountWidgetUI();
    void initText();
    // The animated indicator in the storage area, shown while a round runs.
    void setSyncIndicatorVisible(bool visible);

    QString paymentUrl() const;
    QString profileUrl() const;
    // "1.50 MB": two decimals, KB up to GB at most.
    static QString formatAmount(double kb);
    static QPixmap makeCircularPixmap(const QPixmap& source, int size);

    // How long the avatar download may take, all in all.
    static void setAvatarTimeout(int ms);
    // The poll's interval and its end; tests shorten both.
    static void setPollTimings(int intervalMs, int deadlineMs);

    bool isPolling() const { return m_polling; }
    const QTimer* pollTimer() const { return m_pollTimer; }
    QMenu* accountMenu() const { return m_accountMenu; }
    QMenu* languageMenu() const { return m_languageMenu; }
    QWidget* accountArea() const { return m_accountArea; }
    QWidget* storageArea() const { return m_storageArea; }
    BindWidget* phoneBindDialog() const;
    BindWidget* emailBindDialog() const;
    QString memberLevelText() const { return m_memberLevel; }
    QString memberNumber() const { return m_wvNumber; }

signals:
    void signalSignOut();
    void signalSwitchLanguage(const QString& langCode);
    // The avatar of the account area and the menu changed (a download that
    // ended, its fallback, or the cache).
    void signalAvatarShown();

public slots:
    void slotBtnBoundPhoneNumberClicked();
    void slotBtnBoundEmailClicked();
    void slotLanguageActionTriggered();
    void onAccountWidgetMousePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum BindKind { BindPhone, BindEmail };

    void initAccountWidgetUI();
    void initCloudInfoWidgetUI();
    void initAccountInfoMenu();
    void initLanguageMenu();
    void applyLanguageSetting();
    QWidget* addSeparator(QWidget* parent);
    void showStorageTexts();
    void showBoundTexts(const QString& mobile, const QString& email);
    void showBindDialog(BindKind kind);
    void openProfilePage();

    void loadAvatar(const QString& url);
    void avatarArrived(QNetworkReply* reply);
    void showAvatar(const QPixmap& round);
    void endPoll();

    QString m_userId;
    LoginType m_loginType;
    FolderWidget* m_host;
    bool m_destroying = false;
    QString m_fontFamily;

    QString m_wvNumber;
    QJsonObject m_userInfo;
    double m_usedSpace = 0;
    double m_totalSpace = 0;
    QString m_memberLevel;
    QString m_levelAtPollStart;
    bool m_polling = false;
    QTimer* m_pollTimer = nullptr;
    QTimer* m_pollDeadline = nullptr;
    QPointer<BindWidget> m_phoneDialog;
    QPointer<BindWidget> m_emailDialog;
    // What the open dialog sent for binding; the dialog closes once the
    // user info shows it bound.
    QString m_pendingPhone;
    QString m_pendingEmail;

    QWidget* m_accountArea = nullptr;
    QLabel* m_avatar = nullptr;
    QStackedWidget* m_accountPages = nullptr;
    QLabel* m_loginPrompt = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_subLine = nullptr;
    QToolButton* m_arrow = nullptr;

    QWidget* m_storageArea = nullptr;
    QLabel* m_storageTitle = nullptr;
    QLabel* m_syncIndicator = nullptr;
    QProgressBar* m_storageBar = nullptr;
    QLabel* m_storageText = nullptr;
    VLabel* m_buyStorage = nullptr;

    QMenu* m_accountMenu = nullptr;
    QToolButton* m_languageButton = nullptr;
    QLabel* m_menuAvatar = nullptr;
    QLabel* m_menuName = nullptr;
    QLabel* m_menuSubLine = nullptr;
    QLabel* m_editProfile = nullptr;
    QLabel* m_signOut = nullptr;
    QLabel* m_accountTypeTitle = nullptr;
    QPushButton* m_upgrade = nullptr;
    QLabel* m_levelText = nullptr;
    QLabel* m_cloudStorageTitle = nullptr;
    QProgressBar* m_menuStorageBar = nullptr;
    QLabel* m_menuStorageText = nullptr;
    QLabel* m_phoneTitle = nullptr;
    QPushButton* m_phoneBind = nullptr;
    QLabel* m_phoneText = nullptr;
    QLabel* m_emailTitle = nullptr;
    QPushButton* m_emailBind = nullptr;
    QLabel* m_emailText = nullptr;
    QLabel* m_footer = nullptr;

    QMenu* m_languageMenu = nullptr;
    QActionGroup* m_languageGroup = nullptr;
    QAction* m_chineseAction = nullptr;
    QAction* m_englishAction = nullptr;

    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_avatarReply;
    QString m_avatarUrl;
};
