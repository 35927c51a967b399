// The argument parser and the help layout shared by every command.
#include "CommandLine.h"

#include <algorithm>
#include <cstring>

namespace Pixmill::Tool
{
namespace
{
// Turns the words after a command's name into switches, option values and positionals, and lays
// out the help from the same option tables. ParseArguments looks up each dashed word with
// FindOption and files it under the table's spelling of the name, which is the spelling
// FParsedArguments::Has and Get must be asked for. It stops at the first mistake and leaves
// reporting the message to its caller. FormatCommandHelp reads the same tables, so an entry added
// to this one is both accepted and listed for every command.
constexpr FOptionSpec GCommonOptions[] = {
    {"--help", nullptr, "show this help and exit"},
    {"--verbose", nullptr, "show the library's own messages as they occur"},
    {"--quiet", nullptr, "print no notes and no progress, only errors (and the results asked for)"},
    {"--max-memory", "SIZE",
     "refuse work estimated to need more memory (512M, 2G, 1.5GiB; default: half of what is free)"},
    {"--overwrite", nullptr, "let an output replace an input of the same command (a file converted onto itself)"},
    {"--timeout", "SECONDS", "give up on a pipe or standard input that sends nothing for SECONDS (0.5, 10)"},
    {"--lenient", nullptr, "read DDS files as writers in the wild make them: repair known faults, a note for each"},
    {"--input-gamma", "G",
     "sRGB or Linear: how to take 8-bit colour whose file does not record it (legacy DDS headers)"},
};

// The command's own table comes first, so an entry there hides a common option of the same name.
// Names must match exactly, with no abbreviations; null means that neither table has it.
const FOptionSpec* FindOption(const FCommand& Command, const std::string& Name)
{
    for (std::span<const FOptionSpec> Options : {Command.Options, std::span<const FOptionSpec>(GCommonOptions)})
    {
        for (const FOptionSpec& Option : Options)
        {
            if (Name == Option.Name)
            {
                return &Option;
            }
        }
    }
    return nullptr;
}

void AppendOptionLines(std::string& Text, std::span<const FOptionSpec> Options)
{
    for (const FOptionSpec& Option : Options)
    {
        std::string Left = std::string("  ") + Option.Name;
        if (Option.ValueName != nullptr)
        {
            Left += std::string(" ") + Option.ValueName;
        }
        // Help starts at column 26 where it can: "  --timeout SECONDS" is 19 characters, so it is
        // padded by 7. A left part longer than 24 pushes its help to the right and keeps two
        // spaces between them.
        Left.resize(std::max<size_t>(Left.size() + 2, 26), ' ');
        Text += Left + (Option.MakeHelp != nullptr ? Option.MakeHelp() : std::string(Option.Help)) + "\n";
    }
}
// "all" or a decimal number: what an optional value ("[all|N]") can be.
bool IsOptionalValueWord(const std::string& Word)
{
    // The empty word needs its own test, because find_first_not_of returns npos for it too and it
    // would pass as a number.
    return Word == "all" || (!Word.empty() && Word.find_first_not_of("0123456789") == std::string::npos);
}

} // namespace

// An option whose optional value was left out still counts as given, because its key is in Values
// with an empty string.
bool FParsedArguments::Has(const char* Name) const
{
    return Values.count(Name) != 0 || std::find(Switches.begin(), Switches.end(), Name) != Switches.end();
}

// Default stands in only for an absent key: an option given without its optional value yields "",
// not Default.
std::string FParsedArguments::Get(const char* Name, const std::string& Default) const
{
    const auto Found = Values.find(Name);
    return Found == Values.end() ? Default : Found->second;
}

std::span<const FOptionSpec> CommonOptions()
{
    return GCommonOptions;
}

bool ParseArguments(const FCommand& Command, std::span<const std::string> Arguments, FParsedArguments& Out,
                    std::string& OutError)
{
    // The test for repeated options reads Out, so leftovers from an earlier parse would be
    // reported as given twice.
    Out = FParsedArguments();
    bool bOptionsEnded = false;
    for (size_t Index = 0; Index < Arguments.size(); ++Index)
    {
        const std::string& Word = Arguments[Index];
        if (bOptionsEnded || Word.size() < 2 || Word[0] != '-')
        {
            Out.Positionals.push_back(Word); // "-" alone is a positional as well
            continue;
        }
        if (Word == "--")
        {
            bOptionsEnded = true;
            continue;
        }
        std::string Name = Word;
        std::string Value;
        bool bInlineValue = false;
        const size_t Equals = Word.find('=');
        // Only the first '=' splits the word: "--name=a=b" gives the value "a=b", and "--name="
        // gives an empty inline value.
        if (Word.compare(0, 2, "--") == 0 && Equals != std::string::npos)
        {
            Name = Word.substr(0, Equals);
            Value = Word.substr(Equals + 1);
            bInlineValue = true;
        }
        // The tables hold only the long name, so the short one is replaced before the lookup.
        if (Name == "-h")
        {
            Name = "--help";
        }
        const FOptionSpec* Option = FindOption(Command, Name);
        if (Option == nullptr)
        {
            OutError = "unknown option '" + Name + "'";
            return false;
        }
        // Both forms are caught, so "--size=8x8 --size 4x4" fails instead of letting the last one
        // win.
        if (Out.Has(Option->Name))
        {
            OutError = "option '" + Name + "' given twice";
            return false;
        }
        if (Option->ValueName == nullptr)
        {
            if (bInlineValue)
            {
                OutError = "option '" + Name + "' takes no value";
                return false;
            }
            Out.Switches.push_back(Option->Name);
            continue;
        }
        // A value in brackets ("[all|N]") may be left out: the next word is taken only when it
        // is one ("all" or digits), so that "--mips IN OUT" leaves the operands alone.
        const bool bOptional = Option->ValueName[0] == '[';
        // An inline value skips this test and is stored unchecked, so the command has to validate
        // it.
        if (!bInlineValue && bOptional && (Index + 1 >= Arguments.size() || !IsOptionalValueWord(Arguments[Index + 1])))
        {
            Out.Values[Option->Name] = "";
            continue;
        }
        if (!bInlineValue)
        {
            if (Index + 1 >= Arguments.size())
            {
                OutError = "option '" + Name + "' needs a value (" + Option->ValueName + ")";
                return false;
            }
            // The next word is taken even if it starts with '-'. Advancing Index keeps the loop
            // from reading it again as an option or operand.
            Value = Arguments[++Index];
        }
        Out.Values[Option->Name] = Value;
    }

    // This runs after the loop, so an unknown option beside --help is still an error.
    if (Out.Has("--help"))
    {
        return true; // help needs no positionals
    }
    const int NumPositionals = static_cast<int>(Out.Positionals.size());
    if (NumPositionals < Command.MinPositionals)
    {
        OutError = NumPositionals == 0 ? "missing file operand"
                                       : "missing file operand after '" + Out.Positionals.back() + "'";
        return false;
    }
    // With a maximum of 2 and operands a, b and c, Positionals[2] names c, the first one too many.
    // The test for a negative maximum must come before the cast.
    if (Command.MaxPositionals >= 0 && NumPositionals > Command.MaxPositionals)
    {
        OutError = "unexpected operand '" + Out.Positionals[static_cast<size_t>(Command.MaxPositionals)] + "'";
        return false;
    }
    return true;
}

std::string FormatCommandHelp(const FCommand& Command)
{
    std::string Text = std::string("Usage: pixmill ") + Command.Name + " " + Command.Synopsis + "\n\n";
    Text += Command.Description;
    if (Command.bLastPositionalIsOutput)
    {
        Text += "\nOutputs: a regular file is replaced whole, keeping its mode, owner and group; a\n"
                "symlink is followed and its target replaced; a hard link is broken by the replace (the\n"
                "file's other names keep the old contents). A pipe, a device or '-' (standard output) is\n"
                "written directly. An input of the same command is replaced only with --overwrite.\n";
    }
    Text += "\nOptions:\n";
    AppendOptionLines(Text, Command.Options);
    AppendOptionLines(Text, GCommonOptions);
    // A command with exit statuses of its own (compare's are cmp's) describes them itself.
    if (std::strstr(Command.Description, "Exit status") == nullptr)
    {
        // The search is for the exact words "Exit status"; a description that words it differently
        // gets this paragraph as well.
        Text += "\nExit status: 0 on success, 1 when an input or a value is wrong, 2 on a usage mistake.\n";
    }
    return Text;
}
} // namespace Pixmill::Tool
