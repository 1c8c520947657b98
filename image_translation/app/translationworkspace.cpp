/*
 * Shows one selected document at a time as original and translated picture, and has the
 * ImageTranslator translate it unless a result is cached. Choosing a tile saves the outgoing
 * result, then shows the cached one or starts a request; while m_isTranslating is set, most user
 * actions are refused, so one request runs at a time. The current result lives in three members,
 * those of earlier documents in m_cache under the document id. Pictures are decoded on the thread
 * pool into an ImageStore, and finished decodes and answers meet again in refreshPictures, which
 * publishes states and addresses and emits changed.
 */
#include "image_translation/app/translationworkspace.h"

#include "image_translation/app/appservices.h"
#include "image_translation/app/applocalizations.h"
#include "image_translation/app/exportpanel.h"
#include "image_translation/app/imagestore.h"
#include "image_translation/app/lifetime.h"

#include <QClipboard>
#include <QFutureWatcher>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QtConcurrent>

namespace {

// How long a repeated copy or export hint is ignored, in milliseconds. The matching toast is given
// the same number.
constexpr int kLockMs = 2000;
constexpr int kPictureSide = 4096;
constexpr int kThumbSide = 400;

// Runs `work` on the thread pool and hands its result to `apply` on the
// context's thread, unless the context is gone by then.
template <class Result, class Work, class Apply>
void offThread(QObject* context, Work work, Apply apply)
{
    // The watcher is a child of the context, so destroying the context also drops `apply`. The
    // work itself is not cancelled and may outlive the context: `work` must capture values or
    // shared pointers, never the workspace. `apply` may capture it.
    auto* watcher = new QFutureWatcher<Result>(context);
    // Connected before setFuture, so that even work that ends at once is reported.
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, apply] {
        apply(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(work));
}

} // namespace

// The order matters: "auto" has to stay first, because the target list is this list without its
// first entry and target indexes are shifted by one.
const QList<Language>& Language::all()
{
    static const QList<Language> languages{
        {QStringLiteral("auto"), QStringLiteral("Auto-Detect")},
        {QStringLiteral("zh"), QStringLiteral("简体中文")},
        {QStringLiteral("zh-TW"), QStringLiteral("繁体中文（台湾）")},
        {QStringLiteral("zh-HK"), QStringLiteral("繁体中文（香港）")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("th"), QStringLiteral("ภาษาไทย")},
        {QStringLiteral("vi"), QStringLiteral("Tiếng Việt")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("id"), QStringLiteral("Bahasa Indonesia")},
        {QStringLiteral("ms"), QStringLiteral("Bahasa Melayu")},
        {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
    };
    return languages;
}

// Gives the code to send as target: "fr" stays "fr", while "auto", which is no language to
// translate into, and unlisted codes become "zh".
QString Language::convertLanguageCode(const QString& code)
{
    for (const Language& l : all()) {
        if (l.code == code && code != QLatin1String("auto"))
            return code;
    }
    return QStringLiteral("zh");
}

int PreviewModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows.at(index.row());
    switch (role) {
    case NumberRole:
        return index.row() + 1;
    case NameRole:
        return r.name;
    case SelectedRole:
        // Derived rather than stored in the row, so a new selection changes this role in two rows
        // at once; update() therefore announces the whole range.
        return index.row() == m_selected;
    case TranslatedRole:
        return r.translated;
    case ThumbRole:
        return r.thumbUrl;
    case ThumbStateRole:
        return r.thumbState;
    default:
        return {};
    }
}

QHash<int, QByteArray> PreviewModel::roleNames() const
{
    return {{NumberRole, "number"},       {NameRole, "name"},   {SelectedRole, "selected"},
            {TranslatedRole, "translated"}, {ThumbRole, "thumb"}, {ThumbStateRole, "thumbState"}};
}

void PreviewModel::setRows(const QList<Row>& rows, int selected)
{
    beginResetModel();
    m_rows = rows;
    m_selected = selected;
    endResetModel();
}

// Keeps the views' delegates when only states changed. The same number of rows is taken to mean
// the same documents in the same order; another number resets the model.
void PreviewModel::update(const QList<Row>& rows, int selected)
{
    if (rows.size() != m_rows.size()) {
        setRows(rows, selected);
        return;
    }
    m_rows = rows;
    m_selected = selected;
    // An empty model has no last row to name in the signal.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(m_rows.size() - 1));
}

