/*
 * Builds the parts that small dialogs have in common and hands them back as plain pointers, which
 * the Qt parent owns. A dialog first calls loadPictures(), since the icons are looked up by
 * resource path, then assembles the title bar, documents row and buttons, and ends with
 * setUpModalWindow(). Later its event filter passes event types on to glow(), and showDocuments()
 * fills the row. Nothing here connects signals or sets the texts of titles and buttons; that is
 * left to the dialog. The only state kept is the flag that registers the dialog pictures once.
 */
#include "widgets/dialogchrome.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "widgets/floatingwindow.h"
#include "widgets/vtoolbutton.h"
#include "widgets/widgetimages.h"

#include <QColor>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

// Q_INIT_RESOURCE has to be used outside of any namespace.
static void initDialogPictures()
{
    Q_INIT_RESOURCE(widget_dialog_images);
}

namespace DialogChrome {

namespace {

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// Each call makes a new effect. With no offset the shadow spreads evenly to all sides, which is
// what makes it look like a glow.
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
    // toInt() needs the whole text to be a number, so "42px" gives 0 just as "abc" does.
    return CommonFunc::sizeScale(Helper::ReadUIConfIni(group, QLatin1String(key)).toInt());
}

} // namespace

void loadPictures()
{
    // Some of the dialogs' pictures belong to the common widgets.
    qxInitWidgetImages();
    // A static local is initialised on the first call only. The comma expression runs the
    // registration and then yields true as the value to store.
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
    // The press colour replaces the hover effect instead of adding to it, as a widget has one
    // effect at a time.
    case QEvent::MouseButtonPress:
        setShadow(target, PressGlow, effectParent);
        break;
    case QEvent::HoverLeave:
    // A release takes the glow away even with the pointer still over the button; it comes back
    // with the next hover enter or press.
    case QEvent::MouseButtonRelease:
        target->setGraphicsEffect(nullptr);
        break;
    default:
        break;
    }
}

// This only sets up delivery: the filter's own eventFilter() has to pass the events to glow().
// Unlike there, the target must not be null.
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
    // Negative lengths are raised to 0, and a box with a zero side counts as empty, so the icon
    // label is cleared instead of being given a scaled picture.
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
    // Names that fit are returned unchanged. With a width of 300, a text 120 wide keeps its 120
    // and the label shrinks to it, while a longer one is cut to fit 300.
    const QString shown = metrics.elidedText(names, Qt::ElideMiddle, width);
    namesLabel->setText(shown);
    namesLabel->setFixedSize(metrics.horizontalAdvance(shown), height);
}

// The id selector keeps border and background off the child widgets, and matches only if the
// dialog bears this object name. The radius of 6 belongs together with the 6 in
// setUpModalWindow(); change both or neither.
QString frameStyle(const QString& objectName)
{
    return QStringLiteral("#%1{background-color:#FFFFFF;border:1px solid #E4E4E4;border-radius:6px;}")
        .arg(objectName);
}

QString labelStyle(int pixelSize, const QString& family)
{
    // The quotes keep a family name with spaces in one piece.
    return QStringLiteral("QLabel{color:#000000;font-size:%1px;font-family:'%2';}").arg(pixelSize).arg(family);
}

QString lineEditStyle(const QString& family)
{
    return QStringLiteral("QLineEdit{color:#000000;font-size:%1px;font-family:'%2';"
                          "border:1px solid #DCDCDC;border-radius:4px;padding:0px %3px;"
                          "background:#F7F8FA;}")
        .arg(s(16))
        .arg(family)
        .arg(s(8));
}

QString pushButtonStyle(const QString& family, bool highlighted)
{
    const QString colours = highlighted
                                ? QStringLiteral("background-color:#2473F6;color:#FFFFFF;border:none;")
                                : QStringLiteral("background-color:#FFFFFF;color:#000000;border:1px solid #DCDCDC;");
    // The pieces are joined inside the parentheses first, so that arg() works on the whole sheet.
    // The colours contain no percent sign and cannot disturb the numbering.
    return (QStringLiteral("QPushButton{font-size:%1px;font-family:'%2';border-radius:4px;padding:0px;") + colours
            + QLatin1Char('}'))
        .arg(s(16))
        .arg(family);
}

TitleBar addTitleBar(QWidget* dialog, const QString& prefix, const QSize& size, const QString& titleStyle)
{
    TitleBar bar;
    bar.widget = new QWidget(dialog);
    bar.widget->setObjectName(prefix + QLatin1String("TitleWidget"));
    bar.widget->setFixedSize(size);
    bar.title = new QLabel(bar.widget);
    bar.title->setObjectName(prefix + QLatin1String("TitleLabel"));
    bar.title->setStyleSheet(titleStyle);
    bar.closeButton = new VToolButton(bar.widget);
    bar.closeButton->setObjectName(prefix + QLatin1String("CloseButton"));
    bar.closeButton->setFixedSize(s(18), s(18));
    bar.closeButton->setIcon(QIcon(QStringLiteral(":/images/Login/Close")));
    bar.closeButton->setIconSize(QSize(s(18), s(18)));
    bar.closeButton->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
    auto* layout = new QHBoxLayout(bar.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar.title);
    layout->addStretch();
    layout->addWidget(bar.closeButton);
    return bar;
}

DocumentsRow addDocumentsRow(QWidget* dialog, const QString& prefix, int iconSide, const QString& namesStyle)
{
    DocumentsRow row;
    row.widget = new QWidget(dialog);
    row.widget->setObjectName(prefix + QLatin1String("DocumentsWidget"));
    row.icon = new QLabel(row.widget);
    row.icon->setObjectName(prefix + QLatin1String("IconLabel"));
    row.icon->setFixedSize(iconSide, iconSide);
    // The picture is stretched over the whole square of the label. The box used in showDocuments()
    // therefore sets its resolution and proportions, not its size on screen.
    row.icon->setScaledContents(true);
    row.names = new QLabel(row.widget);
    row.names->setObjectName(prefix + QLatin1String("NameLabel"));
    row.names->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row.names->setStyleSheet(namesStyle);
    auto* layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(s(10));
    layout->addWidget(row.icon);
    layout->addWidget(row.names);
    // The stretch takes the spare width, so short names stay next to the icon.
    layout->addStretch();
    return row;
}

QPushButton* addPushButton(QWidget* dialog, const QString& objectName, const QSize& size,
                           const QString& styleSheet)
{
    auto* button = new QPushButton(dialog);
    button->setObjectName(objectName);
    button->setFixedSize(size);
    button->setStyleSheet(styleSheet);
    return button;
}

QHBoxLayout* addButtonRow(QWidget* cancel, QWidget* confirm, QWidget* host)
{
    // With a host the layout is installed on it at once, so the host must not have a layout yet.
    // Without one, the caller's layout takes the row over when it is added.
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(s(20));
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(confirm);
    return row;
}

// Call this before the dialog is shown: changing the modality of a visible window has no effect,
// and setWindowFlags() hides one.
void setUpModalWindow(QWidget* dialog, Qt::WindowFlags flags, const QSize& size)
{
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFocusPolicy(Qt::StrongFocus);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    dialog->setWindowFlags(flags);
    FloatingWindow::openOver(dialog);
    dialog->setFixedSize(size);
    FloatingWindow::keepRoundedCorners(dialog, 6);
    // Centring depends on the size, so it comes after setFixedSize().
    CommonFunc::moveToScreenCenter(dialog);
}

} // namespace DialogChrome
