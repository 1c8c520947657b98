#pragma once

#include "kestravine/sanescanner.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class LhSaneImageModel;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// The scanner window: the settings the scanner offers (source, mode,
// resolution, area), Scan and Cancel, the progress of the page being read
// and the pages written so far. It reports through the model's signals:
// each written page, the end of a scan that wrote pages, or a cancel.
class ScannerWindow : public QWidget
{
    Q_OBJECT
public:
    ScannerWindow(LhSaneImageModel* model, const QString& deviceName, const QString& savePath,
                  QWidget* parent = nullptr);
    ~ScannerWindow() override;

    // Closes without reporting anything (the window is being replaced or the
    // program is ending); a running scan is cancelled.
    void closeQuietly();
    // Presses Scan as soon as the scanner's settings are known, with the
    // given source when it is offered (an empty text keeps the scanner's).
    void scanWhenReady(const QString& source);

    bool isScanning() const { return m_scanning; }
    QStringList writtenPages() const { return m_pages; }

    // What keeps path from taking scanned pages, for the user; empty when
    // it is an existing folder this program can write in.
    static QString folderProblem(const QString& path);

    // The area presets offered for a scanner whose largest area is maxMm.
    static QList<QPair<QString, QSizeF>> areaPresets(const QSizeF& maxMm);

signals:
    void capabilitiesShown();
    void finished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void initText();
    void onCapabilities(const QString& saneName, const SaneCapabilities& caps, bool ok, const QString& message);
    void onScanClicked();
    void onCancelClicked();
    void onPage(const QString& path);
    void onEnded(const SaneScanEnd& end);
    void setScanning(bool scanning);
    void showStatus(const QString& text, bool error);
    void finish(bool complete);
    SaneSettings currentSettings() const;
    QString endMessage(const SaneScanEnd& end) const;

    QPointer<LhSaneImageModel> m_model;
    QString m_deviceName;
    QString m_saneName;
    QString m_savePath;
    SaneCapabilities m_caps;
    bool m_capsKnown = false;
    bool m_scanning = false;
    bool m_finished = false;
    bool m_quiet = false;
    bool m_autoScan = false;
    QString m_autoSource;
    QStringList m_pages;
    int m_page = 0;
    QElapsedTimer m_scanClock;

    QLabel* m_sourceLabel = nullptr;
    QComboBox* m_sourceCombo = nullptr;
    QLabel* m_modeLabel = nullptr;
    QComboBox* m_modeCombo = nullptr;
    QLabel* m_resolutionLabel = nullptr;
    QComboBox* m_resolutionCombo = nullptr;
    QLabel* m_areaLabel = nullptr;
    QComboBox* m_areaCombo = nullptr;
    QLabel* m_pagesLabel = nullptr;
    QListWidget* m_pageList = nullptr;
    QLabel* m_statusLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_scanButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

// Owns the scanner window: opens it for a scanner by its listed name and
// hands a replaced or closed window to a deferred delete.
class NativeScannerWindowManager : public QObject
{
    Q_OBJECT
public:
    explicit NativeScannerWindowManager(QObject* parent = nullptr);
    ~NativeScannerWindowManager() override;

    // owner: the window the scanner window belongs to (stays above it, goes
    // with it); the source dialog passes itself. Without one the scanner
    // window would be a window of its own that outlives the dialog and
    // keeps the program running.
    bool showWindow(LhSaneImageModel* model, const QString& deviceName, const QString& savePath, QWidget* owner);
    void closeWindow();
    bool isVisible() const;
    ScannerWindow* window() const { return m_window; }

signals:
    void scanComplete(const QStringList& paths);
    void scanCancelled();

private:
    QPointer<ScannerWindow> m_window;
    bool m_closing = false;
};
