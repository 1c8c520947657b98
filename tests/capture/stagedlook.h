#pragma once

#include "tests/support/testsupport.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

// The staged application face at 14 px and the staged style sheet, so that
// screenshots show the windows as users see them. False when the face
// cannot be loaded.
inline bool useStagedLook()
{
    const int font = QFontDatabase::addApplicationFont(QxTest::stageDir() + QStringLiteral("/fonts/SourceHanSansCN-Regular.ttf"));
    if (font < 0)
        return false;
    QFont appFont(QFontDatabase::applicationFontFamilies(font).value(0));
    appFont.setPixelSize(14);
    QApplication::setFont(appFont);
    qApp->setStyleSheet(QString::fromUtf8(
        QxTest::readFile(QxTest::stageDir() + QStringLiteral("/configuration/QuorlixUI.qss"))));
    return true;
}
