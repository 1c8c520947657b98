#pragma once

#include "image_translation/app/appexport.h"
#include "image_translation/app/fileitem.h"
#include "image_translation/app/tencenttranslateservice.h"

#include <QAbstractListModel>
#include <QImage>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class AppLocalizations;
class ExportPanel;
class FilePickerService;
class ImageStore;

struct QX_APP_EXPORT TranslationCache
{
    QString translatedImageData;
    QString sourceText;
    QString targetText;
    bool isTranslated = false;
};

struct QX_APP_EXPORT Language
{
    QString code;
    QString name;
    bool operator==(const Language& o) const { return code == o.code; }
    // The 19 languages of the source drop-down; the target one leaves out "auto".
    static const QList<Language>& all();
    // The code as the service takes it: one of its 18 codes, "zh" otherwise.
    static QString convertLanguageCode(const QString& code);
};

// The thumbnails of the workspace.
class QX_APP_EXPORT PreviewModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { NumberRole = Qt::UserRole + 1, NameRole, SelectedRole, TranslatedRole, ThumbRole, ThumbStateRole };
    struct Row
    {
        QString id;
        QString name;
        QString thumbUrl;
        int thumbState = 0; // 0 no file, 1 picture, 2 cannot be decoded
        bool translated = false;
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(const QList<Row>& rows, int selected);
    void update(const QList<Row>& rows, int selected);
    const QList<Row>& rows() const { return m_rows; }

private:
    QList<Row> m_rows;
    int m_selected = -1;
};

