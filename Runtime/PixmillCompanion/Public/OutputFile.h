// Writing one output so that no one sees half of it: a regular file (or none yet) is replaced
// whole and atomically, keeping the replaced file's mode, owner and group; a pipe, a character
// device or standard output ("-") is a stream, written once, in order.
#pragma once

#include "ByteSink.h"
#include "CompanionApi.h"
#include "CompanionStatus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pixmill::Companion
{
// One output, used from one thread at a time; different outputs may be written from different
// threads at once.
class PIXMILL_COMPANION_API FOutputFile final : public FByteSink
{
public:
    FOutputFile() = default;
    // An output not finished is abandoned: the temporary disappears and the target stays as it was.
    ~FOutputFile() override;
    FOutputFile(const FOutputFile&) = delete;
    FOutputFile& operator=(const FOutputFile&) = delete;

    // Prepares to write TotalSize bytes (UINT64_MAX when not known beforehand) to Path.
    // - "-" is standard output; an existing pipe or character device (through any symlinks) is
    //   opened and written directly. Directories, block devices and sockets are refused
    //   (Unsupported), and so is a protected file (Refused, ProtectedFiles.h).
    // - Otherwise the bytes go to a temporary beside the target (through a symlink, beside the
    //   symlink's final target): an unnamed one (O_TMPFILE) where the file system allows it, else
    //   a hidden name that fits wherever the target's name does. Finish gives it the target's
    //   name. CannotCreate (Message: the system's reason) when no file can be made in
    //   GetDirectory().
    // With a known size on a regular target, the space is reserved first (a full file system
    // fails here with CannotWrite, before any work) and, with bMap, the file is mapped so that
    // Reserve hands out the bytes where they will be stored.
    // Without bMap the bytes always go through write(2): the better way for bytes that already
    // exist in memory, which the kernel copies into new page-cache pages without clearing them
    // first, as it must clear each page of a mapping before anyone writes to it.
    bool Open(const std::string& Path, uint64_t TotalSize, FStatus& Status, bool bMap = true);

    // Room for the next Size bytes of the output, to be filled before the next call: inside the
    // mapped file where possible, else in a buffer that the next Reserve, Write or Finish
    // writes out. Null after a failure (Finish says why).
    uint8_t* Reserve(uint64_t Size) override;
    // Appends Size bytes; false after a failure (Finish says why).
    bool Write(const void* Data, uint64_t Size) override;

    // Writes what is pending, flushes it to disk and puts the file in place. On failure the
    // target is untouched and Status says why (CannotWrite "cannot write: No space left on
    // device", CannotCreate, or CannotWrite "cannot replace: ...").
    bool Finish(FStatus& Status) override;

    bool IsStream() const { return bStream; }
    bool IsMapped() const { return Mapping != nullptr; }
    // The directory the temporary is made in (the target's, symlinks followed).
    const std::string& GetDirectory() const { return Directory; }

private:
    bool FlushPending();
    bool Fail(const std::string& Reason);
    void Abandon();

    std::string TargetPath;    // where the result goes, symlinks followed
    std::string Directory;     // of TargetPath
    std::string TemporaryName; // a named temporary inside Directory, or empty
    int Fd = -1;
    int DirectoryFd = -1;
    bool bStream = false;
    bool bUnnamed = false;
    bool bHaveTarget = false; // TargetPath exists and is replaced
    bool bFailed = false;
    std::string FailReason;
    uint64_t Written = 0;
    uint8_t* Mapping = nullptr;
    uint64_t MappingSize = 0;
    std::vector<uint8_t> Pending;
    uint64_t NumPending = 0;
};

// Writes Size bytes to Path as FOutputFile does, through write(2). OutDirectory, when given, gets
// GetDirectory() for a CannotCreate message.
PIXMILL_COMPANION_API bool WriteFileAtomically(const std::string& Path, const void* Data, size_t Size, FStatus& Status,
                                               std::string* OutDirectory = nullptr);

// Process-wide, once, from the main thread: removes a named temporary still on disk when the
// process is interrupted (SIGINT, SIGTERM, SIGHUP), then lets the signal end the process as
// usual. Unnamed temporaries vanish by themselves. A mapped input truncated by someone else while
// it is read (SIGBUS) writes ShrunkInputMessage (a static string) to standard error and ends the
// process with status 1. Replaces the program's own handlers of those signals.
PIXMILL_COMPANION_API void InstallInterruptCleanup(const char* ShrunkInputMessage);

// The longest temporary name for an output named Base in a directory whose names may be
// NameMax bytes long: "." Base ".pixmill-XXXXXX", with Base shortened when that would not fit.
PIXMILL_COMPANION_API std::string TemporaryNameTemplate(const std::string& Base, size_t NameMax);
} // namespace Pixmill::Companion
