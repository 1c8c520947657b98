#pragma once

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <functional>
#include <memory>

// The SANE entry points the scanner layer calls, as one table, so that tests
// can script a backend the "test" backend cannot imitate (devices that come
// and go, a busy device, a jam after some good pages, a hang). Every call
// except cancel is made on the scanner worker thread.
class ISaneApi
{
public:
    virtual ~ISaneApi() = default;

    virtual SANE_Status init(SANE_Int* version) = 0;
    virtual void exit() = 0;
    virtual SANE_Status getDevices(const SANE_Device*** list, SANE_Bool localOnly) = 0;
    virtual SANE_Status open(SANE_String_Const name, SANE_Handle* handle) = 0;
    virtual void close(SANE_Handle handle) = 0;
    virtual const SANE_Option_Descriptor* optionDescriptor(SANE_Handle handle, SANE_Int option) = 0;
    virtual SANE_Status controlOption(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                      void* value, SANE_Int* info) = 0;
    virtual SANE_Status parameters(SANE_Handle handle, SANE_Parameters* params) = 0;
    virtual SANE_Status start(SANE_Handle handle) = 0;
    virtual SANE_Status read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength,
                             SANE_Int* length) = 0;
    // The one call SANE allows from any thread: it makes a pending start or
    // read return SANE_STATUS_CANCELLED.
    virtual void cancel(SANE_Handle handle) = 0;
};

// libsane as installed.
std::shared_ptr<ISaneApi> systemSaneApi();

// Some backends stop their reader threads with pthread_cancel and can aim a
// late cancel at a thread id the system has since handed to one of ours;
// our threads run C++ and would be torn down mid-call. Every thread of ours
// that runs while a backend is open calls this first.
void refuseThreadCancel();

// Backends built on SANE's reader threads (the "test" backend among them)
// stop the reader with an asynchronous thread cancel. One that lands while
// the reader is still setting up its page, inside the allocator, leaves the
// heap locked or broken: the cancel deadlocks, or the process crashes in it
// or later. Right after a read that failed at the start of a page it would.
// So a scan broken off by a read error is cancelled only after the reader
// has had this long to reach its writes, where a cancel is safe. The wait
// ends early once interrupted() holds.
constexpr int kSettleBeforeCancelMs = 250;
void settleBeforeCancel(int ms, const std::function<bool()>& interrupted = {});
