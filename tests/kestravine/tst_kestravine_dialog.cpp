/*
 * Drives the source dialog and the scanner window as a user would and checks what they show, which
 * signals the model gives and which files are left. Each test row starts with a new fake scanner
 * and an empty page folder from init(). The test scripts the fake's devices, opens the dialog with
 * openDialog(), often goes on through selectFirst(), and then waits up to 30 seconds with the
 * event loop running. The open dialog is kept in m_dialog and deleted by cleanup(), so a test that
 * deletes it earlier has to set the pointer to null.
 */
#include "kestravine/helper.h"
#include "kestravine/lhsaneimagemodel.h"
#include "kestravine/scannerloadwidget.h"
#include "kestravine/scannerwindow.h"
#include "tests/kestravine/kestravinefixtures.h"
#include "tests/support/testsupport.h"

#include "core/commonfunc.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The source dialog and the scanner window over a scripted backend: the
// list and its selection, the checks before a scan, the scan flow from
// Select to the dialog closing, errors shown to the user, and the language.
class TestKestravineDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noScannerAsksToSelect();
    void selectionFollowsTheName();
    void unusableFolderIsRefused_data();
    void unusableFolderIsRefused();
    void feederScanEndsTheDialog();
    void cancelInTheWindowEndsTheDialog();
    void errorsAreShownThenEndTheScan_data();
    void errorsAreShownThenEndTheScan();
    void closingTheDialogClosesTheSession();
    void scannerWindowBelongsToTheDialog_data();
    void scannerWindowBelongsToTheDialog();
    void language_data();
    void language();

private:
    // A dialog over the fake, loaded; null when loading failed.
    ScannerLoadWidget* openDialog(const QString& path, const QString& language = QStringLiteral("EN"));
    // Presses Select on whatever row the dialog made current by itself; null when no device or no
    // window came, or Scan stayed disabled.
    ScannerWindow* selectFirst(ScannerLoadWidget* dialog);
    static FakeSane::Device device(const char* name, const char* model);

    QTemporaryDir m_install;
    // Shared with the models that init()'s factory makes, so it lives as long as either side needs
    // it.
    std::shared_ptr<FakeSane> m_fake;
    // A pointer because each row gets a folder of its own, created in init() and removed in
    // cleanup().
    QTemporaryDir* m_folder = nullptr;
    ScannerLoadWidget* m_dialog = nullptr;
};

// Sets only name and model, so the vendor stays "Acme": device("f:b", "Beta") is listed as "Acme
// Beta".
FakeSane::Device TestKestravineDialog::device(const char* name, const char* model)
{
    FakeSane::Device d;
    d.name = name;
    d.model = model;
    return d;
}

void TestKestravineDialog::initTestCase()
{
    QVERIFY(m_install.isValid());
    QxTest::makeInstallFolder(m_install.path());
    for (const char* qm : {"CN.qm", "EN.qm"}) {
        // QFile::copy() does not overwrite, so this fails both when the staged file is missing and
        // when the install folder already has one of that name.
        const QString from = QxTest::stageDir() + QStringLiteral("/Kestravine/") + QLatin1String(qm);
        QVERIFY2(QFile::copy(from, m_install.filePath(QLatin1String(qm))), qPrintable(from));
    }
    QVERIFY(Helper::InitConf());
}

// Qt Test calls this before every data row, not just once for each test function, so no row sees
// another's devices or pages.
void TestKestravineDialog::init()
{
    m_fake = std::make_shared<FakeSane>();
    // The lambda captures this copy rather than the test object, so every model it makes is tied
    // to this row's fake.
    auto fake = m_fake;
    ScannerLoadWidget::setModelFactory([fake]() {
        LhSaneImageModel::Timeouts t;
        t.firstDeviceMs = 3000;
        t.pollMs = 50;
        t.retryDelayMs = 10;
        t.endMs = 1000;
        return new LhSaneImageModel(fake, t);
    });
    // The space and the dot in the name take such a path through the whole flow; the X's become
    // random characters.
    m_folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/My Scans.dlg-XXXXXX"));
    QVERIFY(m_folder->isValid());
}

