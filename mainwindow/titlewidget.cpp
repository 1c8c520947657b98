/*
 * Builds a title strip with a search field, a language menu and window buttons, and turns what the
 * user does with them into signals, leaving the hosting window alone. The constructor sets things
 * up in a fixed order: the widgets first, then the language menu, which hangs on one of them, then
 * the connections. After that the slots change at most what the strip itself shows before they
 * emit. Whether the strip counts as maximised is kept in the dynamic property Max of m_maxButton,
 * and m_titleType decides whether a double click may flip it.
 */
#include "mainwindow/titlewidget.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {

// An unscaled value: it goes through px() wherever a delegate is made, because HeightDelegate uses
// its number as it is given.
constexpr int kRowHeight = 46;

// Rows of one fixed height in the completer's list.
class HeightDelegate : public QStyledItemDelegate
{
public:
    HeightDelegate(int height, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_height(height)
    {
    }
    // Only the height is replaced; the width still comes from the base class. The popup is set to
    // uniform item sizes, which requires the same height for every index.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(m_height);
        return size;
    }

private:
    int m_height;
};

int px(int reference)
{
    return CommonFunc::sizeScale(reference);
}

// The button always measures px(24) each way; iconSide sizes only the picture inside it. The
// parent owns the button, and the object name is what the style sheet's selectors match.
QPushButton* windowButton(const char* name, const char* icon, int iconSide, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(px(24), px(24));
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setIconSize(QSize(px(iconSide), px(iconSide)));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    return button;
}

} // namespace

TitleWidget::TitleWidget(QWidget* parent)
    : VWidget(parent)
{
    // Registers the compiled-in images, which a static library does not reliably do by itself. It
    // has to come before initUI, which loads icons from :/images.
    Q_INIT_RESOURCE(mainwindow_images);
    setObjectName(QStringLiteral("MainTitleWidget"));
    m_fontFamily = ConfigHelper::getFontFamillyName();
    initUI();
    initLanguageMenu();
    initConnect();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedHeight(px(52));
    // Each arg() fills the lowest numbered marker still left, in all its places, so the order of
    // the calls must follow the numbers: the family is %1, and px(15) fills both paddings marked
    // %4.
    setStyleSheet(QStringLiteral(
        "#MainTitleWidget{background:#1F2633;}"
        "QLabel#TitleLabel{color:#FFFFFF;font-weight:bold;font-family:'%1';font-size:%2px;}"
        "#TitleSearchWidget{background:#2E3747;border-radius:%3px;}"
        "QLineEdit#TitleSearchLineEdit{background:transparent;border:none;color:#FFFFFF;"
        "padding-left:%4px;padding-right:%4px;font-size:%5px;}"
        "QToolButton#TitleLanguageButton{color:#FFFFFF;border:none;background:transparent;font-size:%6px;}"
        "QPushButton{border:none;background:transparent;}"
        "QPushButton#TitleRestoreOrMaxButton[Max=true]{qproperty-icon:url(:/images/MainWindow/restore.svg);}")
                      .arg(m_fontFamily)
                      .arg(px(30))
                      .arg(px(17))
                      .arg(px(15))
                      .arg(px(16))
                      .arg(px(14)));
}

