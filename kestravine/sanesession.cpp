/*
 * Drives one open SANE device: finds options by name, reports what the scanner offers, applies
 * settings and reads pages. A page takes one of two ways through readPage: straight into the
 * strips of a LineSink that accepts its parameters, or frame by frame into byte buffers that
 * assembleImage turns into a QImage. The session keeps references to those buffers and reuses one
 * once nobody else holds it. The caller starts the first frame; readPage starts the second and
 * third passes itself. A set cancel flag takes precedence over whatever status the backend
 * returns.
 */
#include "kestravine/sanesession.h"

#include <QDebug>
#include <QVector>

#include <atomic>
#include <cstring>

namespace {

// Resolutions a range offers in the lists, as most scanner programs show them.
const int kStandardResolutions[] = {75, 100, 150, 200, 300, 600, 1200};

// Big enough for a few hundred lines at once; fewer round trips per page.
constexpr SANE_Int kReadChunk = 1 << 18;

// Frame buffers kept for reuse: the page being read and the pages still
// being encoded, with room to spare.
constexpr int kBuffersKept = 6;

// SANE_Fixed carries 16 fraction bits, so the word 1671168 is 25.5 as a fixed value but 1671168 as
// an integer. The option's type has to come along with each word.
double fromWord(SANE_Value_Type type, SANE_Word word)
{
    return type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : double(word);
}

// The reverse of fromWord. Integer options get the nearest whole number: 299.6 becomes 300.
SANE_Word toWord(SANE_Value_Type type, double value)
{
    return type == SANE_TYPE_FIXED ? SANE_FIX(value) : SANE_Word(qRound(value));
}

// One sample scaled to 0..255. Depth 1 gives 0 or 1 as it is stored.
inline int sampleAt(const uchar* line, int index, int depth)
{
    // Bits are packed from the highest down: index 10 at depth 1 is byte 1, shifted right by 5. A
    // 16-bit sample keeps its high byte, so 0xABCD gives 0xAB. Other depths are read as one byte
    // per sample.
    switch (depth) {
    case 1:
        return (line[index >> 3] >> (7 - (index & 7))) & 1;
    case 16: {
        quint16 v;
        std::memcpy(&v, line + index * 2, 2); // samples are in host order
        return v >> 8;
    }
    default:
        return line[index];
    }
}

// A bit set means black for grey line art and full intensity for a colour
// channel.
inline int channelValue(const uchar* line, int index, int depth, bool grey)
{
    const int s = sampleAt(line, index, depth);
    // Only one-bit samples need stretching to 0 or 255; sampleAt has already brought the others
    // into range.
    if (depth != 1)
        return s;
    return grey ? (s ? 0 : 255) : (s ? 255 : 0);
}

// Whether bytes of a frame with these parameters run past the most a page
// may hold.
bool pastTheLimit(const SANE_Parameters& p, qint64 bytes)
{
    // A page of exactly the limit still passes. The line limit is tested in bytes, and only when
    // the length of a line is known.
    return bytes > kMaxPageBytes || (p.bytes_per_line > 0 && bytes > qint64(kMaxPageLines) * p.bytes_per_line);
}

// Counts whole lines really present, capped at the announced number; a trailing partial line is
// dropped. With 100 bytes per line and 1050 bytes read, an unknown height gives 10 lines and an
// announced height of 8 gives 8.
int frameLines(const SANE_Parameters& p, const QByteArray& data)
{
    if (p.bytes_per_line <= 0)
        return 0;
    const int available = int(data.size() / p.bytes_per_line);
    return p.lines > 0 ? qMin(p.lines, available) : available;
}

} // namespace

// Sorts a backend's free-form source name by the words in it, ignoring case. The order decides
// where several match: "Transparency Negative" is 2, not 1. A name with none of the words, an
// empty one included, counts as 0, like "Flatbed".
int sourceUnitType(const QString& source)
{
    const QString s = source.toLower();
    if (s.contains(QLatin1String("negative")))
        return 2;
    if (s.contains(QLatin1String("transparency")) || s.contains(QLatin1String("tma"))
        || s.contains(QLatin1String("slide")) || s.contains(QLatin1String("positive")))
        return 1;
    if (s.contains(QLatin1String("adf")) || s.contains(QLatin1String("feeder"))
        || s.contains(QLatin1String("duplex")))
        return 3;
    return 0;
}

