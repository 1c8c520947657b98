#pragma once

#include "widgets/vmovewidget.h"

#include <QString>

class QLabel;
class QToolButton;

// The dialog of the upload of an offline library into the user's cloud
// account: the question, the running upload, its success or its failure.
// One instance shows one state for its whole life; it only reports its
// buttons, and its owner decides what happens and closes it.
class SysnProcessWidget : public VMoveWidget
{
    Q_OBJECT
public:
    enum SysnProcess : int {
        SYSN_ASK = 0,
        SYSN_UPLOADING = 1,
        SYSN_COMPLETED = 2,
        SYSN_FAILED = 3,
    };

    SysnProcessWidget(SysnProcess process, QWidget* parent);

    // The percentage of the running upload, clamped to 0..100. Nothing
    // happens outside SYSN_UPLOADING.
    void setProcess(int percent);
    // Replaces the body text, for an outcome the state's own text does not
    // tell (why an upload failed, what was left behind).
    void setMessage(const QString& text);
    QString message() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void signalConfirm();
    void signalCancel();

private:
    void initUI();
    void initText();
    void initConnect();
    void turnPicture();
    // The state as it behaves: values outside the enumeration ask.
    SysnProcess shownState() const;

    QLabel* m_titleLabel = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QToolButton* m_confirmButton = nullptr;
    QToolButton* m_cancelButton = nullptr;
    int m_state = SYSN_ASK;
    int m_animationStep = 0;
    QString m_fontFamily;
};
