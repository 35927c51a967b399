// Progress drawing: a carriage return, the text, and an erase-to-end-of-line escape.
#include "Progress.h"

#include "Diagnostics.h"

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace Pixmill::Tool
{
namespace
{
// The progress drawn at the moment: one command shows one progress line. The lanes of a batch
// draw and erase it from several threads.
FProgress* GActive = nullptr;
std::recursive_mutex GLineMutex;
} // namespace

void EraseProgressLine()
{
    std::lock_guard Lock(GLineMutex);
    if (GActive != nullptr)
    {
        GActive->Clear();
    }
}

FProgress::FProgress(int InTotal, const char* InVerb)
    : Total(InTotal), Verb(InVerb), bShown(InTotal > 1 && !IsQuiet() && isatty(STDERR_FILENO) == 1)
{
}

FProgress::~FProgress()
{
    std::lock_guard Lock(GLineMutex);
    Clear();
    if (GActive == this)
    {
        GActive = nullptr;
    }
}

void FProgress::Begin(int Index, const std::string& Name)
{
    if (!bShown)
    {
        return;
    }
    std::lock_guard Lock(GLineMutex);
    // Flush what the command printed so far, so the line does not land in the middle of it.
    std::fflush(stdout);
    std::fprintf(stderr, "\r[%d/%d] %s %s\x1b[K", Index + 1, Total, Verb, Name.c_str());
    GActive = this;
    std::fflush(stderr);
    bLineDrawn = true;
}

void FProgress::Clear()
{
    std::lock_guard Lock(GLineMutex);
    if (bLineDrawn)
    {
        std::fprintf(stderr, "\r\x1b[K");
        std::fflush(stderr);
        bLineDrawn = false;
    }
}
} // namespace Pixmill::Tool
