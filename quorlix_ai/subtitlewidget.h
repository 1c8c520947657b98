/*
 * Declares a bar that reports clicks through signals and holds no file or question state of its
 * own.
 */
#pragma once

#include "widgets/vwidget.h"

class QHBoxLayout;
class QLabel;
class VToolButton;

// The header bar: the title, "Add files" and "Remove" in the middle, "Close"
// on the right.
class SubTitleWidget : public VWidget
{
    Q_OBJECT
public:
    explicit SubTitleWidget(QWidget* parent = nullptr);

    // Affects Add files and Remove only; MainWindow calls it when ContentWidget asks for a change.
    void setButtonsEnabled(bool enabled);

signals:
    void signalAddFiles();
    void signalRemove();
    void signalTable();
    void signalList();
    void signalCompress();
    void signalClose();

private:
    void initUI();
    void initConnect();
    VToolButton* makeMiddleButton(const QString& text, const QString& picture, const char* name);

    // The widgets and layouts below belong to the bar through Qt's parent chain, so no destructor
    // has to delete them.
    QHBoxLayout* m_mainLayout = nullptr;
    QLabel* m_titleLabel = nullptr;
    QWidget* m_centerWidget = nullptr;
    QHBoxLayout* m_centerLayout = nullptr;
    VToolButton* m_addFilesButton = nullptr;
    VToolButton* m_removeButton = nullptr;
    QWidget* m_rightWidget = nullptr;
    QHBoxLayout* m_rightLayout = nullptr;
    VToolButton* m_closeButton = nullptr;
    QString m_fontFamily;
};