void TestKestravineDialog::cleanup()
{
    // Comes first so that a call still hanging in the fake returns before the dialog is torn down.
    // The folder goes after the dialog, when the dialog no longer needs it. All of this runs after
    // a failed check too.
    m_fake->release();
    // Null when the test deleted the dialog itself, and deleting null does nothing.
    delete m_dialog;
    m_dialog = nullptr;
    ScannerLoadWidget::setModelFactory({});
    delete m_folder;
    m_folder = nullptr;
    // The dialog's deferred clean-up runs here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The call before this delivers only deferred deletions; this one delivers whatever else is
    // queued, before the next row begins.
    QCoreApplication::processEvents();
}

ScannerLoadWidget* TestKestravineDialog::openDialog(const QString& path, const QString& language)
{
    // Stored before anything can fail, so cleanup() deletes the dialog even when this returns
    // null.
    m_dialog = new ScannerLoadWidget(nullptr);
    m_dialog->setParam(path, language);
    m_dialog->show();
    // The window manager appears only once loading is done, so it serves as the sign to go on. The
    // path is not checked here: tests with an unusable folder get past this point.
    if (!QTest::qWaitFor([this]() { return m_dialog->windowManager() != nullptr; }, 30000))
        return nullptr;
    return m_dialog;
}

ScannerWindow* TestKestravineDialog::selectFirst(ScannerLoadWidget* dialog)
{
    if (!QTest::qWaitFor([dialog]() { return dialog->sourceList()->count() > 0; }, 30000))
        return nullptr;
    dialog->btn_Selected_Clicked();
    ScannerWindow* window = dialog->windowManager()->window();
    if (!window)
        return nullptr;
    QSignalSpy shown(window, &ScannerWindow::capabilitiesShown);
    // The settings may have been shown already, and waiting for another signal would then use up
    // the whole 30 seconds. An enabled Scan button tells that case apart.
    if (!window->findChild<QPushButton*>(QStringLiteral("ScannerWindowScanButton"))->isEnabled() && !shown.wait(30000))
        return nullptr;
    return window;
}

void TestKestravineDialog::noScannerAsksToSelect()
{
    ScannerLoadWidget* dialog = openDialog(m_folder->path());
    QVERIFY(dialog);
    QCOMPARE(dialog->sourceList()->count(), 0);
    // Has to exist before the click: the message box is modal, and btn_Selected_Clicked() does not
    // return until it is closed.
    QxTest::ModalCloser closer;
    dialog->btn_Selected_Clicked();
    QCOMPARE(closer.texts(), QStringList({"Please select a scanner."}));
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->windowManager()->window());
}

void TestKestravineDialog::selectionFollowsTheName()
{
    m_fake->setDevices({device("f:a", "Alpha"), device("f:b", "Beta")});
    ScannerLoadWidget* dialog = openDialog(m_folder->path());
    QVERIFY(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->sourceList()->count(), 2, 30000);
    QCOMPARE(dialog->sourceList()->currentRow(), 0);
    dialog->sourceList()->setCurrentRow(1);
    // The cast holds because init()'s factory makes this type; currentDeviceName() is checked
    // beside the list so that the two cannot drift apart.
    auto* model = dynamic_cast<LhSaneImageModel*>(dialog->model());
    QCOMPARE(model->currentDeviceName(), QStringLiteral("Acme Beta"));

    // A new scanner ahead of it: the selection stays on Beta.
    m_fake->setDevices({device("f:c", "Gamma"), device("f:a", "Alpha"), device("f:b", "Beta")});
    // Beta moves from row 1 to row 2 here. A selection kept by row number would end up on Alpha,
    // which is now in row 1.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->sourceList()->count(), 3, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->sourceList()->currentItem()->text(), QStringLiteral("Acme Beta"), 30000);
    QCOMPARE(model->currentDeviceName(), QStringLiteral("Acme Beta"));

    // Beta goes away: the first row is taken.
    m_fake->setDevices({device("f:c", "Gamma"), device("f:a", "Alpha")});
    // Beta was in row 2 and only rows 0 and 1 remain, so the old row number has nothing to point
    // to.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->sourceList()->count(), 2, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->sourceList()->currentRow(), 0, 30000);
    QCOMPARE(model->currentIndex(), 0);
}

void TestKestravineDialog::unusableFolderIsRefused_data()
{
    // A kind and not a path, since Qt Test calls the data function before init(), when the row's
    // folder does not exist yet.
    QTest::addColumn<QString>("kind");
    QTest::newRow("no path") << "empty";
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("a file in its place") << "file";
}

