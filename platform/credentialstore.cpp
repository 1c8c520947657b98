#include "platform/credentialstore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt5keychain/keychain.h>

namespace {

// Bounded wait for the Secret Service: a desktop without one (or a locked
// keyring whose prompt nobody answers) must not hang the login page.
constexpr int kJobTimeoutMs = 15000;

bool runJob(QKeychain::Job* job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished && job->error() == QKeychain::NoError;
}

class SecretServiceStore final : public CredentialStore
{
public:
    bool writePassword(const QString& service, const QString& account, const QString& password) override
    {
        if (password.isEmpty()) {
            QKeychain::DeletePasswordJob job(service);
            job.setAutoDelete(false);
            job.setInsecureFallback(false);
            job.setKey(account);
            if (runJob(&job))
                return true;
            // Nothing to delete is not a failure.
            return job.error() == QKeychain::EntryNotFound;
        }
        QKeychain::WritePasswordJob job(service);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(account);
        job.setTextData(password);
        return runJob(&job);
    }

    bool readPassword(const QString& service, const QString& account, QString* password) override
    {
        QKeychain::ReadPasswordJob job(service);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(account);
        if (!runJob(&job))
            return false;
        if (password)
            *password = job.textData();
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
