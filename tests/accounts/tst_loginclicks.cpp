// The first window under a window manager (openbox on its own Xvfb screen),
// driven by real X pointer and key events from xdotool, as a user's hands
// drive it: every click on a field of a sign-in page moves the keyboard
// focus there, also when a list (the remembered accounts, the country
// codes) is open, so that what is typed next lands in the field clicked.
// The staged program, too, signs in a remembered account typed in full
// (its list open) and its password.
#include "accounts/loginwidget.h"
#include "mainwindow/initwidget.h"
#include "tests/mainwindow/mainwindowtest.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWait = 30000;
// A sign-in goes through TLS to the stand-in and makes the library: on a
// loaded machine, and under the sanitizers, it may take a while.
constexpr int kSignInWait = 120000;
// A remembered account: typing its beginning opens the account list.
const QString kRemembered = QStringLiteral("clicker@test.com");

using QxTest::clickAt;
using QxTest::xdotool;

// A shown window of the process other than `other`, on the screen.
QRect shownWindow(qint64 pid, const QRect& other)
{
    for (const QString& id : QxTest::visibleWindowsOf(pid)) {
        const QRect rect = QxTest::windowGeometry(id);
        // Qt's own helper windows are a few pixels; the windows a user sees are not.
        if (rect.width() > 100 && rect.height() > 100 && rect != other)
            return rect;
    }
    return QRect();
}

// The texts of the page's named fields.
QMap<QString, QString> fieldTexts(QWidget* page)
{
    QMap<QString, QString> texts;
    for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
        if (!edit->objectName().isEmpty())
            texts.insert(edit->objectName(), edit->text());
    }
    return texts;
}

} // namespace

class TestLoginClicks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void clicksMoveTheFocus_data();
    void clicksMoveTheFocus();
    void stagedProgramSignsIn();

private:
    QWidget* currentPage() const { return m_window->pages()->currentWidget(); }

    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_install;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<InitWidget> m_window;
    QString m_program;
    QString m_readyAccount;
    QString m_readyPassword;
};

void TestLoginClicks::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QCOMPARE(qgetenv("QX_XVFB_WM_RUNNING"), QByteArray("openbox"));
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QFAIL("xdotool is missing: run scripts/install-deps.sh");
    const QString problem = MainWindowTest::prepareFirstWindow(&m_cloud, m_install, {"--ready-account"});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QRegularExpression ready(QStringLiteral("sign in with (\\S+) and the password (\\S+)"));
    QTRY_VERIFY_WITH_TIMEOUT(ready.match(m_cloud.log()).hasMatch(), kWait);
    const auto match = ready.match(m_cloud.log());
    m_readyAccount = match.captured(1);
    m_readyPassword = match.captured(2);
    // Under a name of this run's own, never meeting another running copy.
    m_program = QxTest::placeProgramCopy(m_install.path());
    QVERIFY(!m_program.isEmpty());
}

void TestLoginClicks::init()
{
    m_home = MainWindowTest::freshHome();
    QVERIFY(m_home);
}

void TestLoginClicks::cleanup()
{
    QVERIFY(LoginWidget::waitForCredentialStore(kWait));
    m_window.reset();
}

void TestLoginClicks::cleanupTestCase()
{
    CommonFunc::setTheSoftPathOverride(QString());
}

// Steps, each a click by the pointer: "name=text" clicks the field of that
// object name on the page shown, selects what it holds and types the text;
// "list:name" opens the drop-down list of that name, a second "list:name"
// closes it by the same click; "button:name" clicks a
// button that leads to another page; "check:name" clicks a check box, which
// must turn; "menu:name" opens the context menu of that field by the right
// button (it opens downwards, over what lies below); "tab:n" clicks tab n of
// the page's tabs.
void TestLoginClicks::clicksMoveTheFocus_data()
{
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("steps");
    // The account list opens below the account field, over the top of the
    // password field: the click below it, on the field, is the one a user
    // makes.
    QTest::newRow("login page, account list open")
        << true << "login"
        << QStringList{"LoginUserIdLineEdit=clicker", "check:LoginRememberCheckBox",
                       "LoginUserIdLineEdit=clicker", "LoginPasswordLineEdit=Pw-click1",
                       "LoginUserIdLineEdit=clicker", "LoginPasswordLineEdit=Pw-click2"};
    QTest::newRow("login page")
        << false << "login"
        << QStringList{"LoginUserIdLineEdit=someone@test.com", "LoginPasswordLineEdit=Pw-click1",
                       "menu:LoginPasswordLineEdit", "LoginUserIdLineEdit=other@test.com",
                       "LoginPasswordLineEdit=Pw-click2"};
    QTest::newRow("registration, phone")
        << false << "login"
        << QStringList{"button:LoginRegisterButton", "LoginPhoneLineEdit=13800001111",
                       "LoginPhonePasswordLineEdit=Pw-click1", "list:LoginCellCoreComboBox",
                       "list:LoginCellCoreComboBox", "list:LoginCellCoreComboBox",
                       "LoginPhoneUserNameLineEdit=Nick", "LoginPhoneVerificationCodeLineEdit=123456",
                       "LoginPhoneLineEdit=13900002222"};
    QTest::newRow("registration, e-mail")
        << false << "login"
        << QStringList{"button:LoginRegisterButton", "tab:1", "LoginEmailLineEdit=reg@test.com",
                       "LoginEmailPasswordLineEdit=Pw-click1", "LoginEmailUserNameLineEdit=Nick",
                       "LoginEmailVerificationCodeLineEdit=654321", "LoginEmailLineEdit=reg2@test.com"};
    QTest::newRow("Google page")
        << false << "google"
        << QStringList{"LoginUserIdLineEdit=someone@test.com", "LoginPasswordLineEdit=Pw-click1",
                       "LoginUserIdLineEdit=other@test.com"};
}

