// The folder panel and the file pane side by side in a host window on a
// 1920x1080 X server (run-under-xvfb.sh), in English and in Chinese: one
// picture per view, kept in test-artifacts/filebrowser for people to look
// at. On this screen a reference pixel is one pixel, so the delegates' hit
// areas are checked here against the numbers they are drawn from.
#include "core/commonfunc.h"
#include "core/helper.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/filewidget.h"
#include "filebrowser/folderwidget.h"
#include "filebrowser/viewgeometry.h"
#include "sync/fileitemrole.h"
#include "tests/filebrowser/browserlibrary.h"
#include "tests/support/testsupport.h"
#include "widgets/foldertreewidget.h"

#include <QDir>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRawFont>
#include <QScreen>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <memory>

// One panel and one pane serve all rows. hitAreas() needs only the geometry functions, while
// views() walks the pair through its views, each starting from the state the one before left
// behind.
class TestBrowseShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void hitAreas_data();
    void hitAreas();
    void views_data();
    void views();

private:
    void buildHost();
    QImage shoot(const QString& name);

    UserLibrary m_lib;
    BrowserLibrary::Ids m_ids;
    QTranslator m_translator;
    std::unique_ptr<QWidget> m_host;
    // Both widgets are children of m_host and are deleted with it.
    FolderWidget* m_panel = nullptr;
    FileWidget* m_pane = nullptr;
};

void TestBrowseShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
    QVERIFY(m_lib.setUp(QStringLiteral("shots user")));
    QVERIFY(BrowserLibrary::fill(m_lib, m_ids, 16));
    QVERIFY(BrowserLibrary::prepareShots(m_lib, m_translator, QStringLiteral(QX_SHOT_DIR)));
    Helper::WriteLastSettingConfIni("ShowModel", "IconSize", "200");
    buildHost();
}

void TestBrowseShots::cleanupTestCase()
{
    // Deletes the panel and the pane before the translator goes. The Chinese row runs last and
    // leaves it installed.
    m_host.reset();
    QCoreApplication::removeTranslator(&m_translator);
}

