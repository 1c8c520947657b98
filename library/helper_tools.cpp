/*
 * Keeps the tool_manager table in step with a built-in list of tools and reads back the ones to
 * show. getToolStaticList turns the table below into ToolStaticInfo values, and every writing
 * method here loops over that list: one fills the table in a single insert, one adds what an older
 * table lacks, and two refresh columns of rows that exist. Apart from that first fill, rows are
 * matched by tool name and not by id. Each database method makes its own LibraryConnection, so it
 * works on the library pinned to the calling thread, or else on the global one. The writing
 * methods do their work in one transaction and return false when it could not be completed.
 */
#include "core/helper.h"

#include "core/loghelper.h"
#include "library/libraryconnection.h"
#include "library/libraryimages.h"
#include "library/toolcatalogue.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>

namespace {

struct BuiltInTool {
    // Written to the table only by Inittool_managerBaseData. A row that upgradeMissingTools adds
    // gets its id from the database, so a stored id may differ from this one.
    int id;
    // Changing a name here orphans the stored row: upgradeMissingTools would find no match and
    // insert a second row beside the old one.
    const char* name;
    const char* desc;
    const char* picture;
    const char* backColor;
    // A ToolType code: 0 convert, 1 edit, 3 utilities.
    int type;
    // Need not be unique: Compare Image, AI Assistant and Translate Image all have 4, and
    // Select_ToolManager then orders them by id.
    int sort;
    // A ToolStatus code: 0 is shown, 1 is hidden. A hidden tool still gets its row, but
    // Select_ToolManager leaves it out.
    int status;
};

// The tools the program ships. The names are the keys rows are matched by,
// so they stay as they are even where the text has a slip.
const BuiltInTool kBuiltInTools[] = {
        {1, "Merge PDF", "Merge multiple PDF files into a single PDF.", "MergePDF.svg", "#E7FAFA", 1, 1, 0},
        {2, "Image to PDF", "Convert image files into PDF.", "ImageToPDF.svg", "#FFF1F1", 0, 0, 0},
        {3, "Image to Word", "Convert image files into editable Word document.", "ImageToWord.svg", "#E7FAFA", 0, 8, 0},
        {4, "Image to Excel", "Convert  image files into Excel.", "ImageToExcel.svg", "#EAFAF5", 0, 9, 0},
        {5, "Image to PPT", "Convert images into editable presentation.", "ImageToPPT.svg", "#FFF1F1", 0, 10, 1},
        {6, "Image to Text", "Recognize the text in images and save results in a Txt file.", "ImageToText.svg", "#EAFAF5", 0, 11, 1},
        {7, "Word to PDF", "Convert Word document into PDF.", "WordToPDF.svg", "#E7FAFA", 0, 12, 0},
        {8, "Word to Image", "Convert Word files into Image.", "WordToImage.svg", "#F1EEFE", 0, 33, 0},
        {9, "Excel to PDF", "Convert Excel document into PDF.", "ExcelToPDF.svg", "#EAFAF5", 0, 13, 0},
        {10, "PPT to PDF", "Convert PowerPoint presentation file into PDF.", "PPTToPDF.svg", "#FFF1F1", 0, 14, 1},
        {11, "PDF to JPEG", "Convert each page of a PDF into a separate JPEG file.", "PDFToJPEG.svg", "#F1EEFE", 0, 2, 0},
        {12, "PDF to Word", "Convert PDF files into an editable Word file.", "PDFToWord.svg", "#E7FAFA", 0, 15, 0},
        {13, "PDF to Excel", "Convert PDF files into Excel.", "PDFToExcel.svg", "#E7FAFA", 0, 31, 1},
        {14, "PDF to PPT", "Convert PDF files into PPT.", "PDFToPPT.svg", "#FFF1F1", 0, 32, 1},
        {15, "Extract Pages", "Extract specific pages from a PDF and save them as new.", "PDFToPPT.svg", "#E7FAFA", 0, 32, 1},
        {16, "Sort Pages", "Adjust PDF pages order, delete pages, orrotate pages.", "PDFToPPT.svg", "#E7FAFA", 0, 32, 1},
        {17, "Rotate PDF", "Rotate all or selected PDF pages and save as a new PDF.", "PDFToPPT.svg", "#E7FAFA", 0, 32, 1},
        {18, "Add Watermark", "Apply Watermark and Save", "AddWatermark.svg", "#E7FAFA", 1, 19, 0},
        {19, "PDF Password", "Add a password and encrypt your PDF file.", "PDFToPPT.svg", "#E7FAFA", 0, 32, 1},
        {20, "Sign a PDF", "Add a handwritten or typed signature to your PDF.", "SignPDF.svg", "#E9F3FD", 1, 6, 0},
        {21, "Compare Image", "Compare multiple images using split-screen view.", "CompareFiles.svg", "#FFF1F1", 1, 4, 0},
        {22, "Print", "Print files with custom page settings.", "print.svg", "#EAFAF5", 3, 7, 1},
        {23, "AI Assistant", "Understand documents instantly with AI.", "ai.svg", "#E9F3FD", 3, 4, 0},
        {24, "Translate Image", "Translate full images.", "translator.svg", "#E7F8F3", 3, 4, 0},
        {25, "Edit Image", "Enhance images by using advanced editor tools.", "EditImage.svg", "#F1EEFE", 1, 5, 0},
};

// The leading ":/" makes this a path into the Qt resources built into the program, not a folder on
// disk.
const QString kPictureFolder = QStringLiteral(":/images/MainWindow/ToolsManage/Tools/");

// The tool that was merged into another one under a new name.
const QString kObsoleteTool = QStringLiteral("Split-Screen");
// Has to match a name in kBuiltInTools exactly, because the upgrade takes the new row's values
// from there and gives up if it finds none.
const QString kSuccessorTool = QStringLiteral("Compare Image");

// All four statements that write tool_image_base take their value from here, so rows hold the same
// form of picture whichever method wrote them.
QString storedPicture(const ToolStaticInfo& tool)
{
    return LibraryImages::pngBase64Text(tool.iconPath);
}

// For the "%s" arguments of the log macros. The returned array is a temporary that lives to the
// end of the full expression, so constData() may be used within the log call but not kept beyond
// it.
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

} // namespace

