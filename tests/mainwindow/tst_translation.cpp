// The interface's language: the toolkit's own texts follow it, and the
// English translation reads as English should.
#include "core/commonfunc.h"
#include "mainwindow/translation.h"
#include "tests/mainwindow/mainwindowtest.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#ifndef QX_SHOT_DIR
// Used when the build defines no folder of its own. It has to be a string literal, because
// fileDialog() joins it to the file name at compile time, and a relative path is taken from the
// directory the test runs in.
#define QX_SHOT_DIR "test-artifacts/translation"
#endif

// Each case loads one or more translation files by name and then reads texts back, either from a
// widget built after the load or straight from the translator. Every case loads its language
// itself, so the rows can run alone or in another order.
class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void toolkitTextsFollowTheLanguage_data();
    void toolkitTextsFollowTheLanguage();
    void englishTexts_data();
    void englishTexts();
    void fileDialog_data();
    void fileDialog();

private:
    // Both folders are deleted with their objects, so they are members: they have to last until
    // the final case has run.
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
    // The file loaded last decides the expected text. "CN.qm" followed by "EN.qm" must give
    // "Cancel", which shows that a switch back leaves no Chinese text behind.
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
    // The box is built after the last load, so its button looks up its text in that language and
    // no language-change event has to be delivered first.
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    QTEST(box.button(QDialogButtonBox::Cancel)->text(), "cancel");
}

void TestTranslation::englishTexts_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    // The count selects the plural form; -1 asks for a text without one.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("english");

    // The source texts are lookup keys and must match the program's strings letter for letter,
    // spelling included. Only the last column holds the wording a user should read.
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
    // The key ends in a capital A and a small L, the expected text in a capital A and a capital I.
    // They look alike in many fonts, so take care when editing either.
    QTest::newRow("AI") << "ContentWidget"
                        << "Interpret on-screen images or video content and uncover related insights with Al" << -1
                        << "Interpret on-screen images or video content and uncover related insights with AI";
    // A count of 1 takes the singular "item", while 2 and 0 take "items". The translator fills in
    // %n alone, so %1 and %2 stay in the result as they are.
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
    // translate() takes plain character pointers, so the encoded bytes are held in named variables
    // that outlive the call.
    const QByteArray c = context.toUtf8();
    const QByteArray s = source.toUtf8();
    QTEST(QCoreApplication::translate(c.constData(), s.constData(), nullptr, count), "english");
}

void TestTranslation::fileDialog_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("lookIn");
    QTest::newRow("cn") << "CN.qm" << QStringLiteral("取消") << QStringLiteral("查找范围：");
    QTest::newRow("en") << "EN.qm" << QStringLiteral("Cancel") << QStringLiteral("Look in:");
}

// The dialog the program opens to pick files, as the user sees it in each
// language; the picture is kept for a look.
void TestTranslation::fileDialog()
{
    QFETCH(QString, language);
    QVERIFY(Translation::load(language));
    QVERIFY(QDir().mkpath(QStringLiteral(QX_SHOT_DIR)));
    // The row's tag becomes part of the name, so the row "cn" writes filedialog-cn.png and the
    // languages don't overwrite each other.
    const QString shot = QStringLiteral(QX_SHOT_DIR "/filedialog-%1.png").arg(QTest::currentDataTag());
    // An old picture would satisfy the existence check at the end even if nothing was saved this
    // time.
    QFile::remove(shot);

    QString cancel;
    QString lookIn;
    // selectFiles() returns only after its modal dialog has closed, so the dialog has to be
    // examined and closed from a timer that fires inside the dialog's own event loop.
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        // The cast gives null both when no modal widget is up yet and when it is some other
        // widget; in either case the next tick, 50 ms later, tries again.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the wait, since a wait that handles events could otherwise let the next
        // tick enter this function a second time.
        poll.stop();
        QxTest::waitUntilPainted(dialog);
        dialog->grab().save(shot);
        // These children exist in Qt's own file dialog. If one isn't found, its string stays empty
        // and the comparison at the end fails.
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            cancel = buttons->button(QDialogButtonBox::Cancel)->text();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")))
            lookIn = label->text();
        // Closing without a choice lets selectFiles() return, and is why the list of files must be
        // empty afterwards.
        dialog->reject();
    });
    poll.start();
    QStringList files;
    QString folder = QDir::homePath();
    CommonFunc::selectFiles(files, folder, QStringLiteral("Quorlix"), QString());
    QVERIFY(files.isEmpty());
    // The checks stand here and not in the timer's function, where a failed one would leave just
    // that function and not the case.
    QVERIFY2(QFileInfo::exists(shot), qPrintable(shot));
    QTEST(cancel, "cancel");
    QTEST(lookIn, "lookIn");
}

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
