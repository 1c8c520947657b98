// Screenshots of the common widgets and dialogs on a real X server (see
// run-under-xvfb.sh), in Chinese, with the application's style. Each widget
// has one function; the pictures stay in the build tree's
// test-artifacts/widgets for people to look at. The checks are the ones only
// a real screen shows: rounded corners that are not black without a
// compositor, and Chinese text the application font can draw.
#include "core/commonfunc.h"
#include "core/helper.h"
#include "tests/support/testsupport.h"
#include "tests/widgets/dialogtestutil.h"
#include "widgets/foldertreeitemdelegate.h"
#include "widgets/foldertreewidget.h"
#include "widgets/loadingwidget.h"
#include "widgets/remindmessagebox.h"
#include "widgets/tooltipwidget.h"
#include "widgets/vheaderview.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QRawFont>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// All three channels have to be below 40, so (39,39,39) is dark while a pure blue (0,0,255) is
// not. The margin also catches corner pixels that are nearly black.
bool isDark(const QColor& c)
{
    return c.red() < 40 && c.green() < 40 && c.blue() < 40;
}

} // namespace

// QtTest runs the private slots in the order they are declared, with initTestCase() first and
// cleanupTestCase() last. The helpers are plain private methods, so they are not run as tests. A
// check that fails inside a helper returns from that helper only: the test is recorded as failed,
// but the calling slot goes on with its next line.
class TestWidgetShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void toast();
    void syncToast();
    void confirmBox();
    void progressBox();
    void infoBox();
    void busyOverlay();
    void checkableHeader();
    void folderTree();

private:
    // Shows the window above the white backdrop, grabs it from the screen,
    // keeps the picture as <name>.png and returns it.
    QImage shoot(QWidget* window, const QString& name);
    // Every corner pixel shows the backdrop, never black.
    void checkCorners(const QImage& shot);
    // The font the label draws with has a glyph for every character.
    void checkGlyphs(const QFont& font, const QString& text);

    // The folder is deleted with this object, so it stays there for the whole run.
    QTemporaryDir m_install;
    QTranslator m_translator;
    std::unique_ptr<QWidget> m_backdrop;
};

void TestWidgetShots::initTestCase()
{
    // The pictures are read back from the screen of the X server, so the platform plugin has to be
    // xcb.
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");

    QVERIFY(m_install.isValid());
    QVERIFY(DialogTest::useInstallFolder(m_install.path()));
    QVERIFY(Helper::InitQSS());
    QVERIFY(m_translator.load(QxTest::stageDir() + QStringLiteral("/CN.qm")));
    // tr() looks texts up when it is called, so the translator has to be in place before a test
    // creates its widget.
    QCoreApplication::installTranslator(&m_translator);
    // Saving an image does not create folders. mkpath() also succeeds when the folder is already
    // there.
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A screen of another size fails here, and after a failed initTestCase() QtTest runs none of
    // the tests.
    QCOMPARE(screen.size(), QSize(1920, 1080));
    m_backdrop.reset(new QWidget(nullptr, Qt::FramelessWindowHint));
    m_backdrop->setStyleSheet(QStringLiteral("background:#FFFFFF;"));
    m_backdrop->setGeometry(screen);
    m_backdrop->show();
    // Without this wait a grab could come before the backdrop is on screen, and the corners would
    // show whatever lies behind it.
    QVERIFY(QTest::qWaitForWindowExposed(m_backdrop.get()));
}

void TestWidgetShots::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_translator);
}

// Returns a null image when the window is not painted in time; checkCorners() turns that into a
// failure.
QImage TestWidgetShots::shoot(QWidget* window, const QString& name)
{
    window->show();
    window->raise();
    if (!QxTest::waitUntilPainted(window))
        return {};
    // The rectangle is in screen coordinates only for a top-level window, so a child widget has to
    // be given window flags before it comes here.
    const QRect frame = window->frameGeometry();
    // Window 0 is the whole screen. Grabbing from it, rather than from the widget, brings in what
    // shows through at the rounded corners.
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                            .toImage();
    shot.save(QStringLiteral(QX_SHOT_DIR "/%1.png").arg(name));
    return shot;
}

void TestWidgetShots::checkCorners(const QImage& shot)
{
    QVERIFY(!shot.isNull());
    // The last pixel lies at size minus one: a shot of 300 by 60 is read at (0,0), (299,0), (0,59)
    // and (299,59).
    const QPoint corners[] = {{0, 0}, {shot.width() - 1, 0}, {0, shot.height() - 1},
                              {shot.width() - 1, shot.height() - 1}};
    for (const QPoint& p : corners)
        QVERIFY2(!isDark(shot.pixelColor(p)), qPrintable(shot.pixelColor(p).name()));
}