// Colour is tested first, so a name such as "Color Halftone" counts as 0 and not as 2. A mode that
// matches nothing gives -1, which callers must tell apart from the three kinds.
int saneModeKind(const QString& mode)
{
    const QString m = mode.toLower();
    if (m.contains(QLatin1String("color")) || m.contains(QLatin1String("colour")))
        return 0;
    if (m.contains(QLatin1String("gray")) || m.contains(QLatin1String("grey")))
        return 1;
    if (m.contains(QLatin1String("lineart")) || m.contains(QLatin1String("binary"))
        || m.contains(QLatin1String("halftone")))
        return 2;
    return -1;
}

SaneSession::SaneSession(ISaneApi& api, SANE_Handle handle)
    : m_api(api)
    , m_handle(handle)
{
}

// Searches the descriptors anew on each call, because setting one option can change which others
// exist or are active. An inactive option gives -1, just like a missing one, so the callers need
// only one test.
int SaneSession::optionIndex(const char* name) const
{
    const SANE_Option_Descriptor* first = m_api.optionDescriptor(m_handle, 0);
    if (!first)
        return -1;
    // Option 0 holds the number of options, itself included; the real ones therefore run from 1 to
    // count - 1.
    SANE_Int count = 0;
    if (m_api.controlOption(m_handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (int i = 1; i < count; ++i) {
        // Some descriptors, such as group headings, may come without a usable name, hence the test
        // before the comparison.
        const SANE_Option_Descriptor* d = m_api.optionDescriptor(m_handle, i);
        if (d && d->name && std::strcmp(d->name, name) == 0)
            return SANE_OPTION_IS_ACTIVE(d->cap) ? i : -1;
    }
    return -1;
}

QString SaneSession::stringValue(int index)
{
    const SANE_Option_Descriptor* d = m_api.optionDescriptor(m_handle, index);
    if (!d || d->type != SANE_TYPE_STRING || d->size <= 0)
        return QString();
    // One byte more than the option's size, so the text ends in a zero even if the backend fills
    // the whole size.
    QByteArray buffer(d->size + 1, '\0');
    if (m_api.controlOption(m_handle, index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr)
        != SANE_STATUS_GOOD)
        return QString();
    return QString::fromUtf8(buffer.constData());
}

// Reads the option's first value. ok turns true only after the backend has answered, which lets a
// caller tell a real 0 from a failure.
double SaneSession::numberValue(int index, bool* ok)
{
    *ok = false;
    const SANE_Option_Descriptor* d = m_api.optionDescriptor(m_handle, index);
    if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED))
        return 0;
    // The backend writes the option's whole size, which for an array is more than one word: a size
    // of 12 needs room for 3, though only the first is used.
    QVector<SANE_Word> words(qMax<int>(1, d->size / int(sizeof(SANE_Word))));
    if (m_api.controlOption(m_handle, index, SANE_ACTION_GET_VALUE, words.data(), nullptr)
        != SANE_STATUS_GOOD)
        return 0;
    *ok = true;
    return fromWord(d->type, words[0]);
}

// Turns a constraint into a list to choose from, with its largest value in rangeMax. Without a
// word list or a range the list is empty and rangeMax is 0.
QList<double> SaneSession::numberChoices(int index, double* rangeMax)
{
    QList<double> out;
    *rangeMax = 0;
    const SANE_Option_Descriptor* d = m_api.optionDescriptor(m_handle, index);
    if (!d)
        return out;
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        // The first word of a SANE word list is its length: {3, 100, 300, 600} offers 100, 300 and
        // 600.
        const SANE_Word* list = d->constraint.word_list;
        for (int i = 1; i <= list[0]; ++i) {
            out << fromWord(d->type, list[i]);
            *rangeMax = qMax(*rangeMax, out.last());
        }
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        const double lo = fromWord(d->type, d->constraint.range->min);
        const double hi = fromWord(d->type, d->constraint.range->max);
        *rangeMax = hi;
        // A range is thinned out to the usual resolutions: 50 to 400 offers 75, 100, 150, 200 and
        // 300, while rangeMax still says 400.
        for (int r : kStandardResolutions) {
            if (r >= lo && r <= hi)
                out << r;
        }
        // With no usual resolution inside, the two ends are offered. Bit depths come through here
        // too: a range of 8 to 16 gives 8 and 16.
        if (out.isEmpty())
            out << lo << hi;
    }
    return out;
}

