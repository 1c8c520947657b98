// Commands done in one client's file pane reach a second client through the
// cloud: a rename, a move to the recycle bin and a new folder, made with the
// mouse and keys in the pane on a 1920x1080 X server, pushed by the next
// round of the first client and pulled by a round of the second, against the
// local stand-in. Afterwards both databases show the same library and the
// first client's disk matches its records.
#include "core/helper.h"
#include "core/nethelper.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/fileviews.h"
#include "filebrowser/filewidget.h"
#include "sync/fileitemrole.h"
#include "tests/filebrowser/panedriver.h"
#include "tests/support/localcloud.h"
#include "tests/support/testsupport.h"
#include "tests/sync/rounddriver.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QtTest>

using namespace PaneDriver;
using namespace SyncTest;

namespace {

constexpr int kWait = 60000;
const QString kDocs = QStringLiteral("qx0000001");
const QString kDocsPath = QStringLiteral("/My Folder/My Documents");

} // namespace

class TestPaneSync : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void commandsReachTheOtherClient();

private:
    QxTest::LocalCloud m_cloud;
    Environment m_env;
};

void TestPaneSync::initTestCase()
{
    QX_REQUIRE_LAUNCHER("QX_XVFB", QGuiApplication::platformName() == QLatin1String("xcb"),
                        "X server of tests/widgets/run-under-xvfb.sh");
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
    QVERIFY2(m_cloud.start(), qPrintable(m_cloud.lastError()));
    QVERIFY(m_env.setUp(&m_cloud));
    NetHelper::setTransferTimeout(kWait);
    Helper::setUploadWaitTimeout(kWait);
}

void TestPaneSync::commandsReachTheOtherClient()
{
    const QString user = m_env.signUp(QStringLiteral("pane@mail.test"));
    QVERIFY(!user.isEmpty());
    auto a = m_env.newClient(QStringLiteral("pane-a"));
    QVERIFY(a->activate(user));
    for (const char* name : {"keep.png", "rename me.png", "bin me.png"})
        QVERIFY(!importFile(*a, kDocs, kDocsPath, QLatin1String(name), int(qHash(QLatin1String(name)) % 100)).isEmpty());
    QVERIFY(a->driver()->runRound(true, kWait));

    {
        Helper::WriteLastSettingConfIni("ShowModel", "ShowModel", "2");
        FileWidget pane(user, LOGIN_ACCOUNT);
        pane.setGeometry(40, 40, 1500, 900);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QSignalSpy loaded(&pane, &FileWidget::signalViewLoaded);
        pane.setFolderId(kDocs, TOOLBAR_MYFOLDER);
        QVERIFY(loaded.wait(kWait) || pane.isLoaded());
        auto* table = pane.findChild<FileTableView*>();
        auto* proxy = qobject_cast<QSortFilterProxyModel*>(table->model());
        auto rectOf = [&](const QString& name) {
            for (int row = 0; row < pane.model()->rowCount(); ++row) {
                QStandardItem* item = pane.model()->item(row, 0);
                if (item->data(ROLE_NAME).toString() == name)
                    return table->visualRect(proxy->mapFromSource(item->index()));
            }
            return QRect();
        };

        // Rename through the context menu and the editor's confirm button.
        menuEntry(pane, table, rectOf("rename me.png").center(), QStringLiteral("FileRenameButtonM"));
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = table->findChild<QLineEdit*>(QStringLiteral("RenameLineEdit"))));
        typeText(editor, QStringLiteral("renamed"));
        click(table->viewport(), renameButton(rectOf("rename me.png"), true, false));
        QTRY_VERIFY(QFileInfo::exists(a->userFolder() + kDocsPath + "/renamed.png"));
        loaded.clear();
        pane.setFolderId(kDocs, TOOLBAR_MYFOLDER, true);
        QVERIFY(loaded.wait(kWait) || pane.isLoaded());

        // Check the row and press Delete, then confirm.
        const QRect bin = rectOf("bin me.png");
        click(table->viewport(), QPoint(bin.left() + 20, bin.center().y()));
        QSignalSpy ended(&pane, &FileWidget::signalProcesEnd);
        QTest::keyClick(&pane, Qt::Key_Delete);
        ReMindMessageBox* box = nullptr;
        QTRY_VERIFY((box = openPrompt(pane)));
        answer(box, true);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, kWait);

        // A new folder.
        auto* newFolder = pane.findChild<QToolButton*>(QStringLiteral("FileNewFolderButton"));
        click(newFolder, newFolder->rect().center());
        QVERIFY(QFileInfo(a->userFolder() + kDocsPath + "/New Folder").isDir());
    }

    QVERIFY(a->driver()->runRound(true, kWait));
    QCOMPARE(pending(a->databasePath()), QStringList());
    const QStringList viewA = snapshot(a->databasePath());
    const QString joined = viewA.join(QLatin1Char('\n'));
    QVERIFY2(joined.contains("renamed.png"), qPrintable(joined));
    QVERIFY2(joined.contains("New Folder"), qPrintable(joined));
    QVERIFY(!joined.contains("rename me.png"));
    // The disk holds what the records say.
    QVERIFY(!QFileInfo::exists(a->userFolder() + kDocsPath + "/rename me.png"));
    a->deactivate();

    auto b = m_env.newClient(QStringLiteral("pane-b"));
    QVERIFY(b->activate(user));
    QVERIFY(b->driver()->runRound(false, kWait));
    QCOMPARE(snapshot(b->databasePath()), viewA);
    b->deactivate();
}

QTEST_MAIN(TestPaneSync)
#include "tst_panesync.moc"
