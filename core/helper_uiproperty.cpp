// Sizes, font sizes and visibility of named widgets, taken from the
// installation's UI configuration (reference pixels of a 1920x1080 screen)
// and turned into each widget's own style sheet.
#include "core/helper.h"

#include "core/commonfunc.h"

#include <QHash>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The style templates. Each %n takes the n-th value of the row that uses it;
// see fillTemplate for how a gap in the numbering is filled.
const char* const kTemplateA =
    "%4{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;font-size: %3px;"
    "qproperty-iconSize: %2px %2px;border-radius: %5px;}";
const char* const kTemplateB =
    "%4{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;font-size: %3px;"
    "padding-left: %5px;border-radius: %6px;}";
const char* const kTemplateC =
    "%4{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;font-size: %3px;}";
const char* const kTemplateD =
    "%4{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;font-size: %3px;"
    "border-radius:%5px;}";
// The slot of the class-name selector differs between templates: %7 here, %5 in kTemplateF, %4 in
// kTemplateD, %3 in kTemplateX. A row's value list follows the numbering of its own template, so
// giving a row another template means reordering its values as well.
const char* const kTemplateE =
    "%7{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;font-size: %3px;"
    "qproperty-iconSize: %4px %4px;border-radius: %5px;padding-left: %6px;}";
const char* const kTemplateF =
    "%5{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;font-size: %3px;"
    "qproperty-iconSize: %4px %4px;border-radius: %6px;padding-top:%7px;}";
const char* const kTemplateG = "QLabel{border-bottom:%1px solid #C6C6C6;}";
// The QTabBar rules work although the sheet is set on the tab widget, because a widget's style
// sheet also reaches its descendants.
const char* const kTemplateH =
    "QTabWidget#LoginRegisterTabWidget{max-width: %1px; min-width: %1px; max-height: %2px; "
    "min-height: %2px;font-size: %3px;}QTabBar{font-size: %3px;}QTabBar::tab{min-height:%5px;"
    "max-height:%5px;min-width:%4px;max-width:%4px;}";
// %2 is both the height of the box and the side of its square indicator, so the tick mark grows
// with the configured height.
const char* const kTemplateI =
    "QCheckBox{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;"
    "font-size: %3px;}QCheckBox::indicator{width: %2px; height: %2px;}";
const char* const kTemplateJ =
    "QComboBox#LoginCellCoreComboBox{max-width: %1px; min-width: %1px; max-height: %2px; "
    "min-height: %2px;font-size: %3px;padding-left:%8px;border-radius: %9px; }"
    "QComboBox#LoginCellCoreComboBox::drop-down {max-width: %4px; min-width: %4px; "
    "max-height: %5px; min-height: %5px;padding-right:%8px;}"
    "QComboBox#LoginCellCoreComboBox::down-arrow {max-width: %4px; min-width: %4px; "
    "max-height: %5px; min-height: %5px;}"
    "QComboBox#LoginCellCoreComboBox::down-arrow:on {max-width: %4px; min-width: %4px; "
    "max-height: %5px; min-height: %5px;}"
    "QComboBox#LoginCellCoreComboBox QAbstractItemView {max-width: %10px; min-width: %10px; "
    "max-height: %6px; min-height: %6px; font-size: %7px;border-radius: %9px;}"
    "QComboBox#LoginCellCoreComboBox QAbstractItemView::item {max-height: %3px; "
    "min-height: %3px;padding-left:%8px;}";
// %2 serves as the height and as the padding on both sides. Padding lies outside the width in a
// style sheet, which is why row 17 takes two heights off: w = 400 and h = 40 give 320 plus 40 on
// either side, 400 again.
const char* const kTemplateK =
    "QLineEdit{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;"
    "font-size: %3px;padding-left: %2px;padding-right: %2px;border-radius: %4px;}";
const char* const kTemplateL =
    "QLineEdit{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;"
    "font-size: %3px;padding-left: %5px;padding-right: %2px;border-radius: %4px;}";
const char* const kTemplateM =
    "QLineEdit{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;"
    "font-size: %3px;padding-left: %4px;border-radius: %5px;}";
const char* const kTemplateN =
    "QLineEdit{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;"
    "font-size: %3px;padding-left: %5px;padding-right: %5px;border-radius: %4px;}";
