#include "mainwindow/tools/toollauncher.h"

#include "capture/capturemodule.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "filebrowser/filewidget.h"
#include "library/safename.h"
#include "mainwindow/tools/toolprograms.h"
#include "platform/processcontrol.h"
#include "widgets/loadingwidget.h"
#include "widgets/floatingwindow.h"
#include "widgets/tooltipwidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <csignal>

namespace {

// Set on a tool process whose program this launcher stops itself to start
// a new copy: its end is no news to the user.
const char* const kReplacedProperty = "qxReplacedByNewCopy";

constexpr int kToastMs = 2000;
constexpr int kPrintBoxDelayMs = 100;

bool isRunning(const QProcess* process)
{
    return process->state() != QProcess::NotRunning;
}

// A program killed by one of these was stopped by someone (the user, the
// session, this launcher), not by a fault of its own. After a crash the
// exit code is the number of the signal.
bool endedOnRequest(int signal)
{
    return signal == SIGTERM || signal == SIGKILL || signal == SIGINT || signal == SIGHUP;
}

QString toolName(int toolId)
{
    QString name;
    QString describe;
    Helper::getToolNameAndDescribeById(toolId, name, describe);
    return name;
}

} // namespace

ToolLauncher::ToolLauncher(QWidget* mainWindow, FileWidget* pane, const QString& userId, LoginType loginType)
    : QObject(mainWindow)
    , m_window(mainWindow)
    , m_pane(pane)
    , m_userId(userId)
    , m_loginType(loginType)
{
}

ToolLauncher::~ToolLauncher()
{
    holdProgramOpen(false);
}

QString ToolLauncher::workFolder() const
{
    return Helper::baseSoftwareDataPath() + m_userId + QStringLiteral("/tmp/");
}

bool ToolLauncher::killProcessByToolId(int toolId)
{
    const ToolPrograms::Tool tool = ToolPrograms::toolFor(toolId);
    const QString executable = ToolPrograms::installedExecutable(toolId);
    if (!tool.stopFirst || executable.isEmpty())
        return false;
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    for (QProcess* process : m_window->findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (isRunning(process) && QFileInfo(process->program()).canonicalFilePath() == wanted)
            process->setProperty(kReplacedProperty, true);
    }
    // Only processes of this user that run the installed program itself: a
    // process that merely names it on its command line is left alone.
    return ProcessControl::stopByExecutable(executable, kStopGraceMs) > 0;
}

LoadingWidget* ToolLauncher::box()
{
    if (!m_loadingWidget)
        m_loadingWidget = new LoadingWidget(m_window);
    return m_loadingWidget;
}

void ToolLauncher::showOpening()
{
    box()->setTitle(tr("Opening..."));
    box()->show();
}

void ToolLauncher::hideOpening()
{
    if (m_loadingWidget && m_loadingWidget->isVisible())
        m_loadingWidget->hide();
}

void ToolLauncher::startOtherApp(int toolId, QString path, QString id, QString folderId, QString fileCloudId)
{
    killProcessByToolId(toolId);
    showOpening();
    m_printing = false;
    const bool given = !path.isEmpty() && !id.isEmpty() && !folderId.isEmpty();

    if (ToolPrograms::toolFor(toolId).program == ToolPrograms::Program::Print) {
        printFiles(path, id, folderId);
        return;
    }
    if (given) {
        launch(toolId, path, id, folderId, fileCloudId);
        return;
    }
    const QList<FileData> files = m_pane->getcurrentSelectedFilesData();
    m_pendingToolId = -1;
    if (m_pane->hasPendingExternalDownloads()) {
        // Starts from slotGetFilesBeforeStartExtenalApp once every selected
        // file is on disk; the box stays meanwhile.
        m_pendingToolId = toolId;
        return;
    }
    launchWithFiles(toolId, files);
}

void ToolLauncher::slotGetFilesBeforeStartExtenalApp(const QList<FileData>& fileList)
{
    // The pane hands over its downloads for other commands as well (mail,
    // print): only a tool that waits for them starts here.
    if (m_pendingToolId == -1)
        return;
    const int toolId = m_pendingToolId;
    m_pendingToolId = -1;
    launchWithFiles(toolId, fileList);
}

