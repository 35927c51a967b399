// UTF-16 to UTF-8 conversion for log lines, names, test records and the tools' output.
#pragma once

#include "CoreTypes.h"

#include <string>

namespace Orv::Core
{
// Appends Text (NUL-terminated UTF-16) as UTF-8; unpaired surrogates become U+FFFD and a null
// Text is written as "(null)".
ORV_CORE_API void AppendUtf16AsUtf8(std::string& Out, const char16_t* Text);
ORV_CORE_API std::string Utf16ToUtf8(const char16_t* Text);
} // namespace Orv::Core
