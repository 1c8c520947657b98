/*
 * Checks how widgets are styled from the UI configuration, one at a time through
 * Helper::SetUIProperty() and as a tree through SetAllUIProperty(). A case writes a configuration
 * with writeConf(), styles a widget and compares its sheet with the exact expected text.
 * namedRows() ties object names to sheet templates: dispatch_data() takes its names from there,
 * and shippedConfiguration() requires a group for each of them. Expected numbers go through the
 * program's own scaling, whose factor initTestCase() pins down first.
 */
#include "core/commonfunc.h"
#include "core/helper.h"
#include "tests/support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// Stand-ins that carry the class names of the program's own widgets. The
// styled ones note every visibility change, which is how the walk order
// becomes visible: styling a shown widget sets its visibility once.
namespace {
// Null switches the logging off. walkOrder() points it at a local list, so cleanup() has to reset
// it after every case, including one that failed halfway.
QStringList* visibilityLog = nullptr;
void noteVisibility(const QObject* object)
{
    if (visibilityLog)
        visibilityLog->append(object->objectName());
}
} // namespace

// Q_OBJECT makes the meta object report "VWidget", the name that appears as selector in the
// sheets. show() and hide() both go through the virtual setVisible(), so the override catches them
// all.
class VWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setVisible(bool visible) override
    {
        noteVisibility(this);
        QWidget::setVisible(visible);
    }
};

// Inherits the logging and adds a class name of its own.
class VMoveWidget : public VWidget
{
    Q_OBJECT
public:
    using VWidget::VWidget;
};

// Derives from QLabel rather than VWidget, so it needs its own override to be logged.
class VLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setVisible(bool visible) override
    {
        noteVisibility(this);
        QLabel::setVisible(visible);
    }
};

class VToolButton : public QToolButton
{
    Q_OBJECT
public:
    using QToolButton::QToolButton;
    void setVisible(bool visible) override
    {
        noteVisibility(this);
        QToolButton::setVisible(visible);
    }
};

// Without logging: it serves the dispatch cases, where only the class name and the sheet count.
class VLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
};

class FileTableView : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;
};

// A push button of a class the walk does not know: it must stay unstyled.
class FancyButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    // Logged so that styling this button by mistake would put "Fancy" into the list that
    // walkOrder() compares.
    void setVisible(bool visible) override
    {
        noteVisibility(this);
        QPushButton::setVisible(visible);
    }
};

