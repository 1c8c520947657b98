// Screenshots of the account login page on a real X server (see
// run-under-xvfb.sh), in English and in Chinese, with the application's
// style; they stay in the build tree's test-artifacts/accounts. The checks
// are the ones only a real screen shows: the pictures are drawn, and no text
// is cut off.
#include "accounts/loginwidget.h"
#include "core/commonfunc.h"
#include "core/helper.h"
#include "platform/credentialstore.h"
#include "tests/widgets/dialogtestutil.h"
#include "widgets/tooltipwidget.h"

#include "tests/support/testsupport.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// A desktop whose keyring cannot be reached.
class NoStore final : public CredentialStore
{
public:
    bool writePassword(const QString&, const QString&, const QString&) override { return false; }
    bool readPassword(const QString&, const QString&, QString*) override { return false; }
};

TooltipWidget* shownToast()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* toast = qobject_cast<TooltipWidget*>(window);
        if (toast && toast->isVisible())
            return toast;
    }
    return nullptr;
}

} // namespace

class TestLoginShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void page_data();
    void page();
    void rememberFailed_data();
    void rememberFailed();

private:
    QTemporaryDir m_install;
};

void TestLoginShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QVERIFY(m_install.isValid());
    QVERIFY(DialogTest::useInstallFolder(m_install.path()));
    QVERIFY(Helper::InitQSS());
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
}

void TestLoginShots::page_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("EN") << "EN";
    QTest::newRow("CN") << "CN";
}

void TestLoginShots::page()
{
    QFETCH(QString, language);
    QTranslator translator;
    QVERIFY(translator.load(QxTest::stageDir() + QStringLiteral("/%1.qm").arg(language)));
    QCoreApplication::installTranslator(&translator);
    // The first window hosts the page in its right part, 600 high.
    std::unique_ptr<LoginWidget> page(new LoginWidget(nullptr));
    QCoreApplication::removeTranslator(&translator);
    page->resize(CommonFunc::sizeScale(560), CommonFunc::sizeScale(600));
    page->move(100, 100);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    page->findChild<QLineEdit*>(QStringLiteral("LoginUserIdLineEdit"))->setText(QStringLiteral("reader@example.com"));
    page->findChild<QLineEdit*>(QStringLiteral("LoginPasswordLineEdit"))->setText(QStringLiteral("Secret-123"));
    QVERIFY(QxTest::waitUntilPainted(page.get()));
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, page->x(), page->y(), page->width(), page->height())
                            .toImage();
    QVERIFY(shot.save(QStringLiteral(QX_SHOT_DIR "/login-%1.png").arg(language)));

    // Every text fits the widget that shows it.
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(needed <= label->contentsRect().width(), qPrintable(label->objectName() + ": " + label->text()));
    }
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty())
            continue;
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width(),
                 qPrintable(button->objectName()));
    }
    // The logo is drawn: its label is not one plain colour.
    const QImage logo = page->findChild<QLabel*>(QStringLiteral("LoginIconLabel"))->grab().toImage();
    QVERIFY(logo.pixelColor(logo.width() / 2, logo.height() / 2) != logo.pixelColor(0, 0)
            || logo.pixelColor(logo.width() / 3, logo.height() / 3) != logo.pixelColor(0, 0));
}

void TestLoginShots::rememberFailed_data()
{
    page_data();
}

// The message of a "Remember me" the keyring cannot serve, as it shows over
// the page: drawn, and its whole text within the toast.
void TestLoginShots::rememberFailed()
{
    QFETCH(QString, language);
    NoStore store;
    CredentialStore::setInstance(&store);
    const auto restore = qScopeGuard([] { CredentialStore::setInstance(nullptr); });
    QTranslator translator;
    QVERIFY(translator.load(QxTest::stageDir() + QStringLiteral("/%1.qm").arg(language)));
    QCoreApplication::installTranslator(&translator);
    const auto untranslate = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    std::unique_ptr<LoginWidget> page(new LoginWidget(nullptr));
    page->resize(CommonFunc::sizeScale(560), CommonFunc::sizeScale(600));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    page->findChild<QLineEdit*>(QStringLiteral("LoginUserIdLineEdit"))->setText(QStringLiteral("reader@example.com"));
    page->findChild<QLineEdit*>(QStringLiteral("LoginPasswordLineEdit"))->setText(QStringLiteral("Secret-123"));
    auto* remember = page->findChild<QAbstractButton*>(QStringLiteral("LoginRememberCheckBox"));
    remember->setChecked(false);
    remember->click();

    TooltipWidget* toast = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((toast = shownToast()), 30000);
    QVERIFY(QxTest::waitUntilPainted(toast));
    const QRect area = toast->frameGeometry().united(page->frameGeometry());
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    QVERIFY(shot.save(QStringLiteral(QX_SHOT_DIR "/login-remember-failed-%1.png").arg(language)));
    // The one line of text fits the toast, with the icon beside it.
    for (QLabel* label : toast->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        const QString text = QTextDocumentFragment::fromHtml(label->text()).toPlainText().trimmed();
        QVERIFY2(!text.isEmpty() && label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width(),
                 qPrintable(text));
        QCOMPARE(text == QStringLiteral("Password not remembered: the system keyring is not available."),
                 language == QLatin1String("EN"));
    }
    QVERIFY(toast->frameGeometry().right() < 1920 && toast->frameGeometry().left() >= 0);
    toast->close();
}

QTEST_MAIN(TestLoginShots)

#include "tst_loginshots.moc"
