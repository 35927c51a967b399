// Reading an input no further than needed: a regular file (mapped when large), a named pipe, or
// standard input ("-"), each read up to the number of bytes asked for and never beyond it.
#pragma once

#include "CompanionApi.h"
#include "CompanionStatus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pixmill::Companion
{
// One input, used from one thread at a time.
class PIXMILL_COMPANION_API FInputFile
{
public:
    FInputFile() = default;
    ~FInputFile();
    FInputFile(const FInputFile&) = delete;
    FInputFile& operator=(const FInputFile&) = delete;

    // Opens Path, or standard input for "-". Directories, block devices and sockets are refused
    // (Unsupported: "is a directory", "is a block device", "is a socket"). Opening a named pipe
    // does not wait for its writer; the first Read does. Otherwise fails with CannotRead and the
    // system's reason ("No such file or directory").
    bool Open(const std::string& Path, FStatus& Status);

    // Makes the first NumBytes of the input available at Data(), or all of it when it is shorter
    // (Size() then says how many there are). A stream is read up to NumBytes and no further, so
    // what follows stays in the pipe; a regular file is mapped when that is cheaper than a copy.
    // Asking for fewer bytes than before keeps what was read. A stream that sends nothing for
    // the read timeout (SetReadTimeout) fails with TimedOut ("nothing arrived on the pipe within
    // 0.2 s"); a failing read with CannotRead. Memory grows with what arrives, not with NumBytes.
    bool Read(uint64_t NumBytes, FStatus& Status);

    const uint8_t* Data() const { return Bytes; }
    // The same bytes, writable: changes stay in this process (a private mapping or a buffer).
    uint8_t* MutableData() { return Bytes; }
    uint64_t Size() const { return NumAvailable; }
    // True when Read found the end of the input (a regular file's size, a pipe's end of file).
    bool ReachedEnd() const { return bReachedEnd; }
    // The size of a regular file; UINT64_MAX for a stream.
    uint64_t FileSize() const { return KnownSize; }
    bool IsStream() const { return bStream; }
    bool IsMapped() const { return Mapping != nullptr; }
    const std::string& GetPath() const { return Path; }

    // Gives the bytes back (unmaps, frees, closes).
    void Release();

private:
    bool ReadStream(uint64_t NumBytes, FStatus& Status);
    bool ReadRegular(uint64_t NumBytes, FStatus& Status);

    std::string Path;
    int Fd = -1;
    bool bOwnsFd = false;
    bool bStream = false;
    bool bReachedEnd = false;
    bool bAnnouncedWait = false;
    uint64_t KnownSize = UINT64_MAX;
    uint8_t* Bytes = nullptr;
    uint64_t NumAvailable = 0;
    std::vector<uint8_t> Buffer;
    void* Mapping = nullptr;
    size_t MappingSize = 0;
};

// Process-wide, set before reading: how long a read from a pipe or standard input may wait for
// its first byte, and for every further byte, in milliseconds; negative (the default) waits as
// long as it takes.
PIXMILL_COMPANION_API void SetReadTimeout(int Milliseconds);
PIXMILL_COMPANION_API int GetReadTimeout();

// Process-wide, set before reading: called once per input, with its path ("-" for standard input),
// when a stream has nothing to read yet and standard error is a terminal, so that a person can be
// told why nothing happens. Null (the default) tells no one.
using FReadWaitNotice = void (*)(const std::string& Path);
PIXMILL_COMPANION_API void SetReadWaitNotice(FReadWaitNotice Notice);
} // namespace Pixmill::Companion