void TestKestravineDialog::unusableFolderIsRefused()
{
    QFETCH(QString, kind);
    QString path;
    if (kind == QLatin1String("missing"))
        path = m_folder->filePath(QStringLiteral("gone/deeper"));
    if (kind == QLatin1String("file")) {
        path = m_folder->filePath(QStringLiteral("plain.txt"));
        QVERIFY(QxTest::writeFile(path, "text"));
    }
    m_fake->setDevices({device("f:a", "Alpha")});
    ScannerLoadWidget* dialog = openDialog(path);
    QVERIFY(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->sourceList()->count(), 1, 30000);
    QxTest::ModalCloser closer;
    dialog->btn_Selected_Clicked();
    QCOMPARE(closer.texts().size(), 1);
    // The message has to name the folder that was refused; with an empty path there is nothing to
    // name, so fixed words are looked for.
    QVERIFY(closer.texts().first().contains(kind == QLatin1String("empty") ? QStringLiteral("No folder") : path));
    QVERIFY(!dialog->windowManager()->window());
    // The folder is checked before the scanner is touched: no device was ever opened.
    QCOMPARE(m_fake->openCount(), 0);
    // Looks for "gone", the upper of the two missing levels, so a folder created only in part is
    // noticed too.
    QVERIFY(!QFileInfo::exists(m_folder->filePath(QStringLiteral("gone"))));
}

void TestKestravineDialog::feederScanEndsTheDialog()
{
    FakeSane::Device feeder = device("f:adf", "Feeder");
    feeder.feederPages = 3;
    m_fake->setDevices({feeder});
    ScannerLoadWidget* dialog = openDialog(m_folder->path());
    QVERIFY(dialog);
    auto* model = dynamic_cast<LhSaneImageModel*>(dialog->model());
    QStringList events;
    connect(model, &LhSaneImageModel::signal_scanImageUploaded, this, [&](const QString& p) {
        // The page must already be a finished file when its signal arrives. A failed check leaves
        // only this lambda, so "page" is then missing from events as well.
        QVERIFY(QFileInfo(p).isFile());
        events << QStringLiteral("page");
    });
    connect(model, &LhSaneImageModel::scanNativeComplete, this, [&](const QStringList& paths) {
        events << QStringLiteral("complete %1").arg(paths.size());
    });
    ScannerWindow* window = selectFirst(dialog);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Scan with Acme Feeder"));
    auto* source = window->findChild<QComboBox*>(QStringLiteral("ScannerWindowSource"));
    QCOMPARE(source->count(), 2);
    // Looks up the backend's own value, which does not depend on the language of the visible text.
    source->setCurrentIndex(source->findData(QStringLiteral("ADF")));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ScannerWindowScanButton")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 30000);
    // The dialog has closed by now, so the list is final: one signal for each page, then a single
    // completion carrying all three paths.
    QCOMPARE(events, QStringList({"page", "page", "page", "complete 3"}));
    QCOMPARE(pageFiles(m_folder->path()).size(), 3);
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
}

void TestKestravineDialog::cancelInTheWindowEndsTheDialog()
{
    m_fake->setDevices({device("f:a", "Alpha")});
    ScannerLoadWidget* dialog = openDialog(m_folder->path());
    QVERIFY(dialog);
    auto* model = dynamic_cast<LhSaneImageModel*>(dialog->model());
    QSignalSpy cancelled(model, &LhSaneImageModel::scanNativeCancelled);
    ScannerWindow* window = selectFirst(dialog);
    QVERIFY(window);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ScannerWindowCancelButton")), Qt::LeftButton);
    // wait() counts only signals that come after it starts, so the cancellation has to arrive
    // through the event loop and not during the click.
    QVERIFY(cancelled.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 30000);
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
}

