// Bounded reading: pread or a private read-only mapping for regular files, poll and read for
// pipes and standard input.
#include "InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pixmill::Companion
{
namespace
{
int GReadTimeoutMilliseconds = -1;
FReadWaitNotice GReadWaitNotice = nullptr;

// Below this a copy costs less than setting up and tearing down a mapping.
constexpr uint64_t MinimumMappedSize = 1u << 20;

// Stream buffers grow by doubling from here, so that a header that claims far more than the
// pipe holds costs no more memory than the pipe's bytes.
constexpr uint64_t FirstStreamChunk = 1u << 16;

std::string WaitReason(const std::string& Path, int Milliseconds)
{
    const std::string What = Path == "-" ? "standard input" : "the pipe";
    return "nothing arrived on " + What + " within " + std::to_string(Milliseconds / 1000) + "." +
           std::to_string(Milliseconds % 1000 / 100) + " s";
}
} // namespace

void SetReadTimeout(int Milliseconds)
{
    GReadTimeoutMilliseconds = Milliseconds;
}

int GetReadTimeout()
{
    return GReadTimeoutMilliseconds;
}

void SetReadWaitNotice(FReadWaitNotice Notice)
{
    GReadWaitNotice = Notice;
}

FInputFile::~FInputFile()
{
    Release();
}

void FInputFile::Release()
{
    if (Mapping != nullptr)
    {
        munmap(Mapping, MappingSize);
        Mapping = nullptr;
    }
    if (bOwnsFd && Fd >= 0)
    {
        close(Fd);
    }
    Fd = -1;
}

bool FInputFile::Open(const std::string& InPath, FStatus& OutStatus)
{
    Release();
    Path = InPath;
    if (Path.empty())
    {
        return OutStatus.Fail(EStatusCode::Unsupported, "an empty name names no file");
    }
    if (Path == "-")
    {
        Fd = STDIN_FILENO;
        bOwnsFd = false;
    }
    else
    {
        // Non-blocking, so that a named pipe without a writer does not hold up the open itself;
        // the reads wait in poll, where a timeout and a message are possible.
        Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (Fd < 0)
        {
            return OutStatus.Fail(EStatusCode::CannotRead, std::strerror(errno));
        }
        bOwnsFd = true;
    }
    struct stat Status = {};
    if (fstat(Fd, &Status) != 0)
    {
        Release();
        return OutStatus.Fail(EStatusCode::CannotRead, std::strerror(errno));
    }
    if (S_ISDIR(Status.st_mode) || S_ISBLK(Status.st_mode) || S_ISSOCK(Status.st_mode))
    {
        const char* What = S_ISDIR(Status.st_mode)   ? "is a directory"
                           : S_ISBLK(Status.st_mode) ? "is a block device"
                                                     : "is a socket";
        Release();
        return OutStatus.Fail(EStatusCode::Unsupported, What);
    }
    bStream = !S_ISREG(Status.st_mode);
    KnownSize = bStream ? UINT64_MAX : static_cast<uint64_t>(Status.st_size);
    if (!bStream && bOwnsFd)
    {
        fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    }
    return true;
}

bool FInputFile::Read(uint64_t NumBytes, FStatus& Status)
{
    if (NumBytes <= NumAvailable || (bReachedEnd && !bStream && NumAvailable == KnownSize))
    {
        return true;
    }
    return bStream ? ReadStream(NumBytes, Status) : ReadRegular(NumBytes, Status);
}

bool FInputFile::ReadRegular(uint64_t NumBytes, FStatus& Status)
{
    const uint64_t Wanted = std::min(NumBytes, KnownSize);
    if (Wanted >= MinimumMappedSize)
    {
        // Populated read-only, then made writable: a private mapping's pages are copied only
        // where something writes (the in-place channel-order fixes), and populating a writable
        // private mapping would copy every page at once.
        void* NewMapping = mmap(nullptr, Wanted, PROT_READ, MAP_PRIVATE | MAP_POPULATE, Fd, 0);
        if (NewMapping != MAP_FAILED && mprotect(NewMapping, Wanted, PROT_READ | PROT_WRITE) != 0)
        {
            munmap(NewMapping, Wanted);
            NewMapping = MAP_FAILED;
        }
        if (NewMapping != MAP_FAILED)
        {
            if (Mapping != nullptr)
            {
                munmap(Mapping, MappingSize);
            }
            Mapping = NewMapping;
            MappingSize = Wanted;
            Buffer = std::vector<uint8_t>();
            Bytes = static_cast<uint8_t*>(Mapping);
            NumAvailable = Wanted;
            bReachedEnd = Wanted == KnownSize;
            madvise(Mapping, MappingSize, MADV_SEQUENTIAL);
            return true;
        }
        // A file system that cannot map falls through to reading.
    }
    Buffer.resize(Wanted);
    uint64_t Done = NumAvailable;
    if (Mapping != nullptr)
    {
        std::memcpy(Buffer.data(), Bytes, NumAvailable);
        munmap(Mapping, MappingSize);
        Mapping = nullptr;
    }
    while (Done < Wanted)
    {
        const ssize_t Count = pread(Fd, Buffer.data() + Done, Wanted - Done, static_cast<off_t>(Done));
        if (Count < 0 && errno == EINTR)
        {
            continue;
        }
        if (Count < 0)
        {
            return Status.Fail(EStatusCode::CannotRead, std::strerror(errno));
        }
        if (Count == 0)
        {
            break; // the file shrank since it was opened
        }
        Done += static_cast<uint64_t>(Count);
    }
    Buffer.resize(Done);
    Bytes = Buffer.data();
    NumAvailable = Done;
    bReachedEnd = Done < NumBytes;
    return true;
}

bool FInputFile::ReadStream(uint64_t NumBytes, FStatus& Status)
{
    while (NumAvailable < NumBytes && !bReachedEnd)
    {
        pollfd Poll = {Fd, POLLIN, 0};
        int Ready = poll(&Poll, 1, 0);
        if (Ready == 0)
        {
            if (!bAnnouncedWait && GReadWaitNotice != nullptr && isatty(STDERR_FILENO) == 1)
            {
                // A person at a terminal should know why nothing happens.
                GReadWaitNotice(Path);
                bAnnouncedWait = true;
            }
            Ready = poll(&Poll, 1, GReadTimeoutMilliseconds);
        }
        if (Ready < 0 && errno == EINTR)
        {
            continue;
        }
        if (Ready < 0)
        {
            return Status.Fail(EStatusCode::CannotRead, std::strerror(errno));
        }
        if (Ready == 0)
        {
            return Status.Fail(EStatusCode::TimedOut, WaitReason(Path, GReadTimeoutMilliseconds));
        }
        if (Buffer.size() == NumAvailable)
        {
            const uint64_t Grown = std::max<uint64_t>(FirstStreamChunk, static_cast<uint64_t>(Buffer.size()) * 2);
            Buffer.resize(std::min(Grown, NumBytes));
        }
        const ssize_t Count = read(Fd, Buffer.data() + NumAvailable, Buffer.size() - NumAvailable);
        if (Count < 0 && (errno == EINTR || errno == EAGAIN))
        {
            continue;
        }
        if (Count < 0)
        {
            return Status.Fail(EStatusCode::CannotRead, std::strerror(errno));
        }
        if (Count == 0)
        {
            bReachedEnd = true;
        }
        NumAvailable += static_cast<uint64_t>(Count);
    }
    Bytes = Buffer.data();
    return true;
}
} // namespace Pixmill::Companion
