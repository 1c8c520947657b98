/*
 * Holds the process-wide factory slot; create() yields null while it is empty.
 */
#include "mainwindow/upgradewindow.h"

namespace {

UpgradeWindow::Factory& currentFactory()
{
    // Built on first call, so static initialisers elsewhere may already register.
    static UpgradeWindow::Factory factory;
    return factory;
}

} // namespace

void UpgradeWindow::setFactory(Factory factory)
{
    currentFactory() = std::move(factory);
}

UpgradeWindow* UpgradeWindow::create(const QString& appCode, const QString& version, int scope, QWidget* parent)
{
    return currentFactory() ? currentFactory()(appCode, version, scope, parent) : nullptr;
}