void TestKestravineDialog::errorsAreShownThenEndTheScan_data()
{
    QTest::addColumn<int>("jamAfter");
    QTest::addColumn<int>("openStatus");
    QTest::addColumn<bool>("endless");   // a page of unknown length that never ends
    QTest::addColumn<int>("vanishAfter"); // bytes into the first page
    QTest::addColumn<bool>("hangInCancel");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("pages");
    // An int, because the value streamed into a row must have exactly the column's type and the
    // enum would not match.
    const int good = SANE_STATUS_GOOD;
    // With no page kept the scan has to end as cancelled, so complete is false; the rows that keep
    // two pages end as completed.
    QTest::newRow("jam on the first page") << 0 << good << false << -1 << false << "The document feeder jammed."
                                           << false << 0;
    QTest::newRow("jam after two pages") << 2 << good << false << -1 << false << "The document feeder jammed."
                                         << true << 2;
    QTest::newRow("jam after two pages, the cancel hangs")
        << 2 << good << false << -1 << true << "The document feeder jammed." << true << 2;
    QTest::newRow("jam on the first page, the cancel hangs")
        << 0 << good << false << -1 << true << "The document feeder jammed." << false << 0;
    QTest::newRow("busy scanner") << -1 << int(SANE_STATUS_DEVICE_BUSY) << false << -1 << false
                                  << "The scanner is busy." << false << 0;
    QTest::newRow("a page that never ends")
        << -1 << good << true << -1 << false
        << "The scanner sent a page longer than 65500 lines without ending it; the scan was stopped." << false << 0;
    // A 40 x 30 page in 8-bit colour has 40 * 3 = 120 bytes a line and 3600 in all, so 1500 bytes
    // end in the middle of the thirteenth line.
    QTest::newRow("scanner gone mid-page") << -1 << good << false << 1500 << false
                                           << "The scanner reported an input/output error." << false << 0;
}

void TestKestravineDialog::errorsAreShownThenEndTheScan()
{
    QFETCH(int, jamAfter);
    QFETCH(int, openStatus);
    QFETCH(bool, endless);
    QFETCH(int, vanishAfter);
    QFETCH(bool, hangInCancel);
    QFETCH(QString, message);
    QFETCH(bool, complete);
    QFETCH(int, pages);
    FakeSane::Device d = device("f:err", "Err");
    // More pages than any row expects, so the feeder cannot run empty first: with jamAfter 2, two
    // pages are good and the third fails.
    d.feederPages = 5;
    d.jamAfter = jamAfter;
    d.endlessPage = endless;
    d.vanishAfter = vanishAfter;
    d.hangInCancel = hangInCancel;
    m_fake->setDevices({d});
    ScannerLoadWidget* dialog = openDialog(m_folder->path());
    QVERIFY(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->sourceList()->count(), 1, 30000);
    // The busy state starts once the list is up: the window then cannot
    // read the settings and still lets the user try.
    d.openStatus = SANE_Status(openStatus);
    m_fake->setDevices({d});
    auto* model = dynamic_cast<LhSaneImageModel*>(dialog->model());
    QSignalSpy completed(model, &LhSaneImageModel::scanNativeComplete);
    QSignalSpy cancelled(model, &LhSaneImageModel::scanNativeCancelled);
    dialog->btn_Selected_Clicked();
    ScannerWindow* window = dialog->windowManager()->window();
    QVERIFY(window);
    auto* scan = window->findChild<QPushButton*>(QStringLiteral("ScannerWindowScanButton"));
    QTRY_VERIFY_WITH_TIMEOUT(scan->isEnabled(), 30000);
    if (openStatus != SANE_STATUS_GOOD) {
        // Settings unknown: Scan still tries with the scanner's own.
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("ScannerWindowStatus"))->text().contains(QStringLiteral("could not be opened")));
    } else {
        // The feeder has to be chosen for the jam rows to make sense. The busy row skips this, as
        // its settings could not be read.
        auto* source = window->findChild<QComboBox*>(QStringLiteral("ScannerWindowSource"));
        source->setCurrentIndex(source->findData(QStringLiteral("ADF")));
    }
    QxTest::ModalCloser closer;
    scan->click();
    // Waits for either ending and accepts only one in total; a scan reported both as completed and
    // as cancelled makes 2 and fails.
    QTRY_COMPARE_WITH_TIMEOUT(completed.size() + cancelled.size(), 1, 30000);
    // Compared without waiting, so the message must have been shown and closed before the end was
    // signalled, and shown only once.
    QCOMPARE(closer.texts(), QStringList({message}));
    QCOMPARE(completed.size(), complete ? 1 : 0);
    QCOMPARE(pageFiles(m_folder->path()).size(), pages);
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 30000);
}

