// The file pane's construction: widgets, menus, texts, the display modes,
// the zoom and the teardown. Loading a view is in filewidget_view.cpp.
#include "filebrowser/filewidget.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "core/lhmailhelper.h"
#include "filebrowser/browserimages.h"
#include "filebrowser/fileitemdelegates.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/fileviews.h"
#include "filebrowser/viewgeometry.h"
#include "sync/filedatebasethread.h"
#include "sync/fileitemrole.h"
#include "sync/picdatebasethread.h"
#include "widgets/editmenu.h"
#include "widgets/floatingwindow.h"
#include "widgets/loadingwidget.h"
#include "widgets/vheaderview.h"
#include "widgets/vlabel.h"
#include "widgets/vtoolbutton.h"
#include "widgets/vwidgetaction.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A constant function pointer, so that s(18) reads shorter than the full call. Sizes given in
// layout units pass through it, while thin borders and several radii in the style sheets are plain
// pixels and do not scale.
constexpr auto s = &ViewGeometry::scaled;

// Both prefixes end in a slash, so a bare file name can be appended to either. toolbarButton takes
// one of them as its folder.
const QString kFileWidgetIcons = QStringLiteral(":/images/MainWindow/FileWidget/");
const QString kToolsIcons = QStringLiteral(":/images/MainWindow/ToolsManage/");

// Builds an icon whose hover picture also stands for the selected mode. The disabled picture is
// given explicitly because Qt would otherwise derive a grayed one from the normal picture.
QIcon threeStateIcon(const QString& normal, const QString& hover, const QString& disabled)
{
    QIcon icon;
    icon.addFile(normal, QSize(), QIcon::Normal);
    icon.addFile(hover, QSize(), QIcon::Active);
    icon.addFile(hover, QSize(), QIcon::Selected);
    icon.addFile(disabled, QSize(), QIcon::Disabled);
    return icon;
}

// A breadcrumb label as wide as its text while the bar has room, which
// gives way on a narrow screen and then shows its text elided at the end.
// text() keeps the whole name: clicks and readers see the folder, not the
// shortened picture of it.
class CrumbLabel : public VLabel
{
public:
    using VLabel::VLabel;

