#pragma once

#include "localcloud/api.h"

#include <QByteArray>
#include <QList>
#include <QString>

// multipart/form-data as clients send it: the boundary may be quoted, and
// file names arrive as raw UTF-8, possibly with unescaped quotes in them.
namespace Multipart {

bool isMultipart(const QByteArray& contentType);
// The boundary parameter of a Content-Type value, quotes removed; empty when absent.
QByteArray boundary(const QByteArray& contentType);
// Splits the body into its parts. False (with a reason) when the body is not
// a complete multipart body: no opening delimiter, a part without its header
// block, or no closing delimiter.
bool parse(const QByteArray& contentType, const QByteArray& body, QList<FormPart>* parts,
           QString* error);

}
