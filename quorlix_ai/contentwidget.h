#pragma once

#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <functional>

class AiServiceClient;
class QGridLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class AnswerView;
class QTextEdit;
class QTimer;

// Everything below the header bar: the empty page, the preview page with the
// file list, the preview and the AI panel, and the (unused) file grid page.
// Runs the question and answer exchanges through its AiServiceClient.
class ContentWidget : public QWidget
{
    Q_OBJECT
public:
    // The open-files dialog; tests put their own choice in its place.
    using FileChooser = std::function<QStringList(QWidget* parent, const QString& caption,
                                                  const QString& folder, const QString& filter)>;

    explicit ContentWidget(QWidget* parent = nullptr);

    void onAddFiles();
    void addFileItem(const QString& filePath);
    void onRemoveFile();
    void selectLastFile();
    void switchToPreviewState();
    void switchToEmptyState();
    void switchToFileListState();
    void clearFileItems();
    void setAccountId(const QString& id);
    QString getAccountId() const;
    QString getPromptText();
    QString imageToBase64(const QString& filePath);
    void setAnalyzingState(bool analyzing);

    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    AiServiceClient* aiClient() const { return m_aiClient; }
    bool isAnalyzing() const { return m_isAnalyzing; }

    // The media type a picture of this suffix travels with, and whether its
    // bytes go as they are (false: they are converted to PNG first).
    static QString imageMediaType(const QString& suffix, bool* sentAsIs = nullptr);
    static bool isImageSuffix(const QString& suffix);

signals:
    void signalAddFiles();
    void signalRemove();
    void signalFileSelected(QString filePath);
    void signalAiAnalysisRequest(QString filePath);
    void signalSetButtonsEnabled(bool enabled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onFileItemClicked(int row);
    void updatePreviewForPage(int pageIndex);
    void onSendToAI();
    void onAIAnswerChunk(QString chunk);
    void onAIAnswerFinished(QString answer);
    void onAIConnected();
    void onAIConnectionError(QString error);
    void onFileUploaded(QString fileId, QString fileName);
    void onFileUploadFailed(QString error);
    void onAnalyzeBtnClicked();
    void onStopAnalysis();

private:
    void initUI();
    void initConnect();
    void initAIService();
    void initEmptyWidget();
    void initFileListWidget();
    void initPreviewWidget();
    void connectUploadSignals();
    void disconnectUploadSignals();
    void dropUpload();
    void showPicture(const QPixmap& picture, int margin);
    QString suffixedPrompt(const QString& prompt) const;
    void flushAnswerPieces(int most);
    bool hasPendingPieces() const { return m_pendingFrom < m_pendingPieces.size(); }
    void clearPendingPieces();
    void endAnswer();

    AiServiceClient* m_aiClient = nullptr;
    QString m_accessToken;
    bool m_isAnalyzing = false;
    bool m_stopRequested = false;
    QString m_accountId;
    bool m_answerStarted = false;
    QStackedWidget* m_stackedWidget = nullptr;
    QWidget* m_emptyWidget = nullptr;
    QWidget* m_fileListWidget = nullptr;
    QWidget* m_fileGridContainer = nullptr;
    QGridLayout* m_fileGridLayout = nullptr;
    QWidget* m_previewWidget = nullptr;
    QListWidget* m_fileList = nullptr;
    QLabel* m_previewLabel = nullptr;
    AnswerView* m_answerEdit = nullptr;
    QPushButton* m_sendButton = nullptr;
    QStringList m_filePaths;
    QString m_currentFilePath;
    int m_currentPage = 0;
    QList<QPixmap> m_pageImages;
    QTextEdit* m_questionEdit = nullptr;
    QString m_fontFamily;
    QString m_currentQuestion;
    FileChooser m_fileChooser;
    // Pieces that arrived since the answer view was last written: a fast
    // service sends far more pieces than a screen shows frames.
    // Written up to m_pendingFrom: taking text from the front of a long
    // buffer at every write would move all the rest each time.
    QString m_pendingPieces;
    int m_pendingFrom = 0;
    QTimer* m_pieceTimer = nullptr;
    // The service has sent the whole answer; it ends once written.
    bool m_answerEnded = false;
    bool m_answerWasEmpty = false;
    // Counts the exchanges a send starts and a stop ends: a result that
    // arrives for an older one than the current is dropped.
    quint64 m_exchange = 0;
    QList<QMetaObject::Connection> m_uploadConnections;
};
