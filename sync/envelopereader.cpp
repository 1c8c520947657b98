/*
 * Splits a JSON answer into byte ranges first and parses the values one at a time afterwards, so
 * the whole body need not be in memory. read() clears the old state, lets scan() walk the source
 * through Bytes, then parses the members, tests the status and goes through the elements of
 * "data". The walk checks only the rough structure; parse() is what finds malformed values. Both
 * move the position of the same device, so each seeks before it reads. The element limit is shared
 * by all readers in the process.
 */
#include "sync/envelopereader.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cstring>

namespace {

constexpr qint64 kDefaultElementLimit = 256 * 1024 * 1024;
std::atomic<qint64> elementLimitBytes{kDefaultElementLimit};
constexpr int kBlock = 1024 * 1024;

// The four blanks JSON allows. The end mark -1 is not among them, so loops that skip blanks stop
// at the end.
bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The source front to back in blocks, ending at its first NUL byte. Only
// the shape is looked at here: strings are skipped whole (an escape takes
// the character after it along), containers by their depth.
class Bytes
{
public:
    explicit Bytes(QIODevice* device)
        : m_device(device)
        , m_block(kBlock, Qt::Uninitialized)
    {
    }

    // Source offset of the next unread byte: where the block starts plus the index within it.
    qint64 pos() const { return m_base + m_at; }

    int peek()
    {
        if (m_at >= m_length && !fill())
            return -1;
        // Unsigned, so that a byte of 0x80 or more is not negative and cannot be taken for the end
        // mark -1.
        return uchar(m_block.at(m_at));
    }
    int get()
    {
        const int c = peek();
        if (c >= 0)
            ++m_at;
        return c;
    }
    int nextNonBlank()
    {
        int c = peek();
        while (isBlank(c)) {
            ++m_at;
            c = peek();
        }
        return c;
    }
    // The rest of a string whose opening quote was read.
    bool skipString()
    {
        for (;;) {
            if (m_at >= m_length && !fill())
                return false;
            const char* begin = m_block.constData();
            const char* at = begin + m_at;
            const char* end = begin + m_length;
            const char* quote = static_cast<const char*>(std::memchr(at, '"', size_t(end - at)));
            const char* stop = quote ? quote : end;
            // Looked for only in front of the quote. In a\"b" the first quote found is the escaped
            // one, but the backslash lies before it: both are stepped over and the search starts
            // again at b.
            const char* escape = static_cast<const char*>(std::memchr(at, '\\', size_t(stop - at)));
            if (!escape) {
                m_at = int((quote ? quote + 1 : end) - begin);
                if (quote)
                    return true;
                // Neither quote nor escape in the rest of the block: all of it is used up, and the
                // next round loads more.
                continue;
            }
            m_at = int(escape - begin) + 1;
            // Read through get() because the escaped character may be the first byte of the next
            // block.
            if (get() < 0)
                return false;
        }
    }
    // One value from its first byte: a string, a container or a scalar
    // (which ends where a blank or a separator begins).
    bool skipValue()
    {
        int c = peek();
        if (c == '"') {
            ++m_at;
            return skipString();
        }
        if (c == '{' || c == '[')
            return skipContainer();
        if (c < 0 || c == ',' || c == ':' || c == '}' || c == ']')
            return false;
        // The scalar's text is not checked: "tru" passes here and fails later in parse().
        while (c >= 0 && !isBlank(c) && c != ',' && c != '}' && c != ']' && c != ':') {
            ++m_at;
            c = peek();
        }
        return true;
    }

private:
    // Counts depth in a loop instead of recursing, so deep nesting costs no stack. The opening
    // bracket is read here too and makes the depth 1. Both bracket kinds share one counter: "[}"
    // passes the walk and is rejected by parse().
    bool skipContainer()
    {
        int depth = 0;
        for (;;) {
            switch (get()) {
            case -1:
                return false;
            case '"':
                if (!skipString())
                    return false;
                break;
            case '{':
            case '[':
                ++depth;
                break;
            case '}':
            case ']':
                if (--depth == 0)
                    return true;
                break;
            default:
                break;
            }
        }
    }
    bool fill()
    {
        if (m_ended)
            return false;
        // The next block's offset is computed rather than taken from the device, since scan()
        // parses keys from the same device between two fills.
        m_base += m_length;
        m_at = 0;
        m_length = 0;
        // Somebody may have read elsewhere in between.
        if (!m_device->seek(m_base))
            return false;
        const qint64 n = m_device->read(m_block.data(), kBlock);
        if (n <= 0) {
            m_ended = true;
            return false;
        }
        m_length = int(n);
        if (const void* nul = std::memchr(m_block.constData(), 0, size_t(m_length))) {
            m_length = int(static_cast<const char*>(nul) - m_block.constData());
            m_ended = true;
        }
        // Zero when the NUL is the block's first byte, which ends the source just as a failed read
        // does.
        return m_length > 0;
    }

