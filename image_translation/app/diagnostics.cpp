#include "image_translation/app/diagnostics.h"

QTextStream& diagnostics()
{
    static QTextStream* stream = [] {
        auto* s = new QTextStream(stdout);
        s->setCodec("UTF-8");
        return s;
    }();
    return *stream;
}
