#include "platform/credentialstore.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <memory>

#include <qt5keychain/keychain.h>

namespace {

// Bounded wait for the Secret Service: a desktop without one (or a locked
// keyring whose prompt nobody answers) must not hang the login page.
constexpr int kJobTimeoutMs = 15000;

struct JobResult {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QString password;
};

// Starts the job; done gets its result once, or an unfinished result when
// the store has not answered within the bound. The job deletes itself once
// it ends, because a backend call may still be pending when the bound runs
// out: it must outlive its caller, and its late answer is dropped.
void startJob(QKeychain::Job* job, std::function<void(const JobResult&)> done)
{
    auto answered = std::make_shared<bool>(false);
    const auto finish = [answered, done](const JobResult& result) {
        if (*answered)
            return;
        *answered = true;
        if (!result.finished)
            qInfo() << "credential store: no answer within" << kJobTimeoutMs << "ms";
        else if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
            qInfo() << "credential store:" << result.errorText;
        done(result);
    };
    QObject::connect(job, &QKeychain::Job::finished, job, [finish](QKeychain::Job* ended) {
        JobResult result;
        result.finished = true;
        result.error = ended->error();
        result.errorText = ended->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(ended))
            result.password = read->textData();
        finish(result);
    });
    // A timer of its own, not tied to the job: a job that never ends is
    // never deleted either, and its caller must still hear.
    QTimer::singleShot(kJobTimeoutMs, [finish] { finish(JobResult()); });
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
}

// The waiting form, for callers that have nothing to show meanwhile.
JobResult runJob(QKeychain::Job* job)
{
    JobResult result;
    QEventLoop loop;
    bool ended = false;
    startJob(job, [&](const JobResult& answer) {
        result = answer;
        ended = true;
        loop.quit();
    });
    if (!ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

QKeychain::Job* writeJob(const QString& service, const QString& account, const QString& password)
{
    // Writing an empty password removes the item.
    if (password.isEmpty()) {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        return job;
    }
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setTextData(password);
    return job;
}

// Nothing to delete is not a failure.
bool writeSucceeded(const JobResult& result)
{
    return result.finished && (result.error == QKeychain::NoError || result.error == QKeychain::EntryNotFound);
}

bool readSucceeded(const JobResult& result)
{
    return result.finished && result.error == QKeychain::NoError;
}

QKeychain::Job* readJob(const QString& service, const QString& account)
{
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    return job;
}

class SecretServiceStore final : public CredentialStore
{
public:
    bool writePassword(const QString& service, const QString& account, const QString& password) override
    {
        return writeSucceeded(runJob(writeJob(service, account, password)));
    }

    bool readPassword(const QString& service, const QString& account, QString* password) override
    {
        const JobResult result = runJob(readJob(service, account));
        if (!readSucceeded(result))
            return false;
        if (password)
            *password = result.password;
        return true;
    }

    void readPasswordLater(const QString& service, const QString& account, ReadDone done) override
    {
        startJob(readJob(service, account), [done](const JobResult& result) {
            const bool found = readSucceeded(result);
            done(found, found ? result.password : QString());
        });
    }

    void writePasswordLater(const QString& service, const QString& account, const QString& password,
                            WriteDone done) override
    {
        startJob(writeJob(service, account, password),
                 [done](const JobResult& result) { done(writeSucceeded(result)); });
    }
};

CredentialStore* installed = nullptr;

} // namespace

// A store that only has the waiting calls answers from the next turn of
// the events, never inside the call that asked.
void CredentialStore::readPasswordLater(const QString& service, const QString& account, ReadDone done)
{
    QTimer::singleShot(0, [this, service, account, done] {
        QString password;
        const bool found = readPassword(service, account, &password);
        done(found, found ? password : QString());
    });
}

void CredentialStore::writePasswordLater(const QString& service, const QString& account, const QString& password,
                                         WriteDone done)
{
    QTimer::singleShot(0, [this, service, account, password, done] {
        done(writePassword(service, account, password));
    });
}

CredentialStore* CredentialStore::instance()
{
    static SecretServiceStore system;
    return installed ? installed : &system;
}

void CredentialStore::setInstance(CredentialStore* store)
{
    installed = store;
}