const char* const kTemplateO =
    "QTreeWidget{max-width: %1px; min-width: %1px;font-size: %2px;}QTreeWidget::item{"
    "min-height: %3px;max-height: %3px;  font-size: %2px;padding-left:%4px;}";
const char* const kTemplateP =
    "QListWidget{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;"
    "font-size: %3px;border-radius:%10px;padding-left:%8px;}QListWidget::item{max-width: %4px; "
    "min-width: %4px;min-height: %5px;max-height: %5px; font-size: %6px;margin-top:%7px;"
    "margin-bottom:%9px;border-radius:%10px; }";
const char* const kTemplateQ =
    "QListWidget{max-width: %1px; min-width: %1px; font-size: %2px;border-radius:%9px;"
    "padding-left:%7px;}QListWidget::item{max-width: %3px; min-width: %3px;min-height: %4px;"
    "max-height: %4px; font-size: %5px;margin-top:%6px; margin-bottom:%8px; border-radius:%9px; }";
const char* const kTemplateR =
    "QListWidget{max-width:%1px; min-width:%1px; min-height:%2px;font-size:%3px;}"
    "QListWidget::item{max-width:%4px; min-width:%4px;min-height:%5px;max-height: %5px;"
    "font-size:%6px;margin-top:%7px;margin-left:%8px;margin-bottom:%9px;border-radius:%10px;}";
const char* const kTemplateS =
    "QMenu{max-width: %1px; min-width: %1px;font-size: %2px;}QMenu::item{max-width:%3px; "
    "min-width:%3px;min-height:%4px;max-height:%4px;font-size:%5px;}";
const char* const kTemplateT = "%2{font-size: %1px;}";
// Only an upper limit is set for the width, so a layout may make the label narrower; the height is
// fixed by equal limits.
const char* const kTemplateU =
    "%4{max-width: %1px;max-height: %2px; min-height: %2px;font-size: %3px;padding-left: %5px;}";
const char* const kTemplateV = "%4{max-width: %1px;max-height: %2px; min-height: %2px;font-size: %3px;}";
// No %6 here: the sixth value of its row goes to %7.
const char* const kTemplateW =
    "%4{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;font-size: %3px;"
    "padding-left: %5px;margin-top:%7px;}";
const char* const kTemplateX = "%3{max-width: %1px; font-size: %2px;}";
const char* const kTemplateY = "%3{max-width: %1px; min-width: %1px;font-size: %2px;}";
const char* const kTemplateZ = "%3{max-height: %1px; min-height: %1px;font-size: %2px;}";

// Object names of the fixed rows; the row number selects the template and
// its values in styleFor(). A name listed twice keeps its first row.
struct NamedRow {
    // Matches a case label in styleFor(). A number without a case there is treated like a name
    // that has no row.
    int row;
    // Ends with nullptr, which is the only thing that stops the loop in rowOf(); a list without it
    // would be read past its end.
    const char* const* names;
};

const char* const kRow1[] = {"LoginWeChatButton", "LoginGoogleButton", "TitleRestoreOrMaxButton",
    "TitleMaxButton", "TitleCloseButton", "ToolsPalvexaLinkButton", "ToolsMessageButton",
    "ToolsSyncButton", "ToolsAccountSettingsButton", "LoginUserIconButton",
    "LoginPasswordIconButton", "LoginPasswordShowButton", "FileSelectButton",
    "FileManageOpenButton", "BindWidgetCloseButton", nullptr};
const char* const kRow2[] = {"ToolsMoreButton", nullptr};
const char* const kRow3[] = {"FileRenameButtonM", "FileDeleteButtonM", "FileShareButtonM",
    "FileDownloadButtonM", "FileMoveToButtonM", "FileCopyToButtonM", nullptr};
const char* const kRow4[] = {"BindWidgetCancelButton", "BindWidgetOKButton",
    "BindWidgetSendButton", "BindWidgetBackButton", "BindWidgetBindButton",
    "SysnProcessConfirmButton", "SysnProcessCancelButtonl", nullptr};
const char* const kRow5[] = {"FolderAddNewFilesButton", nullptr};
const char* const kRow6[] = {"LoginBackButton", nullptr};
const char* const kRow7[] = {"ToolsRestoreButton", "ToolsDeleteSelectedButton", "ToolsEmptyButton",
    nullptr};
