#pragma once

#include "kestravine/ilhtwaingrabbermodel.h"
#include "kestravine/scanparameter.h"

#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class LhSaneImageModel;
class NativeScannerWindowManager;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;
class QTranslator;

// The scanner program's dialog: lists the scanners, keeps the list current,
// opens the scanner window for the chosen one and closes itself once a scan
// has completed or was cancelled, which ends the program.
class ScannerLoadWidget : public QWidget
{
    Q_OBJECT
public:
    // Makes the model load() creates; tests hand in one over a scripted backend.
    using ModelFactory = std::function<LhSaneImageModel*()>;
    static void setModelFactory(ModelFactory factory);

    explicit ScannerLoadWidget(QWidget* parent = nullptr);
    ~ScannerLoadWidget() override;

    void setParam(const QString& path, const QString& language);
    // Unattended use (tests, benchmarks): picks the first scanner once one
    // is listed and scans from the given source as soon as the window knows
    // the scanner's settings.
    void scanUnattended(const QString& source);

    QString savePath() const { return m_savePath; }
    QString language() const { return m_language; }
    ILhTWAINGrabberModel* model() const { return m_model; }
    NativeScannerWindowManager* windowManager() const { return m_windowManager; }
    QListWidget* sourceList() const { return m_sourceList; }

    virtual void initTWAINDSList(QStringList& names);

signals:
    void scanError(const QString& message);
    void scanFinishedLinux(int code);

public slots:
    void load();
    void onSourceListCurrentRowChanged(int row);
    void onNativeScanComplete(const QStringList& paths);
    void onNativeScanCancelled();
    void slot_onNativeScanImageReceived(const QString& path);
    void btn_Close_Clicked();
    void btn_Selected_Clicked();
    void btn_Cancel_Clicked();
    void btn_ToggleParams_Clicked();

public:
    void refreshDeviceList();
    void showHideMaskWidget(bool show);
    void buildDynamicParameterPanel(const QList<ScanParameter>& params);
    void collectParameters();
    void updateParameterOptions() {}
    void openImageCaptureWithScanner(const QString& scannerName, const QString& unused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();
    void initConnect();
    void initText();
    void initSource();
    void closeSoon();

    QString m_savePath;
    QString m_language;
    QTimer* m_refreshTimer = nullptr;
    QLabel* m_titleLabel = nullptr;
    QToolButton* m_closeButton = nullptr;
    QLabel* m_sourceLabel = nullptr;
    QListWidget* m_sourceList = nullptr;
    QPushButton* m_selectButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QWidget* m_maskWidget = nullptr;
    QLabel* m_maskLabel = nullptr;
    QLabel* m_maskDots = nullptr;
    QPoint m_dragOffset;
    ILhTWAINGrabberModel* m_model = nullptr;
    QString m_fontFamily;
    QPushButton* m_toggleParamsButton = nullptr;
    QWidget* m_paramsPanel = nullptr;
    QWidget* m_paramsContent = nullptr;
    QMap<QString, QComboBox*> m_paramCombos;
    QMap<QString, QLabel*> m_paramLabels;
    NativeScannerWindowManager* m_windowManager = nullptr;
    QTranslator* m_translator = nullptr;
    bool m_unattended = false;
    QString m_unattendedSource;
    bool m_closing = false;
};
