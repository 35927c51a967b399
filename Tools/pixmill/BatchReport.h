// convert --report FILE: one JSON object a line per input, in the order the inputs finish:
// {"input": ..., "output": ..., "status": "ok" or "failed", "seconds": ..., "error": ...}, "error"
// being the reason of the input's problem (null on success).
#pragma once

#include "Commands.h"

#include <functional>
#include <mutex>
#include <string>

namespace Pixmill::Tool
{
// The file the input being made on this thread is written to, once chosen (the pair's output
// with the container's extension, say); the report names it instead of the pair's output.
void NoteReportedOutput(const std::string& Path);

class FBatchReport
{
public:
    // Runs Make on Pair and records how it went; from any lane.
    bool Time(const FInputOutput& Pair, const std::function<bool(const FInputOutput& Pair)>& Make);
    // Writes the lines to Path; reports (naming Path) and returns false when it cannot.
    bool Write(const std::string& Path) const;

private:
    std::mutex Mutex;
    std::string Text;
};
} // namespace Pixmill::Tool
