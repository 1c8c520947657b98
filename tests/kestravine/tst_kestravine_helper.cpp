/*
 * Drives the Helper configuration functions against install folders written to a temporary folder.
 * The layout() step writes the ini files and points CommonFunc at the program folder, and the
 * tests that use it call Helper::InitConf before they read, write or apply settings. Helper's
 * state and the path override outlive a test function, so init() and cleanup() reset them around
 * each data row.
 */
#include "kestravine/helper.h"
#include "tests/support/testsupport.h"

#include "core/commonfunc.h"
#include "core/loghelper.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The scanner program's configuration: its files found in its own folder or
// the suite's one level up, what a missing file leaves unset, the style
// sheet's additions, the log folder's fallback and the sizing rule.
class TestKestravineHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void filesFound_data();
    void filesFound();
    void styleSheet();
    void logFolderFallsBackToDocuments();
    void sizingRule();

private:
    // An install layout S with the program folder S/Kestravine; returns S.
    QString layout(const QStringList& inSuite, const QStringList& inProgram);

    QTemporaryDir* m_dir = nullptr;
};

void TestKestravineHelper::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    Helper::reset();
}

void TestKestravineHelper::cleanup()
{
    // The override names a folder that is deleted below. Left set, it would send a later test to
    // look for its files in a folder that is gone.
    CommonFunc::setTheSoftPathOverride(QString());
    Helper::reset();
    delete m_dir;
}

QString TestKestravineHelper::layout(const QStringList& inSuite, const QStringList& inProgram)
{
    const QString suite = m_dir->path();
    // The "folder" entry tells the two places apart: files of the same name answer "suite" or
    // "program", so a test can see which copy was read.
    for (const QString& name : inSuite)
        QxTest::writeFile(suite + QStringLiteral("/configuration/") + name,
                          "[Languages]\ncn=CN.qm\n[Where]\nfolder=suite\n");
    for (const QString& name : inProgram)
        QxTest::writeFile(suite + QStringLiteral("/Kestravine/configuration/") + name,
                          "[Languages]\ncn=CN.qm\n[Where]\nfolder=program\n");
    // With inProgram empty, nothing has been written below the program folder, so it is made here
    // before CommonFunc is pointed at it.
    QDir().mkpath(suite + QStringLiteral("/Kestravine"));
    CommonFunc::setTheSoftPathOverride(suite + QStringLiteral("/Kestravine"));
    return suite;
}

void TestKestravineHelper::filesFound_data()
{
    QTest::addColumn<QStringList>("suite");
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("userSettings");
    const QStringList both = {"conf.ini", "KestravineUIconf.ini"};
    QTest::newRow("suite folder only") << both << QStringList() << true << "suite" << true;
    QTest::newRow("own folder first") << both << both << true << "program" << true;
    // InitConf fails here, yet the entries of conf.ini can still be read: the missing UI file
    // costs the user settings, not what was found.
    QTest::newRow("no UI file") << QStringList{"conf.ini"} << QStringList() << false << "suite" << false;
    QTest::newRow("no conf.ini") << QStringList{"KestravineUIconf.ini"} << QStringList() << false << "" << false;
}

void TestKestravineHelper::filesFound()
{
    QFETCH(QStringList, suite);
    QFETCH(QStringList, program);
    QFETCH(bool, ok);
    QFETCH(QString, where);
    QFETCH(bool, userSettings);
    layout(suite, program);
    QCOMPARE(Helper::InitConf(), ok);
    QCOMPARE(Helper::ReadConfIni(QStringLiteral("Where"), QStringLiteral("folder")), where);
    // The language is written only where the user settings were set up.
    QCOMPARE(Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"),
                                             QStringLiteral("CN.qm")),
             userSettings);
}

void TestKestravineHelper::styleSheet()
{
    // The length is given because a NUL stands inside the text: 19 bytes of style, the NUL and the
    // 7 of "ignored" make 27. Without it the QByteArray would end at the NUL and the cut would go
    // untested.
    const QString sheet = Helper::buildStyleSheet(QByteArray("QWidget{color:red;}\0ignored", 27));
    QVERIFY(sheet.startsWith(QStringLiteral("QWidget{color:red;}QToolTip{")));
    QVERIFY(!sheet.contains(QStringLiteral("ignored")));
    // Never below 15 px, whatever the screen makes of 15.
    const int size = qMax(15, CommonFunc::sizeScale(15));
    QVERIFY(sheet.contains(QStringLiteral("* {font-size:%1px}").arg(size)));
    QVERIFY(sheet.contains(QStringLiteral(" * { font-family: '")));
}

void TestKestravineHelper::logFolderFallsBackToDocuments()
{
    const QString suite = layout({"conf.ini", "KestravineUIconf.ini"}, {});
    QVERIFY(QxTest::writeFile(suite + QStringLiteral("/configuration/logger.ini"),
                              "[LogSet]\npath=\nisRecord2File=0\nlevel=1\n"));
    QVERIFY(Helper::InitConf());
    QVERIFY(Helper::ReadLogConfIni());
    // The path in logger.ini is left blank, so the logs go below the documents folder, which has
    // to exist once ReadLogConfIni has returned.
    const QString logs = CommonFunc::getDocumentsLocation() + QStringLiteral("/Quorlix_Files/Logs");
    QVERIFY(QFileInfo(logs).isDir());
    QCOMPARE(QDir(LogHelper::logFolder()).absolutePath(), QDir(logs).absolutePath());
}

void TestKestravineHelper::sizingRule()
{
    // Only conf.ini comes from layout(). The UI file follows with a section named after the
    // button's object name, and must be there before InitConf runs.
    const QString suite = layout({"conf.ini"}, {});
    QVERIFY(QxTest::writeFile(suite + QStringLiteral("/configuration/KestravineUIconf.ini"),
                              "[WideButton]\nwidth=120\nfone-size=14\n"));
    QVERIFY(Helper::InitConf());
    QWidget parent;
    QPushButton button(&parent);
    button.setObjectName(QStringLiteral("WideButton"));
    QVERIFY(Helper::SetUIProperty(&button));
    const int w = CommonFunc::sizeScale(120);
    // QString::arg replaces the lowest-numbered marker wherever it stands, so the first call fills
    // both widths and the second the font size.
    QCOMPARE(button.styleSheet(), QStringLiteral("QPushButton{max-width: %1px; min-width: %1px;font-size: %2px;}")
                                      .arg(w).arg(CommonFunc::sizeScale(14)));
    QVERIFY(button.isHidden()); // no "visible" entry: hidden
    QVERIFY(!Helper::SetAllUIProperty(&parent, false));
}

QTEST_MAIN(TestKestravineHelper)
#include "tst_kestravine_helper.moc"