TranslationWorkspace::TranslationWorkspace(const QList<FileItem>& files, ImageTranslator* translator,
                                           FilePickerService* picker, ImageStore* store, AppLocalizations* texts,
                                           QObject* parent)
    : QObject(parent)
    , m_files(files)
    , m_previews(new PreviewModel(this))
    , m_translator(translator)
    , m_picker(picker)
    , m_store(store)
    , m_texts(texts)
{
    // Opening selects nothing and sends nothing: the user picks the first.
    for (const FileItem& file : m_files)
        loadOriginalImage(file);
    // Runs after the loads above, so the first rows already carry the thumbnail states these have
    // set.
    expandFilesToPreviewItems();
    refreshPictures();
}

TranslationWorkspace::~TranslationWorkspace()
{
    // A reply that comes after the screen is gone is dropped, and so is a
    // picture still waiting for its decode.
    abortTranslation();
    // Zero stands for no job, so queued decodes skip their work. The counter is shared with the
    // pool threads and stays valid for them after the workspace is gone.
    m_shownOriginal.wanted->store(0);
    m_shownTranslation.wanted->store(0);
    // Entries are removed by name whether or not they were ever inserted. The store is used here
    // and so must outlive the workspace.
    for (const FileItem& file : m_files) {
        m_store->remove(QStringLiteral("original/") + file.id);
        m_store->remove(QStringLiteral("thumb/") + file.id);
        m_store->remove(QStringLiteral("translated/") + file.id);
    }
}

QObject* TranslationWorkspace::previews() const
{
    return m_previews;
}

int TranslationWorkspace::previewCount() const
{
    return m_previewFiles.size();
}

QObject* TranslationWorkspace::exportPanel() const
{
    return m_exportPanel.data();
}

QStringList TranslationWorkspace::sourceLanguageNames() const
{
    QStringList names;
    for (const Language& l : Language::all())
        names << l.name;
    return names;
}

QStringList TranslationWorkspace::targetLanguageNames() const
{
    return sourceLanguageNames().mid(1);
}

// m_targetLanguage counts without "auto": 0 is entry 1, "zh", and 3 is entry 4, "en".
QString TranslationWorkspace::targetLanguageCode() const
{
    return Language::all().at(m_targetLanguage + 1).code;
}

// Goes through two indexes: the selection counts tiles, and m_previewFiles maps a tile to its
// place in m_files. If only the second and third of three documents are pictures, the map is {1,
// 2} and tile 1 is m_files[2]. Null without a selection. The pointer leads into m_files, so do not
// keep it across an append.
const FileItem* TranslationWorkspace::selectedFile() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_previewFiles.size())
        return nullptr;
    return &m_files.at(m_previewFiles.at(m_selectedIndex));
}

void TranslationWorkspace::expandFilesToPreviewItems()
{
    m_previewFiles.clear();
    QList<PreviewModel::Row> rows;
    for (int i = 0; i < m_files.size(); ++i) {
        const FileItem& file = m_files.at(i);
        if (!FileItem::isSupportedImage(file.name))
            continue;
        m_previewFiles.append(i);
        PreviewModel::Row row;
        row.id = file.id;
        row.name = file.name;
        rows.append(row);
    }
    // The rows must be in the model first, because refreshPreviews starts from the rows it finds
    // there.
    m_previews->setRows(rows, m_selectedIndex);
    refreshPreviews();
}

