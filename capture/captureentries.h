#pragma once

#include "capture/capturemodule.h"

// The capture code's entries, as the module exports them; tests that link the
// capture code hand the same table to CaptureModule::setEntries.
namespace CaptureEntries {
const CaptureModule::Entries* table();
}