void TestBrowseShots::buildHost()
{
    m_host.reset(new QWidget);
    m_host->setObjectName(QStringLiteral("BrowseHost"));
    m_host->setStyleSheet(QStringLiteral("#BrowseHost{background:#F3F6F9;}"));
    auto* layout = new QHBoxLayout(m_host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_panel = new FolderWidget(m_lib.userId(), LOGIN_ACCOUNT, m_host.get());
    m_pane = new FileWidget(m_lib.userId(), LOGIN_ACCOUNT, m_host.get());
    layout->addWidget(m_panel);
    // The stretch of 1 gives the pane the width the panel does not take, also when shoot() resizes
    // the host.
    layout->addWidget(m_pane, 1);
    // The way the main window wires them.
    connect(m_panel, &FolderWidget::signalPath, m_pane,
            [this](ToolBarType type, const QString&, const QString& id, bool reload) {
                // Only a view of the user's folders hands its id on. Every other view reaches the
                // pane with an empty id and is told apart by its type.
                m_pane->setFolderId(type == TOOLBAR_MYFOLDER ? id : QString(), type, reload);
            });
    connect(m_panel, &FolderWidget::signalType, m_pane, [this](ToolBarType type, const QString& title) {
        m_pane->setTitle(title, type, type != TOOLBAR_TOOLS);
    });
    // The way back: a folder chosen in the pane is checked in the panel too, so both show the same
    // place.
    connect(m_pane, &FileWidget::signalSetFolder, m_panel, &FolderWidget::setFolderIdChecked);
    m_host->resize(1100, 700);
    m_host->move(100, 100);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

// Takes the picture at the size the current view needs and returns a null image if the window does
// not paint. qFail() records the failure but does not leave views(), which goes on to its next
// view.
QImage TestBrowseShots::shoot(const QString& name)
{
    // As narrow as the view's toolbar lets the window be, from 1100 up:
    // the pane's buttons and search box keep their sizes.
    QApplication::processEvents();
    // Brings the layout up to date first, so that the minimum width read next belongs to the view
    // now shown and not to the one before.
    m_host->layout()->activate();
    // A view that needs 1180 pixels gets 1180, one that needs 900 gets 1100. A host widened for
    // one view shrinks again for the next.
    m_host->resize(qMax(1100, m_host->minimumSizeHint().width()), 700);
    if (!QxTest::waitUntilPainted(m_host.get())) {
        QTest::qFail("the window did not paint", __FILE__, __LINE__);
        return {};
    }
    const QImage shot = m_host->grab().toImage();
    shot.save(QStringLiteral(QX_SHOT_DIR "/%1.png").arg(name));
    return shot;
}

void TestBrowseShots::hitAreas_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QRect>("actual");
    QTest::addColumn<QRect>("expected");
    // An item of 230x268 at (100, 50). The thumbnail is inset 14 on each side (230 - 28 = 202) and
    // starts 30 down. The name follows directly, 80 + 209 = 289. The check box and the sync icon
    // lie 5 from the top corners: 306 + 19 = 325, against a right edge of 330.
    const ViewGeometry::IconItem icon = ViewGeometry::iconItem(QRect(100, 50, 230, 268));
    QTest::newRow("icon: thumbnail") << "" << icon.thumbnail << QRect(114, 80, 202, 209);
    QTest::newRow("icon: name") << "" << icon.name << QRect(114, 289, 202, 24);
    QTest::newRow("icon: check box") << "" << icon.checkBox << QRect(105, 55, 19, 19);
    QTest::newRow("icon: sync icon") << "" << icon.syncIcon << QRect(306, 55, 19, 19);
    // While renaming, the panel and the two buttons share the name's 202 pixels without gaps: 158
    // + 22 + 22, so they start at 114, 272 and 294.
    QTest::newRow("icon: edit panel") << "" << icon.editPanel << QRect(114, 290, 158, 22);
    QTest::newRow("icon: confirm") << "" << icon.confirm << QRect(272, 290, 22, 22);
    QTest::newRow("icon: cancel") << "" << icon.cancel << QRect(294, 290, 22, 22);
    QTest::newRow("icon: editor") << "" << icon.editor << QRect(114, 290, 158, 22);
    // The cell starts at y 64, as a second row would, so a result that ignored the row's offset
    // would fail. The 20 high panel is centred: 64 + 22 = 86. From the right edge at 600, cancel
    // starts at 580 and confirm at 540, and the panel ends at 520.
    const ViewGeometry::NameCell cell = ViewGeometry::nameCell(QRect(0, 64, 600, 64), true);
    QTest::newRow("table: check box") << "" << cell.checkBox << QRect(0, 64, 64, 64);
    QTest::newRow("table: thumbnail box") << "" << cell.iconBox << QRect(78, 64, 62, 64);
    QTest::newRow("table: edit panel") << "" << cell.editPanel << QRect(152, 86, 368, 20);
    QTest::newRow("table: confirm") << "" << cell.confirm << QRect(540, 86, 20, 20);
    QTest::newRow("table: cancel") << "" << cell.cancel << QRect(580, 86, 20, 20);
    QTest::newRow("table: editor") << "" << cell.editor << QRect(152, 76, 368, 20);
    // The arguments after the rectangle are the column and the last column. The first column's
    // band leaves out the 64 pixels of the check box (600 - 64 = 536), and the last one's ends 14
    // short of the edge (200 - 14 = 186).
    QTest::newRow("table: band of the name column") << "" << ViewGeometry::rowBand(QRect(0, 0, 600, 64), 0, 3)
                                                    << QRect(64, 0, 536, 64);
    QTest::newRow("table: band of the last column") << "" << ViewGeometry::rowBand(QRect(600, 0, 200, 64), 3, 3)
                                                    << QRect(600, 0, 186, 64);
}

void TestBrowseShots::hitAreas()
{
    // The expected numbers are unscaled pixels, so they hold only where scaling changes nothing.
    // On another screen size this fails first and names the cause.
    QCOMPARE(CommonFunc::sizeScale(100), 100);
    QFETCH(QRect, actual);
    QFETCH(QRect, expected);
    QCOMPARE(actual, expected);
    // The last argument moves the start of the name: 152 with it, which is also the left edge of
    // the edit panel, and 28 without.
    QCOMPARE(ViewGeometry::nameCell(QRect(0, 64, 600, 64), true).nameStart, 152);
    QCOMPARE(ViewGeometry::nameCell(QRect(0, 64, 600, 64), false).nameStart, 28);
}

void TestBrowseShots::views_data()
{
    QTest::addColumn<bool>("chinese");
    for (bool chinese : {false, true})
        QTest::newRow(chinese ? "zh" : "en") << chinese;
}

void TestBrowseShots::views()
{
    QFETCH(bool, chinese);
    if (chinese)
        QCoreApplication::installTranslator(&m_translator);
    else
        QCoreApplication::removeTranslator(&m_translator);
    // Both widgets outlive the language switch, so each has to set its texts again.
    m_panel->initText();
    m_pane->initText();
    // Stored thumbnails are shown for pictures; other files keep their type icon.
    auto photoShown = [this] {
        // The photo is looked up by name, so its row does not matter. While the model is still
        // empty the answer is false, which lets the callers poll until the thumbnail is in.
        for (int row = 0; row < m_pane->model()->rowCount(); ++row) {
            const QStandardItem* item = m_pane->model()->item(row, 0);
            if (item->data(ROLE_NAME).toString() == QLatin1String("Team photo.jpg"))
                return item->data(ROLE_THUMB_LOADED).toInt() == 1;
        }
        return false;
    };
    const QString lang = chinese ? QStringLiteral("zh") : QStringLiteral("en");

    auto open = [this](ToolBarType type, const QString& id, ShowModel mode) {
        // Stored before the folder is selected, so that the mode is in place when the pane loads
        // the view.
        Helper::WriteLastSettingConfIni("ShowModel", "ShowModel", QString::number(int(mode)));
        // wait() counts only signals that come after it is called. A load that finished during
        // setFolderIdChecked() is accepted through isLoaded() once the wait is over. A failure
        // here leaves only the lambda, and views() goes on.
        QSignalSpy loaded(m_pane, &FileWidget::signalViewLoaded);
        m_panel->setFolderIdChecked(type, id);
        if (type != TOOLBAR_TOOLS)
            QVERIFY(loaded.wait(20000) || m_pane->isLoaded());
    };
    open(TOOLBAR_RECENT, QString(), SHOW_LIST);
    shoot(lang + QStringLiteral("-recent"));
    open(TOOLBAR_MYFOLDER, QStringLiteral("qx0000000"), SHOW_LIST);
    shoot(lang + QStringLiteral("-myfolder"));
    open(TOOLBAR_MYFOLDER, QStringLiteral("qx0000001"), SHOW_LIST);
    QTRY_VERIFY_WITH_TIMEOUT(photoShown(), 20000);
    shoot(lang + QStringLiteral("-documents-icons"));
    // Needs at least three files in the folder, since item() returns null past the last row.
    m_pane->model()->item(2, 0)->setCheckable(true);
    m_pane->model()->item(2, 0)->setCheckState(Qt::Checked);
    open(TOOLBAR_MYFOLDER, QStringLiteral("qx0000001"), SHOW_TABLE);
    // The folder is the one already open and only the mode differs, so the pane is also told
    // directly: the same folder without a reload, then the slot of the table button.
    m_pane->setFolderId(QStringLiteral("qx0000001"), TOOLBAR_MYFOLDER, false);
    m_pane->btn_Table_Clicked();
    QTRY_VERIFY_WITH_TIMEOUT(photoShown(), 20000);
    shoot(lang + QStringLiteral("-documents-table"));
    open(TOOLBAR_TOOLS, QString(), SHOW_LIST);
    shoot(lang + QStringLiteral("-tools"));
    open(TOOLBAR_DELETED, QString(), SHOW_TABLE);
    shoot(lang + QStringLiteral("-deleted"));
    // The id comes from BrowserLibrary::fill() in initTestCase().
    open(TOOLBAR_MYFOLDER, m_ids.emptyFolder, SHOW_LIST);
    shoot(lang + QStringLiteral("-empty"));

    if (chinese) {
        auto* title = m_pane->findChild<QLabel*>(QStringLiteral("FileTitleLabel"));
        QVERIFY(title->text().contains(QStringLiteral("我的文件夹")));
        // A raw font is one physical font without fallback, so a character it lacks is reported
        // here even if the label could borrow the glyph from another font.
        const QRawFont raw = QRawFont::fromFont(title->font(), QFontDatabase::SimplifiedChinese);
        for (const QChar c : title->text()) {
            // Leaves out Latin letters, digits and common punctuation, which lie below the CJK
            // blocks: "A" is 0x41, while 我 is 0x6211 and is checked.
            if (c.unicode() > 0x2E80)
                QVERIFY2(raw.supportsCharacter(c), qPrintable(QString(c)));
        }
    }
}

QTEST_MAIN(TestBrowseShots)
#include "tst_browseshots.moc"
