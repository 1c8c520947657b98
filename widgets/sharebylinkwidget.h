#pragma once

#include "widgets/vmovewidget.h"

#include <QPixmap>
#include <QString>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class VToolButton;

// The modal "Share" window of a cloud share link: the shared documents' type
// icon and names, the link's QR code and the link, with a button that puts
// the link on the clipboard. The link is fetched by others and handed in.
class ShareByLinkWidget : public VMoveWidget
{
    Q_OBJECT
public:
    explicit ShareByLinkWidget(QWidget* parent);

    void initText();
    void SetPixAndText(QString fileName, QString names);
    // Shows the QR code (fitted into its square) and the link text.
    void setQRcodeAndLink(QPixmap qrCode, QString link);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void btn_Close_Clicked();
    void btn_OK_Clicked();

signals:
    void signalClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void initUI();
    void initConnect();

    QString m_fontFamily;

    QLabel* m_titleLabel = nullptr;
    VToolButton* m_closeButton = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_namesLabel = nullptr;
    QLabel* m_hintLabel = nullptr;
    QLabel* m_qrLabel = nullptr;
    QLabel* m_urlLabel = nullptr;
    QLineEdit* m_linkEdit = nullptr;
    QPushButton* m_copyButton = nullptr;
};
