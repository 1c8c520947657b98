#pragma once

#include "widgets/vwidget.h"

#include <QString>

class QActionGroup;
class QCompleter;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;
class QStandardItemModel;
class QToolButton;

// A dark title strip for a frameless window: title, file search with a
// completer, the language menu and the window buttons. It only reports what
// the user did; the window hosting it acts. No window of the program hosts
// one today (the main window keeps the platform's title bar).
class TitleWidget : public VWidget
{
    Q_OBJECT
public:
    enum TitleType {
        TITLE_MAIN = 0,
        TITLE_DIALOG = 1,
        TITLE_TOOL = 2,
        TITLE_SMALL = 3,
    };

    explicit TitleWidget(QWidget* parent = nullptr);

    void setTitleName(const QString& title);
    void setSearchModeData(QStandardItemModel* model);
    void setTitleType(TitleType type, bool showSearch, bool showLanguage);
    void initText();

    QToolButton* languageButton() const { return m_languageButton; }
    QMenu* languageMenu() const { return m_languageMenu; }
    QPushButton* restoreOrMaxButton() const { return m_maxButton; }
    QCompleter* completer() const { return m_completer; }
    QStandardItemModel* searchModel() const { return m_model; }

signals:
    void signalMin();
    void signalMax();
    void signalRestore();
    void signalClose();
    void signalSwitchLanguage(const QString& langCode);
    void signalCompleterActivatedByIndex(const QModelIndex& index);

public slots:
    void btn_Min_Clicked();
    void btn_RestoreOrMax_Clicked();
    void btn_Close_Clicked();
    void slotLanguageActionTriggered();
    void slotCompleterActivatedByIndex(const QModelIndex& index);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void initUI();
    void initLanguageMenu();
    void initConnect();

    QLabel* m_titleLabel = nullptr;
    QWidget* m_searchBox = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_searchButton = nullptr;
    QCompleter* m_completer = nullptr;
    QStandardItemModel* m_model = nullptr;
    QToolButton* m_languageButton = nullptr;
    QMenu* m_languageMenu = nullptr;
    QActionGroup* m_languageGroup = nullptr;
    QPushButton* m_minButton = nullptr;
    QPushButton* m_maxButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    int m_titleType = TITLE_MAIN;
    QString m_fontFamily;
};
