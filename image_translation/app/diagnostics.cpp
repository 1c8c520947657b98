/*
 * Encodes a line, appends the newline and writes it with one flushed fwrite.
 */
#include "image_translation/app/diagnostics.h"

#include <cstdio>

void diagnostic(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
