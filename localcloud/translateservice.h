#pragma once

#include "localcloud/api.h"

#include <QString>

// The stand-in for the cloud machine-translation service (action
// ImageTranslateLLM on "POST /"). Each request's TC3-HMAC-SHA256 signature
// is worked out again from what arrived, with the Host header as received,
// and checked against the stand-in's own key pair; a good request gets a
// translated picture drawn from the one sent, and line texts.
//
// The key pair lives in the data folder, translate-key.ini ([Tencent]
// SecretId, SecretKey), made at first start; clients name that file as
// their key file.
class TranslateService
{
public:
    explicit TranslateService(const QString& dataDir);

    // Whether the request is the translation service's.
    static bool claims(const ApiRequest& request);
    // Thread-safe: it keeps no state beyond the keys.
    ApiResponse handle(const ApiRequest& request) const;

    static QString keyFilePath(const QString& dataDir);
    bool hasKeys() const { return !m_secretId.isEmpty() && !m_secretKey.isEmpty(); }

private:
    QString m_secretId;
    QString m_secretKey;
};
