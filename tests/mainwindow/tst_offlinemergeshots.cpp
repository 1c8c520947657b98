// The offline merge's dialogs as the merge shows them (the question, the
// running upload, a failure with its reason, a completion that left items
// behind), and the first window's box about a damaged library, on a
// 1920x1080 X server under a window manager, in both languages. The
// pictures stay in the build tree for a person to look at.
#include "core/helper.h"
#include "mainwindow/librarynotice.h"
#include "mainwindow/offlinemerge.h"
#include "tests/support/testsupport.h"
#include "tests/widgets/dialogtestutil.h"
#include "widgets/remindmessagebox.h"
#include "widgets/sysnprocesswidget.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTextEdit>
#include <QToolButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#ifndef QX_SHOT_DIR
#define QX_SHOT_DIR "test-artifacts/mainwindow"
#endif

namespace {

const QColor kBackdrop(0xC8, 0xD0, 0xDC);

// The frame the window manager put around the window (left, right, top,
// bottom), once it manages it; empty while it does not, or without one.
QString frameExtents(QWidget* window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!xprop.waitForFinished(30000))
        return QString();
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const int equals = out.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : out.mid(equals + 1).trimmed();
}

// Under the window manager the dialogs show no frame of it: their own title
// is the only one.
bool checkFrameless(QWidget* window)
{
    if (qEnvironmentVariableIsEmpty("QX_XVFB_WM_RUNNING"))
        return true;
    QString extents;
    if (!QTest::qWaitFor([&] { return !(extents = frameExtents(window)).isEmpty(); }, 30000)) {
        qWarning("the window manager did not take the window");
        return false;
    }
    if (extents != QLatin1String("0, 0, 0, 0"))
        qWarning("frame of the window manager: %s", qPrintable(extents));
    return extents == QLatin1String("0, 0, 0, 0");
}

// Taken once the X server shows the painted window: white inside, the
// backdrop through the rounded corners.
bool shoot(QWidget* window, const QString& file)
{
    const QRect frame = window->frameGeometry();
    QImage shot;
    const auto painted = [&] {
        shot = QGuiApplication::primaryScreen()
                   ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                   .toImage();
        return !shot.isNull() && QColor(shot.pixel(0, 0)) == kBackdrop
            && QColor(shot.pixel(shot.width() / 2, 3)) == QColor(Qt::white);
    };
    return QTest::qWaitFor(painted, 30000) && shot.save(file);
}

} // namespace

class TestOfflineMergeShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void dialogs_data();
    void dialogs();
    void damagedLibrary_data();
    void damagedLibrary();

private:
    void useLanguage(const QString& lang);

private:
    QTemporaryDir m_install;
    QWidget m_backdrop;
    QTranslator m_translator;
};

void TestOfflineMergeShots::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QVERIFY(m_install.isValid());
    QVERIFY(DialogTest::useInstallFolder(m_install.path()) && Helper::InitQSS());
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    // A plain window under the dialogs shows through their rounded corners.
    m_backdrop.setObjectName(QStringLiteral("Backdrop"));
    m_backdrop.setStyleSheet(QStringLiteral("#Backdrop{background:%1;}").arg(kBackdrop.name()));
    m_backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    m_backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
}

void TestOfflineMergeShots::dialogs_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("name");
    for (const char* lang : {"EN", "CN"}) {
        const QString l = QString::fromLatin1(lang);
        QTest::newRow(qPrintable(l + QStringLiteral(" ask"))) << l << int(SysnProcessWidget::SYSN_ASK) << "ask";
        QTest::newRow(qPrintable(l + QStringLiteral(" uploading")))
            << l << int(SysnProcessWidget::SYSN_UPLOADING) << "uploading";
        QTest::newRow(qPrintable(l + QStringLiteral(" failed unreadable")))
            << l << int(SysnProcessWidget::SYSN_FAILED) << "failed_unreadable";
        QTest::newRow(qPrintable(l + QStringLiteral(" failed before the copy")))
            << l << int(SysnProcessWidget::SYSN_FAILED) << "failed_pull";
        QTest::newRow(qPrintable(l + QStringLiteral(" failed upload of one")))
            << l << int(SysnProcessWidget::SYSN_FAILED) << "failed_upload1";
        QTest::newRow(qPrintable(l + QStringLiteral(" failed upload of several")))
            << l << int(SysnProcessWidget::SYSN_FAILED) << "failed_upload3";
        QTest::newRow(qPrintable(l + QStringLiteral(" completed")))
            << l << int(SysnProcessWidget::SYSN_COMPLETED) << "completed";
        QTest::newRow(qPrintable(l + QStringLiteral(" completed with one kept")))
            << l << int(SysnProcessWidget::SYSN_COMPLETED) << "completed_kept1";
        QTest::newRow(qPrintable(l + QStringLiteral(" completed with items kept")))
            << l << int(SysnProcessWidget::SYSN_COMPLETED) << "completed_kept3";
    }
}