void TitleWidget::initUI()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(px(30), 0, px(20), 0);
    layout->setSpacing(px(20));
    layout->setAlignment(Qt::AlignVCenter);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("TitleLabel"));

    m_searchBox = new QWidget(this);
    m_searchBox->setObjectName(QStringLiteral("TitleSearchWidget"));
    m_searchBox->setAttribute(Qt::WA_StyledBackground);
    m_searchBox->setFixedSize(px(430), px(34));
    auto* search = new QHBoxLayout(m_searchBox);
    search->setContentsMargins(0, 0, px(15), 0);
    search->setSpacing(0);
    m_searchEdit = new QLineEdit(m_searchBox);
    m_searchEdit->setObjectName(QStringLiteral("TitleSearchLineEdit"));
    m_searchEdit->setFixedSize(px(420), px(34));
    m_searchButton = new QPushButton(m_searchBox);
    m_searchButton->setObjectName(QStringLiteral("TitleSearchButton"));
    m_searchButton->setFixedSize(px(22), px(22));
    m_searchButton->setIcon(QIcon(QStringLiteral(":/images/MainWindow/search.svg")));
    m_searchButton->setIconSize(QSize(px(14), px(14)));
    m_searchButton->setCursor(Qt::PointingHandCursor);
    search->addWidget(m_searchEdit);
    search->addWidget(m_searchButton);

    // An empty model to start with, so that the completer and searchModel() have one before
    // setSearchModeData brings the real entries.
    m_model = new QStandardItemModel(this);
    m_completer = new QCompleter(m_model, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // The typed text may stand anywhere in an entry and in either case: "port" finds "Annual
    // Report".
    m_completer->setFilterMode(Qt::MatchContains);
    // Created without a parent because the completer takes ownership of it in setPopup.
    auto* popup = new QListView;
    popup->setUniformItemSizes(true);
    QFont popupFont = popup->font();
    popupFont.setPixelSize(px(14));
    popup->setFont(popupFont);
    m_completer->setPopup(popup);
    // This has to follow setPopup: QCompleter puts a delegate of its own on the view it is given,
    // which would replace one set earlier.
    popup->setItemDelegate(new HeightDelegate(px(kRowHeight), popup));
    m_searchEdit->setCompleter(m_completer);

    m_languageButton = new QToolButton(this);
    m_languageButton->setObjectName(QStringLiteral("TitleLanguageButton"));
    m_languageButton->setFixedSize(px(126), px(34));
    m_languageButton->setIcon(QIcon(QStringLiteral(":/images/MainWindow/language.svg")));
    m_languageButton->setIconSize(QSize(px(20), px(20)));
    m_languageButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click opens the menu at once, so the button needs no clicked handler; the choice arrives
    // through the menu's actions.
    m_languageButton->setPopupMode(QToolButton::InstantPopup);
    m_languageButton->setCursor(Qt::PointingHandCursor);

    m_minButton = windowButton("TitleMinButton", ":/images/MainWindow/min.svg", 16, this);
    m_maxButton = windowButton("TitleRestoreOrMaxButton", ":/images/MainWindow/max.svg", 12, this);
    m_maxButton->setProperty("Max", false);
    m_closeButton = windowButton("TitleCloseButton", ":/images/MainWindow/close.svg", 12, this);

    layout->addWidget(m_titleLabel);
    layout->addStretch(1);
    layout->addWidget(m_searchBox);
    layout->addWidget(m_languageButton);
    layout->addWidget(m_minButton);
    layout->addWidget(m_maxButton);
    layout->addWidget(m_closeButton);
}

void TitleWidget::initLanguageMenu()
{
    m_languageMenu = new QMenu(this);
    QFont menuFont = m_languageMenu->font();
    menuFont.setPixelSize(px(14));
    m_languageMenu->setFont(menuFont);
    m_languageMenu->setStyleSheet(QStringLiteral("QMenu::item{min-width:%1px;min-height:%2px;}").arg(px(201)).arg(px(28)));
    m_languageGroup = new QActionGroup(this);
    m_languageGroup->setExclusive(true);
    // The test is case-sensitive and looks for "CN" anywhere in the stored value. A missing or
    // empty setting therefore selects English.
    const bool chinese = Helper::ReadUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"))
                             .contains(QStringLiteral("CN"));
    const struct {
        QString text;
        const char* code;
    } languages[] = {{QStringLiteral("简体中文"), "cn"}, {QStringLiteral("English"), "en"}};
    for (const auto& language : languages) {
        QAction* action = m_languageMenu->addAction(language.text);
        action->setData(QLatin1String(language.code));
        action->setCheckable(true);
        m_languageGroup->addAction(action);
        // Holds for exactly one entry. With chinese true, "cn" gives true == true and "en" gives
        // false == true; with chinese false, "cn" fails and "en" gives false == false.
        if ((qstrcmp(language.code, "cn") == 0) == chinese) {
            action->setChecked(true);
            m_languageButton->setText(language.text);
        }
        // The action emits triggered for a user's choice but not for setChecked, so the initial
        // selection announces no language switch.
        connect(action, &QAction::triggered, this, &TitleWidget::slotLanguageActionTriggered);
    }
    m_languageButton->setMenu(m_languageMenu);
}

