// The offline merge's dialogs as the merge shows them (the question, the
// running upload, a failure with its reason, a completion that left items
// behind), on a 1920x1080 X server, in both languages. The pictures stay in
// the build tree for a person to look at.
#include "core/helper.h"
#include "mainwindow/offlinemerge.h"
#include "tests/support/testsupport.h"
#include "tests/widgets/dialogtestutil.h"
#include "widgets/sysnprocesswidget.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#ifndef QX_SHOT_DIR
#define QX_SHOT_DIR "test-artifacts/mainwindow"
#endif

namespace {

const QColor kBackdrop(0xC8, 0xD0, 0xDC);

} // namespace

class TestOfflineMergeShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void dialogs_data();
    void dialogs();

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
    QCoreApplication::removeTranslator(&m_translator);
    QVERIFY(m_translator.load(QxTest::stageDir() + QLatin1Char('/') + lang + QStringLiteral(".qm")));
    QCoreApplication::installTranslator(&m_translator);

    SysnProcessWidget dialog(SysnProcessWidget::SysnProcess(state), &m_backdrop);
    if (name == QLatin1String("uploading"))
        dialog.setProcess(40);
    else if (name == QLatin1String("failed_unreadable"))
        dialog.setMessage(OfflineMerge::failureText(OfflineMergeJob::Failure::Unreadable));
    else if (name.startsWith(QLatin1String("completed_kept")))
        dialog.setMessage(OfflineMerge::keptText(name.right(1).toInt()));

    // The texts of the outcome are translated, and English counts right.
    const QString message = dialog.message();
    if (lang == QLatin1String("CN"))
        QVERIFY2(!message.contains(QLatin1String("item")) && !message.contains(QLatin1String("library")),
                 qPrintable(message));
    if (name == QLatin1String("completed_kept1") && lang == QLatin1String("EN"))
        QVERIFY2(message.contains(QLatin1String("1 item could")), qPrintable(message));
    if (name == QLatin1String("completed_kept3") && lang == QLatin1String("EN"))
        QVERIFY2(message.contains(QLatin1String("3 items could")), qPrintable(message));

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

    // Taken once the X server shows the painted dialog: white inside, the
    // backdrop through the rounded corners.
    const QRect frame = dialog.frameGeometry();
    QImage shot;
    const auto painted = [&] {
        shot = QGuiApplication::primaryScreen()
                   ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                   .toImage();
        return !shot.isNull() && QColor(shot.pixel(0, 0)) == kBackdrop
            && QColor(shot.pixel(shot.width() / 2, 3)) == QColor(Qt::white);
    };
    QTRY_VERIFY_WITH_TIMEOUT(painted(), 30000);
    QVERIFY(shot.save(QStringLiteral(QX_SHOT_DIR "/OfflineMerge_%1_%2.png").arg(name, lang)));
    dialog.close();
}

QTEST_MAIN(TestOfflineMergeShots)
#include "tst_offlinemergeshots.moc"
