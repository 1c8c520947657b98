#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <QByteArray>
#include <QList>

class QNetworkReply;
class QStandardItemModel;
class QTranslator;
class QWidget;
struct DataBaseInfo;
struct DeleteInfo;
struct FileData;
struct FolderData;
struct RencentInfo;
struct SignInfo;
struct ToolStaticInfo;
struct VToolItemData;

// The main program's process-wide service object. Its operations are static
// and spread over the folders they belong to: configuration, logging, network
// and styling here in core/, database operations in library/, cloud
// operations in sync/.
class Helper : public QObject
{
    Q_OBJECT
public:
    static Helper* getInstance();
    static QTranslator* getTranslatorInstance();

    // Start-up
    static bool ReadAllConfIni();
    static bool InitConf();
    static bool ReadLogConfIni();
    static bool ReadNetConfIni();
    static bool InitQSS();
    // The application style sheet built from the style file's text (bytes
    // taken as Latin-1 up to the first NUL) and the built-in rules.
    static QString buildStyleSheet(const QByteArray& fileBytes);

    // Configuration files
    static bool CreateUserSettingConfIni();
    static bool CreateLastSettingConfIni(const QString& userId);
    static QString baseSoftwareDataPath();

    static QString ReadConfIni(const QString& group, const QString& key);
    static bool WriteConfIni(const QString& group, const QString& key, const QString& value);
    static QString ReadUIConfIni(const QString& group, const QString& key);
    static bool WriteUIConfIni(const QString& group, const QString& key, const QString& value);
    static QStringList ReadUserDataConfAllGroup();
    static QStringList ReadUserDataConfAllKey(const QString& group);
    static QStringList ReadUserDataConfAllValue(const QString& group);
    static QString ReadUserDataConfIni(const QString& group, const QString& key);
    static bool WriteUserDataConfIni(const QString& group, const QString& key, const QString& value);
    static QString ReadLastSettingConfIni(const QString& group, const QString& key);
    static bool WriteLastSettingConfIni(const QString& group, const QString& key, const QString& value);
    static QString ReadUserSettingConfIni(const QString& group, const QString& key);
    static bool WriteUserSettingConfIni(const QString& group, const QString& key, const QString& value);

    // Database settings
    static bool ReadDatabaseConfIni(const QString& userDataPath);
    static DataBaseInfo* getCurrectDataBaseInfo();

    // Identifiers this program invents
    static QString buildDeviceSoleId();
    static QString buildClientDeviceId();
    static QString buildOfflineUserId();
    static QString buildFolderId();

    // Widget sizes, font sizes and visibility from the UI configuration
    static bool SetUIProperty(QWidget* widget);
    static bool SetAllUIProperty(QObject* root, bool rootLast);

    // Library database (library/): schema and built-in rows
    static bool CreateInitTable();
    static bool Createfolder_infoTable();
    static bool Createfile_infoTable();
    static bool Createfolder_2_fileTable();
    static bool Createtool_managerTable();
    static bool Createrecent_file_viewTable();
    static bool Createsign_infoTable();
    static bool Createdelete_file_viewTable();
    static bool Initfolder_infoBaseData();

    // Tool catalogue
    static QList<ToolStaticInfo> getToolStaticList();
    static bool Inittool_managerBaseData();
    static bool upgradeMissingTools();
    static bool SyncToolManagerStatus();
    static bool SyncToolManagerBackColorAndIcon();
    static bool Select_ToolManager(QList<VToolItemData>& out);

    // Recent files, recycle bin, signatures
    static bool Insert_Recent_files(const QList<RencentInfo>& records);
    static bool Delete_Recent_files(const QStringList& fileIds);
    static bool Delete_Recent_Allfiles();
    static bool Select_Deleted_Info(const QString& folderId, const QString& fileId, DeleteInfo& out);
    static bool InsertSign(SignInfo& sign);
    static bool Select_SignInfo(QList<SignInfo>& out);
    static bool Delete_SignInfo(int signId);

    // Folder queries
    static bool Select_FolderInfo(QList<FolderData>& out);
    static bool Select_Folder_ChildernFolders(const QString& parentId, QList<FolderData>& out);
    static bool Select_FolderId(const QString& folderName, const QString& parentId, QString& folderId);
    static bool Select_FolderData(const QString& folderId, FolderData& out);
    static bool SelectFolderRelativePath(const QString& folderId, QString& path);
    static bool Select_Deleted_folders(QList<FolderData>& out);
    static bool getFolderName(const QString& folderId, QString& name);

    // Folder changes
    static bool Delete_FolderInfos(const QStringList& folderIds, int status);
    static bool Delete_FolderInfo(const QString& folderId, int status);
    static bool Update_FolderName(const QString& folderId, const QString& name);
    static bool Update_FolderSysnState(const QString& folderId, int syncState);
    static bool Insert_Folder(FolderData data, QString& newId);
    static bool Copy_Folder(FolderData data, QString& newId);
    static bool Move_Folder(const QString& parentId, const QString& folderId);

    // File queries, inserts and changes
    static bool Select_Folder_Allfiles(QList<FileData>& out);
    static bool Select_Folder_files(const QString& folderId, QList<FileData>& out);
    static bool Select_FileAllData(const QString& fileId, FileData& out, QByteArray& thumbnail);
    static bool Insert_Files(QList<FileData> files, QList<QByteArray> thumbnails);
    static bool Insert_File(FileData data, QByteArray thumbnail);
    static bool Delete_Files(const QStringList& fileIds, const QStringList& folderIds, int status);
    static bool Delete_File(const QString& fileId, const QString& folderId, int status);
    static bool Update_FileName(const QString& fileId, const QString& name, const QString& path);
    static bool Update_FileSysnState(const QString& fileId, int syncFlag, int updateStatus);

    // Import, thumbnails, name clashes, completer
    static void initDBFiles(const QStringList& paths, const QString& folderId);
    static bool Select_FileImage(const QString& fileId, QByteArray& thumbnail, QString& fileName);
    static bool Update_FileImage(const QString& fileId, const QByteArray& thumbnail);
    static QList<FileData> Select_LikeFileNameByFolderID(const QString& folderId, const QString& fileName);
    static QString ProcessSameFileName(const QList<FileData>& existing, const QString& fileName);
    static QStandardItemModel* SelectAllFileFromDBToQCompleter();

    // Offline-library merge
    static bool SelectExistFolderPathList(QStringList& folderPaths, QStringList& parentIds, const QString& dbPath);
    static bool SelectExistFilePathList(QStringList& filePaths, QStringList& folderIds, const QString& dbPath);
    static bool SelectExistSignPathList(QStringList& signPaths, const QString& dbPath);

    // Every reply of the shared network manager arrives here, once.
    static void NetHttpReceiveReply(QNetworkReply* reply);

signals:
    void signalInsideHttp(QString url, int code, QString reply);
    void signalExternalHttp(QString url, int code, QString reply);
    void signalInsideHttpConnect(bool state);
    void signalExternalHttpConnect(bool state);
    void signalInsideUpdateFileError(QString couldId);
    void signalExternalUpdateFileError(QString couldId);

private:
    Helper();
    ~Helper() override;

    static Helper* curHelper;
    static QTranslator* curTranslator;
};
