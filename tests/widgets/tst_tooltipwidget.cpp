// The toast: size rules, rich text, icons and their animation, closing.
#include "core/commonfunc.h"
#include "tests/widgets/widgetpictures.h"
#include "widgets/tooltipwidget.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Calls back when the widget is hidden, at that moment.
class HideClock : public QObject
{
public:
    // The filter goes on the widget itself, so this object must outlive the part of a test that
    // waits for the hide. Qt drops the filter when either object is destroyed.
    HideClock(QWidget* widget, std::function<void()> onHide) : m_onHide(std::move(onHide))
    {
        widget->installEventFilter(this);
    }

protected:
    // Runs inside the call that hides the widget, so a time taken in the callback is free of the
    // polling delay of the QTRY macros.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            m_onHide();
        // False passes the event on, so the widget still handles its own hide.
        return false;
    }

private:
    std::function<void()> m_onHide;
};

// Expected sizes in the cases below are written in unscaled pixels and pass through here, so they
// hold at whatever factor sizeScale applies.
int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// Depends on the toast having its icon label before its text label among its children. value()
// gives null instead of asserting if there is no such label.
QLabel* iconLabel(TooltipWidget& toast)
{
    return toast.findChildren<QLabel*>().value(0);
}

QLabel* textLabel(TooltipWidget& toast)
{
    return toast.findChildren<QLabel*>().value(1);
}

// Direct children only, so a timer belonging to a nested child cannot shift the positions that
// syncTimer() relies on.
QList<QTimer*> timers(TooltipWidget& toast)
{
    return toast.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
}

// The timer that turns the sync icon: the one created after the close timer.
QTimer* syncTimer(TooltipWidget& toast)
{
    const QList<QTimer*> all = timers(toast);
    // Null means that no turning timer exists yet, which the cases use to check that it is created
    // only when the sync icon is first shown.
    return all.size() > 1 ? all.at(1) : nullptr;
}

// Repeats the steps expected of the toast: scale first, then rotate the unturned picture by the
// whole angle. Results are compared pixel for pixel, so the size and the smoothing modes here have
// to match the widget's.
QImage picture(const QString& path, int angle = 0)
{
    QPixmap pixmap(path);
    pixmap = pixmap.scaled(s(52), s(52), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pixmap.transformed(QTransform().rotate(angle), Qt::SmoothTransformation).toImage();
}

QImage shown(TooltipWidget& toast)
{
    return iconLabel(toast)->pixmap(Qt::ReturnByValue).toImage();
}

const QString completePath = QStringLiteral(":/images/Others/tooltip/Complete_82x82.svg");
const QString errorPath = QStringLiteral(":/images/Others/tooltip/Error_82x82.svg");
const QString syncPath = QStringLiteral(":/images/Others/tooltip/Sync_normal_pressed_72x72.svg");

// Four fifths of the width left over by panels and task bars, cut down to a whole pixel: 1366
// gives 1092.8 and so 1092.
int capWidth()
{
    return int(0.8 * double(QGuiApplication::primaryScreen()->availableGeometry().width()));
}

} // namespace

class TestTooltipWidget : public QObject
{
    Q_OBJECT
private slots:
    void builtAsFloatingToolWindow();
    void widthFollowsPlainText_data();
    void widthFollowsPlainText();
    void fragmentsReplaceAndAppend();
    void unknownValuesFallBack();
    void iconsShowAndHide();
    void syncIconTurns();
    void missingPictures();
    void closeTimeRestarts();
    void closingDeletesOnlyParentless_data();
    void closingDeletesOnlyParentless();
};

