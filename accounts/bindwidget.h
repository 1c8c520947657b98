#pragma once

#include "widgets/vmovewidget.h"

#include <QMetaObject>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class VToolButton;
class VWidget;

// The small dialog in which a signed-in user binds a phone number or an
// e-mail address: page 0 takes the number or address, page 1 the
// verification code. It sends nothing itself; its owner turns the signals
// into requests and handles their replies.
class BindWidget : public VMoveWidget
{
    Q_OBJECT
public:
    explicit BindWidget(QWidget* parent = nullptr);

    void setTitleAndTip(const QString& title, const QString& tip);
    void setTitleAndLabelTip(const QString& title, const QString& labelTip);
    // 1 a phone number, 2 an e-mail address; any other value changes nothing.
    void setRegExpType(int type);
    // Locks the button for `seconds`, counting down on its caption.
    void SetSendButtonDisable(QPushButton* button, int seconds);

signals:
    void signalClose();
    void signalSendText(QString text);
    void signalSendBind(QString text, QString number);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void makeConnections();
    QPushButton* addButton(QWidget* page, const char* objectName, int width, int height);
    QLineEdit* addEdit(QWidget* page, const char* objectName, int width);
    void checkWhileTyping(const QString& text);
    void checkWhenLeft();

    QLabel* titleLabel = nullptr;
    VToolButton* closeButton = nullptr;
    QStackedLayout* pageLayout = nullptr;
    VWidget* accountPage = nullptr;
    QLineEdit* accountEdit = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* nextButton = nullptr;
    VWidget* codePage = nullptr;
    QLabel* tipLabel = nullptr;
    QLineEdit* codeEdit = nullptr;
    QPushButton* sendButton = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* bindButton = nullptr;
    QString fontFamily;

    int m_type = 0;
    QMetaObject::Connection m_typingCheck;
    QMetaObject::Connection m_leftCheck;
};
