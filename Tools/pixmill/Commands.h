// The commands of the tool, and what several of them share: input/output pairing, the output
// format options, and number parsing.
#pragma once

#include "CommandLine.h"
#include "Texture.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Pixmill::Tool
{
class FJsonWriter;

const FCommand& InfoCommand();
const FCommand& ConvertCommand();
const FCommand& ResizeCommand();
const FCommand& StatsCommand();
const FCommand& PreviewCommand();
const FCommand& CompareCommand();
const FCommand& AssembleCommand();

// One input and the output made from it.
struct FInputOutput
{
    std::string Input;
    std::string Output;
};

// "IN OUT", or "IN... --output-dir DIR" (each output named after its input inside DIR). Returns
// EExitCode::Success, or the code of the problem it reported.
EExitCode PairInputsWithOutputs(const char* Command, const FParsedArguments& Arguments,
                                std::vector<FInputOutput>& OutPairs);

// Describes one file: appends a JSON object to Json when it is given, else sets OutText.
// Returns false after reporting a problem.
using FDescribeFile = std::function<bool(const std::string& Path, FJsonWriter* Json, std::string& OutText)>;

// Describes every positional file, with progress, and prints the results: text blocks apart by
// a blank line, or with --json one object (an array of them for several files). A file that
// fails does not stop the others; the status is then 1.
EExitCode DescribeEveryFile(const FParsedArguments& Arguments, const char* Verb, const FDescribeFile& Describe);

// Makes each output from its input, with progress; the status is 1 when any fails.
EExitCode MakeEveryOutput(const std::vector<FInputOutput>& Pairs, const char* Verb,
                          const std::function<bool(const FInputOutput& Pair)>& Make);

// --format, --gamma and --header as given (unset when not given).
using FOutputRequest = Pixmill::Companion::FTextureRequest;
using Pixmill::Companion::FMipImageSource;

// --gamma's help where the output is a DDS file: only BGRA8 has an sRGB form there (G8 is
// R8_UNORM, which has none), and Pow22 has no form at all.
inline constexpr const char* GammaHelpForDDS = "gamma space of the output: Linear, sRGB or Pow22 (the last two BGRA8 "
                                               "only; Pow22 is written as sRGB)";

// The raw formats a DDS file can store, for messages: all but BGRE8.
std::string ListWritableRawFormatNames();

// Reports an unknown name and returns false.
bool ParseOutputRequest(const char* Command, const FParsedArguments& Arguments, FOutputRequest& OutRequest);

// The raw format, gamma space and DXGI format of the output made from a source: the companion's
// choice (Texture.h), which writing makes with its notes.
using FOutputChoice = Pixmill::Companion::FTextureFormat;
inline FOutputChoice ResolveOutputChoice(const FOutputRequest& Request, const FMipImageSource& Source)
{
    return Pixmill::Companion::ResolveTextureFormat(Request, Source);
}

// A decimal number from 0 to Max, nothing else.
bool ParseNumber(const std::string& Text, uint32_t Max, uint32_t& OutValue);

// Writes Text to standard output.
void PrintText(const std::string& Text);
} // namespace Pixmill::Tool
