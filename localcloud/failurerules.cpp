/*
 * Keeps the failures that tests inject and picks the one that applies to a request. set() turns a
 * JSON description into a rule stored under its path, or under path and file name; take() looks a
 * request up in the same table and uses up one of the rule's counts. The table is shared by the
 * connection threads and touched only under the mutex. The generation number rises with each
 * clear, and a reader can follow it without the lock.
 */
#include "localcloud/failurerules.h"

#include <QMutexLocker>

// Every check comes before the lock and the insert, so a refused description leaves the stored
// rules as they were.
bool FailureRules::set(const QJsonObject& o, QString* error)
{
    static const QHash<QString, FailureRule::Mode> modes{
        {QStringLiteral("http"), FailureRule::Http},
        {QStringLiteral("status_false"), FailureRule::StatusFalse},
        {QStringLiteral("invalid_json"), FailureRule::InvalidJson},
        {QStringLiteral("delay"), FailureRule::Delay},
        {QStringLiteral("hang"), FailureRule::Hang},
        {QStringLiteral("drop"), FailureRule::Drop},
        {QStringLiteral("empty"), FailureRule::Empty},
        {QStringLiteral("hold"), FailureRule::Hold},
        {QStringLiteral("reply"), FailureRule::Reply},
        {QStringLiteral("cut"), FailureRule::Cut},
        {QStringLiteral("pause"), FailureRule::Pause},
        {QStringLiteral("endless"), FailureRule::Endless},
    };
    FailureRule rule;
    rule.path = o.value(QStringLiteral("path")).toString();
    // "/" alone names the root, where the translation service answers.
    const bool root = rule.path == QLatin1String("/");
    // Keys carry no leading slash, "/api/x" being stored as "api/x", so take() must be given paths
    // in that form; the root becomes the empty path.
    while (rule.path.startsWith(QLatin1Char('/')))
        rule.path.remove(0, 1);
    if (rule.path.isEmpty() && !root) {
        *error = QStringLiteral("\"path\" is missing");
        return false;
    }
    const QString mode = o.value(QStringLiteral("mode")).toString();
    if (!modes.contains(mode)) {
        *error = QStringLiteral("unknown \"mode\": ") + mode;
        return false;
    }
    rule.mode = modes.value(mode);
    rule.httpStatus = o.value(QStringLiteral("httpStatus")).toInt(500);
    if (rule.httpStatus < 100 || rule.httpStatus > 599) {
        *error = QStringLiteral("\"httpStatus\" must lie between 100 and 599");
        return false;
    }
    // A code of any other type is ignored and the default stays.
    const QJsonValue code = o.value(QStringLiteral("code"));
    if (code.isString() || code.isDouble())
        rule.code = code;
    rule.msg = o.value(QStringLiteral("msg")).toString(QStringLiteral("injected failure"));
    rule.delayMs = qBound(0, o.value(QStringLiteral("delayMs")).toInt(0), 600000);
    rule.count = o.value(QStringLiteral("count")).toInt(1);
    // Zero would never apply, and -1 is the one negative value with a meaning: take() does not
    // count it down.
    if (rule.count == 0 || rule.count < -1) {
        *error = QStringLiteral("\"count\" must be positive or -1");
        return false;
    }
    rule.afterProcessing = o.value(QStringLiteral("afterProcessing")).toBool(false);
    rule.body = o.value(QStringLiteral("body")).toString().toUtf8();
    rule.fileName = o.value(QStringLiteral("fileName")).toString();
    QMutexLocker lock(&m_mutex);
    // A rule with the same key is replaced, its remaining count included.
    m_rules.insert(keyOf(rule.path, rule.fileName), rule);
    return true;
}

void FailureRules::clear()
{
    QMutexLocker lock(&m_mutex);
    m_rules.clear();
    ++m_generation;
}

QString FailureRules::keyOf(const QString& path, const QString& fileName)
{
    // No path holds a NUL: a named rule never meets a plain one's key.
    return fileName.isEmpty() ? path : path + QChar(0) + fileName;
}

bool FailureRules::take(const QString& path, const QString& fileName, FailureRule* rule)
{
    QMutexLocker lock(&m_mutex);
    QString key;
    bool found = false;
    // The rule for this file is tried first, then the exact path, then prefixes.
    if (!fileName.isEmpty() && m_rules.contains(keyOf(path, fileName))) {
        key = keyOf(path, fileName);
        found = true;
    } else if (m_rules.contains(path)) {
        key = path;
        found = true;
    } else {
        // The longest prefix rule wins.
        for (auto it = m_rules.cbegin(); it != m_rules.cend(); ++it) {
            const QString& p = it.key();
            if (!it.value().fileName.isEmpty())
                continue;
            if (p.endsWith(QLatin1Char('*')) && path.startsWith(p.left(p.size() - 1))
                && p.size() > key.size()) {
                key = p;
                found = true;
            }
        }
    }
    if (!found)
        return false;
    FailureRule& stored = m_rules[key];
    *rule = stored;
    // With a count of 2, the first call leaves 1 and the second removes the rule. The caller's
    // copy was made before the count is lowered.
    if (stored.count > 0 && --stored.count == 0)
        m_rules.remove(key);
    return true;
}