namespace {

// Uses the program's own scaling, so expected values are rounded exactly as the real ones are. At
// the scale of 0.75 s(100) is 75.
int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// Returns a widget without parent, which the caller owns, or null for an unknown class name, which
// dispatch() reports as a failure.
QWidget* makeWidget(const QString& cls)
{
    if (cls == QLatin1String("QPushButton"))
        return new QPushButton;
    if (cls == QLatin1String("QToolButton"))
        return new QToolButton;
    if (cls == QLatin1String("VToolButton"))
        return new VToolButton;
    if (cls == QLatin1String("QLabel"))
        return new QLabel;
    if (cls == QLatin1String("VLabel"))
        return new VLabel;
    if (cls == QLatin1String("VLineEdit"))
        return new VLineEdit;
    if (cls == QLatin1String("QLineEdit"))
        return new QLineEdit;
    if (cls == QLatin1String("QCheckBox"))
        return new QCheckBox;
    if (cls == QLatin1String("QTabWidget"))
        return new QTabWidget;
    if (cls == QLatin1String("QComboBox"))
        return new QComboBox;
    if (cls == QLatin1String("QTreeWidget"))
        return new QTreeWidget;
    if (cls == QLatin1String("QListWidget"))
        return new QListWidget;
    if (cls == QLatin1String("QMenu"))
        return new QMenu;
    if (cls == QLatin1String("VWidget"))
        return new VWidget;
    if (cls == QLatin1String("VMoveWidget"))
        return new VMoveWidget;
    if (cls == QLatin1String("FileTableView"))
        return new FileTableView;
    return nullptr;
}

// Builds a complete group, header included. The key "fone-size" is the spelling the configuration
// uses, so it must stay as it is.
QString group(const QString& name, int width, int height, int font)
{
    return QStringLiteral("[%1]\nwidth=%2\nheight=%3\nfone-size=%4\nvisible=1\n")
        .arg(name)
        .arg(width)
        .arg(height)
        .arg(font);
}

// One row of the object-name table: its names, and every group the row reads
// besides the widget's own (item groups, plus look-alikes it must not read).
struct NamedRow {
    // Used as a lookup key by namesOf(), not just as a description.
    const char* label;
    QStringList names;
};

const QList<NamedRow>& namedRows()
{
    // Names are matched literally with object names and configuration groups, so unusual spellings
    // such as "FloderTreeWidget" must be kept. Moving a name to another row changes the sheet
    // expected for it.
    static const QList<NamedRow> rows = {
        {"row 1", {"LoginWeChatButton", "LoginGoogleButton", "TitleRestoreOrMaxButton",
                      "TitleMaxButton", "TitleCloseButton", "ToolsPalvexaLinkButton",
                      "ToolsMessageButton", "ToolsSyncButton", "ToolsAccountSettingsButton",
                      "LoginUserIconButton", "LoginPasswordIconButton", "LoginPasswordShowButton",
                      "FileSelectButton", "FileManageOpenButton", "BindWidgetCloseButton"}},
        {"row 2", {"ToolsMoreButton"}},
        {"row 3", {"FileRenameButtonM", "FileDeleteButtonM", "FileShareButtonM",
                      "FileDownloadButtonM", "FileMoveToButtonM", "FileCopyToButtonM"}},
        {"row 4", {"BindWidgetCancelButton", "BindWidgetOKButton", "BindWidgetSendButton",
                      "BindWidgetBackButton", "BindWidgetBindButton", "SysnProcessConfirmButton",
                      "SysnProcessCancelButtonl"}},
        {"row 5", {"FolderAddNewFilesButton"}},
        {"row 6", {"LoginBackButton"}},
        {"row 7", {"ToolsRestoreButton", "ToolsDeleteSelectedButton", "ToolsEmptyButton"}},
        {"row 8", {"FileNewFolderButton", "FileDownLoadButton", "FileShareButton",
                      "FileClearButton", "FileShareByEmailActionButton",
                      "FileShareByLinkActionButton", "FileManageBackButton", "UserBackButton",
                      "LoginCloseButton"}},
        {"row 9", {"ToolsUserAccountActionButton", "ToolsFileManageActionButton",
                      "ToolsHelpActionButton", "ToolsLanguagesActionButton",
                      "ToolsAboutActionButton", "ToolsExitActionButton"}},
        {"row 10", {"ToolsChineseActionButton", "ToolsEnglishActionButton"}},
        {"row 11", {"AddFileDocumentCameraButton", "AddFileBookScannerButton",
                       "AddFileScannerButton", "AddFileImportFilesButton"}},
        {"row 12", {"UserUpgradeButton", "UserBoundPhoneNumberButton", "UserBoundEmailButton"}},
        {"row 13", {"LoginPhoneTermsofUsetLabel", "LoginPhonePrivacyPolicyLabel",
                       "LoginEmailPrivacyPolicyLabel", "LoginEmailTermsofUsetLabel"}},
        {"row 14", {"LoginRegisterTabWidget"}},
        {"row 15", {"LoginRememberCheckBox", "LoginPhoneRememberCheckBox",
                       "LoginEmailRememberCheckBox", "FileHeadCheckBox"}},
        {"row 16", {"LoginCellCoreComboBox"}},
        {"row 17", {"LoginUserIdLineEdit", "LoginPasswordLineEdit"}},
        {"row 18", {"FileSelectLineEdit"}},
        {"row 19", {"LoginPhonePasswordLineEdit", "LoginPhoneUserNameLineEdit", "LoginEmailLineEdit",
                       "LoginEmailPasswordLineEdit", "LoginEmailUserNameLineEdit",
                       "LoginPhoneLineEdit", "LoginPhoneVerificationCodeLineEdit",
                       "LoginEmailVerificationCodeLineEdit", "BindWidgetLineEdit",
                       "BindWidgetCodeLineEdit"}},
        {"row 20", {"FileManagePathLineEdit"}},
        {"row 21", {"FloderTreeWidget"}},
        {"row 22", {"SelectTreeWidget"}},
        {"row 23", {"CurrentToolsListWidget"}},
        {"row 24", {"AllToolsListWidget"}},
        {"row 25", {"ItemListWidget", "ConvertToolItemWidget", "EditToolItemWidget",
                       "OthersToolItemWidget"}},
        {"row 26", {"ToolsUserMenu", "FileShareMenu", "FileWidgetMenu"}},
        {"row 27", {"FileTableView", "FileListView"}},
        {"row 28", {"FileTitleLabel"}},
        {"row 29", {"FileTitleOtherLabel", "ShareByLinkNameLabel"}},
        {"row 30", {"ItemTitleLabel"}},
        {"row 31", {"LoginLoginButton", "LoginRegisterButton", "LoginPhoneSendButton",
                       "LoginEmailSendButton", "LoginPhoneBindSendButton", "LoginPhoneCreateButton",
                       "LoginEmailCreateButton", "LoginPhoneBindButton"}},
        {"row 32", {"FacettoLeftWidget", "FacettoRightWidget", "FacettoRightButtonWidget"}},
        {"row 33", {"UserWidget", "AboutWidget", "BindWidget", "DownLoadWidget", "ExportMessageBox",
                       "ExportWidget", "FileSaveWidget", "LoadingWidget", "ReMindMessageBox",
                       "SelectOutputWidget", "SelectWidget", "ShareByLinkWidget",
                       "SysnProcessWidget"}},
        {"row 34", {"InitWidget", "TooltipWidget"}},
        {"row 35", {"AddFileWidget"}},
    };
    return rows;
}

QStringList namesOf(const char* label)
{
    for (const NamedRow& row : namedRows()) {
        // Compares the text and not the pointer, since the label passed in is a different literal
        // from the one in the table.
        if (qstrcmp(row.label, label) == 0)
            return row.names;
    }
    // An unknown label gives an empty list. dispatch() insists on at least one name, so a mistyped
    // label fails instead of testing nothing.
    return {};
}

// Groups that describe the entries inside trees, lists and menus. No widget has these names, so
// shippedConfiguration() must require them separately.
const QStringList itemGroups = {QStringLiteral("FloderTreeItem"), QStringLiteral("SelectTreeItem"),
    QStringLiteral("VToolMoveItem"), QStringLiteral("VToolItem"), QStringLiteral("MenuItem")};

} // namespace

class TestUiProperty : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void dispatch_data();
    void dispatch();
    void fontFallback_data();
    void fontFallback();
    void visibility_data();
    void visibility();
    void maskWidgetUntouched();
    void refusesNullAndUnnamed();

    void walkOrder_data();
    void walkOrder();
    void walkWithoutChildren();

    void shippedConfiguration();

private:
    // Replaces the bound UI configuration. Each write gets a later time
    // stamp, so a cached copy of the previous file is never taken for it.
    void writeConf(const QString& text);

    QTemporaryDir m_install;
    // Starts a day back and moves on by one second per write, so the stamps keep rising even where
    // the file system stores whole seconds.
    QDateTime m_stamp = QDateTime::currentDateTime().addDays(-1);
};

void TestUiProperty::initTestCase()
{
    QVERIFY(m_install.isValid());
    QxTest::makeInstallFolder(m_install.path());
    // Binds the configuration of the folder made just above, the one writeConf() rewrites later.
    QVERIFY(Helper::InitConf());
    // Scale of the offscreen screen (800x600): the test's numbers rely on it.
    QCOMPARE(s(100), 75);
}