void TranslationWorkspace::decodeThumbnail(const FileItem& file)
{
    // Once per document; again only for bytes that were not there before.
    if (m_pictures.value(file.id).bytesState != NoPicture)
        return;
    const QByteArray bytes = m_originalImages.value(file.id);
    // The tile shows the file on disk; a document without one gets the
    // picture icon, and so no thumbnail.
    const bool hasFile = !file.path.isEmpty() && QFileInfo(file.path).isFile();
    Pictures& pictures = m_pictures[file.id];
    // bytesState stays NoPicture here, which lets a later call try again once bytes have been
    // read.
    if (bytes.isEmpty()) {
        pictures.thumbState = hasFile ? Undecodable : NoPicture;
        return;
    }
    // Set before the return below, so that a document without a file is not examined again either.
    pictures.bytesState = Decoding;
    pictures.thumbState = hasFile ? Decoding : NoPicture;
    if (!hasFile)
        return;
    // The id is copied because `file` may be gone when the thumbnail arrives: addFile passes a
    // local item.
    const QString id = file.id;
    offThread<QImage>(
        this, [bytes] { return ImageStore::decode(bytes, kThumbSide); },
        [this, id](const QImage& thumb) {
            Pictures& p = m_pictures[id];
            // A failure is recorded for the bytes too, which spares showOriginal a second, larger
            // decode of the same data.
            p.bytesState = p.thumbState = thumb.isNull() ? Undecodable : Picture;
            if (!thumb.isNull())
                p.thumbUrl = m_store->insert(QStringLiteral("thumb/") + id, thumb);
            refreshPictures();
        });
}

// Empties a slot before it is used for something else. Must run while shown->id still names the
// old document, since the store entry is found by it. Clearing `job` makes a late result be
// ignored on this thread; clearing `wanted` makes a queued decode skip its work on the pool.
void TranslationWorkspace::letGo(ShownPicture* shown, const QString& kind)
{
    if (!shown->id.isEmpty())
        m_store->remove(kind + shown->id);
    shown->id.clear();
    shown->data.clear();
    shown->state = NoPicture;
    shown->url.clear();
    shown->job = 0;
    shown->wanted->store(0);
}

void TranslationWorkspace::decodeShown(ShownPicture* shown, const QString& kind, std::function<QImage()> decode)
{
    shown->state = Decoding;
    // Both slots draw from one counter, so a number is not given out twice.
    const quint64 job = shown->job = ++m_jobs;
    shown->wanted->store(job);
    // The worker holds its own reference, as it may still run when the workspace has been
    // destroyed.
    const std::shared_ptr<std::atomic<quint64>> wanted = shown->wanted;
    const QString id = shown->id;
    // A decode no longer wanted when its turn comes is skipped, and one that
    // ran meanwhile is dropped: going quickly through many documents decodes
    // only what the last one shows.
    offThread<QImage>(
        this, [wanted, job, decode] { return wanted->load() == job ? decode() : QImage(); },
        [this, shown, kind, id, job](const QImage& picture) {
            // Tells a skipped decode from a failed one, as both give a null image. Say job 7 waits
            // for document A when B is chosen: the slot moves to job 8, job 7 returns an empty
            // image without decoding, and 8 != 7 drops it here instead of marking B undecodable.
            if (shown->job != job)
                return;
            shown->state = picture.isNull() ? Undecodable : Picture;
            if (!picture.isNull())
                shown->url = m_store->insert(kind + id, picture);
            refreshPictures();
        });
}

void TranslationWorkspace::showOriginal(const FileItem* file)
{
    const QString kind = QStringLiteral("original/");
    ShownPicture& shown = m_shownOriginal;
    // Shown already, or on its way; without bytes only until they come.
    if (file && shown.id == file->id && (shown.state != NoPicture || !m_originalImages.contains(file->id)))
        return;
    letGo(&shown, kind);
    if (!file)
        return;
    shown.id = file->id;
    const QByteArray bytes = m_originalImages.value(file->id);
    // The id stays set with NoPicture, so further calls return early until m_originalImages has an
    // entry for it.
    if (bytes.isEmpty())
        return;
    if (m_pictures.value(file->id).bytesState == Undecodable) {
        shown.state = Undecodable;
        return;
    }
    decodeShown(&shown, kind, [bytes] { return ImageStore::decode(bytes, kPictureSide); });
}

