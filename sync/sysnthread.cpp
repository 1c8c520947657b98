// The pull pass: stage bookkeeping, the watch loop that ends a pass, and the
// reply handler that turns each pull reply into records for its writer.
#include "sync/sysnthread.h"

#include "core/helper.h"
#include "core/loghelper.h"
#include "sync/envelopereader.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QVector>

namespace {

// Endpoints in the order they are looked for in a reply's URL.
const char* const kStagePaths[] = {
    "dataSync/pullToolInfo",   "dataSync/pullFolderInfo", "dataSync/pullFileInfo",
    "dataSync/pullRecentInfo", "dataSync/pullRecycleInfo", "dataSync/pullSignInfo",
};
const char* const kStageLabels[] = {
    "pullToolInfo", "pullFolderInfo", "pullFileInfo", "pullRecentInfo", "pullRecycleInfo", "pullSignInfo",
};
const char* const kUserInfoPath = "user/queryUserInfo";
const char* const kFileUrlListPath = "file/getFileUrlList";

constexpr quint64 kRunning = 1;

// Members of the wrong JSON type read as 0 or as empty text.
int number(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? int(qint64(v.toDouble())) : 0;
}

QString numberText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return QString::number(v.isDouble() ? qint64(v.toDouble()) : 0);
}

QString text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

VToolItemData toolRecord(const QJsonObject& o)
{
    VToolItemData t;
    t.id = number(o, "id");
    t.toolName = text(o, "toolName");
    t.toolDesc = text(o, "toolDesc");
    t.toolImageBase = text(o, "toolImageBase").toLatin1();
    t.toolType = number(o, "toolType");
    t.sort = number(o, "sort");
    t.status = number(o, "status");
    return t;
}

FolderData folderRecord(const QJsonObject& o)
{
    FolderData f;
    f.id = text(o, "localFolderId");
    f.folderName = text(o, "folderName");
    f.parentId = text(o, "localParentId");
    f.status = number(o, "status");
    f.createDate = text(o, "createDate");
    f.cloudFolderId = numberText(o, "cloudFolderId");
    return f;
}

FileData fileRecord(const QJsonObject& o)
{
    FileData f;
    f.fileId = numberText(o, "localFileId");
    f.cloudFileId = numberText(o, "cloudFileId");
    f.folderId = text(o, "localFolderId");
    f.fileName = text(o, "fileName");
    f.fileSize = text(o, "fileSize");
    f.createDate = text(o, "createDate");
    f.fileSuffix = text(o, "fileSuffix");
    f.filePath = text(o, "filePath");
    f.status = number(o, "status");
    f.syncFlag = f.filePath.startsWith(QLatin1String("https://")) ? 3 : 0;
    return f;
}

// The row stores the thumbnail as Latin-1 text: a character beyond Latin-1
// reads as "?", as the stored row has always had it.
QString thumbnailText(const QJsonObject& o)
{
    const QString t = text(o, "fileThumbBase");
    for (const QChar c : t) {
        if (c.unicode() > 0xff)
            return QString::fromLatin1(t.toLatin1());
    }
    return t;
}

RencentInfo recentRecord(const QJsonObject& o)
{
    RencentInfo r;
    r.cloudFileId = number(o, "cloudFileId");
    r.status = number(o, "status");
    r.createDate = text(o, "createDate");
    r.cloudRecentFileId = number(o, "cloudRecentFileId");
    return r;
}

DeleteInfo recycleRecord(const QJsonObject& o)
{
    DeleteInfo d;
    d.folderId = text(o, "localFolderId");
    d.cloudFileId = number(o, "cloudFileId");
    d.type = number(o, "type");
    d.status = number(o, "status");
    d.createDate = text(o, "createDate");
    d.cloudDeleteFileId = number(o, "cloudDeleteFileId");
    return d;
}

SignInfo signRecord(const QJsonObject& o)
{
    SignInfo s;
    s.cloudSignId = number(o, "cloudSignId");
    s.signImagePath = text(o, "signImagePath");
    s.status = number(o, "status");
    s.createDate = text(o, "createDate");
    return s;
}