// Builds a fresh list on each call, in table order. iconPath becomes a full resource path, for
// example ":/images/MainWindow/ToolsManage/Tools/MergePDF.svg" for the first tool.
QList<ToolStaticInfo> Helper::getToolStaticList()
{
    QList<ToolStaticInfo> list;
    for (const BuiltInTool& t : kBuiltInTools) {
        ToolStaticInfo info;
        info.id = t.id;
        info.toolName = QString::fromLatin1(t.name);
        info.toolDesc = QString::fromLatin1(t.desc);
        info.iconPath = kPictureFolder + QString::fromLatin1(t.picture);
        info.toolBackColor = QString::fromLatin1(t.backColor);
        info.toolType = t.type;
        info.sort = t.sort;
        info.status = t.status;
        list << info;
    }
    return list;
}

// Meant for a table without these rows, since it inserts fixed ids and does not look for existing
// names. tool_back_color is not among its columns; SyncToolManagerBackColorAndIcon writes that one
// afterwards, by name.
bool Helper::Inittool_managerBaseData()
{
    LibraryConnection connection;
    connection.transaction();
    const QString now = LibraryConnection::now();

    QStringList rows;
    QVariantList values;
    for (const ToolStaticInfo& tool : getToolStaticList()) {
        // One group per tool: nine bound values and a literal 0 for updatestatus, which means in
        // step with the cloud, so the new rows do not wait for a push. With 25 tools the statement
        // binds 225 values.
        rows << QStringLiteral("(?,?,?,?,?,?,?,?,?,0)");
        // The order must follow the column list of the statement below. sort goes in twice, the
        // second time as the starting custom_sort.
        values << tool.id << tool.toolName << tool.toolDesc << storedPicture(tool) << tool.toolType
               << tool.sort << tool.sort << tool.status << now;
    }
    const QString statement =
        QStringLiteral("INSERT INTO tool_manager (id,tool_name,tool_desc,tool_image_base,tool_type,sort,"
                       "custom_sort,status,create_date,updatestatus) VALUES ")
        + rows.join(QLatin1Char(',')) + QLatin1Char(';');

    // The connection's own exec logs the failure, so nothing more is reported here.
    if (!connection.exec(statement, values)) {
        connection.rollback();
        return false;
    }
    return connection.commit();
}