    // The width the label would like: the whole text plus two spare pixels, so a 120 px name asks
    // for 122. The height is the current one, which buildTopBar fixes. paintEvent compares the
    // real width with this value to decide whether to shorten.
    QSize sizeHint() const override
    {
        return QSize(fontMetrics().horizontalAdvance(text()) + 2, height());
    }
    // With s(90) at 90, a name 60 px wide has a hint of 62 and a minimum of 62, so it cannot
    // shrink; a 300 px name has a hint of 302 and may be squeezed down to 90.
    QSize minimumSizeHint() const override
    {
        // A short name stays whole (the layout takes room from the search
        // box and long names first); a long one keeps about eight letters.
        return QSize(qMin(sizeHint().width(), s(90)), height());
    }

protected:
    // Shortens the text only while painting. If the shortened form were stored with setText
    // instead, sizeHint would measure that form and the label could not widen again when room
    // comes back.
    void paintEvent(QPaintEvent* event) override
    {
        // At full width the base class paints as usual. Below it the text is drawn here with the
        // label's own alignment, palette and enabled state, cut to the contents rectangle so that
        // margins stay free.
        if (width() >= sizeHint().width()) {
            VLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

// The search box keeps its full width at rest and only gives way when the
// bar is short of room (a 1280 px screen), down to a width that still
// shows a few words of what was typed.
class SearchFrame : public QFrame
{
public:
    using QFrame::QFrame;

    // Works together with the Preferred policy and the maximum width that buildTopBar sets: the
    // frame rests at s(430), cannot grow past it, and may shrink as far as minimumSizeHint allows.
    QSize sizeHint() const override { return QSize(s(430), s(38)); }
    QSize minimumSizeHint() const override { return QSize(s(180), s(38)); }
};

} // namespace

FileWidget::FileWidget(QString userId, LoginType type, QWidget* parent)
    : VWidget(parent)
    , m_userId(std::move(userId))
    , m_loginType(type)
{
    qxInitBrowserImages();
    // Lets values of this enum travel as arguments of queued signal connections, which need the
    // type to be registered by name.
    qRegisterMetaType<ToolBarType>("ToolBarType");
    // The font and the sizes below have to be set before initUI, because the builders write
    // m_fontFamily into their style sheets and hand m_iconSize and m_itemSpacing to the grid.
    m_fontFamily = ConfigHelper::getFontFamillyName();
    m_itemSize = QSize(s(230), s(268));
    m_iconSize = QSize(s(192), s(192));
    m_itemSpacing = s(8);
    m_downloadedText = tr("Downloaded");
    m_downloadFailedText = tr("Download failed");
    m_downloadingText = tr("Downloading...");
    // The list may come back null, in which case the completer gets no model from here. Otherwise
    // the pane becomes its parent and owner, until rebuildSearchList puts a newer list in its
    // place and deletes this one.
    m_completerModel = Helper::SelectAllFileFromDBToQCompleter();
    if (m_completerModel)
        m_completerModel->setParent(this);

    // The order matters. InitModel needs the two views and the header from initUI, initConnect and
    // initMenu connect to those widgets, and initText writes into the menu entries that initMenu
    // creates and the model that InitModel fills with columns.
    initUI();
    InitModel();
    initConnect();
    initMenu();
    initJobs();
    initText();
    // Without rows the empty page is shown at once, which also hides the bottom bar and disables
    // the two mode buttons.
    if (m_model->rowCount() == 0)
        setCurrentStackedWidget(2);

    // Comes after InitModel because a changed slider value runs onZoomChanged directly, and that
    // walks m_model, resets both views and writes the size back under this same key. restoredZoom
    // gets the slider's limits along with the stored text.
    const QString stored = Helper::ReadLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("IconSize"));
    m_zoomSlider->setValue(ViewGeometry::restoredZoom(stored, m_zoomSlider->minimum(), m_zoomSlider->maximum()));

    // The mail helper exists only for a signed-in user, so m_mail can be null. The result of its
    // init call is kept because the destructor undoes the init only when that result is 0.
    if (isSignedIn()) {
        m_mail = std::make_unique<CLhMailHelper>();
        m_mailInit = m_mail->lhInit_email();
    }
    // The name has to match the #FileWidget selector in the sheet below, or the white background
    // and the rounded corner no longer apply.
    setObjectName(QStringLiteral("FileWidget"));
    setStyleSheet(QStringLiteral("#FileWidget{background:#FFFFFF;border-bottom-right-radius:10px;}"));
}

FileWidget::~FileWidget()
{
    // Copies are stopped first, while the model, the menus and the other members are all still
    // there.
    stopCopiesOut();
    if (m_mail && m_mailInit == 0)
        m_mail->lhUnInit_email();
    // The loader and the scroll bar connections go before the rows do, so that neither has to work
    // on a model that is being cleared.
    dropViewLoader();
    initVerticalScrollBarConnect(false);
    m_model->clear();
    // Detached here, the proxy no longer refers to the source model when Qt later destroys the
    // pane's children one after the other.
    m_proxy->setSourceModel(nullptr);
    // The header and the menus also have parents inside this pane. If a parent deletes them before
    // the event loop runs again, Qt discards the pending deferred delete together with the object,
    // so nothing is deleted twice.
    m_header->deleteLater();
    m_shareMenu->deleteLater();
    m_contextMenu->deleteLater();
    m_contextShareMenu->deleteLater();
    qInfo("~FileWidget");
}

// ------------------------------------------------------------------ widgets

VToolButton* FileWidget::toolbarButton(const QString& objectName, int width, const QString& iconBase,
                                       const QString& folder)
{
    // An empty folder means the file pane's own icons; the restore and trash buttons pass
    // kToolsIcons instead.
    const QString dir = folder.isEmpty() ? kFileWidgetIcons : folder;
    auto* button = new VToolButton(this);
    button->setObjectName(objectName);
    button->setFixedSize(s(width), s(38));
    // Without focus on click, the list keeps the keyboard when a toolbar button is pressed with
    // the mouse.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(s(18), s(18)));
    // The base name and a suffix form the resource path: "Share" gives Share_normal_36x36.svg,
    // Share_Hover_36x36.svg and Share_grayout_36x36.svg. Resource paths are case-sensitive, so the
    // capital H has to stay.
    button->setIcon(threeStateIcon(dir + iconBase + QStringLiteral("_normal_36x36.svg"),
                                   dir + iconBase + QStringLiteral("_Hover_36x36.svg"),
                                   dir + iconBase + QStringLiteral("_grayout_36x36.svg")));
    // The menu indicator is set to nothing because the Share button later gets a menu, and Qt
    // would then draw a small arrow on it. The padding is the third value, after the font family
    // and the font size.
    button->setStyleSheet(QStringLiteral(
        "QToolButton{font-family:'%1';font-size:%2px;color:#000000;background:#FFFFFF;border:1px solid #C6C6C6;"
        "border-radius:4px;padding-left:%3px;}"
        "QToolButton:hover{color:#FFFFFF;background:#518DF7;border-color:#518DF7;}"
        "QToolButton:pressed{color:#FFFFFF;background:#3A5BBB;border-color:#3A5BBB;}"
        "QToolButton:disabled{color:#FFFFFF;background:#C6C6C6;border-color:#C6C6C6;}"
        "QToolButton::menu-indicator{image:none;width:0px;}")
                              .arg(m_fontFamily)
                              .arg(s(14))
                              .arg(s(8)));
    button->installEventFilter(this);
    return button;
}

// Fills one row from left to right: sync button, breadcrumbs, a stretch, the search frame, the
// action buttons and finally the two mode buttons. The order of the addWidget calls is the order
// on screen.
QWidget* FileWidget::buildTopBar()
{
    auto* bar = new VWidget(this);
    // The sheet below selects by this name, which keeps the bottom border on the bar itself; a
    // plain QWidget rule would put it on the child widgets too.
    bar->setObjectName(QStringLiteral("FileTopBar"));
    bar->setFixedHeight(s(64));
    bar->setStyleSheet(QStringLiteral("#FileTopBar{background:#FFFFFF;border-bottom:1px solid #E2E8F0;}"));
    auto* layout = new QHBoxLayout(bar);
    layout->setSpacing(s(10));
    layout->setContentsMargins(s(22), 0, s(22), 0);

    m_syncButton = new VToolButton(bar);
    m_syncButton->setObjectName(QStringLiteral("FileSyncButton"));
    m_syncButton->setFixedSize(s(18), s(18));
    m_syncButton->setIconSize(QSize(s(18), s(18)));
    m_syncButton->setIcon(QIcon(kToolsIcons + QStringLiteral("Sync_normal_36x36.svg")));
    m_syncButton->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:none;}"));
    m_syncButton->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_syncButton);
    // A hidden widget takes no room in a box layout, so the breadcrumbs then start at the left
    // margin.
    if (!isSignedIn())
        m_syncButton->hide();

    // The loop variable is a reference to the array slot. With a plain pointer the labels would be
    // created but m_crumbs would stay unfilled, and initConnect reads it afterwards.
    for (VLabel*& crumb : m_crumbs) {
        crumb = new CrumbLabel(bar);
        crumb->setObjectName(QStringLiteral("FileTitleLabel"));
        // CrumbLabel's size hints return the current height, so this fixed height is also what the
        // layout is told.
        crumb->setFixedHeight(s(30));
        // As wide as the text, narrower (elided) when the bar is short of room.
        crumb->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        crumb->setCursor(Qt::PointingHandCursor);
        crumb->setStyleSheet(QStringLiteral("QLabel{font-family:'%1';font-size:%2px;font-weight:bold;color:#3D3D3D;}")
                                 .arg(m_fontFamily)
                                 .arg(s(18)));
        layout->addWidget(crumb);
    }
    // This stretch takes the spare width, which pushes the search box and the buttons to the right
    // edge while the breadcrumbs stay on the left.
    layout->addStretch(1);

    auto* searchFrame = new SearchFrame(bar);
    searchFrame->setObjectName(QStringLiteral("FileSearchFrame"));
    searchFrame->setFixedHeight(s(38));
    // The same s(430) as in SearchFrame::sizeHint. If one is changed, the other has to follow, or
    // the frame rests at the smaller of the two.
    searchFrame->setMaximumWidth(s(430));
    searchFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    searchFrame->setStyleSheet(
        QStringLiteral("#FileSearchFrame{border:1px solid #C6C6C6;border-radius:6px;background:#FFFFFF;}"));
    auto* searchLayout = new QHBoxLayout(searchFrame);
    searchLayout->setContentsMargins(0, 0, s(4), 0);
    searchLayout->setSpacing(0);
    m_searchEdit = new QLineEdit(searchFrame);
    m_searchEdit->setObjectName(QStringLiteral("FileSelectLineEdit"));
    m_searchEdit->setFixedHeight(s(30));
    // Field, button and right margin add up to 400 + 22 + 4 = 426 layout units, which fits into
    // the frame's 430 with its border.
    m_searchEdit->setMaximumWidth(s(400));
    m_searchEdit->setMinimumWidth(0);
    // The marker %3 occurs twice and still needs a single value, because arg() replaces each
    // occurrence of the lowest marker left.
    m_searchEdit->setStyleSheet(QStringLiteral("QLineEdit{border:none;font-family:'%1';font-size:%2px;"
                                               "padding-left:%3px;padding-right:%3px;background:transparent;}")
                                    .arg(m_fontFamily)
                                    .arg(s(16))
                                    .arg(s(15)));
    m_searchButton = new QPushButton(searchFrame);
    m_searchButton->setObjectName(QStringLiteral("FileSelectButton"));
    m_searchButton->setFixedSize(s(22), s(22));
    m_searchButton->setIcon(QIcon(QStringLiteral(":/images/MainWindow/search.svg")));
    m_searchButton->setIconSize(QSize(s(14), s(14)));
    m_searchButton->setCursor(Qt::PointingHandCursor);
    // A radius of s(11) on a button of s(22) by s(22) makes it a circle; the two values have to
    // change together.
    m_searchButton->setStyleSheet(QStringLiteral("QPushButton{background:#2473F6;border:none;border-radius:%1px;}")
                                      .arg(s(11)));
    searchLayout->addWidget(m_searchEdit);
    searchLayout->addWidget(m_searchButton);
    layout->addWidget(searchFrame);

    m_completer = new QCompleter(this);
    if (m_completerModel)
        m_completer->setModel(m_completerModel);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches anywhere in the name, not only at its start: typing "port" offers "Report.docx" as
    // well, and with the setting above "PORT" does the same.
    m_completer->setFilterMode(Qt::MatchContains);
    // popup() creates the completer's default list on first use. The cast guards the styling in
    // case the pop-up is some other kind of view.
    auto* popup = qobject_cast<QListView*>(m_completer->popup());
    if (popup) {
        // The view measures one entry and takes the others to be alike, which saves time on a long
        // file list. It holds because the sheet gives the entries one fixed height.
        popup->setUniformItemSizes(true);
        popup->setStyleSheet(QStringLiteral("QListView{font-family:'%1';font-size:%2px;border:1px solid #E2E8F0;}"
                                            "QListView::item{height:%3px;}"
                                            "QListView::item:hover,QListView::item:selected{background:#F4F9FF;"
                                            "color:#2473F6;}")
                                 .arg(m_fontFamily)
                                 .arg(s(14))
                                 .arg(s(46)));
    }
    m_searchEdit->setCompleter(m_completer);
    EditMenu::attach(m_searchEdit);
    // The suggestions follow the library, whoever changed it (this pane,
    // a round, a job, another program): looked at when the user turns to
    // the box.
    m_searchEdit->installEventFilter(this);

    m_newFolderButton = toolbarButton(QStringLiteral("FileNewFolderButton"), 130, QStringLiteral("Add folder"));
    m_downloadButton = toolbarButton(QStringLiteral("FileDownLoadButton"), 118, QStringLiteral("Download"));
    m_shareButton = toolbarButton(QStringLiteral("FileShareButton"), 118, QStringLiteral("Share"));
    m_clearButton = toolbarButton(QStringLiteral("FileClearButton"), 142, QStringLiteral("Clear Recent"));
    m_restoreButton = toolbarButton(QStringLiteral("ToolsRestoreButton"), 118, QStringLiteral("Restore"), kToolsIcons);
    m_deleteSelectedButton =
        toolbarButton(QStringLiteral("ToolsDeleteSelectedButton"), 142, QStringLiteral("Trash"), kToolsIcons);
    m_emptyButton = toolbarButton(QStringLiteral("ToolsEmptyButton"), 118, QStringLiteral("Trash"), kToolsIcons);
    // toolbarButton creates these as children of the pane; adding them to the layout moves them
    // under the bar. Their order in this list is their order on screen.
    for (VToolButton* b : {m_newFolderButton, m_downloadButton, m_shareButton, m_clearButton, m_restoreButton,
                           m_deleteSelectedButton, m_emptyButton})
        layout->addWidget(b);

    // Share menu below the Share button.
    m_shareMenu = new QMenu(this);
    m_shareMenu->setObjectName(QStringLiteral("FileShareMenu"));
    // Room for exactly two entries: 240 plus a 1 px border on both sides gives 242, and twice 50
    // plus the borders gives 102. As the size is fixed, a further entry also needs a new height
    // here.
    m_shareMenu->setFixedSize(s(242), s(102));
    m_shareMenu->setStyleSheet(QStringLiteral("QMenu{background:#FFFFFF;border:1px solid #C0C0C0;}"
                                              "QToolButton{background:#FFFFFF;border:none;border-bottom:1px solid "
                                              "#DBDBDB;font-family:'%1';font-size:%2px;color:#000000;"
                                              "text-align:left;padding-left:%3px;}"
                                              "QToolButton:hover{background:#518DF7;color:#FFFFFF;}")
                                   .arg(m_fontFamily)
                                   .arg(s(14))
                                   .arg(s(16)));
    // Wraps a tool button in an action so that the menu can hold it, and returns the button
    // itself, since its text is set in initText and its click is connected in initConnect.
    auto shareEntry = [this](const QString& name, const QIcon& icon) {
        auto* button = new VToolButton(m_shareMenu);
        button->setObjectName(name);
        button->setFixedSize(s(240), s(50));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(s(18), s(18)));
        button->setIcon(icon);
        auto* action = new VWidgetAction(m_shareMenu);
        action->setToolButton(button);
        m_shareMenu->addAction(action);
        return button;
    };
    m_shareByEmailButton = shareEntry(QStringLiteral("FileShareByEmailActionButton"),
                                      threeStateIcon(kFileWidgetIcons + QStringLiteral("Email_normal_36x36.svg"),
                                                     kFileWidgetIcons + QStringLiteral("Email_Hover_36x36.svg"),
                                                     kFileWidgetIcons + QStringLiteral("Email_grayout_36x36.svg")));
    m_shareByLinkButton =
        shareEntry(QStringLiteral("FileShareByLinkActionButton"),
                   threeStateIcon(kFileWidgetIcons + QStringLiteral("Share by Link_normal_36x36.svg"),
                                  kFileWidgetIcons + QStringLiteral("Share by Link_hover_36x36.svg"),
                                  kFileWidgetIcons + QStringLiteral("Share by Link_Gray out_36x36.svg")));
    Helper::SetAllUIProperty(m_shareMenu, true);
    m_shareButton->setMenu(m_shareMenu);
    // A press opens the menu at once and the button emits no click of its own. That is why
    // initConnect connects the two entries and not m_shareButton.
    m_shareButton->setPopupMode(QToolButton::InstantPopup);

    // The two display-mode buttons: one of them is always checked.
    auto modeButton = [this, layout](const QString& name, const QString& base) {
        auto* button = new VToolButton(this);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setFixedSize(s(38), s(38));
        button->setIconSize(QSize(s(18), s(18)));
        button->setFocusPolicy(Qt::NoFocus);
        QIcon icon;
        // The picture depends on the checked state alone: On uses the pressed picture and Off the
        // normal one, with the mouse over the button or not. Hovering shows only through the
        // border colour in the sheet.
        icon.addFile(kFileWidgetIcons + base + QStringLiteral("_normal_36x36.svg"), QSize(), QIcon::Normal, QIcon::Off);
        icon.addFile(kFileWidgetIcons + base + QStringLiteral("_pressed_36x36.svg"), QSize(), QIcon::Normal, QIcon::On);
        icon.addFile(kFileWidgetIcons + base + QStringLiteral("_pressed_36x36.svg"), QSize(), QIcon::Active, QIcon::On);
        icon.addFile(kFileWidgetIcons + base + QStringLiteral("_normal_36x36.svg"), QSize(), QIcon::Active, QIcon::Off);
        button->setIcon(icon);
        button->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:1px solid #E2E8F0;"
                                             "border-radius:6px;}"
                                             "QToolButton:hover,QToolButton:checked{border-color:#2473F6;}"));
        button->installEventFilter(this);
        layout->addWidget(button);
        m_modeGroup->addButton(button);
        return button;
    };
    // Has to exist before the two modeButton calls below, because the lambda adds each button to
    // this group. In an exclusive group a click on the checked button leaves it checked.
    m_modeGroup = new QButtonGroup(this);
    m_modeGroup->setExclusive(true);
    m_tableModeButton = modeButton(QStringLiteral("FileTableModeButton"), QStringLiteral("list view"));
    m_iconModeButton = modeButton(QStringLiteral("FileIconModeButton"), QStringLiteral("Thumbnail"));
    m_tableModeButton->setChecked(true);
    return bar;
}

