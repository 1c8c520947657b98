/*
 * Builds a SysnProcessWidget for a given state and checks what it shows and reports. Data tables
 * pair each state with its title, text, button captions and picture, and a second table covers how
 * the percentage is clamped or ignored. Other tests check that the buttons only emit signals, that
 * the open dialog blocks clicks on its parent, and that the uploading picture turns with a timer.
 * Dialogs are mostly local objects under a shared parent window, built after the install folder
 * has been set up.
 */
#include "core/commonfunc.h"
#include "tests/widgets/dialogtestutil.h"
#include "widgets/sysnprocesswidget.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTransform>
#include <QtTest>

namespace {

QLabel* label(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLabel*>(QLatin1String(name));
}

QToolButton* button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QToolButton*>(QLatin1String(name));
}

QToolButton* confirmOf(QWidget* dialog)
{
    return button(dialog, "SysnProcessConfirmButton");
}

QToolButton* cancelOf(QWidget* dialog)
{
    // The lookup compares the whole string, so the trailing "l" has to match the object name set
    // in the dialog.
    return button(dialog, "SysnProcessCancelButtonl");
}

// Converting to QImage lets QCOMPARE compare the pixels. A label without a picture yields a null
// image.
QImage iconImage(QWidget* dialog)
{
    return label(dialog, "SysnProcessIconLabel")->pixmap(Qt::ReturnByValue).toImage();
}

} // namespace

class TestSysnProcessWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void states_data();
    void states();
    void progress_data();
    void progress();
    void buttonsOnlyReport();
    void windowAndSizes();
    void blocksItsParent();
    void turningPicture();
    void buttonsGlow();

private:
    QTemporaryDir m_dir;
    // Shared by most tests, so a test that shows it hides it again at its end. The local dialogs
    // are destroyed first and take themselves off its child list.
    QWidget m_parent;
};

void TestSysnProcessWidget::initTestCase()
{
    QVERIFY(DialogTest::useInstallFolder(m_dir.path()));
}

void TestSysnProcessWidget::states_data()
{
    // The state is a plain int so that rows can also hold numbers outside the four states, such as
    // 7 and -1, which must look the same as state 0.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("confirm"); // empty: hidden
    QTest::addColumn<QString>("cancel");  // empty: hidden
    QTest::addColumn<QString>("picture");

    const QString askText = QStringLiteral(
        "Do you want to upload your current local files to the Quorlix Cloud? Click \"Upload\" to continue.");
    const QString upload = QStringLiteral(":/images/Others/tooltip/Upload.svg");
    QTest::newRow("ask") << 0 << "Upload to Cloud" << askText << "Upload" << "Cancel" << upload;
    QTest::newRow("uploading") << 1 << "Upload to Cloud" << "Uploading... 0%" << QString() << "Cancel"
                               << ":/images/Custom/logging in.svg";
    QTest::newRow("completed") << 2 << "Upload to Cloud" << "Upload Completed!" << "Done" << QString()
                               << ":/images/Others/tooltip/Complete_82x82.svg";
    QTest::newRow("failed") << 3 << "Upload failed"
                            << "Click \"Try again\" to continue. Click \"Cancel\" to cancel upload."
                            << "Try again" << "Cancel" << ":/images/Others/tooltip/Error_82x82.svg";
    QTest::newRow("unknown 7 asks") << 7 << "Upload to Cloud" << askText << "Upload" << "Cancel" << upload;
    QTest::newRow("negative asks") << -1 << "Upload to Cloud" << askText << "Upload" << "Cancel" << upload;
}