// Where a thumbnail's text lies in the answer: Base64 is plain ASCII, so
// its text is the very bytes of the answer, found in its element. Any other
// text is read again from its element when it is needed.
SysnThread::TextAt locateThumbnail(const QJsonObject& o, const EnvelopeReader::Element& element)
{
    SysnThread::TextAt at;
    const QString t = thumbnailText(o);
    if (t.isEmpty())
        return at;
    bool ascii = true;
    for (const QChar c : t)
        ascii = ascii && c.unicode() < 0x80;
    const int found = ascii ? element.bytes.indexOf(t.toLatin1()) : -1;
    if (found >= 0) {
        at.offset = element.offset + found;
        at.length = t.size();
    } else {
        at.offset = element.offset;
        at.length = element.bytes.size();
        at.plain = false;
    }
    return at;
}

} // namespace

SysnThread::Answer SysnThread::readAnswer(int kind, QIODevice* source, const std::atomic<bool>* cancel)
{
    Answer answer;
    EnvelopeReader reader(source);
    answer.outcome = reader.read(
        [&answer, kind](const QJsonObject& o, const EnvelopeReader::Element& element) {
            switch (kind) {
            case ToolStage:
                answer.tools.append(toolRecord(o));
                break;
            case FolderStage:
                answer.folders.append(folderRecord(o));
                break;
            case FileStage:
                answer.files.append(fileRecord(o));
                answer.thumbnails.append(locateThumbnail(o, element));
                break;
            case RecentStage:
                answer.recents.append(recentRecord(o));
                break;
            case RecycleStage:
                answer.deletes.append(recycleRecord(o));
                break;
            case SignStage:
                answer.signs.append(signRecord(o));
                break;
            default: // the file addresses
                answer.urlIds << number(o, "cloudFileId");
                answer.urlPaths << text(o, "filePath");
                break;
            }
        },
        cancel);
    answer.message = reader.message();
    answer.reason = reader.reason();
    return answer;
}

QString SysnThread::thumbnailAt(QIODevice* source, const TextAt& at)
{
    if (at.length <= 0)
        return QString();
    const QByteArray bytes = EnvelopeReader::bytesAt(source, at.offset, at.length);
    if (at.plain)
        return QString::fromLatin1(bytes);
    const QJsonDocument element = QJsonDocument::fromJson(bytes);
    return thumbnailText(element.object());
}

SysnThread::SysnThread()
    : QThread(nullptr)
{
    for (int i = 0; i < StageCount; ++i) {
        m_pending[i] = 0;
        m_stageDone[i] = false;
    }
    m_helper = Helper::getInstance();
    connect(m_helper, &Helper::signalExternalHttpData, this, &SysnThread::slotExternalHttpData, Qt::QueuedConnection);
    connect(m_helper, &Helper::signalExternalHttpFile, this, &SysnThread::slotExternalHttpFile, Qt::QueuedConnection);
    connect(m_helper, &Helper::signalExternalHttpConnect, this, &SysnThread::slotExternalHttpConnect);

    const DataBaseInfo* info = Helper::getCurrectDataBaseInfo();
    m_sql.init(info->connectName + QStringLiteral("_sysn_") + QString::number(quintptr(this)), info->databaseName,
               info->hostName, info->port, info->userName, info->password, info->driverType);
}

SysnThread::~SysnThread()
{
    if (m_readCancel)
        m_readCancel->store(true);
    stop();
    wait();
    // Closed here, on the thread that opened it and ran every statement.
    m_sql.close();
}

void SysnThread::stop()
{
    m_stopRequest = true;
    m_pace.nudge();
}

void SysnThread::setStart()
{
    for (int i = 0; i < StageCount; ++i) {
        m_pending[i] = 0;
        m_stageDone[i] = false;
    }
    // A new generation: a watch loop that judged the old pass complete can no
    // longer end this one.
    m_state = ((m_state.load() >> 1) + 1) << 1 | kRunning;
    m_pace.nudge();
}

void SysnThread::setDefault()
{
    m_state = ((m_state.load() >> 1) + 1) << 1;
    for (int i = 0; i < StageCount; ++i) {
        m_pending[i] = 0;
        m_stageDone[i] = true;
    }
}

int SysnThread::getSysnState() const
{
    return int(m_state.load() & kRunning);
}

bool SysnThread::passRunning() const
{
    return getSysnState() == 1;
}

void SysnThread::recordDone(Stage stage)
{
    if (!passRunning())
        return;
    // Never below 0: a writer called outside the reply handler during a pass
    // must not leave the pass waiting for records that were never counted.
    int n = m_pending[stage].load();
    while (n > 0 && !m_pending[stage].compare_exchange_weak(n, n - 1)) {
    }
}

