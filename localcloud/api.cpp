/*
 * Builds HTTP answers: JSON, HTML and text bodies, and the envelope around API results and
 * refusals. Short replies go through QJsonDocument. Long arrays take a faster path: okArray opens
 * an empty envelope at its array and lets a callback append rows, which JsonRow can write straight
 * into the same buffer. The value writer handles plain ASCII strings and whole numbers itself and
 * leaves the rest to Qt.
 */
#include "localcloud/api.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

ApiResponse ApiResponse::json(const QJsonValue& value, int status)
{
    ApiResponse r;
    r.status = status;
    r.contentType = "application/json;charset=UTF-8";
    // A value that is neither array nor object comes out as {}, since toObject gives an empty
    // object for it.
    r.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return r;
}

ApiResponse ApiResponse::html(const QString& page, int status)
{
    ApiResponse r;
    r.status = status;
    r.contentType = "text/html;charset=UTF-8";
    r.body = page.toUtf8();
    return r;
}

ApiResponse ApiResponse::text(int status, const QString& text)
{
    ApiResponse r;
    r.status = status;
    r.contentType = "text/plain;charset=UTF-8";
    r.body = text.toUtf8();
    return r;
}

namespace {

// Numbers QJsonDocument writes as plain integers.
constexpr double kExactIntegers = 9007199254740992.0; // 2^53

// Printable ASCII without the quote and backslash: characters JSON takes unescaped and that are
// one identical byte in Latin-1 and UTF-8.
bool plainChar(ushort u)
{
    return u >= 0x20 && u <= 0x7e && u != '"' && u != '\\';
}

bool plainText(const QString& text)
{
    for (const QChar c : text) {
        if (!plainChar(c.unicode()))
            return false;
    }
    return true;
}

// Each byte of a multi-byte UTF-8 character is 0x80 or higher, so text beyond ASCII fails here
// without being decoded.
bool plainText(const QByteArray& utf8)
{
    for (const char c : utf8) {
        if (!plainChar(uchar(c)))
            return false;
    }
    return true;
}

// Anything but the common cases is written by QJsonDocument itself.
void appendAsQtDoes(QByteArray& out, const QJsonValue& value)
{
    // A document holds only an array or object, so the value is wrapped in an array: 2.5 becomes
    // [2.5], and dropping the first and last byte leaves 2.5.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out.append(text.constData() + 1, text.size() - 2); // without the brackets
}

void appendValue(QByteArray& out, const QJsonValue& value)
{
    if (value.isString()) {
        const QString text = value.toString();
        if (plainText(text)) {
            out += '"';
            out += text.toLatin1();
            out += '"';
            return;
        }
    } else if (value.isDouble()) {
        const double d = value.toDouble();
        // Whole numbers below 2^53 in size convert to qint64 exactly: 3.0 is written as 3.
        // Fractions, larger values, NaN and infinity go on to Qt.
        if (std::floor(d) == d && std::fabs(d) < kExactIntegers) {
            out += QByteArray::number(qint64(d));
            return;
        }
    }
    appendAsQtDoes(out, value);
}

} // namespace