void TestWidgetShots::checkGlyphs(const QFont& font, const QString& text)
{
    // The writing system makes Qt pick the font it would use for Chinese, so the family named in a
    // failure can differ from the one the label asks for.
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
    QVERIFY2(raw.isValid(), qPrintable(font.family()));
    for (const QChar c : text) {
        // Latin letters, digits and spaces are passed over; 我 (0x6211) is checked. Text that
        // stayed untranslated in English therefore passes, and needs a comparison of its own.
        if (c.unicode() > 0x2E80)
            QVERIFY2(raw.supportsCharacter(c), qPrintable(QStringLiteral("%1 in %2").arg(c).arg(raw.familyName())));
    }
}

void TestWidgetShots::toast()
{
    // The toast has no parent and is expected to delete itself; the QPointer turns null when that
    // happens.
    QPointer<TooltipWidget> toast = new TooltipWidget;
    toast->setIcon(TooltipWidget::ICON_NO_INTERNET);
    toast->setTextColor(TooltipWidget::COLOR_WHITE, QStringLiteral("网络请求失败，验证码已发送至 "), false);
    toast->setTextColor(TooltipWidget::COLOR_GREEN, QStringLiteral("138****0000"), true);
    const QImage shot = shoot(toast, QStringLiteral("toast"));
    checkCorners(shot);
    // The font comes from the second label that findChildren() returns, so this depends on the
    // order in which the toast creates its children.
    checkGlyphs(toast->findChildren<QLabel*>().value(1)->font(), QStringLiteral("网络请求失败验证码已发送至"));
    toast->setCloseTime(0);
    // QTRY_VERIFY keeps the event loop running while it waits, which a timer or a deferred delete
    // needs. Nothing may use the toast after this.
    QTRY_VERIFY(toast.isNull());
}

void TestWidgetShots::syncToast()
{
    TooltipWidget toast(m_backdrop.get());
    toast.setIcon(TooltipWidget::ICON_SYNC);
    toast.setTextColor(TooltipWidget::COLOR_WHITE, QStringLiteral("正在同步 ..."), false);
    checkCorners(shoot(&toast, QStringLiteral("toast-sync")));
}

void TestWidgetShots::confirmBox()
{
    auto* box = new ReMindMessageBox(m_backdrop.get(), 0);
    box->setReMindType(ReMindMessageBox::REMIND_CONFIRM);
    box->setReMindIcon(ReMindMessageBox::REMIND_ICON_ERROR);
    box->setTextColor(QStringLiteral("确定要删除最近使用的文件吗？"), true, false, ReMindMessageBox::REMIND_BLACK);
    box->setTextColor(QStringLiteral("这些项目将被立即删除，此操作无法撤销。"), false, true,
                      ReMindMessageBox::REMIND_BLACK);
    const QImage shot = shoot(box, QStringLiteral("remind-confirm"));
    checkCorners(shot);
    // findChild() gives the first label found. No title was set above, so 提醒 has to come from the
    // box itself.
    const QLabel* title = box->findChild<QLabel*>();
    QCOMPARE(title->text(), QStringLiteral("提醒"));
    checkGlyphs(title->font(), title->text());
    // A box left on screen could show behind the corners of the next shot in place of the white
    // backdrop.
    box->hide();
}

void TestWidgetShots::progressBox()
{
    auto* box = new ReMindMessageBox(m_backdrop.get(), 0);
    box->setTitle(QStringLiteral("正在导入"));
    box->setReMindType(ReMindMessageBox::REMIND_PROGRESS);
    box->setReMindIcon(ReMindMessageBox::REMIND_ICON_NONE);
    box->setCancelButtonState(0);
    box->clearText();
    box->setTextColor(QStringLiteral("导入完成后，"), false, false, ReMindMessageBox::REMIND_BLACK);
    box->setTextColor(QStringLiteral("您可以前往"), false, true, ReMindMessageBox::REMIND_BLACK);
    box->setTextColor(QStringLiteral("我的文件夹"), true, true, ReMindMessageBox::REMIND_BLACK);
    box->setTextColor(QStringLiteral("查看导入的文档。"), false, true, ReMindMessageBox::REMIND_BLACK);
    box->setProgressBar(3, 10, QStringLiteral("二〇二四年度北方区域季度财务报告（最终修订版本，请勿外传）.pdf"));
    checkCorners(shoot(box, QStringLiteral("remind-progress")));
    // The same box goes from 3 of 10 to 0 of 10 while it is on screen, so the second picture also
    // shows how it updates.
    box->setProgressBar(0, 10, QStringLiteral("正在删除.pdf"));
    checkCorners(shoot(box, QStringLiteral("remind-progress-busy")));
    box->hide();
}

void TestWidgetShots::infoBox()
{
    auto* box = new ReMindMessageBox(m_backdrop.get(), 0);
    box->setReMindType(ReMindMessageBox::REMIND_INFO);
    box->setReMindIcon(ReMindMessageBox::REMIND_ICON_DOWNLOAD);
    box->setTextColor(QStringLiteral("文件已下载到“下载”文件夹。"), false, false, ReMindMessageBox::REMIND_BLACK);
    checkCorners(shoot(box, QStringLiteral("remind-info")));
    box->hide();
}