void TestTooltipWidget::builtAsFloatingToolWindow()
{
    // The owner deletes the second toast when it goes out of scope; the first one lives on the
    // stack.
    QWidget owner;
    TooltipWidget alone;
    auto* owned = new TooltipWidget(&owner);
    for (TooltipWidget* toast : {&alone, owned}) {
        QVERIFY(toast->isWindow());
        const Qt::WindowFlags flags = toast->windowFlags();
        // The window type shares one value with the hints, so it has to be masked out before it
        // can be compared.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags & Qt::FramelessWindowHint);
        // Managed by the window manager, so it keeps with its parent.
        QVERIFY(!(flags & Qt::BypassWindowManagerHint));
        QVERIFY(toast->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(toast->windowModality(), Qt::NonModal);
        QCOMPARE(toast->size(), QSize(s(670), s(90)));
    }
    QCOMPARE(owned->parentWidget(), &owner);
    QVERIFY(alone.testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!owned->testAttribute(Qt::WA_DeleteOnClose));
    // Closing a widget with this attribute makes Qt delete it, which must not happen to an object
    // on the stack. It is cleared only after its initial value has been checked.
    alone.setAttribute(Qt::WA_DeleteOnClose, false);

    const QScreen* screen = QGuiApplication::primaryScreen();
    // Centred across the whole screen, not across the available area that limits the width.
    QCOMPARE(alone.geometry().center().x(), screen->geometry().center().x());
}

void TestTooltipWidget::widthFollowsPlainText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("short") << QStringLiteral("Done");
    QTest::newRow("sentence") << QStringLiteral("The file was moved to My Folder and synchronised.");
    // The length of 400 also serves as a mark: the test recognises this row by it.
    QTest::newRow("wider than the screen allows") << QString(400, QLatin1Char('W'));
    QTest::newRow("Chinese") << QStringLiteral("网络连接失败，请检查网络设置后重试");
}

void TestTooltipWidget::widthFollowsPlainText()
{
    QFETCH(QString, text);
    TooltipWidget toast;
    toast.setAttribute(Qt::WA_DeleteOnClose, false);
    toast.setTextColor(TooltipWidget::COLOR_WHITE, text, false);

    QLabel* label = textLabel(toast);
    // Measures the bare text, so the colour tags that the toast puts around it must not count
    // towards the width.
    const int measured = QFontMetrics(label->font()).horizontalAdvance(text);
    QCOMPARE(label->font().pixelSize(), s(24));
    // Text, icon and gaps, limited by the cap and then raised to the minimum, so the minimum wins
    // on a very small screen. At scale 1 on a 1920 px wide area, 60 px of text gives 162 and so
    // 400, 500 px gives 602, and 2000 px gives 2102 and so 1536.
    const int expected = qMax(qMin(measured + s(52) + s(10) + s(40), capWidth()), s(400));
    QCOMPARE(toast.width(), expected);
    QCOMPARE(toast.height(), s(90));
    // The formula alone would also pass if this text stayed below the cap, so the row proves that
    // the cap was reached.
    if (text.size() == 400)
        QCOMPARE(toast.width(), capWidth());
}

void TestTooltipWidget::fragmentsReplaceAndAppend()
{
    TooltipWidget toast;
    toast.setAttribute(Qt::WA_DeleteOnClose, false);
    QLabel* label = textLabel(toast);

    // The last argument chooses between starting over (false) and adding to what is there (true).
    toast.setTextColor(TooltipWidget::COLOR_WHITE, QStringLiteral("Code sent to "), false);
    toast.setTextColor(TooltipWidget::COLOR_GREEN, QStringLiteral("13800000000"), true);
    // Each fragment gets its own font tag and a space after it, so an appended one follows without
    // touching the earlier markup.
    QCOMPARE(label->text(), QStringLiteral("<font color=\"#FFFFFF\">Code sent to </font> "
                                           "<font color=\"#00CC00\">13800000000</font> "));
    QCOMPARE(label->textFormat(), Qt::AutoText);
    // The width covers both fragments joined as plain text. The space that the markup puts after a
    // fragment is not counted; the one space here belongs to the first string.
    const int joined = QFontMetrics(label->font()).horizontalAdvance(QStringLiteral("Code sent to 13800000000"));
    QCOMPARE(toast.width(), qMax(qMin(joined + s(102), capWidth()), s(400)));

    // Starting over must drop both earlier fragments, and the append after it must build on the
    // new text only.
    toast.setTextColor(TooltipWidget::COLOR_RED, QStringLiteral("Failed"), false);
    QCOMPARE(label->text(), QStringLiteral("<font color=\"#FF0000\">Failed</font> "));
    toast.setTextColor(TooltipWidget::COLOR_BLUE, QStringLiteral("!"), true);
    QCOMPARE(label->text(), QStringLiteral("<font color=\"#FF0000\">Failed</font> <font color=\"#0000FF\">!</font> "));
}

