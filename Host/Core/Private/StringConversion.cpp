// UTF-16 to UTF-8 conversion.
#include "StringConversion.h"

namespace Orv::Core
{
// Each pass decodes one code point, joining a valid surrogate pair into one value, and writes it
// as one to four bytes chosen by range. What Out already holds is kept, and a null Text adds the
// marker (null) instead of being read.
void AppendUtf16AsUtf8(std::string& Out, const char16_t* Text)
{
    if (Text == nullptr)
    {
        Out += "(null)";
        return;
    }
    for (const char16_t* Cursor = Text; *Cursor != 0; ++Cursor)
    {
        uint32 CodePoint = *Cursor;
        // Reading Cursor[1] stays inside the string: the current unit is not zero, so the next is
        // at worst the terminator, which fails this test.
        if (CodePoint >= 0xD800 && CodePoint <= 0xDBFF && Cursor[1] >= 0xDC00 && Cursor[1] <= 0xDFFF)
        {
            // For example 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (static_cast<uint32>(Cursor[1]) - 0xDC00);
            // Steps over the low surrogate, which would otherwise be decoded again as unpaired.
            ++Cursor;
        }
        else if (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)
        {
            CodePoint = 0xFFFD;
        }
        if (CodePoint < 0x80)
        {
            Out += static_cast<char>(CodePoint);
        }
        else if (CodePoint < 0x800)
        {
            Out += static_cast<char>(0xC0 | (CodePoint >> 6));
            Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
        }
        else if (CodePoint < 0x10000)
        {
            Out += static_cast<char>(0xE0 | (CodePoint >> 12));
            Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
            Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
        }
        else
        {
            Out += static_cast<char>(0xF0 | (CodePoint >> 18));
            Out += static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
            Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
            Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
        }
    }
}

std::string Utf16ToUtf8(const char16_t* Text)
{
    std::string Out;
    AppendUtf16AsUtf8(Out, Text);
    return Out;
}
} // namespace Orv::Core