void TranslationWorkspace::showTranslatedPicture(const FileItem* file)
{
    const QString kind = QStringLiteral("translated/");
    ShownPicture& shown = m_shownTranslation;
    // The id alone is not enough: translating a document again gives a new picture under the same
    // id.
    if (file && shown.id == file->id && shown.data == m_translatedImageData && !shown.data.isEmpty())
        return;
    letGo(&shown, kind);
    if (!file || m_translatedImageData.isEmpty())
        return;
    shown.id = file->id;
    shown.data = m_translatedImageData;
    const QString data = m_translatedImageData;
    // Removing the prefix and decoding the Base64 also happen on the pool, since the text can be
    // large.
    decodeShown(&shown, kind, [data] {
        // A leading data-URL prefix is not part of the picture.
        const QString base64 = TencentTranslateService::cleanBase64(data);
        return ImageStore::decode(QByteArray::fromBase64(base64.toLatin1()), kPictureSide);
    });
}

// Bytes held in memory win over the path. True means no error was met, not that there are bytes:
// an empty file succeeds with an empty array.
bool TranslationWorkspace::readBytes(const FileItem& file, QByteArray* bytes, QString* error) const
{
    if (file.hasBytes) {
        *bytes = file.bytes;
        return true;
    }
    if (file.path.isEmpty()) {
        *error = QStringLiteral("the document has neither bytes nor a path");
        return false;
    }
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    *bytes = f.readAll();
    return true;
}

void TranslationWorkspace::loadOriginalImage(const FileItem& file)
{
    // Only pictures are ever shown.
    if (!FileItem::isSupportedImage(file.name) || m_originalImages.contains(file.id))
        return;
    QByteArray bytes;
    QString error;
    // A failed or empty read leaves no entry, so selecting the document later reads it again.
    if (readBytes(file, &bytes, &error) && !bytes.isEmpty())
        m_originalImages.insert(file.id, bytes);
    // Called without bytes as well, to give the tile a state: Undecodable if the file exists,
    // otherwise NoPicture.
    decodeThumbnail(file);
}

void TranslationWorkspace::showTranslatingToast()
{
    emit toast(m_texts->t(QStringLiteral("translating")), 1000);
}

// True tells the caller to stop. It shows a toast as a side effect, so the language setters ask it
// only after ruling out choices that change nothing.
bool TranslationWorkspace::refuseWhileTranslating()
{
    if (!m_isTranslating)
        return false;
    showTranslatingToast();
    return true;
}

void TranslationWorkspace::selectPreview(int index)
{
    if (refuseWhileTranslating() || index < 0 || index >= m_previewFiles.size())
        return;
    // Must come before the index moves: the result members still belong to the outgoing document
    // and would otherwise be stored under the new one.
    if (const FileItem* current = selectedFile())
        saveTranslationToCache(current->id);
    m_selectedIndex = index;
    const FileItem& file = *selectedFile();
    loadOriginalImage(file);
    const auto entry = m_cache.constFind(file.id);
    // The flag counts, not the mere entry: the save above also creates entries for documents that
    // have no translation.
    if (entry == m_cache.cend() || !entry->isTranslated) {
        m_translatedImageData.clear();
        m_targetText.clear();
        startTranslation();
    } else {
        showTranslation(entry->translatedImageData, entry->sourceText, entry->targetText);
        m_viewMode = Translation;
    }
    // Does nothing while the new request runs. If none could be started, it brings the members in
    // line with the cache.
    loadTranslationForCurrentFile();
    refreshPictures();
}