void TestUiProperty::cleanup()
{
    // Runs after every case and data row, whether it passed or not, so the pointer never outlives
    // the list it refers to by a whole case.
    visibilityLog = nullptr;
}

void TestUiProperty::writeConf(const QString& text)
{
    const QString path = m_install.filePath(QStringLiteral("configuration/QuorlixUIconf.ini"));
    QVERIFY(QxTest::writeFile(path, text.toUtf8()));
    m_stamp = m_stamp.addSecs(1);
    // The stamp can only be set on an open file. ReadWrite keeps the content just written, where
    // WriteOnly would truncate it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(m_stamp, QFileDevice::FileModificationTime));
}

// Each row names the widgets, the class to create, the configuration and the exact sheet. The
// letters in the row titles mark the template, so rows sharing a letter differ in their numbers
// alone.
void TestUiProperty::dispatch_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("cls");
    // The widget's own group body (null: no group) and any other groups.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("others");
    QTest::addColumn<QString>("expected");

    // Returns the keys without a group header, because dispatch() puts the header in front for
    // each name of the row.
    auto body = [](int w, int h, int f) {
        return QStringLiteral("width=%1\nheight=%2\nfone-size=%3\nvisible=1\n").arg(w).arg(h).arg(f);
    };
    // At the scale of 0.75 these are 270, 36 and 12, the numbers behind most of the rows below.
    const int W = s(360), H = s(48), F = s(16);
    const QString common = body(360, 48, 16);
    // The common start of many sheets: %1 is the width, %2 the height, %3 the font size. arg()
    // fills the lowest marker left, so a row's own additions continue at %4, and the closing brace
    // is left to the row.
    const QString size = QStringLiteral(
        "max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;font-size: %3px;");
    // Item groups with values that differ per group, so a row that reads the
    // wrong one shows it.
    const QString items = group(QStringLiteral("FloderTreeItem"), 11, 42, 13)
        + group(QStringLiteral("SelectTreeItem"), 12, 30, 14)
        + group(QStringLiteral("VToolMoveItem"), 190, 54, 15)
        + group(QStringLiteral("VToolItem"), 285, 122, 17)
        + group(QStringLiteral("MenuItem"), 148, 28, 19);

    // The icon is a square with the height as its edge: %2 appears again in the tail and is filled
    // by the same arg() call, here with 36.
    QTest::newRow("row 1, A") << namesOf("row 1") << "QToolButton" << common << QString()
        << (QStringLiteral("QToolButton{") + size
            + QStringLiteral("qproperty-iconSize: %2px %2px;border-radius: %4px;}"))
               .arg(W).arg(H).arg(F).arg(s(4));
    const int W2 = s(150), H2 = s(72), F2 = s(16);
    // A style sheet's width does not include padding, so the padding s(20) = 15 is taken off the
    // width first; both together give the configured width.
    QTest::newRow("row 2, B") << namesOf("row 2") << "VToolButton" << body(150, 72, 16) << QString()
        << (QStringLiteral("VToolButton{") + size
            + QStringLiteral("padding-left: %4px;border-radius: %5px;}"))
               .arg(W2 - s(20)).arg(H2).arg(F2).arg(s(20)).arg(s(6));
    // The plain size template, with nothing between the font size and the closing brace.
    QTest::newRow("row 3, C") << namesOf("row 3") << "VToolButton" << common << QString()
        << (QStringLiteral("VToolButton{") + size + QStringLiteral("}")).arg(W).arg(H).arg(F);
    // Template D adds a corner radius. The same text returns in rows 12, 31, 33, 34 and 35 with
    // radii 5, 4, 4, 10 and 18 before scaling.
    QTest::newRow("row 4, D radius 6") << namesOf("row 4") << "QPushButton" << common << QString()
        << (QStringLiteral("QPushButton{") + size + QStringLiteral("border-radius:%4px;}"))
               .arg(W).arg(H).arg(F).arg(s(6));
    const int W5 = s(255), H5 = s(55), F5 = s(22);
    // The left padding of s(76) = 57 is again taken off the width. The icon has a fixed edge of
    // s(24) = 18, whatever the height.
    QTest::newRow("row 5, E") << namesOf("row 5") << "QToolButton" << body(255, 55, 22) << QString()
        << (QStringLiteral("QToolButton{") + size
            + QStringLiteral("qproperty-iconSize: %4px %4px;border-radius: %5px;padding-left: %6px;}"))
               .arg(W5 - s(76)).arg(H5).arg(F5).arg(s(24)).arg(s(4)).arg(s(76));
    // Rows 6 to 10 share this tail. They differ in the icon edge, %4, and in the left padding, %6;
    // the width is not reduced by the padding here.
    const QString eTail =
        QStringLiteral("qproperty-iconSize: %4px %4px;border-radius: %5px;padding-left: %6px;}");
    QTest::newRow("row 6, E icon H") << namesOf("row 6") << "VToolButton" << common << QString()
        << (QStringLiteral("VToolButton{") + size + eTail)
               .arg(W).arg(H).arg(F).arg(H).arg(s(4)).arg(s(2));
    // An odd height: three quarters of it is rounded up, never down.
    const int H7 = s(30);
    // For a height of 23 the sum is (69 + 3) / 4 = 18, where 69 / 4 alone would give 17.
    QTest::newRow("row 7, E icon 3H/4 up") << namesOf("row 7") << "VToolButton" << body(360, 30, 16)
        << QString()
        << (QStringLiteral("VToolButton{") + size + eTail)
               .arg(W).arg(H7).arg(F).arg((3 * H7 + 3) / 4).arg(s(4)).arg(s(2));
    QTest::newRow("row 8, E icon H") << namesOf("row 8") << "VToolButton" << common << QString()
        << (QStringLiteral("VToolButton{") + size + eTail)
               .arg(W).arg(H).arg(F).arg(H).arg(s(4)).arg(s(1));
    // The icon edge is s(36) = 27 and does not follow the configured height of 36, which is H
    // after scaling.
    QTest::newRow("row 9, E icon 36") << namesOf("row 9") << "VToolButton" << common << QString()
        << (QStringLiteral("VToolButton{") + size + eTail)
               .arg(W).arg(H).arg(F).arg(s(36)).arg(s(4)).arg(s(15));
    // Integer division rounds the half down: a height of 23 gives an icon edge of 11.
    QTest::newRow("row 10, E icon H/2") << namesOf("row 10") << "VToolButton" << body(360, 30, 16)
        << QString()
        << (QStringLiteral("VToolButton{") + size + eTail)
               .arg(W).arg(H7).arg(F).arg(H7 / 2).arg(s(4)).arg(s(1));
    const int W11 = s(145), H11 = s(144);
    // Here the icon edge comes from the width, half of it, and the padding is above the icon
    // instead of beside it.
    QTest::newRow("row 11, F") << namesOf("row 11") << "VToolButton" << body(145, 144, 16)
        << QString()
        << (QStringLiteral("VToolButton{") + size
            + QStringLiteral("qproperty-iconSize: %4px %4px;border-radius: %5px;padding-top:%6px;}"))
               .arg(W11).arg(H11).arg(F).arg(W11 / 2).arg(s(4)).arg(s(30));
    QTest::newRow("row 12, D radius 5") << namesOf("row 12") << "QPushButton" << common << QString()
        << (QStringLiteral("QPushButton{") + size + QStringLiteral("border-radius:%4px;}"))
               .arg(W).arg(H).arg(F).arg(s(5));
    // The sheet names QLabel although the widget is a VLabel; a type selector also matches derived
    // classes. The configured size and font do not appear at all.
    QTest::newRow("row 13, G") << namesOf("row 13") << "VLabel" << common << QString()
        << QStringLiteral("QLabel{border-bottom:%1px solid #C6C6C6;}").arg(s(2));
    const int W14 = s(480), H14 = s(470);
    // Tab height and width are cut to whole pixels: 12 * 1.4 = 16.8 becomes 16, and 360 / 2.1 =
    // 171.4 becomes 171. Two tabs then take 342 of the 360 pixels.
    QTest::newRow("row 14, H") << namesOf("row 14") << "QTabWidget" << body(480, 470, 16)
        << QString()
        << (QStringLiteral("QTabWidget#LoginRegisterTabWidget{max-width: %1px; min-width: %1px; "
                           "max-height: %2px; min-height: %2px;font-size: %3px;}QTabBar{font-size: "
                           "%3px;}QTabBar::tab{min-height:%4px;max-height:%4px;min-width:%5px;"
                           "max-width:%5px;}"))
               .arg(W14).arg(H14).arg(F).arg(int(F * 1.4)).arg(int(W14 / 2.1));
    // The indicator is a square with the widget's height as its edge, so %2 serves three sizes.
    QTest::newRow("row 15, I") << namesOf("row 15") << "QCheckBox" << common << QString()
        << (QStringLiteral("QCheckBox{") + size
            + QStringLiteral("}QCheckBox::indicator{width: %2px; height: %2px;}"))
               .arg(W).arg(H).arg(F);
    // The values are passed in marker order, not in the order they appear in the text. %6 is the
    // popup's font size, F + 1 = 13, and %7 its width, the full 270, while the box itself is
    // narrower by s(10). The popup and its entries take %3, the font size, as their height.
    QTest::newRow("row 16, J") << namesOf("row 16") << "QComboBox" << common << QString()
        << QStringLiteral(
               "QComboBox#LoginCellCoreComboBox{max-width: %1px; min-width: %1px; max-height: %2px; "
               "min-height: %2px;font-size: %3px;padding-left:%4px;border-radius: %5px; }"
               "QComboBox#LoginCellCoreComboBox::drop-down {max-width: %5px; min-width: %5px; "
               "max-height: %5px; min-height: %5px;padding-right:%4px;}"
               "QComboBox#LoginCellCoreComboBox::down-arrow {max-width: %5px; min-width: %5px; "
               "max-height: %5px; min-height: %5px;}"
               "QComboBox#LoginCellCoreComboBox::down-arrow:on {max-width: %5px; min-width: %5px; "
               "max-height: %5px; min-height: %5px;}"
               "QComboBox#LoginCellCoreComboBox QAbstractItemView {max-width: %7px; min-width: "
               "%7px; max-height: %3px; min-height: %3px; font-size: %6px;border-radius: %5px;}"
               "QComboBox#LoginCellCoreComboBox QAbstractItemView::item {max-height: %3px; "
               "min-height: %3px;padding-left:%4px;}")
               .arg(W - s(10)).arg(H).arg(F).arg(s(10)).arg(s(4)).arg(F + 1).arg(W);
    // Padding of one height on each side leaves 270 - 2 * 36 = 198 for the text.
    QTest::newRow("row 17, K") << namesOf("row 17") << "VLineEdit" << common << QString()
        << (QStringLiteral("QLineEdit{") + size
            + QStringLiteral("padding-left: %2px;padding-right: %2px;border-radius: %4px;}"))
               .arg(W - 2 * H).arg(H).arg(F).arg(s(4));
    // The width is reduced by two heights as in row 17, although the left padding is s(14) here
    // and only the right one is a height.
    QTest::newRow("row 18, L") << namesOf("row 18") << "QLineEdit" << common << QString()
        << (QStringLiteral("QLineEdit{") + size
            + QStringLiteral("padding-left: %4px;padding-right: %2px;border-radius: %5px;}"))
               .arg(W - 2 * H).arg(H).arg(F).arg(s(14)).arg(s(4));
    // Padding on the left alone, so the width gives up s(13) once.
    QTest::newRow("row 19, M") << namesOf("row 19") << "QLineEdit" << common << QString()
        << (QStringLiteral("QLineEdit{") + size
            + QStringLiteral("padding-left: %4px;border-radius: %5px;}"))
               .arg(W - s(13)).arg(H).arg(F).arg(s(13)).arg(s(4));
    // The radius is written even when it is zero: the text must contain "border-radius: 0px".
    QTest::newRow("row 20, N") << namesOf("row 20") << "QLineEdit" << common << QString()
        << (QStringLiteral("QLineEdit{") + size
            + QStringLiteral("padding-left: %4px;padding-right: %4px;border-radius: %5px;}"))
               .arg(W - 2 * s(11)).arg(H).arg(F).arg(s(11)).arg(s(0));
    // The entry height, %3, comes from an item group, while the entry's font size repeats the
    // tree's own, %2. The item groups carry the font sizes 13 and 14, so reading theirs instead
    // would show.
    const QString treeSheet = QStringLiteral(
        "QTreeWidget{max-width: %1px; min-width: %1px;font-size: %2px;}QTreeWidget::item{"
        "min-height: %3px;max-height: %3px;  font-size: %2px;padding-left:%4px;}");
    QTest::newRow("row 21, O folder tree") << namesOf("row 21") << "QTreeWidget" << common << items
        << treeSheet.arg(W).arg(F).arg(s(42)).arg(s(10));
    // Same template as row 21; only the item group differs. Reading the folder tree's group would
    // give s(42) instead of s(30).
    QTest::newRow("row 22, O chooser tree") << namesOf("row 22") << "QTreeWidget" << common << items
        << treeSheet.arg(W).arg(F).arg(s(30)).arg(s(10));
    // Entry width, height and font size come from VToolMoveItem: 190, 54 and 15 before scaling.
    // VToolItem holds other numbers, so mixing up the two would fail.
    QTest::newRow("row 23, P") << namesOf("row 23") << "QListWidget" << common << items
        << (QStringLiteral("QListWidget{") + size
            + QStringLiteral("border-radius:%4px;padding-left:%5px;}QListWidget::item{max-width: "
                             "%6px; min-width: %6px;min-height: %7px;max-height: %7px; font-size: "
                             "%8px;margin-top:%9px;margin-bottom:%9px;border-radius:%4px; }"))
               .arg(W - s(14)).arg(H).arg(F).arg(s(6)).arg(s(14)).arg(s(190)).arg(s(54))
               .arg(s(15)).arg(s(10));
    // Reads the same item group as row 23 but sets no height for the list. The spaces between the
    // properties differ as well, and the comparison is exact.
    QTest::newRow("row 24, Q") << namesOf("row 24") << "QListWidget" << common << items
        << QStringLiteral("QListWidget{max-width: %1px; min-width: %1px; font-size: %2px;"
                          "border-radius:%3px;padding-left:%4px;}QListWidget::item{max-width: %5px; "
                          "min-width: %5px;min-height: %6px;max-height: %6px; font-size: %7px;"
                          "margin-top:%8px; margin-bottom:%8px; border-radius:%3px; }")
               .arg(W - s(14)).arg(F).arg(s(6)).arg(s(14)).arg(s(190)).arg(s(54)).arg(s(15))
               .arg(s(10));
    // The list gets a minimum height but no maximum, so it may grow. In "%10px" arg() reads marker
    // ten, not marker one followed by a zero.
    QTest::newRow("row 25, R") << namesOf("row 25") << "QListWidget" << common << items
        << QStringLiteral("QListWidget{max-width:%1px; min-width:%1px; min-height:%2px;"
                          "font-size:%3px;}QListWidget::item{max-width:%4px; min-width:%4px;"
                          "min-height:%5px;max-height: %5px;font-size:%6px;margin-top:%7px;"
                          "margin-left:%8px;margin-bottom:%9px;border-radius:%10px;}")
               .arg(W).arg(H).arg(F).arg(s(285)).arg(s(122)).arg(s(17)).arg(s(10)).arg(s(32))
               .arg(s(19)).arg(s(6));
    // The first two markers come from the menu's own group, the last three from MenuItem.
    const QString menuSheet = QStringLiteral(
        "QMenu{max-width: %1px; min-width: %1px;font-size: %2px;}QMenu::item{max-width:%3px; "
        "min-width:%3px;min-height:%4px;max-height:%4px;font-size:%5px;}");
    QTest::newRow("row 26, S") << namesOf("row 26") << "QMenu" << common << items
        << menuSheet.arg(W).arg(F).arg(s(148)).arg(s(28)).arg(s(19));
    // The item's font size has no fallback: missing reads as 0.
    QTest::newRow("row 26, item without font size") << namesOf("row 26") << "QMenu" << common
        << QStringLiteral("[MenuItem]\nwidth=148\nheight=28\n")
        << menuSheet.arg(W).arg(F).arg(s(148)).arg(s(28)).arg(0);
    // The configured width and height are ignored for both names of the row; the font size alone
    // is written.
    QTest::newRow("row 27, T") << namesOf("row 27") << "FileTableView" << common << QString()
        << QStringLiteral("FileTableView{font-size: %1px;}").arg(F);
    // The width has an upper bound but no minimum, so the label can shrink with its layout. The
    // height is fixed.
    QTest::newRow("row 28, U") << namesOf("row 28") << "VLabel" << common << QString()
        << QStringLiteral("VLabel{max-width: %1px;max-height: %2px; min-height: %2px;font-size: "
                          "%3px;padding-left: %4px;}")
               .arg(W).arg(H).arg(F).arg(s(21));
    QTest::newRow("row 29, V") << namesOf("row 29") << "QLabel" << common << QString()
        << QStringLiteral("QLabel{max-width: %1px;max-height: %2px; min-height: %2px;font-size: "
                          "%3px;}")
               .arg(W).arg(H).arg(F);
    // The template skips %6: its sixth value lands in margin-top.
    QTest::newRow("row 30, W") << namesOf("row 30") << "QLabel" << common << QString()
        << (QStringLiteral("QLabel{") + size + QStringLiteral("padding-left: %4px;margin-top:%5px;}"))
               .arg(W).arg(H).arg(F).arg(s(42)).arg(s(13));
    QTest::newRow("row 31, D radius 4") << namesOf("row 31") << "QPushButton" << common << QString()
        << (QStringLiteral("QPushButton{") + size + QStringLiteral("border-radius:%4px;}"))
               .arg(W).arg(H).arg(F).arg(s(4));
    // An upper bound for the width and no height at all, although the group provides one.
    QTest::newRow("row 32, X") << namesOf("row 32") << "VWidget" << common << QString()
        << QStringLiteral("VWidget{max-width: %1px; font-size: %2px;}").arg(W).arg(F);
    QTest::newRow("row 33, D radius 4") << namesOf("row 33") << "VMoveWidget" << common << QString()
        << (QStringLiteral("VMoveWidget{") + size + QStringLiteral("border-radius:%4px;}"))
               .arg(W).arg(H).arg(F).arg(s(4));
    QTest::newRow("row 34, D radius 10") << namesOf("row 34") << "VWidget" << common << QString()
        << (QStringLiteral("VWidget{") + size + QStringLiteral("border-radius:%4px;}"))
               .arg(W).arg(H).arg(F).arg(s(10));
    QTest::newRow("row 35, D radius 18") << namesOf("row 35") << "VWidget" << common << QString()
        << (QStringLiteral("VWidget{") + size + QStringLiteral("border-radius:%4px;}"))
               .arg(W).arg(H).arg(F).arg(s(18));

    // Names of no row of their own: the group decides.
    const QStringList other = {QStringLiteral("SomeOtherLabel")};
    // The name is in no row, so the keys present choose the template: a width without a height
    // gives this sheet. The missing font size falls back to s(6).
    QTest::newRow("row 36, width only") << other << "QLabel" << QStringLiteral("width=120\n")
        << QString()
        << QStringLiteral("QLabel{max-width: %1px; min-width: %1px;font-size: %2px;}")
               .arg(s(120)).arg(s(6));
    QTest::newRow("row 37, height only") << other << "QLabel"
        << QStringLiteral("height=30\nfone-size=14\n") << QString()
        << QStringLiteral("QLabel{max-height: %1px; min-height: %1px;font-size: %2px;}")
               .arg(s(30)).arg(s(14));
    // Without any group the widget is still styled, with the fallback font size and nothing else.
    QTest::newRow("row 38, no group") << other << "QLabel" << QString() << QString()
        << QStringLiteral("QLabel{font-size: %1px;}").arg(s(6));
    QTest::newRow("row 39, width and height") << other << "QLabel" << common << QString()
        << (QStringLiteral("QLabel{") + size + QStringLiteral("}")).arg(W).arg(H).arg(F);
    // A negative width does not count as missing: the template with both sizes is used, with s(-5)
    // for the width and 0 for the absent height.
    QTest::newRow("row 39, negative width") << other << "QLabel" << QStringLiteral("width=-5\n")
        << QString() << (QStringLiteral("QLabel{") + size + QStringLiteral("}")).arg(s(-5)).arg(0).arg(s(6));
}

