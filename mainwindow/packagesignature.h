#pragma once

#include <QByteArray>
#include <QString>

// The check a downloaded update package must pass before it is opened: a
// detached Ed25519 signature over the package's bytes, in the file beside it
// named like the package with ".sig" appended, made with the private key of
// the public key given here.
//
// Both the key and the signature are accepted as their raw bytes (32 and 64)
// or as Base64 text of those bytes, surrounding blanks ignored.
namespace PackageSignature {

enum Result {
    Valid = 0,
    NoKey,            // the configured public key is missing or not a key
    NoPackage,        // the package cannot be read
    NoSignature,      // no signature file beside the package
    BadSignatureFile, // the signature file holds no signature
    Mismatch,         // a signature, but not of these bytes by this key
};

QString signaturePath(const QString& packagePath);
Result verify(const QString& packagePath, const QByteArray& publicKey);
// A short English description of a result, for the log.
const char* describe(Result result);

} // namespace PackageSignature
