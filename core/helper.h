#pragma once

#include "core/logintype.h"
#include "core/replyfile.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QByteArray>
#include <QList>

#include <functional>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QProcess;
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
    // Whether a translation file name (a [Languages] value such as "CN.qm")
    // is the installation's Chinese one.
    static bool isChineseTranslation(const QString& fileName);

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
    // The "User" group's passwords without waiting for the credential store:
    // done runs later from the events, once (see CredentialStore).
    static void ReadUserPasswordLater(const QString& account, std::function<void(const QString&)> done);
    static void WriteUserPasswordLater(const QString& account, const QString& password,
                                       std::function<void(bool)> done);
    // Whether userdata.ini says that a password is remembered for the account
    // (the credential store's marker, or a password an older version left).
    static bool HasRememberedPassword(const QString& account);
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

    // Tools (mainwindow/tools/): the names shown for a tool id, and the
    // configured but not started process of a tool (null for printing and
    // for a program that is not installed).
    static bool getToolNameAndDescribeById(int toolId, QString& name, QString& describe);
    static QProcess* startExternalImageToolApp(int toolId, QString path, QString id, QString folderId,
                                               QString fileCloudId, QString userId, LoginType loginType);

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
    // Every folder row of the offline database (id, name, parent id, status),
    // in creation order: the merge places each folder by its parent chain.
    static bool SelectExistFolderTree(QList<QStringList>& folders, const QString& dbPath);

    // Cloud requests (core/helper_net.cpp: sending and the reply handler;
    // sync/: the endpoint operations). Paths are relative to conf.ini
    // [NetSet] Com, read at every request. None of the operations waits for
    // or reads its reply: every reply comes back once as signalExternalHttp,
    // and before that once as signalExternalHttpData with the body as it
    // arrived (the pull's answers run to tens of megabytes; turning them into
    // text and back costs more than handling them). The text is only made
    // while something listens for it. A library answer too large to hold in
    // memory (NetHelper::spoolThreshold) comes as signalExternalHttpFile
    // instead of signalExternalHttpData, its body in a file.
    // Whether an address the cloud handed us may be fetched: "https://" on
    // the configured cloud host and port, with no credentials in it. Any
    // other address is refused, and the refusal logged.
    static bool acceptCloudAddress(const QString& url);
    static QNetworkReply* NetHttpGet(const QString& path);
    static QNetworkReply* NetHttpPost(const QString& path, const QString& body);
    // The multipart becomes a child of the reply (deleted here when nothing
    // could be sent).
    static QNetworkReply* HttpPostMultiPart(const QString& path, QHttpMultiPart* multi);
    static QNetworkRequest* GetNetworkRequest();
    static QNetworkAccessManager* GetQNetworkAccessManagert();
    // Who shows the short notice after a failed reply; the main program
    // points it at its toast. Empty: nothing is shown.
    static void setReplyFailureNotifier(std::function<void(const QString& text)> notifier);
    // Longest wait for the answer to one file or signature upload.
    static void setUploadWaitTimeout(int ms);
    static int uploadWaitTimeout();

    // Pull, user and file operations
    static void GetToolsInfo();
    static void GetFoldersInfo();
    static void GetFilesInfo();
    static void GetRecentInfo();
    static void GetRecycleInfo();
    static void GetSignInfo();
    static void GetUserInfo();
    static void getCode(const QString& voucher, int type);
    static void bindMobileOrEmail(const QString& mobile, const QString& email, const QString& authCode);
    static void getFileShareLink(const QList<QString>& cloudFileIds, const QList<QString>& localIds);
    static void getFileUrlList(const QStringList& cloudFileIds);
    static void moveFileInfo(const QList<FileData>& files, const QList<QString>& oldFolderIds);
    static void deleteFileInfo(const QList<FileData>& files);

    // Push and upload. uploadFile and pushSignInfo send one request per
    // record and wait for its answer in a nested event loop.
    static void pushFolderInfo(const QList<FolderData>& folders);
    static void pushFileInfo(const QList<FileData>& files, const QList<QByteArray>& thumbnails);
    static void uploadFile(const QList<FileData>& files);
    static void pushToolInfo(const QList<VToolItemData>& tools);
    static void pushRecentInfo(const QList<RencentInfo>& recents);
    static void pushRecycleInfo(const QList<DeleteInfo>& infos);
    static void pushSignInfo(const QList<SignInfo>& signs);
    static void deleteSignInfo(const QList<SignInfo>& signs);
    static void pushSingleFileInfo(const QString& fileId);
    static void pushSingleFolderInfo(const QString& folderId);
    static void pushSingleRecycleInfo(const QString& folderId, const QString& fileId);

    // Every reply of the shared network manager arrives here, once.
    static void NetHttpReceiveReply(QNetworkReply* reply);
    // The reply being announced at this moment (null between announcements):
    // a sender that waits for its own answer tells it from the others of
    // the same path by it.
    static const QNetworkReply* replyInHand();
    // Whether anything listens for the replies as text.
    bool replyTextWanted() const;

signals:
    void signalInsideHttp(QString url, int code, QString reply);
    void signalExternalHttp(QString url, int code, QString reply);
    // The same reply, its body as bytes: the UTF-8 body of a success, the
    // UTF-8 error text of a failure.
    void signalExternalHttpData(QString url, int code, QByteArray reply);
    // The same for a body that went to a file as it arrived (read it from
    // its start; it ends at its first NUL byte). The file is removed once
    // every receiver has let go of it.
    void signalExternalHttpFile(QString url, int code, ReplyFile reply);
    // A reply cut off because it could not be taken in (too large, or no
    // room or no way to store it), before it comes as a failure: reason
    // says why, in words for the user.
    void signalExternalHttpRefused(QString url, QString reason);
    void signalInsideHttpConnect(bool state);
    void signalExternalHttpConnect(bool state);
    void signalInsideUpdateFileError(QString couldId);
    void signalExternalUpdateFileError(QString couldId);
    // The cloud refused one file or signature upload (an error status, a
    // broken connection, "status": false): that upload has ended, the next
    // one goes on. couldId is the file's cloud id (empty for a signature),
    // name the file name the user knows it by, reason the cloud's, in words
    // for the user.
    void signalExternalUploadRefused(QString couldId, QString name, QString reason, bool signature);

private:
    Helper();
    ~Helper() override;

    static Helper* curHelper;
    static QTranslator* curTranslator;
};