void TestSysnProcessWidget::states()
{
    QFETCH(int, state);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, confirm);
    QFETCH(QString, cancel);
    QFETCH(QString, picture);

    SysnProcessWidget dialog(static_cast<SysnProcessWidget::SysnProcess>(state), &m_parent);
    QCOMPARE(label(&dialog, "SysnProcessTitleLabel")->text(), title);
    QCOMPARE(label(&dialog, "SysnProcessTextLabel")->text(), text);
    // isHidden() tells whether the button itself was hidden. isVisible() would be false for both
    // buttons here, because the dialog has not been shown.
    QCOMPARE(!confirmOf(&dialog)->isHidden(), !confirm.isEmpty());
    QCOMPARE(!cancelOf(&dialog)->isHidden(), !cancel.isEmpty());
    if (!confirm.isEmpty())
        QCOMPARE(confirmOf(&dialog)->text(), confirm);
    if (!cancel.isEmpty())
        QCOMPARE(cancelOf(&dialog)->text(), cancel);

    // The picture is drawn and shown unturned at first.
    const QPixmap expected(picture);
    // Without this check a picture path that failed to load would give a null image, which would
    // equal the null image of an empty label.
    QVERIFY(!expected.isNull());
    QCOMPARE(iconImage(&dialog), expected.toImage());
}

void TestSysnProcessWidget::progress_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");

    QTest::newRow("below 0") << 1 << -5 << "Uploading... 0%";
    QTest::newRow("inside") << 1 << 42 << "Uploading... 42%";
    QTest::newRow("above 100") << 1 << 250 << "Uploading... 100%";
    // An empty text means "unchanged" in this table: the test then takes whatever the label showed
    // before the call.
    QTest::newRow("ask ignores") << 0 << 42 << QString();
    QTest::newRow("completed ignores") << 2 << 42 << "Upload Completed!";
    QTest::newRow("failed ignores") << 3 << 42 << QString();
}

void TestSysnProcessWidget::progress()
{
    QFETCH(int, state);
    QFETCH(int, percent);
    QFETCH(QString, text);

    SysnProcessWidget dialog(static_cast<SysnProcessWidget::SysnProcess>(state), &m_parent);
    QLabel* textLabel = label(&dialog, "SysnProcessTextLabel");
    // The current text has to be read before setProcess() runs, or the comparison would match the
    // label with itself. For state 0 and 42 percent, the question text is kept and must still be
    // there afterwards.
    if (text.isEmpty())
        text = textLabel->text();
    // Only the uploading state reacts, and the value is limited to 0 to 100 before display: -5
    // gives 0%, 42 stays 42% and 250 gives 100%.
    dialog.setProcess(percent);
    QCOMPARE(textLabel->text(), text);
}

void TestSysnProcessWidget::buttonsOnlyReport()
{
    SysnProcessWidget dialog(SysnProcessWidget::SYSN_FAILED, &m_parent);
    m_parent.show();
    dialog.show();
    DialogTest::SignalLog log;
    log.watch(&dialog, &SysnProcessWidget::signalConfirm, QStringLiteral("confirm"));
    log.watch(&dialog, &SysnProcessWidget::signalCancel, QStringLiteral("cancel"));

    QTest::mouseClick(confirmOf(&dialog), Qt::LeftButton);
    QTest::mouseClick(cancelOf(&dialog), Qt::LeftButton);
    QCOMPARE(log.names, QStringList({"confirm", "cancel"}));
    // Both buttons were clicked and the dialog is still open, so closing it is left to whoever
    // receives the signals.
    QVERIFY(dialog.isVisible());

    // Closed by the window system: no answer is given.
    dialog.close();
    // The count is still the two clicks from above, so close() must not be taken for a cancel by
    // code that waits for an answer.
    QCOMPARE(log.names.size(), 2);
    QCOMPARE(dialog.parentWidget(), &m_parent);
    m_parent.hide();
}

