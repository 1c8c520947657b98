#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The JSON type of a value as logs and checks name it; "missing" for none.
inline QString jsonTypeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("array");
    case QJsonValue::Object: return QStringLiteral("object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("missing");
}

// Reads the members of a request object with the JSON types the protocol
// fixes; the first member that is missing or of another type is remembered,
// and the request is then refused naming it.
class JsonFields
{
public:
    explicit JsonFields(const QJsonObject& object) : m_object(object) {}
    // A request body: anything but an object is refused before any member.
    static JsonFields body(const QJsonValue& json);

    QString text(const char* key);
    qint64 number(const char* key);
    // A string that holds a whole decimal number ("" gives 0 when allowed).
    qint64 numberText(const char* key, bool allowEmpty);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Refuses the object for a reason of the caller's; an earlier failure wins.
    void fail(const QString& error);

private:
    bool present(const char* key);

    QJsonObject m_object;
    QString m_error;
};
