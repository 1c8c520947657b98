// The account panel and its menu as a user sees them, in both languages, on
// a 1920x1080 X server: every text fits its place, and the pictures are kept
// for a look (test-artifacts/accountpanel).
#include "filebrowser/folderwidget.h"
#include "mainwindow/accountpanel.h"
#include "mainwindow/mainwindow.h"
#include "filebrowser/filewidget.h"
#include "tests/mainwindow/mainwindowtest.h"
#include "tests/widgets/popupoutline.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

namespace {

// Runs real main windows against a local cloud and checks the account panel and the drop-down
// menus, partly by measuring text and partly by reading pixels back from the screen. The set-up
// slot starts the cloud and puts the install folder and exit hook in place, and both tests depend
// on that. Each data row then takes a fresh home folder, builds its own window through one shared
// helper and shows it before anything is measured. Pictures are saved along the way, under names
// that carry the row's tag or menu.
constexpr int kWait = 30000;

// Labels whose text is cut off: wider than the label, on one line.
QStringList clippedTexts(QWidget* root)
{
    // An empty list means that everything fits. Only labels and push buttons are measured; the
    // text of a menu's own actions or of tool buttons is not covered.
    QStringList clipped;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // Names and addresses end in an ellipsis by design when they are long.
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull()
            || label->property("elided").toBool())
            continue;
        // A text that needs 120 pixels in a label with 100 pixels inside its margins is reported
        // as "text (120 > 100)".
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (needed > label->contentsRect().width())
            clipped << QStringLiteral("%1 (%2 > %3)").arg(label->text()).arg(needed).arg(label->contentsRect().width());
    }
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        // Four pixels of the width are held back for the button's edges, so a button 80 wide may
        // hold text up to 76.
        if (button->isVisible() && button->fontMetrics().horizontalAdvance(button->text()) > button->width() - 4)
            clipped << button->text();
    }
    return clipped;
}

} // namespace

class TestAccountPanelShots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void panelAndMenu_data();
    void panelAndMenu();
    void menusDrawTheirRoundedOutline_data();
    void menusDrawTheirRoundedOutline();

private:
    // The user's settings and database made current, then the main window.
    static std::unique_ptr<MainWindow> openWindow(const QString& id, LoginType type, const QJsonObject& info);

    QxTest::LocalCloud m_cloud;
    QTemporaryDir m_install;
};

void TestAccountPanelShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "the pictures are taken on Xvfb");
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_install.isValid());
    QVERIFY(MainWindowTest::useInstallFolder(m_install.path(), &m_cloud));
    // The hook does nothing, so an exit request that reaches it returns to the test instead of
    // ending the run.
    MainWindow::setProcessExit([](int) {});
    // Saving a pixmap does not create missing folders, so the folder must exist before the first
    // picture. mkpath also succeeds when it is already there.
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
}

void TestAccountPanelShots::cleanupTestCase()
{
    MainWindow::setProcessExit({});
    CommonFunc::setTheSoftPathOverride(QString());
}

std::unique_ptr<MainWindow> TestAccountPanelShots::openWindow(const QString& id, LoginType type,
                                                             const QJsonObject& info)
{
    // Nothing is handed from these three calls to the constructor, so what they prepare has to be
    // in place before the window is built.
    Helper::CreateLastSettingConfIni(id);
    Helper::ReadDatabaseConfIni(MainWindowTest::userFolder(id));
    Helper::CreateInitTable();
    std::unique_ptr<MainWindow> w(new MainWindow(id, type, info, nullptr));
    // The unique_ptr owns the window. If closing also deleted it, the pointer would later delete
    // it a second time.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    return w;
}

void TestAccountPanelShots::panelAndMenu_data()
{
    QTest::addColumn<QString>("qm");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("offline");
    QTest::newRow("EN") << "EN.qm" << "free" << false;
    QTest::newRow("CN") << "CN.qm" << "pro" << false;
    QTest::newRow("offline-EN") << "EN.qm" << "" << true;
    QTest::newRow("offline-CN") << "CN.qm" << "" << true;
}