void ToolLauncher::launchWithFiles(int toolId, const QList<FileData>& files)
{
    QStringList paths;
    QStringList ids;
    QStringList folderIds;
    QStringList cloudIds;
    for (const FileData& file : files) {
        paths << file.filePath;
        ids << file.fileId;
        folderIds << file.folderId;
        cloudIds << file.cloudFileId;
    }
    using ToolPrograms::fileList;
    launch(toolId, fileList(paths), fileList(ids), fileList(folderIds), fileList(cloudIds));
}

void ToolLauncher::launch(int toolId, const QString& paths, const QString& ids, const QString& folderIds,
                          const QString& cloudIds)
{
    QProcess* process = Helper::startExternalImageToolApp(toolId, paths, ids, folderIds, cloudIds, m_userId,
                                                          m_loginType);
    if (!process) {
        hideOpening();
        const QString name = toolName(toolId);
        notify(name.isEmpty() ? tr("This tool is not installed on this computer.")
                              : tr("\"%1\" is not installed on this computer.").arg(name));
        return;
    }
    process->setParent(m_window);
    m_stateBeforeTool = m_window->windowState();
    if (!(m_stateBeforeTool & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        m_normalGeometry = m_window->geometry();
    holdProgramOpen(true);
    m_window->hide();
    hideOpening();
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, toolId, process](int exitCode, QProcess::ExitStatus status) {
                onEnded(toolId, process, exitCode, status);
            });
    connect(process, &QProcess::errorOccurred, this,
            [this, toolId, process](QProcess::ProcessError error) { onFailed(toolId, process, error); });
    // The tools' output goes where ours goes: nothing piles up unread while a
    // tool runs for hours.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QIODevice::ReadWrite);
    QPointer<LoadingWidget> box = m_loadingWidget;
    QTimer::singleShot(kOpeningBoxMs, this, [box] {
        if (box && box->isVisible())
            box->hide();
    });
    emit signalToolStarted(toolId, process);
}

bool ToolLauncher::anotherToolRuns(const QProcess* except) const
{
    for (const QProcess* process : m_window->findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (process != except && isRunning(process) && !process->property(kReplacedProperty).toBool())
            return true;
    }
    return false;
}

void ToolLauncher::onEnded(int toolId, QProcess* process, int exitCode, QProcess::ExitStatus status)
{
    const bool replaced = process->property(kReplacedProperty).toBool();
    process->deleteLater();
    hideOpening();
    // A copy stopped for a new one, or one of several tools: the window
    // comes back (and the shared work folder goes) when the last one ends.
    if (anotherToolRuns(process))
        return;
    restoreMainWindow();
    removeWorkFolder();
    if (!replaced) {
        const QString name = toolName(toolId);
        if (status == QProcess::CrashExit && !endedOnRequest(exitCode))
            notify(tr("\"%1\" stopped unexpectedly.").arg(name));
        else if (status == QProcess::NormalExit && exitCode != 0)
            notify(tr("\"%1\" ended with an error (code %2).").arg(name).arg(exitCode));
    }
    emit signalToolEnded(toolId);
}

void ToolLauncher::onFailed(int toolId, QProcess* process, QProcess::ProcessError error)
{
    QXLOG_ERROR("QProcess error: %d", int(error));
    // A crash ends in finished as well, which brings the window back.
    if (error != QProcess::FailedToStart)
        return;
    process->deleteLater();
    hideOpening();
    if (anotherToolRuns(process))
        return;
    restoreMainWindow();
    notify(tr("\"%1\" could not be started.").arg(toolName(toolId)));
    emit signalToolEnded(toolId);
}

void ToolLauncher::restoreMainWindow()
{
    if (m_stateBeforeTool & Qt::WindowMaximized)
        m_window->showMaximized();
    else
        m_window->showNormal();
    if (!m_normalGeometry.isNull() && m_window->windowState() == Qt::WindowNoState)
        m_window->setGeometry(m_normalGeometry);
    m_window->raise();
    m_window->activateWindow();
    holdProgramOpen(false);
    m_pane->setFolderId(m_pane->currentFolderId(), m_pane->viewType(), true);
}

