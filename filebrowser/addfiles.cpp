// The folder panel's add-file menu and its three ways of bringing files into
// the library: the document camera, the scanner program and an import of
// chosen files. Each ends in recordInBackground, whose rows the next push
// sends.
#include "filebrowser/folderwidget.h"

#include "capture/capturemodule.h"
#include "core/commonfunc.h"
#include "core/companionprogram.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "filebrowser/jobs/importcopy.h"
#include "filebrowser/jobs/jobdisk.h"
#include "filebrowser/jobs/jobgroup.h"
#include "filebrowser/viewgeometry.h"
#include "kestravine/launchline.h"
#include "kestravine/partfiles.h"
#include "library/libraryimport.h"
#include "platform/processcontrol.h"
#include "platform/processlist.h"
#include "widgets/floatingwindow.h"
#include "widgets/tooltipwidget.h"

#include <QAction>
#include <QCollator>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <tuple>

namespace {

constexpr auto s = &ViewGeometry::scaled;

const char* const kBuiltinNames[] = {"My Documents", "My Books", "My Scans", "My Input Files"};

// A running copy of the scanner program is asked to end, and given this long
// before it is killed.
constexpr int kScannerStopGraceMs = 2000;
constexpr int kDefaultScanSettleMs = 2000;
// How many refused files a notice names before it only counts the rest.
constexpr int kNamedRefusals = 3;
// A notice that something was lost to a full disk stays long enough to read.
constexpr int kLongNoticeMs = 8000;
// A library write that fails with less than this free was refused for room.
constexpr qint64 kRecordRoom = 1024 * 1024;
// The longest the panel waits for its jobs when it goes.
constexpr int kAddFileJobsWaitMs = 30000;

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

QString diskFullText(const QString& mount)
{
    return FolderWidget::tr("The disk of your library (%1) is full. Free some space on it, then import the files "
                            "again.")
        .arg(QDir::toNativeSeparators(mount));
}

// What the user hears of an import's copy step: the files it refused, and a
// disk that filled up.
QString importNotice(const ImportCopy::Result& result)
{
    QStringList parts;
    if (!result.refused.isEmpty()) {
        QStringList lines;
        for (int i = 0; i < result.refused.size() && i < kNamedRefusals; ++i)
            lines << refusalText(result.refused.at(i));
        if (result.refused.size() > kNamedRefusals)
            lines << FolderWidget::tr("%n more", nullptr, result.refused.size() - kNamedRefusals);
        parts << FolderWidget::tr("Not imported: %1").arg(lines.join(QStringLiteral("; ")));
    }
    if (!result.diskFull.isEmpty()) {
        parts << FolderWidget::tr("%n file(s) not imported.", nullptr, result.leftForSpace) + QLatin1Char(' ')
                + diskFullText(result.diskFull);
    }
    return parts.join(QLatin1Char('\n'));
}

// Records the library could not write: copies the import made are taken out
// again, files that lay in the library's folders already stay.
QString storeFailureNotice(int files, int removed, const QString& fullMount)
{
    QString text = removed > 0
        ? FolderWidget::tr("%n file(s) could not be stored in the library and were not imported.", nullptr, removed)
        : FolderWidget::tr("%n file(s) could not be stored in the library.", nullptr, files);
    if (!fullMount.isEmpty())
        text += QLatin1Char(' ') + diskFullText(fullMount);
    return text;
}

} // namespace

// What the panel's add-file jobs share with it. It outlives the panel while a
// job still runs: the jobs reach the panel only through post(), and once the
// panel has gone they leave the library alone.
struct FolderWidget::AddFileJobs
{
    JobGroup group;
    QPointer<FolderWidget> panel; // set once, on the window's thread
    std::atomic_bool gone{false};
    QMutex mutex;
    QMap<QString, QStringList> unrecorded; // copies announced, not yet taken over; by folder id
    QHash<QString, QString> steps;          // each copy's journal step, until it is recorded
    // Copies whose records could not be looked up after a failed write (a
    // full disk can make the library unreadable too), with their steps and
    // folder: tried again before the next import.
    QList<std::tuple<QString, QString, QString>> unsettled;
    QDeadlineTimer stopDeadline;            // of the first stop; window's thread only

