// The Google sign-in page: it looks like the account login page, and every
// action that would sign in only says that it is not there.
#include "accounts/logingooglewidget.h"
#include "tests/accounts/wechattestutil.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>

#include "widgets/vlabel.h"
#include "widgets/vtoolbutton.h"

using namespace WeChatTest;

// Each test builds a page of its own. Where the language matters, the translator is installed
// before the page is constructed, so the texts set during construction are already translated.
class TestGoogleWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSignalSpy can record an argument only if its type is known to the meta-object system,
        // so this comes before the first spy.
        qRegisterMetaType<LoginType>("LoginType");
        QVERIFY(m_dir.isValid());
        // The folder name holds a space and a dot, so the page must cope with such a path to its
        // install folder.
        QVERIFY(useInstall(m_dir.path() + QStringLiteral("/in stall.d"), nullptr));
    }
    // The tests compare the whole list of toasts, so one left over from an earlier row would make
    // the next row fail.
    void init() { closeToasts(); }

    void actionsAreNotImplemented_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("english");
        // Three controls in two languages give six rows. The language is part of the row name,
        // which keeps the names distinct.
        for (bool english : {true, false}) {
            const char* lang = english ? "en" : "cn";
            QTest::addRow("log in, %s", lang) << "LoginLoginButton" << english;
            QTest::addRow("register, %s", lang) << "LoginRegisterButton" << english;
            QTest::addRow("forgotten password, %s", lang) << "LoginForgetLabel" << english;
        }
    }
    void actionsAreNotImplemented()
    {
        QFETCH(QString, control);
        QFETCH(bool, english);
        // Declared before the page, so it outlives it. If a check fails and returns early, the
        // destructor of QTranslator still takes it out of the application.
        QTranslator translator;
        if (!english) {
            QVERIFY(translator.load(QxTest::stageDir() + QStringLiteral("/CN.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        LoginGoogleWidget page;
        page.show();
        QSignalSpy login(&page, &LoginGoogleWidget::signalLogin);
        QSignalSpy loginMain(&page, &LoginGoogleWidget::signalLoginMain);
        QSignalSpy closed(&page, &LoginGoogleWidget::signalClose);
        // Both fields are filled, so the answer cannot be put down to missing input.
        page.findChild<QLineEdit*>(QStringLiteral("LoginUserIdLineEdit"))->setText(QStringLiteral("a@b.test"));
        page.findChild<QLineEdit*>(QStringLiteral("LoginPasswordLineEdit"))->setText(QStringLiteral("secret"));
        // Looked up as a plain QWidget because the rows name both buttons and a clickable label.
        QWidget* target = page.findChild<QWidget*>(control);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, 4));
        const QString expected = english ? QStringLiteral("Function not implemented!") : QStringLiteral("功能尚未实现！");
        QVERIFY(waitForToast(expected));
        // Comparing the full list also proves that one click gives one toast, not several.
        QCOMPARE(toasts(), QStringList{expected});
        // Counts cannot be negative, so a sum of zero means that none of the three signals was
        // sent.
        QCOMPARE(login.count() + loginMain.count() + closed.count(), 0);
        QCoreApplication::removeTranslator(&translator);
    }

    void texts_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("en") << true;
        QTest::newRow("cn") << false;
    }
    void texts()
    {
        QFETCH(bool, english);
        QTranslator translator;
        if (!english) {
            QVERIFY(translator.load(QxTest::stageDir() + QStringLiteral("/CN.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        LoginGoogleWidget page;
        QCOMPARE(page.objectName(), QStringLiteral("LoginGoogleWidget"));
        // Reads what the user sees: the placeholder of a line edit, the "text" property of
        // anything else. A widget that is not found yields "<missing>", so the comparison fails
        // with a readable entry instead of a null pointer being followed.
        const auto text = [&](const char* name) {
            QObject* o = page.findChild<QObject*>(QLatin1String(name));
            if (auto* line = qobject_cast<QLineEdit*>(o))
                return line->placeholderText();
            return o ? o->property("text").toString() : QStringLiteral("<missing>");
        };
        // The two lists are matched by position, so a new entry must go in at the same place here
        // and in both languages below. The third name, LoginUserIdLineEdit, belongs to "Enter your
        // Google account".
        const QStringList got{text("LoginTitleLabel"), text("LoginGoogleDescribeLabel"), text("LoginUserIdLineEdit"),
                              text("LoginPasswordLineEdit"), text("LoginRememberCheckBox"), text("LoginForgetLabel"),
                              text("LoginLoginButton"), text("LoginRegisterButton"), text("LoginAccountLabel")};
        const QStringList want = english
            ? QStringList{"Welcome to Quorlix", "Login via Google account", "Enter your Google account",
                          "Enter your password", "Remember me", "Forget password?", "Log in",
                          "Create new account", "Account Log in"}
            : QStringList{"欢迎使用 Quorlix", "使用 Google 账号登录", "请输入您的 Google 账号", "请输入密码",
                          "记住我", "忘记密码？", "登录", "创建新账号", "账号登录"};
        QCOMPARE(got, want);
        QCoreApplication::removeTranslator(&translator);
    }

    void closeAndAccountLink()
    {
        LoginGoogleWidget page;
        page.show();
        QSignalSpy login(&page, &LoginGoogleWidget::signalLogin);
        QSignalSpy closed(&page, &LoginGoogleWidget::signalClose);
        QTest::mouseClick(page.findChild<QToolButton*>(QStringLiteral("LoginCloseButton")), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        // Closing must not be taken for a wish to sign in by account, so this is checked before
        // the link is clicked.
        QCOMPARE(login.count(), 0);
        QTest::mouseClick(page.findChild<VLabel*>(QStringLiteral("LoginAccountLabel")), Qt::LeftButton);
        QCOMPARE(login.count(), 1);
        // The account link hides the page by itself: no owner is connected here that could do it.
        QVERIFY(page.isHidden());
        QVERIFY(toasts().isEmpty());
    }

    void showButtonToggles()
    {
        LoginGoogleWidget page;
        page.show();
        auto* password = page.findChild<QLineEdit*>(QStringLiteral("LoginPasswordLineEdit"));
        auto* show = page.findChild<VToolButton*>(QStringLiteral("LoginPasswordShowButton"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // QIcon has no comparison operator, so the icons are rendered at one fixed size and
        // compared as images.
        const QImage hiddenIcon = show->icon().pixmap(24).toImage();
        // Two null images would count as equal, and the last icon comparison would then pass with
        // no icon at all.
        QVERIFY(!hiddenIcon.isNull());
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        const QImage shownIcon = show->icon().pixmap(24).toImage();
        QVERIFY(!shownIcon.isNull());
        QVERIFY(shownIcon != hiddenIcon);
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The second click must bring back the first icon as well as the hidden text, so that the
        // two never disagree.
        QCOMPARE(show->icon().pixmap(24).toImage(), hiddenIcon);
        // The decorations at the left are not buttons anyone can press.
        QVERIFY(!page.findChild<VToolButton*>(QStringLiteral("LoginUserIconButton"))->isEnabled());
        QVERIFY(!page.findChild<VToolButton*>(QStringLiteral("LoginPasswordIconButton"))->isEnabled());
    }

private:
    // Holds the install folder for the whole run and removes it when the test object is destroyed.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestGoogleWidget)
#include "tst_googlewidget.moc"
