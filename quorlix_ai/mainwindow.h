/*
 * Declares the window that owns the header bar and the content view, and gives callers such as
 * main direct access to both.
 */
#pragma once

#include <QStringList>
#include <QWidget>

class ContentWidget;
class SubTitleWidget;

// The program's one window: the header bar over the content view.
class MainWindow : public QWidget
{
public:
    explicit MainWindow(QWidget* parent = nullptr);

    void addFiles(const QStringList& paths);
    void setAccountId(const QString& id);
    QString getAccountId() const;
    void moveToScreenCenter(QWidget* widget);

    void slotBtnMinClicked();
    void slotBtnMaxClicked();
    void slotBtnRestoreClicked();
    void slotBtnCloseClicked();

    ContentWidget* contentWidget() const { return m_contentWidget; }
    SubTitleWidget* subTitleWidget() const { return m_subTitleWidget; }

private:
    void initUI();
    void initConnect();

    // Both are made in initUI() as children of the window, so Qt deletes them with it.
    SubTitleWidget* m_subTitleWidget = nullptr;
    ContentWidget* m_contentWidget = nullptr;
    QString m_accountId;
};
