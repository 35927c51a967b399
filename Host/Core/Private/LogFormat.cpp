// A small printf for UTF-16 formats, producing UTF-8.
#include "LogFormat.h"

#include "CoreTypes.h"
#include "StringConversion.h"

#include <cstdio>

namespace Orv::Core::Private
{
// Walks the format once, copying plain text as UTF-8 and replacing each conversion with the next
// argument from Args. Argument types are taken from the format alone, so a conversion that does
// not match what was passed is undefined behaviour. A null format gives an empty string. The
// caller keeps ownership of Args and still has to call va_end.
std::string FormatUtf16Printf(const char16_t* Format, va_list Args)
{
    std::string Out;
    if (Format == nullptr)
    {
        return Out;
    }
    // Holds any 64-bit integer: -9223372036854775808 takes 20 characters plus the terminator.
    char Buffer[64];
    for (const char16_t* Cursor = Format; *Cursor != 0; ++Cursor)
    {
        if (*Cursor != u'%')
        {
            const char16_t Single[2] = {*Cursor, 0};
            if (*Cursor < 0x80)
            {
                Out += static_cast<char>(*Cursor);
            }
            else if (*Cursor >= 0xD800 && *Cursor <= 0xDBFF && Cursor[1] != 0)
            {
                // A surrogate pair is one character, so both halves are converted together; the
                // extra increment keeps the second half from being converted again.
                const char16_t Pair[3] = {Cursor[0], Cursor[1], 0};
                AppendUtf16AsUtf8(Out, Pair);
                ++Cursor;
            }
            else
            {
                AppendUtf16AsUtf8(Out, Single);
            }
            continue;
        }
        const char16_t* Spec = Cursor + 1;
        int LongCount = 0;
        // One l already selects the 64-bit read, so %ld and %lld behave alike.
        while (*Spec == u'l')
        {
            ++LongCount;
            ++Spec;
        }
        switch (*Spec)
        {
        case u'%':
            Out += '%';
            break;
        case u's':
            AppendUtf16AsUtf8(Out, va_arg(Args, const char16_t*));
            break;
        case u'd':
        case u'i':
            if (LongCount >= 1)
            {
                std::snprintf(Buffer, sizeof(Buffer), "%lld", va_arg(Args, long long));
            }
            else
            {
                std::snprintf(Buffer, sizeof(Buffer), "%d", va_arg(Args, int));
            }
            Out += Buffer;
            break;
        case u'u':
            if (LongCount >= 1)
            {
                std::snprintf(Buffer, sizeof(Buffer), "%llu", va_arg(Args, unsigned long long));
            }
            else
            {
                std::snprintf(Buffer, sizeof(Buffer), "%u", va_arg(Args, unsigned int));
            }
            Out += Buffer;
            break;
        case u'x':
        case u'X':
            if (LongCount >= 1)
            {
                std::snprintf(Buffer, sizeof(Buffer), *Spec == u'x' ? "%llx" : "%llX",
                              va_arg(Args, unsigned long long));
            }
            else
            {
                std::snprintf(Buffer, sizeof(Buffer), *Spec == u'x' ? "%x" : "%X", va_arg(Args, unsigned int));
            }
            Out += Buffer;
            break;
        case u'f':
            std::snprintf(Buffer, sizeof(Buffer), "%f", va_arg(Args, double));
            Out += Buffer;
            break;
        // The text ended inside a conversion. Return here, because moving Cursor onto the
        // terminator would let the loop's increment step past it.
        case 0:
            Out += '%';
            return Out;
        default:
            // Unknown conversion: keep the text so that nothing is silently lost.
            Out += '%';
            // The loop's increment lands on Spec, so %5d is copied as %5d and no argument is
            // consumed.
            Cursor = Spec - 1;
            continue;
        }
        Cursor = Spec;
    }
    return Out;
}
} // namespace Orv::Core::Private
