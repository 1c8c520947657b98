#pragma once

#include "core/logintype.h"
#include "widgets/vmovewidget.h"

#include <QString>
#include <QStringList>

class QCloseEvent;
class QItemSelection;
class QLabel;
class QPushButton;
class QTreeWidgetItem;
class SelectTreeWidget;
class VToolButton;
struct FolderData;

// What the folder chooser is opened for.
enum SelectType : int {
    SELECT_MOVE = 1,
    SELECT_COPY = 2,
    SELECT_SAVE = 3,
    SELECT_ADD = 4,
};

// The modal window in which the user picks a folder of the library (to
// move, copy or save documents into) or, in the add mode, a set of files.
// It reads the library through Helper, creates missing folder directories
// below the user's "My Folder" and reports the choice by a signal.
class SelectWidget : public VMoveWidget
{
    Q_OBJECT
public:
    SelectWidget(QString userId, LoginType type, SelectType selectType, QWidget* parent);

    // Purpose and file filter (patterns such as "*.png") of the next
    // opening. The tree keeps its items until InitFolderTree().
    void setSelectType(SelectType selectType, QString filter);
    void InitFolderTree();
    void initText();

public slots:
    void btn_Close_Clicked();
    void btn_Cancel_Clicked();
    void btn_OK_Clicked();

signals:
    void signalClose();
    void signalMove(QString folderId, QString path);
    void signalCopy(QString folderId, QString path);
    void signalSave(QString folderId, QString path);
    void signalSelected(QStringList idList, QStringList pathList);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void initUI();
    void initConnect();
    void applySelectionMode();
    void slotSelectionChanged(const QItemSelection& selected);

    QTreeWidgetItem* addFolderItem(QTreeWidgetItem* parent, const FolderData& folder,
                                   const QString& path, bool builtIn);
    void addFileItems(QTreeWidgetItem* folderItem, const QString& folderId, const QString& folderPath,
                      const QStringList& suffixes);
    void addSubFolders(QTreeWidgetItem* folderItem, const QString& folderId, const QString& folderPath,
                       const QStringList& suffixes, QStringList& visited);
    // Creates the folder's directory when it is missing; false when the
    // name or the place would lead out of the user's "My Folder".
    bool prepareFolderPath(const QString& folderName, const QString& path) const;
    QString libraryRoot() const;

    QString m_userId;
    LoginType m_loginType;
    SelectType m_selectType;
    QString m_fileFilter;
    QString m_fontFamily;

    QLabel* m_titleLabel = nullptr;
    VToolButton* m_closeButton = nullptr;
    SelectTreeWidget* m_tree = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_okButton = nullptr;
};
