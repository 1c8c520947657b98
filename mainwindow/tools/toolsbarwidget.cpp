/*
 * Builds a horizontal strip of tool tiles and a pop-up menu holding the same catalogue as compact
 * cards, and turns a press on either into signalStartImageToolApp with the tool's id. The
 * constructor creates the strip, reads the catalogue into tiles, builds the menu and then sets the
 * texts, an order the later steps rely on. After each resize the number of tiles that fit is
 * worked out again, and the More button shows while some are left over. Pressing it sizes the menu
 * to its content and places it near the button.
 */
#include "mainwindow/tools/toolsbarwidget.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "widgets/floatingwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

// Declared outside the unnamed namespace on purpose: inside it, this line would declare a
// different function with internal linkage and the call in the constructor would not link.
void qxInitToolImages();

namespace {

// Turns a reference pixel size into the size for the current display scale. Apply it once per
// value; hoverFrame() scales its own arguments, so its callers pass plain numbers.
int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// Dynamic property names that tie a frame to its tool id and its text label. initText() finds the
// labels again through them, so the code that sets a property and the code that reads it must use
// the same constant.
const char* const kToolIdProperty = "toolId";
const char* const kNameLabelProperty = "nameLabel";
const char* const kMoreTextProperty = "moreTextLabel";

// A press on a tile asks for its tool. The double-click that follows a
// first press belongs to the same gesture and asks for nothing more.
class TilePress : public QObject
{
public:
    // The tile becomes the parent, so the filter is deleted with the tile and needs no other
    // owner.
    TilePress(QObject* tile, int toolId, std::function<void(int)> picked)
        : QObject(tile)
        , m_toolId(toolId)
        , m_picked(std::move(picked))
    {
        tile->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Presses of other buttons fall through to the base class and keep their normal handling.
        // A left double-click is consumed here as well, but without calling m_picked.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                if (type == QEvent::MouseButtonPress)
                    m_picked(m_toolId);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_toolId;
    std::function<void(int)> m_picked;
};

// A left press on the More button opens the menu.
class MorePress : public QObject
{
public:
    // Owned by the button in the same way as TilePress is by its tile. The callback captures the
    // ToolsBarWidget, which must therefore outlive the button; it does, being the button's parent.
    MorePress(QObject* button, std::function<void()> pressed)
        : QObject(button)
        , m_pressed(std::move(pressed))
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_pressed();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_pressed;
};

// Makes a square picture of a resource, drawn by QIcon at the requested side so that an SVG is
// rendered at that size rather than stretched. The label lets mouse events through, so a press on
// the picture lands on the surrounding frame, where the event filter waits. The side is expected
// already scaled.
QLabel* pictureLabel(const QString& resource, int side, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(side, side);
    label->setPixmap(QIcon(resource).pixmap(side, side));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// 190 is the same unscaled card width that tiles and menu cards use in this widget; change them
// together.
void updateMoreToolsListViewHeight(QListView* view)
{
    ToolCards::fitListHeight(view, 190);
}

ToolsBarWidget::ToolsBarWidget(QString userId, LoginType loginType, QWidget* parent)
    : VWidget(parent)
    , m_userId(std::move(userId))
    , m_loginType(loginType)
{
    // Has to come before anything loads a tool picture, as initToolsList() already does.
    qxInitToolImages();
    setObjectName(QStringLiteral("ToolsBarWidget"));
    // Read before the init methods because their style sheets and the menu's group style insert
    // this family name.
    m_fontFamily = ConfigHelper::getFontFamillyName();
    // The order matters: initUI() makes the tile layout and the More button, initToolsList() fills
    // the one and shows or hides the other, and initText() walks the finished tiles and menu
    // groups.
    initUI();
    initToolsList();
    initMoreToolsMenu();
    initText();
    // The selector is plain QWidget, so this background and bottom border also reach child
    // widgets. That is why the containers, tiles and menu parts set their own background and
    // border; a new child without them would show a grey line below it.
    setStyleSheet(QStringLiteral("QWidget { background: #FFFFFF;border-radius: 0px;border-bottom: 1px solid #E2E8F0; } "));
    setFixedHeight(s(90));
}

void ToolsBarWidget::initUI()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_tileContainer = new QWidget(this);
    m_tileContainer->setStyleSheet(QStringLiteral("QWidget{background:transparent;border:0px;}"));
    m_tileLayout = new QHBoxLayout(m_tileContainer);
    m_tileLayout->setContentsMargins(s(8), 0, 0, 0);
    m_tileLayout->setSpacing(s(3));
    m_tileLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_stripArea = new QScrollArea(this);
    // The container follows the size of the strip, and both scroll bars are off: tiles that do not
    // fit are hidden by updateVisibleTools() instead of being scrolled to.
    m_stripArea->setWidgetResizable(true);
    m_stripArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stripArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stripArea->setFrameShape(QFrame::NoFrame);
    m_stripArea->setStyleSheet(QStringLiteral("QScrollArea{border:0px;background:transparent; }"));
    m_stripArea->setFixedHeight(s(80));
    m_stripArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_stripArea->setMinimumWidth(100);
    m_stripArea->setWidget(m_tileContainer);

    layout->addWidget(m_stripArea);
    layout->addWidget(createMoreButton(this));
}

void ToolsBarWidget::initToolsList()
{
    QList<VToolItemData> tools;
    Helper::Select_ToolManager(tools);
    for (const VToolItemData& tool : qAsConst(tools)) {
        const QPixmap image = ToolCards::pictureOf(tool);
        QFrame* tile = createToolItem(tool.id, tool.toolName, image, m_tileContainer);
        // The tile owns this object, so the pointer is not kept. The id travels with the filter,
        // which lets one lambda serve any tile.
        new TilePress(tile, tool.id, [this](int toolId) { emit signalStartImageToolApp(toolId); });
        m_tiles << tile;
        m_tileLayout->addWidget(tile);
    }
    // The strip may not have its final width yet at this point; resizeEvent() repeats the
    // calculation once it has.
    updateVisibleTools();
}

// Shared base of the tiles and the More button. The style text must contain %1 and %2, which
// receive the scaled font size and the family. Callers add their labels to the row layout made
// here.
QFrame* ToolsBarWidget::hoverFrame(QWidget* parent, const QSize& size, const QString& style, const QMargins& margins,
                                   int spacing) const
{
    auto* frame = new QFrame(parent);
    // Makes Qt repaint the frame when the pointer enters or leaves, which the :hover rule in a
    // tile's style sheet depends on.
    frame->setAttribute(Qt::WA_Hover);
    frame->setMouseTracking(true);
    frame->setFixedSize(s(size.width()), s(size.height()));
    frame->setStyleSheet(style.arg(s(16)).arg(m_fontFamily));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(s(margins.left()), s(margins.top()), s(margins.right()), s(margins.bottom()));
    layout->setSpacing(s(spacing));
    layout->setAlignment(Qt::AlignCenter);
    return frame;
}

QFrame* ToolsBarWidget::createToolItem(int toolId, const QString& name, const QPixmap& pixmap, QWidget* parent)
{
    QFrame* tile = hoverFrame(parent, QSize(190, 54),
                              QStringLiteral("QFrame {  background-color: white; border: 1px solid transparent; "
                                             "border-radius: 4px; } QFrame:hover {  border: 1px solid #2473F6; } "
                                             "QLabel {   background-color: transparent;   border: none;   color: "
                                             "#424242;  font: normal %1px '%2'; } "),
                              QMargins(), 10);
    tile->setObjectName(QStringLiteral("ToolTile%1").arg(toolId));
    tile->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The cast holds because hoverFrame() always installs a QHBoxLayout; changing the layout type
    // there breaks this line and the one in createMoreButton().
    auto* layout = static_cast<QHBoxLayout*>(tile->layout());

    auto* image = new QLabel(tile);
    image->setFixedSize(s(29), s(29));
    image->setScaledContents(true);
    // Without a picture the label stays blank but keeps its fixed size, so the tool name does not
    // shift to the left.
    if (!pixmap.isNull())
        image->setPixmap(pixmap.scaled(image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    image->setToolTip(name);

    auto* label = new QLabel(name, tile);
    label->setToolTip(name);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);

    layout->addWidget(image);
    layout->addWidget(label);
    // These two properties are all initText() needs to look up the name again after a language
    // change.
    tile->setProperty(kToolIdProperty, toolId);
    tile->setProperty(kNameLabelProperty, QVariant::fromValue<QObject*>(label));
    return tile;
}

QFrame* ToolsBarWidget::createMoreButton(QWidget* parent)
{
    m_moreButton = hoverFrame(parent, QSize(153, 72),
                              QStringLiteral("QFrame {  background-color: transparent;  border-left: 1px solid "
                                             "#E2E8F0;  border-top: none; border-bottom: none; border-right: "
                                             "none; } QLabel {background-color: transparent; border:0px; color: "
                                             "#424242;  font: normal %1px '%2'; } "),
                              QMargins(15, 0, 15, 0), 8);
    m_moreButton->setObjectName(QStringLiteral("ToolsMoreButton"));
    m_moreButton->setCursor(Qt::PointingHandCursor);
    auto* layout = static_cast<QHBoxLayout*>(m_moreButton->layout());
    // Created without text; initText() finds it through the property set below and fills it in.
    auto* text = new QLabel(m_moreButton);
    text->setAlignment(Qt::AlignCenter);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(pictureLabel(QStringLiteral(":/images/MainWindow/ToolsManage/more.svg"), s(29), m_moreButton));
    layout->addWidget(text);
    layout->addWidget(
        pictureLabel(QStringLiteral(":/images/MainWindow/ToolsManage/down_arrow_black.svg"), s(14), m_moreButton));
    m_moreButton->setProperty(kMoreTextProperty, QVariant::fromValue<QObject*>(text));
    new MorePress(m_moreButton, [this] { slotBtnMoreClicked(false); });
    return m_moreButton;
}

// Shows the first n tiles and hides the rest. At scale 1 a viewport 1000 wide leaves 1000 - 3 - 2
// = 995; a tile takes 190 plus a spacing of 3, so 995 / 193 gives 5. With 12 tiles, five are shown
// and the More button appears; with four, qMin caps n at 4 and the button is hidden.
void ToolsBarWidget::updateVisibleTools()
{
    if (m_tiles.isEmpty())
        return;
    const int available = m_stripArea->viewport()->width() - s(3) - s(2);
    // A strip that has no usable width, for example before it is laid out, leaves the tiles as
    // they are.
    if (available < 1)
        return;
    const int n = qMin(available / (s(190) + m_tileLayout->spacing()), m_tiles.size());
    if (n == m_visibleCount)
        return;
    m_visibleCount = n;
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles.at(i)->setVisible(i < n);
    m_moreButton->setVisible(n < m_tiles.size());
}

void ToolsBarWidget::resizeEvent(QResizeEvent* event)
{
    VWidget::resizeEvent(event);
    // After the layouts have given the strip area its new width.
    QTimer::singleShot(0, this, &ToolsBarWidget::updateVisibleTools);
}

void ToolsBarWidget::closeEvent(QCloseEvent* event)
{
    event->accept();
}

// Builds the menu as a single QWidgetAction holding a scroll area with the card groups. Heights
// are left to layoutMoreMenu(), which runs each time the menu is about to open.
void ToolsBarWidget::initMoreToolsMenu()
{
    m_moreMenu = new QMenu(this);
    m_moreMenu->setObjectName(QStringLiteral("ToolsMoreMenu"));
    m_moreMenu->setFixedWidth(s(1031));
    m_moreMenu->setStyleSheet(
        QStringLiteral("QMenu { background-color: transparent;border: 1px solid transparent; padding: "
                       "%1px;}QMenu::item {background-color: transparent;padding: 0px; border-radius: "
                       "10px;}QMenu::item:selected { background-color: transparent;}")
            .arg(s(10)));
    FloatingWindow::roundedPopup(m_moreMenu, 10);

    m_menuScrollArea = new QScrollArea(this);
    m_menuScrollArea->setStyleSheet(QStringLiteral("QScrollArea{border:0px;background:transparent; }"));
    m_menuScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_menuScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_menuScrollArea->setWidgetResizable(true);
    m_menuContent = new QWidget(m_menuScrollArea);
    m_menuContent->setStyleSheet(QStringLiteral("QWidget{border:0px;background:transparent; }"));
    m_menuContent->setAutoFillBackground(false);
    m_menuLayout = new QVBoxLayout(m_menuContent);
    m_menuLayout->setContentsMargins(0, 0, 0, 0);
    m_menuLayout->setSpacing(0);
    m_menuScrollArea->setWidget(m_menuContent);

    // Kept in a member, apart from the local list the strip was built from, and read from the
    // catalogue only while it is empty.
    if (m_menuTools.isEmpty())
        Helper::Select_ToolManager(m_menuTools);
    ToolCards::GroupStyle style;
    style.fontFamily = m_fontFamily;
    style.titlePadding = 10;
    // A grid cell is the card plus a gap of 10 each way, so 200 by 64 at scale 1. layoutMoreMenu()
    // repeats the 190 + 10 when it counts columns; both must change together.
    style.grid = QSize(s(190) + s(10), s(54) + s(10));
    style.fallbackItemWidth = 190;
    style.compact = true;
    style.followWidth = false;
    m_menuGroups = ToolCards::buildGroups(m_menuLayout, m_menuContent, m_menuTools, style, [this](int toolId) {
        // A click inside an embedded widget does not close a QMenu by itself, so the menu is
        // closed here, before listeners start the tool.
        m_moreMenu->close();
        emit signalStartImageToolApp(toolId);
    });

    auto* action = new QWidgetAction(m_moreMenu);
    // The action takes ownership of the scroll area, although it was created with this widget as
    // its parent.
    action->setDefaultWidget(m_menuScrollArea);
    m_moreMenu->addAction(action);
    m_menuContent->adjustSize();
}

// Adds up the titles, gaps and card rows of the groups, then fixes the heights of the content, the
// scroll area and the menu from that total. It must run before the menu is positioned, since the
// position depends on the returned height.
int ToolsBarWidget::layoutMoreMenu()
{
    int width = m_moreMenu->width();
    if (width <= 0) {
        m_moreMenu->setFixedWidth(s(1031));
        width = s(1031);
    }
    int cardHeight = s(54);
    if (!m_menuGroups.isEmpty()) {
        const ToolCards::Group& first = m_menuGroups.first();
        // The delegate knows the real height of a card; the scaled 54 only stands in when there is
        // no delegate or its hint is invalid or zero.
        if (QAbstractItemDelegate* delegate = first.view->itemDelegate()) {
            const QSize hint = delegate->sizeHint(QStyleOptionViewItem(), first.model->index(0, 0));
            if (hint.isValid() && hint.height() != 0)
                cardHeight = hint.height();
        }
    }
    // The menu's style sheet pads it by 10 on each side, so a width of 1031 leaves 1011 for the
    // cards at scale 1.
    const int content = width - 2 * s(10);
    m_menuScrollArea->setFixedWidth(content);
    m_menuContent->setFixedWidth(content);
    m_menuLayout->update();

    int total = 0;
    for (int i = 0; i < m_menuGroups.size(); ++i) {
        const ToolCards::Group& group = m_menuGroups.at(i);
        if (i > 0)
            total += s(10);
        if (!group.model || !group.view)
            continue;
        group.title->adjustSize();
        total += group.title->sizeHint().height() + 1;
        const int rows = group.model->rowCount();
        // Rows are rounded up. At scale 1, a content width of 1011 gives 1011 / 200 = 5 columns,
        // so 12 cards need (12 + 4) / 5 = 3 lines, and with a card height of 54 the list becomes 3
        // * (10 + 54 + 2) + 2 = 200 high. An empty group still counts its title.
        if (rows > 0) {
            const int columns = qMax(1, content / (s(190) + s(10)));
            const int lines = (rows + columns - 1) / columns;
            const int height = lines * (s(10) + cardHeight + 2) + 2;
            group.view->setFixedHeight(height);
            total += height;
        }
    }

    // The menu grows with its content up to 508. At scale 1 a total of 300 gives a menu of 320
    // with no scroll bar; a total of 600 would need 620, so the menu stops at 508 and the scroll
    // area at 488, with the full 600 scrolling inside it.
    const int limit = s(508);
    const int outer = total + 2 * s(10);
    m_menuContent->setFixedHeight(total);
    m_menuScrollArea->setFixedHeight(outer <= limit ? total : limit - 2 * s(10));
    m_moreMenu->setFixedHeight(outer < limit ? outer : limit);
    m_menuScrollArea->setVerticalScrollBarPolicy(outer <= limit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    return m_moreMenu->height();
}

// Right-aligns the menu 10 before the button's right edge, but never left of the screen area. Take
// a 1031 by 508 menu and an area from 0 to 1039 downwards: a button ending at (1953, 172) puts it
// at (912, 202), below. A button from y 828 to 900 leaves no room below (930 + 508 = 1438), so the
// menu goes above, at 828 - 508 - 30 = 290.
QPoint ToolsBarWidget::menuPosition(const QPoint& topLeft, const QPoint& bottomRight, int menuWidth, int menuHeight,
                                    const QRect& available)
{
    const int x = qMax(available.left(), bottomRight.x() - menuWidth - 10);
    const int below = bottomRight.y() + 30;
    int y;
    if (below + menuHeight <= available.bottom())
        y = below;
    else if (below - menuHeight < available.top())
        y = available.bottom() - menuHeight;
    else
        y = topLeft.y() - menuHeight - 30;
    return QPoint(x, y);
}

void ToolsBarWidget::slotBtnMoreClicked(bool)
{
    if (!m_moreButton || !m_moreMenu || !m_menuContent)
        return;
    const int height = layoutMoreMenu();
    const QPoint a = m_moreButton->mapToGlobal(QPoint(0, 0));
    const QPoint b = m_moreButton->mapToGlobal(QPoint(m_moreButton->width(), m_moreButton->height()));
    // The button's centre decides the screen, so a window spanning two monitors opens the menu
    // where the button mostly is. screenAt() returns null for a point on no screen, hence the
    // primary screen as the next choice.
    QScreen* screen = QGuiApplication::screenAt((a + b) / 2);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(a, b);
    m_moreMenu->popup(menuPosition(a, b, m_moreMenu->width(), height, area));
}

// Can be called again after a language change: it replaces texts in place and rebuilds neither
// tiles nor menu. Names are looked up by tool id, so the catalogue names given to the tiles at
// creation last only until the first call.
void ToolsBarWidget::initText()
{
    if (auto* text = qobject_cast<QLabel*>(m_moreButton->property(kMoreTextProperty).value<QObject*>()))
        text->setText(tr("More"));
    for (QFrame* tile : qAsConst(m_tiles)) {
        auto* label = qobject_cast<QLabel*>(tile->property(kNameLabelProperty).value<QObject*>());
        if (!label)
            continue;
        QString name;
        QString describe;
        Helper::getToolNameAndDescribeById(tile->property(kToolIdProperty).toInt(), name, describe);
        label->setText(name);
        label->setToolTip(name);
    }
    ToolCards::retranslate(m_menuGroups, 1);
}
