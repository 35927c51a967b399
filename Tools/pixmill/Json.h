// A small streaming JSON writer for the --json output: objects, arrays, strings, numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Pixmill::Tool
{
// Builds indented JSON text. Keys and values are written in call order; the writer inserts the
// commas and indentation. Non-finite floats, which JSON numbers cannot carry, are written so
// that every parser still reads the text: NaN as null, infinities as 1e999 and -1e999.
class FJsonWriter
{
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();

    // Names the next value inside an object.
    FJsonWriter& Key(std::string_view Name);

    void String(std::string_view Value);
    void Integer(int64_t Value);
    void Unsigned(uint64_t Value);
    void Float(double Value);
    void Bool(bool Value);
    void Null();

    // The text so far, with a final newline once the outermost value is closed.
    const std::string& GetText() const { return Text; }

    // A JSON string literal, quotes included.
    static std::string Quote(std::string_view Value);

private:
    void BeforeValue();
    void Close(char Bracket);
    void NewLine();

    std::string Text;
    // One entry per open object or array: whether it holds a value yet.
    std::vector<bool> HasValue;
    bool bAfterKey = false;
};
} // namespace Pixmill::Tool
