#include "core/commonfunc.h"
#include "core/helper.h"
#include "library/records.h"
#include "tests/library/userlibrary.h"

#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {

const QString kDocs = QStringLiteral("qx0000001");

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
    void init() { m_lib.clearRows(); }

    // The first free number, counted from 1.
    void firstFreeNumber_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("result");
        auto row = [](const char* name, const QStringList& existing, const QString& wanted, const QString& result) {
            QTest::newRow(name) << existing << wanted << result;
        };
        const QString pdf = QStringLiteral("report.pdf");
        row("free", {QStringLiteral("other.pdf")}, pdf, pdf);
        row("gap", {pdf, QStringLiteral("report-1.pdf"), QStringLiteral("report-3.pdf")}, pdf,
            QStringLiteral("report-2.pdf"));
        row("numbers but the name free", {QStringLiteral("report-1.pdf"), QStringLiteral("report-2.pdf")}, pdf, pdf);
        row("zero is no number", {pdf, QStringLiteral("report-0.pdf")}, pdf, QStringLiteral("report-1.pdf"));
        row("leading zero", {pdf, QStringLiteral("report-01.pdf")}, pdf, QStringLiteral("report-2.pdf"));
        row("too long for a number", {pdf, QStringLiteral("report-99999999999.pdf")}, pdf,
            QStringLiteral("report-1.pdf"));
        row("case differs", {QStringLiteral("Report.pdf")}, pdf, pdf);
        row("numbered in other case", {pdf, QStringLiteral("Report-1.pdf")}, pdf, QStringLiteral("report-1.pdf"));
        row("middle part dropped", {QStringLiteral("a.b.c")}, QStringLiteral("a.b.c"), QStringLiteral("a-1.c"));
        row("percent copied", {QStringLiteral("50%2off.pdf")}, QStringLiteral("50%2off.pdf"),
            QStringLiteral("50%2off-1.pdf"));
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
        QVERIFY(Helper::Delete_Files({binned, gone}, {kDocs, kDocs}, 1));
        QVERIFY(Helper::Delete_Files({gone}, {kDocs}, 2));

        const QList<FileData> clashing = Helper::Select_LikeFileNameByFolderID(kDocs, wanted);
        QCOMPARE(Helper::ProcessSameFileName(clashing, wanted), result);
        if (wanted == QLatin1String("report.pdf")) {
            QStringList names;
            for (const FileData& f : clashing)
                names << f.fileName;
            names.sort();
            QCOMPARE(names, (QStringList{QStringLiteral("REPORT-1.PDF"), QStringLiteral("report-1.pdf"),
                                         QStringLiteral("report.pdf")}));
        }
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
        QVERIFY(m_lib.exec(QStringLiteral("UPDATE file_info SET update_date = '2024-02-02 02:02:02' WHERE id = ?;"),
                           {aId}));

        std::unique_ptr<QStandardItemModel> model(Helper::SelectAllFileFromDBToQCompleter());
        QVERIFY(model);
        QVERIFY(!model->parent());
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->columnCount(), 1);

        QStandardItem* item = nullptr;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->item(r)->text() == a.fileName)
                item = model->item(r);
        }
        QVERIFY(item);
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
        QVERIFY(!item->data(257).isValid());
        QVERIFY(!item->data(269).isValid());
        QVERIFY(!item->icon().isNull());
        const int side = CommonFunc::sizeScale(192);
        QVERIFY(!item->icon().pixmap(QSize(side, side)).isNull());
    }
};

QTEST_MAIN(TestNames)
#include "tst_names.moc"
