// Escaping of control characters and malformed UTF-8 in what the tool prints.
#include "TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace Pixmill::Tool
{
namespace
{
// The length of the well-formed UTF-8 sequence at the start of Text (1 to 4), or 0: overlong forms,
// surrogates and code points past U+10FFFF are malformed.
size_t SequenceLength(std::string_view Text)
{
    const auto Byte = [&Text](size_t Index) { return static_cast<uint8_t>(Text[Index]); };
    const uint8_t Lead = Byte(0);
    if (Lead < 0x80)
    {
        return 1;
    }
    size_t Length = 0;
    uint8_t Low = 0x80, High = 0xBF; // the range of the second byte
    if (Lead >= 0xC2 && Lead <= 0xDF)
    {
        Length = 2;
    }
    else if (Lead >= 0xE0 && Lead <= 0xEF)
    {
        Length = 3;
        Low = Lead == 0xE0 ? 0xA0 : 0x80;
        High = Lead == 0xED ? 0x9F : 0xBF;
    }
    else if (Lead >= 0xF0 && Lead <= 0xF4)
    {
        Length = 4;
        Low = Lead == 0xF0 ? 0x90 : 0x80;
        High = Lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (Length == 0 || Text.size() < Length || Byte(1) < Low || Byte(1) > High)
    {
        return 0;
    }
    for (size_t Index = 2; Index < Length; ++Index)
    {
        if (Byte(Index) < 0x80 || Byte(Index) > 0xBF)
        {
            return 0;
        }
    }
    return Length;
}

void AppendEscaped(std::string& Out, uint8_t Byte)
{
    char Escape[5];
    std::snprintf(Escape, sizeof(Escape), "\\x%02x", Byte);
    Out += Escape;
}
} // namespace

std::string EscapeForTerminal(std::string_view Text)
{
    std::string Out;
    Out.reserve(Text.size());
    while (!Text.empty())
    {
        const size_t Length = SequenceLength(Text);
        const uint8_t Lead = static_cast<uint8_t>(Text[0]);
        // C1 controls are U+0080 to U+009F, C2 80 to C2 9F in UTF-8.
        const bool bControl =
            Lead < 0x20 || Lead == 0x7F || (Length == 2 && Lead == 0xC2 && static_cast<uint8_t>(Text[1]) < 0xA0);
        if (Length == 0 || bControl)
        {
            for (size_t Index = 0; Index < (Length == 0 ? 1 : Length); ++Index)
            {
                AppendEscaped(Out, static_cast<uint8_t>(Text[Index]));
            }
            Text.remove_prefix(Length == 0 ? 1 : Length);
            continue;
        }
        Out.append(Text.substr(0, Length));
        Text.remove_prefix(Length);
    }
    return Out;
}
} // namespace Pixmill::Tool
