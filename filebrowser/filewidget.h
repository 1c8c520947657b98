#pragma once

#include "core/logintype.h"
#include "filebrowser/browsertypes.h"
#include "library/records.h"
#include "sync/toolbartype.h"
#include "widgets/vwidget.h"

#include <QHash>
#include <QItemSelection>
#include <QList>
#include <QModelIndex>
#include <QPair>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class CLhMailHelper;
class FileDatebaseThread;
class FileItemModel;
class FileListItemDelegate;
class FileListView;
class FileTableItemDelegate;
class FileTableView;
class DownLoadWidget;
class FileJobs;
class LoadingWidget;
class SelectWidget;
class QAbstractItemView;
class QKeyEvent;
class QShowEvent;
class ShareByLinkWidget;
class PicDateBaseThread;
class QAction;
class QButtonGroup;
class QCheckBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QSortFilterProxyModel;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QTimer;
class VHeaderView;
class VLabel;
class VToolButton;

// The file pane: one view of the library at a time (recent files, a folder
// of "My Folder", the recycle bin) as a grid of thumbnails or as a table,
// with the toolbar for the view, the breadcrumb, the search and the zoom.
// Rows come from a view loader thread per view; thumbnails from a
// thumbnail loader, only for the rows on screen.
class FileWidget : public VWidget
{
    Q_OBJECT
public:
    FileWidget(QString userId, LoginType type, QWidget* parent = nullptr);
    ~FileWidget() override;

    // Shows that folder in that view; `reload` reloads the view shown.
    void setFolderId(QString folderId, ToolBarType type, bool reload = false);
    void setShowType(ToolBarType type);
    void setTitle(QString title, ToolBarType type, bool showPath);
    void setNoInterNetShow();
    void setSysnIcon(QStandardItem* item, int state);
    void initVerticalScrollBarConnect(bool start);

    // The search box offers the library's files as they are now.
    void refreshSearchList();
    // Tells whether the library may have changed since the previous call;
    // the search box asks it when the user turns to it, and rebuilds its
    // list only then. Without one it rebuilds every time.
    void setLibraryChangeCheck(std::function<bool()> changed) { m_libraryChanged = std::move(changed); }
    void setShowModel(ShowModel model);
    void setCurrentStackedWidget(int index);
    void setViewSelectChecked();
    void setTabletColumnWidth(int column, int width);
    void initText();

    ToolBarType viewType() const { return m_viewType; }
    QString currentFolderId() const { return m_currentFolderId; }
    ShowModel showModel() const { return m_showModel; }
    QSize itemSize() const { return m_itemSize; }
    FileItemModel* model() const { return m_model; }
    // True once the view loader of the view shown has delivered every row.
    bool isLoaded() const { return m_loaded; }
    // Ends the pane's loader threads (view, thumbnails, downloads), each
    // with a bounded wait, for a program about to end; false when one of
    // them was still busy and left to end on its own. The pane shows no
    // more rows or thumbnails afterwards.
    bool stopLoaders();
    // Gives up the Download copies out of the library under way, each within
    // the file it is on (what is unfinished is removed), and any started
    // later at once; for a pane about to go.
    void stopCopiesOut();
    bool copiesOutStopping() const { return m_copyOutStop->load(); }
    // How long the pane waits for cloud downloads while the downloads say
    // nothing (no start, no bytes, no arrival, no failure) before the
    // commands behind them give up with a message.
    void setDownloadWait(int msec) { m_downloadWaitMs = msec; }
    // Ids whose push the user asked for again and whose result has not come.
    QStringList pendingFolderPushes() const { return m_pendingFolderPushes; }
    QStringList pendingFilePushes() const { return m_pendingFilePushes; }

    // The count line: "n items / m selected" with the count's own plural
    // form in the interface's language.
    static QString countText(int rows, int checked);

signals:
    void signalPic1(QList<QString> fileIdList, int start, int end, int sum, QList<int> stateList);
    void signalFolder(ToolBarType toolBarType, QString parentFolderId);
    void signalSetFolder(ToolBarType toolBarType, QString FolderId);
    void signalSetRestoreButtonState(bool state);
    void signalSetDeleteSelectedButtonState(bool state);
    void signalSetEmptyButtonState(bool state);
    void signalStartMask();
    void signalCloseMask();
    void signalMainState(int state);
    void signalStartImageToolApp(int toolId, QString path, QString id, QString folderId, QString fileCloudId);
    void signalProcessing(int num, int sum, QString fileName, QString str, QString Processfolder = QString());
    void signalProcesEnd();
    void signalSysnWidgetShow(bool state = true);
    void signalSysn();
    void signalDownLoadFile(QString folderId, QString cloudFileId, QString fileId, QString fileName,
                            QString fileURLPath, QString triggerType = QStringLiteral("double_click"));
    void signalExternalDownLoadFile(const QList<FileData>& fileList);
    // The view shown has all its rows (after signalFinish of its loader).
    void signalViewLoaded();

public slots:
    void updateItemSizes(int value);
    void btn_Table_Clicked();
    void btn_List_Clicked();
    void slotOpenSearchFile(QModelIndex index);

