/*
 * Drives a ShareByLinkWidget through its public calls and simulated input, then reads the result
 * back from child widgets looked up by object name. Each test gets a fresh dialog and a signal log
 * attached to its signalClose, while the install folder is set up once before the first dialog
 * exists. The tests cover fitting the QR picture, copying the link, what survives between two
 * shares, shortening long name lists, and window flags and sizes. Expected sizes pass through the
 * same scaling call, so they hold at whatever factor is in force.
 */
#include "core/commonfunc.h"
#include "tests/widgets/dialogtestutil.h"
#include "widgets/sharebylinkwidget.h"
#include "widgets/vtoolbutton.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// A new QPixmap holds uninitialised pixels, so it is filled to give a defined picture; the tests
// look only at its size or whether it is null.
QPixmap picture(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::black);
    return pixmap;
}

} // namespace

class TestShareByLinkWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void qrCodeFitsItsSquare_data();
    void qrCodeFitsItsSquare();
    void copyLink_data();
    void copyLink();
    void keepsLastShareUntilNext();
    void documents();
    void linkIsReadOnly();
    void windowAndSizes();
    void glow();

private:
    // findChild returns null when the name or type does not match, and the callers use the result
    // at once, so these strings must stay equal to the object names set in the dialog.
    QLabel* label(const char* name) const { return m_dialog->findChild<QLabel*>(QLatin1String(name)); }
    QLineEdit* link() const { return m_dialog->findChild<QLineEdit*>(QStringLiteral("ShareByLinkLineEdit")); }
    QPushButton* copy() const { return m_dialog->findChild<QPushButton*>(QStringLiteral("ShareByLinkCopyButton")); }

    // Members are destroyed in reverse order, so the parent widget goes before the temporary
    // folder is removed from disk.
    QTemporaryDir m_dir;
    QWidget m_parent;
    ShareByLinkWidget* m_dialog = nullptr;
    DialogTest::SignalLog* m_log = nullptr;
};

void TestShareByLinkWidget::initTestCase()
{
    // A failed check here makes Qt Test skip the test functions, so no dialog is built without the
    // folder in place.
    QVERIFY(DialogTest::useInstallFolder(m_dir.path()));
}

// Qt Test calls this before each test function and again for each data row, so no link, picture or
// logged signal carries over from one row to the next.
void TestShareByLinkWidget::init()
{
    m_dialog = new ShareByLinkWidget(&m_parent);
    m_log = new DialogTest::SignalLog;
    m_log->watch(m_dialog, &ShareByLinkWidget::signalClose, QStringLiteral("close"));
}

void TestShareByLinkWidget::cleanup()
{
    // The dialog goes first, so the log outlives the object it listens to. Deleting it here also
    // takes it off the parent's child list, which keeps the parent from deleting it a second time.
    delete m_dialog;
    delete m_log;
}

void TestShareByLinkWidget::qrCodeFitsItsSquare_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("shown"); // in reference pixels of a 190 square

    QTest::newRow("square") << QSize(400, 400) << QSize(190, 190);
    QTest::newRow("wide") << QSize(400, 200) << QSize(190, 95);
    QTest::newRow("tall") << QSize(100, 300) << QSize(63, 190);
    QTest::newRow("small square grows") << QSize(50, 50) << QSize(190, 190);
    // A default QSize is -1 by -1 and so invalid; that marks both "pass a null pixmap" and "expect
    // no picture".
    QTest::newRow("no picture") << QSize() << QSize();
}

void TestShareByLinkWidget::qrCodeFitsItsSquare()
{
    QFETCH(QSize, source);
    QFETCH(QSize, shown);

    const QPixmap qr = source.isValid() ? picture(source.width(), source.height()) : QPixmap();
    m_dialog->setQRcodeAndLink(qr, QStringLiteral("https://127.0.0.1/s/abc"));
    const QPixmap result = label("ShareByLinkQRLabel")->pixmap(Qt::ReturnByValue);
    // Here the shown column only selects the branch. The size compared below is worked out from
    // source at the scaled square: at factor 1, 100x300 becomes 63x190, as 190 * 100 / 300 is cut
    // to 63.
    if (!shown.isValid()) {
        QVERIFY(result.isNull());
        return;
    }
    const QSize expected = source.scaled(s(190), s(190), Qt::KeepAspectRatio);
    QCOMPARE(result.size(), expected);
    QCOMPARE(link()->text(), QStringLiteral("https://127.0.0.1/s/abc"));
}

void TestShareByLinkWidget::copyLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("link") << "https://127.0.0.1/share/9f8e?code=1&x=2";
    QTest::newRow("empty") << QString();
}

void TestShareByLinkWidget::copyLink()
{
    QFETCH(QString, link);
    QClipboard* clipboard = QApplication::clipboard();
    // Known text is put in first, so the row with an empty link passes only if the click really
    // replaced the clipboard content.
    clipboard->setText(QStringLiteral("before"));

    m_dialog->setQRcodeAndLink(picture(10, 10), link);
    m_dialog->show();
    QTest::mouseClick(copy(), Qt::LeftButton);
    QCOMPARE(clipboard->text(QClipboard::Clipboard), link);
    // One click on the copy button has to copy, report close exactly once and hide the dialog.
    QCOMPARE(m_log->names, QStringList({"close"}));
    QVERIFY(!m_dialog->isVisible());
}