void TestSysnProcessWidget::windowAndSizes()
{
    SysnProcessWidget dialog(SysnProcessWidget::SYSN_ASK, &m_parent);
    QCOMPARE(dialog.objectName(), QStringLiteral("SysnProcessWidget"));
    // A top-level dialog whose own title row is its title bar: no frame of
    // the window manager above it. A dialog, so that it is tied to the
    // window it opens over and stays above it.
    QCOMPARE(dialog.windowType(), Qt::Dialog);
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(dialog.testAttribute(Qt::WA_QuitOnClose));
    // The dialogs in most of these tests live on the stack, so deleting themselves on close would
    // free memory that was not allocated with new.
    QVERIFY(!dialog.testAttribute(Qt::WA_DeleteOnClose));

    // Expected sizes go through the application's own scaling, so the numbers below are unscaled
    // reference pixels.
    const auto s = [](int px) { return CommonFunc::sizeScale(px); };
    QCOMPARE(dialog.size(), QSize(s(500), s(220)));
    QCOMPARE(confirmOf(&dialog)->size(), QSize(s(140), s(42)));
    QCOMPARE(cancelOf(&dialog)->size(), QSize(s(140), s(42)));
    QCOMPARE(label(&dialog, "SysnProcessIconLabel")->size(), QSize(s(60), s(60)));

    // Cancel stands left of confirm at the right end of the row.
    dialog.show();
    // The strict comparison of cancel's right edge with confirm's left edge also rules out any
    // overlap.
    QVERIFY(cancelOf(&dialog)->geometry().right() < confirmOf(&dialog)->geometry().left());
    dialog.close();
}

void TestSysnProcessWidget::blocksItsParent()
{
    // This test uses its own parent, which owns the button and the dialog created with new and
    // deletes both when it goes out of scope.
    QWidget parent;
    auto* behind = new QPushButton(QStringLiteral("behind"), &parent);
    behind->setGeometry(0, 0, 200, 100);
    parent.resize(600, 400);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy clicks(behind, &QPushButton::clicked);

    auto* dialog = new SysnProcessWidget(SysnProcessWidget::SYSN_ASK, &parent);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The click is sent to the window handle, so it passes through Qt's window event handling,
    // where modal blocking applies; a click sent straight to the button widget would bypass that.
    // The point 50, 50 lies inside the 200 by 100 button.
    QTest::mouseClick(parent.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(clicks.count(), 0);

    dialog->close();
    // Repeating the same click after closing shows that the point does hit the button, so the zero
    // above came from the modal dialog and not from a miss.
    QTest::mouseClick(parent.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(clicks.count(), 1);
}

void TestSysnProcessWidget::turningPicture()
{
    SysnProcessWidget asking(SysnProcessWidget::SYSN_ASK, &m_parent);
    // Only a state with a moving picture needs a timer, so the asking dialog must have no QTimer
    // among its children.
    QVERIFY(!asking.findChild<QTimer*>());

    SysnProcessWidget dialog(SysnProcessWidget::SYSN_UPLOADING, &m_parent);
    QTimer* timer = dialog.findChild<QTimer*>();
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 300);

    // A quarter turn further at each tick, back to the start after four;
    // it turns while hidden too.
    const QPixmap picture(QStringLiteral(":/images/Custom/logging in.svg"));
    for (int tick = 0; tick < 6; ++tick) {
        // Emitting timeout by name through the meta-object gives an exact number of ticks without
        // waiting 300 ms for each. No event loop runs in between, so the real timer cannot add a
        // turn.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        const QImage expected =
            picture.transformed(QTransform().rotate((tick % 4) * 90), Qt::SmoothTransformation).toImage();
        QCOMPARE(iconImage(&dialog), expected);
    }
}

void TestSysnProcessWidget::buttonsGlow()
{
    SysnProcessWidget dialog(SysnProcessWidget::SYSN_ASK, &m_parent);
    DialogTest::checkGlow(confirmOf(&dialog), true);
    DialogTest::checkGlow(cancelOf(&dialog), true);
}

// Expands to a main() of its own, so this test has to be linked as a separate program from other
// tests that do the same.
QTEST_MAIN(TestSysnProcessWidget)
#include "tst_sysnprocesswidget.moc"