void TestOfflineMergeShots::dialogs()
{
    QFETCH(QString, lang);
    QFETCH(int, state);
    QFETCH(QString, name);
    useLanguage(lang);

    SysnProcessWidget dialog(SysnProcessWidget::SysnProcess(state), &m_backdrop);
    if (name == QLatin1String("uploading"))
        dialog.setProcess(40);
    else if (name == QLatin1String("failed_unreadable"))
        dialog.setMessage(OfflineMerge::failureText(OfflineMergeJob::Failure::Unreadable));
    else if (name.startsWith(QLatin1String("completed_kept")))
        dialog.setMessage(OfflineMerge::keptText(name.right(1).toInt()));
    else if (name == QLatin1String("failed_pull"))
        dialog.setMessage(OfflineMerge::pullFailedText());
    else if (name.startsWith(QLatin1String("failed_upload")))
        dialog.setMessage(OfflineMerge::notUploadedText(name.right(1).toInt()));

    // The texts of the outcome are translated, and English counts right.
    const QString message = dialog.message();
    if (lang == QLatin1String("CN"))
        QVERIFY2(!message.contains(QLatin1String("item")) && !message.contains(QLatin1String("library")),
                 qPrintable(message));
    if (name == QLatin1String("completed_kept1") && lang == QLatin1String("EN"))
        QVERIFY2(message.contains(QLatin1String("1 item could")), qPrintable(message));
    if (name == QLatin1String("completed_kept3") && lang == QLatin1String("EN"))
        QVERIFY2(message.contains(QLatin1String("3 items could")), qPrintable(message));
    if (name == QLatin1String("failed_upload1") && lang == QLatin1String("EN"))
        QVERIFY2(message.contains(QLatin1String("1 item could")), qPrintable(message));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Every text fits its label: a wrapped text that needs more height than
    // the label gets is cut off at the bottom.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->wordWrap() && !label->text().isEmpty())
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                     qPrintable(label->objectName() + QStringLiteral(": ") + label->text()));
        const QFontMetrics metrics(label->font());
        for (const QChar c : label->text())
            QVERIFY2(c.isSpace() || metrics.inFont(c), qPrintable(label->text()));
    }

    QVERIFY(checkFrameless(&dialog));
    QVERIFY(shoot(&dialog, QStringLiteral(QX_SHOT_DIR "/OfflineMerge_%1_%2.png").arg(name, lang)));
    dialog.close();
}

void TestOfflineMergeShots::damagedLibrary_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("folder"); // where the user keeps the library
    for (const char* lang : {"EN", "CN"}) {
        QTest::addRow("%s", lang) << lang << QDir::homePath() + QStringLiteral("/Documents");
        QTest::addRow("%s, deep folder", lang)
            << lang << QDir::homePath() + QStringLiteral("/Documents/Archive 2019-2024/Scanned paperwork of the household/Library");
    }
}

// The box a sign-in into a damaged library shows: where the file is and how
// to start afresh, read whole without scrolling.
void TestOfflineMergeShots::damagedLibrary()
{
    QFETCH(QString, lang);
    QFETCH(QString, folder);
    useLanguage(lang);
    const QString path = folder + QStringLiteral("/Quorlix_Files/qxlu4F7K2M9P1Q/quorlix.db");
    QPointer<ReMindMessageBox> box = LibraryNotice::showDamaged(&m_backdrop, path);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    auto* text = box->findChild<QTextEdit*>();
    QVERIFY(text);
    QVERIFY2(text->toPlainText().contains(QDir::toNativeSeparators(path)), qPrintable(text->toPlainText()));
    if (lang == QLatin1String("CN"))
        QVERIFY2(!text->toPlainText().contains(QLatin1String("library")), qPrintable(text->toPlainText()));
    QVERIFY2(text->document()->size().height() <= text->viewport()->height(),
             qPrintable(QStringLiteral("%1 > %2").arg(text->document()->size().height()).arg(text->viewport()->height())));
    // And none of it under the button.
    for (QToolButton* button : box->findChildren<QToolButton*>()) {
        if (button->isVisible() && !button->text().isEmpty())
            QVERIFY(text->mapTo(box.data(), QPoint(0, text->height())).y() <= button->y());
    }
    QVERIFY(checkFrameless(box));
    QVERIFY(shoot(box, QStringLiteral(QX_SHOT_DIR "/DamagedLibrary_%1.png")
                           .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QStringLiteral(", "), QStringLiteral("_"))
                                    .replace(QLatin1Char(' '), QLatin1Char('_')))));
    box->close();
    QTRY_VERIFY(box.isNull());
}

void TestOfflineMergeShots::useLanguage(const QString& lang)
{
    QCoreApplication::removeTranslator(&m_translator);
    QVERIFY(m_translator.load(QxTest::stageDir() + QLatin1Char('/') + lang + QStringLiteral(".qm")));
    QCoreApplication::installTranslator(&m_translator);
}

QTEST_MAIN(TestOfflineMergeShots)
#include "tst_offlinemergeshots.moc"
