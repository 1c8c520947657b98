/*
 * Drives the download dialog the way a user would and checks which folder it offers, what it emits
 * and how it looks. Each test row gets a fresh dialog and a fresh log that records its close and
 * path signals in one list, so their order can be compared. Tests that choose a folder first start
 * a timer-driven helper, then click the folder button, and the helper answers the file dialog
 * while that click is still being handled. The folders involved are real ones on disk, created and
 * removed by the tests as each case needs.
 */
#include "core/commonfunc.h"
#include "tests/widgets/dialogtestutil.h"
#include "widgets/downloadwidget.h"
#include "widgets/vtoolbutton.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Expected sizes are written unscaled and passed through the application's own scaling, so the
// comparisons do not depend on one scale factor.
int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// Answers the next folder dialog with `folder`, or cancels it when `folder`
// is empty; remembers the dialog's title and the folder it opened at.
class FolderDialogAnswer : public QObject
{
public:
    // Create this before clicking the folder button. The file dialog keeps the click from
    // returning until it is closed, so only something already running on a timer can answer it.
    explicit FolderDialogAnswer(const QString& folder)
        : m_folder(folder)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The cast gives null while no modal window is open or when it is of another kind. The
            // timer then keeps running and looks again 10 ms later.
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before answering, so one helper answers one dialog.
            m_timer.stop();
            title = dialog->windowTitle();
            // Read before setDirectory() below, which would replace the folder the dialog opened
            // at.
            openedAt = dialog->directory().absolutePath();
            if (m_folder.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(m_folder);
            // QFileDialog declares accept() protected, so it is called by name through the
            // meta-object. Both objects live in the same thread, which makes this a direct call.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        m_timer.start(10);
    }

    // Both results stay empty until a dialog has been answered, so comparing them also proves that
    // one appeared.
    QString title;
    QString openedAt;

private:
    QString m_folder;
    QTimer m_timer;
};

} // namespace

class TestDownLoadWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void okGivesDownloadsFirst();
    void offersOnlyAFolderThatIsThere_data();
    void offersOnlyAFolderThatIsThere();
    void chooseFolder_data();
    void chooseFolder();
    void documents_data();
    void documents();
    void documentsWithoutConfiguration();
    void fieldIsReadOnly();
    void closingWays();
    void windowAndSizes();
    void onlyFolderButtonGlows();

private:
    // These helpers search by object name on each call instead of keeping pointers, so they still
    // work after a test has replaced m_dialog. They return null when no such child exists.
    QLineEdit* field() const { return m_dialog->findChild<QLineEdit*>(QStringLiteral("DownLoadPathLineEdit")); }
    VToolButton* folderButton() const
    {
        return m_dialog->findChild<VToolButton*>(QStringLiteral("DownLoadOpenButton"));
    }
    QPushButton* push(const char* name) const { return m_dialog->findChild<QPushButton*>(QLatin1String(name)); }
    QLabel* label(const char* name) const { return m_dialog->findChild<QLabel*>(QLatin1String(name)); }

    QTemporaryDir m_dir;
    // Gives the dialog a parent, which keeps it alive after closing; windowAndSizes() checks the
    // case without one.
    QWidget m_parent;
    DownLoadWidget* m_dialog = nullptr;
    DialogTest::SignalLog* m_log = nullptr;
};

void TestDownLoadWidget::initTestCase()
{
    QVERIFY(DialogTest::useInstallFolder(m_dir.filePath(QStringLiteral("install"))));
    // Several tests expect the dialog to offer the Downloads folder, which it does only while that
    // folder exists.
    QDir().mkpath(CommonFunc::getDownloadLocation());
}

void TestDownLoadWidget::init()
{
    // Runs before each data row, so a folder chosen in one dialog object is not carried over to
    // the next row.
    m_dialog = new DownLoadWidget(&m_parent);
    m_log = new DialogTest::SignalLog;
    m_log->watch(m_dialog, &DownLoadWidget::signalClose, QStringLiteral("close"));
    // A path is logged as "path " followed by the folder, in the same list as "close". The log is
    // the context object, so the connection ends when the log is deleted.
    connect(m_dialog, &DownLoadWidget::signalDownLoadPath, m_log,
            [this](const QString& path) { m_log->names << QStringLiteral("path ") + path; });
}

void TestDownLoadWidget::cleanup()
{
    // The dialog goes first, so the log is still there for anything emitted while it is being
    // destroyed.
    delete m_dialog;
    delete m_log;
}