QWidget* FileWidget::buildIconPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(s(12), s(18), s(22), s(10));
    m_selectAll = new QCheckBox(page);
    m_selectAll->setObjectName(QStringLiteral("FileHeadCheckBox"));
    m_selectAll->setStyleSheet(
        QStringLiteral("QCheckBox{font-family:'%1';font-size:%2px;color:#3D3D3D;}"
                       "QCheckBox::indicator{width:%3px;height:%3px;}"
                       "QCheckBox::indicator:unchecked{image:url(:/images/Custom/CheckBox_unchk.svg);}"
                       "QCheckBox::indicator:checked{image:url(:/images/Custom/CheckBox_chk.svg);}")
            .arg(m_fontFamily)
            .arg(s(14))
            .arg(s(20)));
    // Sits above the grid as part of the page, so it disappears with the grid when the table or
    // the empty page is shown.
    layout->addWidget(m_selectAll);
    m_listView = new FileListView(page);
    m_listView->setViewMode(QListView::IconMode);
    m_listView->setIconSize(m_iconSize);
    m_listView->setSpacing(m_itemSpacing);
    // Lays the items out again whenever the view changes its width, so the number of cells in a
    // row follows the window.
    m_listView->setResizeMode(QListView::Adjust);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Icon mode on its own would let the user drag items to other places; Static keeps them in the
    // order of the model.
    m_listView->setMovement(QListView::Static);
    m_listView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Without tracking, move events arrive only while a button is held down, and the delegate's
    // hover marks depend on every move.
    m_listView->setMouseTracking(true);
    m_listView->setFrameShape(QFrame::NoFrame);
    // The view trusts the size of one item for the rest. This stays true as long as each row has
    // the same size hint, which updateItemSizes takes care of by giving them one common size.
    m_listView->setUniformItemSizes(true);
    // No click or key opens the rename editor by itself; it has to be started by a call to edit().
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->installEventFilter(this);
    layout->addWidget(m_listView, 1);
    return page;
}

