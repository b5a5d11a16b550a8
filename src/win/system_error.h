// The system's own French text for a Win32 error code.
#pragma once

#include <string>

std::string SystemErrorText(unsigned long errorCode);