// Runs the row once for every name it lists, each time with a new configuration and a new widget,
// so a name that is missing from Helper's table is reported by itself.
void TestUiProperty::dispatch()
{
    QFETCH(QStringList, names);
    QFETCH(QString, cls);
    QFETCH(QString, body);
    QFETCH(QString, others);
    QFETCH(QString, expected);
    QVERIFY(!names.isEmpty());

    for (const QString& name : names) {
        // A null body means no group at all, not an empty one. Row 38 relies on the difference.
        const QString own = body.isNull() ? QString() : QStringLiteral("[%1]\n%2").arg(name, body);
        writeConf(own + others);
        std::unique_ptr<QWidget> widget(makeWidget(cls));
        QVERIFY2(widget, qPrintable(cls));
        // Guards the test's own widgets: without Q_OBJECT a class would report its base class
        // here.
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), cls);
        widget->setObjectName(name);
        // Whatever sheet the widget had is replaced, not extended.
        widget->setStyleSheet(QStringLiteral("QWidget{color: red;}"));

        QVERIFY(Helper::SetUIProperty(widget.get()));
        // On a mismatch both sheets are printed in full under each other, since they may differ in
        // a single character.
        QVERIFY2(widget->styleSheet() == expected,
                 qPrintable(QStringLiteral("%1:\n got %2\nwant %3").arg(name, widget->styleSheet(), expected)));
    }
}