const char* const kRow8[] = {"FileNewFolderButton", "FileDownLoadButton", "FileShareButton",
    "FileClearButton", "FileShareByEmailActionButton", "FileShareByLinkActionButton",
    "FileManageBackButton", "UserBackButton", "LoginCloseButton", nullptr};
const char* const kRow9[] = {"ToolsUserAccountActionButton", "ToolsFileManageActionButton",
    "ToolsHelpActionButton", "ToolsLanguagesActionButton", "ToolsAboutActionButton",
    "ToolsExitActionButton", nullptr};
const char* const kRow10[] = {"ToolsChineseActionButton", "ToolsEnglishActionButton", nullptr};
const char* const kRow11[] = {"AddFileDocumentCameraButton", "AddFileBookScannerButton",
    "AddFileScannerButton", "AddFileImportFilesButton", nullptr};
const char* const kRow12[] = {"UserUpgradeButton", "UserBoundPhoneNumberButton",
    "UserBoundEmailButton", nullptr};
const char* const kRow13[] = {"LoginPhoneTermsofUsetLabel", "LoginPhonePrivacyPolicyLabel",
    "LoginEmailPrivacyPolicyLabel", "LoginEmailTermsofUsetLabel", nullptr};
const char* const kRow14[] = {"LoginRegisterTabWidget", nullptr};
const char* const kRow15[] = {"LoginRememberCheckBox", "LoginPhoneRememberCheckBox",
    "LoginEmailRememberCheckBox", "FileHeadCheckBox", nullptr};
const char* const kRow16[] = {"LoginCellCoreComboBox", nullptr};
const char* const kRow17[] = {"LoginUserIdLineEdit", "LoginPasswordLineEdit", nullptr};
const char* const kRow18[] = {"FileSelectLineEdit", nullptr};
const char* const kRow19[] = {"LoginPhonePasswordLineEdit", "LoginPhoneUserNameLineEdit",
    "LoginEmailLineEdit", "LoginEmailPasswordLineEdit", "LoginEmailUserNameLineEdit",
    "LoginPhoneLineEdit", "LoginPhoneVerificationCodeLineEdit",
    "LoginEmailVerificationCodeLineEdit", "BindWidgetLineEdit", "BindWidgetCodeLineEdit", nullptr};
const char* const kRow20[] = {"FileManagePathLineEdit", nullptr};
const char* const kRow21[] = {"FloderTreeWidget", nullptr};
const char* const kRow22[] = {"SelectTreeWidget", nullptr};
const char* const kRow23[] = {"CurrentToolsListWidget", nullptr};
const char* const kRow24[] = {"AllToolsListWidget", nullptr};
const char* const kRow25[] = {"ItemListWidget", "ConvertToolItemWidget", "EditToolItemWidget",
    "OthersToolItemWidget", nullptr};
const char* const kRow26[] = {"ToolsUserMenu", "FileShareMenu", "FileWidgetMenu", nullptr};
const char* const kRow27[] = {"FileTableView", "FileListView", nullptr};
const char* const kRow28[] = {"FileTitleLabel", nullptr};
const char* const kRow29[] = {"FileTitleOtherLabel", "ShareByLinkNameLabel", nullptr};
const char* const kRow30[] = {"ItemTitleLabel", nullptr};
const char* const kRow31[] = {"LoginLoginButton", "LoginRegisterButton", "LoginPhoneSendButton",
    "LoginEmailSendButton", "LoginPhoneBindSendButton", "LoginPhoneCreateButton",
    "LoginEmailCreateButton", "LoginPhoneBindButton", nullptr};
const char* const kRow32[] = {"FacettoLeftWidget", "FacettoRightWidget",
    "FacettoRightButtonWidget", nullptr};
const char* const kRow33[] = {"UserWidget", "AboutWidget", "BindWidget", "DownLoadWidget",
    "ExportMessageBox", "ExportWidget", "FileSaveWidget", "LoadingWidget", "ReMindMessageBox",
    "SelectOutputWidget", "SelectWidget", "ShareByLinkWidget", "SysnProcessWidget", nullptr};
const char* const kRow34[] = {"InitWidget", "TooltipWidget", nullptr};
const char* const kRow35[] = {"AddFileWidget", nullptr};