JsonRow::JsonRow(std::initializer_list<QPair<QString, QJsonValue>> members)
{
    m_members.reserve(int(members.size()) + 1);
    for (const auto& m : members)
        m_members.append({m.first, m.second, QByteArray(), false});
    std::sort(m_members.begin(), m_members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
}

// Inserts at the sorted place, so the order set by the constructor holds: "name" added to "id" and
// "size" lands between them. Nothing replaces an equal key, both would be written, so keys must
// differ.
JsonRow& JsonRow::addText(const QString& key, const QByteArray& utf8)
{
    const auto at = std::lower_bound(m_members.begin(), m_members.end(), key,
                                     [](const Member& m, const QString& k) { return m.key < k; });
    m_members.insert(at, {key, QJsonValue(), utf8, true});
    return *this;
}

// Adds to the end of out and writes no comma around the object; separating rows is up to the
// caller.
void JsonRow::appendTo(QByteArray& out) const
{
    out += '{';
    for (int i = 0; i < m_members.size(); ++i) {
        const Member& m = m_members.at(i);
        if (i > 0)
            out += ',';
        appendValue(out, m.key);
        out += ':';
        if (!m.isUtf8) {
            appendValue(out, m.value);
        } else if (plainText(m.utf8)) {
            out += '"';
            out += m.utf8;
            out += '"';
        } else {
            appendAsQtDoes(out, QString::fromUtf8(m.utf8));
        }
    }
    out += '}';
}

namespace Envelope {

ApiResponse ok(const QJsonValue& data)
{
    return ApiResponse::json(QJsonObject{{QStringLiteral("status"), true},
                                         {QStringLiteral("code"), QStringLiteral("0")},
                                         {QStringLiteral("msg"), QStringLiteral("success")},
                                         {QStringLiteral("data"), data}});
}

// Cuts the compact reply just before the closing bracket of its empty data array and puts the rest
// back after the elements. Keys come out sorted, so the text starts {"code":"0","data":[] with the
// match at 12; 12 + 9 - 1 gives 20, the index of that bracket. The callback gets a body already
// begun, so it must only append; if it writes nothing, data stays [].
ApiResponse okArray(const std::function<void(QByteArray& body)>& writeElements)
{
    ApiResponse r = ok(QJsonArray());
    const QByteArray empty = "\"data\":[]";
    const int close = r.body.indexOf(empty) + empty.size() - 1;
    const QByteArray tail = r.body.mid(close);
    r.body.truncate(close);
    writeElements(r.body);
    r.body += tail;
    return r;
}

// A refusal still has HTTP status 200; callers tell it by the false "status" and the code. A
// detail follows the text: 60010 with "name" gives "Invalid Parameter: name".
ApiResponse refuse(int code, const QString& detail)
{
    QString msg = message(code);
    if (!detail.isEmpty())
        msg += QStringLiteral(": ") + detail;
    return ApiResponse::json(QJsonObject{{QStringLiteral("status"), false},
                                         {QStringLiteral("code"), QString::number(code)},
                                         {QStringLiteral("msg"), msg},
                                         {QStringLiteral("data"), QJsonValue(QJsonValue::Null)}});
}

QString message(int code)
{
    // Built on the first call and only read afterwards; C++ runs that initialisation once even
    // with several threads.
    static const QHash<int, QString> texts{
        {10001, QStringLiteral("Verification code error")},
        {10002, QStringLiteral("Invalid mobile phone number")},
        {10003, QStringLiteral("invalid email address")},
        {10004, QStringLiteral("Software name is empty")},
        {10005, QStringLiteral("Software version is empty")},
        {10006, QStringLiteral("Service internal error")},
        {10007, QStringLiteral("Password is empty")},
        {10008, QStringLiteral("Necessary parameters are missing")},
        {10009, QStringLiteral("Registration failure")},
        {10014, QStringLiteral("Invalid type parameter")},
        {10015, QStringLiteral("Account does not exist")},
        {10016, QStringLiteral("Account already exists")},
        {10017, QStringLiteral("Failed to send an authentication email")},
        {20001, QStringLiteral("Decryption error")},
        {20002, QStringLiteral("Verification code error")},
        {20003, QStringLiteral("Invalid mobile phone number")},
        {20004, QStringLiteral("Invalid email address")},
        {20005, QStringLiteral("Incorrect password")},
        {20006, QStringLiteral("internal service error")},
        {20007, QStringLiteral("not logged in")},
        {20008, QStringLiteral("The mobile phone number has been registered")},
        {20009, QStringLiteral("The email address has been registered")},
        {20010, QStringLiteral("Keep at least one mobile phone and email binding")},
        {60001, QStringLiteral("The account needs to be bound to the mobile phone number")},
        {60002, QStringLiteral("Mobile phone number or email address cannot be empty")},
        {60003, QStringLiteral("Quorlix account does not exist")},
        {60004, QStringLiteral("No parameters")},
        {60005, QStringLiteral("Incorrect file format")},
        {60006, QStringLiteral("File upload failed")},
        {60007, QStringLiteral("File addition failed")},
        {60008, QStringLiteral("File cannot be empty")},
        {60009, QStringLiteral("Thumbnail generation failed")},
        {60010, QStringLiteral("Invalid Parameter")},
        {60011, QStringLiteral("The file exists in the destination folder")},
        {60012, QStringLiteral("Exceeds the folder level limit")},
        {69999, QStringLiteral("Internal service error")},
    };
    return texts.value(code, QStringLiteral("unknown error"));
}

} // namespace Envelope
