// Reading an input no further than needed: a regular file (mapped when large), a named pipe, or
// standard input ("-"), each read up to the number of bytes asked for and never beyond it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pixmill::Tool
{
class FInputFile
{
public:
    FInputFile() = default;
    ~FInputFile();
    FInputFile(const FInputFile&) = delete;
    FInputFile& operator=(const FInputFile&) = delete;

    // Opens Path, or standard input for "-". Directories, block devices and sockets are refused.
    // Opening a named pipe does not wait for its writer; the first Read does. On failure returns
    // false with a short reason ("No such file or directory", "is a directory").
    bool Open(const std::string& Path, std::string& OutReason);

    // Makes the first NumBytes of the input available at Data(), or all of it when it is shorter
    // (Size() then says how many there are). A stream is read up to NumBytes and no further, so
    // what follows stays in the pipe; a regular file is mapped when that is cheaper than a copy.
    // Asking for fewer bytes than before keeps what was read. A stream that sends nothing for
    // the read timeout (SetReadTimeout) fails with a reason that says so.
    bool Read(uint64_t NumBytes, std::string& OutReason);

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

private:
    bool ReadStream(uint64_t NumBytes, std::string& OutReason);
    bool ReadRegular(uint64_t NumBytes, std::string& OutReason);

public:
    // Gives the bytes back (unmaps, frees, closes).
    void Release();

private:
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

// How long a read from a pipe or standard input may wait for its first byte, and for every
// further byte, in milliseconds; negative (the default) waits as long as it takes.
void SetReadTimeout(int Milliseconds);
int GetReadTimeout();
} // namespace Pixmill::Tool
