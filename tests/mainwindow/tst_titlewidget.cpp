// The title strip: which language it ticks, what its buttons report, the
// completer's answer and a model that is not one.
#include "mainwindow/titlewidget.h"
#include "tests/mainwindow/mainwindowtest.h"

#include <QAction>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QtTest>

// Builds a new TitleWidget in each test, acts on its buttons, menu or slots, and checks the
// widget's state and the signals a QSignalSpy counted. The install folder and home set up once in
// initTestCase serve the whole run. A language setting written by one test therefore stays for the
// next, and tests that depend on it write it before they build the strip.
class TestTitleWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tickedLanguage_data();
    void tickedLanguage();
    void languageChoiceIsReported();
    void maxAndRestoreAlternate();
    void doubleClickActsForMainType_data();
    void doubleClickActsForMainType();
    void searchModel();

private:
    QTemporaryDir m_install;
    // Held as a member because a QTemporaryDir removes its folder when destroyed; the home must
    // last until the final test.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestTitleWidget::initTestCase()
{
    QVERIFY(m_install.isValid());
    QVERIFY(MainWindowTest::useInstallFolder(m_install.path(), nullptr));
    m_home = MainWindowTest::freshHome();
    QVERIFY(m_home);
}

// Only the exact text "CN.qm" ticks Chinese. An empty setting and "cn.qm" both fall back to
// English, so the match is case-sensitive.
void TestTitleWidget::tickedLanguage_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("ticked");
    QTest::newRow("CN.qm") << "CN.qm" << QStringLiteral("简体中文");
    QTest::newRow("EN.qm") << "EN.qm" << "English";
    QTest::newRow("empty") << "" << "English";
    QTest::newRow("lower-case cn") << "cn.qm" << "English";
}

void TestTitleWidget::tickedLanguage()
{
    QFETCH(QString, setting);
    QFETCH(QString, ticked);
    Helper::WriteUserSettingConfIni("Languages", "language", setting);
    TitleWidget title;
    QCOMPARE(title.languageButton()->text(), ticked);
    // Gathers every ticked entry, so the comparison also fails when none or both are ticked.
    QStringList checked;
    for (QAction* action : title.languageMenu()->actions()) {
        if (action->isChecked())
            checked << action->text();
    }
    QCOMPARE(checked, QStringList{ticked});
}

void TestTitleWidget::languageChoiceIsReported()
{
    Helper::WriteUserSettingConfIni("Languages", "language", "EN.qm");
    TitleWidget title;
    QSignalSpy spy(&title, &TitleWidget::signalSwitchLanguage);
    // The first menu entry must be the Chinese one. Starting from "EN.qm" makes the choice a real
    // change, and the signal carries "cn", not the settings value "CN.qm".
    title.languageMenu()->actions().at(0)->trigger();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("cn"));
    QCOMPARE(title.languageButton()->text(), QStringLiteral("简体中文"));
    // The strip itself stores nothing.
    QCOMPARE(Helper::ReadUserSettingConfIni("Languages", "language"), QStringLiteral("EN.qm"));
}

void TestTitleWidget::maxAndRestoreAlternate()
{
    TitleWidget title;
    QSignalSpy max(&title, &TitleWidget::signalMax);
    QSignalSpy restore(&title, &TitleWidget::signalRestore);
    QPushButton* button = title.restoreOrMaxButton();
    // Cache keys tell icons apart without comparing pixels. The last check asks only for a key
    // other than the restore icon's, since an icon built anew from the same picture gets a new
    // key.
    const qint64 maxIcon = button->icon().cacheKey();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(max.count(), 1);
    QCOMPARE(restore.count(), 0);
    QVERIFY(button->property("Max").toBool());
    const qint64 restoreIcon = button->icon().cacheKey();
    QVERIFY(restoreIcon != maxIcon);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(max.count(), 1);
    QCOMPARE(restore.count(), 1);
    QVERIFY(!button->property("Max").toBool());
    QVERIFY(button->icon().cacheKey() != restoreIcon);
}

void TestTitleWidget::doubleClickActsForMainType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("maxSignals");
    QTest::newRow("main") << int(TitleWidget::TITLE_MAIN) << 1;
    QTest::newRow("dialog") << int(TitleWidget::TITLE_DIALOG) << 0;
}

void TestTitleWidget::doubleClickActsForMainType()
{
    QFETCH(int, type);
    QFETCH(int, maxSignals);
    TitleWidget title;
    // The type travels through the data table as an int and is cast back here.
    title.setTitleType(TitleWidget::TitleType(type), true, true);
    QSignalSpy max(&title, &TitleWidget::signalMax);
    QTest::mouseDClick(&title, Qt::LeftButton);
    QCOMPARE(max.count(), maxSignals);
}

// A null model changes nothing; a real one feeds the completer, whose
// choice clears the search text and is reported.
void TestTitleWidget::searchModel()
{
    TitleWidget title;
    QStandardItemModel* before = title.searchModel();
    title.setSearchModeData(nullptr);
    QCOMPARE(title.searchModel(), before);
    QCOMPARE(title.completer()->model(), before);

    QStandardItemModel files;
    files.appendRow(new QStandardItem(QStringLiteral("Report 2026.pdf")));
    title.setSearchModeData(&files);
    // Compared by address: the completer must use the caller's model itself, not a copy of its
    // rows.
    QCOMPARE(title.completer()->model(), &files);
    auto* popup = qobject_cast<QListView*>(title.completer()->popup());
    QCOMPARE(popup->itemDelegate()->sizeHint(QStyleOptionViewItem(), files.index(0, 0)).height(),
             CommonFunc::sizeScale(46));

    auto* edit = title.findChild<QLineEdit*>(QStringLiteral("TitleSearchLineEdit"));
    edit->setText(QStringLiteral("2026"));
    QSignalSpy chosen(&title, &TitleWidget::signalCompleterActivatedByIndex);
    // Calling the slot directly avoids having to open the popup. The text "2026" is set beforehand
    // so that the clearing can be seen.
    title.slotCompleterActivatedByIndex(files.index(0, 0));
    QCOMPARE(chosen.count(), 1);
    QVERIFY(edit->text().isEmpty());
    // An invalid index must report nothing, so the count stays at 1.
    title.slotCompleterActivatedByIndex(QModelIndex());
    QCOMPARE(chosen.count(), 1);
}

QTEST_MAIN(TestTitleWidget)
#include "tst_titlewidget.moc"
