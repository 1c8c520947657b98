/*
 * Renders four dialogs under a real X server in English and Chinese, checks how each one sits on
 * the screen and saves a picture of it. A one-time setup builds a user library with folders and
 * files and shows a full-screen backdrop that is the parent of every dialog. Each test then loads
 * a translation, builds its dialog on the stack, fills it with sample content and passes it to one
 * shared routine that shows, checks, saves and closes it. The translation must be in place before
 * the dialog is built, and the backdrop must be on screen before any picture is taken.
 */
#include "core/commonfunc.h"
#include "tests/library/userlibrary.h"
#include "tests/support/testsupport.h"
#include "tests/widgets/dialogtestutil.h"
#include "widgets/downloadwidget.h"
#include "widgets/selecttreewidget.h"
#include "widgets/selectwidget.h"
#include "widgets/sharebylinkwidget.h"
#include "widgets/sysnprocesswidget.h"

#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTranslator>
#include <QTreeWidgetItem>
#include <QtTest>

#ifndef QX_SHOT_DIR
// Used when the build does not define a folder. It is relative, so the pictures then land below
// the working directory. The value must stay a string literal, because shoot() joins it to the
// file name at compile time.
#define QX_SHOT_DIR "test-artifacts/widgets"
#endif

// The dialogs as they appear on an X server without a compositor, in both
// languages. Each picture is taken from the screen, so it shows what the
// user would see around the rounded corners; the pictures stay in the build
// tree for a person to look at.
class TestDialogShots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    // Qt Test pairs a slot with its _data slot by name and runs it once for each row, with
    // cleanup() after each run.
    void uploadDialog_data();
    void uploadDialog();
    void folderChooser_data();
    void folderChooser();
    void downloadDialog_data();
    void downloadDialog();
    void shareDialog_data();
    void shareDialog();

private:
    void language(const QString& name);
    void addLanguageRows();
    // Shows the dialog over the backdrop, checks it and keeps its picture.
    void shoot(QWidget* dialog, const QString& name);

    UserLibrary m_lib;
    // Parent of every dialog, and the colour their corners must show. It outlives them, since each
    // one is a local variable of its test.
    QWidget m_backdrop;
    // One translator serves both languages, so language() takes it out of the application before
    // loading another file into it.
    QTranslator m_translator;
};

namespace {

const QColor kBackdrop(0xC8, 0xD0, 0xDC);

// A stand-in for the service's QR code: a deterministic pattern of modules.
QPixmap patternCode(int modules)
{
    // Each module is 8 by 8 pixels, so 29 modules give an image of 232 by 232.
    QImage image(modules * 8, modules * 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The fixed seed gives the same pattern on every run, so pictures from two runs can be
    // compared.
    QRandomGenerator random(42);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            if (random.bounded(2))
                painter.fillRect(x * 8, y * 8, 8, 8, Qt::black);
        }
    }
    // Three corner marks are painted over the random modules: a black square of 7 modules (56
    // pixels), a white one of 5 (40) and a black one of 3 (24), each set in by one more module.
    // With 29 modules the right-hand mark starts at module 22, pixel 176, and ends flush with the
    // edge at 232.
    for (const QPoint corner : {QPoint(0, 0), QPoint(modules - 7, 0), QPoint(0, modules - 7)}) {
        painter.fillRect(corner.x() * 8, corner.y() * 8, 56, 56, Qt::black);
        painter.fillRect(corner.x() * 8 + 8, corner.y() * 8 + 8, 40, 40, Qt::white);
        painter.fillRect(corner.x() * 8 + 16, corner.y() * 8 + 16, 24, 24, Qt::black);
    }
    return QPixmap::fromImage(image);
}

} // namespace

void TestDialogShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QVERIFY(m_lib.setUp(QStringLiteral("shots_user")));
    // QFile::link() does not create folders, so the target folder has to exist first.
    QDir().mkpath(m_lib.installFolder() + QStringLiteral("/fonts"));
    const QString font = QStringLiteral("/fonts/SourceHanSansCN-Regular.ttf");
    QVERIFY(QFile::link(QxTest::stageDir() + font, m_lib.installFolder() + font));
    QVERIFY(Helper::InitQSS());
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));

    // A plain window under the dialogs shows through their corners.
    m_backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    m_backdrop.setObjectName(QStringLiteral("Backdrop"));
    // The dialogs are children of the backdrop and inherit its style sheet. Selecting by object
    // name keeps this background off them.
    m_backdrop.setStyleSheet(QStringLiteral("#Backdrop{background:%1;}").arg(kBackdrop.name()));
    m_backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));

    // The order becomes the last digit of the creation time, so 2 gives 00:00:02. It has to stay a
    // single digit for the time to remain well formed.
    const auto folder = [this](const QString& id, const QString& name, const QString& parent, int order) {
        return m_lib.exec(QStringLiteral("INSERT INTO folder_info (id,folder_name,parent_id,status,sync_flag,"
                                         "create_date,updatestatus) VALUES (?,?,?,0,0,?,0)"),
                          {id, name, parent, QStringLiteral("2099-01-01 00:00:0%1").arg(order)});
    };
    QVERIFY(folder(QStringLiteral("qx0000005"), QStringLiteral("My Mobiles"), QStringLiteral("qx0000000"), 1));
    QVERIFY(folder(QStringLiteral("s-contracts"), QStringLiteral("合同与发票"), QStringLiteral("qx0000000"), 2));
    // This folder sits inside s-contracts, which gives the chooser a second level to show.
    QVERIFY(folder(QStringLiteral("s-2024"), QStringLiteral("2024 Quarterly reports"),
                   QStringLiteral("s-contracts"), 3));
    for (const char* name : {"采购合同.pdf", "invoice-0042.png", "meeting notes.docx"}) {
        const QString relative = QStringLiteral("/My Folder/合同与发票/") + QString::fromUtf8(name);
        // The file is written before its library entry is added, so the entry refers to something
        // that exists on disk.
        QVERIFY(QxTest::writeFile(m_lib.userFolder() + relative, "content"));
        QVERIFY(!m_lib.add(UserLibrary::file(QString::fromUtf8(name), QStringLiteral("s-contracts"), relative))
                     .isEmpty());
    }
}

void TestDialogShots::cleanup()
{
    // Runs after a failed test as well, so no translation leaks into the next row.
    QCoreApplication::removeTranslator(&m_translator);
}

void TestDialogShots::language(const QString& name)
{
    QCoreApplication::removeTranslator(&m_translator);
    QVERIFY(m_translator.load(QxTest::stageDir() + QLatin1Char('/') + name + QStringLiteral(".qm")));
    QCoreApplication::installTranslator(&m_translator);
}

void TestDialogShots::addLanguageRows()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("EN") << "EN";
    QTest::newRow("CN") << "CN";
}

void TestDialogShots::shoot(QWidget* dialog, const QString& name)
{
    dialog->show();
    QVERIFY(QxTest::waitUntilPainted(dialog));
    const QRect frame = dialog->frameGeometry();
    const QPoint offCentre = frame.center() - QGuiApplication::primaryScreen()->geometry().center();
    // QRect::center() rounds down to whole pixels, so an odd difference in size can put the
    // centres one pixel apart. On a screen 1280 wide, a dialog 541 wide has its centre at 639 when
    // placed at 369, and at 640 when placed at 370.
    QVERIFY(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1);
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                            .toImage();
    QVERIFY(!shot.isNull());
    // Saved ahead of the colour and font checks, so the picture is there to look at when one of
    // them fails.
    QVERIFY(shot.save(QStringLiteral(QX_SHOT_DIR "/%1.png").arg(name)));

    // The rounded corners show the window behind, never black; inside, the
    // dialog is white.
    for (const QPoint corner : {QPoint(0, 0), QPoint(shot.width() - 1, 0), QPoint(0, shot.height() - 1),
                                QPoint(shot.width() - 1, shot.height() - 1)})
        QCOMPARE(QColor(shot.pixel(corner)), kBackdrop);
    // Samples the middle of the fourth pixel row, far from the rounded corners but close to the
    // top edge.
    QCOMPARE(QColor(shot.pixel(shot.width() / 2, 3)), QColor(Qt::white));

    // Every text of the dialog can be drawn by its font (no empty boxes).
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        const QString text = label->text();
        // Taken from each label separately, since labels may use different fonts. Spaces and the
        // ellipsis U+2026 are exempt from the lookup below.
        const QFontMetrics metrics(label->font());
        for (const QChar c : text)
            QVERIFY2(c.isSpace() || c == QChar(0x2026) || metrics.inFont(c),
                     qPrintable(label->objectName() + QStringLiteral(": ") + text));
    }
    // Takes the dialog off the screen before the next row shows its own.
    dialog->close();
}