// The table view is itself the page, without a surrounding widget or margins.
QWidget* FileWidget::buildTablePage()
{
    m_tableView = new FileTableView(this);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setShowGrid(false);
    // Turned off so that a click on the header does not sort by Qt's own rule; header clicks go to
    // on_columnSectionClicked instead.
    m_tableView->setSortingEnabled(false);
    // Even when hidden, the vertical header decides the row height, so the section size on the
    // next line is the height of a file row.
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(s(64));
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setWordWrap(false);
    m_tableView->installEventFilter(this);
    m_header = new VHeaderView(Qt::Horizontal, m_tableView);
    m_header->setObjectName(QStringLiteral("FileHeaderView"));
    m_header->setFixedHeight(s(64));
    m_header->setStyleSheet(headerSectionStyle());
    // The table deletes its previous header and becomes the parent of this one.
    m_tableView->setHorizontalHeader(m_header);
    return m_tableView;
}

// Kept apart from buildTablePage because InitModel needs the same rules again: it appends them
// each time, after the configured properties have replaced the header's sheet.
QString FileWidget::headerSectionStyle() const
{
    return QStringLiteral("QHeaderView::section{background:#FFFFFF;border:none;"
                          "font-family:'%1';font-size:%2px;padding-left:%3px;color:#3D3D3D;}")
        .arg(m_fontFamily)
        .arg(s(14))
        .arg(s(10));
}