// Zero, negative, missing and unreadable sizes all lead to s(6). The row with 1 marks the border:
// the smallest positive value is kept and scaled.
void TestUiProperty::fontFallback_data()
{
    QTest::addColumn<QString>("fontLine");
    QTest::addColumn<int>("expectedFont");

    QTest::newRow("missing") << QString() << s(6);
    QTest::newRow("zero") << QStringLiteral("fone-size=0\n") << s(6);
    QTest::newRow("negative") << QStringLiteral("fone-size=-3\n") << s(6);
    QTest::newRow("not a number") << QStringLiteral("fone-size=big\n") << s(6);
    QTest::newRow("one stays one") << QStringLiteral("fone-size=1\n") << s(1);
    QTest::newRow("twenty") << QStringLiteral("fone-size=20\n") << s(20);
}

void TestUiProperty::fontFallback()
{
    QFETCH(QString, fontLine);
    QFETCH(int, expectedFont);

    // The size keys stay the same in every row, so the font size is the one thing that varies in
    // the sheet.
    writeConf(QStringLiteral("[LoginLoginButton]\nwidth=338\nheight=48\n") + fontLine);
    QPushButton button;
    button.setObjectName(QStringLiteral("LoginLoginButton"));
    QVERIFY(Helper::SetUIProperty(&button));
    QCOMPARE(button.styleSheet(),
             QStringLiteral("QPushButton{max-width: %1px; min-width: %1px; max-height: %2px; "
                            "min-height: %2px;font-size: %3px;border-radius:%4px;}")
                 .arg(s(338)).arg(s(48)).arg(expectedFont).arg(s(4)));
}