void TestLoginClicks::clicksMoveTheFocus()
{
    QFETCH(bool, remembered);
    QFETCH(QString, page);
    QFETCH(QStringList, steps);
    // Listed as an account that signed in here, without a password.
    if (remembered)
        QVERIFY(QxTest::writeFile(CommonFunc::getDocumentsLocation() + QStringLiteral("/Quorlix/data/userdata.ini"),
                                  "[User]\nclicker%40test.com=\n"));
    m_window.reset(new InitWidget(nullptr));
    if (page == QLatin1String("google"))
        m_window->slotSwitchToGoogleLoginUI();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    for (const QString& step : steps) {
        QWidget* shown = currentPage();
        if (step.startsWith(QLatin1String("button:"))) {
            auto* button = shown->findChild<QWidget*>(step.mid(7));
            QVERIFY2(button, qPrintable(step));
            QVERIFY(clickAt(button->mapToGlobal(button->rect().center())));
            QTRY_VERIFY2_WITH_TIMEOUT(currentPage() != shown, qPrintable(step), kWait);
            QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
            continue;
        }
        if (step.startsWith(QLatin1String("tab:"))) {
            auto* tabs = shown->findChild<QTabBar*>();
            QVERIFY(tabs);
            const int index = step.mid(4).toInt();
            QVERIFY(clickAt(tabs->mapToGlobal(tabs->tabRect(index).center())));
            QTRY_COMPARE_WITH_TIMEOUT(tabs->currentIndex(), index, kWait);
            continue;
        }
        if (step.startsWith(QLatin1String("check:"))) {
            auto* box = shown->findChild<QAbstractButton*>(step.mid(6));
            QVERIFY2(box, qPrintable(step));
            const bool was = box->isChecked();
            QVERIFY(clickAt(box->mapToGlobal(QPoint(box->height() / 2, box->height() / 2))));
            QTRY_VERIFY2_WITH_TIMEOUT(box->isChecked() != was, qPrintable(step), kWait);
            QTRY_VERIFY2_WITH_TIMEOUT(box->hasFocus(), qPrintable(step), kWait);
            continue;
        }
        if (step.startsWith(QLatin1String("menu:"))) {
            auto* field = shown->findChild<QWidget*>(step.mid(5));
            QVERIFY2(field, qPrintable(step));
            const QPoint at = field->mapToGlobal(field->rect().center());
            QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                             QStringLiteral("click"), QStringLiteral("3")}));
            QTRY_VERIFY2_WITH_TIMEOUT(QApplication::activePopupWidget(), qPrintable(step), kWait);
            continue;
        }
        if (step.startsWith(QLatin1String("list:"))) {
            auto* box = shown->findChild<QWidget*>(step.mid(5));
            QVERIFY2(box, qPrintable(step));
            const bool open = QApplication::activePopupWidget();
            // On its arrow, at the right end.
            QVERIFY(clickAt(box->mapToGlobal(QPoint(box->width() - 6, box->height() / 2))));
            QTRY_VERIFY2_WITH_TIMEOUT(bool(QApplication::activePopupWidget()) != open, qPrintable(step), kWait);
            continue;
        }
        const QString name = step.section(QLatin1Char('='), 0, 0);
        const QString text = step.section(QLatin1Char('='), 1);
        auto* field = shown->findChild<QLineEdit*>(name);
        QVERIFY2(field, qPrintable(name));
        const QMap<QString, QString> before = fieldTexts(shown);
        QVERIFY(clickAt(field->mapToGlobal(field->rect().center())));
        QTRY_VERIFY2_WITH_TIMEOUT(field->hasFocus(),
                                  qPrintable(step + QStringLiteral(": the focus is in ")
                                             + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                            : QStringLiteral("nothing"))),
                                  kWait);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}));
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), text, kWait);
        // Nothing of it went anywhere else.
        const QMap<QString, QString> after = fieldTexts(shown);
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (it.key() != name && !before.value(it.key()).contains(text))
                QVERIFY2(!it.value().contains(text), qPrintable(it.key() + QStringLiteral(": ") + it.value()));
        }
        if (remembered && name == QLatin1String("LoginUserIdLineEdit")) {
            // The case this row is about: the list is open when the next click comes.
            QTRY_VERIFY_WITH_TIMEOUT(field->completer() && field->completer()->popup()->isVisible(), kWait);
        }
    }
}

