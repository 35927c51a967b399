// Running the pixmill executable from a test, with a scratch directory and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PixmillToolTest
{
struct FRunResult
{
    int ExitCode = -1; // the exit status, or 128 + signal number
    std::string Stdout;
    std::string Stderr;
    // The child's peak resident set from wait4. Spawned from this process, the child inherits
    // the test's own high-water mark across exec, so this is an upper bound of the tool's peak.
    long PeakResidentKiB = 0;
};

enum class EStderrKind
{
    Pipe,     // captured into FRunResult::Stderr
    Terminal, // a pseudo-terminal, read into FRunResult::Stderr
};

// Runs pixmill with Arguments (the words after the program name) and waits for it.
FRunResult RunTool(const std::vector<std::string>& Arguments, EStderrKind StderrKind = EStderrKind::Pipe);
// Runs any program.
FRunResult RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                      EStderrKind StderrKind = EStderrKind::Pipe);

std::vector<uint8_t> ReadFileBytes(const std::string& Path);
void WriteFileBytes(const std::string& Path, const std::vector<uint8_t>& Bytes);
bool FileExists(const std::string& Path);
// The names in a directory, "." and ".." left out, sorted.
std::vector<std::string> ListDirectory(const std::string& Path);
// Lines of Text without their line ends.
std::vector<std::string> SplitLines(const std::string& Text);

std::string SamplePath(const char* Name);

// A fresh directory per test, removed with everything in it afterwards.
class FToolTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Scratch(const std::string& Name) const { return ScratchDir + "/" + Name; }
    // Writes Bytes to a scratch file and returns its path.
    std::string WriteScratch(const std::string& Name, const std::vector<uint8_t>& Bytes) const;

    // Writes Bytes to the scratch file "in.dds", runs "pixmill Command in.dds Output Options...",
    // and expects success with nothing on standard output and ExpectedStderr on standard error.
    void RunOnScratchInput(const char* Command, const std::vector<uint8_t>& Bytes, const std::string& Output,
                           const std::vector<std::string>& Options, const std::string& ExpectedStderr = "") const;

    // RunOnScratchInput into the scratch file "out.dds", and the bytes written there.
    std::vector<uint8_t> RunOnScratchDDS(const char* Command, const std::vector<uint8_t>& Bytes,
                                         const std::vector<std::string>& Options) const;

    // Expects exit status 1, nothing on standard output, and exactly one line on standard error:
    // "pixmill: <Subject>: " followed by text containing ReasonPart.
    static void ExpectOneProblemLine(const FRunResult& Result, const std::string& Subject,
                                     const std::string& ReasonPart);

    std::string ScratchDir;
};
} // namespace PixmillToolTest