// Two stretches above and below centre the pictures and the two lines of text. The texts are left
// empty here because they depend on the view; initText fills them.
QWidget* FileWidget::buildEmptyPage()
{
    auto* page = new VWidget(this);
    page->setObjectName(QStringLiteral("FileEmptyPage"));
    page->setStyleSheet(QStringLiteral("#FileEmptyPage{background:#F3F6F9;}"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* pictures = new QHBoxLayout;
    pictures->addStretch(1);
    // The drawing is rendered once at the label size and then shared, as copies of a QPixmap refer
    // to the same image data.
    const QPixmap noFile =
        QIcon(kFileWidgetIcons + QStringLiteral("NoFile.svg")).pixmap(QSize(s(180), s(180)));
    // As with the breadcrumbs, the reference is needed to store each new label in the member
    // array.
    for (QLabel*& picture : m_emptyPictures) {
        picture = new QLabel(page);
        picture->setFixedSize(s(180), s(180));
        picture->setPixmap(noFile);
        picture->setScaledContents(true);
        pictures->addWidget(picture);
    }
    pictures->addStretch(1);
    layout->addLayout(pictures);
    m_emptyTitle = new QLabel(page);
    m_emptyTitle->setFixedHeight(s(44));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setStyleSheet(
        QStringLiteral("QLabel{font-family:'%1';font-size:%2px;color:#000000;}").arg(m_fontFamily).arg(s(28)));
    m_emptySubtitle = new QLabel(page);
    m_emptySubtitle->setFixedHeight(s(23));
    m_emptySubtitle->setAlignment(Qt::AlignCenter);
    m_emptySubtitle->setStyleSheet(
        QStringLiteral("QLabel{font-family:'%1';font-size:%2px;color:#727272;}").arg(m_fontFamily).arg(s(16)));
    layout->addWidget(m_emptyTitle);
    layout->addWidget(m_emptySubtitle);
    layout->addStretch(1);
    return page;
}

QWidget* FileWidget::buildBottomBar()
{
    m_bottomBar = new VWidget(this);
    m_bottomBar->setObjectName(QStringLiteral("FileBottomBar"));
    m_bottomBar->setFixedHeight(s(32));
    m_bottomBar->setStyleSheet(QStringLiteral("#FileBottomBar{background:#F7F7F7;border-bottom-right-radius:10px;}"));
    auto* layout = new QHBoxLayout(m_bottomBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_countLabel = new QLabel(m_bottomBar);
    m_countLabel->setObjectName(QStringLiteral("FileCountLabel"));
    m_countLabel->setFixedHeight(s(14) + s(4));
    m_countLabel->setStyleSheet(QStringLiteral("QLabel{font-family:'%1';font-size:%2px;color:#3D3D3D;padding-left:%3px;}")
                                    .arg(m_fontFamily)
                                    .arg(s(12))
                                    .arg(s(22)));
    layout->addWidget(m_countLabel, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    // The zoom controls get a widget of their own so that setShowModel can hide them together
    // while the item count beside them stays.
    m_zoomBar = new QWidget(m_bottomBar);
    m_zoomBar->setObjectName(QStringLiteral("FileZoomBar"));
    m_zoomBar->setStyleSheet(QStringLiteral("#FileZoomBar{background:transparent;}"));
    auto* zoom = new QHBoxLayout(m_zoomBar);
    zoom->setContentsMargins(0, 0, s(20), 0);
    zoom->setSpacing(s(4));
    auto zoomButton = [this](const QString& picture) {
        auto* button = new QPushButton(m_zoomBar);
        button->setFixedSize(s(16), s(16));
        button->setIcon(QIcon(kFileWidgetIcons + picture));
        button->setIconSize(QSize(s(16), s(16)));
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}"));
        return button;
    };
    QPushButton* smaller = zoomButton(QStringLiteral("IconToSmall.svg"));
    QPushButton* bigger = zoomButton(QStringLiteral("IconToBig.svg"));
    m_zoomSlider = new QSlider(Qt::Horizontal, m_zoomBar);
    m_zoomSlider->setObjectName(QStringLiteral("FileZoomSlider"));
    m_zoomSlider->setFixedSize(s(180), s(22));
    // The slider value is the edge length of a grid cell in pixels, not a percentage;
    // ViewGeometry::zoomPercent works out the text for the label. The limits are already scaled.
    m_zoomSlider->setRange(s(130), s(290));
    m_zoomSlider->setTickPosition(QSlider::TicksBelow);
    m_zoomSlider->setTickInterval(30);
    m_zoomSlider->setFocusPolicy(Qt::NoFocus);
    // The negative margin lets the handle stand out above and below the groove. With s() leaving
    // the numbers unchanged, 6 px of groove plus 5 px on both sides gives the 16 px of the handle.
    m_zoomSlider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal{height:6px;background:#D9D9D9;border-radius:3px;}"
                       "QSlider::handle:horizontal{image:url(:/images/MainWindow/FileWidget/Slider_handle3.svg);"
                       "width:%1px;height:%2px;margin:-%3px 0;}")
            .arg(s(8))
            .arg(s(16))
            .arg(s(5)));
    m_zoomLabel = new QLabel(m_zoomBar);
    m_zoomLabel->setFixedWidth(s(40));
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    m_zoomLabel->setStyleSheet(QStringLiteral("QLabel{font-family:'%1';font-size:%2px;color:#1A2223;}")
                                   .arg(m_fontFamily)
                                   .arg(s(12)));
    zoom->addWidget(smaller);
    zoom->addWidget(m_zoomSlider);
    zoom->addWidget(bigger);
    zoom->addWidget(m_zoomLabel);
    layout->addWidget(m_zoomBar, 0, Qt::AlignRight | Qt::AlignVCenter);

    // Connected only after setRange, which moves the value from 0 to the minimum. An earlier
    // connection would run onZoomChanged during construction, before InitModel has created m_model
    // and before m_zoomLabel exists.
    connect(m_zoomSlider, &QSlider::valueChanged, this, &FileWidget::onZoomChanged, Qt::DirectConnection);
    // The slider keeps its value within the range, so a step past the end stops there: with a
    // maximum of 290, a step from 285 gives 290 and not 295. At the limit nothing changes, and
    // onZoomChanged is not called.
    connect(smaller, &QPushButton::clicked, this, [this] { m_zoomSlider->setValue(m_zoomSlider->value() - 10); });
    connect(bigger, &QPushButton::clicked, this, [this] { m_zoomSlider->setValue(m_zoomSlider->value() + 10); });
    return m_bottomBar;
}

void FileWidget::initUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar());
    m_pages = new QStackedWidget(this);
    // The order gives the pages their numbers: 0 is the grid, 1 the table and 2 the empty page.
    // setShowModel and setCurrentStackedWidget use these numbers directly, so a new page belongs
    // at the end.
    m_pages->addWidget(buildIconPage());
    m_pages->addWidget(buildTablePage());
    m_pages->addWidget(buildEmptyPage());
    layout->addWidget(m_pages, 1);
    layout->addWidget(buildBottomBar());
}

// The single place that decides on the extra state column. The header texts, the model's column
// count and the column widths all follow from it.
int FileWidget::columnCountFor(ToolBarType type) const
{
    return type == TOOLBAR_MYFOLDER && isSignedIn() ? 5 : 4;
}

QStringList FileWidget::headerTexts() const
{
    // The texts have to stand in column order. A signed-in My Folder gives File Name, State, Date
    // Created, Size, Kind, which is five; Recent gives File Name, Opened, Size, Kind, which is
    // four.
    QStringList texts{tr("File Name")};
    if (columnCountFor(m_viewType) == 5)
        texts << tr("State");
    if (m_viewType == TOOLBAR_RECENT)
        texts << tr("Opened");
    else if (m_viewType == TOOLBAR_DELETED)
        texts << tr("Deleted", "table column: when the file went to the recycle bin");
    else if (m_viewType == TOOLBAR_MYFOLDER)
        texts << tr("Date Created");
    texts << tr("Size") << tr("Kind");
    return texts;
}

