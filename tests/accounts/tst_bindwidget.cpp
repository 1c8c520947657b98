// The bind dialog: what each kind of entry accepts and when "OK" may be
// pressed, the signals it hands its owner and their order, the code field
// and the countdown, and a countdown that goes with the dialog.
#include "accounts/bindwidget.h"
#include "accounts/codecountdown.h"
#include "core/commonfunc.h"
#include "tests/accounts/accountpagetest.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using AccountPageTest::child;

namespace {

// Upper limit in milliseconds for the polled waits. They return as soon as their condition holds,
// so a generous limit costs time only when a test fails.
constexpr int kWait = 20000;

} // namespace

// Each test gets a fresh dialog from init(), already set to the phone kind and shown, and drives
// it through child widgets found by object name. Tests of the second page enter it through
// goToCodePage(), since a valid number is what unlocks the way there. Toasts are read apart from
// the dialog, so they are closed between tests and wherever a test wants to count new ones only.
class TestBindWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void phoneKind_data();
    void phoneKind();
    void emailKind_data();
    void emailKind();
    void otherKindChangesNothing();
    void secondKindCallWarnsOnce();
    void codeFieldLockedUntilSend();
    void signalsInOrder();
    void bindOnlyWhileCounting();
    void closeKeepsDialogForNextUse();
    void countdownGoesWithDialog();
    void parentlessDialogDeletesItself();
    void sizesAndGlow();

private:
    // The child is looked up again on each call, so no pointer into an earlier test's dialog is
    // kept.
    QLineEdit* account() const { return child<QLineEdit>(m_dialog.data(), "BindWidgetLineEdit"); }
    QLineEdit* code() const { return child<QLineEdit>(m_dialog.data(), "BindWidgetCodeLineEdit"); }
    QPushButton* button(const char* name) const { return child<QPushButton>(m_dialog.data(), name); }
    // Index 0 is the page for the number or address, index 1 the page for the code.
    int page() const { return m_dialog->findChild<QStackedLayout*>()->currentIndex(); }
    // Page 1 with a valid number typed on page 0.
    void goToCodePage();

    QTemporaryDir m_install;
    // Owns the dialog through the QObject parent link, so the dialog is never deleted directly
    // here.
    std::unique_ptr<QWidget> m_owner;
    // Turns null when the dialog is destroyed, which lets a test tell a hidden dialog from a
    // deleted one.
    QPointer<BindWidget> m_dialog;
};

void TestBindWidget::initTestCase()
{
    QVERIFY(m_install.isValid());
    QVERIFY(AccountPageTest::useInstallFolder(m_install.path()));
    // A static setting, made before the first dialog exists, so it holds for the countdowns of all
    // tests. Tests that wait for a countdown to end need that to happen within kWait.
    CodeCountdown::setTickInterval(10);
}

void TestBindWidget::init()
{
    // As the folder panel does: one dialog with the panel as parent.
    m_owner.reset(new QWidget);
    m_dialog = new BindWidget(m_owner.get());
    m_dialog->setTitleAndTip(QStringLiteral("Bind PhoneNumber"), QStringLiteral("Enter your cellphone number"));
    // Kind 1 is the phone number and kind 2 the e-mail address. Tests that want another kind call
    // this again on the same dialog.
    m_dialog->setRegExpType(1);
    m_dialog->show();
}

void TestBindWidget::cleanup()
{
    // Deletes the dialog along with its parent. After countdownGoesWithDialog() the owner is
    // already gone and this does nothing. The toasts are closed separately, or the next test would
    // find them in its own list.
    m_owner.reset();
    AccountPageTest::closeToasts();
}

void TestBindWidget::goToCodePage()
{
    QTest::keyClicks(account(), QStringLiteral("13912345678"));
    QTest::mouseClick(button("BindWidgetOKButton"), Qt::LeftButton);
    QCOMPARE(page(), 1);
}

void TestBindWidget::phoneKind_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("toasts");
    const QStringList invalid{QStringLiteral("Invalid mobile phone number")};
    // An unfinished number keeps "OK" disabled but earns no toast while it is being typed.
    QTest::newRow("seven digits") << "1391234" << "1391234" << false << QStringList();
    // The field takes the 2, so the second digit is judged and not filtered. The toast comes once
    // the number has its full eleven digits.
    QTest::newRow("1 then 2") << "12912345678" << "12912345678" << false << invalid;
    QTest::newRow("1 then 3") << "13912345678" << "13912345678" << true << QStringList();
    QTest::newRow("1 then 9") << "19912345678" << "19912345678" << true << QStringList();
    // Only the a and the b are dropped: the other eleven characters give 13912345678, which is
    // valid.
    QTest::newRow("letters refused") << "139ab12345678" << "13912345678" << true << QStringList();
    QTest::newRow("no twelfth digit") << "139123456789" << "13912345678" << true << QStringList();
}