void TestTooltipWidget::unknownValuesFallBack()
{
    TooltipWidget toast;
    toast.setAttribute(Qt::WA_DeleteOnClose, false);
    // A value outside the enumeration is drawn in white.
    toast.setTextColor(TooltipWidget::ColorSet(9), QStringLiteral("x"), false);
    QCOMPARE(textLabel(toast)->text(), QStringLiteral("<font color=\"#FFFFFF\">x</font> "));

    // A new toast already shows the complete picture, so another one is set first. Otherwise the
    // check below would pass even if the unknown value were ignored.
    toast.setIcon(TooltipWidget::ICON_ERROR);
    toast.setIcon(TooltipWidget::IconSet(7));
    QCOMPARE(shown(toast), picture(completePath));
    toast.setIcon(TooltipWidget::IconSet(-1));
    QCOMPARE(shown(toast), picture(completePath));
}

void TestTooltipWidget::iconsShowAndHide()
{
    TooltipWidget toast;
    toast.setAttribute(Qt::WA_DeleteOnClose, false);
    // No icon has been set yet: this is the picture a toast starts with.
    QCOMPARE(shown(toast), picture(completePath));
    QCOMPARE(iconLabel(toast)->size(), QSize(s(52), s(52)));

    toast.setIcon(TooltipWidget::ICON_NONE);
    // The toast itself is not shown here, so isVisible() would be false in any case. isHidden()
    // tells whether the label was hidden explicitly.
    QVERIFY(iconLabel(toast)->isHidden());
    toast.setIcon(TooltipWidget::ICON_ERROR);
    QVERIFY(!iconLabel(toast)->isHidden());
    QCOMPARE(shown(toast), picture(errorPath));
    toast.setIcon(TooltipWidget::ICON_NO_INTERNET);
    QCOMPARE(shown(toast), picture(QStringLiteral(":/images/Others/tooltip/No Internet_82x82.svg")));
}

void TestTooltipWidget::syncIconTurns()
{
    TooltipWidget toast;
    toast.setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(!syncTimer(toast));
    toast.setIcon(TooltipWidget::ICON_SYNC);
    QCOMPARE(shown(toast), picture(syncPath));
    // The same pointer is used to the end of the case, which shows that the timer is stopped and
    // restarted rather than replaced.
    QTimer* timer = syncTimer(toast);
    QVERIFY(timer);
    // It turns only while shown.
    QVERIFY(!timer->isActive());
    toast.show();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 500);

    // Each timeout turns the picture a quarter further, from 0 degrees.
    QMetaObject::invokeMethod(timer, "timeout");
    // The handler draws the current angle and then advances it, so the first timeout leaves the
    // picture looking as before. Calling the signal directly avoids waiting 500 ms for each step.
    QCOMPARE(shown(toast), picture(syncPath, 0));
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(shown(toast), picture(syncPath, 90));

    // Again while it turns: no second timer, and the turn goes on from where it was.
    toast.setIcon(TooltipWidget::ICON_SYNC);
    // The close timer and the one turning timer.
    QCOMPARE(timers(toast).size(), 2);
    QVERIFY(timer->isActive());
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(shown(toast), picture(syncPath, 180));

    // Hiding pauses the turning and showing resumes it, as long as the sync icon is still the
    // current one.
    toast.hide();
    QVERIFY(!timer->isActive());
    toast.show();
    QVERIFY(timer->isActive());

    toast.setIcon(TooltipWidget::ICON_ERROR);
    QVERIFY(!timer->isActive());
    QCOMPARE(shown(toast), picture(errorPath));
    // Showing again must not restart the turning once another icon has replaced the sync icon.
    toast.hide();
    toast.show();
    QVERIFY(!timer->isActive());
}