void FileWidget::InitModel()
{
    // The method can run again for another view: model and proxy are created once and then reused,
    // whereas contents, titles, widths and delegates are set up anew each time.
    if (!m_model)
        m_model = new FileItemModel(this);
    // Removes the header titles and the columns along with the rows, which is why the column count
    // and the titles have to be set again below.
    m_model->clear();
    // A new view starts with nothing checked: the count of the last one
    // must not carry over to its rows.
    m_checkedCount = 0;
    if (!m_proxy)
        m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // Once a sort column is set, rows that are added or changed later move to their place by
    // themselves. Row numbers in the views can therefore differ from those in m_model; an index
    // from a view has to be mapped through the proxy before it is used on the model.
    m_proxy->setDynamicSortFilter(true);
    // Sorting compares the values under this role and not the texts on display, so the two may be
    // formatted independently.
    m_proxy->setSortRole(ROLE_SORT_KEY);

    const int columns = columnCountFor(m_viewType);
    m_model->setColumnCount(columns);
    const QStringList texts = headerTexts();
    // A QStandardItem keeps its edit and display text as one value, so a title written under the
    // edit role is the one the header shows.
    for (int c = 0; c < texts.size() && c < columns; ++c)
        m_model->setHeaderData(c, Qt::Horizontal, texts.at(c), Qt::EditRole);

    // Both views show the same proxy, so check marks and order are common to them. Each still has
    // its own selection model, which is why selections are cleared in both.
    if (m_listView->model() != m_proxy)
        m_listView->setModel(m_proxy);
    // setModel gives a view a new selection model, so the connections are made right after it. The
    // condition keeps a later run from connecting a second time. The list view's connection also
    // stands here and relies on its model having been set just above.
    if (m_tableView->model() != m_proxy) {
        m_tableView->setModel(m_proxy);
        connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection& selected) { onSelectionChanged(selected); }, Qt::DirectConnection);
        connect(m_listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection& selected) { onSelectionChanged(selected); }, Qt::DirectConnection);
    }

    // One width fewer than there are columns, because the last one stretches over what remains.
    // The fixed parts come to 600 + 96 + 288 + 192 = 1176 with the state column and 700 + 288 +
    // 192 = 1180 without it.
    const QList<int> widths = columns == 5 ? QList<int>{600, 96, 288, 192} : QList<int>{700, 288, 192};
    for (int c = 0; c < widths.size(); ++c)
        m_tableView->setColumnWidth(c, s(widths.at(c)));
    m_header->setStretchLastSection(true);
    m_header->setColumnCheckable(0, true);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Helper::SetUIProperty(m_header);
    // The configured sizes replace the header's style sheet; its sections
    // keep their own look (under the main window's sheet they would turn
    // dark and lose their texts).
    m_header->setStyleSheet(m_header->styleSheet() + headerSectionStyle());

    m_listView->setViewMode(QListView::IconMode);
    m_listView->setSpacing(m_itemSpacing);
    // A view does not own its delegate, so the old ones are deleted here before new ones are made.
    // On the first run both pointers have to be null, and delete then does nothing.
    delete m_listDelegate;
    delete m_tableDelegate;
    m_listDelegate = new FileListItemDelegate(m_listView, m_userId);
    m_listView->setItemDelegate(m_listDelegate);
    m_tableDelegate = new FileTableItemDelegate(m_tableView, m_userId);
    m_tableView->setItemDelegate(m_tableDelegate);
}

// Makes a menu entry without text; initText writes it, so an entry added in initMenu also needs a
// line there.
VToolButton* FileWidget::menuButton(const QString& objectName)
{
    auto* button = new VToolButton(this);
    button->setObjectName(objectName);
    button->setFixedSize(s(148), s(28));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setStyleSheet(QStringLiteral("QToolButton{font-family:'%1';font-size:%2px;color:#1B1D1F;background:"
                                         "transparent;border:none;border-radius:4px;text-align:left;"
                                         "padding-left:%3px;}"
                                         "QToolButton:hover,QToolButton:pressed{color:#2473F6;background:#ECF2FE;}"
                                         "QToolButton:disabled{color:#FFFFFF;background:#C6C6C6;}")
                              .arg(m_fontFamily)
                              .arg(s(14))
                              .arg(s(10)));
    return button;
}

QMenu* FileWidget::styledMenu(const QString& objectName)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(objectName);
    // The menu paints neither a background nor a visible border of its own here; the padding only
    // keeps the entries away from the edge.
    menu->setStyleSheet(QStringLiteral("QMenu{background:transparent;border:1px solid transparent;padding:%1px;}"
                                       "QMenu::separator{height:1px;background:#E0E0E0;margin:4px 0;}")
                            .arg(s(10)));
    FloatingWindow::roundedPopup(menu, 6);
    return menu;
}

void FileWidget::initMenu()
{
    // Both menus are empty at this point. The entries appear in the order in which they are added
    // below.
    m_contextMenu = styledMenu(QStringLiteral("FileWidgetMenu"));
    m_contextShareMenu = styledMenu(QStringLiteral("FileWidgetShareMenu"));
    auto add = [](QMenu* menu, VToolButton* button) {
        auto* action = new VWidgetAction(menu);
        action->setToolButton(button);
        menu->addAction(action);
        return button;
    };
    // Without a sign-in these entries are not created, so code that uses m_menuShare,
    // m_menuShareAction or m_menuDownload has to allow for null, as initText does for the two
    // buttons.
    if (isSignedIn()) {
        m_menuShare = add(m_contextMenu, menuButton(QStringLiteral("FileShareButtonM")));
        // Picks up the action that was added just before. Anything added to the menu between these
        // two lines would be taken in its place.
        m_menuShareAction = m_contextMenu->actions().constLast();
        m_menuDownload = add(m_contextMenu, menuButton(QStringLiteral("FileDownloadButtonM")));
        m_contextMenu->addSeparator();
        connect(m_menuShare, &QToolButton::clicked, this, &FileWidget::slotMenuShareFile);
        connect(m_menuDownload, &QToolButton::clicked, this, &FileWidget::slotMenuDownloadFile);
    }
    m_menuMoveTo = add(m_contextMenu, menuButton(QStringLiteral("FileMoveToButtonM")));
    m_menuCopyTo = add(m_contextMenu, menuButton(QStringLiteral("FileCopyToButtonM")));
    m_contextMenu->addSeparator();
    m_menuRename = add(m_contextMenu, menuButton(QStringLiteral("FileRenameButtonM")));
    m_menuDelete = add(m_contextMenu, menuButton(QStringLiteral("FileDeleteButtonM")));
    // Unlike Share and Download, these two are created whether or not the user is signed in, and
    // initText sets their texts without a check.
    m_menuShareByEmail = add(m_contextShareMenu, menuButton(QStringLiteral("FileShareByEmailButtonM")));
    m_menuShareByLink = add(m_contextShareMenu, menuButton(QStringLiteral("FileShareByLinkButtonM")));
    connect(m_menuMoveTo, &QToolButton::clicked, this, &FileWidget::slotMenuMoveToFile);
    connect(m_menuCopyTo, &QToolButton::clicked, this, &FileWidget::slotMenuCopyToFile);
    connect(m_menuRename, &QToolButton::clicked, this, &FileWidget::slotMenuRenameFile);
    connect(m_menuDelete, &QToolButton::clicked, this, &FileWidget::slotMenuDeleteFile);
    // The same slots as for the toolbar's share menu, so a change to either slot affects both ways
    // of sharing.
    connect(m_menuShareByEmail, &QToolButton::clicked, this, &FileWidget::btn_ShareByEmailActionButton_Clicked);
    connect(m_menuShareByLink, &QToolButton::clicked, this, &FileWidget::btn_ShareByLinkActionButton_Clicked);
    // This signal is sent only because both views were built with the CustomContextMenu policy.
    // One slot serves the two of them.
    connect(m_listView, &QWidget::customContextMenuRequested, this, &FileWidget::slotContextMenu);
    connect(m_tableView, &QWidget::customContextMenuRequested, this, &FileWidget::slotContextMenu);
}