    // Commands of the toolbar, the menus and the sync results.
    void slotRestoreFile();
    void slotDeleteSelectedFile();
    void slotEmptyFile();
    // The folder chooser's confirmed target of "Move to" / "Copy to".
    void slotSeletedMove(QString folderId, QString path);
    void slotSeletedCopy(QString folderId, QString path);
    // Results of the push synchroniser, shown in place (filewidget_sync.cpp).
    void slotUploadState(QStringList idList, QList<int> stateList, int isFolder, int isCouldId);
    void slotBigFileFail(QString, QString) {}
    void slotClouldToLocal(QString couldId, QString localId, bool isFolder);
    void btn_NewFolderButton_Clicked();
    void btn_DownLoadButton_Clicked();
    void slotSeletedDownload(QString path);
    void slotItemDoubleClicked(QModelIndex index);
    void slotProcessDoubleClickedFile(QString fileId, QString localFilePath, QString folderId, QString fileCloudId);
    void slotOnFileDownloaded(QString fileId, QString localFilePath, QString folderId, QString fileCloudId,
                              QString triggerType);
    void setQRcodeAndLink(QPixmap qr, QString link);
    // The checked local files; cloud-only ones are asked for and handed on
    // with signalExternalDownLoadFile once they have all arrived.
    QList<FileData> getcurrentSelectedFilesData(bool unused = false);
    // Whether files asked for by getcurrentSelectedFilesData are still coming.
    bool hasPendingExternalDownloads() const { return !m_externalTargets.isEmpty(); }
    // Composes a new message in the desktop's mail program with the files
    // attached; false when the program could not be started or failed.
    bool openMailApp_Mac(const QList<FileData>& dateList);
    void slotMenuEmailFile() {}

private slots:
    void slotAddModelitem(QStandardItem* item, QString folderId);
    void slotLoadPic();
    void slotPaintListPic(int value);
    void slotPaintTablePic(int value);
    void slotSetPic(QPixmap pix, QString fileId);
    void slotCompleterActivatedByIndex(QModelIndex index);
    void slotContextMenu(QPoint pos);