// Works in two steps: first it settles the obsolete tool, then it inserts each built-in tool whose
// name the table lacks. Rows already there under a built-in name are left alone, so a second run
// changes nothing and still returns true.
bool Helper::upgradeMissingTools()
{
    LibraryConnection connection;
    SQLHelper& sql = connection.helper();
    // On SQLite this takes the write lock at once, so no other connection can add or rename a tool
    // between the name checks and the writes that depend on them.
    connection.transaction();
    // Returns false itself, so that each error path can undo the work and leave in one statement.
    auto fail = [&connection]() {
        connection.rollback();
        return false;
    };
    // The return value says whether the query ran, and exists carries the answer. exists is left
    // untouched when the query fails.
    auto nameExists = [&sql](const QString& name, bool& exists) {
        if (!sql.exec(QStringLiteral("SELECT 1 FROM tool_manager WHERE tool_name = ?"), {name}))
            return false;
        exists = sql.getSqlQuery()->next();
        // Ends the SELECT so that it is not still active when the next statement or the commit
        // runs.
        sql.getSqlQuery()->finish();
        return true;
    };

    bool oldExists = false;
    if (!nameExists(kObsoleteTool, oldExists)) {
        QXLOG_ERROR("Query old tool failed: %s", utf8(sql.errorMessage()).constData());
        return fail();
    }
    if (oldExists) {
        bool newExists = false;
        if (!nameExists(kSuccessorTool, newExists)) {
            QXLOG_ERROR("Query new tool failed: %s", utf8(sql.errorMessage()).constData());
            return fail();
        }
        // With both rows present a rename would leave two rows of one name, so the old one is
        // dropped and the successor's row stays as it is.
        if (newExists) {
            if (!sql.exec(QStringLiteral("DELETE FROM tool_manager WHERE tool_name = ?"), {kObsoleteTool})) {
                QXLOG_ERROR("Failed to delete obsolete tool '%s': %s", utf8(kObsoleteTool).constData(),
                            utf8(sql.errorMessage()).constData());
                return fail();
            }
            QXLOG_INFO("Deleted obsolete tool '%s' (new tool '%s' already exists)",
                       utf8(kObsoleteTool).constData(), utf8(kSuccessorTool).constData());
        } else {
            const QList<ToolStaticInfo> tools = getToolStaticList();
            const auto successor = std::find_if(tools.cbegin(), tools.cend(), [](const ToolStaticInfo& t) {
                return t.toolName == kSuccessorTool;
            });
            if (successor == tools.cend()) {
                QXLOG_ERROR("Cannot find static info for new tool name '%s'", utf8(kSuccessorTool).constData());
                return fail();
            }
            // Updating in place keeps the row's id and create_date. Everything else that describes
            // the tool comes from the built-in entry, and custom_sort is reset with sort, both to
            // 4 for Compare Image.
            const bool renamed = sql.exec(
                QStringLiteral("UPDATE tool_manager SET tool_name = ?, tool_desc = ?, tool_image_base = ?, "
                               "tool_back_color = ?, tool_type = ?, sort = ?, custom_sort = ?, status = ? "
                               "WHERE tool_name = ?"),
                {successor->toolName, successor->toolDesc, storedPicture(*successor), successor->toolBackColor,
                 successor->toolType, successor->sort, successor->sort, successor->status, kObsoleteTool});
            if (!renamed) {
                QXLOG_ERROR("Failed to rename obsolete tool '%s' to '%s': %s", utf8(kObsoleteTool).constData(),
                            utf8(kSuccessorTool).constData(), utf8(sql.errorMessage()).constData());
                return fail();
            }
            QXLOG_INFO("Renamed tool '%s' to '%s'", utf8(kObsoleteTool).constData(),
                       utf8(kSuccessorTool).constData());
        }
    }

    // Read after the rename, so the successor counts as present. Read before it, the loop below
    // would insert Compare Image a second time.
    if (!sql.exec(QStringLiteral("SELECT tool_name FROM tool_manager"))) {
        QXLOG_ERROR("Failed to query existing tool names: %s", utf8(sql.errorMessage()).constData());
        return fail();
    }
    QSet<QString> present;
    QSqlQuery* query = sql.getSqlQuery();
    while (query->next())
        present.insert(query->value(0).toString());
    query->finish();

    // Taken once, so all the rows added in this run carry the same create_date.
    const QString now = LibraryConnection::now();
    bool inserted = false;
    for (const ToolStaticInfo& tool : getToolStaticList()) {
        if (present.contains(tool.toolName))
            continue;
        // No id: the table hands out the next one it has never used.
        const bool ok = sql.exec(
            QStringLiteral("INSERT INTO tool_manager (tool_name,tool_desc,tool_image_base,tool_back_color,"
                           "tool_type,sort,custom_sort,status,create_date,updatestatus) "
                           "VALUES (?,?,?,?,?,?,?,?,?,0)"),
            {tool.toolName, tool.toolDesc, storedPicture(tool), tool.toolBackColor, tool.toolType, tool.sort,
             tool.sort, tool.status, now});
        if (!ok) {
            QXLOG_ERROR("Insert missing tool failed: %s, error: %s", utf8(tool.toolName).constData(),
                        utf8(sql.errorMessage()).constData());
            return fail();
        }
        inserted = true;
    }

    // oldExists means a row was deleted or renamed above. If neither happened nothing was written,
    // and the rollback merely ends the transaction and gives up its lock.
    if (oldExists || inserted) {
        if (!connection.commit())
            return fail();
    } else {
        connection.rollback();
    }
    return true;
}

