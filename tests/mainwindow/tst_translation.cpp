// The interface's language: the toolkit's own texts follow it, and the
// English translation reads as English should.
#include "mainwindow/translation.h"
#include "tests/mainwindow/mainwindowtest.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void toolkitTextsFollowTheLanguage_data();
    void toolkitTextsFollowTheLanguage();
    void englishTexts_data();
    void englishTexts();

private:
    QTemporaryDir m_install;
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestTranslation::initTestCase()
{
    QVERIFY(m_install.isValid());
    QVERIFY(MainWindowTest::useInstallFolder(m_install.path(), nullptr));
    m_home = MainWindowTest::freshHome();
    QVERIFY(m_home);
}

void TestTranslation::toolkitTextsFollowTheLanguage_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("Chinese") << QStringList{"CN.qm"} << QStringLiteral("取消");
    QTest::newRow("back to English") << QStringList{"CN.qm", "EN.qm"} << QStringLiteral("Cancel");
    QTest::newRow("English, then Chinese") << QStringList{"EN.qm", "CN.qm"} << QStringLiteral("取消");
}

// A standard button stands for every dialog of the toolkit (file dialogs,
// message boxes, a field's edit menu): they share one catalogue.
void TestTranslation::toolkitTextsFollowTheLanguage()
{
    QFETCH(QStringList, languages);
    for (const QString& file : languages)
        QVERIFY(Translation::load(file));
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    QTEST(box.button(QDialogButtonBox::Cancel)->text(), "cancel");
}

void TestTranslation::englishTexts_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("english");

    const QString undo = QStringLiteral(" You can't undo this action.");
    QTest::newRow("delete items") << "QObject" << "These items will be deleted immdiately." + undo << -1
                                  << "These items will be deleted immediately." + undo;
    QTest::newRow("restore items") << "QObject" << "These items will be restore immdiately." + undo << -1
                                   << "These items will be restored immediately." + undo;
    QTest::newRow("delete this item") << "QObject" << "This item will be deleted immdiately." + undo << -1
                                      << "This item will be deleted immediately." + undo;
    QTest::newRow("delete the item") << "QObject" << "The item will be deleted immdiately." + undo << -1
                                     << "The item will be deleted immediately." + undo;
    QTest::newRow("storing") << "FolderWidget" << "datebase storage" << -1 << "database storage";
    QTest::newRow("AI") << "ContentWidget"
                        << "Interpret on-screen images or video content and uncover related insights with Al" << -1
                        << "Interpret on-screen images or video content and uncover related insights with AI";
    QTest::newRow("one item") << "FileWidget" << "%1 items / %2 selected" << 1 << "%1 item / %2 selected";
    QTest::newRow("two items") << "FileWidget" << "%1 items / %2 selected" << 2 << "%1 items / %2 selected";
    QTest::newRow("no items") << "FileWidget" << "%1 items / %2 selected" << 0 << "%1 items / %2 selected";
}

void TestTranslation::englishTexts()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(int, count);
    QVERIFY(Translation::load(QStringLiteral("EN.qm")));
    const QByteArray c = context.toUtf8();
    const QByteArray s = source.toUtf8();
    QTEST(QCoreApplication::translate(c.constData(), s.constData(), nullptr, count), "english");
}

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
