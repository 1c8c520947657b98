// The pull pass: stage bookkeeping, the watch loop that ends a pass, and the
// reply handler that turns each pull reply into records for its writer.
#include "sync/sysnthread.h"

#include "core/helper.h"
#include "core/loghelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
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

// The reply envelope: a JSON object whose Boolean "status" is true and whose
// "data" is an array. Anything else is a failure; only a refusal is logged.
bool envelopeData(const QByteArray& body, int code, const char* label, QJsonArray& data)
{
    if (code != 200)
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return false;
    const QJsonObject envelope = doc.object();
    const QJsonValue status = envelope.value(QStringLiteral("status"));
    if (!status.isBool())
        return false;
    if (!status.toBool()) {
        QXLOG_ERROR("%s ServerError:%s", label,
                    envelope.value(QStringLiteral("msg")).toString().toUtf8().constData());
        return false;
    }
    const QJsonValue value = envelope.value(QStringLiteral("data"));
    if (!value.isArray())
        return false;
    data = value.toArray();
    return true;
}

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

template <typename Record, typename Build>
QList<Record> records(const QJsonArray& data, Build build)
{
    QList<Record> out;
    out.reserve(data.size());
    for (const QJsonValue& v : data) {
        if (v.isObject())
            out.append(build(v.toObject()));
    }
    return out;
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

} // namespace

SysnThread::SysnThread()
    : QThread(nullptr)
{
    for (int i = 0; i < StageCount; ++i) {
        m_pending[i] = 0;
        m_stageDone[i] = false;
    }
    m_helper = Helper::getInstance();
    connect(m_helper, &Helper::signalExternalHttpData, this, &SysnThread::slotExternalHttpData, Qt::QueuedConnection);
    connect(m_helper, &Helper::signalExternalHttpConnect, this, &SysnThread::slotExternalHttpConnect);

    const DataBaseInfo* info = Helper::getCurrectDataBaseInfo();
    m_sql.init(info->connectName + QStringLiteral("_sysn_") + QString::number(quintptr(this)), info->databaseName,
               info->hostName, info->port, info->userName, info->password, info->driverType);
}

SysnThread::~SysnThread()
{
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
    // The signature writer waits for its downloads in a local event loop, in
    // which further replies may be delivered. They wait their turn, so that
    // writers never run inside one another.
    m_waiting.append({url, code, reply});
    if (m_handling)
        return;
    m_handling = true;
    while (!m_waiting.isEmpty())
        handleReply(m_waiting.takeFirst());
    m_handling = false;
}

void SysnThread::handleReply(const Reply& reply)
{
    for (int stage = 0; stage < StageCount; ++stage) {
        if (reply.url.contains(QLatin1String(kStagePaths[stage]))) {
            handleStage(Stage(stage), reply);
            return;
        }
    }
    if (reply.url.contains(QLatin1String(kUserInfoPath)))
        return; // the main window's
    if (reply.url.contains(QLatin1String(kFileUrlListPath)) && reply.code == 200) {
        QJsonArray data;
        if (!envelopeData(reply.body, reply.code, "getFileUrlList", data))
            return;
        QList<int> ids;
        QStringList paths;
        for (const QJsonValue& v : qAsConst(data)) {
            if (!v.isObject())
                continue;
            ids << number(v.toObject(), "cloudFileId");
            paths << text(v.toObject(), "filePath");
        }
        Update_File(ids, paths);
    }
}

void SysnThread::handleStage(Stage stage, const Reply& reply)
{
    QJsonArray data;
    const bool answered = envelopeData(reply.body, reply.code, kStageLabels[stage], data);
    if (answered) {
        const bool counted = passRunning();
        auto count = [&](int n) {
            if (counted)
                m_pending[stage] += n;
        };
        switch (stage) {
        case ToolStage: {
            const QList<VToolItemData> list = records<VToolItemData>(data, toolRecord);
            count(list.size());
            Insert_ToolManager(list);
            break;
        }
        case FolderStage: {
            const QList<FolderData> list = records<FolderData>(data, folderRecord);
            count(list.size());
            Insert_Folder(list);
            break;
        }
        case FileStage: {
            QList<FileData> list;
            QVector<QJsonObject> objects;
            list.reserve(data.size());
            objects.reserve(data.size());
            for (const QJsonValue& v : qAsConst(data)) {
                if (!v.isObject())
                    continue;
                objects.append(v.toObject());
                list.append(fileRecord(objects.constLast()));
            }
            count(list.size());
            insertFiles(list, [&objects](int i) { return thumbnailText(objects.at(i)); });
            break;
        }
        case RecentStage: {
            const QList<RencentInfo> list = records<RencentInfo>(data, recentRecord);
            count(list.size());
            Insert_Rectent(list);
            break;
        }
        case RecycleStage: {
            const QList<DeleteInfo> list = records<DeleteInfo>(data, recycleRecord);
            count(list.size());
            Insert_Delete(list);
            break;
        }
        case SignStage: {
            const QList<SignInfo> list = records<SignInfo>(data, signRecord);
            count(list.size());
            Insert_Sign(list);
            break;
        }
        case StageCount:
            break;
        }
    }

    if (!passRunning())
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
