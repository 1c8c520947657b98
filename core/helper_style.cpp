// The application-wide style sheet installed once at start-up.
#include "core/helper.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMessageBox>

namespace {

// Tool tips and the default font never shrink below the reference size, even
// where every other size does.
constexpr int minimumFontSize = 15;

QString styleFilePath()
{
    return CommonFunc::getTheSoftPath() + QStringLiteral("/configuration/QuorlixUI.qss");
}

} // namespace

QString Helper::buildStyleSheet(const QByteArray& fileBytes)
{
    // Only the bytes before the first NUL count as style text. A file holding "a{}", a NUL and
    // more bytes yields "a{}"; without a NUL, indexOf gives -1 and the whole content is used.
    const int nul = fileBytes.indexOf('\0');
    const QString fileText = QString::fromLatin1(nul < 0 ? fileBytes : fileBytes.left(nul));

    const int scaled = CommonFunc::sizeScale(minimumFontSize);
    // The reference size is a floor: a scaled value of 11 becomes 15, while 20 stays 20.
    const int fontSize = scaled > minimumFontSize ? scaled : minimumFontSize;
    const QString toolTipAndFont =
        QStringLiteral("QToolTip{border:1px solid rgb(118, 118, 118);background-color: #ffffff; "
                       "color:#484848; font-size:%1px;}* {font-size:%1px}")
            .arg(fontSize);
    const QString family =
        QStringLiteral(" * { font-family: '%1'; }").arg(ConfigHelper::getFontFamillyName());
    // The order matters: between rules of equal weight the later one wins, so the appended "*"
    // rules override a "*" rule in the file, while its more specific selectors still hold.
    return fileText + toolTipAndFont + family;
}

bool Helper::InitQSS()
{
    // The cast gives null without an application object and also for one that is no QApplication;
    // the message box below needs a QApplication too.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        qWarning() << "no widget application to style";
        return false;
    }

    QFile file(styleFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "style file not readable:" << file.fileName() << file.errorString();
        QMessageBox::warning(nullptr, QCoreApplication::translate("Helper", "warning"),
                             QCoreApplication::translate("Helper", "open failed"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        return false;
    }
    app->setStyleSheet(buildStyleSheet(file.readAll()));
    file.close();
    return true;
}