// While a tool runs the main window is hidden and may be the last window of
// ours: a window that closes meanwhile (the toast about a file downloaded
// for the tool, say) would otherwise end the program under the tool, which
// then has nothing to come back to.
void ToolLauncher::holdProgramOpen(bool hold)
{
    if (hold == m_holdingOpen)
        return;
    m_holdingOpen = hold;
    if (hold) {
        m_quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(false);
    } else {
        QGuiApplication::setQuitOnLastWindowClosed(m_quitOnLastWindowClosed);
    }
}

void ToolLauncher::removeWorkFolder() const
{
    // The user id names a folder below the data root: never follow one that
    // would lead elsewhere, and never empty a linked folder.
    if (!LibraryNames::isSafeComponent(m_userId))
        return;
    const QString folder = workFolder();
    const QFileInfo info(QDir::cleanPath(folder));
    if (info.isSymLink()) {
        QFile::remove(info.filePath());
        return;
    }
    if (info.isDir() && !QDir(info.filePath()).removeRecursively())
        QXLOG_WARN("The work folder %s could not be removed completely.", folder.toUtf8().constData());
}

void ToolLauncher::notify(const QString& text, int icon)
{
    emit signalNotice(text);
    auto* toast = new TooltipWidget(nullptr);
    FloatingWindow::openOver(toast, m_window);
    toast->setIcon(TooltipWidget::IconSet(icon));
    toast->setTextColor(TooltipWidget::COLOR_WHITE, text, false);
    toast->show();
    toast->setCloseTime(kToastMs);
}

void ToolLauncher::printFiles(const QString& path, const QString& id, const QString& folderId)
{
    // Nothing to print leaves the launcher as it was.
    const auto refuse = [this](const QString& text, int icon) {
        notify(text, icon);
        m_printing = false;
        hideOpening();
    };
    QString joined = path;
    if (path.isEmpty() || id.isEmpty() || folderId.isEmpty()) {
        const QList<FileData> files = m_pane->getcurrentSelectedFilesData();
        if (files.isEmpty()) {
            refuse(tr("No files selected or no valid files to print."), TooltipWidget::ICON_COMPLETE);
            return;
        }
        QStringList paths;
        for (const FileData& file : files)
            paths << file.filePath;
        joined = ToolPrograms::fileList(paths);
    }
    const CaptureModule::Entries* capture = CaptureModule::entries();
    if (!capture) {
        refuse(tr("Printing is not available: its part of the program (%1) is missing or damaged. "
                  "Reinstalling Quorlix brings it back.")
                   .arg(CaptureModule::modulePath()),
               TooltipWidget::ICON_ERROR);
        return;
    }
    // Connected by name: the printing object's class lives in the module.
    QObject* print = capture->printer(m_window);
    connect(print, SIGNAL(signalProcessStart()), this, SLOT(slotPrintStart()), Qt::UniqueConnection);
    connect(print, SIGNAL(signalProcessing(QString)), this, SLOT(slotPrinting(QString)), Qt::UniqueConnection);
    connect(print, SIGNAL(signalProcessOver()), this, SLOT(slotPrintOver()), Qt::UniqueConnection);

    m_printStarted = true;
    capture->print(joined.split(QLatin1Char(';'), Qt::SkipEmptyParts));
    hideOpening();
}

void ToolLauncher::stopPrinting()
{
    m_printing = false;
    if (!m_printStarted)
        return;
    if (const CaptureModule::Entries* capture = CaptureModule::entries())
        capture->cancelPrinting();
}

void ToolLauncher::slotPrintStart()
{
    m_printing = true;
    QTimer::singleShot(kPrintBoxDelayMs, this, [this] {
        if (m_printing)
            box()->show();
    });
}

void ToolLauncher::slotPrinting(const QString& path)
{
    box()->setTitle(QFileInfo(path).fileName());
}

void ToolLauncher::slotPrintOver()
{
    hideOpening();
    m_printing = false;
}
