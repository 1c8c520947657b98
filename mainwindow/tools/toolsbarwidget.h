#pragma once

#include "core/logintype.h"
#include "mainwindow/tools/toolcards.h"
#include "widgets/vwidget.h"

#include <QList>
#include <QMargins>
#include <QSize>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QListView;
class QMenu;
class QScrollArea;
class QVBoxLayout;

// The tool strip above the file pane: one tile per tool of the catalogue,
// as many as fit; when some do not, a "More" button at the right opens a
// menu of every tool as compact cards in the three groups.
class ToolsBarWidget : public VWidget
{
    Q_OBJECT
public:
    ToolsBarWidget(QString userId, LoginType loginType, QWidget* parent = nullptr);

    void updateVisibleTools();
    void initText();

    const QList<QFrame*>& tiles() const { return m_tiles; }
    int visibleCount() const { return m_visibleCount; }
    QFrame* moreButton() const { return m_moreButton; }
    QMenu* moreMenu() const { return m_moreMenu; }
    QScrollArea* stripArea() const { return m_stripArea; }
    QScrollArea* menuScrollArea() const { return m_menuScrollArea; }
    QWidget* menuContent() const { return m_menuContent; }
    const QList<ToolCards::Group>& menuGroups() const { return m_menuGroups; }

    // Where the More menu goes for a button spanning topLeft..bottomRight
    // (global) on a screen whose available area is `available`.
    static QPoint menuPosition(const QPoint& topLeft, const QPoint& bottomRight, int menuWidth, int menuHeight,
                               const QRect& available);

signals:
    void signalStartImageToolApp(int toolId);

public slots:
    void slotBtnMoreClicked(bool state = false);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void initUI();
    void initToolsList();
    void initMoreToolsMenu();
    // Sizes the open menu to its content; returns its height.
    int layoutMoreMenu();
    QFrame* createToolItem(int toolId, const QString& name, const QPixmap& pixmap, QWidget* parent);
    QFrame* createMoreButton(QWidget* parent);
    // A frame with hover tracking, a fixed size and a centred row layout;
    // style gets the font size (%1) and family (%2). Sizes in reference pixels.
    QFrame* hoverFrame(QWidget* parent, const QSize& size, const QString& style, const QMargins& margins,
                       int spacing) const;

    QString m_userId;
    LoginType m_loginType;
    QString m_fontFamily;
    QScrollArea* m_stripArea = nullptr;
    QWidget* m_tileContainer = nullptr;
    QHBoxLayout* m_tileLayout = nullptr;
    QList<QFrame*> m_tiles;
    QList<QString> m_catalogueNames;
    int m_visibleCount = 0;
    QFrame* m_moreButton = nullptr;
    QMenu* m_moreMenu = nullptr;
    QScrollArea* m_menuScrollArea = nullptr;
    QWidget* m_menuContent = nullptr;
    QVBoxLayout* m_menuLayout = nullptr;
    QList<ToolCards::Group> m_menuGroups;
    QList<VToolItemData> m_menuTools;
};

// Sets a More menu list's fixed height to show all its cards.
void updateMoreToolsListViewHeight(QListView* view);