    // Runs call with the panel on the window's thread, if the panel is still there.
    void post(std::function<void(FolderWidget&)> call);
    void hold(const QString& folderId, const QStringList& copies, const QStringList& copySteps);
    // Takes an announcement over for recording: the steps of its paths.
    QStringList take(const QString& folderId, const QStringList& paths);
    // Records every held copy at once (for a stop); any thread.
    void recordHeld(const QString& userFolder);
    void record(const QStringList& paths, const QStringList& copySteps, const QString& folderId,
                const QString& userFolder, const QString& storing);
    void settleAgain(const QString& userFolder);
};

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
            panel->recordInBackground(paths, {}, panel->builtinFolderId(MYFOLDER_DOCUMENTS), MYFOLDER_DOCUMENTS,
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
    // A run whose pages are not in yet (its program still runs, or ended a
    // moment ago) keeps its snapshot until they are.
    if (!m_scanPending)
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
    if (m_scanPending) {
        // The run before has ended, or was stopped just now: what it wrote
        // comes in against its own snapshot, before the new run's is taken.
        importScans(target, false);
        m_scanSnapshot = fileNamesIn(target);
    }

    m_scanPending = true;
    const int run = ++m_scanRun;
    auto* process = new QProcess(this);
    m_scanProcess = process;
    // Nothing is read back; a pipe nobody drains would stall the program.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, target, process, run](int code, QProcess::ExitStatus status) {
                if (status == QProcess::NormalExit)
                    QXLOG_INFO("Scanner program ended with status %d", code);
                else
                    QXLOG_WARN("Scanner program ended by signal %d", code);
                process->deleteLater();
                // However it ended (killed or crashed too), what it wrote
                // comes in. A run stopped for a new one was brought in by
                // the new one's start.
                if (run != m_scanRun)
                    return;
                QTimer::singleShot(scanSettleMs.load(), this, [this, target, run] {
                    if (run != m_scanRun)
                        return;
                    m_scanPending = false;
                    importScans(target, true);
                });
            });
    connect(process, &QProcess::errorOccurred, this, [this, process, run](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        QXLOG_ERROR("Scanner program did not start: %s", process->errorString().toUtf8().constData());
        notice(tr("The scanner program could not be started."));
        if (run == m_scanRun)
            m_scanPending = false;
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

void FolderWidget::importScans(const QString& scanFolder, bool sayWhenNone)
{
    // A page the scanner program was writing when it was ended from outside
    // stays under its hidden name; no run names it any more.
    if (const int removed = PartFiles::removeAbandoned(scanFolder))
        QXLOG_INFO("slotCreateFromScanner: removed %d unfinished page file(s)", removed);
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
        if (sayWhenNone)
            notice(tr("The scanner brought no new pages."));
        return;
    }
    // Counted as known from now on: a run that was stopped and the run that
    // replaced it must not both record the same pages.
    m_scanSnapshot.unite(names);
    recordInBackground(fresh, {}, builtinFolderId(MYFOLDER_SCANS), MYFOLDER_SCANS, true);
}

void FolderWidget::endScanRun(const QDeadlineTimer& deadline)
{
    // Neither the run's end nor its waiting import brings anything in now.
    m_scanPending = false;
    ++m_scanRun;
    auto left = [&deadline] { return int(qMax<qint64>(0, deadline.remainingTime())); };
    QProcess* process = m_scanProcess;
    // One that has just ended on its own is only heard (not signalled);
    // one still running gets the end a new start gives it. It writes a page
    // under a hidden name and names it only once complete, so what it was
    // writing stays out.
    if (process && process->state() != QProcess::NotRunning && !process->waitForFinished(0)) {
        process->terminate();
        if (!process->waitForFinished(qMin(kScannerStopGraceMs, left()))) {
            process->kill();
            process->waitForFinished(left());
        }
    }
    // Recorded while the library is still this user's.
    importScans(userFolder() + QStringLiteral("/My Folder/My Scans"), false);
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
        QString start = CommonFunc::dialogStartFolder();
        CommonFunc::selectFiles(chosen, start, tr("Select files"), QString());
    }
    const QStringList kept = ImportCopy::accepted(chosen);
    if (kept.size() < chosen.size())
        notice(tr("Only pictures, PDF, text and Office files can be imported; %n file(s) left out.", nullptr,
                  chosen.size() - kept.size()));
    if (kept.isEmpty() || m_addFileJobs->group.stopping())
        return;

    const std::shared_ptr<AddFileJobs> jobs = m_addFileJobs;
    jobs->group.start([jobs, kept, target, folderId, user, copying = tr("copying")] {
        // Copies an earlier import could not settle would take these names.
        jobs->settleAgain(user);
        const ImportCopy::Result result = ImportCopy::copyInto(
            kept, target, folderId, user,
            [&](int i, int count, const QString& name) {
                jobs->post([=](FolderWidget& panel) { emit panel.signalLoading(i, count, name, copying); });
            },
            [&] { return jobs->group.stopping(); });
        const QString text = importNotice(result);
        if (!text.isEmpty())
            jobs->post([text](FolderWidget& panel) { panel.notice(text, kLongNoticeMs); });
        if (result.copies.isEmpty()) {
            jobs->post([](FolderWidget& panel) { emit panel.signalAddFilesEnded(); });
            return;
        }
        jobs->hold(folderId, result.copies, result.steps);
        // The window is going: the copies are recorded here and now rather
        // than after a trip through the window's thread, which is waiting.
        if (jobs->group.stopping()) {
            jobs->recordHeld(user);
            return;
        }
        jobs->post([copies = result.copies, folderId](FolderWidget& panel) {
            emit panel.signalFilesImported(copies, folderId);
        });
    });
}