void TestWidgetShots::busyOverlay()
{
    auto* overlay = new LoadingWidget(m_backdrop.get());
    overlay->setTitle(QStringLiteral("正在下载..."));
    QImage shot = shoot(overlay, QStringLiteral("loading"));
    checkCorners(shot);
    checkGlyphs(overlay->findChildren<QLabel*>().value(1)->font(), QStringLiteral("正在下载"));
    // The line break and the long file name make the overlay lay out a second title after it has
    // already been shown.
    overlay->setTitle(QStringLiteral("正在打印\n年度报告_最终版本_二〇二四年十二月.pdf"));
    shot = shoot(overlay, QStringLiteral("loading-print"));
    checkCorners(shot);
    overlay->close();
}

void TestWidgetShots::checkableHeader()
{
    QTableView view(m_backdrop.get());
    // A view with a parent would be embedded in the backdrop; the flags make it a window of its
    // own, as shoot() needs.
    view.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    QStandardItemModel model(4, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("大小"), QStringLiteral("修改日期")});
    const QStringList names{"合同.pdf", "报价单.xlsx", "会议纪要.docx", "扫描件.jpg"};
    for (int r = 0; r < names.size(); ++r) {
        model.setItem(r, 0, new QStandardItem(names.at(r)));
        model.setItem(r, 1, new QStandardItem(QStringLiteral("%1 KB").arg(120 * (r + 1))));
        // Both places are marked %1, so one arg() fills them with the same digit: row 2 gets a 3
        // in each.
        model.setItem(r, 2, new QStandardItem(QStringLiteral("2024-12-0%1 10:2%1").arg(r + 1)));
    }
    auto* header = new VHeaderView(Qt::Horizontal, &view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    header->setColumnCheckable(0, true);
    header->setColumnChecked(0, Qt::Checked);
    // The header has sections only once the model is set, so they are resized after that. Before
    // scaling, three times 200 takes 600 of the view's 640.
    for (int c = 0; c < 3; ++c)
        header->resizeSection(c, CommonFunc::sizeScale(200));
    view.resize(CommonFunc::sizeScale(640), CommonFunc::sizeScale(220));
    CommonFunc::moveToScreenCenter(&view);
    shoot(&view, QStringLiteral("header-checked"));
    header->setColumnChecked(0, Qt::Unchecked);
    shoot(&view, QStringLiteral("header-unchecked"));
}

void TestWidgetShots::folderTree()
{
    FolderTreeWidget tree(m_backdrop.get());
    tree.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    tree.setStyleSheet(QStringLiteral("QTreeWidget{border:none;background:#FFFFFF;}"
                                      "QTreeWidget::item{min-height:%1px;}")
                           .arg(CommonFunc::sizeScale(42)));
    // A view does not own its delegate; the tree as parent deletes it.
    tree.setItemDelegate(new FolderTreeItemDelegate(&tree));
    const QIcon folder(QStringLiteral(":/images/MainWindow/FolderWidget/myFolder.svg"));
    auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("我的文件夹")});
    root->setIcon(0, folder);
    for (const char* name : {"我的文档", "我的书籍", "我的扫描"}) {
        auto* item = new QTreeWidgetItem(root, {QString::fromUtf8(name)});
        item->setIcon(0, folder);
    }
    auto* deep = new QTreeWidgetItem(root->child(0), {QStringLiteral("二〇二四年度北方区域季度财务报告与合同扫描件汇总")});
    // The child gives the long-named folder an expand arrow to draw.
    new QTreeWidgetItem(deep, {QStringLiteral("子文件夹")});
    auto* mobiles = new QTreeWidgetItem(root, {QStringLiteral("我的手机")});
    // 258 and 266 are custom roles, Qt::UserRole (256) plus 2 and plus 10. The number has to be
    // the same where the value is read.
    mobiles->setData(0, 258, QStringLiteral("qx0000005"));
    mobiles->setData(0, 266, 1);
    tree.expandAll();
    // This has to follow expandAll(), which would open the item again. The picture then has both
    // open and closed folders.
    tree.collapseItem(deep);
    tree.setCurrentItem(root->child(1));
    tree.resize(CommonFunc::sizeScale(360), CommonFunc::sizeScale(330));
    CommonFunc::moveToScreenCenter(&tree);
    shoot(&tree, QStringLiteral("folder-tree"));
    checkGlyphs(tree.font(), QStringLiteral("我的文件夹") + FolderTreeItemDelegate::tr("DownLoad Mobile App"));
    // A missing translation would return the English source text, which checkGlyphs() passes over.
    QCOMPARE(FolderTreeItemDelegate::tr("DownLoad Mobile App"), QStringLiteral("下载手机应用"));
}

QTEST_MAIN(TestWidgetShots)
#include "tst_widgetshots.moc"
