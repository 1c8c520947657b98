#pragma once

#include <QJsonDocument>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <initializer_list>

// Queries the account pages send and the replies they read back. Values are
// percent-encoded whatever they hold, so that "&", "=", "+" or "#" typed or
// received can never change a query; a reply is read only when it is of a
// sane size.
namespace AccountQuery {

// "k1=v1&k2=v2" with every value percent-encoded.
QString build(std::initializer_list<QPair<QString, QString>> items);

// The path and the decoded query of a request's URL as the network layer
// reports it.
struct Request
{
    QString path;
    QUrlQuery query;
    QString value(const QString& key) const;
};
Request parseUrl(const QString& url);

// The longest reply body the pages parse; a longer one counts as unreadable.
constexpr int kMaxReplyBytes = 1 << 20;

// The body as JSON; a body over the limit fails with DocumentTooLarge.
QJsonDocument parseReply(const QString& body, QJsonParseError* error);

// The message shown for a reply that is not the service's JSON envelope.
QString unreadableReplyText();

} // namespace AccountQuery
