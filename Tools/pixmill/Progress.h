// A one-line progress display on standard error for commands over several inputs.
#pragma once

#include <string>

namespace Pixmill::Tool
{
// Shows "[3/10] verb file" on standard error, rewritten in place, while a command works through
// several inputs. It shows nothing for a single input, and nothing when standard error is not a
// terminal, so that logs and pipes never receive carriage returns.
class FProgress
{
public:
    FProgress(int InTotal, const char* InVerb);
    ~FProgress();
    FProgress(const FProgress&) = delete;
    FProgress& operator=(const FProgress&) = delete;

    // Announces that work on input Index (0-based) begins.
    void Begin(int Index, const std::string& Name);
    // Erases the line, so that other output can be written; the next Begin draws it again.
    void Clear();

    bool IsShown() const { return bShown; }

private:
    int Total;
    const char* Verb;
    bool bShown;
    bool bLineDrawn = false;
};

// Erases the progress line drawn by the active FProgress, if any, so that a message starts on a
// clean line; the next Begin draws it again.
void EraseProgressLine();
} // namespace Pixmill::Tool
