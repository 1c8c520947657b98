// The busy overlay: window, turning picture, closing and title elision.
#include "core/commonfunc.h"
#include "core/helper.h"
#include "tests/widgets/dialogtestutil.h"
#include "tests/widgets/widgetpictures.h"
#include "widgets/loadingwidget.h"

#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Expected sizes pass through the same CommonFunc::sizeScale, so the checks are written in design
// pixels and hold at whatever scale is in force.
int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// The value is read anew at each call. toInt() turns a missing or non-numeric entry into 0, which
// is why initTestCase() insists on more than 0 before the elision tests rely on it.
int titleWidth()
{
    return s(Helper::ReadUIConfIni(QStringLiteral("LoadingProcessConentLabel"), QStringLiteral("width")).toInt());
}

// Labels are told apart by position alone, the picture first and the title second, so a label
// added or moved in the overlay shifts these indexes. value() gives a null pointer when the list
// is too short.
QLabel* pictureLabel(LoadingWidget& overlay)
{
    return overlay.findChildren<QLabel*>().value(0);
}

QLabel* titleLabel(LoadingWidget& overlay)
{
    return overlay.findChildren<QLabel*>().value(1);
}

// A nested widget may own timers of its own, so only direct children are searched.
QTimer* animationTimer(LoadingWidget& overlay)
{
    return overlay.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
}

// The angle is the total turn from the picture as loaded, not a step from the last one. The
// expected image is thus smoothed once, however many ticks came before.
QImage busyPicture(int angle)
{
    const QPixmap picture(QStringLiteral(":/images/Custom/logging in.svg"));
    return picture.transformed(QTransform().rotate(angle), Qt::SmoothTransformation).toImage();
}

} // namespace

class TestLoadingWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void builtAsTranslucentToolWindow();
    void pictureTurnsWhileShown();
    void titleElision_data();
    void titleElision();
    void missingWidthElidesEverything();
    void missingPicture();

private:
    QTemporaryDir m_install;
};

void TestLoadingWidget::initTestCase()
{
    QVERIFY(m_install.isValid());
    QVERIFY(DialogTest::useInstallFolder(m_install.path()));
    QVERIFY(titleWidth() > 0);
}

void TestLoadingWidget::builtAsTranslucentToolWindow()
{
    QWidget owner;
    auto* overlay = new LoadingWidget(&owner);
    QCOMPARE(overlay->parentWidget(), &owner);
    QVERIFY(overlay->isWindow());
    QVERIFY(overlay->isHidden());
    QCOMPARE(overlay->size(), QSize(s(240), s(240)));
    QCOMPARE(overlay->minimumSize(), overlay->maximumSize());
    QCOMPARE(overlay->windowFlags(), Qt::Tool | Qt::FramelessWindowHint);
    QVERIFY(overlay->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(overlay->windowModality(), Qt::NonModal);
    // Closing may only hide the overlay: pictureTurnsWhileShown() goes on using it after close().
    QVERIFY(!overlay->testAttribute(Qt::WA_DeleteOnClose));

    const QRect screen = overlay->screen()->geometry();
    // Both centres round the same way. On a screen 1920 wide, an overlay 240 wide at x 840 gives
    // (840 + 1079) / 2 = 959, and the screen gives (0 + 1919) / 2 = 959.
    QCOMPARE(overlay->geometry().center(), screen.center());

    // Dark, translucent, rounded: a corner pixel is clear, the middle is not.
    overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(overlay));
    const QImage image = overlay->grab().toImage();
    // Half of 0xDD is 110, which leaves room for a smoothed corner edge. The second sample is
    // taken halfway across and three pixels above the end, clear of the rounded corners.
    QVERIFY(image.pixelColor(0, 0).alpha() < 0xDD / 2);
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 3).name(QColor::HexArgb),
             QStringLiteral("#dd191919"));
}

void TestLoadingWidget::pictureTurnsWhileShown()
{
    QWidget owner;
    auto* overlay = new LoadingWidget(&owner);
    QTimer* timer = animationTimer(*overlay);
    QVERIFY(timer);
    QVERIFY(!timer->isActive());

    overlay->show();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 300);
    // Emitting the signal by name ticks at once instead of waiting 300 ms. The first tick draws
    // the picture unturned and the next two add 90 degrees each, giving 0, 90 and 180.
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(pictureLabel(*overlay)->pixmap(Qt::ReturnByValue).toImage(), busyPicture(0));
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(pictureLabel(*overlay)->pixmap(Qt::ReturnByValue).toImage(), busyPicture(90));

    // Hiding leaves the timer running; showing again goes on where it was.
    overlay->hide();
    QVERIFY(timer->isActive());
    overlay->show();
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(pictureLabel(*overlay)->pixmap(Qt::ReturnByValue).toImage(), busyPicture(180));

    QSignalSpy closed(overlay, &LoadingWidget::signalClose);
    overlay->close();
    QCOMPARE(closed.count(), 1);
    // Unlike hide(), close() stops the timer, while the overlay itself stays alive under its
    // owner.
    QVERIFY(!timer->isActive());
    QVERIFY(overlay->isHidden());
    QCOMPARE(overlay->parentWidget(), &owner);
}

