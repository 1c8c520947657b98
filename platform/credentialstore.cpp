#include "platform/credentialstore.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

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

// Starts the job and waits for it. The job deletes itself once it ends,
// because a backend call may still be pending when the wait gives up: the
// job must outlive this frame, and the results are taken while it finishes.
JobResult runJob(QKeychain::Job* job)
{
    JobResult result;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        result.finished = true;
        result.error = done->error();
        result.errorText = done->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            result.password = read->textData();
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    if (!result.finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!result.finished)
        qInfo() << "credential store: no answer within" << kJobTimeoutMs << "ms";
    else if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
        qInfo() << "credential store:" << result.errorText;
    return result;
}

class SecretServiceStore final : public CredentialStore
{
public:
    bool writePassword(const QString& service, const QString& account, const QString& password) override
    {
        if (password.isEmpty()) {
            auto* job = new QKeychain::DeletePasswordJob(service);
            job->setKey(account);
            const JobResult result = runJob(job);
            // Nothing to delete is not a failure.
            return result.finished
                && (result.error == QKeychain::NoError || result.error == QKeychain::EntryNotFound);
        }
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(account);
        job->setTextData(password);
        const JobResult result = runJob(job);
        return result.finished && result.error == QKeychain::NoError;
    }

    bool readPassword(const QString& service, const QString& account, QString* password) override
    {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        const JobResult result = runJob(job);
        if (!result.finished || result.error != QKeychain::NoError)
            return false;
        if (password)
            *password = result.password;
        return true;
    }
};

CredentialStore* installed = nullptr;

} // namespace

CredentialStore* CredentialStore::instance()
{
    static SecretServiceStore system;
    return installed ? installed : &system;
}

void CredentialStore::setInstance(CredentialStore* store)
{
    installed = store;
}
