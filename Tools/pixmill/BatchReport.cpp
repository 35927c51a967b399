// The lines of convert --report, timed per input on the lane that converts it.
#include "BatchReport.h"

#include "Json.h"

#include <chrono>
#include <cstdio>

namespace Pixmill::Tool
{
namespace
{
// One per thread, so lanes do not overwrite each other's output name.
thread_local std::string GReportedOutput;
} // namespace

void NoteReportedOutput(const std::string& Path)
{
    GReportedOutput = Path;
}

bool FBatchReport::Time(const FInputOutput& Pair, const std::function<bool(const FInputOutput& Pair)>& Make)
{
    // The result is dropped so that a problem left by earlier work on this lane is not reported
    // for this input.
    TakeLastProblem();
    // Stands unless Make calls NoteReportedOutput with another path.
    GReportedOutput = Pair.Output;
    const auto Start = std::chrono::steady_clock::now();
    const bool bOk = Make(Pair);
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    const std::string Problem = TakeLastProblem();
    char SecondsText[32];
    std::snprintf(SecondsText, sizeof(SecondsText), "%.3f", Seconds);
    const std::string Line = "{\"input\": " + FJsonWriter::Quote(Pair.Input) +
                             ", \"output\": " + FJsonWriter::Quote(GReportedOutput) + ", \"status\": \"" +
                             (bOk ? "ok" : "failed") + "\", \"seconds\": " + SecondsText +
                             ", \"error\": " + (bOk ? std::string("null") : FJsonWriter::Quote(Problem)) + "}\n";
    // The line is built before locking, so lanes queue only for the append and lines never mix.
    std::lock_guard Lock(Mutex);
    Text += Line;
    return bOk;
}

// Reads Text without the mutex, so call it only after the lanes have ended.
bool FBatchReport::Write(const std::string& Path) const
{
    std::FILE* File = std::fopen(Path.c_str(), "w");
    bool bWritten = File != nullptr && std::fwrite(Text.data(), 1, Text.size(), File) == Text.size();
    if (File != nullptr)
    {
        // fclose stands first so that it runs even after a short write; buffered bytes may fail
        // only here.
        bWritten = std::fclose(File) == 0 && bWritten;
    }
    if (!bWritten)
    {
        ReportProblem(Path, "cannot write the report");
    }
    return bWritten;
}
} // namespace Pixmill::Tool
