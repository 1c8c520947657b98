#pragma once

#include "core/logintype.h"
#include "filebrowser/browsertypes.h"
#include "library/records.h"
#include "sync/toolbartype.h"
#include "widgets/vwidget.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class FolderTreeWidget;
class QAction;
class QDeadlineTimer;
class QMenu;
class QProcess;
class QToolButton;
class QTreeWidgetItem;

// The left column of the main window: the folder tree that chooses what the
// file pane shows (Recent, My Folder and two levels of its folders, Tools,
// Deleted), the add-file button above it, and the places of the account and
// storage areas.
class FolderWidget : public VWidget
{
    Q_OBJECT
public:
    FolderWidget(QString userId, LoginType type, QWidget* parent = nullptr);
    ~FolderWidget() override;

    void initFolderTree();
    void refreshFolderTree(QString folderId);
    void setFolderIdChecked(ToolBarType type, QString folderId);
    void setMobileType(int type);
    void initText();
    void traverseNodeSetIcon(QTreeWidgetItem* item);

    FolderTreeWidget* tree() const { return m_tree; }
    QToolButton* addFileButton() const { return m_addFileButton; }
    // The places the account panel fills.
    QWidget* accountArea() const { return m_accountArea; }
    QWidget* storageArea() const { return m_storageArea; }
    // The add-file menu the button pops up; set by whoever builds it.
    void setAddFileMenu(QMenu* menu) { m_addFileMenu = menu; }
    // The context menu for an item, or null when the item gets none; the
    // caller owns it.
    QMenu* contextMenuFor(QTreeWidgetItem* item);

    // Adding files (addfiles.cpp).
    void initAddFileMenu();
    QMenu* addFileMenu() const { return m_addFileMenu; }
    // The one argument the scanner program gets for a target folder.
    static QString scannerArgument(const QString& scanFolder);
    // The file chooser of the import; tests put one that answers at once.
    using FileChooser = std::function<QStringList(const QString& title)>;
    static void setFileChooser(FileChooser chooser);
    // How long after the scanner program ended its new files are looked
    // for (2000 ms); tests may shorten it. Values below 0 restore it.
    static void setScanSettleMs(int ms);
    // For closing the window or signing out: the import ends after the file
    // it is on, what was copied is recorded (without the pictures still to
    // make), and no new job starts. A scanner run whose pages are not in yet
    // is ended and what it wrote recorded too. Waits at most msecs (once:
    // later calls keep the first call's deadline); false when a job still
    // runs.
    bool stopAddFileJobs(int msecs);
    bool addFileJobsStopping() const;

signals:
    void signalSignOut();
    void signalType(ToolBarType type, QString title);
    void signalPath(ToolBarType type, QString path, QString folderId, bool isRefrush = false);
    void signalLoading(int num, int sum, QString fileName, QString str);
    void signalNewFolder();
    void signalSyncData();
    void signalSwitchLanguage(const QString& langCode);
    void signalFilesImported(const QStringList& filePaths, const QString& folderId);
    void signalStartMask();
    void signalAddNewFilesButton();
    void signalDownload();
    void signalDelete();
    void signalMove();
    void signalCopy();
    // Why some chosen files or a scan brought nothing in, for the user.
    void signalAddFilesNotice(QString text);
    // A copy or database pass of adding files ended, whatever came of it.
    void signalAddFilesEnded();

public slots:
    void slotTreeItemCliecked(QTreeWidgetItem* item, int col);
    void slotTreeRightClickMenu(QPoint pos);
    void slotSetMyFolderType(MyFolderType type, int num);
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void slotCreateFromCamera();
    void slotCreateFromScanner();
    void slotImportFiles();
    void slotHandleImportedFiles(const QStringList& filePaths, const QString& folderId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void initUI();
    void initConnect();
    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, ToolBarType type, const QString& name,
                             const QString& icon, const QString& selectedIcon);
    QTreeWidgetItem* addFolderItem(QTreeWidgetItem* parent, const QString& id, const QString& name,
                                   const QString& parentId, const QString& cloudId, const QString& path,
                                   const QString& icon, const QString& selectedIcon);
    void readTreeFolders(QList<FolderData>& topFolders, QHash<QString, QList<FolderData>>& children);
    void addChildFolders(QTreeWidgetItem* parentItem, const QString& myFolder, const QString& parentName,
                         const QList<FolderData>& children, const QString& icon, const QString& selectedIcon);
    // The user's "My Folder" directory, ending with "/".
    QString myFolderPath() const;
    // A folder's directory below myFolder; empty for a name that is no
    // single path component.
    static QString folderDirectory(const QString& myFolder, const QString& topName,
                                   const QString& childName = QString());
    void dispatchMenuChoice(const QString& key);
    void showIcon(QTreeWidgetItem* item, bool selected);
    QWidget* addFileRow(const QString& icon, const QString& text, const char* objectName,
                        void (FolderWidget::*slot)());
    void rebuildBuiltinFolders();
    QString builtinFolderId(MyFolderType type) const;
    QString userFolder() const;
    // sayWhenNone: a run that brought nothing new is told to the user.
    void importScans(const QString& scanFolder, bool sayWhenNone);
    // The panel is going: the scanner run is ended within the deadline and
    // its pages are recorded against its own snapshot.
    void endScanRun(const QDeadlineTimer& deadline);
    QSet<QString> recordedNamesIn(const QString& folder, const QString& folderId) const;
    // steps: the journal steps of copies the import made (empty for files
    // that were in the library's folders already).
    void recordInBackground(const QStringList& paths, const QStringList& steps, const QString& folderId,
                            MyFolderType type, bool sync);
    // Stops the jobs (bounded) and lets go of them: a job still running
    // afterwards touches neither the panel nor the library.
    void retireAddFileJobs();
    void notice(const QString& text, int msecs = 3000);

    // The state the add-file jobs share with the panel (addfiles.cpp); it
    // stays while a job holds it.
    struct AddFileJobs;
    static std::shared_ptr<AddFileJobs> newAddFileJobs(FolderWidget* panel);

    QString m_userId;
    LoginType m_loginType;
    bool m_refresh = false;
    QTreeWidgetItem* m_currentItem = nullptr;
    std::atomic_bool m_destroying{false};
    QString m_fontFamily;

    QWidget* m_accountArea = nullptr;
    QToolButton* m_addFileButton = nullptr;
    FolderTreeWidget* m_tree = nullptr;
    QWidget* m_storageArea = nullptr;
    QMenu* m_addFileMenu = nullptr;

    QStringList m_builtinFolderIds; // by MyFolderType; rebuilt at each camera or scanner start
    QSet<QString> m_scanSnapshot;   // names in "My Scans" when the scanner last started
    int m_scanRun = 0;              // counts scanner starts: only the latest run's end imports
    bool m_scanPending = false;     // the latest run's pages are not brought in yet
    QPointer<QProcess> m_scanProcess; // the latest run's program, until it has ended
    std::shared_ptr<AddFileJobs> m_addFileJobs = newAddFileJobs(this);
};

// Runs its action on a mouse press on the widget it watches and swallows
// the press; owns the action.
class ClickActionFilter : public QObject
{
    Q_OBJECT
public:
    explicit ClickActionFilter(QAction* action, QObject* parent = nullptr);
    ~ClickActionFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* m_action;
};

