#pragma once

#include "mainwindow/tools/toolcards.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QListView;
class QScrollArea;

class QVBoxLayout;

// The "All Tools" page: every shown tool of the catalogue as a card, in the
// groups "Convert", "Edit" and "Utilities". The groups are built the first
// time the page is shown with a catalogue; while the catalogue is still
// empty, the page reads it again every 2 s as long as it is visible.
class ToolsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ToolsWidget(QWidget* parent = nullptr);

    void initText();
    const QList<ToolCards::Group>& groups() const { return m_groups; }
    bool isBuilt() const { return m_built; }
    // The catalogue poll while the page waits for tools; null otherwise.
    QTimer* pollTimer() const { return m_pollTimer; }

    static constexpr int kPollMs = 2000;

    // The catalogue as last read, shared by every page of the process.
    static QList<VToolItemData>& toolList();

signals:
    void signalStartImageToolApp(int toolId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void pollToolsData();

private:
    void initUI();
    void initTools();
    void build();
    void stopPoll();

    QPixmap m_background;
    QString m_fontFamily;
    QLabel* m_titleLabel = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QList<ToolCards::Group> m_groups;
    QPointer<QTimer> m_pollTimer;
    bool m_built = false;
};

// Sets a tools page list's fixed height to show all its cards.
void updateListViewHeight(QListView* view);
