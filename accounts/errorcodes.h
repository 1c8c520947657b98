#pragma once

#include <QJsonObject>
#include <QString>

// The document cloud's refusal codes and the texts the pages show for them.
// Any code the table does not know, 0 included, gives "unknown error".
QString errorCodeMessage(int code);

// The code of a refused reply: its "code" member as a decimal number
// written as a JSON string. A missing member, a JSON number or text that is
// no decimal integer counts as 0.
int replyErrorCode(const QJsonObject& reply);