void FileWidget::initConnect()
{
    connect(m_syncButton, &QToolButton::clicked, this, &FileWidget::slotBtnSyncClicked);
    connect(m_restoreButton, &QToolButton::clicked, this, &FileWidget::slotBtnRestoreClicked);
    connect(m_deleteSelectedButton, &QToolButton::clicked, this, &FileWidget::slotBtnDeleteSelectedClicked);
    connect(m_emptyButton, &QToolButton::clicked, this, &FileWidget::slotBtnEmptyClicked);
    connect(m_newFolderButton, &QToolButton::clicked, this, &FileWidget::btn_NewFolderButton_Clicked);
    connect(m_downloadButton, &QToolButton::clicked, this, &FileWidget::btn_DownLoadButton_Clicked);
    connect(m_shareByEmailButton, &QToolButton::clicked, this, &FileWidget::btn_ShareByEmailActionButton_Clicked);
    connect(m_shareByLinkButton, &QToolButton::clicked, this, &FileWidget::btn_ShareByLinkActionButton_Clicked);
    connect(m_clearButton, &QToolButton::clicked, this, &FileWidget::btn_ClearButton_Clicked);
    // clicked is sent for the user's clicks and not for setChecked, so the setChecked calls in
    // setShowModel do not come back into these slots.
    connect(m_tableModeButton, &QToolButton::clicked, this, &FileWidget::btn_Table_Clicked);
    connect(m_iconModeButton, &QToolButton::clicked, this, &FileWidget::btn_List_Clicked);
    connect(m_header, &VHeaderView::columnSectionClicked, this, &FileWidget::on_columnSectionClicked);
    // The casts give both elements one type, without which the list in braces could not be
    // deduced.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_listView),
                                    static_cast<QAbstractItemView*>(m_tableView)}) {
        connect(view, &QAbstractItemView::clicked, this, &FileWidget::slotItemClicked);
        connect(view, &QAbstractItemView::doubleClicked, this, &FileWidget::slotItemDoubleClicked);
    }
    // stateChanged, unlike clicked, is also sent when code changes the box. Whoever sets
    // m_selectAll from code has to expect this slot to run or block the signal.
    connect(m_selectAll, &QCheckBox::stateChanged, this, &FileWidget::slot_HeadCheckBox_Change);
    // The label is captured by value, so that one handler can tell which breadcrumb was clicked
    // after the loop has ended.
    for (VLabel* crumb : m_crumbs)
        connect(crumb, &VLabel::clicked, this, [this, crumb] { onBreadcrumbClicked(crumb); });
    if (auto* popup = qobject_cast<QAbstractItemView*>(m_completer->popup()))
        connect(popup, &QAbstractItemView::clicked, this, &FileWidget::slotCompleterActivatedByIndex);
}

// -------------------------------------------------------------------- texts

void FileWidget::initText()
{
    // The recycle bin's empty page has no subtitle.
    m_emptySubtitle->setVisible(m_viewType != TOOLBAR_DELETED);
    // For a view type outside these three, the title and the empty page's texts stay as they were.
    if (m_viewType == TOOLBAR_DELETED) {
        m_emptyTitle->setText(tr("No deleted files yet."));
        m_emptySubtitle->setText(tr("The Trash saves files when deleted within 7 days."));
        setTitle(tr("Deleted", "the recycle bin view"), m_viewType, true);
    } else if (m_viewType == TOOLBAR_MYFOLDER) {
        m_emptyTitle->setText(tr("There are no files."));
        m_emptySubtitle->setText(tr("Any files you have viewed or worked on will appear here."));
        setTitle(tr("My Folder"), m_viewType, true);
    } else if (m_viewType == TOOLBAR_RECENT) {
        m_emptyTitle->setText(tr("There are no recent files."));
        m_emptySubtitle->setText(tr("Any files you have viewed or worked with recently will appear here."));
        setTitle(tr("Recent"), m_viewType, true);
    }
    m_newFolderButton->setText(tr("New Folder"), 0);
    m_downloadButton->setText(tr("Download"), 0);
    m_shareButton->setText(tr("Share"), 0);
    m_shareByEmailButton->setText(tr("Share by Email"), 0);
    m_shareByLinkButton->setText(tr("Share by Link"), 0);
    m_clearButton->setText(tr("Clear Recent"), 0);
    m_restoreButton->setText(tr("Restore"), 0);
    m_deleteSelectedButton->setText(tr("Delete Selected"), 0);
    m_emptyButton->setText(tr("Empty"), 0);
    // Written again as a whole, because the label's sentence is translated text with the numbers
    // put into it.
    refreshCountLabel();

    // Sets the same titles as InitModel, so that they can change language without rebuilding the
    // view. The second limit keeps the loop within the columns the model really has.
    const QStringList texts = headerTexts();
    for (int c = 0; c < texts.size() && c < m_model->columnCount(); ++c)
        m_model->setHeaderData(c, Qt::Horizontal, texts.at(c), Qt::EditRole);

    m_menuRename->setText(tr("Rename"), 0);
    m_menuDelete->setText(tr("Delete"), 0);
    // Share and Download are null when nobody is signed in.
    if (m_menuShare)
        m_menuShare->setText(tr("Share"), 0);
    if (m_menuDownload)
        m_menuDownload->setText(tr("Download"), 0);
    m_menuMoveTo->setText(tr("Move to"), 0);
    m_menuCopyTo->setText(tr("Copy to"), 0);
    m_menuShareByEmail->setText(tr("Share by Email"), 0);
    m_menuShareByLink->setText(tr("Share by Link"), 0);

    applyBuiltinNames();
    translateKindColumn();
    // The label names what the next click will do: a checked box offers to unselect, an unchecked
    // one to select.
    m_selectAll->setText(m_selectAll->isChecked() ? tr("Unselected All") : tr("Selected All"));
    m_searchEdit->setPlaceholderText(tr("Search Keyword"));
    // These members hold finished translations, so they are fetched again here. A transfer window
    // that is already open gets its new title right after.
    m_downloadedText = tr("Downloaded");
    m_downloadFailedText = tr("Download failed");
    m_downloadingText = tr("Downloading...");
    if (m_busy)
        m_busy->setTitle(m_downloadingText);
}

void FileWidget::refreshSearchList()
{
    // What is read below is the library as of now: a change from here on
    // shows at the next look.
    if (m_libraryChanged)
        m_libraryChanged();
    rebuildSearchList();
}

void FileWidget::rebuildSearchList()
{
    // A null result means there is no new list; the method then leaves the old one in use.
    QStandardItemModel* fresh = Helper::SelectAllFileFromDBToQCompleter();
    if (!fresh)
        return;
    fresh->setParent(this);
    // The completer has to change over before the old list is deleted. It would delete the old
    // model itself if it were its parent, but the pane is, so the delete on the next line is the
    // only one.
    m_completer->setModel(fresh);
    delete m_completerModel;
    m_completerModel = fresh;
    // A new list closes the pop-up; what the user has typed so far is
    // offered again from the new one.
    if (m_searchEdit->hasFocus() && !m_searchEdit->text().isEmpty()) {
        // Done only while the user is in the box with something typed, so a rebuild in the
        // background does not open a pop-up. The prefix is set by hand because no key press
        // follows that would do it.
        m_completer->setCompletionPrefix(m_searchEdit->text());
        m_completer->complete();
    }
}

