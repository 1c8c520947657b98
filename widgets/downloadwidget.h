#pragma once

#include "widgets/vmovewidget.h"

#include <QString>

class QCloseEvent;
class QShowEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class VToolButton;

// The modal window in which the user confirms where the documents ticked in
// the file browser are to be saved. It shows their type icon and names and
// offers a destination folder, the user's Downloads folder at first and
// then whichever folder was chosen last in this window; a folder that is
// not there is never offered (CommonFunc::dialogStartFolder).
class DownLoadWidget : public VMoveWidget
{
    Q_OBJECT
public:
    explicit DownLoadWidget(QWidget* parent);

    void initText();
    // The type icon of `fileName` and the names (joined with ";") of the
    // documents to save.
    void SetPixAndText(QString fileName, QString names);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void btn_Close_Clicked();
    void btn_Open_Clicked();
    void btn_Cancel_Clicked();
    void btn_OK_Clicked();

signals:
    void signalClose();
    void signalDownLoadPath(QString Path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static QString startFolder();
    void initUI();
    void initConnect();

    QString m_downloadPath;
    QString m_fontFamily;

    QLabel* m_titleLabel = nullptr;
    VToolButton* m_closeButton = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_namesLabel = nullptr;
    QLabel* m_toLabel = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    VToolButton* m_openButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_okButton = nullptr;
};