void FolderWidget::slotHandleImportedFiles(const QStringList& filePaths, const QString& folderId)
{
    // After a stop the copies are the stop's to record (or the journal's).
    if (m_addFileJobs->group.stopping())
        return;
    recordInBackground(filePaths, m_addFileJobs->take(folderId, filePaths), folderId, MYFOLDER_INPUT, true);
}

// --------------------------------------------------------------- recording

std::shared_ptr<FolderWidget::AddFileJobs> FolderWidget::newAddFileJobs(FolderWidget* panel)
{
    auto jobs = std::make_shared<AddFileJobs>();
    jobs->panel = panel;
    return jobs;
}

void FolderWidget::AddFileJobs::post(std::function<void(FolderWidget&)> call)
{
    // Run by the application on the window's thread, where the panel is
    // deleted: the guard cannot change under the call.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [guard = panel, call = std::move(call)] {
            if (guard)
                call(*guard);
        },
        Qt::QueuedConnection);
}

void FolderWidget::AddFileJobs::hold(const QString& folderId, const QStringList& copies, const QStringList& copySteps)
{
    QMutexLocker lock(&mutex);
    unrecorded[folderId] << copies;
    for (int i = 0; i < copies.size(); ++i)
        steps.insert(copies.at(i), copySteps.value(i));
}

QStringList FolderWidget::AddFileJobs::take(const QString& folderId, const QStringList& paths)
{
    QMutexLocker lock(&mutex);
    QStringList taken;
    QStringList& waiting = unrecorded[folderId];
    for (const QString& path : paths) {
        waiting.removeOne(path);
        taken << steps.take(path);
    }
    if (waiting.isEmpty())
        unrecorded.remove(folderId);
    return taken;
}

void FolderWidget::AddFileJobs::recordHeld(const QString& userFolder)
{
    QMap<QString, QStringList> left;
    {
        QMutexLocker lock(&mutex);
        left.swap(unrecorded);
    }
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        record(it.value(), take(it.key(), it.value()), it.key(), userFolder, QString());
    if (!left.isEmpty())
        post([](FolderWidget& panel) { emit panel.signalAddFilesEnded(); });
}