void TestUiProperty::visibility_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("conf");
    // 0 never shown, 1 shown, 2 shown and then hidden on purpose
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("hiddenAfter");

    const QString probe = QStringLiteral("[Probe]\nwidth=100\n");
    QTest::newRow("shown, visible 0") << "QLabel" << probe + "visible=0\n" << 1 << true;
    QTest::newRow("shown, visible 1") << "QLabel" << probe + "visible=1\n" << 1 << false;
    // Every value but 0 leaves the widget visible, negative ones included.
    QTest::newRow("shown, visible 5") << "QLabel" << probe + "visible=5\n" << 1 << false;
    QTest::newRow("shown, visible -1") << "QLabel" << probe + "visible=-1\n" << 1 << false;
    // A missing key reads as 0 and hides the widget, just as a missing group does in the next row.
    QTest::newRow("shown, no visible key") << "QLabel" << probe << 1 << true;
    QTest::newRow("shown, no group") << "QLabel" << QString() << 1 << true;
    // Styling never shows a widget by itself: visible=1 leaves one that was never shown, or was
    // hidden on purpose, as it is.
    QTest::newRow("never shown, visible 1") << "QLabel" << probe + "visible=1\n" << 0 << true;
    QTest::newRow("hidden on purpose, visible 1") << "QLabel" << probe + "visible=1\n" << 2 << true;
    // Menus are exempt. Neither visible=0 nor a missing group may close one that is open.
    QTest::newRow("shown menu, visible 0") << "QMenu" << probe + "visible=0\n" << 1 << false;
    QTest::newRow("shown menu, no group") << "QMenu" << QString() << 1 << false;
}