void TestDownLoadWidget::okGivesDownloadsFirst()
{
    const QString downloads = CommonFunc::getDownloadLocation();
    QVERIFY(!downloads.isEmpty());
    QCOMPARE(field()->text(), downloads);
    m_dialog->show();
    QTest::mouseClick(push("DownLoadOKButton"), Qt::LeftButton);
    // The path has to be emitted before the close signal, and each exactly once.
    QCOMPARE(m_log->names, QStringList({"path " + downloads, "close"}));
    QVERIFY(!m_dialog->isVisible());
}

void TestDownLoadWidget::offersOnlyAFolderThatIsThere_data()
{
    QTest::addColumn<bool>("downloadsGone"); // else the folder chosen last is gone
    QTest::newRow("a new account without a Downloads folder") << true;
    QTest::newRow("the folder chosen last was removed") << false;
}

// The dialog never offers a folder that is not there: the desktop stands
// in for a missing Downloads folder, and the Downloads folder for a chosen
// one that went away before the next download.
void TestDownLoadWidget::offersOnlyAFolderThatIsThere()
{
    QFETCH(bool, downloadsGone);
    const QString downloads = CommonFunc::getDownloadLocation();
    const QString desktop = CommonFunc::getDesktopLocation();
    QVERIFY(QDir().mkpath(desktop));
    // Later tests need the Downloads folder again. The guard also runs when a failed check leaves
    // the function early.
    const auto restore = qScopeGuard([&downloads] { QDir().mkpath(downloads); });
    if (downloadsGone) {
        QVERIFY(QDir(downloads).removeRecursively());
        // The dialog from init() was built while Downloads still existed, so a new one is needed
        // to see the folder missing. It is not connected to m_log, which is why this test uses a
        // spy created after the replacement.
        delete m_dialog;
        m_dialog = new DownLoadWidget(&m_parent);
    } else {
        const QString stick = m_dir.filePath(QStringLiteral("stick"));
        QVERIFY(QDir().mkpath(stick));
        {
            // The inner scope ends the helper, and with it its timer, as soon as this one choice
            // has been made.
            FolderDialogAnswer answer(stick);
            QTest::mouseClick(folderButton(), Qt::LeftButton);
        }
        QCOMPARE(field()->text(), stick);
        // Removed after the field has taken it over but before the dialog is shown, so the dialog
        // has to notice the loss by the time it appears.
        QVERIFY(QDir(stick).removeRecursively());
    }
    const QString expected = downloadsGone ? desktop : downloads;
    QSignalSpy chosen(m_dialog, &DownLoadWidget::signalDownLoadPath);
    m_dialog->show();
    QCOMPARE(field()->text(), expected);
    QTest::mouseClick(push("DownLoadOKButton"), Qt::LeftButton);
    // value() returns an empty result when nothing was emitted, so a missing signal fails the
    // comparison instead of reading out of range.
    QCOMPARE(chosen.value(0).value(0).toString(), expected);
    QVERIFY(QFileInfo(expected).isDir());
}

void TestDownLoadWidget::chooseFolder_data()
{
    QTest::addColumn<QString>("choice"); // relative to the temporary folder; empty: cancel
    QTest::addColumn<bool>("changes");

    QTest::newRow("another folder") << "target" << true;
    QTest::newRow("cancelled") << QString() << false;
    // The dot is cleaned away in chooseFolder(), which leaves the start folder itself as the
    // target.
    QTest::newRow("the same folder") << "." << false;
    // On Linux a backslash belongs to the folder's name.
    QTest::newRow("backslash in a name") << "back\\slash" << true;
}

void TestDownLoadWidget::chooseFolder()
{
    QFETCH(QString, choice);
    QFETCH(bool, changes);

    // Start from a folder of the test's own, chosen through the dialog.
    const QString start = m_dir.filePath(QStringLiteral("start"));
    QDir().mkpath(start);
    {
        FolderDialogAnswer answer(start);
        QTest::mouseClick(folderButton(), Qt::LeftButton);
        QCOMPARE(answer.title, QStringLiteral("open"));
    }
    QCOMPARE(field()->text(), start);

    // An empty choice stays empty, which tells the helper to cancel. Otherwise the path is
    // cleaned: start plus "/." becomes start, while start plus "/target" stays as it is.
    const QString target = choice.isEmpty() ? QString() : QDir::cleanPath(start + QLatin1Char('/') + choice);
    if (!target.isEmpty())
        QVERIFY(QDir().mkpath(target));
    FolderDialogAnswer answer(target);
    QTest::mouseClick(folderButton(), Qt::LeftButton);
    // The file dialog must open at the folder the field shows, not at a fixed place.
    QCOMPARE(answer.openedAt, start);
    const QString expected = changes ? target : start;
    QCOMPARE(field()->text(), expected);

    // The folder stays offered for the next download from this window.
    m_dialog->show();
    m_dialog->close();
    // Preparing the same window for other documents must leave the chosen folder alone.
    m_dialog->SetPixAndText(QStringLiteral("next.pdf"), QStringLiteral("next.pdf"));
    m_dialog->show();
    QCOMPARE(field()->text(), expected);
    QTest::mouseClick(push("DownLoadOKButton"), Qt::LeftButton);
    // The first entry is the "close" from closing the window above, so mid(1) leaves just what the
    // OK button caused.
    QCOMPARE(m_log->names.mid(1), QStringList({"path " + expected, "close"}));
}

