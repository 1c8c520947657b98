#pragma once

#include "mainwindow/upgradewindow.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QFile;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTemporaryDir;

// Asks the update service whether a newer version exists and, when one does,
// offers it on a card over the whole screen, downloads the package with its
// detached signature into a private folder of its own and hands the package
// to its owner once the signature checks out.
class UpgradeWidget : public UpgradeWindow
{
    Q_OBJECT
public:
    enum Page {
        PAGE_ACTION = 0,
        PAGE_PROGRESS = 1,
    };

    UpgradeWidget(QString appCode, QString currentVersion, int scope, QWidget* parent);
    ~UpgradeWidget() override;

    // 1 when a is newer than b, -1 when older, 0 when equal. Only the digit
    // runs count; a build number in brackets after a's version is ignored.
    static int compareVersions(const QString& a, const QString& b);
    // The name a package is saved under: the last segment of its address,
    // decoded, never a path; "update_package.zip" when nothing is left.
    static QString packageFileName(const QUrl& address);

    QString packageAddress() const { return m_packageAddress; }
    // The path of the last download (empty before the first).
    QString outputPath() const { return m_outputPath; }

public slots:
    void slotConfirmClicked();
    void slotCancelClicked();
    void slotDoneClicked();
    void slotCheckForUpdate();
    void slotCheckNewVersionReplyFinished();
    void slotDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void slotDownloadFinished();
    void slotReadyRead();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What the running transfer fetches: the package, then its signature.
    enum class Fetch { Package, Signature };

    void initUI();
    void initText();
    void placeOnScreen();
    void startDownload();
    // Starts fetching address into a new file at path, at most limit bytes.
    bool fetch(const QUrl& address, const QString& path, Fetch what, qint64 limit);
    // Page 0 with "Update Now" under this headline.
    void showUpdatePage(const char* headline);
    // Page 0: the headline and "Done" (downloaded) or "Update Now".
    void showActionPage(const char* headline, bool downloaded);
    void packageArrived();
    void signatureArrived();
    void showProgress(qint64 bytesReceived, qint64 bytesTotal);
    // Ends the running transfer as failed.
    void stopTransfer(QNetworkReply* reply, const char* reason);
    // Stops and forgets the running transfer; its file is closed and removed.
    void dropTransfer();
    QNetworkRequest request(const QUrl& address) const;

    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_downloadReply;
    Fetch m_fetching = Fetch::Package;
    qint64 m_limit = 0;
    // Why we cut the running transfer short (null while it runs its course).
    const char* m_stopReason = nullptr;
    QString m_appCode;
    QString m_currentVersion;
    int m_scope = 0;
    QString m_packageAddress;
    qint64 m_announcedSize = 0;
    QString m_outputPath;
    std::unique_ptr<QTemporaryDir> m_downloadDir;
    bool m_handedOver = false;
    bool m_downloaded = false;
    // The headline's source text, so that a language switch can show it again.
    const char* m_headline = nullptr;

    QWidget* m_mainPage = nullptr;
    QPushButton* m_closeButton = nullptr;
    QLabel* m_logoLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_headlineLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QPushButton* m_actionButton = nullptr;
    QStackedWidget* m_stackedWidget = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_downloadingLabel = nullptr;
    QLabel* m_percentLabel = nullptr;
};