void TestUiProperty::visibility()
{
    QFETCH(QString, cls);
    QFETCH(QString, conf);
    QFETCH(int, before);
    QFETCH(bool, hiddenAfter);

    writeConf(conf);
    std::unique_ptr<QWidget> widget(makeWidget(cls));
    widget->setObjectName(QStringLiteral("Probe"));
    if (before >= 1)
        widget->show();
    if (before == 2)
        widget->hide();

    QVERIFY(Helper::SetUIProperty(widget.get()));
    // isHidden() reports the widget's own state, which is true for a window never shown and after
    // hide().
    QCOMPARE(widget->isHidden(), hiddenAfter);
    // The sheet is set in every row, also for a widget that ends up hidden.
    QVERIFY(!widget->styleSheet().isEmpty());
}

void TestUiProperty::maskWidgetUntouched()
{
    // The group asks for a size, a font and hiding, so any of them taking effect would show below.
    writeConf(QStringLiteral("[MainMaskAllWidget]\nwidth=100\nheight=100\nfone-size=9\nvisible=0\n"));
    QLabel mask;
    mask.setObjectName(QStringLiteral("MainMaskAllWidget"));
    const QString sheet = QStringLiteral("QLabel{background: rgba(0,0,0,80);}");
    mask.setStyleSheet(sheet);
    mask.show();

    // The call reports success although it changes nothing: being left alone is the regular
    // outcome for this name.
    QVERIFY(Helper::SetUIProperty(&mask));
    QCOMPARE(mask.styleSheet(), sheet);
    QVERIFY(!mask.isHidden());
}

void TestUiProperty::refusesNullAndUnnamed()
{
    // A group with an empty name would fit a widget with an empty object name, and its visible=0
    // would then hide it.
    writeConf(QStringLiteral("[]\nvisible=0\n"));
    QVERIFY(!Helper::SetUIProperty(nullptr));

    QLabel unnamed;
    const QString sheet = QStringLiteral("QLabel{color: blue;}");
    unnamed.setStyleSheet(sheet);
    unnamed.show();
    QVERIFY(!Helper::SetUIProperty(&unnamed));
    QCOMPARE(unnamed.styleSheet(), sheet);
    QVERIFY(!unnamed.isHidden());

    // A null root is refused in both orders.
    QVERIFY(!Helper::SetAllUIProperty(nullptr, false));
    QVERIFY(!Helper::SetAllUIProperty(nullptr, true));
}

void TestUiProperty::walkOrder_data()
{
    QTest::addColumn<bool>("rootLast");
    QTest::addColumn<QStringList>("order");

    // Depth first and in order of creation: "Deep" follows its parent "Middle". "Fancy" is absent
    // because its class is not styled, yet its child is reached. "Tabs", "Stack" and "Plain"
    // cannot appear, as their classes do not log.
    const QStringList children = {QStringLiteral("First"), QStringLiteral("FancyChild"),
        QStringLiteral("Middle"), QStringLiteral("Deep"), QStringLiteral("TabPage")};
    QTest::newRow("root first") << false << (QStringList{QStringLiteral("Root")} + children);
    // rootLast moves the root to the end; the order among the children stays the same.
    QTest::newRow("root last") << true << (children + QStringList{QStringLiteral("Root")});
}

