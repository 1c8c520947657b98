/*
 * Works out the program's folder and its per-user folders from Qt's application data. The first
 * getInstance() call caches the program paths, so the application object must exist and its name
 * be set by then. The config, data and temp folders are instead worked out, and created if needed,
 * at each request.
 */
#include "quorlix_ai/pathhelper.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>

PathHelper* PathHelper::m_instance = nullptr;

namespace {

QString madePath(const QString& path)
{
    // A folder that cannot be made is still named: its users report the
    // failure when they write.
    QDir().mkpath(path);
    return path;
}

} // namespace

PathHelper* PathHelper::getInstance()
{
    if (!m_instance) {
        m_instance = new PathHelper;
        m_instance->initPaths();
    }
    return m_instance;
}

// With the name "Zuvex", "/Applications/Zuvex.app/Contents/MacOS" becomes "/Applications". A path
// without that bundle part stays as it is, so the executable's own folder is used.
QString PathHelper::programFolder()
{
    QString folder = QCoreApplication::applicationDirPath();
    folder.remove(QStringLiteral("/") + QCoreApplication::applicationName() + QStringLiteral(".app/Contents/MacOS"),
                  Qt::CaseSensitive);
    return folder;
}

void PathHelper::initPaths()
{
    m_appFilePath = QCoreApplication::applicationFilePath();
    m_appFileName = QCoreApplication::applicationName();
    m_appPath = programFolder();
    m_initialized = true;
    qDebug() << "App Path:" << m_appPath;
}

QString PathHelper::getFontsPath() const
{
    return programFolder() + QStringLiteral("/fonts");
}

QString PathHelper::getConfigPath() const
{
    // Qt builds this location from the organization and application names, so changing either
    // moves the folder.
    return madePath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/config"));
}

QString PathHelper::getDataPath() const
{
    return madePath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/data"));
}

QString PathHelper::getTempPath() const
{
    return madePath(QDir::tempPath() + QStringLiteral("/zuvex"));
}