void TitleWidget::initConnect()
{
    connect(m_minButton, &QPushButton::clicked, this, &TitleWidget::btn_Min_Clicked);
    connect(m_maxButton, &QPushButton::clicked, this, &TitleWidget::btn_RestoreOrMax_Clicked);
    connect(m_closeButton, &QPushButton::clicked, this, &TitleWidget::btn_Close_Clicked);
    // The activated signal has a text overload too; the index one is picked because the receiver
    // needs the entry's data, not just its text.
    connect(m_completer, QOverload<const QModelIndex&>::of(&QCompleter::activated), this,
            &TitleWidget::slotCompleterActivatedByIndex);
}

void TitleWidget::setTitleName(const QString& title)
{
    m_titleLabel->setText(title);
}

// Swaps the entries offered by the search. A null model is ignored and the present one stays.
// Ownership is not taken over here, so the caller has to keep the model alive while the completer
// uses it.
void TitleWidget::setSearchModeData(QStandardItemModel* model)
{
    if (!model || !m_searchEdit->completer())
        return;
    auto* popup = qobject_cast<QListView*>(m_searchEdit->completer()->popup());
    if (!popup)
        return;
    // A view does not own its delegate, so replacing it would leave the old one alive until the
    // popup goes. It is detached first so that the view never points at a deleted object.
    QAbstractItemDelegate* old = popup->itemDelegate();
    popup->setItemDelegate(nullptr);
    delete old;
    m_model = model;
    m_completer->setModel(model);
    popup->setItemDelegate(new HeightDelegate(px(kRowHeight), popup));
}

// The two flags work for any type, while the label and window buttons are touched only for the
// four known types; for another value they stay as they were.
void TitleWidget::setTitleType(TitleType type, bool showSearch, bool showLanguage)
{
    m_searchBox->setVisible(showSearch);
    m_languageButton->setVisible(showLanguage);
    m_titleType = type;
    if (type >= TITLE_MAIN && type <= TITLE_SMALL) {
        m_titleLabel->show();
        m_closeButton->show();
        // Even types can be minimised: TITLE_MAIN (0) and TITLE_TOOL (2) show the button,
        // TITLE_DIALOG (1) and TITLE_SMALL (3) hide it.
        m_minButton->setVisible(type % 2 == 0);
        m_maxButton->setVisible(type == TITLE_MAIN || type == TITLE_DIALOG);
    }
}

void TitleWidget::initText()
{
}

void TitleWidget::btn_Min_Clicked()
{
    emit signalMin();
}

void TitleWidget::btn_RestoreOrMax_Clicked()
{
    // The property alone decides which way to go; the window's real state is not asked. A window
    // maximised or restored by other means does not change what the next click emits.
    if (m_maxButton->property("Max").toBool()) {
        m_maxButton->setProperty("Max", false);
        // The style sheet has a rule for Max=true only, so the way back to the maximise icon has
        // to be set by hand.
        m_maxButton->setIcon(QIcon(QStringLiteral(":/images/MainWindow/max.svg")));
        emit signalRestore();
    } else {
        m_maxButton->setProperty("Max", true);
        m_maxButton->setIcon(QIcon(QStringLiteral(":/images/MainWindow/restore.svg")));
        emit signalMax();
    }
    // A changed dynamic property does not make Qt match the style sheet again. Taking the style
    // off and putting it back does, so that the [Max=true] selector is tested against the new
    // value.
    m_maxButton->style()->unpolish(m_maxButton);
    m_maxButton->style()->polish(m_maxButton);
}

void TitleWidget::btn_Close_Clicked()
{
    emit signalClose();
}

void TitleWidget::slotLanguageActionTriggered()
{
    // Works only when called through an action's signal: in a direct call sender() is null and
    // nothing happens. The tick needs no care here, as the exclusive group moves it.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    m_languageButton->setText(action->text());
    emit signalSwitchLanguage(action->data().toString());
}

void TitleWidget::slotCompleterActivatedByIndex(const QModelIndex& index)
{
    if (!index.isValid() || !index.model())
        return;
    m_searchEdit->clear();
    // The index belongs to the completer's completionModel(), not to m_model. If only row 3 of the
    // model matches the typed text, it arrives here as row 0, so a receiver should read its data
    // or map it back.
    emit signalCompleterActivatedByIndex(index);
}

void TitleWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Goes through the button's slot so that icon, property and signal change together, just as
    // for a click. Other title types ignore the double click.
    if (event->button() == Qt::LeftButton && m_titleType == TITLE_MAIN)
        btn_RestoreOrMax_Clicked();
    VWidget::mouseDoubleClickEvent(event);
}
