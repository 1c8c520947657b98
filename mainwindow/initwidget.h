#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The first window: it will host the login pages. For now it greets the
// user, keeps the installed and the user's version in step and stands as the
// window a second start brings forward.
class InitWidget : public QWidget
{
    Q_OBJECT
public:
    explicit InitWidget(QWidget* parent = nullptr);
    ~InitWidget() override;

    void checkConfig();

    // The newer of the user's and the installed version text; a leading "v"
    // is ignored when comparing, parts are compared as numbers.
    static QString newerVersion(const QString& user, const QString& install);

private:
    QLabel* m_titleLabel = nullptr;
    QLabel* m_sloganLabel = nullptr;
    QLabel* m_copyrightLabel = nullptr;
};