void TestUiProperty::walkOrder()
{
    QFETCH(bool, rootLast);
    QFETCH(QStringList, order);

    QString conf;
    // Every named widget gets a group, also those that must stay unstyled, so an empty sheet later
    // cannot be put down to a missing group.
    for (const char* name : {"Root", "First", "Fancy", "FancyChild", "Middle", "Deep", "Tabs",
                             "TabPage", "Stack", "Plain", "qt_tabwidget_stackedwidget"})
        conf += QStringLiteral("[%1]\nfone-size=10\nvisible=1\n").arg(QLatin1String(name));
    writeConf(conf);

    VWidget root;
    root.setObjectName(QStringLiteral("Root"));
    auto* first = new VLabel(&root);
    first->setObjectName(QStringLiteral("First"));
    auto* fancy = new FancyButton(&root);
    fancy->setObjectName(QStringLiteral("Fancy"));
    auto* fancyChild = new VLabel(fancy);
    fancyChild->setObjectName(QStringLiteral("FancyChild"));
    auto* middle = new VWidget(&root);
    middle->setObjectName(QStringLiteral("Middle"));
    auto* deep = new VToolButton(middle);
    deep->setObjectName(QStringLiteral("Deep"));
    // Left without a name on purpose. If it were styled, the log would gain an empty entry.
    auto* unnamed = new VLabel(&root);
    auto* plain = new QWidget(&root);
    plain->setObjectName(QStringLiteral("Plain"));
    auto* tabs = new QTabWidget(&root);
    tabs->setObjectName(QStringLiteral("Tabs"));
    // Created without parent; addTab() moves it below the tab widget's inner stack, so the walk
    // has to pass through that stack to reach it.
    auto* page = new VWidget;
    page->setObjectName(QStringLiteral("TabPage"));
    tabs->addTab(page, QStringLiteral("page"));
    auto* stack = new QStackedWidget(&root);
    stack->setObjectName(QStringLiteral("Stack"));
    // Qt creates this child itself and gives it this name. The check after it fails clearly should
    // the name not be found.
    auto* innerStack = tabs->findChild<QStackedWidget*>(QStringLiteral("qt_tabwidget_stackedwidget"));
    QVERIFY(innerStack);

    // Shown before the log is switched on, because show() calls setVisible() too and would add an
    // entry.
    root.show();
    QStringList log;
    visibilityLog = &log;

    QVERIFY(Helper::SetAllUIProperty(&root, rootLast));
    // Compares the number of entries as well as their order, so a widget styled twice would fail.
    QCOMPARE(log, order);

    // The groups hold no width or height, which leaves the font size as the whole sheet.
    const QString tFor = QStringLiteral("%1{font-size: %2px;}");
    // Tab widget and stack do not log, so their sheets have to prove that the walk styled them.
    QCOMPARE(tabs->styleSheet(), tFor.arg(QStringLiteral("QTabWidget")).arg(s(10)));
    QCOMPARE(stack->styleSheet(), tFor.arg(QStringLiteral("QStackedWidget")).arg(s(10)));
    QCOMPARE(deep->styleSheet(), tFor.arg(QStringLiteral("VToolButton")).arg(s(10)));
    // Visited but not styled: the inner stack despite its known class and its group, the two below
    // it because of their class, and the last for want of a name.
    QVERIFY(innerStack->styleSheet().isEmpty());
    QVERIFY(fancy->styleSheet().isEmpty());
    QVERIFY(plain->styleSheet().isEmpty());
    QVERIFY(unnamed->styleSheet().isEmpty());
}

void TestUiProperty::walkWithoutChildren()
{
    writeConf(QStringLiteral("[Lonely]\nwidth=100\nheight=20\nvisible=1\n"));
    VLabel label;
    label.setObjectName(QStringLiteral("Lonely"));
    const QString styled = QStringLiteral("VLabel{max-width: %1px; min-width: %1px; max-height: "
                                          "%2px; min-height: %2px;font-size: %3px;}")
                               .arg(s(100)).arg(s(20)).arg(s(6));

    // With the root last, a root without children is refused before it is styled. This comes first
    // because the call below leaves a sheet behind.
    QVERIFY(!Helper::SetAllUIProperty(&label, true));
    QVERIFY(label.styleSheet().isEmpty());

    // With the root first it has already been styled when the lack of children makes the call
    // return false.
    QVERIFY(!Helper::SetAllUIProperty(&label, false));
    QCOMPARE(label.styleSheet(), styled);
}

void TestUiProperty::shippedConfiguration()
{
    // Reads the staged file itself, not the copy in m_install that writeConf() overwrites.
    const QString path = QxTest::stageDir() + QStringLiteral("/configuration/QuorlixUIconf.ini");
    QVERIFY(QFile::exists(path));
    QSettings ini(path, QSettings::IniFormat);
    QCOMPARE(ini.status(), QSettings::NoError);

    const QStringList allowed = {QStringLiteral("width"), QStringLiteral("height"),
        QStringLiteral("fone-size"), QStringLiteral("visible")};
    // Taken before the first beginGroup(), since childGroups() lists the groups below the current
    // one.
    const QStringList groups = ini.childGroups();
    for (const QString& name : groups) {
        ini.beginGroup(name);
        const QStringList keys = ini.childKeys();
        // A shown widget styled again without "visible" would vanish.
        QVERIFY2(keys.contains(QStringLiteral("visible")), qPrintable(name));
        for (const QString& key : keys) {
            QVERIFY2(allowed.contains(key), qPrintable(name + QLatin1Char('/') + key));
            const QVariant value = ini.value(key);
            // QSettings turns an unquoted comma into a list, so "width=10,5" would arrive as a
            // string list and fail here.
            QVERIFY2(value.type() == QVariant::String, qPrintable(name + QLatin1Char('/') + key));
            bool ok = false;
            value.toString().toInt(&ok);
            QVERIFY2(ok, qPrintable(name + QLatin1Char('/') + key));
        }
        // Without this the next beginGroup() would look for a group inside the current one.
        ini.endGroup();
    }

    // Collects the item groups, every name in the table and the mask widget. The check runs one
    // way: the file may hold further groups, but none of these may be missing.
    QStringList required = itemGroups;
    for (const NamedRow& row : namedRows())
        required += row.names;
    required << QStringLiteral("MainMaskAllWidget");
    for (const QString& name : required)
        QVERIFY2(groups.contains(name), qPrintable(name));
}

// The tests create widgets, and QTEST_MAIN supplies the QApplication they need. The moc output is
// included after it because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestUiProperty)
#include "tst_uiproperty.moc"