void TestDownLoadWidget::documents_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("names");

    QStringList many;
    // Forty names joined by semicolons come to 949 characters, which forces the text to be
    // shortened.
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("quarterly report %1.pdf").arg(i);
    QTest::newRow("one name") << "report.pdf" << "report.pdf";
    QTest::newRow("long list") << "quarterly report 0.pdf" << many.join(QLatin1Char(';'));
    QTest::newRow("chinese names") << "合同.docx" << QStringLiteral("合同.docx;发票.xlsx;").repeated(12);
    // A single name of 20008 characters without a separator, with a file type that has no icon of
    // its own to rely on.
    QTest::newRow("one huge name") << "x.unknown" << QString(20000, QLatin1Char('x')) + QStringLiteral(".unknown");
    // Even without a name an icon is expected, because the icon checks in documents() apply to
    // each row.
    QTest::newRow("empty") << QString() << QString();
}

void TestDownLoadWidget::documents()
{
    QFETCH(QString, fileName);
    QFETCH(QString, names);

    m_dialog->SetPixAndText(fileName, names);
    QLabel* namesLabel = label("DownLoadNameLabel");
    const int width = s(Helper::ReadUIConfIni(QStringLiteral("DownLoadNameLabel"), QStringLiteral("width")).toInt());
    const int height =
        s(Helper::ReadUIConfIni(QStringLiteral("DownLoadNameLabel"), QStringLiteral("height")).toInt());
    QVERIFY(width > 0 && height > 0);
    const QFontMetrics metrics(namesLabel->font());
    // The configured width is only the limit for shortening. The expected text is worked out with
    // the label's own font, so it matches whatever font is in use.
    const QString shown = metrics.elidedText(names, Qt::ElideMiddle, width);
    QCOMPARE(namesLabel->text(), shown);
    // The label shrinks to the text it shows instead of keeping the configured width. For the
    // empty row that makes it zero wide.
    QCOMPARE(namesLabel->size(), QSize(metrics.horizontalAdvance(shown), height));
    QCOMPARE(namesLabel->font().pixelSize(), s(16));
    if (metrics.horizontalAdvance(names) > width) {
        QVERIFY(shown.contains(QChar(0x2026)));
        // What stands before the ellipsis must begin the full list, and what stands after it must
        // end the list. A text such as "quar…pdf" is split into "quar" and "pdf" for this.
        QVERIFY(names.startsWith(shown.section(QChar(0x2026), 0, 0)));
        QVERIFY(names.endsWith(shown.section(QChar(0x2026), 1)));
    }

    // The type icon fits the configured box.
    const QSize box(s(Helper::ReadUIConfIni(QStringLiteral("DownLoadIconLabel"), QStringLiteral("width")).toInt()),
                    s(Helper::ReadUIConfIni(QStringLiteral("DownLoadIconLabel"), QStringLiteral("height")).toInt()));
    const QPixmap icon = label("DownLoadIconLabel")->pixmap(Qt::ReturnByValue);
    QVERIFY(!icon.isNull());
    QVERIFY(icon.width() <= box.width() && icon.height() <= box.height());
    // At least one side has to fill the box, so the icon is scaled up as far as its proportions
    // allow. In a box of 42 by 42, an icon of 42 by 30 passes and one of 30 by 30 does not.
    QVERIFY(icon.width() == box.width() || icon.height() == box.height());
}

