#pragma once

#include <QString>
#include <QStringList>

// One scanner setting: its present value and, unless it is only shown, the
// values the user may choose among.
struct ScanParameter
{
    QString key;
    QString displayName;
    QString currentValue;
    QStringList options;
    bool readOnly = false;
};
