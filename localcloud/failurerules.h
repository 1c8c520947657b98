#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QString>

// One injected failure, set by a test for one request path.
struct FailureRule
{
    enum Mode { Http, StatusFalse, InvalidJson, Delay, Hang, Drop, Empty, Reply };
    QString path; // request path without query; a trailing "*" matches a prefix
    Mode mode = Http;
    int httpStatus = 500;
    // Normally a string of digits; a number is passed on as a number, for
    // tests that check a client refuses it.
    QJsonValue code = QStringLiteral("69999");
    QString msg;
    int delayMs = 0;
    // Mode Reply: this text as a 200 answer, whatever it holds (a reply with
    // parts missing or of the wrong type).
    QByteArray body;
    int count = 1; // requests left; -1: until cleared
    // Carry the request out first and fail only its answer (a lost reply).
    bool afterProcessing = false;
};

// The failures tests have asked for, consumed as matching requests come in.
// Used from the connection threads.
class FailureRules
{
public:
    bool set(const QJsonObject& rule, QString* error);
    void clear();
    // The rule that applies to this request, its count lowered; false when none.
    bool take(const QString& path, FailureRule* rule);

private:
    QMutex m_mutex;
    QHash<QString, FailureRule> m_rules;
};
