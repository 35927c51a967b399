// The printf subset that log lines and check messages use, on UTF-16 formats.
#pragma once

#include <cstdarg>
#include <string>

namespace Orv::Core::Private
{
// %s takes UTF-16 text (char16_t*), %d/%i and %u 32-bit integers, %lld/%lli and %llu 64-bit ones,
// %x/%X and %llx hexadecimal, %f a double, %% a percent sign. Anything else is copied as it stands.
std::string FormatUtf16Printf(const char16_t* Format, va_list Args);
} // namespace Orv::Core::Private
