// The folder panel's add-file menu and its three ways of bringing files into
// the library: the document camera, the scanner program and an import of
// chosen files. Each ends in initDBFiles, whose rows the next push sends.
#include "filebrowser/folderwidget.h"

#include "capture/capturemodule.h"
#include "core/commonfunc.h"
#include "core/companionprogram.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "filebrowser/jobs/importcopy.h"
#include "filebrowser/jobs/jobdisk.h"
#include "filebrowser/viewgeometry.h"
#include "kestravine/launchline.h"
#include "library/libraryimport.h"
#include "platform/processcontrol.h"
#include "platform/processlist.h"
#include "widgets/floatingwindow.h"
#include "widgets/tooltipwidget.h"

#include <QAction>
#include <QCollator>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace {

constexpr auto s = &ViewGeometry::scaled;

const char* const kBuiltinNames[] = {"My Documents", "My Books", "My Scans", "My Input Files"};

// A running copy of the scanner program is asked to end, and given this long
// before it is killed.
constexpr int kScannerStopGraceMs = 2000;
constexpr int kDefaultScanSettleMs = 2000;
// How many refused files a notice names before it only counts the rest.
constexpr int kNamedRefusals = 3;

std::atomic_int scanSettleMs{kDefaultScanSettleMs};
FolderWidget::FileChooser fileChooser;

QSet<QString> fileNamesIn(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

QString refusalText(const ImportCopy::Refused& refused)
{
    const QString name = QFileInfo(refused.path).fileName();
    switch (refused.why) {
    case ImportCopy::Refusal::NameTooLong:
        return FolderWidget::tr("%1: the name is longer than %2 characters").arg(name).arg(ImportCopy::kMaxNameLength);
    case ImportCopy::Refusal::Folder:
        return FolderWidget::tr("%1 is a folder, choose the files in it").arg(name);
    case ImportCopy::Refusal::InLibrary:
        return FolderWidget::tr("%1 is already in your library").arg(name);
    case ImportCopy::Refusal::Unreadable:
        return FolderWidget::tr("%1 cannot be read").arg(name);
    case ImportCopy::Refusal::CopyFailed:
        return FolderWidget::tr("%1 could not be copied").arg(name);
    }
    return name;
}

QString refusalNotice(const QList<ImportCopy::Refused>& refused)
{
    QStringList lines;
    for (int i = 0; i < refused.size() && i < kNamedRefusals; ++i)
        lines << refusalText(refused.at(i));
    if (refused.size() > kNamedRefusals)
        lines << FolderWidget::tr("%n more", nullptr, refused.size() - kNamedRefusals);
    return FolderWidget::tr("Not imported: %1").arg(lines.join(QStringLiteral("; ")));
}

} // namespace

// ------------------------------------------------------------------- menu

void FolderWidget::initAddFileMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("AddFileMenu"));
    menu->setAttribute(Qt::WA_NoSystemBackground);
    menu->setStyleSheet(QStringLiteral("QMenu { background-color: transparent;border: 1px solid transparent; "
                                       "padding: %1px;}QMenu::item {background-color: transparent;padding: "
                                       "0px; border-radius: 10px;}QMenu::item:selected { background-color: "
                                       "transparent;}")
                            .arg(s(20)));
    m_addFileMenu = menu;
    const struct {
        const char* icon;
        const char* text;
        const char* name;
        void (FolderWidget::*slot)();
    } rows[] = {
        {"documentCamera.svg", QT_TR_NOOP("Create from document camera"), "menu_lbl_camera",
         &FolderWidget::slotCreateFromCamera},
        {"scanner.svg", QT_TR_NOOP("Create from scanner"), "menu_lbl_scanner", &FolderWidget::slotCreateFromScanner},
        {"import.svg", QT_TR_NOOP("Import the files"), "menu_lbl_import", &FolderWidget::slotImportFiles},
    };
    for (const auto& row : rows) {
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(
            addFileRow(QStringLiteral(":/images/MainWindow/FolderWidget/") + QLatin1String(row.icon), tr(row.text),
                       row.name, row.slot));
        menu->addAction(action);
    }
    menu->setFixedSize(s(320), s(508));
    m_addFileButton->setMenu(menu);
    m_addFileButton->setPopupMode(QToolButton::InstantPopup);
    // The button is the menu's only way in: it needs no arrow to say so.
    m_addFileButton->setStyleSheet(m_addFileButton->styleSheet()
                                   + QStringLiteral("QToolButton::menu-indicator{image:none;width:0px;}"));
    FloatingWindow::roundedPopup(menu, 10);
}