void TestBindWidget::phoneKind()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, ok);
    QFETCH(QStringList, toasts);
    QVERIFY(!button("BindWidgetOKButton")->isEnabled());
    QCOMPARE(account()->placeholderText(), QStringLiteral("Enter your cellphone number"));
    // Keys go in one at a time, so a refused character is lost alone and the ones after it still
    // arrive.
    QTest::keyClicks(account(), typed);
    QCOMPARE(account()->text(), kept);
    QCOMPARE(button("BindWidgetOKButton")->isEnabled(), ok);
    QCOMPARE(AccountPageTest::toastTexts(), toasts);

    // Leaving the field judges it once more.
    AccountPageTest::closeToasts();
    // The signal is raised by hand because QLineEdit holds it back when a validator finds the text
    // unfinished, and the short number has to be judged here too.
    emit account()->editingFinished();
    QCOMPARE(button("BindWidgetOKButton")->isEnabled(), ok);
    // The row with seven digits differs from the check above: typing gave no toast, leaving the
    // field gives one.
    QCOMPARE(AccountPageTest::toastTexts(),
             ok ? QStringList() : QStringList{QStringLiteral("Invalid mobile phone number")});
}

void TestBindWidget::emailKind_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("ok");
    QTest::newRow("well formed") << "user.name@mail.example.com" << "user.name@mail.example.com" << true;
    QTest::newRow("_ and - refused") << "a_b-c@x.com" << "abc@x.com" << true;
    QTest::newRow("no dot after @") << "user@example" << "user@example" << false;
    // The last part needs more than one letter: "c" is refused where "com" passes in the rows
    // above.
    QTest::newRow("one letter after dot") << "user@example.c" << "user@example.c" << false;
}

void TestBindWidget::emailKind()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, ok);
    m_dialog->setTitleAndTip(QStringLiteral("Bind Email"), QStringLiteral("Enter your email address"));
    // init() has already chosen the phone kind, so this also shows that a dialog can change its
    // kind: letters, refused before, must now be accepted.
    m_dialog->setRegExpType(2);
    QTest::keyClicks(account(), typed);
    QCOMPARE(account()->text(), kept);
    QCOMPARE(button("BindWidgetOKButton")->isEnabled(), ok);
    // No toast while typing an address.
    QVERIFY(AccountPageTest::toastTexts().isEmpty());
    emit account()->editingFinished();
    QCOMPARE(button("BindWidgetOKButton")->isEnabled(), ok);
    QCOMPARE(AccountPageTest::toastTexts(), ok ? QStringList() : QStringList{QStringLiteral("Invalid email address")});
}

void TestBindWidget::otherKindChangesNothing()
{
    QTest::keyClicks(account(), QStringLiteral("13912345678"));
    QVERIFY(button("BindWidgetOKButton")->isEnabled());
    // A kind that is neither 1 nor 2 must leave both the rules and the state of "OK" as they were.
    m_dialog->setRegExpType(3);
    QVERIFY(button("BindWidgetOKButton")->isEnabled());
    // Still the phone rules.
    QTest::keyClicks(account(), QStringLiteral("9"));
    // The number already has eleven digits, so the added 9 is refused as the phone rules demand.
    QCOMPARE(account()->text(), QStringLiteral("13912345678"));
}

void TestBindWidget::secondKindCallWarnsOnce()
{
    // The second call with kind 1 after the one in init(). If each call added its own connections
    // to the field, one bad number would be reported twice, so the exact count of one matters
    // below.
    m_dialog->setRegExpType(1);
    QTest::keyClicks(account(), QStringLiteral("12912345678"));
    QCOMPARE(AccountPageTest::toastTexts().size(), 1);
    AccountPageTest::closeToasts();
    emit account()->editingFinished();
    QCOMPARE(AccountPageTest::toastTexts().size(), 1);
}

