// Command-line parsing: options with or without values, positionals, and the command table.
#pragma once

#include "Diagnostics.h"

#include <map>
#include <span>
#include <string>
#include <vector>

namespace Pixmill::Tool
{
struct FOptionSpec
{
    const char* Name;      // "--format"
    const char* ValueName; // "RAW" for an option that takes a value; null for a switch
    const char* Help;      // one line for --help
    // Where the line lists what the companion's tables hold (containers, raw formats): made by
    // this instead of Help, so that the list has one home.
    std::string (*MakeHelp)() = nullptr;
};

struct FParsedArguments
{
    std::vector<std::string> Positionals;
    std::map<std::string, std::string> Values; // by option name, for options with a value
    std::vector<std::string> Switches;         // switches given, by name

    bool Has(const char* Name) const;
    // The value of the option, or Default when it was not given.
    std::string Get(const char* Name, const std::string& Default = std::string()) const;
};

struct FCommand
{
    const char* Name;
    const char* Synopsis;    // "FILE.dds... [--json]"
    const char* Summary;     // one line for the tool's help
    const char* Description; // paragraphs for the command's help
    std::span<const FOptionSpec> Options;
    int MinPositionals;
    int MaxPositionals; // -1: no limit
    EExitCode (*Run)(const FParsedArguments& Arguments);
    // The last positional is the output (IN OUT) unless --output-dir is given; every other
    // positional is an input, which outputs must not replace without --overwrite.
    bool bLastPositionalIsOutput = false;
};

// Options every command takes besides its own.
std::span<const FOptionSpec> CommonOptions();

// Parses Arguments (the words after the command's name) against the command's options and the
// common ones. "--name=value" and "--name value" are the same; "--" ends the options. On a
// mistake returns false and sets OutError (unknown option, missing value, option given twice,
// wrong number of positionals).
bool ParseArguments(const FCommand& Command, std::span<const std::string> Arguments, FParsedArguments& Out,
                    std::string& OutError);

// The command's help text: synopsis, description and options.
std::string FormatCommandHelp(const FCommand& Command);
} // namespace Pixmill::Tool
