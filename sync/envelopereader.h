#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <functional>

class QIODevice;

// Reads a cloud answer's envelope ({"status", "code", "msg", "data"}) from a
// device, the body in memory or in a file, without taking the whole answer
// in at once: a library's file list carries a thumbnail in every row and
// runs to hundreds of megabytes. The answer is first walked for its shape,
// then each element of "data" is read and parsed on its own.
//
// What it accepts is what QJsonDocument accepts for the whole answer: a
// document that does not parse is unreadable, whichever part is wrong; a
// member given twice counts with its last value (an earlier "data" array is
// only checked for its shape).
class EnvelopeReader
{
public:
    enum class Outcome {
        Data,       // "status" true and "data" an array: every element was seen
        Refused,    // "status" false; message() holds "msg"
        Failed,     // not JSON, not an object, no Boolean "status", "data" no array
        TooLarge,   // one element (or member) is too large to read; reason() says so
        Cancelled,  // the cancel flag was raised
    };

    // One element of "data" as it lies in the source.
    struct Element {
        qint64 offset = 0;
        QByteArray bytes; // its own JSON text
    };
    using Visit = std::function<void(const QJsonObject& element, const Element& where)>;

    // source is read from its start up to its first NUL byte (or its end);
    // it must stay open while the reader is used, and be used by no one else
    // meanwhile.
    explicit EnvelopeReader(QIODevice* source);

    // Runs the envelope test and hands each element of "data" that is an
    // object to visit, in order. Elements seen are only sound when the
    // outcome is Data: a later one may still turn out unreadable.
    Outcome read(const Visit& visit, const std::atomic<bool>* cancel = nullptr);
    QString message() const { return m_message; }
    QString reason() const { return m_reason; }

    // The bytes of a source at offset (empty when they cannot be read).
    static QByteArray bytesAt(QIODevice* source, qint64 offset, int length);

    // The largest element (or envelope member) that is read. Zero or less:
    // the default, 256 MB.
    static qint64 elementLimit();
    static void setElementLimit(qint64 bytes);

private:
    struct Range {
        qint64 offset = 0;
        qint64 length = 0;
    };
    bool scan();
    // The value at range parsed on its own; false when it does not parse (or
    // is too large, which sets m_tooLarge).
    bool parse(const Range& range, QJsonValue* value, QByteArray* text = nullptr);

    QIODevice* m_source;
    QList<Range> m_members;  // every value but the last "data" array's elements
    QList<Range> m_elements; // the elements of the last "data", when an array
    bool m_dataIsArray = false;
    Range m_status;
    Range m_msg;
    bool m_hasStatus = false;
    bool m_hasMsg = false;
    bool m_tooLarge = false;
    QString m_message;
    QString m_reason;
};