void TestAccountPanelShots::panelAndMenu()
{
    QFETCH(QString, qm);
    QFETCH(QString, level);
    QFETCH(bool, offline);
    // Declared before the window, so it is destroyed after it and outlasts everything the window
    // does.
    auto home = MainWindowTest::freshHome(qm);
    QVERIFY(home);
    const QString id = offline ? QStringLiteral("qxshotsoffline") : QStringLiteral("qxshots1");
    const QJsonObject info{{"nickName", "Mei Lin"},
                           {"avatar", m_cloud.baseUrl() + "content/avatar/meilin" + qm + ".png"},
                           {"mobile", "13912345678"},
                           {"email", "mei.lin@example.com"},
                           {"wvNumber", "100042"},
                           {"usedSpace", "1536"},
                           {"accountSpace", "5242880"},
                           {"memberLevelCode", level},
                           {"appLoginFlag", 0}};
    std::unique_ptr<MainWindow> w = openWindow(id, offline ? LOGIN_OFFLINE : LOGIN_ACCOUNT, offline ? QJsonObject() : info);
    AccountPanel* panel = w->accountPanel();
    // The spy records only what is emitted after it is attached, so it comes before show().
    QSignalSpy avatar(panel, &AccountPanel::signalAvatarShown);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    if (!offline) {
        // wait() sees only new emissions. If the avatar has already been shown, the count settles
        // it; waiting alone would run into the timeout.
        QVERIFY(avatar.count() > 0 || avatar.wait(kWait));
        panel->setSyncIndicatorVisible(true);
    }

    // Hidden labels are skipped, so this check means something only once the window is on screen.
    QStringList clipped = clippedTexts(w->folderPanel());
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(" | ")));
    w->folderPanel()->repaint();
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(w->folderPanel()->grab().save(QStringLiteral(QX_SHOT_DIR "/panel-%1.png").arg(tag)));
    if (offline)
        return;

    panel->onAccountWidgetMousePressed();
    QMenu* menu = panel->accountMenu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWait);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    clipped = clippedTexts(menu);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(" | ")));
    // The menu sits beside the account area, on the screen.
    const QRect area(w->folderPanel()->mapToGlobal(QPoint(0, 0)), w->folderPanel()->size());
    // right() is left + width - 1: an area at x = 100 that is 300 wide gives 399, and a menu
    // starting there or further right passes.
    QVERIFY(menu->geometry().left() >= area.right());
    QVERIFY(menu->screen()->geometry().contains(menu->geometry()));
    menu->repaint();
    QVERIFY(menu->grab().save(QStringLiteral(QX_SHOT_DIR "/menu-%1.png").arg(tag)));
    const QRect both = area.united(menu->geometry()).adjusted(0, 0, 20, 20);
    // Window 0 is the whole screen, so the picture shows panel and menu together as displayed,
    // while grab() renders a single widget.
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0, both.x(), both.y(), both.width(), both.height());
    QVERIFY(screen.save(QStringLiteral(QX_SHOT_DIR "/panel-with-menu-%1.png").arg(tag)));

    // The language menu under its button, the chosen language in bold.
    QMenu* languages = panel->languageMenu();
    auto* button = menu->findChild<QToolButton*>(QStringLiteral("AccountLanguageButton"));
    // popup() returns at once, unlike exec(), so the test can go on to inspect the open menu.
    languages->popup(button->mapToGlobal(button->rect().bottomLeft()));
    QTRY_VERIFY_WITH_TIMEOUT(languages->isVisible(), kWait);
    QVERIFY(QTest::qWaitForWindowExposed(languages));
    QVERIFY(languages->width() >= CommonFunc::sizeScale(201));
    languages->repaint();
    QVERIFY(languages->grab().save(QStringLiteral(QX_SHOT_DIR "/language-menu-%1.png").arg(tag)));
    languages->hide();
    menu->hide();
}

void TestAccountPanelShots::menusDrawTheirRoundedOutline_data()
{
    QTest::addColumn<QString>("menu");
    QTest::newRow("account menu") << "account";
    QTest::newRow("file table's menu") << "FileWidgetMenu";
    QTest::newRow("tool strip's More") << "ToolsMoreMenu";
    QTest::newRow("add-file menu") << "AddFileMenu";
}

// The main window's drop-down menus on the screen, over a plain backdrop:
// each draws its rounded outline whole, with no corner squared off,
// darkened or cut (the X server has no compositor to blend the corners).
void TestAccountPanelShots::menusDrawTheirRoundedOutline()
{
    QFETCH(QString, menu);
    auto home = MainWindowTest::freshHome(QStringLiteral("EN.qm"));
    QVERIFY(home);
    std::unique_ptr<MainWindow> w =
        openWindow(QStringLiteral("qxmenus1"), LOGIN_ACCOUNT, QJsonObject{{"nickName", "Mei Lin"}});
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QMenu* popup = menu == QLatin1String("account") ? w->accountPanel()->accountMenu()
                                                     : w->findChild<QMenu*>(menu);
    // findChild gives null when no menu has that object name, and the row then fails here.
    QVERIFY(popup);

    // Must stay the same colour as the style sheet below, because the outline check is given this
    // value as the background.
    const QColor backdrop(0xFF, 0x00, 0xFF);
    QWidget plain;
    plain.setWindowFlags(Qt::FramelessWindowHint);
    plain.setStyleSheet(QStringLiteral("background:#FF00FF;"));
    plain.setGeometry(QGuiApplication::primaryScreen()->geometry());
    plain.show();
    plain.raise();
    // The backdrop has to be painted before the menu opens, or the corners would show whatever was
    // there earlier.
    QVERIFY(QxTest::waitUntilPainted(&plain));
    popup->popup(QPoint(300, 200));
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    const QRect at = popup->geometry();
    QStringList faults;
    // Each call takes a new picture and overwrites the list, so after the wait it holds the result
    // of the last look.
    const auto look = [&] {
        const QImage picture =
            QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage();
        faults = PopupOutline::faults(picture, backdrop, QColor(0xE0, 0xE0, 0xE0));
        return faults.isEmpty();
    };
    // Until the menu has painted, within a generous bound.
    QTest::qWaitFor(look, kWait);
    // Saved before the verdict, so a failing row leaves its picture too. A 200x300 menu at (300,
    // 200) is taken from (290, 190) at 220x320, with ten pixels of backdrop on each side.
    QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x() - 10, at.y() - 10, at.width() + 20, at.height() + 20)
        .save(QStringLiteral(QX_SHOT_DIR "/menu-outline-%1.png").arg(menu));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    popup->hide();
}

QTEST_MAIN(TestAccountPanelShots)
#include "tst_accountpanelshots.moc"
