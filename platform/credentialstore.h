#pragma once

#include <QString>

#include <functional>

// The system's store for secrets (the Secret Service on Linux). One item per
// (service, account). Writing an empty password removes the item.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;

    // False when the store is unavailable or refused the write.
    virtual bool writePassword(const QString& service, const QString& account,
                               const QString& password) = 0;
    // False when there is no item or the store is unavailable.
    virtual bool readPassword(const QString& service, const QString& account,
                              QString* password) = 0;

    // The same calls without waiting: they return at once and done runs
    // later from the calling thread's events, exactly once, also when the
    // store gives no answer in time (then as a failure). Windows use these,
    // so a slow or hung keyring never holds the user's input back.
    using ReadDone = std::function<void(bool found, const QString& password)>;
    using WriteDone = std::function<void(bool ok)>;
    virtual void readPasswordLater(const QString& service, const QString& account, ReadDone done);
    virtual void writePasswordLater(const QString& service, const QString& account, const QString& password,
                                    WriteDone done);

    // The store the program uses: the Secret Service unless a test put
    // another in place. The instance is not owned by the caller.
    static CredentialStore* instance();
    // Tests install a fake; nullptr restores the system store.
    static void setInstance(CredentialStore* store);
};
