#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

// Where the AI service is and how to reach it: [AIService] Host, Token and
// CaFiles of aiservice.ini. The user's copy (in the per-user configuration
// folder) wins key by key over the one installed beside the program. The
// token is a secret: it is read here and handed to the client, never shown
// or logged.
struct AiSettings
{
    QString host;
    QString token;
    QStringList caFiles; // absolute paths

    static AiSettings load();
    static QString installedFile();
    static QString userFile();
    QList<QSslCertificate> caCertificates() const;
};