void SysnThread::run()
{
    while (!m_stopRequest) {
        quint64 state = m_state.load();
        if (state & kRunning) {
            bool complete = true;
            for (int i = 0; i < StageCount && complete; ++i)
                complete = m_stageDone[i].load() && m_pending[i].load() == 0;
            if (complete && m_state.compare_exchange_strong(state, state & ~kRunning))
                emit signalSysnEnd();
        }
        m_pace.rest(!(m_state.load() & kRunning));
    }
}

void SysnThread::slotExternalHttpConnect(bool state)
{
    if (state)
        return;
    // Only a pass that was running ends. Announcing an end while idle would
    // run the owner's continuation again, which sends a request, which fails
    // again while offline: a round that never stops.
    quint64 current = m_state.load();
    while (current & kRunning) {
        if (m_state.compare_exchange_weak(current, current & ~kRunning)) {
            emit signalSysnEnd();
            return;
        }
    }
}

void SysnThread::slotExternalHttp(QString url, int code, QString reply)
{
    slotExternalHttpData(url, code, reply.toUtf8());
}

void SysnThread::slotExternalHttpData(QString url, int code, QByteArray reply)
{
    Reply r;
    r.url = url;
    r.code = code;
    r.body = reply;
    m_waiting.append(r);
    handleWaiting();
}

void SysnThread::slotExternalHttpFile(QString url, int code, ReplyFile reply)
{
    Reply r;
    r.url = url;
    r.code = code;
    r.file = reply;
    m_waiting.append(r);
    handleWaiting();
}

// The signature writer waits for its downloads in a local event loop, in
// which further replies may be delivered, and an answer in a file is read
// on a worker thread. Replies wait their turn, so that writers never run
// inside one another and answers are written in the order they came.
void SysnThread::handleWaiting()
{
    if (m_handling)
        return;
    m_handling = true;
    while (!m_waiting.isEmpty()) {
        if (!handleReply(m_waiting.takeFirst()))
            return; // read elsewhere: the rest waits for it (answerRead)
    }
    m_handling = false;
}

int SysnThread::kindOf(const QString& url)
{
    for (int stage = 0; stage < StageCount; ++stage) {
        if (url.contains(QLatin1String(kStagePaths[stage])))
            return stage;
    }
    if (url.contains(QLatin1String(kUserInfoPath)))
        return -1; // the main window's
    if (url.contains(QLatin1String(kFileUrlListPath)))
        return kFileUrls;
    return -1;
}

bool SysnThread::handleReply(const Reply& reply)
{
    const int kind = kindOf(reply.url);
    if (kind < 0 || (kind == kFileUrls && reply.code != 200))
        return true;
    Answer answer;
    if (reply.code != 200) {
        answer.outcome = EnvelopeReader::Outcome::Failed;
    } else if (reply.file) {
        readElsewhere(kind, reply);
        return false;
    } else {
        QBuffer body;
        body.setData(reply.body);
        body.open(QIODevice::ReadOnly);
        answer = readAnswer(kind, &body);
    }
    writeAnswer(kind, reply, answer, true);
    return true;
}

// Hundreds of megabytes are read off the window's thread: only the writer,
// with its database, runs here.
void SysnThread::readElsewhere(int kind, const Reply& reply)
{
    m_reading = reply;
    m_readCancel = std::make_shared<std::atomic<bool>>(false);
    const auto cancel = m_readCancel;
    const QString path = reply.file->fileName();
    const quint64 state = m_state.load();
    auto* relay = new QObject; // on this thread, until the answer is handed back
    QPointer<SysnThread> self(this);
    QThreadPool::globalInstance()->start([relay, self, cancel, path, kind, state] {
        QFile file(path);
        Answer answer;
        if (file.open(QIODevice::ReadOnly)) {
            answer = readAnswer(kind, &file, cancel.get());
        } else {
            QXLOG_ERROR("SysnThread: the reply kept in %s cannot be read: %s", path.toUtf8().constData(),
                        file.errorString().toUtf8().constData());
            answer.outcome = EnvelopeReader::Outcome::Failed;
        }
        QMetaObject::invokeMethod(
            relay,
            [relay, self, answer, kind, state] {
                relay->deleteLater();
                if (self)
                    self->answerRead(kind, answer, state);
            },
            Qt::QueuedConnection);
    });
}