void TestTooltipWidget::missingPictures()
{
    TooltipWidget toast;
    toast.setAttribute(Qt::WA_DeleteOnClose, false);
    toast.setIcon(TooltipWidget::ICON_ERROR);
    // Loaded before the pictures are taken away, since picture() reads from the same resources.
    const QImage error = picture(errorPath);
    {
        // Pictures cannot be loaded until this object goes out of scope. The toast outside was
        // built earlier and so has a picture to keep.
        MissingWidgetPictures gone;
        // The label keeps its picture and shows; no turning starts.
        toast.setIcon(TooltipWidget::ICON_NONE);
        toast.setIcon(TooltipWidget::ICON_SYNC);
        QVERIFY(!iconLabel(toast)->isHidden());
        QCOMPARE(shown(toast), error);
        QVERIFY(!syncTimer(toast));

        // Built while nothing can be loaded, so its label has no earlier picture to fall back on.
        // Text and size must work all the same.
        TooltipWidget bare;
        bare.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(iconLabel(bare)->pixmap(Qt::ReturnByValue).isNull());
        bare.setTextColor(TooltipWidget::COLOR_WHITE, QStringLiteral("still sized"), false);
        QCOMPARE(bare.height(), s(90));
    }
    // With the pictures back, the same toast loads them again, so a failed load leaves no lasting
    // state.
    toast.setIcon(TooltipWidget::ICON_COMPLETE);
    QCOMPARE(shown(toast), picture(completePath));
}

void TestTooltipWidget::closeTimeRestarts()
{
    QWidget owner;
    // Having a parent keeps the toast from being deleted when it closes, so the pointer stays
    // valid after the timeout.
    auto* toast = new TooltipWidget(&owner);
    toast->setTextColor(TooltipWidget::COLOR_WHITE, QStringLiteral("Saved"), false);
    toast->show();
    QElapsedTimer clock;
    clock.start();
    // Minus one stands for not hidden yet, which the wait below tests for.
    qint64 hiddenAt = -1;
    // Declared after the variables that the callback captures, so it is destroyed before them, and
    // hiding during the owner's destruction cannot reach them.
    HideClock hides(toast, [&] { hiddenAt = clock.elapsed(); });
    toast->setCloseTime(2000);
    // Time passing is what this case is about: part of the first close time.
    QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= 500, 10000);
    QVERIFY(toast->isVisible());
    // Made about 500 ms into the first close time, which would end at 2000 ms on this clock. A
    // restarted one ends at about 2500 ms.
    toast->setCloseTime(2000);
    const qint64 restartedAt = clock.elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(hiddenAt >= 0, 30000);
    // The second call started a new full close time (timers may fire up to
    // 5 % early); the first one would have ended 1.5 s earlier.
    QVERIFY2(hiddenAt - restartedAt >= 1900, qPrintable(QString::number(hiddenAt - restartedAt)));
}

void TestTooltipWidget::closingDeletesOnlyParentless_data()
{
    QTest::addColumn<bool>("parented");
    QTest::addColumn<int>("closeTime");
    QTest::newRow("parentless") << false << 100;
    QTest::newRow("parented") << true << 100;
    // A negative time must still lead to closing and, without a parent, to deletion.
    QTest::newRow("negative time closes at once") << false << -50;
}

void TestTooltipWidget::closingDeletesOnlyParentless()
{
    QFETCH(bool, parented);
    QFETCH(int, closeTime);
    QWidget owner;
    // The QPointer turns null when the toast is deleted, so the test can watch for that without
    // touching a dangling pointer.
    QPointer<TooltipWidget> toast = new TooltipWidget(parented ? &owner : nullptr);
    // The sync icon adds a running second timer, so the parented case checks that closing stops
    // both.
    toast->setIcon(TooltipWidget::ICON_SYNC);
    toast->show();
    toast->setCloseTime(closeTime);
    if (parented) {
        QTRY_VERIFY_WITH_TIMEOUT(!toast->isVisible(), 10000);
        QVERIFY(toast);
        for (QTimer* timer : timers(*toast))
            QVERIFY(!timer->isActive());
    } else {
        // The deletion needs the event loop, which this macro runs while it waits.
        QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 10000);
    }
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// below.
QTEST_MAIN(TestTooltipWidget)
#include "tst_tooltipwidget.moc"