void TranslationWorkspace::startTranslation()
{
    const FileItem* file = selectedFile();
    if (!file)
        return;
    const auto entry = m_cache.constFind(file->id);
    // A cached result ends the call here, which is why retranslate removes the entry before coming
    // this way.
    if (entry != m_cache.cend() && entry->isTranslated) {
        showTranslation(entry->translatedImageData, entry->sourceText, entry->targetText);
        m_viewMode = Translation;
        return;
    }
    if (!FileItem::isSupportedImage(file->name)) {
        m_isTranslating = false;
        return;
    }
    // No signal is sent from here: selectPreview and retranslate both finish with refreshPictures,
    // which makes the new state known.
    m_isTranslating = true;
    m_imageFormat = FileItem::imageFormatOf(file->name);
    QByteArray bytes;
    QString error;
    if (!readBytes(*file, &bytes, &error)) {
        qWarning().noquote() << "Translation error: " + error;
        m_isTranslating = false;
        return;
    }
    const QString image = QStringLiteral("data:image/") + m_imageFormat + QStringLiteral(";base64,")
                          + QString::fromLatin1(bytes.toBase64());
    // Copied for the handler, which runs later and must not rely on a pointer into m_files.
    const QString documentId = file->id;
    // The handlers are connected only after this returns, so a translator must report later and
    // not from within sendImageTranslate; a report made there would be lost and leave
    // m_isTranslating set.
    TranslateCall* call = m_translator->sendImageTranslate(image, Language::convertLanguageCode(targetLanguageCode()));
    call->setParent(this);
    m_call = call;
    connect(call, &TranslateCall::finished, this, [this, call, documentId](const TranslateResult& result) {
        // The slot runs inside the call's own signal, so the call may not be deleted directly.
        call->deleteLater();
        m_call = nullptr;
        m_isTranslating = false;
        showTranslation(result.data, result.sourceText, result.targetText);
        m_viewMode = Translation;
        // Stores what showTranslation has just put into the members, so the order counts. The
        // selection cannot have moved meanwhile, because selectPreview refuses during a request.
        saveTranslationToCache(documentId);
        refreshPictures();
    });
    connect(call, &TranslateCall::failed, this, [this, call](const QString& message) {
        // Deletion waits for the event loop, so timedOut() can still be asked below.
        call->deleteLater();
        m_call = nullptr;
        qWarning().noquote() << "Translation error: " + message;
        // Other failures leave only the invitation to translate again; a
        // service that never answered is worth saying so.
        if (call->timedOut())
            emit toast(m_texts->t(QStringLiteral("translationTimedOut")), 3000);
        endTranslating();
    });
}

void TranslationWorkspace::endTranslating()
{
    m_isTranslating = false;
    refreshPictures();
}

// Leaves the views unnotified; the callers are leaving the screen. Does no harm when nothing is in
// flight.
void TranslationWorkspace::abortTranslation()
{
    if (m_call) {
        TranslateCall* call = m_call;
        m_call = nullptr;
        // Disconnected before the abort, so that nothing it sets off can reach the handlers above.
        call->disconnect(this);
        call->abort();
        call->deleteLater();
    }
    m_isTranslating = false;
}

void TranslationWorkspace::saveTranslationToCache(const QString& id)
{
    TranslationCache& entry = m_cache[id];
    entry.translatedImageData = m_translatedImageData;
    entry.sourceText = m_sourceText;
    entry.targetText = m_targetText;
    // Only a picture counts as a translation. An answer with text alone is stored but requested
    // again at the next selection.
    entry.isTranslated = !m_translatedImageData.isEmpty();
}

// Only sets the members; the display follows with the next refreshPictures.
void TranslationWorkspace::showTranslation(const QString& picture, const QString& source, const QString& target)
{
    m_translatedImageData = picture;
    m_sourceText = source;
    m_targetText = target;
}

void TranslationWorkspace::loadTranslationForCurrentFile()
{
    const FileItem* file = selectedFile();
    if (!file || m_isTranslating)
        return;
    const auto entry = m_cache.constFind(file->id);
    if (entry != m_cache.cend()) {
        if (m_translatedImageData != entry->translatedImageData || m_targetText != entry->targetText)
            showTranslation(entry->translatedImageData, entry->sourceText, entry->targetText);
    } else if (!m_translatedImageData.isEmpty() || !m_targetText.isEmpty()) {
        showTranslation(QString(), QString(), QString());
    }
}

// To be called after any change to the selection, the result or a decode. The slots are updated
// first, because the states and addresses copied below come from them. Repeated calls are cheap,
// as a slot already showing the right picture is left alone.
void TranslationWorkspace::refreshPictures()
{
    const FileItem* file = selectedFile();
    showOriginal(file);
    showTranslatedPicture(file);
    m_originalState = m_shownOriginal.state;
    m_originalUrl = m_shownOriginal.url;
    m_translatedState = m_shownTranslation.state;
    m_translatedUrl = m_shownTranslation.url;
    refreshPreviews();
    emit changed();
}

void TranslationWorkspace::refreshPreviews()
{
    // Works on a copy of the model's rows: id and name are kept, the rest is filled in anew.
    // Looking up with value() adds no entries for unknown documents.
    QList<PreviewModel::Row> rows = m_previews->rows();
    for (PreviewModel::Row& row : rows) {
        const Pictures pictures = m_pictures.value(row.id);
        row.thumbState = pictures.thumbState;
        row.thumbUrl = pictures.thumbUrl;
        row.translated = m_cache.value(row.id).isTranslated;
    }
    m_previews->update(rows, m_selectedIndex);
}

