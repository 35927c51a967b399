// JSON text generation with escaping and stable number formatting.
#include "Json.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace Pixmill::Tool
{
std::string FJsonWriter::Quote(std::string_view Value)
{
    std::string Out = "\"";
    for (const char Character : Value)
    {
        const unsigned char Byte = static_cast<unsigned char>(Character);
        switch (Character)
        {
        case '"':
            Out += "\\\"";
            break;
        case '\\':
            Out += "\\\\";
            break;
        case '\n':
            Out += "\\n";
            break;
        case '\r':
            Out += "\\r";
            break;
        case '\t':
            Out += "\\t";
            break;
        case '\b':
            Out += "\\b";
            break;
        case '\f':
            Out += "\\f";
            break;
        default:
            if (Byte < 0x20)
            {
                char Escape[8];
                std::snprintf(Escape, sizeof(Escape), "\\u%04x", Byte);
                Out += Escape;
            }
            else
            {
                // UTF-8 passes through; file names that are not UTF-8 stay byte-exact.
                Out += Character;
            }
        }
    }
    Out += '"';
    return Out;
}

void FJsonWriter::NewLine()
{
    Text += '\n';
    Text.append(HasValue.size() * 2, ' ');
}

void FJsonWriter::BeforeValue()
{
    if (bAfterKey)
    {
        bAfterKey = false;
        return;
    }
    if (!HasValue.empty())
    {
        if (HasValue.back())
        {
            Text += ',';
        }
        HasValue.back() = true;
        NewLine();
    }
}

FJsonWriter& FJsonWriter::Key(std::string_view Name)
{
    BeforeValue();
    Text += Quote(Name);
    Text += ": ";
    bAfterKey = true;
    return *this;
}

void FJsonWriter::BeginObject()
{
    BeforeValue();
    Text += '{';
    HasValue.push_back(false);
}

void FJsonWriter::BeginArray()
{
    BeforeValue();
    Text += '[';
    HasValue.push_back(false);
}

void FJsonWriter::Close(char Bracket)
{
    const bool bHadValue = HasValue.back();
    HasValue.pop_back();
    if (bHadValue)
    {
        NewLine();
    }
    Text += Bracket;
    if (HasValue.empty())
    {
        Text += '\n';
    }
}

void FJsonWriter::EndObject()
{
    Close('}');
}

void FJsonWriter::EndArray()
{
    Close(']');
}

void FJsonWriter::String(std::string_view Value)
{
    BeforeValue();
    Text += Quote(Value);
}

void FJsonWriter::Integer(int64_t Value)
{
    BeforeValue();
    Text += std::to_string(Value);
}

void FJsonWriter::Unsigned(uint64_t Value)
{
    BeforeValue();
    Text += std::to_string(Value);
}

void FJsonWriter::Float(double Value)
{
    // JSON numbers have no NaN and no infinity. A NaN is null; an infinity is a number beyond
    // any double, which the grammar allows and parsers read as infinity (or the largest double).
    if (std::isnan(Value))
    {
        Null();
        return;
    }
    if (std::isinf(Value))
    {
        BeforeValue();
        Text += Value > 0 ? "1e999" : "-1e999";
        return;
    }
    BeforeValue();
    // Nine significant digits give back the same single-precision value when read.
    char Buffer[32];
    std::snprintf(Buffer, sizeof(Buffer), "%.9g", Value);
    Text += Buffer;
}

void FJsonWriter::Bool(bool Value)
{
    BeforeValue();
    Text += Value ? "true" : "false";
}

void FJsonWriter::Null()
{
    BeforeValue();
    Text += "null";
}
} // namespace Pixmill::Tool