// A new row needs three matching parts: a name list, an entry here and a case in styleFor(). A
// name list without an entry here has no effect, because rowOf() builds its table from these
// entries alone.
const NamedRow kNamedRows[] = {
    {1, kRow1}, {2, kRow2}, {3, kRow3}, {4, kRow4}, {5, kRow5}, {6, kRow6}, {7, kRow7},
    {8, kRow8}, {9, kRow9}, {10, kRow10}, {11, kRow11}, {12, kRow12}, {13, kRow13},
    {14, kRow14}, {15, kRow15}, {16, kRow16}, {17, kRow17}, {18, kRow18}, {19, kRow19},
    {20, kRow20}, {21, kRow21}, {22, kRow22}, {23, kRow23}, {24, kRow24}, {25, kRow25},
    {26, kRow26}, {27, kRow27}, {28, kRow28}, {29, kRow29}, {30, kRow30}, {31, kRow31},
    {32, kRow32}, {33, kRow33}, {34, kRow34}, {35, kRow35},
};

// SetUIProperty() reports success for this name but leaves the widget's visibility and style sheet
// as they are.
const QString kMaskName = QStringLiteral("MainMaskAllWidget");

// The classes the tree walk styles, compared with the exact class name.
const char* const kStyledClasses[] = {"VWidget", "VMoveWidget", "QMainWindow", "QLabel", "VLabel",
    "QLineEdit", "VLineEdit", "QPushButton", "VToolButton", "QToolButton", "QScrollArea",
    "QCheckBox", "QTabWidget", "QComboBox", "QMenu", "QFrame", "QProgressBar", "QListWidget",
    "QStackedWidget", "FileTableView", "FileListView"};

// Gives the row number of an object name, or 0 when it has none. The match is exact, including
// upper and lower case, so renaming a widget in the interface without changing its list drops it
// to the general rules at the end of styleFor().
int rowOf(const QString& name)
{
    // Built on the first call and kept for the rest of the process; later calls cost one hash
    // lookup.
    static const QHash<QString, int> rows = [] {
        QHash<QString, int> hash;
        for (const NamedRow& entry : kNamedRows) {
            for (const char* const* n = entry.names; *n; ++n) {
                const QString key = QString::fromLatin1(*n);
                // QHash::insert replaces the value of a key it already holds, so without this test
                // the last row would win instead of the first.
                if (!hash.contains(key))
                    hash.insert(key, entry.row);
            }
        }
        return hash;
    }();
    return rows.value(name, 0);
}

// Takes reference pixels. The w, h and f handed to styleFor() have been through here already and
// must not be scaled a second time; fixed paddings and radii are scaled where they are used.
int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// A missing file, group or key, or text that is no whole number, counts as 0.
int readValue(const QString& group, const QString& key)
{
    return Helper::ReadUIConfIni(group, key).trimmed().toInt();
}

// Zero stands for "not given": the end of styleFor() leaves out the limit for a width or height of
// 0, and SetUIProperty() replaces a font size of 0. The item sizes that some rows read have no
// such fallback and go into the sheet as they are.
struct Sizes {
    int width = 0;
    int height = 0;
    int font = 0;
};

// Scaled width, height and font size of a group, as they stand in the file.
Sizes readScaled(const QString& group)
{
    Sizes out;
    out.width = s(readValue(group, QStringLiteral("width")));
    out.height = s(readValue(group, QStringLiteral("height")));
    // The key is spelled this way in the lookup, so it has to match the configuration exactly;
    // with any other spelling the value reads as 0.
    out.font = s(readValue(group, QStringLiteral("fone-size")));
    return out;
}

