#pragma once

#include <QString>

class QFile;
class QPixmap;

// Blocking downloads on a manager of the calling thread's own.
class NetUtils
{
public:
    static void loadNetPic(QPixmap& pixmap, const QString& url);
    static void loadNetFile(QFile& file, const QString& url);
};
