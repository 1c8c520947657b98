#pragma once

#include <QByteArray>
#include <QString>

// Unpredictable values from the system's generator: tokens, session keys,
// verification codes, salts.
namespace Random {
QByteArray bytes(int count);
QString hex(int byteCount);
QString digits(int count);
}