void TestKestravineDialog::closingTheDialogClosesTheSession()
{
    FakeSane::Device slow = device("f:slow", "Slow");
    slow.hangInRead = true;
    m_fake->setDevices({slow});
    ScannerLoadWidget* dialog = openDialog(m_folder->path());
    QVERIFY(dialog);
    ScannerWindow* window = selectFirst(dialog);
    QVERIFY(window);
    window->findChild<QPushButton*>(QStringLiteral("ScannerWindowScanButton"))->click();
    // Without an open handle at this point, the zero checked after the deletion would prove
    // nothing.
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->openHandles(), 1, 30000);
    dialog->btn_Cancel_Clicked();
    QVERIFY(!dialog->isVisible());
    delete m_dialog; // the teardown ends the scanner session at once
    m_dialog = nullptr;
    // Checked at once, and release() has not been called yet: the teardown itself has to end the
    // hanging read and close the device before the destructor returns.
    QCOMPARE(m_fake->openHandles(), 0);
    QVERIFY(pageFiles(m_folder->path()).isEmpty());
    QVERIFY(partialFiles(m_folder->path()).isEmpty());
}

void TestKestravineDialog::scannerWindowBelongsToTheDialog_data()
{
    QTest::addColumn<bool>("otherWindowActive");
    QTest::newRow("no window active") << false;
    QTest::newRow("another window active") << true;
}

// Whichever window is active when "Select" is pressed, the scanner window is
// the dialog's: closing the dialog leaves no window of the program's own
// that would keep it running, and the scanner window goes with the dialog.
void TestKestravineDialog::scannerWindowBelongsToTheDialog()
{
    QFETCH(bool, otherWindowActive);
    m_fake->setDevices({device("f:a", "Alpha")});
    ScannerLoadWidget* dialog = openDialog(m_folder->path());
    QVERIFY(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->sourceList()->count(), 1, 30000);
    QWidget other;
    if (otherWindowActive) {
        other.show();
        QApplication::setActiveWindow(&other);
        // The window system may report the activation later, so this waits; clearing the active
        // window in the other branch is checked at once.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &other, 30000);
    } else {
        QApplication::setActiveWindow(nullptr);
        QCOMPARE(QApplication::activeWindow(), nullptr);
    }
    dialog->btn_Selected_Clicked();
    // A QPointer turns null when its object is deleted, which lets the last check ask whether the
    // window went with the dialog.
    const QPointer<ScannerWindow> window = dialog->windowManager()->window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->parentWidget(), dialog);

    dialog->btn_Cancel_Clicked();
    // What decides whether closing a window ends the program: a visible
    // window without a parent that quits on close.
    QVERIFY(window->parentWidget() || !window->isVisible() || !window->testAttribute(Qt::WA_QuitOnClose));
    delete m_dialog;
    m_dialog = nullptr;
    QVERIFY(!window);
}

void TestKestravineDialog::language_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stored");
    QTest::newRow("CN") << "CN" << QString::fromUtf8("选择扫描仪来源") << "CN.qm";
    QTest::newRow("EN") << "EN" << "Select Scanner Source" << "EN.qm";
    QTest::newRow("cn in lower case is not CN") << "cn" << "Select Scanner Source" << "EN.qm";
    QTest::newRow("empty") << "" << "Select Scanner Source" << "EN.qm";
}

void TestKestravineDialog::language()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, stored);
    // The setting outlives a row. Emptied first, it cannot pass on a value left by an earlier row,
    // such as "EN.qm" from "EN" to the lower-case row.
    Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), QString());
    m_fake->setDevices({device("f:a", "Alpha")});
    ScannerLoadWidget* dialog = openDialog(m_folder->path(), language);
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("ScannerTitleLabel"))->text(), title);
    QCOMPARE(Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language")), stored);
    // Deleted before the translation is looked up: translate() gives back the source text only
    // when no installed translator knows it, so a Chinese one left behind would show.
    delete m_dialog;
    m_dialog = nullptr;
    // The next dialog starts from the source texts again.
    QCOMPARE(QCoreApplication::translate("ScannerLoadWidget", "Select Scanner Source"),
             QStringLiteral("Select Scanner Source"));
}

// Creates a QApplication, which widgets need; the guiless variant would give only a
// QCoreApplication.
QTEST_MAIN(TestKestravineDialog)
#include "tst_kestravine_dialog.moc"
