// The one way the companion's texture, comparison and file calls say how they went: a code a
// program can branch on, a message a person can read, and the notes of things that worked but not
// quite as asked. Messages never name a file: the caller knows what it called the input or
// output, and adds that.
#pragma once

#include "CompanionApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pixmill::Companion
{
enum class EStatusCode : uint8_t
{
    Ok,
    CannotRead,   // the system refused to open or read (Message: its reason)
    CannotCreate, // no new file can be made where the output goes (Message: the system's reason)
    CannotWrite,  // writing or putting the output in place failed
    TimedOut,     // a pipe sent nothing within the read timeout
    NotATexture,  // the bytes are not of the container they were taken for
    Damaged,      // the container's own reader refused the bytes
    Truncated,    // fewer bytes than the headers describe
    Unsupported,  // a valid file, or a kind of file, that this call does not take
    OverBudget,   // the work would need more memory than the budget allows
    BadRequest,   // the caller asked for something the container or format cannot do
    Refused,      // the output is a protected file (ProtectedFiles.h)
    Internal,     // a caller's mistake in the order of calls
};

// A short lowercase name of the code ("not-a-texture"), for logs and bindings.
PIXMILL_COMPANION_API const char* StatusCodeName(EStatusCode Code);

struct FStatus
{
    EStatusCode Code = EStatusCode::Ok;
    std::string Message;
    // In the order they arose; a caller shows them before Message.
    std::vector<std::string> Notes;

    bool IsOk() const { return Code == EStatusCode::Ok; }
    // Records the first failure (a later one keeps the first's code and message); returns false.
    bool Fail(EStatusCode InCode, std::string InMessage)
    {
        if (Code == EStatusCode::Ok)
        {
            Code = InCode;
            Message = std::move(InMessage);
        }
        return false;
    }
    void Note(std::string Text) { Notes.push_back(std::move(Text)); }
};
} // namespace Pixmill::Companion