// Pictures are made only while the panel is not stopping; the records are
// written only while it is there: once it has gone the library may already
// be another user's. Copies the library does not hold afterwards are taken
// out again (or, when that cannot be settled now, at the next sign-in).
void FolderWidget::AddFileJobs::record(const QStringList& paths, const QStringList& copySteps,
                                       const QString& folderId, const QString& userFolder, const QString& storing)
{
    const LibraryImport::Outcome outcome = LibraryImport::recordFiles(
        paths, folderId, userFolder,
        [this, storing](int i, int count, const QString& name) {
            if (!storing.isEmpty() && !group.stopping())
                post([=](FolderWidget& panel) { emit panel.signalLoading(i, count, name, storing); });
        },
        [this] { return group.stopping(); }, [this] { return !gone.load(); });
    if (gone)
        return;
    QStringList copies;
    QStringList ownSteps;
    for (int i = 0; i < paths.size(); ++i) {
        if (!copySteps.value(i).isEmpty()) {
            copies << paths.at(i);
            ownSteps << copySteps.at(i);
        }
    }
    const ImportCopy::Settlement settled = ImportCopy::settle(copies, ownSteps, folderId, userFolder);
    if (!settled.openCopies.isEmpty()) {
        QMutexLocker lock(&mutex);
        for (int i = 0; i < settled.openCopies.size(); ++i)
            unsettled.append(std::make_tuple(settled.openCopies.at(i), settled.openSteps.at(i), folderId));
    }
    if (!outcome.stored) {
        QString mount;
        const bool full = JobDisk::lacksSpace(userFolder, kRecordRoom, &mount);
        QXLOG_ERROR("Files not recorded in %s%s", folderId.toUtf8().constData(), full ? ", the disk is full" : "");
        const QString text = storeFailureNotice(paths.size(), settled.removed.size() + settled.openCopies.size(),
                                                full ? mount : QString());
        post([text](FolderWidget& panel) { panel.notice(text, kLongNoticeMs); });
    }
}

void FolderWidget::AddFileJobs::settleAgain(const QString& userFolder)
{
    QList<std::tuple<QString, QString, QString>> left;
    {
        QMutexLocker lock(&mutex);
        left.swap(unsettled);
    }
    for (const auto& [copy, step, folderId] : left) {
        const ImportCopy::Settlement settled = ImportCopy::settle({copy}, {step}, folderId, userFolder);
        if (!settled.openCopies.isEmpty()) {
            QMutexLocker lock(&mutex);
            unsettled.append(std::make_tuple(copy, step, folderId));
        }
    }
}

// Thumbnails (a PDF's takes a run of the conversion program) and the
// database stay off the GUI thread; the folder is selected, and a round
// asked for, once the rows are in.
void FolderWidget::recordInBackground(const QStringList& paths, const QStringList& steps, const QString& folderId,
                                      MyFolderType type, bool sync)
{
    const std::shared_ptr<AddFileJobs> jobs = m_addFileJobs;
    const QString user = userFolder();
    jobs->group.start([jobs, paths, steps, folderId, type, sync, user, storing = tr("datebase storage")] {
        if (!paths.isEmpty())
            jobs->record(paths, steps, folderId, user, storing);
        const int count = paths.size();
        jobs->post([type, count, sync](FolderWidget& panel) {
            if (!panel.m_destroying && !panel.m_addFileJobs->group.stopping()) {
                panel.slotSetMyFolderType(type, count);
                if (sync)
                    emit panel.signalSyncData();
            }
            emit panel.signalAddFilesEnded();
        });
    });
}

bool FolderWidget::stopAddFileJobs(int msecs)
{
    AddFileJobs& jobs = *m_addFileJobs;
    if (!jobs.group.stopping())
        jobs.stopDeadline = QDeadlineTimer(msecs);
    if (m_scanPending)
        endScanRun(jobs.stopDeadline);
    jobs.group.stop();
    const bool ended = jobs.group.wait(int(qMax<qint64>(0, jobs.stopDeadline.remainingTime())));
    // Announced, never taken over: they lie in the library's folder already.
    jobs.recordHeld(userFolder());
    return ended;
}

bool FolderWidget::addFileJobsStopping() const
{
    return m_addFileJobs->group.stopping();
}

void FolderWidget::retireAddFileJobs()
{
    if (!stopAddFileJobs(kAddFileJobsWaitMs))
        QXLOG_WARN("Adding files still runs as the panel goes; its copies are settled at the next sign-in.");
    m_addFileJobs->gone = true;
}

void FolderWidget::notice(const QString& text, int msecs)
{
    emit signalAddFilesNotice(text);
    auto* tip = new TooltipWidget;
    FloatingWindow::openOver(tip, this);
    tip->setIcon(TooltipWidget::ICON_ERROR);
    tip->setTextColor(TooltipWidget::COLOR_WHITE, text, false);
    tip->setCloseTime(msecs);
    tip->show();
}
