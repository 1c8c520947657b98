// Screen lookup and the size scaling every widget goes through.
#include "core/commonfunc.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <climits>
#include <cmath>

namespace {

struct ReferenceScreen {
    int width;
    int height;
    double ratio;
};

// Order matters: on equal distance the earlier, smaller screen wins.
constexpr ReferenceScreen referenceScreens[] = {
    {1400, 810, 0.75},
    {1920, 1080, 1.0},
    {2880, 1620, 1.5},
    {3840, 2160, 2.0},
};

// Starting score for the search. Only a screen tens of millions of pixels wide or high scores this
// badly against every reference, and then none is chosen.
constexpr double noMatchScore = 1e9;

// qRound's halves-up rounding, kept inside int range so absurd inputs
// saturate instead of overflowing.
int roundToInt(double value)
{
    // The lower bound stops one above INT_MIN because qRound may convert value - 1 to int when the
    // value is negative.
    const double bounded = qBound(double(INT_MIN + 1), value, double(INT_MAX));
    return qRound(bounded);
}

int ceilToInt(double value)
{
    const double bounded = qBound(double(INT_MIN), std::ceil(value), double(INT_MAX));
    return int(bounded);
}

// An index outside the list gives null, so index 0 is fine to pass even with no screen attached.
QScreen* screenAt(int index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.value(index, nullptr);
}

} // namespace

// Scales by the primary screen's full size, whichever screen the widget is on; without a screen px
// comes back unchanged.
int CommonFunc::sizeScale(int px)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return px;
    return sizeScaleFor(screen->geometry().size(), px);
}

int CommonFunc::sizeScaleFor(const QSize& screen, int px)
{
    const int w = screen.width();
    const int h = screen.height();
    if (w < 1 || h < 1)
        return px;

    // Very wide screens are judged mostly by height, tall ones mostly by width.
    const double aspect = double(w) / double(h);
    // An aspect of exactly 2.0 or 1.4 keeps the equal weights.
    double widthWeight = 1.0;
    double heightWeight = 1.0;
    if (aspect > 2.0) {
        widthWeight = 0.3;
        heightWeight = 1.5;
    } else if (aspect < 1.4) {
        widthWeight = 1.3;
        heightWeight = 0.7;
    }

    // Picks the reference with the smallest weighted sum of squared relative differences. For
    // 2560x1440 the 1920 entry scores about 0.222 and the 2880 entry about 0.025, so the ratio is
    // 1.5 and 10 px become 15.
    double best = noMatchScore;
    const ReferenceScreen* chosen = nullptr;
    for (const ReferenceScreen& ref : referenceScreens) {
        const double u = (double(w) - ref.width) / ref.width;
        const double v = (double(h) - ref.height) / ref.height;
        const double score = widthWeight * u * u + heightWeight * v * v;
        if (score < best) {
            best = score;
            chosen = &ref;
        }
    }

    // Without a match the size grows with the width alone, rounded up; the product is taken in 64
    // bits because two ints can overflow 32.
    int result;
    if (chosen)
        result = roundToInt(chosen->ratio * double(px));
    else
        result = ceilToInt(double(qint64(w) * qint64(px)) / 1920.0);

    // A positive size never drops below 1, while zero and negative sizes are returned as scaled.
    if (px > 0 && result < 1)
        return 1;
    return result;
}

// Index of the screen under the mouse pointer, or 0 when no screen contains it.
int CommonFunc::getScreenIndex()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        return 0;
    const QPoint pointer = QCursor::pos();
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i)->geometry().contains(pointer))
            return i;
    }
    return 0;
}

QRect CommonFunc::getScreenRect(bool available)
{
    const QScreen* screen = screenAt(getScreenIndex());
    if (!screen)
        return QRect();
    return available ? screen->availableGeometry() : screen->geometry();
}

// A device pixel ratio of 2 gives about 2.08 by the first formula; 144 logical dots per inch give
// 1.5 by the second.
double CommonFunc::getScreenRatio(bool byPixelRatio)
{
    const QScreen* screen = screenAt(getScreenIndex());
    if (!screen)
        return 1.0;
    if (byPixelRatio)
        return screen->devicePixelRatio() * 100.0 / 96.0;
    return screen->logicalDotsPerInch() / 96.0;
}

void CommonFunc::moveToScreenCenter(QWidget* widget)
{
    if (!widget)
        return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // When the widget's screen is not in the list, n is -1: the primary screen is used and the
    // loop below adds nothing to left.
    const int n = screens.indexOf(widget->screen());
    const QScreen* screen = n >= 0 ? screens.at(n) : QGuiApplication::primaryScreen();
    if (!screen)
        return;

    // Screens are laid out side by side in list order, all top-aligned; the
    // screens' own positions are deliberately not consulted.
    int left = 0;
    for (int i = 0; i < n; ++i)
        left += screens.at(i)->geometry().width();

    // With a 1920 wide screen first, an 800x600 widget on a second one of 2560x1440 goes to x =
    // 1920 + 880 = 2800, y = 420.
    const QRect area = screen->geometry();
    const QRect frame = widget->geometry();
    const int x = left + (area.width() - frame.width()) / 2;
    const int y = (area.height() - frame.height()) / 2;
    widget->move(x, y);
}