void TranslationWorkspace::retranslate()
{
    if (refuseWhileTranslating())
        return;
    // The old result is dropped from members and cache before the request, so it does not come
    // back if the request fails.
    showTranslation(QString(), QString(), QString());
    if (const FileItem* file = selectedFile())
        m_cache.remove(file->id);
    startTranslation();
    refreshPictures();
}

void TranslationWorkspace::copyText()
{
    if (m_copyLocked || m_targetText.isEmpty())
        return;
    m_copyLocked = true;
    QGuiApplication::clipboard()->setText(m_targetText);
    emit toast(m_texts->t(QStringLiteral("copiedToClipboard")), kLockMs);
    // Bound to the workspace, so the timer does not fire into a destroyed object.
    QTimer::singleShot(kLockMs, this, [this] { m_copyLocked = false; });
}

void TranslationWorkspace::addFile()
{
    if (refuseWhileTranslating())
        return;
    bool failed = false;
    const std::optional<FileItem> file = FileItem::pickImage(m_picker, &failed);
    if (failed)
        emit toast(m_texts->t(QStringLiteral("failedToPickFile")), 4000);
    // No file without a failure ends silently.
    if (!file)
        return;
    loadOriginalImage(*file);
    m_files.append(*file);
    // The new document is last, so existing tiles keep their positions and the selection stays
    // right. Nothing is sent until its tile is chosen.
    expandFilesToPreviewItems();
    refreshPictures();
}

void TranslationWorkspace::setViewMode(int mode)
{
    if (refuseWhileTranslating() || mode < Original || mode > Comparison)
        return;
    m_viewMode = mode;
    emit changed();
}

void TranslationWorkspace::setSourceLanguage(int index)
{
    if (index == m_sourceLanguage || index < 0 || index >= Language::all().size())
        return;
    if (refuseWhileTranslating()) {
        emit changed(); // puts the drop-down back
        return;
    }
    m_sourceLanguage = index;
    emit changed();
}

void TranslationWorkspace::setTargetLanguage(int index)
{
    // One fewer than the full list, as "auto" is no target: with 19 entries the valid indexes are
    // 0 to 17. Results already cached are kept, and the new language applies from the next
    // request.
    if (index == m_targetLanguage || index < 0 || index >= Language::all().size() - 1)
        return;
    if (refuseWhileTranslating()) {
        emit changed();
        return;
    }
    m_targetLanguage = index;
    emit changed();
}

void TranslationWorkspace::back()
{
    // Back and Close stay usable while a request runs (it is given up), so a
    // stalled service never traps the user in the workspace.
    abortTranslation();
    emit backRequested();
}

void TranslationWorkspace::close()
{
    abortTranslation();
    emit closeRequested();
}

void TranslationWorkspace::requestExport()
{
    if (refuseWhileTranslating())
        return;
    if (!m_translatedImageData.isEmpty()) {
        const FileItem* file = selectedFile();
        // The previous panel is let go before the pointer is overwritten, so that repeated exports
        // do not pile up panels.
        releaseLater(m_exportPanel);
        m_exportPanel = new ExportPanel(m_translatedImageData, m_sourceText, m_targetText,
                                        file ? file->name : QStringLiteral("image"), m_texts, m_picker, this);
        connect(m_exportPanel, &ExportPanel::closed, this, &TranslationWorkspace::closeExportPanel);
        emit exportPanelChanged();
        return;
    }
    if (m_exportHintLocked)
        return;
    m_exportHintLocked = true;
    emit toast(m_texts->t(QStringLiteral("noTranslationToExport")), kLockMs);
    QTimer::singleShot(kLockMs, this, [this] { m_exportHintLocked = false; });
}

void TranslationWorkspace::closeExportPanel()
{
    // The signal is sent only when releaseLater reports true, so a repeated close need not notify
    // again.
    if (releaseLater(m_exportPanel))
        emit exportPanelChanged();
}
