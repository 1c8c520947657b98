#pragma once

#include "widgets/vwidget.h"

#include <QString>

#include <functional>

// What the first window needs of the update window: its three reports. The
// update window itself (check, offer card, download) derives from this; the
// first window creates it through the factory below, which stays empty until
// a build carries one, and then no update check runs.
class UpgradeWindow : public VWidget
{
    Q_OBJECT
public:
    using VWidget::VWidget;

    using Factory = std::function<UpgradeWindow*(const QString& appCode, const QString& version, int scope,
                                                 QWidget* parent)>;
    static void setFactory(Factory factory);
    static UpgradeWindow* create(const QString& appCode, const QString& version, int scope, QWidget* parent);

signals:
    // 0: a newer version (appVersion) exists; anything else: a failure,
    // described by message.
    void signalCheckResult(int resultCode, QString message, QString appVersion);
    void signalWidgetClose();
    // A package arrived at this path, its signature file beside it.
    void signalDownloadFinished(QString downloadFilePath);
};
