// UTF-16 to UTF-8 conversion for log lines, names and test records.
#pragma once

#include <string>

namespace Orv::Core::Private
{
// Appends Text (NUL-terminated UTF-16) as UTF-8; unpaired surrogates become U+FFFD.
void AppendUtf16AsUtf8(std::string& Out, const char16_t* Text);
std::string Utf16ToUtf8(const char16_t* Text);
} // namespace Orv::Core::Private
