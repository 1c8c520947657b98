/*
 * Checks the built-in tool list and how Helper writes it to the tool_manager table, repairs it
 * there and reads it back for display. Helper::getToolStaticList is the reference: a fresh table
 * is compared with it row by row, and the upgrade and the two synchronisations have to return
 * changed rows to its values. Rows are matched by exact tool name, which several cases probe with
 * a different case. A case moves to a new user first when it needs the database, so it starts from
 * a full catalogue, and then damages that by SQL.
 */
#include "core/helper.h"
#include "library/toolcatalogue.h"
#include "tests/library/userlibrary.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtTest>

// The tool catalogue: the built-in list, the rebuild at sign-in, the upgrade
// of older tables, the forced status, colour and picture, and the order the
// windows show the tools in.
class TestToolCatalogue : public QObject
{
    Q_OBJECT

private:
    UserLibrary m_lib;
    // Raised before use, so the cases sign in tools_1 onwards and tools_0 stays with initTestCase.
    int m_users = 0;

    bool freshUser() { return m_lib.switchUser(QStringLiteral("tools_%1").arg(++m_users)); }

    // Puts the whole table into one text, so that two calls can be compared to see whether
    // anything changed. The picture counts only by its length, and create_date is left out, so a
    // change to the date alone does not show.
    QString catalogue() const
    {
        // The colour is the one column here that may be NULL. Without ifnull, a NULL would turn
        // the whole row text into NULL, and group_concat would skip that row.
        return m_lib
            .scalar(QStringLiteral("SELECT group_concat(r, '|') FROM (SELECT id || ',' || tool_name || ',' || "
                                   "tool_desc || ',' || tool_type || ',' || sort || ',' || custom_sort || ',' || "
                                   "status || ',' || ifnull(tool_back_color, 'NULL') || ',' || updatestatus "
                                   "|| ',' || length(tool_image_base) AS r FROM tool_manager ORDER BY id)"))
            .toString();
    }

    // The mark is the length of the log before the step under test, so only messages added since
    // are returned.
    QString logSince(int mark) const { return m_lib.logText().mid(mark); }

private slots:
    void initTestCase() { QVERIFY(m_lib.setUp(QStringLiteral("tools_0"))); }

    void builtInList_data()
    {
        // A sample of the list, not the full 25. The texts are compared exactly, so the double
        // blank in "Convert  image" and the spelling "orrotate" have to stay as they are stored.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("desc");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("sort");
        QTest::addColumn<int>("status");
        QTest::newRow("first") << 1 << "Merge PDF" << "Merge multiple PDF files into a single PDF." << "MergePDF.svg"
                               << "#E7FAFA" << 1 << 1 << 0;
        QTest::newRow("two blanks kept") << 4 << "Image to Excel" << "Convert  image files into Excel."
                                         << "ImageToExcel.svg" << "#EAFAF5" << 0 << 9 << 0;
        // The picture is named after another tool, and status 1 keeps this one out of the list
        // that displayOrder checks.
        QTest::newRow("shared picture") << 16 << "Sort Pages" << "Adjust PDF pages order, delete pages, orrotate pages."
                                        << "PDFToPPT.svg" << "#E7FAFA" << 0 << 32 << 1;
        QTest::newRow("successor") << 21 << "Compare Image" << "Compare multiple images using split-screen view."
                                   << "CompareFiles.svg" << "#FFF1F1" << 1 << 4 << 0;
        QTest::newRow("hidden utility") << 22 << "Print" << "Print files with custom page settings." << "print.svg"
                                        << "#EAFAF5" << 3 << 7 << 1;
        QTest::newRow("last") << 25 << "Edit Image" << "Enhance images by using advanced editor tools."
                              << "EditImage.svg" << "#F1EEFE" << 1 << 5 << 0;
    }

    void builtInList()
    {
        QFETCH(int, id);
        // The ids must run from 1 to 25 without a gap, because a tool is looked up by position: id
        // 21 is entry 20. Other cases in this class rely on the same rule.
        const QList<ToolStaticInfo> list = Helper::getToolStaticList();
        QCOMPARE(list.size(), 25);
        for (int i = 0; i < list.size(); ++i)
            QCOMPARE(list.at(i).id, i + 1);
        const ToolStaticInfo tool = list.at(id - 1);
        // QTEST compares the value with the named column of the current data row, so these columns
        // need no QFETCH.
        QTEST(tool.toolName, "name");
        QTEST(tool.toolDesc, "desc");
        QFETCH(QString, picture);
        // The data rows give only the file name. The list must hold the full resource path.
        QCOMPARE(tool.iconPath, QStringLiteral(":/images/MainWindow/ToolsManage/Tools/") + picture);
        QTEST(tool.toolBackColor, "color");
        QTEST(tool.toolType, "type");
        QTEST(tool.sort, "sort");
        QTEST(tool.status, "status");
    }