    QIODevice* m_device;
    QByteArray m_block;
    int m_at = 0;
    int m_length = 0;
    qint64 m_base = 0;
    bool m_ended = false;
};

} // namespace

EnvelopeReader::EnvelopeReader(QIODevice* source)
    : m_source(source)
{
}

qint64 EnvelopeReader::elementLimit()
{
    return elementLimitBytes.load();
}

void EnvelopeReader::setElementLimit(qint64 bytes)
{
    elementLimitBytes.store(bytes > 0 ? bytes : kDefaultElementLimit);
}

QByteArray EnvelopeReader::bytesAt(QIODevice* source, qint64 offset, int length)
{
    if (length < 0 || !source->seek(offset))
        return QByteArray();
    QByteArray bytes(length, Qt::Uninitialized);
    // A short read counts as a failure, so callers never get a partly filled buffer.
    if (source->read(bytes.data(), length) != length)
        return QByteArray();
    return bytes;
}

// The whole answer walked once for its shape: the envelope object, its
// members, and where each element of "data" lies.
bool EnvelopeReader::scan()
{
    Bytes in(m_source);
    // A byte order mark at the very start is allowed, as QJsonDocument has it.
    if (in.peek() == 0xEF) {
        for (const int mark : {0xEF, 0xBB, 0xBF}) {
            if (in.get() != mark)
                return false;
        }
    }
    if (in.nextNonBlank() != '{')
        return false;
    in.get();
    if (in.nextNonBlank() == '}') {
        in.get();
    } else {
        for (;;) {
            if (in.get() != '"')
                return false;
            // The opening quote is already read and belongs to the key's range. In {"data":[1,22]}
            // the key is offset 1, length 6, and the elements are offset 9, length 1 and offset
            // 11, length 2.
            const qint64 keyStart = in.pos() - 1;
            if (!in.skipString())
                return false;
            QJsonValue key;
            if (!parse({keyStart, in.pos() - keyStart}, &key))
                return false;
            if (in.nextNonBlank() != ':')
                return false;
            in.get();
            const int first = in.nextNonBlank();
            const Range value{in.pos(), 0};
            const QString name = key.toString();
            if (name == QLatin1String("data") && first == '[') {
                m_dataIsArray = true;
                // Drops the elements of an earlier "data", since the last one counts.
                m_elements.clear();
                in.get();
                if (in.nextNonBlank() == ']') {
                    in.get();
                } else {
                    for (;;) {
                        const qint64 start = in.pos();
                        if (!in.skipValue())
                            return false;
                        m_elements.append({start, in.pos() - start});
                        const int next = in.nextNonBlank();
                        in.get();
                        if (next == ']')
                            break;
                        if (next != ',')
                            return false;
                        // Moves to the next element's first byte. After a trailing comma that is
                        // "]", which skipValue() refuses.
                        in.nextNonBlank();
                    }
                }
            } else {
                if (!in.skipValue())
                    return false;
                const Range whole{value.offset, in.pos() - value.offset};
                // Kept even when the name means nothing here, so that read() can reject an answer
                // with any malformed member.
                m_members.append(whole);
                if (name == QLatin1String("data")) {
                    m_dataIsArray = false;
                    m_elements.clear();
                } else if (name == QLatin1String("status")) {
                    m_status = whole;
                    m_hasStatus = true;
                } else if (name == QLatin1String("msg")) {
                    m_msg = whole;
                    m_hasMsg = true;
                }
            }
            const int next = in.nextNonBlank();
            in.get();
            if (next == '}')
                break;
            // The quote is only peeked at; the top of the loop reads it. A comma before "}" is
            // refused here.
            if (next != ',' || in.nextNonBlank() != '"')
                return false;
        }
    }
    // Nothing but blanks may follow.
    return in.nextNonBlank() < 0;
}