void FileWidget::refreshCountLabel()
{
    // Counts from the check states in the column-0 items instead of adjusting the old number, so
    // m_checkedCount is right again after this call whatever it held before.
    int checked = 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (const QStandardItem* item = m_model->item(row, 0))
            checked += item->data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
    }
    m_checkedCount = checked;
    m_countLabel->setText(countText(m_model->rowCount(), checked));
}

QString FileWidget::countText(int rows, int checked)
{
    // The third argument of tr only chooses the plural form for the row count; the numbers come
    // from the arg() calls in order. 12 rows with 3 checked give "12 items / 3 selected".
    return tr("%1 items / %2 selected", nullptr, rows).arg(rows).arg(checked);
}

// ------------------------------------------------------------ display modes

void FileWidget::setShowModel(ShowModel model)
{
    // Stored as the enum's number, so the values of ShowModel must not be renumbered, or settings
    // already written would mean another mode.
    Helper::WriteLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel"),
                                    QString::number(int(model)));
    m_showModel = model;
    if (model == SHOW_LIST) {
        // While it is the checked one, a button in an exclusive group ignores setChecked(false).
        // It is the setChecked(true) on the other button that moves the mark.
        m_tableModeButton->setChecked(false);
        m_iconModeButton->setChecked(true);
        setCurrentStackedWidget(0);
        // The slider changes the cells of the grid, so it is shown with that mode and hidden with
        // the table. It sits in the bottom bar, whose own visibility setCurrentStackedWidget
        // decides.
        m_zoomBar->show();
    } else if (model == SHOW_TABLE) {
        m_tableModeButton->setChecked(true);
        m_iconModeButton->setChecked(false);
        setCurrentStackedWidget(1);
        m_zoomBar->hide();
    }
}

void FileWidget::btn_Table_Clicked()
{
    setShowModel(SHOW_TABLE);
    // Each view remembers its own selection, so both are cleared; otherwise switching back later
    // would bring up an old one. The check marks live in the model and are not touched.
    m_listView->clearSelection();
    m_tableView->clearSelection();
    slotLoadPic();
}

void FileWidget::btn_List_Clicked()
{
    setShowModel(SHOW_LIST);
    m_listView->clearSelection();
    m_tableView->clearSelection();
    // Runs last, when the new mode and page are already in place.
    slotLoadPic();
}

void FileWidget::setCurrentStackedWidget(int index)
{
    // A page that hides with the keyboard focus hands it on to the next
    // widget that takes it (the search box): the list of the page shown
    // takes it back.
    const QWidget* holder = QApplication::focusWidget();
    // Has to be found out before the page changes, since hiding a page moves the focus. It is true
    // if nothing, the window, the pane or a widget inside the pages holds the keyboard; with the
    // search box it is false, and typing goes on there.
    const bool listHadKeys = !holder || holder == window() || holder == this || m_pages->isAncestorOf(holder);
    bool modesEnabled = true;
    // An index above 2 also shows the empty page and disables the mode buttons, but leaves the
    // bottom bar as it is, whereas 2 itself hides the bar. So 3 becomes page 2 with the bar
    // unchanged.
    if (index > 2) {
        index = 2;
        modesEnabled = false;
    } else {
        m_bottomBar->setVisible(index != 2);
        modesEnabled = index != 2;
    }
    m_newFolderButton->setEnabled(true);
    // Folders and files are counted apart because sharing needs at least one file. Two checked
    // folders and no file enable Clear and Download but not Share; one more checked file enables
    // Share too.
    int folders = 0;
    int files = 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem* item = m_model->item(row, 0);
        if (!item || item->data(Qt::CheckStateRole).toInt() != Qt::Checked)
            continue;
        if (item->data(ROLE_KIND).toString() == QLatin1String("Folder"))
            ++folders;
        else
            ++files;
    }
    const bool any = folders + files > 0;
    m_clearButton->setEnabled(any);
    m_downloadButton->setEnabled(any);
    m_shareButton->setEnabled(files > 0);
    m_tableModeButton->setEnabled(modesEnabled);
    m_iconModeButton->setEnabled(modesEnabled);
    // Switched before the focus is handed out, because giveListTheKeys asks currentView for the
    // list that is now in front.
    m_pages->setCurrentIndex(index);
    if (listHadKeys)
        giveListTheKeys(false);
}

void FileWidget::giveListTheKeys(bool evenFromEditor)
{
    // A hidden pane does not take the focus; showEvent makes up for it once the pane appears.
    if (!isVisible())
        return;
    const QWidget* holder = QApplication::focusWidget();
    // A dialog of its own keeps its keys; so does a field being typed into
    // (the search box, a rename editor), unless its work is done.
    if (holder && holder->window() != window())
        return;
    // The input method attribute marks widgets that accept typed text. Passing true for
    // evenFromEditor skips this test, for the moment when an editor is finished but still holds
    // the focus.
    if (!evenFromEditor && holder && holder->isVisible() && holder->testAttribute(Qt::WA_InputMethodEnabled))
        return;
    // If there is no current view, the pane itself takes the keyboard, so the keys do not end up
    // in some other widget.
    QWidget* list = currentView();
    if (!list)
        list = this;
    if (!list->hasFocus())
        list->setFocus(Qt::OtherFocusReason);
}

void FileWidget::showEvent(QShowEvent* event)
{
    // By the time this event arrives the widget already counts as visible, so the early return in
    // giveListTheKeys does not apply.
    VWidget::showEvent(event);
    giveListTheKeys(false);
}

void FileWidget::setViewSelectChecked()
{
    m_listView->clearSelection();
    m_tableView->clearSelection();
}

void FileWidget::setTabletColumnWidth(int column, int width)
{
    // Takes the width in real pixels; in contrast to InitModel, nothing is scaled here.
    m_tableView->setColumnWidth(column, width);
}

// --------------------------------------------------------------------- zoom

void FileWidget::onZoomChanged(int value)
{
    const int min = m_zoomSlider->minimum();
    const int max = m_zoomSlider->maximum();
    m_zoomLabel->setText(ViewGeometry::zoomPercent(value, min, max));
    // The slider already stays within its range, so the bound matters when the method is called
    // with a value from elsewhere.
    updateItemSizes(qBound(min, value, max));
}

void FileWidget::updateItemSizes(int value)
{
    // The first zoom change replaces the s(230) by s(268) cell from the constructor with a square
    // one. Kept in the member, the size is also there for rows that do not exist yet.
    m_itemSize = QSize(value, value);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (QStandardItem* item = m_model->item(row, 0))
            item->setSizeHint(m_itemSize);
    }
    // reset() makes the views ask for the size hints again. It also drops the selection and the
    // current item and closes an open editor; the checked files stay checked because that state is
    // in the model.
    m_listView->reset();
    m_tableView->reset();
    // Written in pixels on each change. The constructor reads the value back and passes it through
    // restoredZoom together with the slider's limits.
    Helper::WriteLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("IconSize"), QString::number(value));
}
