/*
 * Passes the scanner layer's calls straight to libsane through a table that keeps no state of its
 * own. Beside it stand two helpers for backends that cancel their reader threads. Both act on the
 * calling thread alone: one shields it, the other makes it wait.
 */
#include "kestravine/saneapi.h"

#include <QThread>

#include <chrono>
#include <pthread.h>

namespace {

class SystemSaneApi : public ISaneApi
{
public:
    // No authorisation callback is passed, so a backend that wants a password cannot ask for one.
    SANE_Status init(SANE_Int* version) override { return sane_init(version, nullptr); }
    void exit() override { sane_exit(); }
    SANE_Status getDevices(const SANE_Device*** list, SANE_Bool localOnly) override
    {
        return sane_get_devices(list, localOnly);
    }
    SANE_Status open(SANE_String_Const name, SANE_Handle* handle) override
    {
        return sane_open(name, handle);
    }
    void close(SANE_Handle handle) override { sane_close(handle); }
    const SANE_Option_Descriptor* optionDescriptor(SANE_Handle handle, SANE_Int option) override
    {
        return sane_get_option_descriptor(handle, option);
    }
    SANE_Status controlOption(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                              SANE_Int* info) override
    {
        return sane_control_option(handle, option, action, value, info);
    }
    SANE_Status parameters(SANE_Handle handle, SANE_Parameters* params) override
    {
        return sane_get_parameters(handle, params);
    }
    SANE_Status start(SANE_Handle handle) override { return sane_start(handle); }
    SANE_Status read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) override
    {
        return sane_read(handle, data, maxLength, length);
    }
    void cancel(SANE_Handle handle) override { sane_cancel(handle); }
};

} // namespace

std::shared_ptr<ISaneApi> systemSaneApi()
{
    return std::make_shared<SystemSaneApi>();
}

void refuseThreadCancel()
{
    // A cancel aimed at this thread stays pending from here on instead of ending it.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
}

void settleBeforeCancel(int ms, const std::function<bool()>& interrupted)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // An empty interrupted never shortens the wait; a set one is asked before each 10 ms sleep, so
    // 250 ms takes about 25 sleeps and zero takes none.
    while (std::chrono::steady_clock::now() < until && !(interrupted && interrupted()))
        QThread::msleep(10);
}
