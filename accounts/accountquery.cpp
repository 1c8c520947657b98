/*
 * Builds query strings, takes request URLs apart and turns reply text into JSON, keeping no state
 * between calls.
 */
#include "accounts/accountquery.h"

#include <QCoreApplication>
#include <QUrl>

namespace AccountQuery {

QString build(std::initializer_list<QPair<QString, QString>> items)
{
    QUrlQuery query;
    // Encoded beforehand: QUrlQuery leaves "+" and a few other characters
    // as they are, which servers read differently.
    for (const auto& item : items)
        query.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
    return query.query(QUrl::FullyEncoded);
}

QString Request::value(const QString& key) const
{
    // A missing key gives an empty string, and of a repeated key the first value counts.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

Request parseUrl(const QString& url)
{
    const QUrl parsed(url);
    return Request{parsed.path(), QUrlQuery(parsed)};
}

QJsonDocument parseReply(const QString& body, QJsonParseError* error)
{
    // Tested before the UTF-8 copy is made, so an oversized body costs neither copy nor parse.
    // This branch writes through error, so callers must pass one.
    if (body.size() > kMaxReplyBytes) {
        error->error = QJsonParseError::DocumentTooLarge;
        error->offset = kMaxReplyBytes;
        return QJsonDocument();
    }
    return QJsonDocument::fromJson(body.toUtf8(), error);
}

QString unreadableReplyText()
{
    return QCoreApplication::translate("AccountQuery", "The service sent a reply that cannot be read");
}

} // namespace AccountQuery
