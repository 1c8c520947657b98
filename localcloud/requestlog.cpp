/*
 * Keeps a bounded in-memory list of requests as JSON objects and counts the requests in progress
 * for each path. add() builds an entry, numbers it and drops the oldest ones beyond the bounds;
 * since() reads back those after a given number. One mutex guards the list, its weight, the last
 * number and the counters, and each method takes it itself, so none may call another while holding
 * it.
 */
#include "localcloud/requestlog.h"

#include <QJsonArray>
#include <QMutexLocker>
#include <QTextCodec>

namespace {

// The oldest entries go first once either bound is passed.
constexpr int kMaxEntries = 5000;
constexpr qint64 kMaxWeight = 64LL * 1024 * 1024;
constexpr int kBodyCut = 64 * 1024;
constexpr int kPartTextCut = 4 * 1024;

// Text when the bytes are valid UTF-8 without NULs; otherwise null.
QJsonValue asText(const QByteArray& bytes, int cut)
{
    // The whole content is searched for NULs, though only the first cut bytes are decoded.
    if (bytes.contains('\0'))
        return QJsonValue(QJsonValue::Null);
    QTextCodec::ConverterState state;
    const QByteArray head = bytes.left(cut);
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(head.constData(), head.size(), &state);
    // A cut through a multi-byte character leaves remaining chars: fine.
    if (state.invalidChars > 0)
        return QJsonValue(QJsonValue::Null);
    return text;
}

QJsonObject headerObject(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    // A header sent twice appears once, with its last value, because insert() replaces.
    QJsonObject o;
    for (const auto& h : headers)
        o.insert(QString::fromLatin1(h.first), QString::fromUtf8(h.second));
    return o;
}

} // namespace

int RequestLog::enter(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // A path not seen yet starts at 0, so the first request gets 0 and a second one beside it gets
    // 1.
    return m_handling[path]++;
}

void RequestLog::leave(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // Dropping a counter that reaches zero keeps the table from growing with every path ever
    // requested. A leave() without its enter() changes nothing.
    auto it = m_handling.find(path);
    if (it != m_handling.end() && --it.value() <= 0)
        m_handling.erase(it);
}

qint64 RequestLog::add(const ApiRequest& request, const QString& note, int concurrent)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("method"), QString::fromLatin1(request.method));
    entry.insert(QStringLiteral("path"), request.path);
    QJsonObject query;
    for (auto it = request.query.cbegin(); it != request.query.cend(); ++it)
        query.insert(it.key(), it.value());
    entry.insert(QStringLiteral("query"), query);
    entry.insert(QStringLiteral("headers"), headerObject(request.headers));
    const bool isJson = !request.json.isUndefined();
    entry.insert(QStringLiteral("json"), isJson ? request.json : QJsonValue(QJsonValue::Null));
    QString body;
    if (!isJson && !request.multipart && !request.body.isEmpty()) {
        const QJsonValue text = asText(request.body, kBodyCut);
        // Bytes that are not text are still logged, with invalid sequences turned into replacement
        // characters.
        body = text.isString() ? text.toString()
                               : QString::fromUtf8(request.body.left(kBodyCut));
    }
    entry.insert(QStringLiteral("body"), body);
    entry.insert(QStringLiteral("size"), double(request.body.size()));
    QJsonArray parts;
    for (const FormPart& part : request.parts) {
        const QJsonValue text = asText(part.data, kPartTextCut);
        parts.append(QJsonObject{
            {QStringLiteral("name"), QString::fromUtf8(part.name)},
            {QStringLiteral("filename"), part.hasFilename ? QJsonValue(QString::fromUtf8(part.filename))
                                                         : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("contentType"), QString::fromUtf8(part.contentType)},
            {QStringLiteral("headers"), headerObject(part.headers)},
            {QStringLiteral("size"), double(part.data.size())},
            {QStringLiteral("text"), text.isString() ? text.toString() : QString()},
        });
    }
    entry.insert(QStringLiteral("parts"), parts);
    if (!note.isEmpty())
        entry.insert(QStringLiteral("note"), note);
    entry.insert(QStringLiteral("concurrent"), concurrent);

    // JSON is kept whole and so counts in full, other bodies up to the cut: a plain body of 102400
    // bytes weighs 1024 + 65536 = 66560.
    const qint64 weight = 1024 + (isJson ? request.body.size() : qMin<qint64>(request.body.size(), kBodyCut))
                          + request.parts.size() * kPartTextCut;
    QMutexLocker lock(&m_mutex);
    // Numbered under the same lock that appends, so the list stays in rising order of seq.
    entry.insert(QStringLiteral("seq"), double(++m_last));
    m_entries.append({entry, weight});
    m_weight += weight;
    // The newest entry stays even when it alone exceeds the weight bound.
    while (m_entries.size() > 1 && (m_entries.size() > kMaxEntries || m_weight > kMaxWeight))
        m_weight -= m_entries.takeFirst().weight;
    return m_last;
}

QJsonObject RequestLog::since(qint64 since) const
{
    QMutexLocker lock(&m_mutex);
    QJsonArray list;
    // A negative value still returns last, which gives a caller a starting point for its next
    // call.
    if (since >= 0) {
        for (const Entry& e : m_entries) {
            if (qint64(e.json.value(QStringLiteral("seq")).toDouble()) > since)
                list.append(e.json);
        }
    }
    return QJsonObject{{QStringLiteral("requests"), list}, {QStringLiteral("last"), double(m_last)}};
}

void RequestLog::clear()
{
    QMutexLocker lock(&m_mutex);
    // m_last runs on, so numbers are not reused after a clear, and m_handling stays because
    // requests in progress have yet to call leave().
    m_entries.clear();
    m_weight = 0;
}
