#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QString>

// The requests' diagnostic output (the documents sent, the waits' progress).
// It names the user, so it is off unless asked for through QT_LOGGING_RULES
// ("quorlix.cloud.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcCloud)

// Pieces every cloud request is built from.
namespace CloudRequestParts {

// The signed-in user's id, read afresh (empty when nobody is signed in).
QString userId();
// This client's device id, read afresh.
QString deviceId();
// The user's data folder: the data root followed directly by the user id.
QString userFolder();

// The body text of a request: indented JSON.
QString jsonText(const QJsonObject& object);
QString jsonText(const QJsonArray& array);

// Ids joined with "," in list order: no blanks, no trailing comma.
QString commaList(const QList<QString>& ids);

// A value as it may stand in a URL query: every character outside the
// unreserved set percent-encoded, so that "&", "=", "+" or "#" in a user's
// text cannot change the query.
QString queryValue(const QString& value);

// The text after filename=" in a part header. A name may hold quotes or line
// breaks (both legal in Linux file names); those three characters are
// percent-encoded the way browsers send form data, so the name can neither
// end the header nor add lines to it. Everything else goes as UTF-8.
QByteArray headerFileName(const QString& name);

// Whether path names an existing regular file below folder (links resolved).
bool isFileBelow(const QString& path, const QString& folder);

} // namespace CloudRequestParts
