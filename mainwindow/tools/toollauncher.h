#pragma once

#include "core/logintype.h"
#include "library/records.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QString>

class FileWidget;
#include "widgets/loadingwidget.h"
class QWidget;

// Starts the tools for the main window and watches them: the tool's program
// runs while the main window is hidden; when it ends the window comes back,
// the folder view is reloaded and the user's "tmp" work folder goes. The
// print tool prints in process. A tool asked for while selected files are
// still coming from the cloud starts once they have arrived.
class ToolLauncher : public QObject
{
    Q_OBJECT
public:
    ToolLauncher(QWidget* mainWindow, FileWidget* pane, const QString& userId, LoginType loginType);
    ~ToolLauncher() override;

    // With path, id and folderId all given, those lists are used as they
    // are (one file opened in the pane); otherwise the pane's selection.
    void startOtherApp(int toolId, QString path = QString(), QString id = QString(), QString folderId = QString(),
                       QString fileCloudId = QString());
    // Stops running copies of the tool's program (only this user's
    // processes running that very executable); true when one was stopped.
    bool killProcessByToolId(int toolId);
    void restoreMainWindow();
    // The window is going (sign-out): a print batch it started ends
    // without a dialog.
    void stopPrinting();

    // The tool that waits for downloads, -1 when none does.
    int pendingToolId() const { return m_pendingToolId; }
    LoadingWidget* openingBox() const { return m_loadingWidget; }
    // The user's work folder that goes after each tool.
    QString workFolder() const;

    // How long an earlier copy gets to end after SIGTERM before it is killed.
    static constexpr int kStopGraceMs = 2000;
    // How long the "Opening..." box may stay after the program was started.
    static constexpr int kOpeningBoxMs = 2000;

public slots:
    // The pane's selected files, downloads included, for the tool that waits.
    void slotGetFilesBeforeStartExtenalApp(const QList<FileData>& fileList);

signals:
    // A tool's program was started (the main window is hidden by now).
    void signalToolStarted(int toolId, QProcess* process);
    // A tool's program ended or failed and the main window is back.
    void signalToolEnded(int toolId);
    // Something the user is told in a toast: a tool that is not installed,
    // did not start or ended abnormally.
    void signalNotice(const QString& text);

private slots:
    void slotPrintStart();
    void slotPrinting(const QString& path);
    void slotPrintOver();

private:
    void showOpening();
    void hideOpening();
    void launchWithFiles(int toolId, const QList<FileData>& files);
    void launch(int toolId, const QString& paths, const QString& ids, const QString& folderIds,
                const QString& cloudIds);
    bool anotherToolRuns(const QProcess* except) const;
    void printFiles(const QString& path, const QString& id, const QString& folderId);
    void onEnded(int toolId, QProcess* process, int exitCode, QProcess::ExitStatus status);
    void onFailed(int toolId, QProcess* process, QProcess::ProcessError error);
    void removeWorkFolder() const;
    // Keeps the program running while the main window is hidden for a tool.
    void holdProgramOpen(bool hold);
    // A toast (and signalNotice); icon is a TooltipWidget::IconSet.
    void notify(const QString& text, int icon = 1);
    LoadingWidget* box();

    QWidget* m_window;
    FileWidget* m_pane;
    QString m_userId;
    LoginType m_loginType;
    QPointer<LoadingWidget> m_loadingWidget;
    int m_pendingToolId = -1;
    Qt::WindowStates m_stateBeforeTool = Qt::WindowNoState;
    QRect m_normalGeometry;
    bool m_printing = false;
    // Printing was asked for through this launcher (the module is loaded).
    bool m_printStarted = false;
    bool m_holdingOpen = false;
    bool m_quitOnLastWindowClosed = true;
};