bool EnvelopeReader::parse(const Range& range, QJsonValue* value, QByteArray* text)
{
    // Tested before the buffer is allocated. The flag stays set until the next read(), which uses
    // it to tell TooLarge from Failed.
    if (range.length > elementLimit()) {
        m_tooLarge = true;
        m_reason = QCoreApplication::translate("EnvelopeReader",
                                               "One entry of the reply is larger than %1 MB and cannot be read")
                       .arg(elementLimit() / (1024 * 1024));
        return false;
    }
    // Parsed as the one element of an array: a scalar is no document of its own.
    const int length = int(range.length);
    QByteArray wrapped(length + 2, Qt::Uninitialized);
    wrapped[0] = '[';
    wrapped[length + 1] = ']';
    if (!m_source->seek(range.offset) || m_source->read(wrapped.data() + 1, length) != length)
        return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return false;
    *value = doc.array().at(0);
    // The copy leaves out the two added brackets, so it matches the source byte for byte.
    if (text)
        *text = wrapped.mid(1, length);
    return true;
}

EnvelopeReader::Outcome EnvelopeReader::read(const Visit& visit, const std::atomic<bool>* cancel)
{
    m_members.clear();
    m_elements.clear();
    // The status and msg ranges need no reset, as they are used only when their flags are set.
    m_dataIsArray = m_hasStatus = m_hasMsg = m_tooLarge = false;
    m_message.clear();
    m_reason.clear();
    const auto failed = [this] { return m_tooLarge ? Outcome::TooLarge : Outcome::Failed; };

    if (!scan())
        return failed();
    QJsonValue value;
    // Every member has to parse, also those not used: "code":tru got through the walk and fails
    // the answer here.
    for (const Range& member : qAsConst(m_members)) {
        if (!parse(member, &value))
            return failed();
    }
    QJsonValue status;
    // Only a real Boolean will do; 1 or "true" fails.
    if (!m_hasStatus || !parse(m_status, &status) || !status.isBool())
        return failed();
    const bool refused = !status.toBool();
    // Only an accepted answer needs the array; a refusal may come without one.
    if (!refused && !m_dataIsArray)
        return Outcome::Failed;

    for (const Range& range : qAsConst(m_elements)) {
        // Looked at before each element, not during the walk, so a raised flag takes effect once
        // scanning is done. Elements already visited are not taken back.
        if (cancel && cancel->load())
            return Outcome::Cancelled;
        Element element;
        element.offset = range.offset;
        if (!parse(range, &value, &element.bytes))
            return failed();
        // Elements of a refused answer, and those that are no objects, are still parsed, so a
        // malformed one fails the answer, but they are not visited.
        if (!refused && value.isObject())
            visit(value.toObject(), element);
    }
    if (refused) {
        QJsonValue msg;
        if (m_hasMsg && parse(m_msg, &msg))
            m_message = msg.toString();
        return Outcome::Refused;
    }
    return Outcome::Data;
}