// Places the values into the template: the n-th value goes to the n-th
// smallest placeholder number that occurs, so a template whose numbering has
// a gap still takes its values in order. A placeholder is "%" with one or two
// digits ("%10" is the tenth).
QString fillTemplate(const char* tmpl, const QStringList& values)
{
    const QString text = QString::fromLatin1(tmpl);
    // One placeholder occurrence: where its "%" stands, how many characters it covers, and its
    // number. A number used several times in a template yields several tokens.
    struct Token {
        int pos;
        int len;
        int number;
    };
    QVector<Token> tokens;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%') || i + 1 >= text.size() || !text.at(i + 1).isDigit())
            continue;
        int len = 2;
        int number = text.at(i + 1).digitValue();
        // A second digit is always taken as part of the number, so a template must not put a
        // literal digit straight after a one-digit placeholder: "%1" followed by "0" is the tenth,
        // not the first with a zero behind it.
        if (i + 2 < text.size() && text.at(i + 2).isDigit()) {
            number = number * 10 + text.at(i + 2).digitValue();
            len = 3;
        }
        tokens.append({i, len, number});
        // Together with the loop's own increment this moves on to the character after the
        // placeholder.
        i += len - 1;
    }

    // Sorted and without repeats, these numbers turn a placeholder into an index of the value
    // list. For kTemplateW they are 1, 2, 3, 4, 5, 7, so %7 has rank 5 and takes the sixth value,
    // the s(13) that row 30 passes for margin-top.
    QVector<int> numbers;
    for (const Token& t : tokens)
        numbers.append(t.number);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    QString out;
    int last = 0;
    // The output is put together in one pass over the original text, so a "%" inside an inserted
    // value is not taken for a placeholder, as could happen with chained QString::arg calls.
    for (const Token& t : tokens) {
        out += text.midRef(last, t.pos - last);
        const int rank = int(numbers.indexOf(t.number));
        // With too few values the placeholder stays in the text unchanged; surplus values are
        // ignored. Neither case is reported, so a row's value count has to be checked by hand
        // against its template.
        out += rank < values.size() ? values.at(rank) : text.mid(t.pos, t.len);
        last = t.pos + t.len;
    }
    out += text.midRef(last);
    return out;
}

QString num(int value)
{
    return QString::number(value);
}

QString sheet(const char* tmpl, std::initializer_list<QString> values)
{
    return fillTemplate(tmpl, QStringList(values));
}

// Three quarters of h, rounded up.
int threeQuartersUp(int h)
{
    // A height of 30 gives 22.5 and so 23; a height of 40 gives exactly 30.
    return int(std::ceil(3.0 * double(h) / 4.0));
}

