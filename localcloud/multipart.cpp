/*
 * Cuts a multipart/form-data body into FormPart values. parse() gets the delimiter through
 * boundary(), walks the body from one delimiter to the next and hands the bytes in between to
 * parsePart(), which separates headers from data and reads the field and file names out of
 * Content-Disposition. Parameter names are searched in a lower-case copy while values are cut from
 * the original, so names match in either case and values keep theirs. The first error ends the
 * walk, and parts read before it stay in the list.
 */
#include "localcloud/multipart.h"

#include <QUrl>

namespace Multipart {

namespace {

// The value of a quoted parameter. For "filename" the value runs to the last
// quote of the header, since some clients put names with quotes in them
// there unescaped; backslash escapes of a quote or a backslash are undone.
QByteArray quotedParameter(const QByteArray& header, const QByteArray& name, bool toLastQuote,
                           bool* found)
{
    *found = false;
    const QByteArray lower = header.toLower();
    const QByteArray needle = name + "=\"";
    int at = 0;
    // The needle for name also matches the tail of filename=", so in form-data; filename="a";
    // name="b" the first hit follows an 'e' and is passed over.
    while ((at = lower.indexOf(needle, at)) >= 0) {
        // A whole parameter name: preceded by ';' or white space.
        const char before = at > 0 ? lower.at(at - 1) : ';';
        if (before == ';' || before == ' ' || before == '\t')
            break;
        at += needle.size();
    }
    if (at < 0)
        return QByteArray();
    const int start = at + needle.size();
    int end = -1;
    if (toLastQuote) {
        end = header.lastIndexOf('"');
    } else {
        for (int i = start; i < header.size(); ++i) {
            if (header.at(i) == '\\') {
                ++i;
                continue;
            }
            if (header.at(i) == '"') {
                end = i;
                break;
            }
        }
    }
    // With no closing quote the scan leaves end at -1, and lastIndexOf() finds the opening quote
    // at start - 1; both count as not found. An empty value has end equal to start and counts as
    // found.
    if (end < start)
        return QByteArray();
    *found = true;
    QByteArray raw = header.mid(start, end - start);
    QByteArray value;
    value.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        // A backslash before any other character is kept, so C:\dir comes through unchanged.
        if (raw.at(i) == '\\' && i + 1 < raw.size() && (raw.at(i + 1) == '"' || raw.at(i + 1) == '\\'))
            ++i;
        value += raw.at(i);
    }
    return value;
}

// RFC 5987 form: filename*=UTF-8''percent-encoded
QByteArray extendedFilename(const QByteArray& header, bool* found)
{
    *found = false;
    const int at = header.toLower().indexOf("filename*=");
    if (at < 0)
        return QByteArray();
    QByteArray value = header.mid(at + 10);
    const int semi = value.indexOf(';');
    if (semi >= 0)
        value.truncate(semi);
    value = value.trimmed();
    // A value with a language tag, such as UTF-8'en'x, has no '' and counts as not found;
    // parsePart() then tries the plain filename.
    const int quote = value.indexOf("''");
    if (quote < 0)
        return QByteArray();
    *found = true;
    return QByteArray::fromPercentEncoding(value.mid(quote + 2));
}

bool parsePart(const QByteArray& block, FormPart* part, QString* error)
{
    int split = block.indexOf("\r\n\r\n");
    int skip = 4;
    if (split < 0 && block.startsWith("\r\n")) {
        // A part without headers.
        split = 0;
        skip = 2;
    }
    if (split < 0) {
        *error = QStringLiteral("a part has no header block");
        return false;
    }
    part->head = block.left(split);
    const QList<QByteArray> lines = part->head.split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(':');
        // Refuses a line without a colon (-1) as well as one that begins with it (0).
        if (colon <= 0) {
            *error = QStringLiteral("a part header has no name");
            return false;
        }
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        part->headers.append({name, value});
        const QByteArray lowerName = name.toLower();
        if (lowerName == "content-type") {
            part->contentType = value;
        } else if (lowerName == "content-disposition") {
            bool found = false;
            part->name = quotedParameter(value, "name", false, &found);
            // The extended form wins over a plain filename beside it. Each call resets found, so
            // in the end it speaks for the file name alone, and filename="" still sets
            // hasFilename.
            QByteArray filename = extendedFilename(value, &found);
            if (!found)
                filename = quotedParameter(value, "filename", true, &found);
            part->filename = filename;
            part->hasFilename = found;
        }
    }
    part->data = block.mid(split + skip);
    return true;
}

} // namespace

bool isMultipart(const QByteArray& contentType)
{
    return contentType.trimmed().toLower().startsWith("multipart/form-data");
}

QByteArray boundary(const QByteArray& contentType)
{
    const QByteArray lower = contentType.toLower();
    const int at = lower.indexOf("boundary=");
    if (at < 0)
        return QByteArray();
    QByteArray value = contentType.mid(at + 9).trimmed();
    if (value.startsWith('"')) {
        const int end = value.indexOf('"', 1);
        // end is -1 when the closing quote is missing and 1 for an empty pair of quotes; both give
        // an empty boundary, which parse() refuses.
        return end > 1 ? value.mid(1, end - 1) : QByteArray();
    }
    const int end = value.indexOf(';');
    if (end >= 0)
        value.truncate(end);
    return value.trimmed();
}

bool parse(const QByteArray& contentType, const QByteArray& body, QList<FormPart>* parts,
           QString* error)
{
    parts->clear();
    const QByteArray b = boundary(contentType);
    if (b.isEmpty() || b.size() > 200) {
        *error = QStringLiteral("no usable boundary in the content type");
        return false;
    }
    const QByteArray delimiter = "--" + b;
    // The first delimiter opens the body (a preamble before it is allowed).
    int pos = 0;
    if (body.startsWith(delimiter)) {
        pos = delimiter.size();
    } else {
        const int at = body.indexOf("\r\n" + delimiter);
        if (at < 0) {
            *error = QStringLiteral("the body holds no boundary");
            return false;
        }
        pos = at + 2 + delimiter.size();
    }
    const QByteArray next = "\r\n" + delimiter;
    // At the top of each round pos stands just behind a delimiter. With boundary X and a body of
    // --X, CRLF, A:1, CRLF, CRLF, hi, CRLF, --X--, pos goes from 3 to 5, the next delimiter is
    // found at 14, the part is the 9 bytes between, and pos becomes 19, where the closing -- ends
    // the walk.
    while (true) {
        if (body.mid(pos, 2) == "--")
            return true; // closing delimiter
        if (body.mid(pos, 2) != "\r\n") {
            *error = QStringLiteral("a boundary is not followed by a line end");
            return false;
        }
        pos += 2;
        const int end = body.indexOf(next, pos);
        if (end < 0) {
            *error = QStringLiteral("the body ends before its closing boundary");
            return false;
        }
        FormPart part;
        if (!parsePart(body.mid(pos, end - pos), &part, error))
            return false;
        parts->append(part);
        pos = end + next.size();
    }
}

} // namespace Multipart