// The translation workspace: its documents, the selection, the translation
// shown and the cache, and every action of the screen. The QML screen only
// lays out what these properties say.
class QX_APP_EXPORT TranslationWorkspace : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* previews READ previews CONSTANT)
    Q_PROPERTY(int previewCount READ previewCount NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(int viewMode READ viewMode NOTIFY changed)
    Q_PROPERTY(bool isTranslating READ isTranslating NOTIFY changed)
    Q_PROPERTY(QString sourceText READ sourceText NOTIFY changed)
    Q_PROPERTY(QString targetText READ targetText NOTIFY changed)
    Q_PROPERTY(bool hasTranslatedImage READ hasTranslatedImage NOTIFY changed)
    Q_PROPERTY(int originalState READ originalState NOTIFY changed)
    Q_PROPERTY(QString originalUrl READ originalUrl NOTIFY changed)
    Q_PROPERTY(int translatedState READ translatedState NOTIFY changed)
    Q_PROPERTY(QString translatedUrl READ translatedUrl NOTIFY changed)
    Q_PROPERTY(QStringList sourceLanguageNames READ sourceLanguageNames CONSTANT)
    Q_PROPERTY(QStringList targetLanguageNames READ targetLanguageNames CONSTANT)
    Q_PROPERTY(int sourceLanguageIndex READ sourceLanguageIndex NOTIFY changed)
    Q_PROPERTY(int targetLanguageIndex READ targetLanguageIndex NOTIFY changed)
    Q_PROPERTY(QObject* exportPanel READ exportPanel NOTIFY exportPanelChanged)
public:
    enum ViewMode { Original = 0, Translation = 1, Comparison = 2 };
    Q_ENUM(ViewMode)
    // Pictures: none to show, shown, bytes that are no picture, or still
    // being decoded (away from the window's thread).
    enum PictureState { NoPicture = 0, Picture = 1, Undecodable = 2, Decoding = 3 };
    Q_ENUM(PictureState)

    TranslationWorkspace(const QList<FileItem>& files, ImageTranslator* translator, FilePickerService* picker,
                         ImageStore* store, AppLocalizations* texts, QObject* parent = nullptr);
    ~TranslationWorkspace() override;

    QObject* previews() const;
    int previewCount() const;
    int selectedIndex() const { return m_selectedIndex; }
    int viewMode() const { return m_viewMode; }
    bool isTranslating() const { return m_isTranslating; }
    QString sourceText() const { return m_sourceText; }
    QString targetText() const { return m_targetText; }
    QString translatedImageData() const { return m_translatedImageData; }
    bool hasTranslatedImage() const { return !m_translatedImageData.isEmpty(); }
    int originalState() const { return m_originalState; }
    QString originalUrl() const { return m_originalUrl; }
    int translatedState() const { return m_translatedState; }
    QString translatedUrl() const { return m_translatedUrl; }
    QStringList sourceLanguageNames() const;
    QStringList targetLanguageNames() const;
    int sourceLanguageIndex() const { return m_sourceLanguage; }
    int targetLanguageIndex() const { return m_targetLanguage; }
    QString targetLanguageCode() const;
    QString imageFormat() const { return m_imageFormat; }
    QObject* exportPanel() const;
    QList<FileItem> files() const { return m_files; }
    bool hasCacheEntry(const QString& id) const { return m_cache.contains(id); }
    TranslationCache cacheEntry(const QString& id) const { return m_cache.value(id); }
    bool copyLocked() const { return m_copyLocked; }

    Q_INVOKABLE void selectPreview(int index);
    Q_INVOKABLE void retranslate();
    Q_INVOKABLE void copyText();
    Q_INVOKABLE void addFile();
    Q_INVOKABLE void setViewMode(int mode);
    Q_INVOKABLE void setSourceLanguage(int index);
    Q_INVOKABLE void setTargetLanguage(int index);
    Q_INVOKABLE void back();
    Q_INVOKABLE void close();
    Q_INVOKABLE void requestExport();
    Q_INVOKABLE void closeExportPanel();

signals:
    void changed();
    void exportPanelChanged();
    void toast(const QString& text, int milliseconds);
    void backRequested();
    void closeRequested();

private:
    // A document's thumbnail, from the one decode its bytes get when they
    // come in, and what that decode found the bytes to be.
    struct Pictures
    {
        int thumbState = NoPicture;
        QString thumbUrl;
        // NoPicture without bytes; Decoding while not known (also for a
        // document with no file on disk, which gets no thumbnail); Picture
        // or Undecodable once the thumbnail's decode has said so.
        int bytesState = NoPicture;
    };
    // A picture at full size, held only while it is shown: the selected
    // document's original and translated pictures are decoded when it is
    // shown and let go when another is. Kept for every document, twenty
    // photos would hold about a gigabyte.
    struct ShownPicture
    {
        QString id;
        QString data; // the translated picture's Base64 it was decoded from
        int state = NoPicture;
        QString url;
        quint64 job = 0;
        // The job the pool should still carry out; read there.
        std::shared_ptr<std::atomic<quint64>> wanted = std::make_shared<std::atomic<quint64>>(0);
    };

    void expandFilesToPreviewItems();
    // Reads a picture document's bytes once and has its thumbnail made.
    void loadOriginalImage(const FileItem& file);
    void decodeThumbnail(const FileItem& file);
    // Decodes the shown document's pictures off the window's thread and
    // lets go of those of the document shown before; null: none shown.
    void showOriginal(const FileItem* file);
    void showTranslatedPicture(const FileItem* file);
    void letGo(ShownPicture* shown, const QString& kind);
    void decodeShown(ShownPicture* shown, const QString& kind, std::function<QImage()> decode);
    bool readBytes(const FileItem& file, QByteArray* bytes, QString* error) const;
    void startTranslation();
    void endTranslating();
    void abortTranslation();
    void saveTranslationToCache(const QString& id);
    void showTranslation(const QString& picture, const QString& source, const QString& target);
    void loadTranslationForCurrentFile();
    void refreshPictures();
    void refreshPreviews();
    void showTranslatingToast();
    // Every action but Back and Close is refused while a request runs.
    bool refuseWhileTranslating();
    const FileItem* selectedFile() const;

    QList<FileItem> m_files;
    QList<int> m_previewFiles; // index in m_files of each thumbnail
    PreviewModel* m_previews;
    int m_selectedIndex = -1;
    int m_viewMode = Translation;
    bool m_isTranslating = false;
    QString m_imageFormat = QStringLiteral("png");
    QString m_targetText;
    QString m_translatedImageData;
    QString m_sourceText;
    QHash<QString, TranslationCache> m_cache;
    QHash<QString, QByteArray> m_originalImages;
    QHash<QString, Pictures> m_pictures;
    ShownPicture m_shownOriginal;
    ShownPicture m_shownTranslation;
    quint64 m_jobs = 0;
    bool m_copyLocked = false;
    bool m_exportHintLocked = false;
    int m_sourceLanguage = 0; // "auto"
    int m_targetLanguage = 0; // index in the target list: "zh"
    int m_originalState = NoPicture;
    int m_translatedState = NoPicture;
    QString m_originalUrl;
    QString m_translatedUrl;

    ImageTranslator* m_translator;
    FilePickerService* m_picker;
    ImageStore* m_store;
    AppLocalizations* m_texts;
    QPointer<TranslateCall> m_call;
    QPointer<ExportPanel> m_exportPanel;
};