QWidget* FolderWidget::addFileRow(const QString& icon, const QString& text, const char* objectName,
                                  void (FolderWidget::*slot)())
{
    auto* container = new QWidget;
    container->setFixedWidth(s(280));
    auto* outer = new QVBoxLayout(container);
    outer->setContentsMargins(0, s(10), 0, s(10));
    outer->setAlignment(Qt::AlignHCenter);

    auto* card = new QFrame(container);
    card->setFrameShape(QFrame::StyledPanel);
    card->setFixedSize(s(280), s(140));
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(QStringLiteral("QFrame { background-color: white;border: 1px solid #E2E8F0;border-radius: "
                                       "10px;}QFrame:hover { background-color: #F4F9FF;border: %1px solid "
                                       "#2473F6;}QFrame:hover QLabel {color: #000000;}")
                            .arg(s(2)));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    inner->setAlignment(Qt::AlignCenter);

    auto* iconLabel = new QLabel(card);
    iconLabel->setAlignment(Qt::AlignCenter);
    iconLabel->setStyleSheet(QStringLiteral("QLabel{border:0px; background:transparent;}"));
    const QIcon picture(icon);
    if (!picture.isNull())
        iconLabel->setPixmap(picture.pixmap(s(72), s(72)));
    auto* textLabel = new QLabel(text, card);
    textLabel->setObjectName(QLatin1String(objectName));
    textLabel->setAlignment(Qt::AlignCenter);
    textLabel->setStyleSheet(
        QStringLiteral("QLabel{color:#000000; background:transparent;font:normal %1px '%2';border:0px;}")
            .arg(s(16))
            .arg(m_fontFamily));
    inner->addWidget(iconLabel, 0, Qt::AlignCenter);
    inner->addWidget(textLabel, 0, Qt::AlignCenter);
    outer->addWidget(card);

    // The row's action runs before the menu hides, so a dialog it opens
    // comes up while the menu is still shown.
    auto* action = new QAction;
    connect(action, &QAction::triggered, this, [this, slot] {
        (this->*slot)();
        m_addFileMenu->hide();
    });
    container->installEventFilter(new ClickActionFilter(action, container));
    return container;
}

// -------------------------------------------------------- built-in folders

QString FolderWidget::userFolder() const
{
    return Helper::baseSoftwareDataPath() + m_userId;
}

void FolderWidget::rebuildBuiltinFolders()
{
    m_builtinFolderIds.clear();
    for (const char* name : kBuiltinNames) {
        QString id;
        if (Helper::Select_FolderId(QLatin1String(name), QLatin1String(BuiltinFolder::ROOT), id))
            m_builtinFolderIds << id;
    }
}

QString FolderWidget::builtinFolderId(MyFolderType type) const
{
    return m_builtinFolderIds.value(int(type));
}

// ------------------------------------------------------------------ camera

void FolderWidget::slotCreateFromCamera()
{
    rebuildBuiltinFolders();
    const QString output = userFolder() + QStringLiteral("/My Folder/My Documents");
    CommonFunc::createDir(output);
    const CaptureModule::Entries* capture = CaptureModule::entries();
    if (!capture) {
        notice(tr("The camera cannot be opened: its part of the program (%1) is missing or damaged. "
                  "Reinstalling Quorlix brings it back.")
                   .arg(CaptureModule::modulePath()));
        return;
    }
    // The window may outlive the panel (a logout closes the main window).
    const QPointer<FolderWidget> panel(this);
    capture->openCamera(output, [panel](const QStringList& paths) {
        // The camera's rows wait for the next round; no round is asked for.
        if (panel)
            panel->recordInBackground(paths, panel->builtinFolderId(MYFOLDER_DOCUMENTS), MYFOLDER_DOCUMENTS,
                                      false);
    });
}

// ----------------------------------------------------------------- scanner

QString FolderWidget::scannerArgument(const QString& scanFolder)
{
    const bool chinese = Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"))
                             .contains(QLatin1String("CN.qm"));
    return LaunchLine::compose(scanFolder, chinese ? QStringLiteral("CN") : QStringLiteral("EN"));
}

void FolderWidget::setScanSettleMs(int ms)
{
    scanSettleMs = ms < 0 ? kDefaultScanSettleMs : ms;
}

