// Screenshots of the registration page (both tabs) and the bind dialog
// (both pages) in English and Chinese on a real X server, with the
// application's style, kept in the build tree's test-artifacts/accounts for
// people to look at. The checks are what only a real screen shows: every
// text fits its widget, the font draws every character, the dialog's
// rounded corners are not black.
#include "accounts/bindwidget.h"
#include "accounts/registerwidget.h"
#include "core/helper.h"
#include "tests/accounts/accountpagetest.h"

#include "tests/support/testsupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

// Takes both windows through a visible X session: initTestCase prepares the install folder, the
// style sheet, the picture folder and a full-screen backdrop, then each data row loads its
// language, builds a window, photographs it with shoot and measures its texts with checkTexts.
// Backdrop and translator belong to the test object, so the rows share one background and swap the
// contents of one translator.
class TestRegisterShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void registerPage_data();
    void registerPage();
    void bindDialog_data();
    void bindDialog();

private:
    void useLanguage(const QString& language);
    QImage shoot(QWidget* window, const QString& name);
    void checkTexts(QWidget* root);

    QTemporaryDir m_install;
    QTranslator m_translator;
    std::unique_ptr<QWidget> m_backdrop;
};

void TestRegisterShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QVERIFY(m_install.isValid());
    QVERIFY(AccountPageTest::useInstallFolder(m_install.path()));
    QVERIFY(Helper::InitQSS());
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // registerPage relies on this size: its page, 490 by 600 at (400, 200), ends at (890, 800),
    // well inside the screen and the backdrop.
    QCOMPARE(screen.size(), QSize(1920, 1080));
    m_backdrop.reset(new QWidget(nullptr, Qt::FramelessWindowHint));
    m_backdrop->setStyleSheet(QStringLiteral("background:#EEF1F5;"));
    m_backdrop->setGeometry(screen);
    m_backdrop->show();
    // No shot may be taken before the backdrop is on screen, or the first pictures could show
    // something else behind the windows.
    QVERIFY(QTest::qWaitForWindowExposed(m_backdrop.get()));
}

void TestRegisterShots::useLanguage(const QString& language)
{
    // The same translator object serves each row, so it leaves the application before it is loaded
    // and installed again. In the first row there is nothing to remove and the call has no effect.
    QCoreApplication::removeTranslator(&m_translator);
    QVERIFY(m_translator.load(QxTest::stageDir() + QLatin1Char('/') + language + QStringLiteral(".qm")));
    QCoreApplication::installTranslator(&m_translator);
}

// Gives a null image when the window is not painted in time, which callers test with isNull. The
// picture is cut from the screen, not rendered from the widget, so it includes what lies behind
// transparent parts.
QImage TestRegisterShots::shoot(QWidget* window, const QString& name)
{
    window->show();
    // The backdrop covers the whole screen and would hide a window that lies below it.
    window->raise();
    if (!QxTest::waitUntilPainted(window))
        return {};
    const QRect frame = window->frameGeometry();
    // Window 0 stands for the whole screen, so the frame's screen coordinates serve as the
    // rectangle to cut out.
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    shot.save(QStringLiteral(QX_SHOT_DIR "/%1.png").arg(name));
    return shot;
}

void TestRegisterShots::checkTexts(QWidget* root)
{
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Widgets on a tab or page that is not current are passed over, so callers bring up each
        // page and call this again.
        if (!w->isVisibleTo(root))
            continue;
        QString text;
        int room = 0;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            room = label->contentsRect().width();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            text = button->text();
            room = button->width();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            text = edit->placeholderText();
            room = edit->width();
        }
        // Widgets of other kinds never set a text and end here too.
        if (text.isEmpty())
            continue;
        const QFontMetrics metrics(w->font());
        QVERIFY2(metrics.horizontalAdvance(text) <= room,
                 qPrintable(QStringLiteral("%1 \"%2\" needs %3 of %4")
                                .arg(w->objectName(), text)
                                .arg(metrics.horizontalAdvance(text))
                                .arg(room)));
        // A raw font is one physical font, so the question below is whether that font holds the
        // glyph itself.
        const QRawFont raw = QRawFont::fromFont(w->font());
        for (const QChar c : text) {
            if (!c.isSpace())
                QVERIFY2(raw.supportsCharacter(c), qPrintable(QStringLiteral("no glyph for %1").arg(c)));
        }
    }
}

void TestRegisterShots::registerPage_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("EN") << "EN";
    QTest::newRow("CN") << "CN";
}

void TestRegisterShots::registerPage()
{
    QFETCH(QString, language);
    useLanguage(language);
    // As the first window's right column shows it.
    RegisterWidget page(nullptr);
    page.resize(490, 600);
    page.move(400, 200);
    auto* tabs = page.findChild<QTabWidget*>();
    for (int tab = 0; tab < 2; ++tab) {
        // The tab has to be current before shoot and checkTexts run. The EN row writes
        // register-phone-EN.png for index 0 and register-email-EN.png for index 1.
        tabs->setCurrentIndex(tab);
        const QImage shot = shoot(&page, QStringLiteral("register-%1-%2").arg(tab ? "email" : "phone", language));
        QVERIFY(!shot.isNull());
        checkTexts(&page);
    }
}

void TestRegisterShots::bindDialog_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tip");
    QTest::newRow("EN") << "EN" << "Bind PhoneNumber" << "Enter your cellphone number";
    QTest::newRow("CN") << "CN" << "绑定手机号" << "请输入手机号码";
}

void TestRegisterShots::bindDialog()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, tip);
    useLanguage(language);
    QWidget owner;
    auto* dialog = new BindWidget(&owner);
    dialog->setTitleAndTip(title, tip);
    dialog->setRegExpType(1);
    const QImage first = shoot(dialog, QStringLiteral("bind-account-%1").arg(language));
    QVERIFY(!first.isNull());
    checkTexts(dialog);
    // Rounded corners show the backdrop, never black.
    const QColor corner = first.pixelColor(0, 0);
    // Black has lightness 0 and the backdrop's #EEF1F5 about 241, half of 238 + 245, so 60
    // tolerates a darkened or blended pixel and still fails on black.
    QVERIFY2(corner.lightness() > 60, qPrintable(corner.name()));

    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("BindWidgetLineEdit")), QStringLiteral("13912345678"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BindWidgetOKButton")), Qt::LeftButton);
    // Checked with no wait after the click, so a valid number has to bring up the second page
    // within the click itself.
    QCOMPARE(dialog->findChild<QStackedLayout*>()->currentIndex(), 1);
    QVERIFY(!shoot(dialog, QStringLiteral("bind-code-%1").arg(language)).isNull());
    checkTexts(dialog);
}

QTEST_MAIN(TestRegisterShots)
#include "tst_registershots.moc"