void TestBindWidget::codeFieldLockedUntilSend()
{
    goToCodePage();
    QVERIFY(!code()->isEnabled());
    QTest::keyClicks(code(), QStringLiteral("123456"));
    // A disabled widget ignores key events, so nothing of the typed code may show up.
    QVERIFY(code()->text().isEmpty());
    QCOMPARE(code()->placeholderText(), QStringLiteral("Enter verification code"));
    QTest::mouseClick(button("BindWidgetSendButton"), Qt::LeftButton);
    QVERIFY(code()->isEnabled());
    QTest::keyClicks(code(), QStringLiteral("ab#12-345"));
    // Without # and - the typed text is ab12345, seven characters. The field keeps six, so the 5
    // is lost.
    QCOMPARE(code()->text(), QStringLiteral("ab1234"));
}

void TestBindWidget::signalsInOrder()
{
    // One log takes all three signals, because separate spies would show the counts but not the
    // order between them.
    DialogTest::SignalLog log;
    // The log is also the context object, so the connections end with it when the test returns,
    // while the dialog lives on until cleanup().
    connect(m_dialog, &BindWidget::signalSendText, &log, [&log](const QString& text) { log.names << "text " + text; });
    connect(m_dialog, &BindWidget::signalSendBind, &log,
            [&log](const QString& text, const QString& number) { log.names << "bind " + text + " " + number; });
    log.watch(m_dialog.data(), &BindWidget::signalClose, QStringLiteral("close"));

    goToCodePage();
    QPushButton* send = button("BindWidgetSendButton");
    QPushButton* bind = button("BindWidgetBindButton");
    QVERIFY(!bind->isEnabled());
    QTest::mouseClick(send, Qt::LeftButton);
    // Until the first tick the caption stays.
    QVERIFY(!send->isEnabled());
    QTest::keyClicks(code(), QStringLiteral("654321"));
    QVERIFY(bind->isEnabled());
    QTest::mouseClick(bind, Qt::LeftButton);
    // The dialog stays open and unchanged after a bind.
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(page(), 1);
    // The repeated click is deliberate: the button stays usable after a bind, and the log must
    // show the same pair a second time.
    QTest::mouseClick(bind, Qt::LeftButton);
    QTest::mouseClick(button("BindWidgetBackButton"), Qt::LeftButton);
    QCOMPARE(page(), 0);
    QTest::mouseClick(button("BindWidgetCancelButton"), Qt::LeftButton);
    QCOMPARE(log.names, (QStringList{QStringLiteral("text 13912345678"), QStringLiteral("bind 13912345678 654321"),
                                     QStringLiteral("bind 13912345678 654321"), QStringLiteral("close")}));
    // Cancel hides a dialog that has a parent and does not delete it, so the pointer must still be
    // set.
    QVERIFY(m_dialog);
    QVERIFY(!m_dialog->isVisible());
}

void TestBindWidget::bindOnlyWhileCounting()
{
    goToCodePage();
    QPushButton* send = button("BindWidgetSendButton");
    QPushButton* bind = button("BindWidgetBindButton");
    QTest::mouseClick(send, Qt::LeftButton);
    // The button is disabled at once but its caption changes only with a tick, so this proves that
    // the countdown runs before its end is awaited.
    QTRY_VERIFY_WITH_TIMEOUT(send->text().endsWith(QLatin1Char('s')) && send->text() != QLatin1String("Send"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), kWait);
    QCOMPARE(send->text(), QStringLiteral("Send"));
    // The countdown is over: a code typed now does not free "OK".
    QTest::keyClicks(code(), QStringLiteral("1"));
    QVERIFY(!bind->isEnabled());
    // The back page keeps what the code page had.
    QTest::mouseClick(button("BindWidgetBackButton"), Qt::LeftButton);
    QTest::mouseClick(button("BindWidgetOKButton"), Qt::LeftButton);
    QCOMPARE(code()->text(), QStringLiteral("1"));
    // The code field is locked only before the first send. The end of a countdown does not lock it
    // again.
    QVERIFY(code()->isEnabled());
    // A new countdown, a new code: "OK" again.
    QTest::mouseClick(send, Qt::LeftButton);
    QTest::keyClicks(code(), QStringLiteral("2"));
    QVERIFY(bind->isEnabled());
}

