/*
 * Checks how the application's style sheet is put together and set: the text of the rule file up
 * to its first NUL, followed by built-in rules for tooltips, font size and font family.
 * builtInRules() composes that tail for comparison, and the results are compared character by
 * character. The cases share one install folder and depend on their order: initQssMissingFile()
 * deletes the rule file, and initQssWithStagedFont() writes it anew and adds fonts, after which
 * the default family no longer applies.
 */
#include "core/commonfunc.h"
#include "core/helper.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString defaultFamily = QStringLiteral("Source Han Sans CN Regular");

QString builtInRules(const QString& family)
{
    // The global font never goes below 15 px, whatever the screen.
    const int scaled = CommonFunc::sizeScale(15);
    // On a screen with scale 0.75 the scaled value falls below 15 and 15 is used; with scale 2 it
    // would be 30.
    const int size = scaled > 15 ? scaled : 15;
    // One arg() call fills both size markers. The family has a template of its own, so its %1 is
    // not taken by the size.
    return QStringLiteral("QToolTip{border:1px solid rgb(118, 118, 118);background-color: #ffffff; "
                          "color:#484848; font-size:%1px;}* {font-size:%1px}")
               .arg(size)
        + QStringLiteral(" * { font-family: '%1'; }").arg(family);
}

// Records what each message box looked like when it appeared; the closer
// may dismiss it before a timer of ours could look.
class BoxWatcher : public QObject
{
public:
    // Installed on the application object, the filter sees the events of every widget, including
    // boxes created deep inside Helper.
    BoxWatcher() { qApp->installEventFilter(this); }
    ~BoxWatcher() override { qApp->removeEventFilter(this); }

    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                // Gives one line per box: title, text, button set, default button and whether it
                // has a parent, as in the "warning|open failed|...|none" expected below.
                seen << QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(box->windowTitle(), box->text())
                            .arg(int(box->standardButtons()))
                            .arg(int(box->standardButton(box->defaultButton())))
                            .arg(box->parentWidget() ? QStringLiteral("parent") : QStringLiteral("none"));
            }
        }
        // False passes the event on, so watching does not change how the box behaves.
        return false;
    }
};

} // namespace

class TestStyleSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buildStyleSheet_data();
    void buildStyleSheet();
    void offscreenFontSizeStaysAtMinimum();
    void initQssSetsSheet();
    void initQssMissingFile();
    void initQssWithStagedFont();

private:
    QTemporaryDir m_install;
    QString qssPath() const { return m_install.filePath(QStringLiteral("configuration/QuorlixUI.qss")); }
};

void TestStyleSheet::initTestCase()
{
    QVERIFY(m_install.isValid());
    QxTest::makeInstallFolder(m_install.path());
    QVERIFY(QFile::exists(qssPath()));
}

void TestStyleSheet::buildStyleSheet_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileText");

    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("plain rules") << QByteArray("QWidget{color:red;}\n") << QStringLiteral("QWidget{color:red;}\n");
    // The explicit length 7 matters: without it QByteArray would stop at the NUL and the row would
    // test plain "a{}".
    QTest::newRow("NUL in the middle") << QByteArray("a{}\0b{}", 7) << QStringLiteral("a{}");
    QTest::newRow("NUL first") << QByteArray("\0a{}", 4) << QString();
    // The two bytes c3 a9 become two characters, U+00C3 and U+00A9, not the single letter they
    // encode in UTF-8.
    QTest::newRow("UTF-8 read byte by byte") << QByteArray("/* \xc3\xa9 */")
                                             << QStringLiteral("/* \u00c3\u00a9 */");
}

void TestStyleSheet::buildStyleSheet()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileText);
    // No font file in this install folder: the default family is named.
    QCOMPARE(Helper::buildStyleSheet(bytes), fileText + builtInRules(defaultFamily));
}

void TestStyleSheet::offscreenFontSizeStaysAtMinimum()
{
    // The offscreen screen scales everything by 0.75, except this size.
    QVERIFY(CommonFunc::sizeScale(15) < 15);
    QVERIFY(Helper::buildStyleSheet(QByteArray()).contains(QStringLiteral("* {font-size:15px}")));
}

void TestStyleSheet::initQssSetsSheet()
{
    const QByteArray rules("QPushButton{color:#123456;}");
    QVERIFY(QxTest::writeFile(qssPath(), rules));
    // Cleared first, so the sheet found afterwards must come from InitQSS().
    qApp->setStyleSheet(QString());

    // Has to exist before InitQSS(): a modal box would otherwise block the test. On success no box
    // may appear, so its list stays empty.
    QxTest::ModalCloser closer;
    QVERIFY(Helper::InitQSS());
    QCOMPARE(qApp->styleSheet(), QString::fromLatin1(rules) + builtInRules(defaultFamily));
    QCOMPARE(closer.texts(), QStringList());
}

void TestStyleSheet::initQssMissingFile()
{
    QVERIFY(QFile::remove(qssPath()));
    const QString before = QStringLiteral("QLabel{color:#654321;}");
    // A recognisable sheet, to show at the end that a failed load leaves the current one in place.
    qApp->setStyleSheet(before);

    BoxWatcher watcher;
    QxTest::ModalCloser closer;
    QCOMPARE(Helper::InitQSS(), false);
    QCOMPARE(closer.texts(), QStringList{QStringLiteral("open failed")});
    const QString buttons = QString::number(int(QMessageBox::Yes | QMessageBox::No));
    const QString yes = QString::number(int(QMessageBox::Yes));
    QCOMPARE(watcher.seen, QStringList{QStringLiteral("warning|open failed|") + buttons + "|" + yes + "|none"});
    QCOMPARE(qApp->styleSheet(), before);
}

void TestStyleSheet::initQssWithStagedFont()
{
    const QString fontsFrom = QxTest::stageDir() + QStringLiteral("/fonts");
    const QString fontsTo = m_install.filePath(QStringLiteral("fonts"));
    QVERIFY(QDir().mkpath(fontsTo));
    QDirIterator it(fontsFrom, QDir::Files);
    while (it.hasNext()) {
        it.next();
        QVERIFY(QFile::copy(it.filePath(), fontsTo + QLatin1Char('/') + it.fileName()));
    }
    QVERIFY(QFile::exists(fontsTo + QStringLiteral("/SourceHanSansCN-Regular.ttf")));
    // With an empty rule file the whole sheet is the built-in part, so the comparison below is
    // about the font family alone.
    QVERIFY(QxTest::writeFile(qssPath(), QByteArray()));

    QVERIFY(Helper::InitQSS());
    QCOMPARE(qApp->styleSheet(), builtInRules(QStringLiteral("Noto Sans CJK SC")));
}

QTEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
