#pragma once

#include <QSharedPointer>
#include <QTemporaryFile>

// A reply body kept in a temporary file; the file goes with the last copy.
using ReplyFile = QSharedPointer<QTemporaryFile>;
