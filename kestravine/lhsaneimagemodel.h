#pragma once

#include "kestravine/ilhtwaingrabbermodel.h"
#include "kestravine/saneapi.h"
#include "kestravine/sanescanner.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

// The scanner model over SANE. Discovery is a poll on the scanner layer's
// worker; the list, the current scanner and the naming settings live here,
// on the GUI thread, and change only there.
class LhSaneImageModel : public QObject, public ILhTWAINGrabberModel
{
    Q_OBJECT
public:
    struct Timeouts
    {
        int firstDeviceMs = 2500;   // Init's wait for the first scanner
        int openMs = 8000;          // a session open
        int scanMs = 60000;         // a page without any data
        int endMs = 10000;          // letting go of the scanner after a scan
        int capabilitiesMs = 6500;  // discoverAllCapabilities, all in
        int retryDelayMs = 2000;    // between the two attempts of StartScan
        int pollMs = 2000;          // device list refresh
    };

    explicit LhSaneImageModel(std::shared_ptr<ISaneApi> api = systemSaneApi());
    LhSaneImageModel(std::shared_ptr<ISaneApi> api, const Timeouts& timeouts);
    ~LhSaneImageModel() override;

    int Init() override;
    int UnInit() override;
    int GetDSCount() override;
    int GetDSAt(int index, wchar_t* name) override;
    int SetCurDS(int index) override;
    int GetImageTypeCount() override;
    int GetImageTypeAt(int index, wchar_t* name) override;
    int SetCurImageType(int index) override;
    int GetImageTypePropertyCount() override;
    int GetImageTypePropertyAt(int index, wchar_t* name) override;
    int SetCurImageTypeProperty(int index) override;
    void SetNamePrefix(wchar_t* prefix) override;
    void SetNameIndex(wchar_t* index) override;
    int SetSavePath(wchar_t* folder) override;
    int StartScan() override;
    int GetResultFileCount() override;
    int GetResultFileAt(int index, wchar_t* path) override;
    QList<ScanParameter> discoverAllCapabilities() override;
    void setScanParameters(const QMap<QString, QString>& parameters) override;

    // The same with the caller's buffer capacity in wide characters.
    int GetDSAt(int index, wchar_t* name, int capacity);
    int GetResultFileAt(int index, wchar_t* path, int capacity);

    void addDeviceName(const QString& name);
    void removeDeviceName(const QString& name);
    void setDeviceOpened(bool opened) { m_deviceOpened = opened; }
    void addScannedFile(const QString& path);
    void setScanError(int code) { m_scanError = code; }

    int currentIndex() const { return m_currentIndex; }
    QString currentDeviceName() const { return m_currentDeviceName; }
    QStringList deviceNames() const { return m_deviceNames; }
    QMap<QString, QString> scanParameters() const { return m_scanParameters; }
    int scanError() const { return m_scanError; }

    // The scanner layer the scanner window drives; null before Init.
    SaneScanner* scanner() const { return m_scanner.data(); }
    QString saneNameOf(const QString& displayName) const;
    Timeouts timeouts() const { return m_timeouts; }

    // The scanner's capabilities as the parameter panel lists them.
    static QList<ScanParameter> toParameters(const SaneCapabilities& caps);
    // A parameter map turned into SANE settings (unknown keys ignored).
    static SaneSettings toSettings(const QMap<QString, QString>& parameters, const SaneCapabilities& caps);

signals:
    void scanNativeComplete(const QStringList& paths);
    void scanNativeCancelled();
    void signal_scanImageUploaded(const QString& path);

private:
    void onDevicesChanged(const QList<SaneDeviceInfo>& devices);
    static int textAt(const QStringList& list, int index, wchar_t* buffer, int capacity, bool cut);
    int scanOnce(const SaneScanJob& job);
    // Runs the event loop until done() holds, ms have passed or the scanner
    // is taken away (UnInit from an event handled meanwhile).
    template <typename Done, typename Signal>
    void wait(int ms, Done done, const QPointer<SaneScanner>& scanner, Signal signal);

    std::shared_ptr<ISaneApi> m_api;
    Timeouts m_timeouts;
    QPointer<SaneScanner> m_scanner;
    int m_waits = 0; // waits running, nested ones counted
    QStringList m_deviceNames;
    QString m_scanSavePath;
    QString m_namePrefix;
    QString m_nameIndex;
    int m_currentIndex = -1;
    QString m_currentDeviceName;
    bool m_deviceOpened = false;
    QStringList m_resultFiles;
    int m_scanError = 0;
    QMap<QString, QString> m_scanParameters;
};
