/*
 * Decides where the entry table comes from: one handed in wins, otherwise the lazily loaded
 * module's exported function is called for it.
 */
#include "capture/capturemodule.h"

#include "core/lazymodule.h"

namespace {

const char kEntry[] = "quorlixCaptureEntries";

LazyModule& module()
{
    static LazyModule instance("quorlix_capture.so", kEntry);
    return instance;
}

const CaptureModule::Entries*& handedIn()
{
    // Returned by reference so that setEntries() can assign through it.
    static const CaptureModule::Entries* entries = nullptr;
    return entries;
}

} // namespace

const CaptureModule::Entries* CaptureModule::entries()
{
    if (handedIn())
        return handedIn();
    using Table = const Entries* (*)();
    // The cast is unchecked: Table must match the signature of the exported
    // quorlixCaptureEntries().
    const auto table = reinterpret_cast<Table>(module().entry());
    return table ? table() : nullptr;
}

QString CaptureModule::errorString()
{
    return module().errorString();
}

void CaptureModule::setModulePath(const QString& path)
{
    module().setPath(path);
}

QString CaptureModule::modulePath()
{
    return module().path();
}

void CaptureModule::setEntries(const Entries* entries)
{
    handedIn() = entries;
}
