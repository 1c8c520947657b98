#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// Stateless utilities shared by every program of the suite: install paths and
// standard locations, dialogs, screen scaling, file and text helpers.
class CommonFunc
{
public:
    CommonFunc() = default;

    // Install paths and standard locations
    static QString getTheSoftPath();
    // Tests point the install folder at a fixture; an empty path undoes it.
    static void setTheSoftPathOverride(const QString& path);
    static QString getDesktopLocation();
    static QString getDocumentsLocation();
    static QString getDownloadLocation();
    static void getSoftPath(QString& out, const QString& name);

    // File dialogs (application-modal, no parent)
    static void selectPath(QString& path, const QString& title);
    static void selectFiles(QStringList& files, QString& dir, const QString& title,
                            const QString& filter);
    static void saveFile(QString& path, const QString& title, const QString& suffix);
    static QString defaultOpenFilter();

    // Screen geometry and scaling
    static int sizeScale(int px);
    // The same rule for a given primary-screen size.
    static int sizeScaleFor(const QSize& screen, int px);
    static int getScreenIndex();
    static QRect getScreenRect(bool available);
    static double getScreenRatio(bool byPixelRatio);
    static void moveToScreenCenter(QWidget* widget);

    // Files, folders and text
    static bool createDir(const QString& path);
    static QString getFileDir(const QString& path);
    static bool renameFolder(const QString& from, const QString& to);
    static bool copyFolder(const QString& from, const QString& to, bool overwrite);
    static bool copyDirectory(const QString& from, const QString& to, bool overwrite);
    static bool removeFolder(const QString& path);
    static bool deleteDirectory(const QString& path);
    static bool copyFile(QString from, QString to, bool overwrite);
    static QString getSingleFilePath(const QString& path);
    static QString readableFilesize(unsigned long long bytes);
    static QString getRandCode(int n);
    static bool isPhoneNumberValid(const QString& text);
    static bool isEmailValid(const QString& text);
    static QString getStringBetweenKeywords(const QString& text, const QString& start,
                                            const QString& end);
    static void getObjectList(QObject* root, QStringList& names, QStringList& classNames);
};