// The style sheet for a widget of object name `name` and class `cls` whose own
// group gives the scaled w, h and font size f.
QString styleFor(const QString& name, const QString& cls, int w, int h, int f)
{
    const QString W = num(w);
    const QString H = num(h);
    const QString F = num(f);
    const QString& C = cls;

    // In each row the order of the values is the rising order of the template's placeholder
    // numbers. Rows whose template has a fixed selector, such as QLabel or QMenu, do not pass the
    // class name.
    switch (rowOf(name)) {
    case 1:
        return sheet(kTemplateA, {W, H, F, C, num(s(4))});
    case 2:
        // The left padding comes on top of the style sheet width, so it is taken off first: the
        // content width w - s(20) plus the padding s(20) makes w again. Rows 5, 16, 19 and 23 do
        // the same with their own padding, and both must change together.
        return sheet(kTemplateB, {num(w - s(20)), H, F, C, num(s(20)), num(s(6))});
    case 3:
        return sheet(kTemplateC, {W, H, F, C});
    case 4:
        return sheet(kTemplateD, {W, H, F, C, num(s(6))});
    case 5:
        return sheet(kTemplateE, {num(w - s(76)), H, F, num(s(24)), num(s(4)), num(s(76)), C});
    case 6:
        // The fourth value is the icon size, here the full height of the button. Row 8 does the
        // same and differs only in its left padding.
        return sheet(kTemplateE, {W, H, F, H, num(s(4)), num(s(2)), C});
    case 7:
        return sheet(kTemplateE, {W, H, F, num(threeQuartersUp(h)), num(s(4)), num(s(2)), C});
    case 8:
        return sheet(kTemplateE, {W, H, F, H, num(s(4)), num(s(1)), C});
    case 9:
        return sheet(kTemplateE, {W, H, F, num(s(36)), num(s(4)), num(s(15)), C});
    case 10:
        // Integer division rounds down: a height of 25 gives an icon of 12.
        return sheet(kTemplateE, {W, H, F, num(h / 2), num(s(4)), num(s(1)), C});
    case 11:
        // The icon takes half the button's width, and s(30) is the space above it. The class name
        // comes fifth because kTemplateF has its selector at %5.
        return sheet(kTemplateF, {W, H, F, num(w / 2), C, num(s(4)), num(s(30))});
    case 12:
        return sheet(kTemplateD, {W, H, F, C, num(s(5))});
    case 13:
        // These labels get nothing but an underline; the width, height and font size of their
        // group are not used.
        return sheet(kTemplateG, {num(s(2))});
    case 14:
        // The last two values are the width and height of a single tab, both cut to whole pixels.
        // With w = 400 and f = 16 a tab is 190 wide (190.47) and 22 high (22.4). Dividing by 2.1
        // rather than 2 leaves some room beside two tabs.
        return sheet(kTemplateH, {W, H, F, num(int(double(w) / 2.1)), num(int(double(f) * 1.4))});
    case 15:
        return sheet(kTemplateI, {W, H, F});
    case 16:
        // The popup list gets the full width W through %10, while the box itself gives up s(10)
        // for its left padding. The font size goes in again as the popup's height limit, and the
        // popup's own text is one pixel larger than the box's.
        return sheet(kTemplateJ, {num(w - s(10)), H, F, num(s(4)), num(s(4)), F, num(f + 1),
                                  num(s(10)), num(s(4)), W});
    case 17:
        return sheet(kTemplateK, {num(w - 2 * h), H, F, num(s(4))});
    case 18:
        return sheet(kTemplateL, {num(w - 2 * h), H, F, num(s(4)), num(s(14))});
    case 19:
        return sheet(kTemplateM, {num(w - s(13)), H, F, num(s(13)), num(s(4))});
    case 20:
        // Padding of s(11) stands on both sides, so it is taken off the width twice.
        return sheet(kTemplateN, {num(w - 2 * s(11)), H, F, num(s(0)), num(s(11))});
    case 21:
    case 22: {
        // The two trees differ only in the group that holds their item height. The height of the
        // tree itself is not used, so the layout decides it.
        const QString item = rowOf(name) == 21 ? QStringLiteral("FloderTreeItem")
                                               : QStringLiteral("SelectTreeItem");
        const int itemHeight = s(readValue(item, QStringLiteral("height")));
        return sheet(kTemplateO, {W, F, num(itemHeight), num(s(10))});
    }
    case 23: {
        // The entries' sizes come from a group of their own, shared with row 24, so a change there
        // affects both tool lists.
        const Sizes item = readScaled(QStringLiteral("VToolMoveItem"));
        return sheet(kTemplateP, {num(w - s(14)), H, F, num(item.width), num(item.height),
                                  num(item.font), num(s(10)), num(s(14)), num(s(10)), num(s(6))});
    }
    case 24: {
        const Sizes item = readScaled(QStringLiteral("VToolMoveItem"));
        // As in row 23, but without a height: kTemplateQ has no height limit for the list, so the
        // values after the width move up by one place.
        return sheet(kTemplateQ, {num(w - s(14)), F, num(item.width), num(item.height),
                                  num(item.font), num(s(10)), num(s(14)), num(s(10)), num(s(6))});
    }
    case 25: {
        const Sizes item = readScaled(QStringLiteral("VToolItem"));
        return sheet(kTemplateR, {W, H, F, num(item.width), num(item.height), num(item.font),
                                  num(s(10)), num(s(32)), num(s(19)), num(s(6))});
    }
    case 26: {
        const Sizes item = readScaled(QStringLiteral("MenuItem"));
        return sheet(kTemplateS, {W, F, num(item.width), num(item.height), num(item.font)});
    }
    case 27:
        return sheet(kTemplateT, {F, C});
    case 28:
        return sheet(kTemplateU, {W, H, F, C, num(s(21))});
    case 29:
        return sheet(kTemplateV, {W, H, F, C});
    case 30:
        // The last value fills %7, the top margin, since kTemplateW has no %6.
        return sheet(kTemplateW, {W, H, F, C, num(s(42)), num(s(13))});
    case 31:
        return sheet(kTemplateD, {W, H, F, C, num(s(4))});
    case 32:
        return sheet(kTemplateX, {W, F, C});
    case 33:
        return sheet(kTemplateD, {W, H, F, C, num(s(4))});
    case 34:
        return sheet(kTemplateD, {W, H, F, C, num(s(10))});
    case 35:
        return sheet(kTemplateD, {W, H, F, C, num(s(18))});
    default:
        break;
    }

    // Names without a row of their own: only the limits the group gives.
    if (h == 0 && w >= 1)
        return sheet(kTemplateY, {W, F, C});
    // The three tests tell which sides are limited: w = 120, h = 0 fixes the width alone, w = 0, h
    // = 40 the height alone, and two zeros leave only the font size. An unlisted name without any
    // configuration ends up in the last of these.
    if (w == 0 && h >= 1)
        return sheet(kTemplateZ, {H, F, C});
    if (w == 0 && h == 0)
        return sheet(kTemplateT, {F, C});
    return sheet(kTemplateC, {W, H, F, C});
}

