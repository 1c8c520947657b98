#include "widgets/dialogchrome.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "widgets/widgetimages.h"

#include <QColor>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QGraphicsDropShadowEffect>
#include <QWidget>

// Q_INIT_RESOURCE has to be used outside of any namespace.
static void initDialogPictures()
{
    Q_INIT_RESOURCE(widget_dialog_images);
}

namespace DialogChrome {

namespace {

void setShadow(QWidget* target, const char* colour, QObject* effectParent)
{
    auto* shadow = new QGraphicsDropShadowEffect(effectParent);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(QLatin1String(colour)));
    shadow->setBlurRadius(15);
    // The widget takes the effect over and deletes the one it had.
    target->setGraphicsEffect(shadow);
}

// A length of the UI configuration file in screen pixels; text that is no
// number counts as 0.
int configuredLength(const QString& group, const char* key)
{
    return CommonFunc::sizeScale(Helper::ReadUIConfIni(group, QLatin1String(key)).toInt());
}

} // namespace

void loadPictures()
{
    // Some of the dialogs' pictures belong to the common widgets.
    qxInitWidgetImages();
    static const bool loaded = (initDialogPictures(), true);
    Q_UNUSED(loaded)
}

void glow(QWidget* target, QEvent::Type type, QObject* effectParent)
{
    if (!target)
        return;
    switch (type) {
    case QEvent::HoverEnter:
        setShadow(target, HoverGlow, effectParent);
        break;
    case QEvent::MouseButtonPress:
        setShadow(target, PressGlow, effectParent);
        break;
    case QEvent::HoverLeave:
    case QEvent::MouseButtonRelease:
        target->setGraphicsEffect(nullptr);
        break;
    default:
        break;
    }
}

void watchGlow(QWidget* target, QObject* filter)
{
    target->setAttribute(Qt::WA_Hover, true);
    target->installEventFilter(filter);
}

void showDocuments(QLabel* iconLabel, QLabel* namesLabel, const QString& fileName, const QString& names,
                   const QString& iconGroup, const QString& namesGroup)
{
    QPixmap icon;
    CommonFunc::picIconScale(icon, fileName, QSize(200, 200));
    const QSize iconBox(qMax(0, configuredLength(iconGroup, "width")),
                        qMax(0, configuredLength(iconGroup, "height")));
    if (icon.isNull() || iconBox.isEmpty())
        iconLabel->clear();
    else
        iconLabel->setPixmap(icon.scaled(iconBox, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    const int width = qMax(0, configuredLength(namesGroup, "width"));
    const int height = qMax(0, configuredLength(namesGroup, "height"));
    // The label's own style sheet decides its font once it is polished.
    namesLabel->ensurePolished();
    const QFontMetrics metrics(namesLabel->font());
    const QString shown = metrics.elidedText(names, Qt::ElideMiddle, width);
    namesLabel->setText(shown);
    namesLabel->setFixedSize(metrics.horizontalAdvance(shown), height);
}

} // namespace DialogChrome