// Sets each tool's stored status to the built-in one, overwriting whatever was there. An UPDATE
// that matches no row still succeeds, so a tool without a row is passed over and not created.
bool Helper::SyncToolManagerStatus()
{
    LibraryConnection connection;
    SQLHelper& sql = connection.helper();
    connection.transaction();
    bool allOk = true;
    for (const ToolStaticInfo& tool : getToolStaticList()) {
        if (!sql.exec(QStringLiteral("UPDATE tool_manager SET status = ? WHERE tool_name = ?"),
                      {tool.status, tool.toolName})) {
            QXLOG_ERROR("Failed to sync status for tool '%s': %s", utf8(tool.toolName).constData(),
                        utf8(sql.errorMessage()).constData());
            // The loop goes on, so that each tool that fails is logged, but a single failure is
            // enough to undo all the updates.
            allOk = false;
        }
    }
    if (allOk && connection.commit())
        return true;
    // Reached after a failed update and after a failed commit alike.
    connection.rollback();
    return false;
}

// Overwrites colour and picture from the built-in list, matching by name and passing over tools
// without a row. updatestatus is not touched, so the change does not mark a row for the next push.
bool Helper::SyncToolManagerBackColorAndIcon()
{
    LibraryConnection connection;
    SQLHelper& sql = connection.helper();
    // Without a transaction each update would take effect by itself, and a failure halfway would
    // leave the tools partly refreshed.
    if (!connection.transaction()) {
        QXLOG_ERROR("Failed to start transaction for BackColor sync.");
        return false;
    }
    bool allOk = true;
    for (const ToolStaticInfo& tool : getToolStaticList()) {
        if (!sql.exec(QStringLiteral("UPDATE tool_manager SET tool_back_color = ?, tool_image_base = ? "
                                     "WHERE tool_name = ?"),
                      {tool.toolBackColor, storedPicture(tool), tool.toolName})) {
            QXLOG_ERROR("Failed to sync backColor/icon for tool '%s': %s", utf8(tool.toolName).constData(),
                        utf8(sql.errorMessage()).constData());
            allOk = false;
            // Stops at the first failure, unlike SyncToolManagerStatus, since the rollback
            // discards the rest anyway.
            break;
        }
    }
    if (allOk && connection.commit())
        return true;
    connection.rollback();
    QXLOG_WARN("Rollbacked transaction due to errors in backColor/icon sync.");
    return false;
}

// Appends the shown tools to out without clearing it first. If the query fails, out is unchanged.
// The order follows sort; custom_sort is only handed on in the items.
bool Helper::Select_ToolManager(QList<VToolItemData>& out)
{
    LibraryConnection connection;
    // Tools of equal sort keep the order of their ids, whatever the engine's plan.
    if (!connection.exec(QStringLiteral("select * from tool_manager where status=0 order by sort, id;")))
        return false;

    QList<VToolItemData> found;
    // Belongs to the connection, so the rows are copied into items before the connection goes out
    // of scope.
    QSqlQuery* query = connection.query();
    const QSqlRecord record = query->record();
    // Columns are looked up by name once, before the loop, because "select *" returns them in
    // whatever order the table has.
    const int id = record.indexOf(QStringLiteral("id"));
    const int name = record.indexOf(QStringLiteral("tool_name"));
    const int desc = record.indexOf(QStringLiteral("tool_desc"));
    const int image = record.indexOf(QStringLiteral("tool_image_base"));
    const int color = record.indexOf(QStringLiteral("tool_back_color"));
    const int type = record.indexOf(QStringLiteral("tool_type"));
    const int sort = record.indexOf(QStringLiteral("sort"));
    const int customSort = record.indexOf(QStringLiteral("custom_sort"));
    const int status = record.indexOf(QStringLiteral("status"));
    const int created = record.indexOf(QStringLiteral("create_date"));
    while (query->next()) {
        VToolItemData item;
        // toInt gives 0 for NULL or text that is no number, and toText gives an empty string for
        // NULL, so an incomplete row still yields a usable item.
        item.id = LibraryConnection::toInt(query->value(id));
        item.toolName = LibraryConnection::toText(query->value(name));
        item.toolDesc = LibraryConnection::toText(query->value(desc));
        item.toolImageBase = query->value(image).toByteArray();
        item.toolBackColor = LibraryConnection::toText(query->value(color));
        item.toolType = LibraryConnection::toInt(query->value(type));
        item.sort = LibraryConnection::toInt(query->value(sort));
        item.customSort = LibraryConnection::toInt(query->value(customSort));
        item.status = LibraryConnection::toInt(query->value(status));
        item.createDate = LibraryConnection::toText(query->value(created));
        found << item;
    }
    out << found;
    return true;
}
