// The library: folders, file records with their folder links, recent files,
// the recycle bin and signatures, pushed and pulled per user; file contents
// and signature images uploaded and served at content addresses.
#include "localcloud/cloudstore.h"

#include "localcloud/jsonfields.h"
#include "localcloud/pictures.h"
#include "localcloud/random.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

// The address content() takes apart again, so the order of id and token must match there. arg()
// works on the literal before the base is put in front, so percent signs in the base are left
// alone.
QString fileUrl(const QString& base, qint64 id, const QString& token)
{
    return base + QStringLiteral("content/file/%1/%2").arg(id).arg(token);
}

// Token first and id second, the reverse of fileUrl(); content() relies on this order for
// signatures.
QString signUrl(const QString& base, qint64 id, const QString& token, const QString& suffix)
{
    // The last segment becomes the signature's local file name, so it is
    // unique: the cloud id.
    return base + QStringLiteral("content/sign/%1/%2.%3").arg(token).arg(id).arg(suffix);
}

// Returns the first part of that name, or null. The pointer leads into the request's own list, so
// it is valid only as long as the request is and its parts are not changed.
const FormPart* partNamed(const QList<FormPart>& parts, const char* name)
{
    for (const FormPart& p : parts) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

QString imageSuffix(const QByteArray& filename)
{
    // The suffix is stored and later becomes the end of the signature's address, so it may hold
    // neither a slash nor a dot: content() counts the segments and cuts at the first dot.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,5}$"));
    // "Sign.JPG" gives "jpg" and "a.tar.gz" gives "gz". A name without a suffix gives an empty
    // text, which fails the pattern and becomes "png".
    const QString suffix = QFileInfo(QString::fromUtf8(filename)).suffix().toLower();
    return plain.match(suffix).hasMatch() ? suffix : QStringLiteral("png");
}

QByteArray imageType(const QString& suffix)
{
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("png") || suffix == QLatin1String("gif") || suffix == QLatin1String("bmp"))
        return "image/" + suffix.toLatin1();
    // imageSuffix() lets through any short suffix, "webp" or "txt" for instance; those go out as
    // plain bytes.
    return "application/octet-stream";
}

// "12,13" -> {12, 13}; false when an entry is not a decimal id.
bool idList(const QString& text, QList<qint64>* ids)
{
    // Splitting an empty text yields one empty entry, so an empty list is refused as well, and so
    // is "12,,13". Spaces around an id are accepted.
    const QStringList entries = text.split(QLatin1Char(','));
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 id = entry.trimmed().toLongLong(&ok);
        if (!ok || id <= 0)
            return false;
        // Duplicates are kept and the order stays as given. After a false return the list may hold
        // the ids before the bad entry, so callers must not use it then.
        ids->append(id);
    }
    return true;
}

// The "file" and "params" parts every upload carries; `refusal` when the body
// is no such upload.
struct UploadParts
{
    // Both pointers lead into the request's parts and own nothing. The refusal counts when either
    // of them is null, so callers have to test both.
    const FormPart* file = nullptr;
    const FormPart* params = nullptr;
    ApiResponse refusal;
};

UploadParts uploadParts(const ApiRequest& r)
{
    UploadParts up;
    if (!r.multipart) {
        up.refusal = Envelope::refuse(Code::InvalidParameter, QStringLiteral("a multipart/form-data body is expected"));
    } else if (!r.multipartError.isEmpty()) {
        up.refusal = Envelope::refuse(Code::InvalidParameter, r.multipartError);
    } else {
        up.file = partNamed(r.parts, "file");
        up.params = partNamed(r.parts, "params");
        // One of the two parts may have been found here, and its pointer stays set beside the
        // refusal.
        if (!up.file || !up.params)
            up.refusal = Envelope::refuse(Code::NoParameters, QStringLiteral("the parts \"file\" and \"params\" are needed"));
    }
    return up;
}

// Local numbers are unique only within one device, so the device is part of the key: "a" and 5
// give "a/5". The number follows the last slash, so a slash in the device id causes no mix-up.
QString deviceKey(const QString& deviceId, qint64 localId)
{
    return deviceId + QLatin1Char('/') + QString::number(localId);
}

} // namespace

// A kind of record each device numbers on its own and the cloud gives ids of
// its own (recent files, the recycle bin): the members an element carries
// besides its ids, and the statements that store it. UPDATE binds those
// members, then the cloud id; INSERT binds the cloud id, qx_id, device_id,
// the local number, then the members.
struct CloudStore::RecordKind
{
    // One member as pushRecords() reads it: with text() when isText is set, with number()
    // otherwise.
    struct Member
    {
        const char* name;
        bool isText;
    };
    // The name under which nextId() counts this kind.
    const char* sequence;
    // Table and id column are put into the SQL text by knownRecord(), so they must be literals
    // from the code and never client input.
    const char* table;
    const char* idColumn;
    // The JSON names of the cloud id and of the device's own number; they are used both to read an
    // element and to write its answer.
    const char* cloudMember;
    const char* localMember;
    // The order matters: values are bound by position, so it has to match the placeholders in both
    // statements below.
    QList<Member> members;
    const char* update;
    const char* insert;
};

// The check in front of each pull: on false the refusal is filled in and the caller returns it
// unchanged; on true qxId names an existing user.
bool CloudStore::pullUser(const ApiRequest& r, QString* qxId, ApiResponse* refusal)
{
    JsonFields f = JsonFields::body(r.json);
    *qxId = f.text("qxId");
    // The value is dropped; the member is read so that the f.ok() below covers it too.
    f.text("deviceId");
    if (!f.ok()) {
        *refusal = Envelope::refuse(Code::InvalidParameter, f.error());
        return false;
    }
    if (!userExists(*qxId)) {
        *refusal = Envelope::refuse(Code::UnknownAccount);
        return false;
    }
    return true;
}