// Sets a text option; false when it is missing, inactive, not text, not settable, too small for
// the value, or refused by the backend.
bool SaneSession::setString(const char* name, const QString& value)
{
    const int index = optionIndex(name);
    if (index < 0)
        return false;
    const SANE_Option_Descriptor* d = m_api.optionDescriptor(m_handle, index);
    if (!d || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    const QByteArray text = value.toUtf8();
    // The option's size counts the closing zero, so a size of 10 takes at most 9 bytes of UTF-8.
    // Longer text is refused rather than cut, since a shortened name could mean another choice.
    if (text.size() >= d->size)
        return false;
    // Filled with zeros up to the full size, which also supplies the terminator after the copied
    // text.
    QByteArray buffer(d->size, '\0');
    std::memcpy(buffer.data(), text.constData(), size_t(text.size()));
    const SANE_Status st = m_api.controlOption(m_handle, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
    if (st != SANE_STATUS_GOOD)
        qWarning() << "SANE: option" << name << "refused" << value << sane_strstatus(st);
    return st == SANE_STATUS_GOOD;
}

// Sets a numeric option under the same conditions as setString. The backend may round the value
// and still report success; resolution() reads back what is in force.
bool SaneSession::setNumber(const char* name, double value)
{
    const int index = optionIndex(name);
    if (index < 0)
        return false;
    const SANE_Option_Descriptor* d = m_api.optionDescriptor(m_handle, index);
    if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    // An option of several words gets the same value in each of them, because the backend reads
    // the whole size.
    QVector<SANE_Word> words(qMax<int>(1, d->size / int(sizeof(SANE_Word))), toWord(d->type, value));
    const SANE_Status st = m_api.controlOption(m_handle, index, SANE_ACTION_SET_VALUE, words.data(), nullptr);
    if (st != SANE_STATUS_GOOD)
        qWarning() << "SANE: option" << name << "refused" << value << sane_strstatus(st);
    return st == SANE_STATUS_GOOD;
}

// The resolution now in force, rounded to whole dpi, or 0 when there is no such option or it
// cannot be read.
int SaneSession::resolution()
{
    const int index = optionIndex(SANE_NAME_SCAN_RESOLUTION);
    bool ok = false;
    const double dpi = index >= 0 ? numberValue(index, &ok) : 0;
    return ok ? qRound(dpi) : 0;
}

// Reads the choices and current values without changing any option. What a scanner lacks stays at
// its default, and ranges are those of the source and mode selected at the moment.
SaneCapabilities SaneSession::capabilities()
{
    SaneCapabilities caps;
    // SANE ends a string list with a null pointer. An index of -1 gives an empty list, so the
    // callers need not test first.
    const auto stringList = [this](int index) {
        QStringList out;
        const SANE_Option_Descriptor* d = index >= 0 ? m_api.optionDescriptor(m_handle, index) : nullptr;
        if (d && d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list) {
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
                out << QString::fromUtf8(*s);
        }
        return out;
    };
    const int source = optionIndex(SANE_NAME_SCAN_SOURCE);
    caps.sources = stringList(source);
    if (source >= 0)
        caps.source = stringValue(source);
    const int mode = optionIndex(SANE_NAME_SCAN_MODE);
    caps.modes = stringList(mode);
    if (mode >= 0)
        caps.mode = stringValue(mode);

    bool ok = false;
    double top = 0;
    const int resolution = optionIndex(SANE_NAME_SCAN_RESOLUTION);
    if (resolution >= 0) {
        // top receives the range's real end, which can lie above the last resolution listed.
        for (double r : numberChoices(resolution, &top))
            caps.resolutions << qRound(r);
        caps.maxResolution = qRound(top);
        caps.resolution = this->resolution();
    }
    const int depth = optionIndex(SANE_NAME_BIT_DEPTH);
    if (depth >= 0) {
        for (double v : numberChoices(depth, &top))
            caps.depths << qRound(v);
        caps.depth = qRound(numberValue(depth, &ok));
    }

    const char* corners[] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y};
    double value[4] = {0, 0, 0, 0};
    double maximum[4] = {0, 0, 0, 0};
    // The area counts only if all four corners are readable ranges in millimetres. One corner in
    // pixels, or without a range, turns it off altogether, as a mixed rectangle would mean
    // nothing.
    caps.hasArea = true;
    for (int i = 0; i < 4 && caps.hasArea; ++i) {
        const int index = optionIndex(corners[i]);
        const SANE_Option_Descriptor* d = index >= 0 ? m_api.optionDescriptor(m_handle, index) : nullptr;
        if (!d || d->unit != SANE_UNIT_MM || d->constraint_type != SANE_CONSTRAINT_RANGE) {
            caps.hasArea = false;
            break;
        }
        value[i] = numberValue(index, &ok);
        maximum[i] = fromWord(d->type, d->constraint.range->max);
        caps.hasArea = ok;
    }
    if (caps.hasArea) {
        // Built from two corners, not from a corner and a size: 10, 20, 110, 220 is an area 100
        // wide and 200 high.
        caps.area = QRectF(QPointF(value[0], value[1]), QPointF(value[2], value[3]));
        // The furthest bottom-right corner serves as the largest size: maxima of 215.9 and 297
        // give 215.9 x 297 mm.
        caps.maxArea = QSizeF(maximum[2], maximum[3]);
    }
    return caps;
}

// Sets only what the settings name; empty strings, zeros and an invalid area leave the scanner as
// it is. Results of the setters are not passed on: a refused option keeps its former value and the
// rest are still tried.
void SaneSession::apply(const SaneSettings& settings)
{
    // Source first: a feeder often has other ranges than the flatbed.
    if (!settings.source.isEmpty())
        setString(SANE_NAME_SCAN_SOURCE, settings.source);
    // Mode goes before depth, since a backend may have the depth option active only in some modes,
    // and setNumber cannot reach an inactive one.
    if (!settings.mode.isEmpty())
        setString(SANE_NAME_SCAN_MODE, settings.mode);
    if (settings.depth > 0)
        setNumber(SANE_NAME_BIT_DEPTH, settings.depth);
    if (settings.resolution > 0)
        setNumber(SANE_NAME_SCAN_RESOLUTION, settings.resolution);
    if (settings.areaMm.isValid()) {
        setNumber(SANE_NAME_SCAN_TL_X, settings.areaMm.left());
        setNumber(SANE_NAME_SCAN_TL_Y, settings.areaMm.top());
        setNumber(SANE_NAME_SCAN_BR_X, settings.areaMm.right());
        setNumber(SANE_NAME_SCAN_BR_Y, settings.areaMm.bottom());
    }
}

// Reads one started frame to its end. GOOD means end of frame with at least the announced bytes;
// the data is then cut to what arrived. doneBefore carries the bytes of earlier passes, so
// progress runs on across them.
SANE_Status SaneSession::readFrame(Frame* frame, const std::atomic_bool& cancelled,
                                   const Progress& progress, qint64 doneBefore, qint64 expectedTotal)
{
    SANE_Status st = m_api.parameters(m_handle, &frame->params);
    if (st != SANE_STATUS_GOOD)
        return st;
    const SANE_Parameters& p = frame->params;
    // The backend reads straight into the frame's own buffer, sized for the
    // whole frame when the backend says how big it is: a page is ~17 MB in
    // colour at 300 dpi, and every extra copy of it costs more than reading.
    const qint64 expectedBytes = p.lines > 0 && p.bytes_per_line > 0 ? qint64(p.lines) * p.bytes_per_line : 0;
    // An announced size beyond the limit is turned down before memory is taken. m_tooLarge tells
    // this NO_MEM from one the backend itself reports.
    if (pastTheLimit(p, expectedBytes)) {
        m_tooLarge = true;
        return SANE_STATUS_NO_MEM;
    }
    frame->data = takeBuffer(int(expectedBytes > 0 ? expectedBytes : kReadChunk));
    qint64 filled = 0;
    for (;;) {
        // Looked at before each read, so a cancel waits for at most the read already under way.
        if (cancelled.load())
            return SANE_STATUS_CANCELLED;
        // Repeated here for frames of unknown length, and for those that send more than they
        // announced.
        if (pastTheLimit(p, filled)) {
            m_tooLarge = true;
            return SANE_STATUS_NO_MEM;
        }
        // Even a frame exactly as long as announced grows once, because the end only shows on a
        // further read, which needs room. Growth is by half, but at least one chunk: 1048576 bytes
        // become 1572864. The cap still leaves a full chunk, as filled is within the limit here.
        if (filled == frame->data.size()) // unknown length (a hand scanner) or more than announced
            frame->data.resize(int(qMin<qint64>(filled + qMax<qint64>(kReadChunk, filled / 2),
                                                kMaxPageBytes + kReadChunk)));
        SANE_Int length = 0;
        const SANE_Int room = SANE_Int(qMin<qint64>(kReadChunk, frame->data.size() - filled));
        st = m_api.read(m_handle, reinterpret_cast<SANE_Byte*>(frame->data.data() + filled), room, &length);
        if (st == SANE_STATUS_EOF) {
            frame->data.resize(int(filled));
            // A cancelled backend may just end the frame early: never take
            // that for a whole page.
            if (cancelled.load())
                return SANE_STATUS_CANCELLED;
            // A frame of unknown length has expectedBytes 0 and so cannot count as short.
            if (filled < expectedBytes)
                return SANE_STATUS_IO_ERROR;
            // Comes after the final resize: resizing a buffer that is already shared would copy
            // the whole page.
            keepBuffer(frame->data);
            return SANE_STATUS_GOOD;
        }
        if (st != SANE_STATUS_GOOD)
            return cancelled.load() ? SANE_STATUS_CANCELLED : st;
        // GOOD with no bytes is not the end; the loop simply asks again.
        if (length > 0) {
            filled += qMin<qint64>(length, room);
            if (progress)
                progress(doneBefore + filled, expectedTotal);
        }
    }
}

// Hands out a kept buffer that nobody shares any more, or a new one. It leaves the list, so
// writing to it does not copy, and returns only through keepBuffer after a whole frame. Old bytes
// are not cleared; readFrame relies on its own count instead.
QByteArray SaneSession::takeBuffer(int size)
{
    QByteArray buffer;
    for (int i = 0; i < m_buffers.size(); ++i) {
        // Detached means the list holds the only reference; images made from the buffer, and their
        // copies, are gone.
        if (m_buffers[i].isDetached()) {
            // Whoever shared it last has let go; what it did with the
            // bytes comes before what we write into them now.
            std::atomic_thread_fence(std::memory_order_acquire);
            buffer = m_buffers.takeAt(i);
            break;
        }
    }
    buffer.resize(size); // within what it holds already: no new memory
    return buffer;
}

void SaneSession::keepBuffer(const QByteArray& buffer)
{
    // When the list is full the buffer is merely not remembered, and is freed with its last user.
    if (m_buffers.size() < kBuffersKept)
        m_buffers.append(buffer); // shared from here on, so taken back only once free
}

SANE_Status SaneSession::readPage(QImage* image, const std::atomic_bool& cancelled, const Progress& progress)
{
    return readPage(image, nullptr, cancelled, progress);
}

// The first frame must have been started already. If the sink takes the parameters, the page goes
// to it and image stays untouched; otherwise up to three frames are collected and assembled.
SANE_Status SaneSession::readPage(QImage* image, LineSink* sink, const std::atomic_bool& cancelled,
                                  const Progress& progress)
{
    // Cleared for each page, so that a page too large does not mark the next one.
    m_tooLarge = false;
    SANE_Parameters first;
    if (sink && m_api.parameters(m_handle, &first) == SANE_STATUS_GOOD && sink->takes(first))
        return readLines(first, *sink, cancelled, progress);
    QList<SANE_Parameters> params;
    QList<QByteArray> data;
    qint64 done = 0;
    for (int pass = 0; pass < 3; ++pass) {
        // Each further pass of a three-pass scan needs its own start; the first was the caller's.
        if (pass > 0) {
            const SANE_Status st = m_api.start(m_handle);
            if (st != SANE_STATUS_GOOD)
                return st;
        }
        SANE_Parameters guess;
        qint64 expected = 0;
        // Serves only the progress total. A single-channel frame is taken as one of three: 1000
        // lines of 500 bytes make 1500000. An unknown height leaves the total at 0.
        if (m_api.parameters(m_handle, &guess) == SANE_STATUS_GOOD && guess.lines > 0) {
            const int frames = guess.format == SANE_FRAME_GRAY || guess.format == SANE_FRAME_RGB ? 1 : 3;
            expected = qint64(guess.lines) * guess.bytes_per_line * frames;
        }
        Frame frame;
        const SANE_Status st = readFrame(&frame, cancelled, progress, done, expected);
        if (st != SANE_STATUS_GOOD)
            return cancelled.load() ? SANE_STATUS_CANCELLED : st; // whatever a cancelled backend says
        done += frame.data.size();
        params << frame.params;
        data << frame.data;
        if (frame.params.last_frame)
            break;
    }
    *image = assembleImage(params, data);
    // Frames that were read without error may still not fit together; assembleImage then gives a
    // null image.
    return image->isNull() ? SANE_STATUS_INVAL : SANE_STATUS_GOOD;
}

// Reads a page of known size directly into memory the sink supplies, strip by strip, without a
// buffer for the whole page. A strip is reported through stripRead only once it is full, so one
// broken off by a cancel or an error is not.
SANE_Status SaneSession::readLines(const SANE_Parameters& p, LineSink& sink, const std::atomic_bool& cancelled,
                                   const Progress& progress)
{
    const qint64 expected = qint64(p.lines) * p.bytes_per_line;
    qint64 done = 0;
    int strip = 0;
    uchar* room = nullptr;  // the strip being filled
    qint64 roomSize = 0;
    qint64 roomFilled = 0;
    QByteArray surplus;     // a backend that sends more than it announced
    qint64 surplusRead = 0;
    for (;;) {
        if (cancelled.load())
            return SANE_STATUS_CANCELLED;
        if (pastTheLimit(p, done + surplusRead)) {
            m_tooLarge = true;
            return SANE_STATUS_NO_MEM;
        }
        if (!room) {
            if (done < expected) {
                int lines = 0;
                room = sink.strip(strip, &lines);
                // The last strip is cut to what remains: with 1000 lines in strips of 256, the
                // fourth holds 232. No strip therefore runs into the surplus.
                roomSize = qMin<qint64>(qint64(lines) * p.bytes_per_line, expected - done);
            } else {
                // Once all announced bytes are in, reading goes on into a scratch buffer, because
                // the backend reports the end only on a further read. Whatever else it sends is
                // dropped.
                surplus.resize(kReadChunk);
                room = reinterpret_cast<uchar*>(surplus.data());
                roomSize = surplus.size();
            }
            roomFilled = 0;
        }
        SANE_Int length = 0;
        const SANE_Int ask = SANE_Int(qMin<qint64>(kReadChunk, roomSize - roomFilled));
        const SANE_Status st = m_api.read(m_handle, room + roomFilled, ask, &length);
        if (st == SANE_STATUS_EOF) {
            // As with a whole frame: a cancelled backend may end early, and
            // a short page is never taken for a whole one.
            if (cancelled.load())
                return SANE_STATUS_CANCELLED;
            return done < expected ? SANE_STATUS_IO_ERROR : SANE_STATUS_GOOD;
        }
        if (st != SANE_STATUS_GOOD)
            return cancelled.load() ? SANE_STATUS_CANCELLED : st;
        // Keeps the counters within the room offered, whatever length the backend reports.
        length = qBound<SANE_Int>(0, length, ask);
        roomFilled += length;
        if (done < expected) {
            done += length;
            if (progress)
                progress(done, expected);
        } else {
            // Counted apart from done, so progress does not pass the total, while the page limit
            // still sees these bytes.
            surplusRead += length;
        }
        if (roomFilled == roomSize) {
            // Scratch rooms are not strips, so the sink does not hear of them.
            if (room != reinterpret_cast<uchar*>(surplus.data()))
                sink.stripRead(strip++);
            room = nullptr;
        }
    }
}

// Makes one image from the frames of a page, params and data matching by position. Gives a null
// image for an unsupported depth, a missing width or height, or frames that do not belong
// together.
QImage assembleImage(const QList<SANE_Parameters>& params, const QList<QByteArray>& data)
{
    if (params.isEmpty() || params.size() != data.size())
        return QImage();
    const SANE_Parameters& first = params.first();
    const int width = first.pixels_per_line;
    const int depth = first.depth;
    if (width <= 0 || (depth != 1 && depth != 8 && depth != 16))
        return QImage();
    // The shortest frame sets the height: passes of 1000, 1000 and 998 lines make 998, so that
    // each row has all its channels.
    int height = frameLines(first, data.first());
    for (int i = 1; i < params.size(); ++i)
        height = qMin(height, frameLines(params[i], data[i]));
    if (height <= 0)
        return QImage();

    // The common case, one frame of 8-bit grey or colour, is the image as
    // read: the image shares the frame's buffer, lines as the backend laid
    // them out, instead of copying ~17 MB a page.
    if (params.size() == 1 && depth == 8
        && (first.format == SANE_FRAME_GRAY || first.format == SANE_FRAME_RGB)) {
        const int channels = first.format == SANE_FRAME_RGB ? 3 : 1;
        // Lines may be longer than the pixels need; QImage is given the real line length and skips
        // the padding.
        if (first.bytes_per_line >= width * channels) {
            // This byte array shares the frame's data and lives until the last image using it lets
            // go. Deleting it drops that reference, which is what lets takeBuffer reuse the
            // memory. The const pointer makes QImage copy before anyone writes, so the shared
            // bytes stay as read.
            auto* keep = new QByteArray(data.first());
            return QImage(reinterpret_cast<const uchar*>(keep->constData()), width, height, first.bytes_per_line,
                          channels == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8,
                          [](void* held) { delete static_cast<QByteArray*>(held); }, keep);
        }
    }

    if (first.format == SANE_FRAME_GRAY) {
        const uchar* base = reinterpret_cast<const uchar*>(data.first().constData());
        if (depth == 1) {
            QImage image(width, height, QImage::Format_Mono);
            // A set bit is black in SANE line art, so colour 1 is black and the bits can be copied
            // unchanged.
            image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            // Rounded up to whole bytes: 1001 pixels take 126. Rows are copied singly because
            // QImage aligns its lines in its own way.
            const int bytes = (width + 7) / 8;
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), base + qint64(y) * first.bytes_per_line, size_t(bytes));
            return image;
        }
        QImage image(width, height, QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y) {
            const uchar* line = base + qint64(y) * first.bytes_per_line;
            uchar* out = image.scanLine(y);
            if (depth == 8) {
                std::memcpy(out, line, size_t(width));
            } else {
                for (int x = 0; x < width; ++x)
                    out[x] = uchar(sampleAt(line, x, depth));
            }
        }
        return image;
    }

    QImage image(width, height, QImage::Format_RGB888);
    if (first.format == SANE_FRAME_RGB) {
        const uchar* base = reinterpret_cast<const uchar*>(data.first().constData());
        for (int y = 0; y < height; ++y) {
            const uchar* line = base + qint64(y) * first.bytes_per_line;
            uchar* out = image.scanLine(y);
            if (depth == 8) {
                std::memcpy(out, line, size_t(width) * 3);
            } else {
                // Three samples to a pixel, already in the order red, green, blue that RGB888
                // wants.
                for (int x = 0; x < width * 3; ++x)
                    out[x] = uchar(channelValue(line, x, depth, false));
            }
        }
        return image;
    }

    // Three-pass: one frame per channel, in whatever order the scanner sends.
    image.fill(Qt::black);
    // Each pass fills every third byte, starting at its channel: green of pixel 5 goes to byte 16
    // of the row. A channel that was not sent stays 0 from the black fill.
    for (int i = 0; i < params.size(); ++i) {
        int channel = -1;
        switch (params[i].format) {
        case SANE_FRAME_RED: channel = 0; break;
        case SANE_FRAME_GREEN: channel = 1; break;
        case SANE_FRAME_BLUE: channel = 2; break;
        // A grey, RGB or unknown frame among the passes has no single channel to go to, so the
        // page is given up.
        default: return QImage();
        }
        // Passes of another width or depth could not be laid over each other pixel by pixel.
        if (params[i].pixels_per_line != width || params[i].depth != depth)
            return QImage();
        const uchar* base = reinterpret_cast<const uchar*>(data[i].constData());
        for (int y = 0; y < height; ++y) {
            const uchar* line = base + qint64(y) * params[i].bytes_per_line;
            uchar* out = image.scanLine(y) + channel;
            for (int x = 0; x < width; ++x)
                out[x * 3] = uchar(channelValue(line, x, depth, false));
        }
    }
    return image;
}
