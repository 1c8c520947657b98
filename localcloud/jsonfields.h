#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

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
