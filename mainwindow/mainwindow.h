#pragma once

#include "core/logintype.h"
#include "mainwindow/tools/toolsbarwidget.h"
#include "mainwindow/tools/toolswidget.h"
#include "mainwindow/libraryversion.h"
#include "mainwindow/syncrounds.h"
#include "sync/sysnthread.h"
#include "sync/toolbartype.h"
#include "sync/uploadthread.h"

#include <QJsonObject>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class AccountPanel;
class FileWidget;
class FolderWidget;
class OfflineMerge;
class QStackedWidget;
class QThread;
class ReMindMessageBox;
class ToolLauncher;
class TooltipWidget;
class VWidget;

// The window of a signed-in (or offline) user's library: the folder panel
// beside a page stack of the tool strip above the file pane (page 0) and the
// tools page (page 1); the synchronisers for an account; the progress box and
// the mask the panels share; the language switch.
//
// Tools chosen on the strip, the tools page or in the pane start through
// the tool launcher (mainwindow/tools/).
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    enum Page {
        PAGE_FILES = 0,
        PAGE_TOOLS = 1,
    };

    MainWindow(const QString& userId, LoginType type, const QJsonObject& userInfo, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Closing the window ends the process through this; tests replace it.
    using ProcessExit = std::function<void(int code)>;
    static void setProcessExit(ProcessExit exit);
    // The longest wait for library jobs and synchronisers when the window
    // closes or the user signs out.
    static constexpr int kJobWaitMs = 30000;
    static constexpr int kThreadWaitMs = 3000;

    QString userId() const { return m_userId; }
    LoginType loginType() const { return m_loginType; }
    QString memberLevel() const { return m_memberLevel; }
    QString wvNumber() const { return m_wvNumber; }
    double usedSpace() const { return m_usedSpace; }
    double accountSpace() const { return m_accountSpace; }
    QJsonObject userInfo() const { return m_userInfo; }
    int mobileType() const { return m_mobileType; }
    // The rounds of a signed-in user; null for an offline one.
    SyncRounds* rounds() const { return m_rounds; }
    SysnThread* sysnThread() const { return m_rounds ? m_rounds->sysnThread() : nullptr; }
    UploadThread* uploadThread() const { return m_rounds ? m_rounds->uploadThread() : nullptr; }
    // Whether the sign of a running round is shown (the folder panel's
    // animated sync indicator).
    bool syncIndicatorShown() const { return m_syncIndicator; }
    QStackedWidget* pages() const { return m_stackedWidget; }
    FolderWidget* folderPanel() const { return m_folderWidget; }
    AccountPanel* accountPanel() const { return m_accountPanel; }
    ToolsBarWidget* toolStrip() const { return m_toolsBarWidget; }
    FileWidget* filePane() const { return m_fileWidget; }
    ToolsWidget* toolsPage() const { return m_toolsWidget; }
    ToolLauncher* toolLauncher() const { return m_toolLauncher; }
    VWidget* mask() const { return m_maskWidget; }
    ReMindMessageBox* progressBox() const { return m_progressBox; }
    ToolBarType currentType() const { return m_currentType; }
    // The offer of an offline library, for an account (null when offline).
    OfflineMerge* offlineMerge() const { return m_offlineMerge; }

signals:
    void signalLogout();
    void siganMergeSuccess();
    void siganMergeFailed();
    void signalSysn();
    void signalSysnFinishedByExit();

public slots:
    void slotBtnMinClicked();
    void slotBtnMaxClicked();
    void slotBtnRestoreClicked();
    void slotBtnCloseClicked();
    void slotSetWidgetType(ToolBarType type, QString path);
    void slotSysn(bool updateFirst = false);
    void slotShowMask();
    void slotCloseMask();
    // The language chosen in the folder panel: "cn" or "en".
    void slotSwitchLanguage(const QString& langCode);

protected slots:
    void slotExternalHttp(QString url, int code, QString reply);
    void slotExternalHttpConnect(bool state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void initUI();
    void initConnect();
    void initText();
    void applyUserInfo(const QJsonObject& userInfo);
    // After a round: the folder tree and the search list read again when
    // the library changed since they were built, and the view shown reloaded.
    void reloadViews();
    // Stops the synchronisers and waits for them (bounded); a thread still
    // running afterwards deletes itself once it finishes. False when one
    // was still running.
    bool retireSynchronisers();

    // Rounds (what the window shows of them).
    void connectRounds();
    void setSyncIndicator(bool shown);
    void prepareSyncToast();
    void onRoundEnded(int result);
    void onConnectionLost();
    // The library's answer could not be taken in: a box that stays.
    void onLibraryUnreadable(const QString& reason);
    // A toast without parent, centred on the screen, gone after msec.
    void toast(int icon, const QString& text, int msec);

    // The window's cloud replies.
    void onUserInfoReply(const QJsonValue& data);
    void onShareLinkReply(const QJsonValue& data);
    void setStorage(double used, double granted);

    // The progress box for a job of the panel or the pane: what it does, and
    // where its result can be seen (empty for a deletion).
    void showProgress(int num, int sum, const QString& fileName, const QString& what, const QString& resultFolder);
    // Stops the library jobs of the panels (each ends after the entry it is
    // on, or within the file it copies) and the pane's Download copies, and
    // waits for them and the pool, at most kJobWaitMs in all; false when
    // some still ran.
    bool stopLibraryJobs();
    // Only asks the pane's copies and the panels' moves and copies to stop.
    void askLibraryJobsToStop();

    ToolsBarWidget* createToolStrip();
    ToolsWidget* createToolsPage();

    QString m_userId;
    LoginType m_loginType;
    QJsonObject m_userInfo;
    bool m_hasUserInfo = false;
    QWidget* m_centralWidget = nullptr;
    FolderWidget* m_folderWidget = nullptr;
    AccountPanel* m_accountPanel = nullptr;
    QStackedWidget* m_stackedWidget = nullptr;
    ToolsBarWidget* m_toolsBarWidget = nullptr;
    FileWidget* m_fileWidget = nullptr;
    ToolsWidget* m_toolsWidget = nullptr;
    ToolLauncher* m_toolLauncher = nullptr;
    VWidget* m_maskWidget = nullptr;
    QPointer<QWidget> m_focusBeforeMask;
    OfflineMerge* m_offlineMerge = nullptr;
    SyncRounds* m_rounds = nullptr;
    // Whether the tree and the search list still show the library as it is.
    std::unique_ptr<LibraryVersion> m_libraryVersion;
    bool m_closing = false;
    TooltipWidget* m_syncTooltip = nullptr;
    bool m_syncIndicator = false;
    int m_mobileType = 0;
    ReMindMessageBox* m_progressBox = nullptr;
    QPointer<ReMindMessageBox> m_unsyncedBox;
    QString m_unsyncedReason;
    QString m_progressShown; // what the progress box's text says now
    QString m_currentFolderId;
    ToolBarType m_currentType = TOOLBAR_RECENT;
    double m_usedSpace = 0;
    double m_accountSpace = 204800;
    QString m_memberLevel;
    QString m_wvNumber;
    QRect m_normalGeometry;
};