void TestShareByLinkWidget::keepsLastShareUntilNext()
{
    QVERIFY(link()->text().isEmpty());
    QVERIFY(label("ShareByLinkQRLabel")->pixmap(Qt::ReturnByValue).isNull());
    m_dialog->setQRcodeAndLink(picture(20, 20), QStringLiteral("https://127.0.0.1/first"));
    m_dialog->show();
    // close() only hides the dialog, so the same object is filled and shown again below. This call
    // and the later click on the close button account for the two logged entries.
    m_dialog->close();

    // The next share shows its names at once and the old link until its reply.
    m_dialog->SetPixAndText(QStringLiteral("b.pdf"), QStringLiteral("b.pdf"));
    m_dialog->show();
    QCOMPARE(label("ShareByLinkNameLabel")->text(), QStringLiteral("b.pdf"));
    QCOMPARE(link()->text(), QStringLiteral("https://127.0.0.1/first"));
    QVERIFY(!label("ShareByLinkQRLabel")->pixmap(Qt::ReturnByValue).isNull());
    QTest::mouseClick(m_dialog->findChild<VToolButton*>(QStringLiteral("ShareByLinkCloseButton")), Qt::LeftButton);
    QCOMPARE(m_log->names, QStringList({"close", "close"}));
}

void TestShareByLinkWidget::documents()
{
    QStringList many;
    // Thirty names joined by semicolons make a text far wider than a single name, so the label has
    // to shorten it.
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("合同 %1.docx").arg(i);
    const QString names = many.join(QLatin1Char(';'));
    m_dialog->SetPixAndText(many.first(), names);

    const auto configured = [](const char* group, const char* key) {
        return s(Helper::ReadUIConfIni(QLatin1String(group), QLatin1String(key)).toInt());
    };
    QLabel* namesLabel = label("ShareByLinkNameLabel");
    const QFontMetrics metrics(namesLabel->font());
    const QString shown = metrics.elidedText(names, Qt::ElideMiddle, configured("ShareByLinkNameLabel", "width"));
    // The ellipsis character proves that the text was cut; without this check a list that happened
    // to fit would pass without testing the shortening.
    QVERIFY(shown.contains(QChar(0x2026)));
    QCOMPARE(namesLabel->text(), shown);
    // The label is as wide as the shortened text itself, not as the configured width, which serves
    // only as the upper limit for eliding.
    QCOMPARE(namesLabel->size(),
             QSize(metrics.horizontalAdvance(shown), configured("ShareByLinkNameLabel", "height")));

    const QPixmap icon = label("ShareByLinkIconLabel")->pixmap(Qt::ReturnByValue);
    QVERIFY(!icon.isNull());
    QVERIFY(icon.width() <= configured("ShareByLinkIconLabel", "width"));
    QVERIFY(icon.height() <= configured("ShareByLinkIconLabel", "height"));
}

void TestShareByLinkWidget::linkIsReadOnly()
{
    m_dialog->setQRcodeAndLink(QPixmap(), QStringLiteral("https://127.0.0.1/x"));
    m_dialog->show();
    link()->setFocus();
    // Typing tries insertion and Backspace tries deletion, so both kinds of edit must leave the
    // link as it was set.
    QTest::keyClicks(link(), QStringLiteral("typed"));
    QTest::keyClick(link(), Qt::Key_Backspace);
    QCOMPARE(link()->text(), QStringLiteral("https://127.0.0.1/x"));
}

void TestShareByLinkWidget::windowAndSizes()
{
    QCOMPARE(m_dialog->objectName(), QStringLiteral("ShareByLinkWidget"));
    QCOMPARE(m_dialog->windowType(), Qt::Dialog);
    QVERIFY(m_dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!m_dialog->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    QCOMPARE(m_dialog->windowModality(), Qt::WindowModal);
    QVERIFY(m_dialog->testAttribute(Qt::WA_TranslucentBackground));
    // The dialog has to survive being closed, since other tests show it again afterwards and
    // cleanup() deletes it.
    QVERIFY(!m_dialog->testAttribute(Qt::WA_DeleteOnClose));

    QCOMPARE(m_dialog->size(), QSize(s(460), s(480)));
    QCOMPARE(label("ShareByLinkQRLabel")->size(), QSize(s(190), s(190)));
    QCOMPARE(label("ShareByLinkIconLabel")->size(), QSize(s(40), s(40)));
    QCOMPARE(label("ShareByLinkHintLabel")->size(), QSize(s(420), s(20)));
    QCOMPARE(label("ShareByLinkUrlLabel")->size(), QSize(s(410), s(20)));
    QCOMPARE(link()->size(), QSize(s(410), s(38)));
    QCOMPARE(copy()->size(), QSize(s(140), s(40)));
    QCOMPARE(label("ShareByLinkTitleLabel")->text(), QStringLiteral("Share"));
    QCOMPARE(label("ShareByLinkHintLabel")->text(),
             QStringLiteral("Scan the QR code to download the file or copy link"));
    QCOMPARE(label("ShareByLinkUrlLabel")->text(), QStringLiteral("URL link"));
    QCOMPARE(copy()->text(), QStringLiteral("Copy Link"));

    // The QR code sits in the middle of the window.
    m_dialog->show();
    const QRect qr = label("ShareByLinkQRLabel")->geometry();
    // One pixel of slack covers integer rounding. At factor 1, a 190 wide label at x 135 spans 135
    // to 324, so its center is 229, while half of 460 is 230.
    QVERIFY(qAbs(qr.center().x() - m_dialog->width() / 2) <= 1);
}

void TestShareByLinkWidget::glow()
{
    DialogTest::checkGlow(link(), true);
    DialogTest::checkGlow(copy(), true);
}

// Creates the QApplication before the test object, whose QWidget member needs one. The include
// below brings in the meta-object code for a Q_OBJECT class declared in a .cpp.
QTEST_MAIN(TestShareByLinkWidget)
#include "tst_sharebylinkwidget.moc"
