#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QString>

#include <atomic>

// One injected failure, set by a test for one request path.
struct FailureRule
{
    enum Mode { Http, StatusFalse, InvalidJson, Delay, Hang, Drop, Empty, Hold, Reply, Cut, Pause, Endless };
    QString path; // request path without query; a trailing "*" matches a prefix
    // When set, only a multipart request of this exact path whose "file" part
    // carries this file name: one upload of several refused. Such a rule
    // stands beside the path's own rule and goes first.
    QString fileName;
    Mode mode = Http;
    int httpStatus = 500;
    // Normally a string of digits; a number is passed on as a number, for
    // tests that check a client refuses it.
    QJsonValue code = QStringLiteral("69999");
    QString msg;
    int delayMs = 0;
    int count = 1; // requests left; -1: until cleared
    // Carry the request out first and fail only its answer (a lost reply).
    bool afterProcessing = false;
    // Mode Reply: this body is the whole answer (HTTP 200, JSON content type),
    // for answers no endpoint would give, such as a success without its data.
    // Mode Http: the body of the failure, when one is given.
    QByteArray body;
};

// The failures tests have asked for, consumed as matching requests come in.
// Used from the connection threads.
class FailureRules
{
public:
    bool set(const QJsonObject& rule, QString* error);
    void clear();
    // Counts the clears: a held request waits until it changes.
    quint64 generation() const { return m_generation.load(); }
    // The rule that applies to this request (fileName: of its uploaded
    // file, empty when it has none), its count lowered; false when none.
    bool take(const QString& path, const QString& fileName, FailureRule* rule);

private:
    static QString keyOf(const QString& path, const QString& fileName);

    QMutex m_mutex;
    QHash<QString, FailureRule> m_rules;
    std::atomic<quint64> m_generation{0};
};