void FolderWidget::slotCreateFromScanner()
{
    rebuildBuiltinFolders();
    const QString target = userFolder() + QStringLiteral("/My Folder/My Scans");
    CommonFunc::createDir(target);
    m_scanSnapshot = fileNamesIn(target);

    const QString program = CompanionProgram::installedPath(QStringLiteral("Kestravine"));
    if (!QFileInfo::exists(program)) {
        QXLOG_ERROR("Scanner program not exist: %s", program.toUtf8().constData());
        notice(tr("The scanner program is not installed."));
        return;
    }
    // Only our own scanner program is stopped, never a process that merely
    // names it on its command line.
    if (ProcessControl::stopByExecutable(program, kScannerStopGraceMs) > 0) {
        // One that had to be killed may still hold the program's
        // single-copy guard for a moment: the new copy would be refused.
        const QString running = QFileInfo(program).canonicalFilePath();
        const QDeadlineTimer gone(kScannerStopGraceMs);
        auto stillRuns = [&running] {
            for (const ProcessList::Entry& entry : ProcessList::currentUserProcesses()) {
                if (entry.executable == running)
                    return true;
            }
            return false;
        };
        while (!gone.hasExpired() && stillRuns())
            QThread::msleep(20);
    }

    const int run = ++m_scanRun;
    auto* process = new QProcess(this);
    // Nothing is read back; a pipe nobody drains would stall the program.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, target, process, run] {
                process->deleteLater();
                // A run that was stopped for a new one leaves its pages to
                // the new run's end, which compares with the newer snapshot.
                if (run != m_scanRun)
                    return;
                QTimer::singleShot(scanSettleMs.load(), this, [this, target, run] {
                    if (run == m_scanRun)
                        importScans(target);
                });
            });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        QXLOG_ERROR("Scanner program did not start: %s", process->errorString().toUtf8().constData());
        notice(tr("The scanner program could not be started."));
        process->deleteLater();
    });
    process->start(program, {scannerArgument(target)}, QIODevice::ReadWrite);
}

// The names of the files that live rows of the folder keep in it on this
// computer (a row held only in the cloud keeps its address instead).
QSet<QString> FolderWidget::recordedNamesIn(const QString& folder, const QString& folderId) const
{
    QSet<QString> names;
    QList<FileData> rows;
    if (folderId.isEmpty() || !Helper::Select_Folder_files(folderId, rows))
        return names;
    const QString prefix = folder.mid(userFolder().size()) + QLatin1Char('/');
    for (const FileData& row : qAsConst(rows)) {
        if (row.filePath.startsWith(prefix))
            names.insert(row.filePath.mid(prefix.size()));
    }
    return names;
}

