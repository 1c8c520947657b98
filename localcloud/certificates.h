#pragma once

#include <QString>

// The stand-in's own certificate authority and its server certificate, in
// the data folder: ca.pem (what clients trust), ca.key, server.pem,
// server.key. Made on first start and reused after; a server certificate
// that no longer checks out against the CA (or has expired) is made anew.
namespace Certificates {
bool ensure(const QString& dataDir, QString* error);
}