void TestLoadingWidget::titleElision_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("short") << QStringLiteral("Opening...");
    // Splitting an empty string gives one empty part, so this row takes the single-line branch.
    QTest::newRow("empty") << QString();
    QTest::newRow("long single line")
        << QStringLiteral("Annual_financial_statement_of_the_company_for_the_year_2024_final_v3.pdf");
    QTest::newRow("two lines, long second")
        << QStringLiteral("Printing\nThe second line is much longer than the width of the overlay box");
    QTest::newRow("long first line")
        << QStringLiteral("A first line that is far too long for the box to show whole\nshort");
    // Splits into four parts: two empty ones, "x" and a last empty one. The trailing part must
    // survive too, or the line counts differ.
    QTest::newRow("empty parts") << QStringLiteral("\n\nx\n");
    QTest::newRow("Chinese") << QStringLiteral("正在打开文档，请稍候，这个文件的名字非常非常非常非常非常长.pdf");
}

void TestLoadingWidget::titleElision()
{
    QFETCH(QString, title);
    LoadingWidget overlay;
    overlay.setTitle(title);
    QLabel* label = titleLabel(overlay);
    QCOMPARE(label->font().pixelSize(), s(20));
    const QFontMetrics metrics(label->font());
    const int w = titleWidth();

    const QStringList lines = title.split(QLatin1Char('\n'));
    const QStringList shown = label->text().split(QLatin1Char('\n'));
    QCOMPARE(shown.size(), lines.size());
    // A title without a line break may use twice the configured width. With line breaks, only the
    // first line is cut, to a single width, and the later ones come back whole however long they
    // are.
    if (lines.size() == 1) {
        QCOMPARE(shown.first(), metrics.elidedText(title, Qt::ElideMiddle, 2 * w));
        QVERIFY(metrics.horizontalAdvance(shown.first()) <= 2 * w);
    } else {
        QCOMPARE(shown.first(), metrics.elidedText(lines.first(), Qt::ElideMiddle, w));
        QCOMPARE(shown.mid(1), lines.mid(1));
    }
    // This checks the result without relying on elidedText(): a cut line has an ellipsis and keeps
    // its first and last characters. at(0) is valid here, because a line wider than the limit
    // cannot be empty.
    if (metrics.horizontalAdvance(lines.first()) > (lines.size() == 1 ? 2 * w : w)) {
        QVERIFY(shown.first().contains(QChar(0x2026)));
        QCOMPARE(shown.first().at(0), lines.first().at(0));
        QCOMPARE(shown.first().right(1), lines.first().right(1));
    } else {
        QCOMPARE(shown.first(), lines.first());
    }
}

void TestLoadingWidget::missingWidthElidesEverything()
{
    const QString ini = m_install.path() + QStringLiteral("/configuration/QuorlixUIconf.ini");
    const QByteArray kept = QxTest::readFile(ini);
    QVERIFY(QxTest::writeFile(ini, "[LoadingProcessConentLabel]\nheight=50\n"));
    LoadingWidget overlay;
    overlay.setTitle(QStringLiteral("Downloading..."));
    const QString shown = titleLabel(overlay)->text();
    // The configuration goes back before the comparisons, since a failing check leaves the
    // function at once and later tests need the width.
    QVERIFY(QxTest::writeFile(ini, kept));
    QCOMPARE(shown, QFontMetrics(titleLabel(overlay)->font()).elidedText(QStringLiteral("Downloading..."),
                                                                         Qt::ElideMiddle, 0));
    QVERIFY(!shown.contains(QStringLiteral("Downloading")));
}

void TestLoadingWidget::missingPicture()
{
    LoadingWidget overlay;
    overlay.setTitle(QStringLiteral("Opening..."));
    overlay.show();
    MissingWidgetPictures gone;
    // The tick comes after the pictures are gone, so an overlay that had loaded its picture
    // earlier and kept it would fail the null check.
    QMetaObject::invokeMethod(animationTimer(overlay), "timeout");
    QVERIFY(pictureLabel(overlay)->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(titleLabel(overlay)->text(), QStringLiteral("Opening..."));
}

QTEST_MAIN(TestLoadingWidget)
#include "tst_loadingwidget.moc"