void TestBindWidget::closeKeepsDialogForNextUse()
{
    QSignalSpy closed(m_dialog.data(), &BindWidget::signalClose);
    goToCodePage();
    auto* closeMark = m_dialog->findChild<QToolButton*>(QStringLiteral("BindWidgetCloseButton"));
    QVERIFY(closeMark);
    QTest::mouseClick(closeMark, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QVERIFY(m_dialog);
    m_dialog->show();
    // Closing resets nothing: the dialog comes back on the same page with the same number.
    QCOMPARE(page(), 1);
    QCOMPARE(account()->text(), QStringLiteral("13912345678"));
    m_dialog->close();
    // The close mark and close() each report exactly once, which makes two in total.
    QCOMPARE(closed.count(), 2);
}

void TestBindWidget::countdownGoesWithDialog()
{
    goToCodePage();
    QPushButton* send = button("BindWidgetSendButton");
    QTest::mouseClick(send, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(send->text() != QLatin1String("Send"), kWait);
    // The timer sits below the send button in the object tree, so deleting the owner takes the
    // dialog, the button and the timer with it. That parent chain is what stops the ticks.
    const QList<QTimer*> timers = send->findChildren<QTimer*>();
    QCOMPARE(timers.size(), 1);
    QPointer<QTimer> timer = timers.first();
    QVERIFY(timer->isActive());
    // Logout deletes the panel that owns the dialog.
    m_owner.reset();
    QVERIFY(!m_dialog);
    QVERIFY(!timer);
    // Ticks that would have come find nothing to touch.
    QxTest::processPostedEvents();
}

void TestBindWidget::parentlessDialogDeletesItself()
{
    // Without a parent nobody else would delete the dialog, so here closing has to destroy it,
    // unlike in the tests with an owner.
    QPointer<BindWidget> lone = new BindWidget(nullptr);
    lone->setRegExpType(2);
    lone->show();
    QSignalSpy closed(lone.data(), &BindWidget::signalClose);
    lone->close();
    QCOMPARE(closed.count(), 1);
    // The deletion may be deferred, so the wait runs the event loop instead of checking at once.
    QTRY_VERIFY_WITH_TIMEOUT(!lone, kWait);
}

void TestBindWidget::sizesAndGlow()
{
    // Expected sizes pass through the application's own scaling, so the checks do not depend on
    // the screen's scale.
    const auto s = [](int px) { return CommonFunc::sizeScale(px); };
    QCOMPARE(m_dialog->size(), QSize(s(530), s(220)));
    QVERIFY(m_dialog->windowModality() == Qt::WindowModal);
    QVERIFY(m_dialog->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(account()->size(), QSize(s(480), s(38)));
    QCOMPARE(code()->size(), QSize(s(365), s(38)));
    QCOMPARE(button("BindWidgetCancelButton")->size(), QSize(s(163), s(42)));
    QCOMPARE(button("BindWidgetOKButton")->size(), QSize(s(140), s(42)));
    QCOMPARE(button("BindWidgetSendButton")->size(), QSize(s(100), s(38)));
    QCOMPARE(button("BindWidgetBackButton")->size(), QSize(s(135), s(40)));
    QCOMPARE(button("BindWidgetBindButton")->size(), QSize(s(135), s(40)));
    QCOMPARE(m_dialog->findChild<QToolButton*>(QStringLiteral("BindWidgetCloseButton"))->size(), QSize(s(18), s(18)));

    QTest::keyClicks(account(), QStringLiteral("13912345678"));
    for (const char* name : {"BindWidgetCancelButton", "BindWidgetOKButton"})
        DialogTest::checkGlow(button(name), true);
    DialogTest::checkGlow(account(), true);
    // The number is already in the field. The helper types it again, but all eleven further digits
    // are refused, so the text stays valid.
    goToCodePage();
    // Disabled widgets stay plain.
    DialogTest::checkGlow(code(), false);
    DialogTest::checkGlow(button("BindWidgetBindButton"), false);
    QTest::mouseClick(button("BindWidgetSendButton"), Qt::LeftButton);
    QTest::keyClicks(code(), QStringLiteral("1"));
    for (const char* name : {"BindWidgetBindButton", "BindWidgetBackButton"})
        DialogTest::checkGlow(button(name), true);
    DialogTest::checkGlow(code(), true);
    // The send button is disabled while the countdown runs, so its glow can be checked only after
    // the end.
    QTRY_VERIFY_WITH_TIMEOUT(button("BindWidgetSendButton")->isEnabled(), kWait);
    DialogTest::checkGlow(button("BindWidgetSendButton"), true);
}

QTEST_MAIN(TestBindWidget)
#include "tst_bindwidget.moc"
