#pragma once

#include "localcloud/api.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>

// Every request the service answered (test routes aside), for tests to read
// back: method, path, query, headers, the parsed body and multipart parts.
// Written from the connection threads.
class RequestLog
{
public:
    // Records the request and returns its sequence number. `note` tells why
    // a request was refused before its body was read (empty otherwise).
    qint64 add(const ApiRequest& request, const QString& note = QString(), int concurrent = 0);
    // Requests of one path being handled right now: enter() counts one in
    // and returns how many were there before it, leave() counts it out.
    int enter(const QString& path);
    void leave(const QString& path);
    // {"requests":[entries with seq > since], "last": n}; since < 0 lists none.
    QJsonObject since(qint64 since) const;
    void clear();

private:
    struct Entry
    {
        QJsonObject json;
        qint64 weight; // roughly the bytes it holds
    };
    mutable QMutex m_mutex;
    QList<Entry> m_entries;
    qint64 m_weight = 0;
    qint64 m_last = 0;
    QHash<QString, int> m_handling;
};