void FolderWidget::importScans(const QString& scanFolder)
{
    // Recorded in page order, which the pages' names carry ("...-009" before
    // "...-010"): the folder's rows show in the order they were recorded.
    QStringList ordered = QDir(scanFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    QCollator byNumbers;
    byNumbers.setNumericMode(true);
    std::stable_sort(ordered.begin(), ordered.end(), byNumbers);
    const QSet<QString> names(ordered.begin(), ordered.end());
    // A page the library records already is no scan: a cloud-only page the
    // user opened while the scanner ran came down into this folder under
    // its recorded name, and recording it again would make a second copy
    // in the library and in the cloud.
    const QSet<QString> recorded = recordedNamesIn(scanFolder, builtinFolderId(MYFOLDER_SCANS));
    QStringList fresh;
    for (const QString& name : ordered) {
        if (!m_scanSnapshot.contains(name) && !recorded.contains(name))
            fresh << scanFolder + QLatin1Char('/') + name;
    }
    if (fresh.isEmpty()) {
        QXLOG_INFO("slotCreateFromScanner: no new files, skip");
        notice(tr("The scanner brought no new pages."));
        return;
    }
    // Counted as known from now on: a run that was stopped and the run that
    // replaced it must not both record the same pages.
    m_scanSnapshot.unite(names);
    recordInBackground(fresh, builtinFolderId(MYFOLDER_SCANS), MYFOLDER_SCANS, true);
}

// ------------------------------------------------------------------ import

void FolderWidget::setFileChooser(FileChooser chooser)
{
    fileChooser = std::move(chooser);
}

void FolderWidget::slotImportFiles()
{
    QString folderId;
    if (!Helper::Select_FolderId(QStringLiteral("My Input Files"), QLatin1String(BuiltinFolder::ROOT), folderId)
        || folderId.isEmpty()) {
        QXLOG_INFO("Error: My Input Files folder not found in database!");
        return;
    }
    QString relative;
    if (!Helper::SelectFolderRelativePath(folderId, relative)) {
        QXLOG_INFO("Error: Failed to get relative path for My Input Files!");
        return;
    }
    const QString user = userFolder();
    const QString target = user + relative;
    if (!JobDisk::isStrictlyBelow(user + QStringLiteral("/My Folder"), target)) {
        QXLOG_ERROR("Import target outside the library: %s", target.toUtf8().constData());
        return;
    }

    QStringList chosen;
    if (fileChooser) {
        chosen = fileChooser(tr("Select files"));
    } else {
        QString start;
        CommonFunc::selectFiles(chosen, start, tr("Select files"), QString());
    }
    const QStringList kept = ImportCopy::accepted(chosen);
    if (kept.size() < chosen.size())
        notice(tr("Only pictures, PDF, text and Office files can be imported; %n file(s) left out.", nullptr,
                  chosen.size() - kept.size()));
    if (kept.isEmpty())
        return;

    runJob([this, kept, target, folderId, user] {
        const QString copying = tr("copying");
        const ImportCopy::Result result =
            ImportCopy::copyInto(kept, target, folderId, user, [&](int i, int count, const QString& name) {
                emit signalLoading(i, count, name, copying);
            });
        if (!result.refused.isEmpty()) {
            const QString text = refusalNotice(result.refused);
            QMetaObject::invokeMethod(this, [this, text] { notice(text); }, Qt::QueuedConnection);
        }
        if (result.copies.isEmpty())
            return;
        {
            // Held until slotHandleImportedFiles takes them over: a panel
            // that goes first records them itself (recordLeftovers).
            QMutexLocker lock(&m_jobMutex);
            m_unrecorded[folderId] << result.copies;
        }
        emit signalFilesImported(result.copies, folderId);
    });
}

void FolderWidget::slotHandleImportedFiles(const QStringList& filePaths, const QString& folderId)
{
    {
        QMutexLocker lock(&m_jobMutex);
        QStringList& waiting = m_unrecorded[folderId];
        for (const QString& path : filePaths)
            waiting.removeOne(path);
        if (waiting.isEmpty())
            m_unrecorded.remove(folderId);
    }
    recordInBackground(filePaths, folderId, MYFOLDER_INPUT, true);
}

// Copies whose announcement the panel did not live to take over: they lie
// in the library's folder already and get their records, without pictures,
// rather than lie there unknown.
void FolderWidget::recordLeftovers()
{
    QMap<QString, QStringList> left;
    {
        QMutexLocker lock(&m_jobMutex);
        left.swap(m_unrecorded);
    }
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        record(it.value(), it.key());
}

// --------------------------------------------------------------- recording

void FolderWidget::initDBFiles(QStringList paths, QString folderId)
{
    if (m_destroying)
        return;
    record(paths, folderId);
}

// Once the panel is being destroyed the pictures are skipped, never the
// records: the files lie in the library's folders already.
void FolderWidget::record(const QStringList& paths, const QString& folderId)
{
    const QString storing = tr("datebase storage");
    LibraryImport::recordFiles(
        paths, folderId, userFolder(),
        [this, storing](int i, int count, const QString& name) {
            if (!m_destroying)
                emit signalLoading(i, count, name, storing);
        },
        [this] { return m_destroying.load(); });
}

// Thumbnails (a PDF's takes a run of the conversion program) and the
// database stay off the GUI thread; the folder is selected, and a round
// asked for, once the rows are in.
void FolderWidget::recordInBackground(const QStringList& paths, const QString& folderId, MyFolderType type, bool sync)
{
    runJob([this, paths, folderId, type, sync] {
        if (!paths.isEmpty())
            record(paths, folderId);
        if (m_destroying)
            return;
        const int count = paths.size();
        QMetaObject::invokeMethod(
            this,
            [this, type, count, sync] {
                slotSetMyFolderType(type, count);
                if (sync)
                    emit signalSyncData();
            },
            Qt::QueuedConnection);
    });
}

void FolderWidget::runJob(std::function<void()> job)
{
    {
        QMutexLocker lock(&m_jobMutex);
        ++m_jobs;
    }
    QThreadPool::globalInstance()->start([this, job = std::move(job)] {
        job();
        QMutexLocker lock(&m_jobMutex);
        if (--m_jobs == 0)
            m_jobsIdle.wakeAll();
    });
}

// The jobs report to the panel: it outlives them.
void FolderWidget::waitForAddFileJobs()
{
    QMutexLocker lock(&m_jobMutex);
    while (m_jobs > 0)
        m_jobsIdle.wait(&m_jobMutex);
}

void FolderWidget::notice(const QString& text)
{
    emit signalAddFilesNotice(text);
    auto* tip = new TooltipWidget;
    tip->setIcon(TooltipWidget::ICON_ERROR);
    tip->setTextColor(TooltipWidget::COLOR_WHITE, text, false);
    tip->setCloseTime(3000);
    tip->show();
}