// Compares the class's own name, not its ancestry: a subclass of QLabel that declares Q_OBJECT
// reports its own name and is passed over unless listed. Only the tree walk asks this; a direct
// call of SetUIProperty() styles any named widget.
bool isStyledClass(const char* className)
{
    const QLatin1String cls(className);
    for (const char* candidate : kStyledClasses) {
        if (cls == QLatin1String(candidate))
            return true;
    }
    return false;
}

void styleIfListed(QObject* object)
{
    // The widget type check is what makes the static_cast at the end valid, since a walk over
    // children also meets layouts, actions and other plain objects.
    if (!object || !object->isWidgetType())
        return;
    const QString name = object->objectName();
    // The object name is also the configuration group, so without one there is nothing to look up.
    if (name.isEmpty())
        return;
    const char* className = object->metaObject()->className();
    if (!isStyledClass(className))
        return;
    // The page stack Qt keeps inside every tab widget is not ours to size.
    if (name == QLatin1String("qt_tabwidget_stackedwidget")
        && qstrcmp(className, "QStackedWidget") == 0)
        return;
    Helper::SetUIProperty(static_cast<QWidget*>(object));
}

} // namespace

// Returns false only for a null or unnamed widget. Missing configuration is no failure: the sizes
// count as 0 and the widget still gets a sheet.
bool Helper::SetUIProperty(QWidget* widget)
{
    if (!widget)
        return false;
    const QString name = widget->objectName();
    if (name.isEmpty())
        return false;

    const Sizes own = readScaled(name);
    const int w = own.width;
    const int h = own.height;
    // Keeps a font size in the sheet when the group has none or a value that is not positive.
    const int f = own.font > 0 ? own.font : s(6);

    if (name == kMaskName)
        return true;

    // Becomes the selector of the sheet, which keeps the rule from children of unrelated classes.
    // It still matches descendants of the same or a derived class, until a sheet of their own
    // overrides it.
    const QString cls = QString::fromLatin1(widget->metaObject()->className());

    // A widget that was never shown (or was hidden on purpose) keeps that
    // state; menus decide their own visibility when they pop up.
    if (cls != QLatin1String("QMenu") && !widget->isHidden())
        widget->setVisible(readValue(name, QStringLiteral("visible")) != 0);

    // Replaces any sheet set on this widget before, so other code that adds rules of its own has
    // to do so after this call.
    widget->setStyleSheet(styleFor(name, cls, w, h, f));
    widget->update();
    return true;
}

// Styles a whole object tree, parents before their children. With rootLast the given root alone
// comes after its descendants; the recursive calls pass false, so the order below it does not
// change.
bool Helper::SetAllUIProperty(QObject* root, bool rootLast)
{
    if (!root)
        return false;

    // Done before the children are listed, so the list below already reflects what styling the
    // root may have removed or added.
    if (!rootLast)
        styleIfListed(root);

    // Guarded copies: restyling may make a widget drop internal children.
    QVector<QPointer<QObject>> children;
    const QObjectList direct = root->children();
    // False here means only that there are no children. The root has been styled by then if
    // rootLast is false, but stays unstyled if it is true. The recursive calls ignore the result,
    // so a leaf does not stop the walk.
    if (direct.isEmpty())
        return false;
    children.reserve(direct.size());
    for (QObject* child : direct)
        children.append(child);

    // A QPointer turns null when its object is destroyed, so a child that vanished while a sibling
    // was being styled is skipped. Children added during the walk are not in the list and are not
    // visited.
    for (const QPointer<QObject>& child : children) {
        if (child)
            SetAllUIProperty(child, false);
    }

    if (rootLast)
        styleIfListed(root);
    return true;
}