// The staged program, started as a user starts it, with the stand-in's
// account remembered from an earlier sign-in: the account typed anew opens
// the account list, and the click on the password field must still take
// the password there, or the sign-in fails and no library is opened.
void TestLoginClicks::stagedProgramSignsIn()
{
    // Where the controls sit: the same window laid out in this process from
    // the same configuration, never put on the screen.
    InitWidget layout;
    layout.setAttribute(Qt::WA_DontShowOnScreen);
    layout.show();
    const auto spot = [&layout](const char* name) {
        auto* w = layout.pages()->widget(InitWidget::PAGE_LOGIN)->findChild<QWidget*>(QLatin1String(name));
        return w ? w->mapTo(&layout, w->rect().center()) : QPoint(-1, -1);
    };
    const QPoint account = spot("LoginUserIdLineEdit");
    const QPoint password = spot("LoginPasswordLineEdit");
    const QPoint login = spot("LoginLoginButton");
    QVERIFY(account.x() > 0 && password.x() > 0 && login.x() > 0);
    const QSize size = layout.size();
    layout.hide();

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/clicks home.XXXXXX"));
    QVERIFY(home.isValid());
    QVERIFY(QxTest::writeFile(home.path() + QStringLiteral("/Documents/Quorlix/data/userdata.ini"),
                              "[User]\n" + m_readyAccount.toUtf8().replace("@", "%40") + "=\n"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(m_program, QStringList());
    const auto stop = qScopeGuard([&program] {
        program.terminate();
        if (!program.waitForFinished(kWait)) {
            program.kill();
            program.waitForFinished(kWait);
        }
    });
    QVERIFY(program.waitForStarted(kWait));
    QRect first;
    QTRY_VERIFY_WITH_TIMEOUT((first = shownWindow(program.processId(), QRect())).isValid(), kWait);
    QCOMPARE(first.size(), size);

    QVERIFY(clickAt(first.topLeft() + account));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), m_readyAccount}));
    QVERIFY(clickAt(first.topLeft() + password));
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), m_readyPassword}));
    QVERIFY(clickAt(first.topLeft() + login));

    // Signed in: the user's library is made and the main window replaces
    // the first one.
    const QString data = home.path() + QStringLiteral("/Documents");
    const auto libraryMade = [&data] {
        return QDirIterator(data, {QStringLiteral("quorlix.db")}, QDir::Files, QDirIterator::Subdirectories).hasNext();
    };
    // What the program logged tells a sign-in that failed from one still
    // on its way.
    const auto programLog = [&data] {
        QByteArray log;
        QDirIterator logs(data, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (logs.hasNext())
            log += QxTest::readFile(logs.next()).right(1500);
        return log;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(libraryMade(),
                              qPrintable(QStringLiteral("no library was opened: the sign-in did not go through; "
                                                        "the program logged:\n")
                                         + QString::fromUtf8(programLog())),
                              kSignInWait);
    QTRY_VERIFY_WITH_TIMEOUT(shownWindow(program.processId(), first).isValid(), kWait);
    QCOMPARE(program.state(), QProcess::Running);

    // Closing the main window ends the program, cleanly.
    const QString main = QxTest::waitForWindowOf(
        program.processId(), [&first](const QRect& r) { return r.width() > first.width() && r.height() > first.height(); },
        kWait);
    QVERIFY(!main.isEmpty());
    QVERIFY(QxTest::askToClose(main));
    QX_VERIFY_CLEAN_END(program, kWait);
}

QTEST_MAIN(TestLoginClicks)

#include "tst_loginclicks.moc"
