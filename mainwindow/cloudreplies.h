#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The replies of the document cloud that the main window handles itself:
// the account's user info, a logout, a share link and a binding. Reading
// them is kept apart from the window, so that the rounds (which need the
// storage amounts) and the window read them alike.
namespace CloudReplies {

enum class Kind { Other, UserInfo, Logout, ShareLink, Bind };

// Which of the window's replies the request URL names (case-sensitive, the
// first match wins).
Kind kindOf(const QString& url);

// The reply envelope: a JSON object whose "status" is a Boolean.
struct Envelope {
    bool valid = false;
    bool status = false;
    QJsonObject object;
    QJsonValue data;
    QString msg;
};

// Reads a reply. Anything but HTTP 200 and a JSON object with a Boolean
// "status" gives an envelope that is not valid; a body that is not JSON is
// logged ("json error:" with the parser's text).
Envelope read(int code, const QString& body);

// What a user info object says about the account. Amounts are KB counts
// sent as text: anything else (a number, null, missing) reads as 0.
struct Account {
    double usedSpace = 0;
    double accountSpace = 0;
    QString wvNumber;
    QString memberLevel; // as shown (see memberLevelText)
    int appLoginFlag = 0;
};
Account accountOf(const QJsonObject& data);

// The member level as shown: "free" and "pro" (exactly) in the user's
// language, any other text unchanged.
QString memberLevelText(const QString& code);

// A JSON value as text: a string as it is, anything else empty.
QString textOf(const QJsonValue& value);

} // namespace CloudReplies
