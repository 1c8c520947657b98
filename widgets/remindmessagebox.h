#pragma once

#include "widgets/vmovewidget.h"

#include <QString>

class QGridLayout;
class QLabel;
class QProgressBar;
class QSpacerItem;
class QTextEdit;
class QToolButton;
class VToolButton;

// The program's box for questions, notices and progress: a title row with a
// close button, an icon beside a rich-text area, a name and percentage above
// a progress bar, and Cancel and Confirm buttons. The type chooses which
// parts show. Every button emits its signal and then closes (hides) the box.
class ReMindMessageBox : public VMoveWidget
{
    Q_OBJECT
public:
    enum ReMindType {
        REMIND_DEFAULT = 0,
        REMIND_CONFIRM = 1,
        REMIND_PROGRESS = 2,
        REMIND_INFO = 3,
    };
    enum ReMindIcon {
        REMIND_ICON_NONE = 0,
        REMIND_ICON_ERROR = 1,
        REMIND_ICON_DOWNLOAD = 2,
    };
    enum ReMindColor {
        REMIND_BLUE = 0,
        REMIND_RED = 1,
        REMIND_GREEN = 2,
        REMIND_WHITE = 3,
        REMIND_BLACK = 4,
    };

    // The integer is not used.
    explicit ReMindMessageBox(QWidget* parent = nullptr, int unused = 0);

    void setReMindType(ReMindMessageBox::ReMindType type);
    void setTitle(const QString& title);
    void setReMindIcon(ReMindMessageBox::ReMindIcon icon);
    // Adds one fragment after everything added since the last clearText.
    void setTextColor(const QString& text, bool bold, bool noParagraph,
                      ReMindMessageBox::ReMindColor color);
    void clearText();
    // done < 1 or total < 1 shows a busy bar without a percentage.
    void setProgressBar(int done, int total, const QString& name);
    void setProgressBar2(int done, int total);
    // 0 hides Cancel, 1 shows it disabled, 2 shows it enabled.
    void setCancelButtonState(int state);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void signalConfirm();
    void signalCancel();
    void signalClose();

private:
    void initUI();
    void initConnect();

    QGridLayout* m_layout = nullptr;
    QLabel* m_titleLabel = nullptr;
    VToolButton* m_closeButton = nullptr;
    QLabel* m_iconLabel = nullptr;
    QTextEdit* m_textEdit = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_percentLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QToolButton* m_confirmButton = nullptr;
    QToolButton* m_cancelButton = nullptr;
    QSpacerItem* m_gapSpacer = nullptr;
    QSpacerItem* m_buttonEndSpacer = nullptr;
    QString m_fontFamily;
};