void TestDialogShots::uploadDialog_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("state");
    // The position in this list is the number that uploadDialog() casts to the dialog's state, so
    // the names must keep the order of that enum. Four states in two languages give eight rows,
    // from "ask EN" to "failed CN".
    const char* states[] = {"ask", "uploading", "completed", "failed"};
    for (const char* lang : {"EN", "CN"}) {
        for (int state = 0; state < 4; ++state)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(states[state]), QLatin1String(lang))))
                << QString::fromLatin1(lang) << state;
    }
}

void TestDialogShots::uploadDialog()
{
    QFETCH(QString, lang);
    QFETCH(int, state);
    language(lang);
    SysnProcessWidget dialog(static_cast<SysnProcessWidget::SysnProcess>(state), &m_backdrop);
    // Set in all four states, whether or not the state shows progress.
    dialog.setProcess(42);
    shoot(&dialog, QStringLiteral("SysnProcessWidget_%1_%2").arg(state).arg(lang));
}

void TestDialogShots::folderChooser_data()
{
    addLanguageRows();
}

void TestDialogShots::folderChooser()
{
    QFETCH(QString, lang);
    language(lang);
    SelectWidget chooser(m_lib.userId(), LOGIN_ACCOUNT, SELECT_ADD, &m_backdrop);
    auto* tree = chooser.findChild<SelectTreeWidget*>();
    QVERIFY(tree);
    // The recursive flag is needed because the file and the folder looked for are nested, and a
    // plain search would cover only the top level. Scrolling brings each match into the visible
    // part of the tree before the picture is taken.
    for (QTreeWidgetItem* item : tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive)) {
        if (item->text(0) == QStringLiteral("invoice-0042.png") || item->text(0) == QStringLiteral("2024 Quarterly reports")) {
            item->setSelected(true);
            tree->scrollToItem(item);
        }
    }
    shoot(&chooser, QStringLiteral("SelectWidget_%1").arg(lang));
}

void TestDialogShots::downloadDialog_data()
{
    addLanguageRows();
}

void TestDialogShots::downloadDialog()
{
    QFETCH(QString, lang);
    language(lang);
    DownLoadWidget dialog(&m_backdrop);
    // Five names in mixed scripts make a list long enough to show how the dialog treats a crowded
    // line.
    dialog.SetPixAndText(QStringLiteral("采购合同.pdf"),
                         QStringLiteral("采购合同.pdf;invoice-0042.png;meeting notes.docx;2024 年度总结.pptx;"
                                        "budget.xlsx"));
    shoot(&dialog, QStringLiteral("DownLoadWidget_%1").arg(lang));
}

void TestDialogShots::shareDialog_data()
{
    addLanguageRows();
}

void TestDialogShots::shareDialog()
{
    QFETCH(QString, lang);
    language(lang);
    ShareByLinkWidget dialog(&m_backdrop);
    dialog.SetPixAndText(QStringLiteral("meeting notes.docx"), QStringLiteral("meeting notes.docx;采购合同.pdf"));
    dialog.setQRcodeAndLink(patternCode(29), QStringLiteral("https://127.0.0.1/share/7f3a9c21e5"));
    shoot(&dialog, QStringLiteral("ShareByLinkWidget_%1").arg(lang));
}

// Supplies main() with a widget application. The moc output is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestDialogShots)
#include "tst_dialogshots.moc"
