/*
 * Turns a refused reply into a text for the user in two steps: replyErrorCode() reads the number
 * from the JSON, and errorCodeMessage() looks it up in a fixed table and translates the text
 * found. Both signal failure by value, so a reply without a readable code still ends in a message.
 */
#include "accounts/errorcodes.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonValue>

namespace {

// One row of the table. The text is the key into the translations as well as the fallback when
// there is none, so even a change of capitals makes it a different key that needs a translation of
// its own.
struct Entry {
    int code;
    const char* text;
};

// QT_TRANSLATE_NOOP marks the texts for the translation sources; they are
// translated when shown, in the general "QObject" context.
const Entry kMessages[] = {
    {10001, QT_TRANSLATE_NOOP("QObject", "Verification code error")},
    {10002, QT_TRANSLATE_NOOP("QObject", "Invalid mobile phone number")},
    {10003, QT_TRANSLATE_NOOP("QObject", "invalid email address")},
    {10004, QT_TRANSLATE_NOOP("QObject", "Software name is empty")},
    {10005, QT_TRANSLATE_NOOP("QObject", "Software version is empty")},
    {10006, QT_TRANSLATE_NOOP("QObject", "Service internal error")},
    {10007, QT_TRANSLATE_NOOP("QObject", "Password is empty")},
    {10008, QT_TRANSLATE_NOOP("QObject", "Necessary parameters are missing")},
    {10009, QT_TRANSLATE_NOOP("QObject", "Registration failure")},
    {10014, QT_TRANSLATE_NOOP("QObject", "Invalid type parameter")},
    {10015, QT_TRANSLATE_NOOP("QObject", "Account does not exist")},
    {10016, QT_TRANSLATE_NOOP("QObject", "Account already exists")},
    {10017, QT_TRANSLATE_NOOP("QObject", "Failed to send an authentication email")},
    {20001, QT_TRANSLATE_NOOP("QObject", "Decryption error")},
    {20002, QT_TRANSLATE_NOOP("QObject", "Verification code error")},
    {20003, QT_TRANSLATE_NOOP("QObject", "Invalid mobile phone number")},
    {20004, QT_TRANSLATE_NOOP("QObject", "Invalid email address")},
    {20005, QT_TRANSLATE_NOOP("QObject", "Incorrect password")},
    {20006, QT_TRANSLATE_NOOP("QObject", "internal service error")},
    {20007, QT_TRANSLATE_NOOP("QObject", "not logged in")},
    {20008, QT_TRANSLATE_NOOP("QObject", "The mobile phone number has been registered")},
    {20009, QT_TRANSLATE_NOOP("QObject", "The email address has been registered")},
    {20010, QT_TRANSLATE_NOOP("QObject", "Keep at least one mobile phone and email binding")},
    {60001, QT_TRANSLATE_NOOP("QObject", "The account needs to be bound to the mobile phone number")},
    {60002, QT_TRANSLATE_NOOP("QObject", "Mobile phone number or email address cannot be empty")},
    {60003, QT_TRANSLATE_NOOP("QObject", "Quorlix account does not exist")},
    {60004, QT_TRANSLATE_NOOP("QObject", "No parameters")},
    {60005, QT_TRANSLATE_NOOP("QObject", "Incorrect file format")},
    {60006, QT_TRANSLATE_NOOP("QObject", "File upload failed")},
    {60007, QT_TRANSLATE_NOOP("QObject", "File addition failed")},
    {60008, QT_TRANSLATE_NOOP("QObject", "File cannot be empty")},
    {60009, QT_TRANSLATE_NOOP("QObject", "Thumbnail generation failed")},
    {60010, QT_TRANSLATE_NOOP("QObject", "Invalid Parameter")},
    {60011, QT_TRANSLATE_NOOP("QObject", "The file exists in the destination folder")},
    {60012, QT_TRANSLATE_NOOP("QObject", "Exceeds the folder level limit")},
    {69999, QT_TRANSLATE_NOOP("QObject", "Internal service error")},
};

// Kept outside the table because it belongs to no code. It needs the same marking and context as
// the rows to be found by translate().
const char kUnknown[] = QT_TRANSLATE_NOOP("QObject", "unknown error");

} // namespace

QString errorCodeMessage(int code)
{
    // The first match wins, so a code listed twice would show only its earlier text. Translating
    // here rather than once at start lets a message follow a change of language.
    for (const Entry& entry : kMessages) {
        if (entry.code == code)
            return QCoreApplication::translate("QObject", entry.text);
    }
    return QCoreApplication::translate("QObject", kUnknown);
}

int replyErrorCode(const QJsonObject& reply)
{
    // A missing member comes back as an undefined value, which is not a string and so takes the
    // same way out as a number.
    const QJsonValue code = reply.value(QLatin1String("code"));
    if (!code.isString())
        return 0;
    bool ok = false;
    // The string "20005" gives 20005 and so "Incorrect password", while "12a" fails to convert and
    // gives 0, which has no row in the table.
    const int value = code.toString().toInt(&ok, 10);
    return ok ? value : 0;
}
