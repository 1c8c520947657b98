/*
 * Tests how a free file name is found when the wanted one may be taken.
 * Select_LikeFileNameByFolderID lists the names of a folder that might clash, and
 * ProcessSameFileName picks the wanted name or the first free number from such a list. The list
 * may be too wide, because the second step compares exactly. The tests cover the second step on
 * lists in memory, both steps together on the database, and the listing alone. A last test covers
 * the model of all live files made for the completer.
 */
#include "core/commonfunc.h"
#include "core/helper.h"
#include "library/records.h"
#include "tests/library/userlibrary.h"

#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {

const QString kDocs = QStringLiteral("qx0000001");

// Only the file name is filled in; the expected results depend on nothing else.
QList<FileData> named(const QStringList& names)
{
    QList<FileData> out;
    for (const QString& name : names) {
        FileData f;
        f.fileName = name;
        out << f;
    }
    return out;
}

} // namespace

class TestNames : public QObject
{
    Q_OBJECT

private:
    UserLibrary m_lib;

private slots:
    void initTestCase() { QVERIFY(m_lib.setUp()); }
    // QtTest calls this before each data row too, so every row starts without the files of the one
    // before.
    void init() { m_lib.clearRows(); }

    // The first free number, counted from 1.
    void firstFreeNumber_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("result");
        // The typed parameters let the rows below pass braced lists, which the << operator of a
        // data row would not accept.
        auto row = [](const char* name, const QStringList& existing, const QString& wanted, const QString& result) {
            QTest::newRow(name) << existing << wanted << result;
        };
        const QString pdf = QStringLiteral("report.pdf");
        row("free", {QStringLiteral("other.pdf")}, pdf, pdf);
        // 1 and 3 are taken, so the gap at 2 is filled instead of counting on to 4.
        row("gap", {pdf, QStringLiteral("report-1.pdf"), QStringLiteral("report-3.pdf")}, pdf,
            QStringLiteral("report-2.pdf"));
        // Numbers are looked at only when the plain name is taken; here it is free and stays as it
        // is.
        row("numbers but the name free", {QStringLiteral("report-1.pdf"), QStringLiteral("report-2.pdf")}, pdf, pdf);
        row("zero is no number", {pdf, QStringLiteral("report-0.pdf")}, pdf, QStringLiteral("report-1.pdf"));
        // "01" is read as the number 1, so 1 counts as taken and the result is 2.
        row("leading zero", {pdf, QStringLiteral("report-01.pdf")}, pdf, QStringLiteral("report-2.pdf"));
        // 99999999999 does not fit into a 32-bit integer. Such a name must be ignored, not wrapped
        // around or cut to some other number.
        row("too long for a number", {pdf, QStringLiteral("report-99999999999.pdf")}, pdf,
            QStringLiteral("report-1.pdf"));
        // The comparison is exact, so Report.pdf does not take report.pdf, although the look-up in
        // the database would list it.
        row("case differs", {QStringLiteral("Report.pdf")}, pdf, pdf);
        row("numbered in other case", {pdf, QStringLiteral("Report-1.pdf")}, pdf, QStringLiteral("report-1.pdf"));
        // The base ends at the first dot and the suffix starts after the last one: a.b.c gives "a"
        // and "c", and the new name is a-1.c.
        row("middle part dropped", {QStringLiteral("a.b.c")}, QStringLiteral("a.b.c"), QStringLiteral("a-1.c"));
        // "%2" looks like a placeholder of QString::arg(), so building the new name must not
        // replace it.
        row("percent copied", {QStringLiteral("50%2off.pdf")}, QStringLiteral("50%2off.pdf"),
            QStringLiteral("50%2off-1.pdf"));
        // Base and suffix are full of characters with a meaning in regular expressions. They must
        // be matched literally, or the existing -1 would be overlooked.
        row("regex characters", {QStringLiteral("a+(b)[1].p?f"), QStringLiteral("a+(b)[1]-1.p?f")},
            QStringLiteral("a+(b)[1].p?f"), QStringLiteral("a+(b)[1]-2.p?f"));
        row("regex characters match themselves only", {QStringLiteral("a.b.pdf"), QStringLiteral("aXb-1.pdf")},
            QStringLiteral("a.b.pdf"), QStringLiteral("a-1.pdf"));
        row("chinese", {QStringLiteral("报告.pdf"), QStringLiteral("报告-1.pdf")}, QStringLiteral("报告.pdf"),
            QStringLiteral("报告-2.pdf"));
    }
    void firstFreeNumber()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, wanted);
        QFETCH(QString, result);
        QCOMPARE(Helper::ProcessSameFileName(named(existing), wanted), result);
    }

    // The folder's names that could clash: same base and suffix in any case,
    // files in the bin included, files deleted completely and other folders not.
    void clashingNamesOfAFolder_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("result");
        // Combines four cases: REPORT-1.PDF is listed but differs in case, report-1.pdf occupies
        // its number from the bin, report-2.pdf is deleted for good and report-3.pdf lies in
        // another folder. That leaves 2 as the first free number.
        QTest::newRow("taken, bin occupies, deleted frees") << QStringLiteral("report.pdf") << QStringLiteral("report-2.pdf");
        QTest::newRow("no dot") << QStringLiteral("README") << QStringLiteral("README");
        QTest::newRow("wildcards in the name") << QStringLiteral("50%_off.pdf") << QStringLiteral("50%_off-1.pdf");
    }
    void clashingNamesOfAFolder()
    {
        QFETCH(QString, wanted);
        QFETCH(QString, result);
        const QStringList live = {QStringLiteral("report.pdf"), QStringLiteral("REPORT-1.PDF"),
                                  QStringLiteral("README"), QStringLiteral("50%_off.pdf")};
        for (const QString& name : live)
            m_lib.add(UserLibrary::file(name, kDocs));
        const QString binned = m_lib.add(UserLibrary::file(QStringLiteral("report-1.pdf"), kDocs));
        const QString gone = m_lib.add(UserLibrary::file(QStringLiteral("report-2.pdf"), kDocs));
        m_lib.add(UserLibrary::file(QStringLiteral("report-3.pdf"), QStringLiteral("qx0000002")));
        // Ids and folders pair up by position. Both files go to the bin with state 1, and the next
        // call then deletes one of them completely with state 2.
        QVERIFY(Helper::Delete_Files({binned, gone}, {kDocs, kDocs}, 1));
        QVERIFY(Helper::Delete_Files({gone}, {kDocs}, 2));

        const QList<FileData> clashing = Helper::Select_LikeFileNameByFolderID(kDocs, wanted);
        QCOMPARE(Helper::ProcessSameFileName(clashing, wanted), result);
        if (wanted == QLatin1String("report.pdf")) {
            QStringList names;
            for (const FileData& f : clashing)
                names << f.fileName;
            // Sorting removes any dependence on the order of the look-up. It goes by character
            // code, so capitals come first, and "-" comes before ".".
            names.sort();
            QCOMPARE(names, (QStringList{QStringLiteral("REPORT-1.PDF"), QStringLiteral("report-1.pdf"),
                                         QStringLiteral("report.pdf")}));
        }
    }

    // Which stored names the lookup lists: LIKE folds the case of ASCII
    // letters only, "_" and "%" in the wanted name match any character, and
    // a name matches whatever the database may use to find it quicker.
    void listedNames_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QStringList>("listed");
        auto row = [](const char* name, const QString& wanted, const QStringList& listed) {
            QTest::newRow(name) << wanted << listed;
        };
        // The T in the middle is ASCII and folds, the accented letters do not: éTé-2.PDF is
        // listed, ÉTÉ-1.pdf is not.
        row("accents keep their case", QStringLiteral("été.pdf"),
            {QStringLiteral("été.pdf"), QStringLiteral("éTé-2.PDF")});
        row("capital accent", QStringLiteral("ÉTÉ.pdf"), {QStringLiteral("ÉTÉ-1.pdf")});
        // Any text may follow the base, not just a number, so the longer name is listed too. The
        // shorter 报.pdf lacks a character of the base and is not.
        row("chinese", QStringLiteral("报告.pdf"), {QStringLiteral("报告-1.pdf"), QStringLiteral("报告书.pdf")});
        // An underscore stands for exactly one character, so ac.pdf is missing here; a percent
        // sign also matches nothing at all, so the next row has it.
        row("underscore is any character", QStringLiteral("a_c.pdf"),
            {QStringLiteral("ABC-2.pdf"), QStringLiteral("a_c.pdf"), QStringLiteral("aXc-1.pdf"),
             QStringLiteral("abc.pdf")});
        row("percent is any text", QStringLiteral("a%c.pdf"),
            {QStringLiteral("ABC-2.pdf"), QStringLiteral("a_c.pdf"), QStringLiteral("aXc-1.pdf"),
             QStringLiteral("abc.pdf"), QStringLiteral("ac.pdf")});
        // A pattern that begins with a wildcard has no fixed start by which an index could narrow
        // the search, and the result must be right all the same.
        row("wildcard first", QStringLiteral("_c.pdf"), {QStringLiteral("ac.pdf")});
        // With nothing before the dot, every name with this suffix matches, whatever its case.
        row("no base", QStringLiteral(".cfg"),
            {QStringLiteral(".cfg"), QStringLiteral("a.b.cfg"), QStringLiteral("x.CFG")});
        // "{" follows "z" in ASCII and "[" follows "Z". A search narrowed to a range of first
        // letters must still find z{.txt and must not bring in [z].txt.
        row("last letter of the alphabet", QStringLiteral("z.txt"),
            {QStringLiteral("Z-1.TXT"), QStringLiteral("z.txt"), QStringLiteral("z{.txt")});
        // "@" comes right before "A" in ASCII, so a range that ends one character too late would
        // let AA.txt in.
        row("at sign before the capitals", QStringLiteral("a@.txt"), {QStringLiteral("A@-1.txt")});
        row("digits", QStringLiteral("2024.txt"), {QStringLiteral("2024-1.txt"), QStringLiteral("20245.txt")});
        // gone.pdf was deleted completely and gone-1.pdf is in the other folder, so nothing is
        // left to list.
        row("deleted and elsewhere only", QStringLiteral("gone.pdf"), {});
    }
    void listedNames()
    {
        QFETCH(QString, wanted);
        QFETCH(QStringList, listed);
        const QStringList names = {
            QStringLiteral("été.pdf"), QStringLiteral("ÉTÉ-1.pdf"), QStringLiteral("éTé-2.PDF"),
            QStringLiteral("报告-1.pdf"), QStringLiteral("报告书.pdf"), QStringLiteral("报.pdf"),
            QStringLiteral("abc.pdf"), QStringLiteral("aXc-1.pdf"), QStringLiteral("a_c.pdf"),
            QStringLiteral("ABC-2.pdf"), QStringLiteral("ac.pdf"), QStringLiteral(".cfg"),
            QStringLiteral("x.CFG"), QStringLiteral("a.b.cfg"), QStringLiteral("z.txt"),
            QStringLiteral("Z-1.TXT"), QStringLiteral("z{.txt"), QStringLiteral("[z].txt"),
            QStringLiteral("A@-1.txt"), QStringLiteral("AA.txt"), QStringLiteral("2024-1.txt"),
            QStringLiteral("20245.txt"), QStringLiteral("2025.txt")};
        for (const QString& name : names) {
            // add() returns the new id, and an empty one means the row was not stored. Without
            // this check, a name missing from the list could be blamed on the look-up.
            QVERIFY(!m_lib.add(UserLibrary::file(name, kDocs)).isEmpty());
            // The same names in another folder must never be listed.
            QVERIFY(!m_lib.add(UserLibrary::file(name, QStringLiteral("qx0000002"))).isEmpty());
        }
        const QString gone = m_lib.add(UserLibrary::file(QStringLiteral("gone.pdf"), kDocs));
        QVERIFY(Helper::Delete_Files({gone}, {kDocs}, 2));
        m_lib.add(UserLibrary::file(QStringLiteral("gone-1.pdf"), QStringLiteral("qx0000002")));

        QStringList found;
        for (const FileData& f : Helper::Select_LikeFileNameByFolderID(kDocs, wanted)) {
            QCOMPARE(f.folderId, kDocs);
            found << f.fileName;
        }
        // Both sides are sorted the same way, so the test fixes which names are listed but not
        // their order.
        found.sort();
        listed.sort();
        QCOMPARE(found, listed);
    }

    // One item per live link, with the roles the file browser reads.
    void completerModel()
    {
        FileData a = UserLibrary::file(QStringLiteral("a.pdf"), kDocs);
        a.cloudFileId = QStringLiteral("77");
        const QString aId = m_lib.add(a);
        m_lib.add(UserLibrary::file(QStringLiteral("b.png"), QStringLiteral("qx0000002")));
        m_lib.add(UserLibrary::file(QStringLiteral("c.docx"), kDocs));
        const QString trashed = m_lib.add(UserLibrary::file(QStringLiteral("d.pdf"), kDocs));
        QVERIFY(Helper::Delete_Files({trashed}, {kDocs}, 1));
        // Written directly so that the expected date is known and differs from the creation date.
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE file_info SET update_date = '2024-02-02 02:02:02' WHERE id = ?;"),
                           {aId}));

        // The model comes back without a parent, as checked below, so the caller owns it and the
        // smart pointer deletes it.
        std::unique_ptr<QStandardItemModel> model(Helper::SelectAllFileFromDBToQCompleter());
        QVERIFY(model);
        QVERIFY(!model->parent());
        // a.pdf, b.png and c.docx from two folders; d.pdf is in the bin and does not count.
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->columnCount(), 1);

        QStandardItem* item = nullptr;
        // The item is found by its text because the order of the rows is not part of what is
        // tested.
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->item(r)->text() == a.fileName)
                item = model->item(r);
        }
        QVERIFY(item);
        // The numbers continue from Qt::UserRole, which is 256. Readers of the model use the same
        // numbers, so moving one here means changing them as well.
        const QList<QPair<int, QVariant>> roles = {
            {258, aId},
            {259, QStringLiteral("77")},
            {260, kDocs},
            {261, a.fileName},
            {262, a.createDate},
            {263, QStringLiteral("2024-02-02 02:02:02")},
            {264, a.fileSize},
            {265, a.fileSuffix},
            {266, a.filePath},
            {268, 0},
            {270, 1},
            {271, 0},
        };
        for (const auto& role : roles)
            QCOMPARE(item->data(role.first), role.second);
        // These two roles are left unset, so a reader gets an invalid value for them.
        QVERIFY(!item->data(257).isValid());
        QVERIFY(!item->data(269).isValid());
        QVERIFY(!item->icon().isNull());
        const int side = CommonFunc::sizeScale(192);
        // An icon can be non-null and still give no picture, so a pixmap of the scaled size is
        // requested as well.
        QVERIFY(!item->icon().pixmap(QSize(side, side)).isNull());
    }
};

// Pixmaps need a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TestNames)
#include "tst_names.moc"