// Checks a whole push before anything is written and finds the one user it is for. On false the
// refusal is filled in, and the output list and user must not be used.
bool CloudStore::pushUser(const ApiRequest& r, QJsonArray* elements, QString* qxId, ApiResponse* refusal)
{
    if (!r.json.isArray()) {
        *refusal = Envelope::refuse(Code::InvalidParameter, QStringLiteral("the body must be a JSON array"));
        return false;
    }
    *elements = r.json.toArray();
    qxId->clear();
    for (int i = 0; i < elements->size(); ++i) {
        if (!elements->at(i).isObject()) {
            *refusal = Envelope::refuse(Code::InvalidParameter, QStringLiteral("element %1 is not an object").arg(i));
            return false;
        }
        JsonFields f(elements->at(i).toObject());
        const QString id = f.text("qxId");
        f.text("deviceId");
        if (!f.ok()) {
            *refusal = Envelope::refuse(Code::InvalidParameter, QStringLiteral("element %1: ").arg(i) + f.error());
            return false;
        }
        // A batch is stored in one transaction and, for files, against one quota, so it can belong
        // to one user only. The first element has nothing to be compared with and sets the user.
        if (i > 0 && id != *qxId) {
            *refusal = Envelope::refuse(Code::InvalidParameter, QStringLiteral("elements name different users"));
            return false;
        }
        *qxId = id;
    }
    // An empty array names no user and passes, leaving qxId empty; the push then stores nothing
    // and answers with an empty result.
    if (!elements->isEmpty() && !userExists(*qxId)) {
        *refusal = Envelope::refuse(Code::UnknownAccount);
        return false;
    }
    return true;
}

// The common part of the pulls: sql takes the user's id as its single bound value, and row turns
// the query's current row into one JSON object. The row reader may depend on nothing but the row
// and the base address, since the answer is kept under a key made of statement, user and base
// address.
ApiResponse CloudStore::pullRows(const ApiRequest& r, const QString& sql, const RowReader& row)
{
    QString qxId;
    ApiResponse refusal;
    if (!pullUser(r, &qxId, &refusal))
        return refusal;
    // A device pulls the whole library every round, most often unchanged
    // since its last pull: an answer of tens of megabytes is built once and
    // handed out again until anything in the state changes.
    if (m_answersAt != m_changes) {
        // All answers go at once, because the counter does not tell which user or table a
        // statement changed. The counter is noted straight after, so that answers built from here
        // on count as valid.
        m_answers.clear();
        m_answersAt = m_changes;
    }
    // The base address belongs in the key because file and signature rows contain full addresses:
    // the same library asked for through another address needs another answer.
    const QString key = sql + QLatin1Char('\n') + qxId + QLatin1Char('\n') + r.baseUrl;
    const auto kept = m_answers.constFind(key);
    if (kept != m_answers.cend())
        return *kept;
    QSqlQuery q(m_db);
    if (!exec(q, sql, {qxId}))
        return internalError();
    // Written into the answer's body as the rows come: a library's answer
    // runs to tens of megabytes, and every further copy of it costs fresh
    // pages.
    const ApiResponse answer = Envelope::okArray([&](QByteArray& body) {
        // Commas go in front of each row but the first, so three rows give "a,b,c" and no rows
        // leave the array empty.
        bool first = true;
        while (q.next()) {
            if (!first)
                body += ',';
            first = false;
            row(q).appendTo(body);
        }
    });
    // An answer cut short by a failing read is not handed out again.
    if (q.lastError().type() == QSqlError::NoError)
        m_answers.insert(key, answer);
    return answer;
}

// For pushes that need nothing from the elements beforehand. pushFiles() does the two halves
// itself, because it has to look up the quota between them.
ApiResponse CloudStore::pushBatch(const ApiRequest& r, const ElementStep& step, const Reply& reply)
{
    QJsonArray elements;
    QString qxId;
    ApiResponse refusal;
    if (!pushUser(r, &elements, &qxId, &refusal))
        return refusal;
    return storeBatch(elements, qxId, step, reply);
}

// One transaction a batch: a client sends the whole batch again when any
// element of it is refused, so nothing of a refused batch may stay.
ApiResponse CloudStore::storeBatch(const QJsonArray& elements, const QString& qxId, const ElementStep& step,
                                   const Reply& reply)
{
    // From here on each way out must end the transaction. A step never commits or rolls back
    // itself; it reports what happened through its return value.
    if (!begin())
        return internalError();
    // One query object serves all the steps, so a step must copy what it needs out of a row before
    // it runs its next statement.
    QSqlQuery q(m_db);
    for (const QJsonValue& v : elements) {
        JsonFields f(v.toObject());
        switch (step(f, q, qxId)) {
        case Step::Next:
            break;
        case Step::Invalid:
            // The message comes from the fields of the refused element. Elements stored before it
            // in this batch are undone with it.
            return rolledBack(Code::InvalidParameter, f.error());
        case Step::Failed:
            return internalError();
        }
    }
    if (!commit())
        return internalError();
    // The answer is built after the commit, so the ids it hands to the client belong to records
    // that are really stored.
    return Envelope::ok(reply());
}

// The record a pushed element stands for: the cloud id it carries when that
// record is the user's, else the id an earlier element of the batch with the
// same device and local number was given (`earlier`, 0 for none), else the
// record an earlier push from that device made for that local number: a
// client whose answer got lost (it died, or the connection broke after the
// store) sends the same new record again. 0 when the element is a new record.
qint64 CloudStore::knownRecord(QSqlQuery& q, const char* table, const char* idColumn, const QString& qxId,
                               qint64 cloudId, qint64 earlier, bool* ok, const QString& deviceId, qint64 localId)
{
    // The caller must set *ok to true beforehand: it is written only when a statement runs, but it
    // is read further down in any case. A carried id that belongs to another user finds no row
    // here and falls through, so that user's record is not touched.
    if (cloudId > 0) {
        *ok = exec(q, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND qx_id = ?")
                          .arg(QLatin1String(table), QLatin1String(idColumn)),
                   {cloudId, qxId});
        if (*ok && q.next())
            return cloudId;
    }
    // The batch's own knowledge comes before the table lookup and saves a statement. After a
    // failed statement the value returned means nothing; callers look at *ok first.
    if (earlier > 0 || localId <= 0 || !*ok)
        return earlier;
    const QString name = QLatin1String(table);
    // The column with the device's own number has a different name in each table. Any table other
    // than the first two gets the recycle bin's column, so a new kind of record needs its own case
    // here.
    const QString localColumn = name == QLatin1String("files")     ? QStringLiteral("local_file_id")
                                : name == QLatin1String("recents") ? QStringLiteral("local_recent_file_id")
                                                                   : QStringLiteral("local_delete_file_id");
    *ok = exec(q, QStringLiteral("SELECT %2 FROM %1 WHERE qx_id = ? AND device_id = ? AND %3 = ?")
                      .arg(name, QLatin1String(idColumn), localColumn),
               {qxId, deviceId, localId});
    // The conversion happens at once, while the query still stands on the row; 0 tells the caller
    // to make a new record.
    return *ok && q.next() ? q.value(0).toLongLong() : 0;
}