void SysnThread::answerRead(int kind, const Answer& answer, quint64 state)
{
    const Reply reply = m_reading;
    m_reading = Reply();
    m_readCancel.reset();
    // An answer belongs to the pass that was running when it arrived: a pass
    // begun (or ended) meanwhile is not moved on by it.
    writeAnswer(kind, reply, answer, m_state.load() == state);
    m_handling = false;
    handleWaiting();
}

void SysnThread::writeAnswer(int kind, const Reply& reply, const Answer& answer, bool samePass)
{
    const char* label = kind == kFileUrls ? "getFileUrlList" : kStageLabels[kind];
    const bool answered = answer.outcome == EnvelopeReader::Outcome::Data;
    if (answer.outcome == EnvelopeReader::Outcome::Refused)
        QXLOG_ERROR("%s ServerError:%s", label, answer.message.toUtf8().constData());
    if (answer.outcome == EnvelopeReader::Outcome::TooLarge) {
        QXLOG_ERROR("%s not read: %s", label, answer.reason.toUtf8().constData());
        emit signalSysnAnswerUnreadable(answer.reason);
    }
    if (kind == kFileUrls) {
        if (answered)
            Update_File(answer.urlIds, answer.urlPaths);
        return;
    }

    const Stage stage = Stage(kind);
    const bool running = samePass && passRunning();
    if (answered) {
        auto count = [&](int n) {
            if (running)
                m_pending[stage] += n;
        };
        switch (stage) {
        case ToolStage:
            count(answer.tools.size());
            Insert_ToolManager(answer.tools);
            break;
        case FolderStage:
            count(answer.folders.size());
            Insert_Folder(answer.folders);
            break;
        case FileStage: {
            count(answer.files.size());
            std::unique_ptr<QIODevice> body = openBody(reply);
            insertFiles(answer.files,
                        [&](int i) { return body ? thumbnailAt(body.get(), answer.thumbnails.value(i)) : QString(); });
            break;
        }
        case RecentStage:
            count(answer.recents.size());
            Insert_Rectent(answer.recents);
            break;
        case RecycleStage:
            count(answer.deletes.size());
            Insert_Delete(answer.deletes);
            break;
        case SignStage:
            count(answer.signs.size());
            Insert_Sign(answer.signs);
            break;
        case StageCount:
            break;
        }
    }

    if (!running || !passRunning())
        return;
    if (!answered)
        emit signalSysnStageFailed();
    m_stageDone[stage] = true;
    m_pace.nudge();
    switch (stage) {
    case ToolStage:
        emit signalSysnToolManagerEnd();
        break;
    case FolderStage:
        emit signalSysnFolderEnd();
        break;
    case FileStage:
        emit signalSysnFileEnd();
        break;
    case RecentStage:
        emit signalSysnRectentEnd();
        break;
    case RecycleStage:
        emit signalSysnDeleteEnd();
        break;
    case SignStage:
        emit signalSysnSignEnd();
        break;
    case StageCount:
        break;
    }
}

std::unique_ptr<QIODevice> SysnThread::openBody(const Reply& reply)
{
    std::unique_ptr<QIODevice> device;
    if (reply.file) {
        device = std::make_unique<QFile>(reply.file->fileName());
    } else {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(reply.body);
        device = std::move(buffer);
    }
    if (!device->open(QIODevice::ReadOnly))
        return nullptr;
    return device;
}

bool SysnThread::ready(const char* writer)
{
    if (QThread::currentThread() != thread()) {
        // A connection belongs to the thread that opened it.
        QXLOG_ERROR("SysnThread::%s: called outside the thread that owns the connection", writer);
        return false;
    }
    if (!m_opened || !m_sql.getSqlDatabase()->isOpen()) {
        if (!m_sql.open()) {
            QXLOG_ERROR("SysnThread::run: failed to open database: %s", m_sql.errorMessage().toUtf8().constData());
            return false;
        }
        m_opened = true;
    }
    return true;
}

bool SysnThread::endWrite(const char* format)
{
    if (m_sql.commit())
        return true;
    LogHelper::log(LogHelper::RERROR, "", "", __LINE__, format, m_sql.errorMessage().toUtf8().constData());
    m_sql.rollback();
    return false;
}