void TestDownLoadWidget::documentsWithoutConfiguration()
{
    // A box the configuration no longer gives shows nothing, without harm.
    const QString group = QStringLiteral("DownLoadIconLabel");
    const QString names = QStringLiteral("DownLoadNameLabel");
    // Both values are kept so that they can be written back at the end, since the configuration
    // outlives this test.
    const QString iconWidth = Helper::ReadUIConfIni(group, QStringLiteral("width"));
    const QString namesWidth = Helper::ReadUIConfIni(names, QStringLiteral("width"));
    // Two kinds of unusable width are tried, a word for the icon and an empty value for the names.
    // QString::toInt() gives 0 for either.
    QVERIFY(Helper::WriteUIConfIni(group, QStringLiteral("width"), QStringLiteral("none")));
    QVERIFY(Helper::WriteUIConfIni(names, QStringLiteral("width"), QString()));

    m_dialog->SetPixAndText(QStringLiteral("a.pdf"), QStringLiteral("a.pdf;b.pdf"));
    QVERIFY(label("DownLoadIconLabel")->pixmap(Qt::ReturnByValue).isNull());
    // With no room at all, shortening may leave at most the ellipsis itself.
    QVERIFY(label("DownLoadNameLabel")->width() <= label("DownLoadNameLabel")->fontMetrics().horizontalAdvance(
                QChar(0x2026)));

    Helper::WriteUIConfIni(group, QStringLiteral("width"), iconWidth);
    Helper::WriteUIConfIni(names, QStringLiteral("width"), namesWidth);
}

void TestDownLoadWidget::fieldIsReadOnly()
{
    m_dialog->show();
    const QString before = field()->text();
    field()->setFocus();
    QTest::keyClicks(field(), QStringLiteral("/elsewhere"));
    // Typing tests insertion and Backspace tests deletion, since a field could block one and still
    // allow the other.
    QTest::keyClick(field(), Qt::Key_Backspace);
    QCOMPARE(field()->text(), before);
}

void TestDownLoadWidget::closingWays()
{
    m_dialog->show();
    QTest::mouseClick(m_dialog->findChild<VToolButton*>(QStringLiteral("DownLoadCloseButton")), Qt::LeftButton);
    m_dialog->show();
    QTest::mouseClick(push("DownLoadCancelButton"), Qt::LeftButton);
    // The list holds two closes and no path, so neither button may hand out a folder. The second
    // show() also proves that the dialog can be used again after closing.
    QCOMPARE(m_log->names, QStringList({"close", "close"}));
    QVERIFY(!m_dialog->isVisible());
}

void TestDownLoadWidget::windowAndSizes()
{
    QCOMPARE(m_dialog->objectName(), QStringLiteral("DownLoadWidget"));
    QVERIFY(m_dialog->isWindow());
    QVERIFY(m_dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(m_dialog->windowType(), Qt::Dialog);
    // The window manager has to stay in charge of the dialog, although it has no frame.
    QVERIFY(!m_dialog->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    // Blocks the parent window but leaves other windows of the application usable.
    QCOMPARE(m_dialog->windowModality(), Qt::WindowModal);
    QVERIFY(m_dialog->testAttribute(Qt::WA_TranslucentBackground));
    // A dialog with a parent must survive closing, because chooseFolder() shows the same object
    // again afterwards.
    QVERIFY(!m_dialog->testAttribute(Qt::WA_DeleteOnClose));

    QCOMPARE(m_dialog->size(), QSize(s(540), s(268)));
    QCOMPARE(field()->size(), QSize(s(410), s(38)));
    QCOMPARE(folderButton()->size(), QSize(s(83), s(38)));
    QCOMPARE(push("DownLoadCancelButton")->size(), QSize(s(160), s(40)));
    QCOMPARE(push("DownLoadOKButton")->size(), QSize(s(160), s(40)));
    QCOMPARE(label("DownLoadIconLabel")->size(), QSize(s(42), s(42)));
    QVERIFY(!folderButton()->icon().isNull());
    QVERIFY(!m_dialog->findChild<VToolButton*>(QStringLiteral("DownLoadCloseButton"))->icon().isNull());

    // Without a parent nobody else would ever delete it.
    QPointer<DownLoadWidget> alone = new DownLoadWidget(nullptr);
    QVERIFY(alone->testAttribute(Qt::WA_DeleteOnClose));
    alone->show();
    alone->close();
    // Deletion on close is deferred to the event loop, so the check keeps processing events until
    // it has happened.
    QTRY_VERIFY(alone.isNull());
}

void TestDownLoadWidget::onlyFolderButtonGlows()
{
    // The field and the cancel button serve as counterexamples, so a glow applied to the whole
    // dialog would fail here.
    DialogTest::checkGlow(folderButton(), true);
    DialogTest::checkGlow(field(), false);
    DialogTest::checkGlow(push("DownLoadCancelButton"), false);
}

// Supplies main(); the moc output below belongs to the test class defined in this source file.
QTEST_MAIN(TestDownLoadWidget)
#include "tst_downloadwidget.moc"