// Named after the cloud id alone, so no text from a client gets into the path, and a new upload
// for the same record replaces the old content.
QString CloudStore::fileContentPath(qint64 cloudFileId) const
{
    return m_dataDir + QStringLiteral("/files/file-%1.bin").arg(cloudFileId);
}

QString CloudStore::signContentPath(qint64 cloudSignId) const
{
    return m_dataDir + QStringLiteral("/files/sign-%1.bin").arg(cloudSignId);
}

bool CloudStore::storeContent(const QString& path, const QByteArray& bytes)
{
    // Written aside and renamed over the old content: a download running
    // meanwhile keeps reading the old one, and a crash leaves either.
    QSaveFile file(path);
    // The byte count catches a short write, such as on a full disk. Until commit() succeeds the
    // file under the real name is untouched, so a failure at any of the three steps keeps the
    // earlier content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        note(QStringLiteral("cannot store %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- pulls

ApiResponse CloudStore::pullTools(const ApiRequest& r)
{
    QString qxId;
    ApiResponse refusal;
    if (!pullUser(r, &qxId, &refusal))
        return refusal;
    // The catalogue is built into every client; the cloud has nothing to add.
    return Envelope::ok(QJsonArray());
}

ApiResponse CloudStore::pullFolders(const ApiRequest& r)
{
    // The rows are read by position, so the column list and the indexes in the reader must be
    // changed together; this holds for the other pulls too. Status is passed on and not filtered.
    return pullRows(r,
                    QStringLiteral("SELECT local_folder_id, folder_name, local_parent_id, status, create_date,"
                                   " cloud_folder_id FROM folders WHERE qx_id = ? ORDER BY cloud_folder_id"),
                    [](const QSqlQuery& q) {
                        return JsonRow{{QStringLiteral("localFolderId"), q.value(0).toString()},
                                           {QStringLiteral("folderName"), q.value(1).toString()},
                                           {QStringLiteral("localParentId"), q.value(2).toString()},
                                           {QStringLiteral("status"), q.value(3).toInt()},
                                           {QStringLiteral("createDate"), q.value(4).toString()},
                                           {QStringLiteral("cloudFolderId"), double(q.value(5).toLongLong())}};
                    });
}

ApiResponse CloudStore::pullFiles(const ApiRequest& r)
{
    // The join gives one row per folder link: a file in two folders comes twice, with the same
    // cloud id and different folder ids, and a file without a link does not come at all. The cast
    // makes the driver hand the thumbnail over as bytes instead of a decoded string.
    return pullRows(r,
                    QStringLiteral("SELECT f.cloud_file_id, f.local_file_id, l.local_folder_id, f.file_name,"
                                   " f.file_size, f.create_date, f.file_suffix, f.file_path, l.status,"
                                   " CAST(f.thumb AS BLOB),"
                                   " f.content_token, f.content_size FROM files f"
                                   " JOIN file_links l ON l.cloud_file_id = f.cloud_file_id"
                                   " WHERE f.qx_id = ? ORDER BY f.cloud_file_id, l.local_folder_id"),
                    [&r](const QSqlQuery& q) {
                        const qint64 id = q.value(0).toLongLong();
                        // Once its content is here, other devices see the file as
                        // held in the cloud: its path is the content address.
                        const QString path = q.value(11).toLongLong() >= 0
                                                 ? fileUrl(r.baseUrl, id, q.value(10).toString())
                                                 : q.value(7).toString();
                        // The thumbnail as its stored UTF-8: by far the longest
                        // member, it need not pass through UTF-16.
                        return JsonRow{{QStringLiteral("localFileId"), double(q.value(1).toLongLong())},
                                           {QStringLiteral("cloudFileId"), double(id)},
                                           {QStringLiteral("localFolderId"), q.value(2).toString()},
                                           {QStringLiteral("fileName"), q.value(3).toString()},
                                           {QStringLiteral("fileSize"), q.value(4).toString()},
                                           {QStringLiteral("createDate"), q.value(5).toString()},
                                           {QStringLiteral("fileSuffix"), q.value(6).toString()},
                                           {QStringLiteral("filePath"), path},
                                           {QStringLiteral("status"), q.value(8).toInt()}}
                            .addText(QStringLiteral("fileThumbBase"), q.value(9).toByteArray());
                    });
}

ApiResponse CloudStore::pullRecents(const ApiRequest& r)
{
    // Rows of any status are sent, so a change of status made on one device reaches the others.
    // Ordering by the cloud id keeps the answer the same from pull to pull.
    return pullRows(r,
                    QStringLiteral("SELECT cloud_file_id, status, create_date, cloud_recent_file_id FROM recents"
                                   " WHERE qx_id = ? ORDER BY cloud_recent_file_id"),
                    [](const QSqlQuery& q) {
                        return JsonRow{{QStringLiteral("cloudFileId"), double(q.value(0).toLongLong())},
                                           {QStringLiteral("status"), q.value(1).toInt()},
                                           {QStringLiteral("createDate"), q.value(2).toString()},
                                           {QStringLiteral("cloudRecentFileId"), double(q.value(3).toLongLong())}};
                    });
}

ApiResponse CloudStore::pullRecycle(const ApiRequest& r)
{
    return pullRows(r,
                    QStringLiteral("SELECT local_folder_id, cloud_file_id, type, status, create_date,"
                                   " cloud_delete_file_id FROM recycle WHERE qx_id = ? ORDER BY cloud_delete_file_id"),
                    [](const QSqlQuery& q) {
                        return JsonRow{{QStringLiteral("localFolderId"), q.value(0).toString()},
                                           {QStringLiteral("cloudFileId"), double(q.value(1).toLongLong())},
                                           {QStringLiteral("type"), q.value(2).toInt()},
                                           {QStringLiteral("status"), q.value(3).toInt()},
                                           {QStringLiteral("createDate"), q.value(4).toString()},
                                           {QStringLiteral("cloudDeleteFileId"), double(q.value(5).toLongLong())}};
                    });
}

ApiResponse CloudStore::pullSigns(const ApiRequest& r)
{
    // Signatures marked as deleted by deleteSigns() are sent as well; their status tells the other
    // devices to drop them.
    return pullRows(r,
                    QStringLiteral("SELECT cloud_sign_id, content_token, suffix, status, create_date FROM signs"
                                   " WHERE qx_id = ? ORDER BY cloud_sign_id"),
                    [&r](const QSqlQuery& q) {
                        const qint64 id = q.value(0).toLongLong();
                        return JsonRow{{QStringLiteral("cloudSignId"), double(id)},
                                           {QStringLiteral("signImagePath"),
                                            signUrl(r.baseUrl, id, q.value(1).toString(), q.value(2).toString())},
                                           {QStringLiteral("status"), q.value(3).toInt()},
                                           {QStringLiteral("createDate"), q.value(4).toString()}};
                    });
}

// ---------------------------------------------------------------- pushes

ApiResponse CloudStore::pushTools(const ApiRequest& r)
{
    QJsonArray elements;
    QString qxId;
    ApiResponse refusal;
    // The user and the form of the array are still checked, although nothing is stored, so a
    // malformed push is refused as it would be elsewhere.
    if (!pushUser(r, &elements, &qxId, &refusal))
        return refusal;
    // Nothing of it is stored, so no transaction: the answer echoes the order.
    QJsonArray data;
    for (const QJsonValue& v : qAsConst(elements)) {
        JsonFields f(v.toObject());
        // Read for the check below only; the answer does not contain it.
        f.number("id");
        const qint64 sort = f.number("sort");
        if (!f.ok())
            return Envelope::refuse(Code::InvalidParameter, f.error());
        data.append(QJsonObject{{QStringLiteral("sort"), double(sort)}, {QStringLiteral("custom_sort"), double(sort)}});
    }
    return Envelope::ok(data);
}

ApiResponse CloudStore::pushFolders(const ApiRequest& r)
{
    QJsonArray data;
    // Runs once per element inside the transaction of storeBatch(). The answer is collected in a
    // local of the enclosing call, which outlives the batch because the step is not kept
    // afterwards.
    const auto step = [&](JsonFields& f, QSqlQuery& q, const QString& qxId) {
        const QString deviceId = f.text("deviceId");
        const QString localId = f.text("localFolderId");
        const QString name = f.text("folderName");
        const QString parent = f.text("localParentId");
        const qint64 status = f.number("status");
        const QString created = f.text("createDate");
        // The local id is the key by which a folder is found again, so an empty one would make
        // unrelated folders share a record.
        if (localId.isEmpty())
            f.fail(QStringLiteral("\"localFolderId\" is empty"));
        if (!f.ok())
            return Step::Invalid;
        // Looked up by user and local id without the device, unlike files: two devices pushing the
        // same local folder id write to one folder. A folder that comes twice in a batch is found
        // here the second time, since the first insert is visible within the transaction.
        if (!exec(q, QStringLiteral("SELECT cloud_folder_id FROM folders WHERE qx_id = ? AND local_folder_id = ?"),
                  {qxId, localId}))
            return Step::Failed;
        qint64 cloudId = 0;
        bool ok = true;
        if (q.next()) {
            // Read before the update, which reuses the query and drops this row.
            cloudId = q.value(0).toLongLong();
            // The last device to push the folder becomes its device_id; the cloud id stays.
            ok = exec(q, QStringLiteral("UPDATE folders SET folder_name = ?, local_parent_id = ?, status = ?,"
                                        " create_date = ?, device_id = ? WHERE cloud_folder_id = ?"),
                      {name, parent, status, created, deviceId, cloudId});
        } else {
            cloudId = nextId(QStringLiteral("folder"), &ok);
            ok = ok
                 && exec(q, QStringLiteral("INSERT INTO folders (cloud_folder_id, qx_id, device_id, local_folder_id,"
                                           " folder_name, local_parent_id, status, create_date)"
                                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                         {cloudId, qxId, deviceId, localId, name, parent, status, created});
        }
        if (!ok)
            return Step::Failed;
        // One answer per element, in the order of the push, so a repeated folder is answered twice
        // with the same cloud id.
        data.append(QJsonObject{{QStringLiteral("localFolderId"), localId},
                                {QStringLiteral("cloudFolderId"), double(cloudId)}});
        return Step::Next;
    };
    // The lambda reads the list when it is called after the commit, not now, when it is still
    // empty.
    return pushBatch(r, step, [&] { return data; });
}

ApiResponse CloudStore::pushFiles(const ApiRequest& r)
{
    QJsonArray elements;
    QString qxId;
    ApiResponse refusal;
    if (!pushUser(r, &elements, &qxId, &refusal))
        return refusal;
    // The total as it stands before the batch. The step adds each new file to it, so a batch
    // cannot exceed the quota by being measured against the old total again and again.
    double used = usedKb(qxId);
    const double quota = quotaKb(qxId);
    // One cloud record per local file: a file linked into several folders
    // comes as several elements with the same local id and must get one id.
    QHash<QString, qint64> assigned;
    // Files turned down for lack of room, by device and local number. Their later elements are
    // skipped; otherwise one that needs no room, or less of it, could still be stored, and the
    // file would stand in both lists of the answer.
    QSet<QString> refused;
    QJsonArray valid;
    QJsonArray illegal;
    // These two sets keep a local number from being listed twice when a file comes once for each
    // of its folders.
    QSet<qint64> listedValid;
    QSet<qint64> listedIllegal;
    const auto step = [&](JsonFields& f, QSqlQuery& q, const QString&) {
        const QString deviceId = f.text("deviceId");
        const qint64 carried = f.numberText("cloudFileId", true);
        const qint64 localId = f.numberText("localFileId", false);
        const QString folderId = f.text("localFolderId");
        const QString thumb = f.text("fileThumbBase");
        const QString name = f.text("fileName");
        const QString path = f.text("filePath");
        const QString size = f.text("fileSize");
        const QString suffix = f.text("fileSuffix");
        f.text("fileMd5");
        const qint64 status = f.number("status");
        const QString created = f.text("createDate");
        if (!f.ok())
            return Step::Invalid;
        const QString key = deviceKey(deviceId, localId);
        // Being over the quota is no error of the batch: the element is passed over and the others
        // are still stored.
        if (refused.contains(key))
            return Step::Next;
        bool ok = true;
        // value() gives 0 for a key not seen yet, which knownRecord() takes as "none".
        qint64 cloudId =
            knownRecord(q, "files", "cloud_file_id", qxId, carried, assigned.value(key), &ok, deviceId, localId);
        if (ok && cloudId > 0) {
            // The content token is left alone, so addresses already handed out stay valid. So are
            // the device and local number, by which a repeated push from the first device finds
            // the record.
            ok = exec(q, QStringLiteral("UPDATE files SET file_name = ?, file_size = ?, file_suffix = ?, create_date = ?,"
                                        " file_path = ?, thumb = ? WHERE cloud_file_id = ?"),
                      {name, size, suffix, created, path, thumb, cloudId});
        } else if (ok) {
            // An element with status 2 takes no room. Text that is not a number counts as 0, and a
            // negative size is raised to 0 so that it cannot win room back.
            const double need = status == 2 ? 0.0 : qMax(0.0, size.trimmed().toDouble());
            // Filling the quota exactly is allowed. With 90 used of 100, files of 6, 6 and 3 go
            // like this: 96 is stored, 102 is refused, and 99 is stored, because the refused file
            // was not added to the total.
            if (used + need > quota) {
                refused.insert(key);
                if (!listedIllegal.contains(localId)) {
                    listedIllegal.insert(localId);
                    illegal.append(QJsonObject{{QStringLiteral("localFileId"), double(localId)}});
                }
                return Step::Next;
            }
            used += need;
            // The id is drawn only after the quota check, so a refused file does not use one up.
            cloudId = nextId(QStringLiteral("file"), &ok);
            ok = ok
                 && exec(q, QStringLiteral("INSERT INTO files (cloud_file_id, qx_id, device_id, local_file_id, file_name,"
                                           " file_size, file_suffix, create_date, file_path, thumb, content_token)"
                                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {cloudId, qxId, deviceId, localId, name, size, suffix, created, path, thumb, Random::hex(12)});
        }
        // Runs for new and known files alike. REPLACE works through the table's unique key, so
        // pushing the same file and folder again sets the link's status instead of adding a second
        // link; links to other folders stay.
        ok = ok
             && exec(q, QStringLiteral("INSERT OR REPLACE INTO file_links (cloud_file_id, local_folder_id, status)"
                                       " VALUES (?, ?, ?)"),
                     {cloudId, folderId, status});
        if (!ok)
            return Step::Failed;
        // Recorded only after both statements have succeeded; the next element with this key then
        // takes the same cloud id and adds just its link.
        assigned.insert(key, cloudId);
        if (!listedValid.contains(localId)) {
            listedValid.insert(localId);
            valid.append(QJsonObject{{QStringLiteral("localFileId"), double(localId)},
                                     {QStringLiteral("cloudFileId"), double(cloudId)}});
        }
        return Step::Next;
    };
    // Files over the quota come back in illegalList with their local number only, since they have
    // no cloud id.
    return storeBatch(elements, qxId, step, [&] {
        return QJsonObject{{QStringLiteral("illegalList"), illegal}, {QStringLiteral("validList"), valid}};
    });
}

// Stores the kinds of record that differ only in members and statements. Each element either
// updates the record knownRecord() finds or makes a new one, and is answered with its pair of
// local and cloud id.
ApiResponse CloudStore::pushRecords(const ApiRequest& r, const RecordKind& kind)
{
    // Elements with the same device and local number in one batch are one
    // record, as with files.
    QHash<QString, qint64> assigned;
    QJsonArray data;
    const auto step = [&](JsonFields& f, QSqlQuery& q, const QString& qxId) {
        const QString deviceId = f.text("deviceId");
        // Zero or less means that the device has no cloud id for this record yet.
        const qint64 carried = f.number(kind.cloudMember);
        const qint64 localId = f.number(kind.localMember);
        QVariantList values;
        // Reads in the order of kind.members, which is also the binding order. A bad member does
        // not end the loop; it is noticed once, by the f.ok() after it.
        for (const RecordKind::Member& m : kind.members)
            values.append(m.isText ? QVariant(f.text(m.name)) : QVariant(f.number(m.name)));
        if (!f.ok())
            return Step::Invalid;
        const QString key = deviceKey(deviceId, localId);
        bool ok = true;
        // A record sent twice in one batch gets its cloud id from "assigned" the second time and
        // is updated, so the later element's values remain.
        qint64 cloudId =
            knownRecord(q, kind.table, kind.idColumn, qxId, carried, assigned.value(key), &ok, deviceId, localId);
        if (ok && cloudId > 0) {
            // The record's own values come first and the id last, as its placeholder stands in the
            // WHERE clause; the insert below has the ids in front.
            ok = exec(q, QLatin1String(kind.update), values + QVariantList{cloudId});
        } else if (ok) {
            cloudId = nextId(QLatin1String(kind.sequence), &ok);
            ok = ok && exec(q, QLatin1String(kind.insert), QVariantList{cloudId, qxId, deviceId, localId} + values);
        }
        if (!ok)
            return Step::Failed;
        assigned.insert(key, cloudId);
        // Repeated elements are answered each time, unlike in pushFiles(), so the answer has as
        // many entries as the batch.
        data.append(QJsonObject{{QLatin1String(kind.localMember), double(localId)},
                                {QLatin1String(kind.cloudMember), double(cloudId)}});
        return Step::Next;
    };
    return pushBatch(r, step, [&] { return data; });
}

ApiResponse CloudStore::pushRecents(const ApiRequest& r)
{
    // Built at the first call and kept. It holds bare pointers, which is fine for string literals
    // because they last as long as the program.
    static const RecordKind kind{
        "recent", "recents", "cloud_recent_file_id", "cloudRecentFileId", "localRecentFileId",
        {{"cloudFileId", false}, {"status", false}, {"createDate", true}},
        "UPDATE recents SET cloud_file_id = ?, status = ?, create_date = ? WHERE cloud_recent_file_id = ?",
        "INSERT INTO recents (cloud_recent_file_id, qx_id, device_id, local_recent_file_id, cloud_file_id, status,"
        " create_date) VALUES (?, ?, ?, ?, ?, ?, ?)"};
    return pushRecords(r, kind);
}

ApiResponse CloudStore::pushRecycle(const ApiRequest& r)
{
    // Five members here: the update has five placeholders and then the id, the insert has four ids
    // and then the five, nine in all. A new member must be added to the list and to both
    // statements at the same position.
    static const RecordKind kind{
        "recycle", "recycle", "cloud_delete_file_id", "cloudDeleteFileId", "localDeleteFileId",
        {{"localFolderId", true}, {"cloudFileId", false}, {"type", false}, {"status", false}, {"createDate", true}},
        "UPDATE recycle SET local_folder_id = ?, cloud_file_id = ?, type = ?, status = ?, create_date = ?"
        " WHERE cloud_delete_file_id = ?",
        "INSERT INTO recycle (cloud_delete_file_id, qx_id, device_id, local_delete_file_id, local_folder_id,"
        " cloud_file_id, type, status, create_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"};
    return pushRecords(r, kind);
}

ApiResponse CloudStore::deleteSigns(const ApiRequest& r)
{
    QJsonArray data;
    // The row stays and is only marked, so that pullSigns() can tell the user's other devices. An
    // id that matches nothing changes no row and is answered like the others.
    const auto step = [&](JsonFields& f, QSqlQuery& q, const QString& qxId) {
        const qint64 id = f.number("cloudSignId");
        if (!f.ok())
            return Step::Invalid;
        // Deleting what is already gone is a success too: the client then
        // stops asking.
        if (!exec(q, QStringLiteral("UPDATE signs SET status = 1 WHERE cloud_sign_id = ? AND qx_id = ?"), {id, qxId}))
            return Step::Failed;
        data.append(QJsonObject{{QStringLiteral("cloudSignId"), double(id)}});
        return Step::Next;
    };
    return pushBatch(r, step, [&] { return data; });
}

ApiResponse CloudStore::moveFiles(const ApiRequest& r)
{
    // A move replaces one link and leaves the file's record, its content and its links to other
    // folders as they are.
    const auto step = [this](JsonFields& f, QSqlQuery& q, const QString& qxId) {
        const qint64 id = f.numberText("cloudFileId", false);
        const QString folder = f.text("localFolderId");
        const QString oldFolder = f.text("oldLocalFolderId");
        const qint64 status = f.number("status");
        f.text("createDate");
        if (!f.ok())
            return Step::Invalid;
        if (!exec(q, QStringLiteral("SELECT 1 FROM files WHERE cloud_file_id = ? AND qx_id = ?"), {id, qxId}))
            return Step::Failed;
        // A file that is not the user's, or is no longer known, is skipped without an error;
        // refusing it would undo the moves of the whole batch.
        if (!q.next())
            return Step::Next;
        // The order matters when both folders are the same: the link is removed and written again
        // with the new status. The other way round the delete would remove the link just written.
        if (!exec(q, QStringLiteral("DELETE FROM file_links WHERE cloud_file_id = ? AND local_folder_id = ?"),
                  {id, oldFolder})
            || !exec(q, QStringLiteral("INSERT OR REPLACE INTO file_links (cloud_file_id, local_folder_id, status)"
                                       " VALUES (?, ?, ?)"),
                     {id, folder, status}))
            return Step::Failed;
        return Step::Next;
    };
    return pushBatch(r, step, [] { return QJsonArray(); });
}

ApiResponse CloudStore::deleteFiles(const ApiRequest& r)
{
    // Sets the status the client sends on the link to this one folder. The file record stays, and
    // so do its links to other folders.
    const auto step = [this](JsonFields& f, QSqlQuery& q, const QString& qxId) {
        const qint64 id = f.numberText("cloudFileId", false);
        const QString folder = f.text("localFolderId");
        const qint64 status = f.number("status");
        if (!f.ok())
            return Step::Invalid;
        // The link table has no user column, so ownership is checked through the files table. A
        // link that does not exist changes no row and still counts as done.
        if (!exec(q, QStringLiteral("UPDATE file_links SET status = ? WHERE cloud_file_id = ? AND local_folder_id = ?"
                                    " AND cloud_file_id IN (SELECT cloud_file_id FROM files WHERE qx_id = ?)"),
                  {status, id, folder, qxId}))
            return Step::Failed;
        return Step::Next;
    };
    return pushBatch(r, step, [] { return QJsonArray(); });
}

// ---------------------------------------------------------------- uploads

ApiResponse CloudStore::uploadFile(const ApiRequest& r)
{
    const UploadParts up = uploadParts(r);
    if (!up.file || !up.params)
        return up.refusal;
    const FormPart* file = up.file;
    bool isNumber = false;
    // This upload's "params" part is a bare number, such as 42, where pushSign() expects a JSON
    // object.
    const qint64 id = QString::fromUtf8(up.params->data).trimmed().toLongLong(&isNumber);
    if (!isNumber || id <= 0)
        return Envelope::refuse(Code::InvalidParameter, QStringLiteral("\"params\" must hold the cloud file id"));
    if (file->data.isEmpty())
        return Envelope::refuse(Code::FileEmpty);
    QSqlQuery q(m_db);
    if (!exec(q, QStringLiteral("SELECT 1 FROM files WHERE cloud_file_id = ?"), {id}))
        return internalError();
    if (!q.next())
        return Envelope::refuse(Code::UploadFailed, QStringLiteral("no file record %1").arg(id));
    // The content goes first and the size after it: if storing fails, the record is not marked as
    // having content it lacks.
    if (!storeContent(fileContentPath(id), file->data))
        return Envelope::refuse(Code::UploadFailed);
    // This is what makes the content visible: with a size of zero or more, pullFiles() gives the
    // content address as the path, and content() serves it. It also counts as a change, so kept
    // pull answers are dropped.
    if (!exec(q, QStringLiteral("UPDATE files SET content_size = ? WHERE cloud_file_id = ?"), {file->data.size(), id}))
        return internalError();
    return Envelope::ok(QJsonObject{{QStringLiteral("cloudFileId"), QString::number(id)}});
}

ApiResponse CloudStore::pushSign(const ApiRequest& r)
{
    const UploadParts up = uploadParts(r);
    if (!up.file || !up.params)
        return up.refusal;
    const FormPart* image = up.file;
    const QJsonDocument doc = QJsonDocument::fromJson(up.params->data);
    if (!doc.isObject())
        return Envelope::refuse(Code::InvalidParameter, QStringLiteral("\"params\" must hold a JSON object"));
    JsonFields f(doc.object());
    const QString qxId = f.text("qxId");
    const QString deviceId = f.text("deviceId");
    const qint64 localId = f.number("localSignId");
    const QString created = f.text("createDate");
    // All the members are read before the one check, so nothing is looked up or stored for an
    // incomplete element.
    if (!f.ok())
        return Envelope::refuse(Code::InvalidParameter, f.error());
    if (!userExists(qxId))
        return Envelope::refuse(Code::UnknownAccount);
    if (image->data.isEmpty())
        return Envelope::refuse(Code::FileEmpty);
    if (!begin())
        return internalError();
    // The same signature sent again (its answer got lost) keeps its id.
    QSqlQuery q(m_db);
    // The create date is part of the match: if the device uses a local number again with another
    // date, it is a new signature and gets a new record.
    if (!exec(q, QStringLiteral("SELECT cloud_sign_id, content_token FROM signs WHERE qx_id = ? AND device_id = ?"
                                " AND local_sign_id = ? AND create_date = ?"),
              {qxId, deviceId, localId, created}))
        return internalError();
    bool ok = true;
    qint64 id = 0;
    const QString suffix = imageSuffix(image->filename);
    if (q.next()) {
        // Taken out before the next statement reuses the query.
        id = q.value(0).toLongLong();
        // Status 0 brings back a signature that had been marked as deleted. The token stays, but
        // the suffix is part of the address: if a png is sent again as a jpg, 7.png becomes 7.jpg,
        // and the old address no longer matches.
        ok = exec(q, QStringLiteral("UPDATE signs SET status = 0, suffix = ?, content_size = ? WHERE cloud_sign_id = ?"),
                  {suffix, image->data.size(), id});
    } else {
        id = nextId(QStringLiteral("sign"), &ok);
        ok = ok
             && exec(q, QStringLiteral("INSERT INTO signs (cloud_sign_id, qx_id, device_id, local_sign_id, create_date,"
                                       " status, suffix, content_token, content_size) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?)"),
                     {id, qxId, deviceId, localId, created, suffix, Random::hex(12), image->data.size()});
    }
    if (!ok)
        return internalError();
    // The file is named after the id, so the record has to be written first. It happens before the
    // commit, so that a failed write takes the record back and no signature is left pointing to a
    // missing image.
    if (!storeContent(signContentPath(id), image->data))
        return rolledBack(Code::UploadFailed);
    if (!commit())
        return internalError();
    return Envelope::ok(QJsonObject{{QStringLiteral("localSignId"), QString::number(localId)},
                                    {QStringLiteral("cloudSignId"), double(id)}});
}

// ---------------------------------------------------------------- file operations

ApiResponse CloudStore::shareLink(const ApiRequest& r)
{
    JsonFields f = JsonFields::body(r.json);
    const QString qxId = f.text("qxId");
    const QString idText = f.text("cloudFileIdStr");
    // Must be present but is not used: the share is made of file ids alone.
    f.text("localFolderIdStr");
    if (!f.ok())
        return Envelope::refuse(Code::InvalidParameter, f.error());
    if (!userExists(qxId))
        return Envelope::refuse(Code::UnknownAccount);
    // Tested before the list is parsed, so that a missing selection gets its own code and is not
    // reported as a malformed id.
    if (idText.isEmpty())
        return Envelope::refuse(Code::NoParameters);
    QList<qint64> ids;
    if (!idList(idText, &ids))
        return Envelope::refuse(Code::InvalidParameter, QStringLiteral("\"cloudFileIdStr\" must list decimal ids"));
    QSqlQuery q(m_db);
    for (qint64 id : qAsConst(ids)) {
        // Each id must be a file of this user before the share is written; a single foreign or
        // unknown id refuses the whole link. A file without content is accepted, and sharePage()
        // then shows it as not uploaded yet.
        if (!exec(q, QStringLiteral("SELECT 1 FROM files WHERE cloud_file_id = ? AND qx_id = ?"), {id, qxId}))
            return internalError();
        if (!q.next())
            return Envelope::refuse(Code::InvalidParameter, QStringLiteral("no file %1").arg(id));
    }
    const QString token = Random::hex(16);
    // The ids are stored as the text that came in, which sharePage() splits at the commas again.
    if (!exec(q, QStringLiteral("INSERT INTO shares (token, qx_id, cloud_file_ids, created) VALUES (?, ?, ?, strftime('%s','now'))"),
              {token, qxId, idText}))
        return internalError();
    // The form page() recognises: one segment after "share/". The same link goes into the QR
    // picture.
    const QString link = r.baseUrl + QStringLiteral("share/") + token;
    return Envelope::ok(QJsonObject{
        {QStringLiteral("fileShareLink"), link},
        {QStringLiteral("fileShareQrCodeBase64"), QString::fromLatin1(Pictures::codeJpeg(link.toUtf8()).toBase64())}});
}

ApiResponse CloudStore::fileUrlList(const ApiRequest& r)
{
    JsonFields f = JsonFields::body(r.json);
    const QString qxId = f.text("qxId");
    const QString idText = f.text("cloudFileIdStr");
    if (!f.ok())
        return Envelope::refuse(Code::InvalidParameter, f.error());
    if (!userExists(qxId))
        return Envelope::refuse(Code::UnknownAccount);
    QList<qint64> ids;
    // Unlike in shareLink(), an empty list and a malformed one get the same refusal here.
    if (idText.isEmpty() || !idList(idText, &ids))
        return Envelope::refuse(Code::InvalidParameter, QStringLiteral("\"cloudFileIdStr\" must list decimal ids"));
    QSqlQuery q(m_db);
    QJsonArray data;
    for (qint64 id : qAsConst(ids)) {
        // Files that are unknown, belong to someone else or have no content yet yield no row and
        // are left out. The answer can therefore be shorter than the request, and a client has to
        // match entries by cloudFileId, not by position.
        if (!exec(q, QStringLiteral("SELECT content_token FROM files WHERE cloud_file_id = ? AND qx_id = ?"
                                    " AND content_size >= 0"),
                  {id, qxId}))
            return internalError();
        if (q.next())
            data.append(QJsonObject{{QStringLiteral("cloudFileId"), double(id)},
                                    {QStringLiteral("filePath"), fileUrl(r.baseUrl, id, q.value(0).toString())}});
    }
    return Envelope::ok(data);
}

ApiResponse CloudStore::content(const ApiRequest& r)
{
    // "content/file/12/<token>" gives four segments. The first is not looked at here, the second
    // selects the kind.
    const QStringList segments = r.path.split(QLatin1Char('/'));
    const ApiResponse missing = ApiResponse::text(404, QStringLiteral("no such content"));
    QSqlQuery q(m_db);
    if (segments.size() == 4 && segments.at(1) == QLatin1String("file")) {
        bool isNumber = false;
        const qint64 id = segments.at(2).toLongLong(&isNumber);
        // The order of the conditions counts: the columns can be read only after next() has found
        // a row. A wrong token and an unknown id get the same answer, and no user is asked for, so
        // the token in the address is what gives access.
        if (!isNumber
            || !exec(q, QStringLiteral("SELECT content_token, content_size, file_name FROM files WHERE cloud_file_id = ?"),
                     {id})
            || !q.next() || q.value(0).toString() != segments.at(3) || q.value(1).toLongLong() < 0)
            return missing;
        ApiResponse response;
        response.contentType = "application/octet-stream";
        response.filePath = fileContentPath(id);
        // The filename* form carries the name as percent-encoded UTF-8, so names outside ASCII
        // survive in a header: "é.pdf" is sent as "%C3%A9.pdf".
        response.headers.append({"Content-Disposition",
                                 "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(q.value(2).toString())});
        // The record may say that there is content while the file is gone from the disk; that is
        // answered as missing as well.
        return QFileInfo::exists(response.filePath) ? response : missing;
    }
    if (segments.size() == 4 && segments.at(1) == QLatin1String("sign")) {
        const QString last = segments.at(3);
        // In "7.png" the dot is at 1, which leaves the id 7 and the suffix "png". Without a dot
        // the index is -1 and left() returns the whole text, so it is the test for dot <= 0 that
        // refuses such a name.
        const int dot = last.indexOf(QLatin1Char('.'));
        bool isNumber = false;
        const qint64 id = last.left(dot).toLongLong(&isNumber);
        // Here the token is the third segment and the id the fourth, as signUrl() writes them. The
        // suffix must be the stored one, so there is one valid address per image.
        if (dot <= 0 || !isNumber
            || !exec(q, QStringLiteral("SELECT content_token, suffix FROM signs WHERE cloud_sign_id = ?"), {id})
            || !q.next() || q.value(0).toString() != segments.at(2) || q.value(1).toString() != last.mid(dot + 1))
            return missing;
        ApiResponse response;
        response.contentType = imageType(q.value(1).toString());
        response.filePath = signContentPath(id);
        return QFileInfo::exists(response.filePath) ? response : missing;
    }
    // Avatars are not stored: the picture is made from the name in the address at each request, so
    // there is no record to look up and no token to compare.
    if (segments.size() == 3 && segments.at(1) == QLatin1String("avatar") && segments.at(2).endsWith(QLatin1String(".png"))) {
        ApiResponse response;
        response.contentType = "image/png";
        response.body = Pictures::avatarPng(segments.at(2).toUtf8());
        return response;
    }
    return missing;
}

// A large library for benchmarks and tests, without sending every row's
// thumbnail over the wire: the folders and file records given, every file
// with the one thumbnail given, all in one transaction.
ApiResponse CloudStore::seedLibrary(const QJsonObject& body)
{
    // Answers in the plain ok/error form that the success at the end uses too, not in the envelope
    // of the API.
    const auto refused = [](const QString& error) {
        return ApiResponse::json(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}}, 400);
    };
    const QString qxId = body.value(QStringLiteral("qxId")).toString();
    if (!userExists(qxId))
        return refused(QStringLiteral("no such user"));
    const QString thumb = body.value(QStringLiteral("thumbnail")).toString();
    const QString created = QStringLiteral("2024-03-01 10:00:00");
    const QString device = QStringLiteral("seed");
    if (!begin())
        return internalError();
    QSqlQuery q(m_db);
    bool ok = true;
    // A missing or non-array member gives an empty array, so a body may hold only folders or only
    // files.
    for (const QJsonValue& v : body.value(QStringLiteral("folders")).toArray()) {
        const QJsonObject f = v.toObject();
        const qint64 id = nextId(QStringLiteral("folder"), &ok);
        // Missing members become empty strings and are stored as such: the checks that
        // pushFolders() makes are not made here, and neither is the quota check of pushFiles().
        ok = ok
             && exec(q, QStringLiteral("INSERT INTO folders (cloud_folder_id, qx_id, device_id, local_folder_id,"
                                       " folder_name, local_parent_id, status, create_date)"
                                       " VALUES (?, ?, ?, ?, ?, ?, 0, ?)"),
                     {id, qxId, device, f.value(QStringLiteral("localFolderId")).toString(),
                      f.value(QStringLiteral("folderName")).toString(),
                      f.value(QStringLiteral("localParentId")).toString(), created});
        if (!ok)
            return rolledBack(Code::Internal);
    }
    // Files get the local numbers 1, 2, 3 and so on in the order of the body, all under the one
    // device name above.
    qint64 localId = 0;
    for (const QJsonValue& v : body.value(QStringLiteral("files")).toArray()) {
        const QJsonObject f = v.toObject();
        const QString name = f.value(QStringLiteral("fileName")).toString();
        const qint64 id = nextId(QStringLiteral("file"), &ok);
        ok = ok
             && exec(q, QStringLiteral("INSERT INTO files (cloud_file_id, qx_id, device_id, local_file_id, file_name,"
                                       " file_size, file_suffix, create_date, file_path, thumb, content_token)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {id, qxId, device, ++localId, name, f.value(QStringLiteral("fileSize")).toString(),
                      QFileInfo(name).suffix().toUpper(), created, f.value(QStringLiteral("filePath")).toString(),
                      thumb, Random::hex(12)})
             && exec(q, QStringLiteral("INSERT INTO file_links (cloud_file_id, local_folder_id, status) VALUES (?, ?, 0)"),
                     {id, f.value(QStringLiteral("localFolderId")).toString()});
        // One failed row undoes the whole library, so a test never starts with part of one.
        if (!ok)
            return rolledBack(Code::Internal);
    }
    if (!commit())
        return internalError();
    return ApiResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
}
