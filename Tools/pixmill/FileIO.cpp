// File reading, atomic output writing, and the removal of half-written temporaries on interrupt.
#include "FileIO.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pixmill::Tool
{
namespace
{
// The temporary being written, for the signal handler. One output is written at a time.
char GPendingTemporary[4096];
// Kept apart from the buffer so that the handler reads the path only while it is complete.
std::atomic<bool> GHasPendingTemporary{false};

void SetPendingTemporary(const std::string& Path)
{
    // Strictly less leaves room for the terminator: 4095 characters fit. A longer path is not
    // registered, so the handler will not remove it.
    if (Path.size() < sizeof(GPendingTemporary))
    {
        std::memcpy(GPendingTemporary, Path.c_str(), Path.size() + 1);
        // Set after the copy; the other way round, a signal in between could unlink a half-copied
        // name.
        GHasPendingTemporary.store(true);
    }
}

void ClearPendingTemporary()
{
    GHasPendingTemporary.store(false);
}

extern "C" void RemoveTemporaryAndReraise(int Signal)
{
    // Only async-signal-safe calls here: unlink, signal, raise.
    if (GHasPendingTemporary.load())
    {
        unlink(GPendingTemporary);
    }
    // With the default action restored, the raised signal ends the process as if it had never been
    // caught, so a parent sees the usual signal status. The signal is blocked while its handler
    // runs and is delivered on return.
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
}

std::string DirectoryOf(const std::string& Path)
{
    const size_t Slash = Path.find_last_of('/');
    if (Slash == std::string::npos)
    {
        return ".";
    }
    // A slash at position 0 is the root itself, where the substring would be empty: "/a" gives
    // "/", "dir/a" gives "dir".
    return Slash == 0 ? std::string("/") : Path.substr(0, Slash);
}

// write may take fewer bytes than asked, so the loop advances by what was taken: 100 bytes may go
// out as 60 and then 40.
bool WriteAll(int Fd, const uint8_t* Data, size_t Size)
{
    while (Size > 0)
    {
        const ssize_t Written = write(Fd, Data, Size);
        if (Written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        Data += Written;
        Size -= static_cast<size_t>(Written);
    }
    return true;
}
} // namespace

bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& OutBytes, std::string& OutReason)
{
    OutBytes.clear();
    const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
    {
        OutReason = std::strerror(errno);
        return false;
    }
    struct stat Status = {};
    if (fstat(Fd, &Status) != 0)
    {
        // The text is taken before close, which may change errno.
        OutReason = std::strerror(errno);
        close(Fd);
        return false;
    }
    // Opening a directory for reading succeeds, so it is caught here rather than as a read error.
    if (S_ISDIR(Status.st_mode))
    {
        OutReason = "is a directory";
        close(Fd);
        return false;
    }
    // The size is only a hint (pipes and special files have none); read until the end.
    if (S_ISREG(Status.st_mode) && Status.st_size > 0)
    {
        OutBytes.reserve(static_cast<size_t>(Status.st_size));
    }
    uint8_t Buffer[1 << 16];
    for (;;)
    {
        const ssize_t Count = read(Fd, Buffer, sizeof(Buffer));
        if (Count < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            OutReason = std::strerror(errno);
            close(Fd);
            // OutBytes may hold the part read so far; only a true result means the whole file.
            return false;
        }
        if (Count == 0)
        {
            break;
        }
        OutBytes.insert(OutBytes.end(), Buffer, Buffer + Count);
    }
    close(Fd);
    return true;
}

// Writes a temporary, flushes it and renames it over Path, so a reader finds either the old file
// or the complete new one.
bool WriteFileAtomically(const std::string& Path, const void* Data, size_t Size, std::string& OutReason)
{
    struct stat Target = {};
    if (stat(Path.c_str(), &Target) == 0 && S_ISDIR(Target.st_mode))
    {
        OutReason = "is a directory";
        return false;
    }

    // Beside the target, so that the rename stays within one file system and is atomic.
    std::string Temporary = DirectoryOf(Path) + "/." + BaseName(Path) + ".pixmill-XXXXXX";
    // Fills in the six X's in place, so Temporary holds the real name from here on: "out/a.dds"
    // becomes "out/.a.dds.pixmill-" and six characters.
    const int Fd = mkostemp(Temporary.data(), O_CLOEXEC);
    if (Fd < 0)
    {
        OutReason = std::string("cannot create a file in ") + DirectoryOf(Path) + ": " + std::strerror(errno);
        return false;
    }
    SetPendingTemporary(Temporary);

    // mkostemp creates the file readable by its owner only; an output should get the permissions
    // any new file of this user gets.
    const mode_t Mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
    // file gets 0666 & ~022 = 0644.
    umask(Mask);
    errno = 0;
    bool bOk = fchmod(Fd, 0666 & ~Mask) == 0;
    bOk = bOk && WriteAll(Fd, static_cast<const uint8_t*>(Data), Size);
    // Flushed before the rename, so that after a crash the final name does not stand for data that
    // never reached the disk.
    bOk = bOk && fsync(Fd) == 0;
    // Saved before close can overwrite it; if it is zero, the message uses the errno close left.
    const int WriteErrno = errno;
    // close stands first in the expression so that it runs even when an earlier step failed.
    bOk = (close(Fd) == 0) && bOk;
    if (!bOk)
    {
        OutReason = std::string("cannot write: ") + std::strerror(WriteErrno != 0 ? WriteErrno : errno);
        unlink(Temporary.c_str());
        ClearPendingTemporary();
        return false;
    }
    if (rename(Temporary.c_str(), Path.c_str()) != 0)
    {
        OutReason = std::string("cannot replace: ") + std::strerror(errno);
        unlink(Temporary.c_str());
        ClearPendingTemporary();
        return false;
    }
    // Cleared only once the temporary name is gone, here as on the failure paths; a signal just
    // before this makes the handler unlink a name that no longer exists.
    ClearPendingTemporary();
    return true;
}

void InstallInterruptCleanup()
{
    for (int Signal : {SIGINT, SIGTERM, SIGHUP})
    {
        struct sigaction Action = {};
        Action.sa_handler = RemoveTemporaryAndReraise;
        sigemptyset(&Action.sa_mask);
        sigaction(Signal, &Action, nullptr);
    }
}

std::string BaseName(const std::string& Path)
{
    const size_t Slash = Path.find_last_of('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string ReplaceExtension(const std::string& Path, const std::string& NewExtension)
{
    const size_t Slash = Path.find_last_of('/');
    const size_t Dot = Path.find_last_of('.');
    // In a path with directories, the dot must lie in the file name and not begin it: "a.b/c" and
    // "dir/.x" count as having no extension, so NewExtension, which brings its own dot, is
    // appended.
    const bool bHasExtension = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash + 1);
    return (bHasExtension ? Path.substr(0, Dot) : Path) + NewExtension;
}
} // namespace Pixmill::Tool