    void btn_ClearButton_Clicked();
    void btn_ShareByEmailActionButton_Clicked();
    void btn_ShareByLinkActionButton_Clicked();
    void slotBtnSyncClicked();
    void slotBtnRestoreClicked();
    void slotBtnDeleteSelectedClicked();
    void slotBtnEmptyClicked();
    void slotMenuRenameFile();
    void slotMenuDeleteFile();
    void slotMenuShareFile();
    void slotMenuDownloadFile();
    void slotMenuMoveToFile();
    void slotMenuCopyToFile();
    void on_columnSectionClicked(int column, int checked);
    void slot_HeadCheckBox_Change(int checked);
    void slotItemClicked(QModelIndex index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void initUI();
    void InitModel();
    void initConnect();
    void initMenu();

    QWidget* buildTopBar();
    QWidget* buildIconPage();
    QWidget* buildTablePage();
    QWidget* buildEmptyPage();
    QString headerSectionStyle() const;
    QWidget* buildBottomBar();
    VToolButton* toolbarButton(const QString& objectName, int width, const QString& iconBase,
                               const QString& folder = QString());
    VToolButton* menuButton(const QString& objectName);
    QMenu* styledMenu(const QString& objectName);

    int columnCountFor(ToolBarType type) const;
    QStringList headerTexts() const;
    void refreshCountLabel();
    void onZoomChanged(int value);
    void onBreadcrumbClicked(VLabel* label);
    void onSelectionChanged(const QItemSelection& selected);
    void requestVisibleThumbnails();
    // False when the loader was still busy after a bounded wait and was
    // left to end on its own.
    bool dropViewLoader();
    // The rows' data column by column, for a new row built from a loader item.
    QList<QStandardItem*> rowFor(QStandardItem* item) const;
    bool mergeReloaded(QStandardItem* item);
    void applyBuiltinNames();
    void translateKindColumn();
    void rebuildSearchList();
    bool isSignedIn() const { return m_loginType != LOGIN_OFFLINE; }

    // Selection and rename (filewidget_select.cpp)
    enum class Refresh { ItemClick, HeaderClick, SelectAllBox };
    bool judgeCheckBoxState(const QModelIndex& index);
    bool judgeNameChange(const QModelIndex& index);
    void refreshChecked(Refresh variant);
    bool syncIconHit(const QModelIndex& index) const;
    void pushAgain(QStandardItem* item);
    void endRenames(bool restoreNames);
    void cancelRename(QStandardItem* item, QAbstractItemView* view, const QModelIndex& index);
    // Ends the rename of the item at index in view: what was typed is
    // carried out, or the stored name comes back.
    void endRename(QAbstractItemView* view, const QModelIndex& index, bool confirm);
    void renameFile(QStandardItem* item, const QString& oldName, const QString& newName);
    void renameFolder(QStandardItem* item, const QString& oldName, const QString& newName);
    void renameDone(QStandardItem* item, const QString& name);
    void renameRefused(QStandardItem* item, const QString& oldName, const QString& message);
    QAbstractItemView* currentView() const;
    QStandardItem* sourceItem(const QModelIndex& proxyIndex) const;
    void setAllChecked(bool checked);
    // The select-all box and the table header's box say whether every row
    // is checked; nothing is emitted.
    void showAllChecked(bool checked);
    // Ctrl+A: every row checked and selected, the count and the commands
    // with them.
    void checkAllRows();
    // The keys of the pane go to the list of the page shown (or to the pane
    // on the empty page). A field being typed into keeps them unless
    // `evenFromEditor`.
    void giveListTheKeys(bool evenFromEditor);
    // Both views select every row, or none.
    void selectInViews(bool all);
    void resetEmptyView();

    // Toolbar commands, opening and downloads (filewidget_commands.cpp)
    QList<QStandardItem*> checkedItems() const;
    // The folder's directory on disk, empty when its path cannot be worked
    // out; `relative` gets the part below the user's folder.
    QString folderDirectory(const QString& folderId, QString* relative = nullptr) const;
    void showBusy();
    void hideBusy();
    void toast(int icon, const QString& text, int msec, bool parented = false);
    bool networkUp(bool logLine);
    void closeShareMenus();
    // The prompt every confirmation of the pane shares; `confirmed` runs on
    // Confirm, Cancel and the close button release the mask.
    void ask(const QString& question, const QString& explanation, std::function<void()> confirmed);
    void finishRightClickDownload(const QString& fileId, const QString& localFilePath);
    // "Downloaded" or "Download failed" after the file's name, elided to a
    // share of the toast's width.
    void downloadToast(const QString& path, bool ok, int share, bool centred);
    // Asks the loader for a cloud-only file and starts waiting for it.
    void requestDownload(const QString& folderId, const QString& cloudId, const QString& id, const QString& name,
                         const QString& url, const QString& trigger);
    // Opens a file that is only in the cloud once it has arrived.
    void openCloudFile(const QString& id, const QString& folderId, const QString& cloudId, const QString& name,
                       const QString& url);
    // The pane's own downloads, made on first use and kept: a view switch
    // must not cut a download off.
    void ensureDownloads();
    // A requested download that will not arrive ends its command with a message.
    void downloadFailed(const QString& id, const QString& trigger);
    // Something was heard of the downloads: the wait starts again, or ends
    // when nothing is waited for any more.
    void downloadsMoving();
    void moveCheckedToBin();

    // Move, copy and the recycle bin (filewidget_jobs.cpp)
    void initJobs();
    void openChooser(int selectType);
    void transferChecked(const QString& folderId, const QString& path, bool move);
    // The rows a recycle-bin command acts on, taken out of the view: the
    // checked ones in the order shown, or every row.
    struct TakenRows {
        QStringList folderIds, folderNames, fileIds, fileFolderIds, fileNames;
        QString firstParentId; // role 260 of the topmost taken row
    };
    TakenRows takeBinRows(bool everyRow);
    void afterBinRowsTaken();
    // The rows' part of slotLoadPic, for a change the pane made itself.
    void rowsChanged(bool fromLoader);

    QString m_userId;
    LoginType m_loginType;
    ToolBarType m_viewType = ToolBarType(-1);
    QString m_currentFolderId;
    ShowModel m_showModel = SHOW_TABLE;
    bool m_reload = false;
    bool m_multiSelect = false;
    bool m_loaded = false;
    QSize m_itemSize;
    QSize m_iconSize;
    int m_itemSpacing = 8;
    QString m_fontFamily;
    QString m_downloadedText, m_downloadFailedText, m_downloadingText;
    std::unique_ptr<CLhMailHelper> m_mail;
    int m_mailInit = -1;
    QList<int> m_reloadIds;
    QStringList m_pendingFolderPushes;
    QStringList m_pendingFilePushes;
    QHash<QString, QString> m_downloadTargets;
    QHash<QString, QString> m_externalTargets;
    QList<FileData> m_externalFiles;
    // Files asked for by a double click and not arrived yet: a second
    // double click on one of them must not open it twice.
    QStringList m_openingIds;
    // Names of the downloads waited for, by trigger and file id: the same
    // file may be asked for by several commands.
    QHash<QPair<QString, QString>, QString> m_pendingDownloads;
    FileDatebaseThread* m_downloads = nullptr;
    QTimer* m_downloadWatch = nullptr;
    int m_downloadWaitMs = 60 * 1000;
    // Raised as the pane goes: the Download copies still running stop at
    // the next file.
    std::shared_ptr<std::atomic<bool>> m_copyOutStop = std::make_shared<std::atomic<bool>>(false);
    QPointer<DownLoadWidget> m_downloadDialog;
    QPointer<ShareByLinkWidget> m_shareDialog;
    QPointer<SelectWidget> m_chooser;
    FileJobs* m_jobs = nullptr;
    // What the running jobs left as it was, told once they end.
    QStringList m_jobMessages;
    // Row of each id / cloud id met in this pass, for merging a reload.
    QHash<QString, int> m_reloadIndex;
    std::function<bool()> m_libraryChanged;
    // The open rename editor and the item it renames.
    QPointer<QLineEdit> m_renameEditor;
    QPersistentModelIndex m_renameIndex;
    // Checked rows when the count label was last worked out.
    int m_checkedCount = 0;
    // State of the table header's check box.
    int m_headCheckState = 0;

    FileItemModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QStandardItemModel* m_completerModel = nullptr;
    FileDatebaseThread* m_viewLoader = nullptr;
    // The number of the latest view load; each loader's rows and end carry
    // the number of the load that made it.
    quint64 m_load = 0;
    PicDateBaseThread* m_thumbLoader = nullptr;
    int m_thumbWindowFirst = 0; // first row of the last thumbnail request
    QPointer<LoadingWidget> m_busy;

    // Top bar
    VToolButton* m_syncButton = nullptr;
    VLabel* m_crumbs[3] = {nullptr, nullptr, nullptr};
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_searchButton = nullptr;
    QCompleter* m_completer = nullptr;
    VToolButton* m_newFolderButton = nullptr;
    VToolButton* m_downloadButton = nullptr;
    VToolButton* m_shareButton = nullptr;
    VToolButton* m_clearButton = nullptr;
    VToolButton* m_restoreButton = nullptr;
    VToolButton* m_deleteSelectedButton = nullptr;
    VToolButton* m_emptyButton = nullptr;
    VToolButton* m_tableModeButton = nullptr;
    VToolButton* m_iconModeButton = nullptr;
    QButtonGroup* m_modeGroup = nullptr;
    QMenu* m_shareMenu = nullptr;
    VToolButton* m_shareByEmailButton = nullptr;
    VToolButton* m_shareByLinkButton = nullptr;

    // Pages
    QStackedWidget* m_pages = nullptr;
    QCheckBox* m_selectAll = nullptr;
    FileListView* m_listView = nullptr;
    FileTableView* m_tableView = nullptr;
    VHeaderView* m_header = nullptr;
    FileListItemDelegate* m_listDelegate = nullptr;
    FileTableItemDelegate* m_tableDelegate = nullptr;
    QLabel* m_emptyPictures[3] = {nullptr, nullptr, nullptr};
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptySubtitle = nullptr;

    // Bottom bar
    QWidget* m_bottomBar = nullptr;
    QLabel* m_countLabel = nullptr;
    QWidget* m_zoomBar = nullptr;
    QSlider* m_zoomSlider = nullptr;
    QLabel* m_zoomLabel = nullptr;

    // Context menu
    QMenu* m_contextMenu = nullptr;
    QMenu* m_contextShareMenu = nullptr;
    VToolButton* m_menuShare = nullptr;
    QAction* m_menuShareAction = nullptr;
    VToolButton* m_menuDownload = nullptr;
    VToolButton* m_menuMoveTo = nullptr;
    VToolButton* m_menuCopyTo = nullptr;
    VToolButton* m_menuRename = nullptr;
    VToolButton* m_menuDelete = nullptr;
    VToolButton* m_menuShareByEmail = nullptr;
    VToolButton* m_menuShareByLink = nullptr;
};
