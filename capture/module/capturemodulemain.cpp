// The camera window and printing, built as the module the program loads when
// they are first needed (see capture/capturemodule.h).

#include "capture/captureentries.h"

extern "C" Q_DECL_EXPORT const CaptureModule::Entries* quorlixCaptureEntries()
{
    return CaptureEntries::table();
}