    // Every stored picture is a real image: the SVG plugin is there and
    // every picture path names a resource.
    void storedPictures()
    {
        // Image formats come from Qt plugins found at run time, so a missing one would show up
        // here before any picture is tried.
        QVERIFY(QImageReader::supportedImageFormats().contains("svg"));
        QVERIFY(QImageReader::supportedImageFormats().contains("tiff"));
        QVERIFY(freshUser());
        const QList<QVariantList> rows =
            m_lib.rows(QStringLiteral("SELECT tool_name, tool_image_base FROM tool_manager ORDER BY id"));
        QCOMPARE(rows.size(), 25);
        for (const QVariantList& row : rows) {
            // The column holds a PNG as Base64 text. Decoding it proves that the tool's picture
            // was loaded and drawn, and a failure names the tool.
            const QImage image =
                QImage::fromData(QByteArray::fromBase64(row.at(1).toByteArray()), "PNG");
            QVERIFY2(!image.isNull() && image.width() > 0, qPrintable(row.at(0).toString()));
        }
    }

    void freshCatalogue()
    {
        QVERIFY(freshUser());
        const QList<QVariantList> rows = m_lib.rows(QStringLiteral(
            "SELECT id,tool_name,tool_desc,tool_type,sort,custom_sort,status,tool_back_color,updatestatus,"
            "create_date FROM tool_manager ORDER BY id"));
        const QList<ToolStaticInfo> list = Helper::getToolStaticList();
        QCOMPARE(rows.size(), list.size());
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantList& r = rows.at(i);
            const ToolStaticInfo& t = list.at(i);
            QCOMPARE(r.at(0).toInt(), t.id);
            QCOMPARE(r.at(1).toString(), t.toolName);
            QCOMPARE(r.at(2).toString(), t.toolDesc);
            QCOMPARE(r.at(3).toInt(), t.toolType);
            QCOMPARE(r.at(4).toInt(), t.sort);
            // A fresh row starts with custom_sort equal to the built-in sort, so both columns are
            // compared with the same value.
            QCOMPARE(r.at(5).toInt(), t.sort);
            QCOMPARE(r.at(6).toInt(), t.status);
            QCOMPARE(r.at(7).toString(), t.toolBackColor);
            QCOMPARE(r.at(8).toInt(), 0);
            // The rows of one seed share a single creation time, so each date is compared with
            // that of the first row.
            QCOMPARE(r.at(9).toString(), rows.first().at(9).toString());
        }
    }

    void displayOrder()
    {
        QVERIFY(freshUser());
        // An entry already in the list shows that Select_ToolManager appends. It keeps its default
        // id 0 and therefore leads the expected ids.
        VToolItemData earlier;
        earlier.toolName = QStringLiteral("already there");
        QList<VToolItemData> out{earlier};
        QVERIFY(Helper::Select_ToolManager(out));
        QList<int> ids;
        for (const VToolItemData& item : out)
            ids << item.id;
        // Fifteen of the 25 tools follow the earlier entry. Tools 16 and 22, which the built-in
        // list gives status 1, are missing. The order does not follow the id: 2 comes before 1,
        // and 8 comes last.
        QCOMPARE(ids, QList<int>({0, 2, 1, 11, 21, 23, 24, 25, 20, 3, 4, 7, 9, 12, 18, 8}));
        // Position 4 and not 3, because the earlier entry takes position 0.
        const VToolItemData& compare = out.at(4);
        QCOMPARE(compare.toolName, QStringLiteral("Compare Image"));
        QCOMPARE(compare.toolBackColor, QStringLiteral("#FFF1F1"));
        QCOMPARE(compare.customSort, 4);
        QVERIFY(!compare.toolImageBase.isEmpty());
        QVERIFY(!compare.createDate.isEmpty());
    }

    // Tables as older versions or the cloud left them.
    void upgrade_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("expected"); // id,name per row, ordered by id
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<bool>("changed");

        const QString all = QStringLiteral(
            "1,Merge PDF|2,Image to PDF|3,Image to Word|4,Image to Excel|5,Image to PPT|6,Image to Text|"
            "7,Word to PDF|8,Word to Image|9,Excel to PDF|10,PPT to PDF|11,PDF to JPEG|12,PDF to Word|"
            "13,PDF to Excel|14,PDF to PPT|15,Extract Pages|16,Sort Pages|17,Rotate PDF|18,Add Watermark|"
            "19,PDF Password|20,Sign a PDF|21,Compare Image|22,Print|23,AI Assistant|24,Translate Image|"
            "25,Edit Image");
        // Cuts the last entry together with its separator, so a case can append its own ending to
        // the first 24 tools.
        QString allBut25 = all;
        allBut25.chop(QStringLiteral("|25,Edit Image").size());

        // The old name stands alone, so row 21 is renamed in place. The other columns are spoilt
        // as well, to show that the rename also restores the built-in values.
        QTest::newRow("old name only")
            << QStringList{"UPDATE tool_manager SET tool_name='Split-Screen', tool_desc='old', sort=30, custom_sort=9, "
                           "status=1, tool_type=0, tool_back_color='#000000', updatestatus=2 WHERE id=21"}
            << all << "Renamed tool 'Split-Screen' to 'Compare Image'" << true;
        // The successor exists already, so a rename would give two tools of one name. The old row
        // 30 is deleted instead, and the list is back to 25.
        QTest::newRow("both names")
            << QStringList{"INSERT INTO tool_manager (id,tool_name,tool_desc,tool_image_base,tool_type,sort,"
                           "custom_sort,status,create_date,updatestatus) VALUES (30,'Split-Screen','old','',1,4,4,0,"
                           "'2023-01-01 00:00:00',0)"}
            << all << "Deleted obsolete tool 'Split-Screen' (new tool 'Compare Image' already exists)" << true;
        // A complete catalogue must come out unchanged, with the same text before and after.
        QTest::newRow("nothing to do") << QStringList() << all << QString() << false;
        // sqlite_sequence holds the last id given out. Setting it back to 24 makes the next insert
        // take 25, so the tool returns under its usual id.
        QTest::newRow("missing tool takes the next id")
            << QStringList{"DELETE FROM tool_manager WHERE id=25",
                           "UPDATE sqlite_sequence SET seq=24 WHERE name='tool_manager'"}
            << all << QString() << true;
        // AUTOINCREMENT goes by the stored number and not by the highest id present: with 40
        // stored, the tool returns as 41 and not 25.
        QTest::newRow("a used id is not handed out again")
            << QStringList{"DELETE FROM tool_manager WHERE id=25",
                           "UPDATE sqlite_sequence SET seq=40 WHERE name='tool_manager'"}
            << allBut25 + QStringLiteral("|41,Edit Image") << QString() << true;
        // Names are compared with regard to case, so "edit image" does not count as the tool. The
        // row stays, and the real one is added as 26.
        QTest::newRow("name spelt in other case")
            << QStringList{"UPDATE tool_manager SET tool_name='edit image' WHERE id=25"}
            << allBut25 + QStringLiteral("|25,edit image|26,Edit Image") << QString() << true;
    }

    void upgrade()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, expected);
        QFETCH(QString, logLine);
        QFETCH(bool, changed);
        QVERIFY(freshUser());
        for (const QString& statement : setup)
            QVERIFY(m_lib.exec(statement));
        // Taken after the setup statements, so the comparison below shows only what the upgrade
        // did.
        const QString before = catalogue();
        const int mark = m_lib.logText().size();

        QVERIFY(Helper::upgradeMissingTools());

        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT group_concat(r, '|') FROM (SELECT id || ',' || tool_name AS r "
                                             "FROM tool_manager ORDER BY id)"))
                     .toString(),
                 expected);
        // Ids and names alone could match by chance of setup, so this also compares the other
        // columns. It must differ in the cases marked as changed and be equal in the others.
        QCOMPARE(catalogue() != before, changed);
        const QString added = logSince(mark);
        if (!logLine.isEmpty())
            QVERIFY2(added.contains(logLine), qPrintable(added));

        // Whatever was renamed or added carries the built-in values.
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT tool_desc || ',' || tool_type || ',' || sort || ',' || "
                                             "custom_sort || ',' || status || ',' || tool_back_color || ',' || "
                                             "(length(tool_image_base) > 0) FROM tool_manager "
                                             "WHERE tool_name='Compare Image'"))
                     .toString(),
                 QStringLiteral("Compare multiple images using split-screen view.,1,4,4,0,#FFF1F1,1"));
        // Edit Image is an added row in three of the cases. The exact name picks the new row 26,
        // not the one spelt "edit image", and it has updatestatus 0.
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT tool_back_color || ',' || (length(tool_image_base) > 0) || ',' "
                                             "|| updatestatus FROM tool_manager WHERE tool_name='Edit Image'"))
                     .toString(),
                 QStringLiteral("#F1EEFE,1,0"));
    }

    // The rename keeps the row's id, date and update status.
    void renameKeepsRowIdentity()
    {
        QVERIFY(freshUser());
        // The date and updatestatus 2 differ from what a seed would write. A rename done by
        // deleting and inserting would lose them.
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE tool_manager SET tool_name='Split-Screen', "
                                          "create_date='2020-05-05 05:05:05', updatestatus=2 WHERE id=21")));
        QVERIFY(Helper::upgradeMissingTools());
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT create_date || ',' || updatestatus FROM tool_manager "
                                             "WHERE id=21 AND tool_name='Compare Image'"))
                     .toString(),
                 QStringLiteral("2020-05-05 05:05:05,2"));
    }

    // The synchronisations put back what the built-in list says and leave
    // every row of another name alone.
    void syncsForceBuiltInValues()
    {
        QVERIFY(freshUser());
        // Each row is made wrong: 1 - status swaps 0 and 1, black is not the colour the list
        // gives, and "x" is no picture.
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE tool_manager SET status = 1 - status, tool_back_color = '#000000', "
                                          "tool_image_base = 'x'")));
        // The new name differs from "Print" only in its first letter, which is enough for both
        // synchronisations to pass the row by.
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE tool_manager SET tool_name = 'print' WHERE id = 22")));
        QVERIFY(Helper::SyncToolManagerStatus());
        QVERIFY(Helper::SyncToolManagerBackColorAndIcon());

        const QList<ToolStaticInfo> list = Helper::getToolStaticList();
        const QList<QVariantList> rows = m_lib.rows(
            QStringLiteral("SELECT id, status, tool_back_color, tool_image_base FROM tool_manager ORDER BY id"));
        QCOMPARE(rows.size(), 25);
        for (const QVariantList& r : rows) {
            // Ids start at 1 and the list at 0, so row 22 belongs to entry 21.
            const ToolStaticInfo& t = list.at(r.at(0).toInt() - 1);
            if (t.id == 22) {
                // Print has status 1 in the built-in list and was swapped to 0 above. It must
                // still be 0, with the black colour and the "x" in place.
                QCOMPARE(r.at(1).toInt(), 1 - t.status);
                QCOMPARE(r.at(2).toString(), QStringLiteral("#000000"));
                QCOMPARE(r.at(3).toString(), QStringLiteral("x"));
                continue;
            }
            QCOMPARE(r.at(1).toInt(), t.status);
            QCOMPARE(r.at(2).toString(), t.toolBackColor);
            // The length is enough to tell a stored picture from the single letter "x" without
            // comparing the image itself.
            QVERIFY(r.at(3).toString().size() > 100);
        }
    }

    // The seed adds all rows or none.
    void seedOnTakenId()
    {
        QVERIFY(freshUser());
        // Row 1 stays and blocks its id, while 24 ids are free. A seed that kept what fits would
        // leave more than one row, so the count of 1 below proves that nothing was kept.
        QVERIFY(m_lib.exec(QStringLiteral("DELETE FROM tool_manager WHERE id > 1")));
        const int mark = m_lib.logText().size();
        QVERIFY(!Helper::Inittool_managerBaseData());
        QCOMPARE(m_lib.scalar(QStringLiteral("SELECT count(*) FROM tool_manager")).toInt(), 1);
        QVERIFY(logSince(mark).contains(QLatin1String("sqlError:")));
    }

    void selectFailureLeavesList()
    {
        QVERIFY(freshUser());
        // Without the table the query itself fails, which differs from a table with no rows.
        QVERIFY(m_lib.exec(QStringLiteral("DROP TABLE tool_manager")));
        // The one entry stands for what a caller may have collected before. A failed read must
        // return false and neither clear the list nor add to it.
        QList<VToolItemData> out{VToolItemData()};
        QVERIFY(!Helper::Select_ToolManager(out));
        QCOMPARE(out.size(), 1);
    }
};

// The moc output is included after the class because Q_OBJECT is used inside a .cpp file. Without
// it the test slots would have no meta-object to be called through.
QTEST_MAIN(TestToolCatalogue)
#include "tst_toolcatalogue.moc"
