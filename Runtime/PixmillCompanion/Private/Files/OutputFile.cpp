// Outputs written whole: unnamed temporaries linked into place (O_TMPFILE and linkat), named
// temporaries renamed into place elsewhere, direct writes to streams.
#include "OutputFile.h"

#include "FileIO.h"
#include "ProtectedFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pixmill::Companion
{
namespace
{
// The named temporaries being written, for the signal handler: one slot per thread writing an
// output (a program may write outputs from several threads at once, each its own). A slot is
// Free, Writing (its path being filled, not to be read) or Pending.
enum ESlotState : int
{
    Free,
    Writing,
    Pending,
};

struct FPendingSlot
{
    std::atomic<int> State{Free};
    char Path[4096];
};

constexpr int NumPendingSlots = 256;
FPendingSlot GPendingSlots[NumPendingSlots];
thread_local int GThisThreadsSlot = -1;

void SetPendingTemporary(const std::string& Path)
{
    if (Path.size() >= sizeof(FPendingSlot::Path))
    {
        return;
    }
    if (GThisThreadsSlot < 0)
    {
        for (int Slot = 0; Slot < NumPendingSlots && GThisThreadsSlot < 0; ++Slot)
        {
            int Expected = Free;
            if (GPendingSlots[Slot].State.compare_exchange_strong(Expected, Writing))
            {
                GThisThreadsSlot = Slot;
            }
        }
        if (GThisThreadsSlot < 0)
        {
            return; // more threads than slots: this one's temporary is left to the caller's cleanup
        }
    }
    FPendingSlot& Slot = GPendingSlots[GThisThreadsSlot];
    Slot.State.store(Writing);
    std::memcpy(Slot.Path, Path.c_str(), Path.size() + 1);
    Slot.State.store(Pending);
}

void ClearPendingTemporary()
{
    if (GThisThreadsSlot >= 0)
    {
        GPendingSlots[GThisThreadsSlot].State.store(Free);
        GThisThreadsSlot = -1;
    }
}

void RemovePendingTemporaries()
{
    for (FPendingSlot& Slot : GPendingSlots)
    {
        if (Slot.State.load() == Pending)
        {
            unlink(Slot.Path);
        }
    }
}

extern "C" void RemoveTemporaryAndReraise(int Signal)
{
    // Only async-signal-safe calls here: unlink, signal, raise.
    RemovePendingTemporaries();
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
}

// A mapped input that another process truncates faults with SIGBUS where its pages were: that
// is a problem with the input, reported as one, not a crash.
const char* GShrunkInputMessage = "";

extern "C" void ReportShrunkInput(int /*Signal*/)
{
    RemovePendingTemporaries();
    [[maybe_unused]] const ssize_t Ignored = write(STDERR_FILENO, GShrunkInputMessage, strlen(GShrunkInputMessage));
    _exit(1);
}

std::string DirectoryOf(const std::string& Path)
{
    const size_t Slash = Path.find_last_of('/');
    if (Slash == std::string::npos)
    {
        return ".";
    }
    return Slash == 0 ? std::string("/") : Path.substr(0, Slash);
}

bool WriteAll(int Fd, const uint8_t* Data, uint64_t Size)
{
    while (Size > 0)
    {
        const ssize_t Count = write(Fd, Data, std::min<uint64_t>(Size, 1u << 30));
        if (Count < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        Data += Count;
        Size -= static_cast<uint64_t>(Count);
    }
    return true;
}

// Follows a chain of symlinks to the path that a write through them would create or replace,
// so that the link stays a link. A link into /proc/self/fd that names no path is a stream and
// never comes here.
bool FollowSymlinks(const std::string& Path, std::string& OutTarget, FStatus& OutStatus)
{
    std::string Current = Path;
    for (int Hop = 0; Hop < 40; ++Hop)
    {
        struct stat Status = {};
        if (lstat(Current.c_str(), &Status) != 0 || !S_ISLNK(Status.st_mode))
        {
            OutTarget = Current;
            return true;
        }
        std::string Link(static_cast<size_t>(Status.st_size > 0 ? Status.st_size : 4095) + 1, '\0');
        const ssize_t Length = readlink(Current.c_str(), Link.data(), Link.size());
        if (Length < 0)
        {
            return OutStatus.Fail(EStatusCode::CannotWrite, std::strerror(errno));
        }
        Link.resize(static_cast<size_t>(Length));
        Current = Link[0] == '/' ? Link : DirectoryOf(Current) + "/" + Link;
    }
    return OutStatus.Fail(EStatusCode::CannotWrite, std::strerror(ELOOP));
}

// Fills the six X at the end of Template with letters and digits.
void FillRandom(std::string& Template)
{
    static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator a thread: outputs may be finished on several threads at once.
    thread_local std::minstd_rand Random(
        static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(time(nullptr)) ^
        static_cast<unsigned>(std::hash<std::thread::id>()(std::this_thread::get_id())));
    for (size_t Index = Template.size() - 6; Index < Template.size(); ++Index)
    {
        Template[Index] = Alphabet[Random() % (sizeof(Alphabet) - 1)];
    }
}

// The process's file-mode mask, read without setting it where the kernel says it
// (/proc/self/status "Umask:"): setting and restoring it would change it for a moment under the
// other threads' new files. Older kernels fall back to the exchange.
mode_t ProcessUmask()
{
    if (std::FILE* Status = std::fopen("/proc/self/status", "re"))
    {
        char Line[256];
        unsigned Mask = 0;
        bool bFound = false;
        while (!bFound && std::fgets(Line, sizeof(Line), Status) != nullptr)
        {
            bFound = std::sscanf(Line, "Umask: %o", &Mask) == 1;
        }
        std::fclose(Status);
        if (bFound)
        {
            return static_cast<mode_t>(Mask);
        }
    }
    const mode_t Mask = umask(0);
    umask(Mask);
    return Mask;
}

bool ProcFdAvailable()
{
    return access("/proc/self/fd", X_OK) == 0;
}

// Outputs below this size are written from a buffer; a mapping costs more than it saves.
constexpr uint64_t MinimumMappedSize = 1u << 20;
} // namespace

std::string TemporaryNameTemplate(const std::string& Base, size_t NameMax)
{
    static constexpr const char Suffix[] = ".pixmill-XXXXXX";
    const size_t Fixed = 1 + sizeof(Suffix) - 1;
    const size_t Room = NameMax > Fixed ? NameMax - Fixed : 0;
    return "." + Base.substr(0, std::min(Base.size(), Room)) + Suffix;
}

FOutputFile::~FOutputFile()
{
    Abandon();
}

void FOutputFile::Abandon()
{
    if (Mapping != nullptr)
    {
        munmap(Mapping, MappingSize);
        Mapping = nullptr;
    }
    if (Fd >= 0 && Fd != STDOUT_FILENO)
    {
        close(Fd);
    }
    Fd = -1;
    if (!TemporaryName.empty())
    {
        unlinkat(DirectoryFd, TemporaryName.c_str(), 0);
        TemporaryName.clear();
        ClearPendingTemporary();
    }
    if (DirectoryFd >= 0)
    {
        close(DirectoryFd);
        DirectoryFd = -1;
    }
}

bool FOutputFile::Fail(const std::string& Reason)
{
    if (!bFailed)
    {
        bFailed = true;
        FailReason = Reason;
    }
    return false;
}

bool FOutputFile::Open(const std::string& Path, uint64_t TotalSize, FStatus& OutStatus, bool bMap)
{
    if (Path.empty())
    {
        return OutStatus.Fail(EStatusCode::Unsupported, "an empty name names no file");
    }
    if (Path == "-")
    {
        std::fflush(stdout);
        Fd = STDOUT_FILENO;
        bStream = true;
        return true;
    }

    struct stat Status = {};
    const bool bExists = stat(Path.c_str(), &Status) == 0;
    if (!bExists && errno != ENOENT)
    {
        return OutStatus.Fail(EStatusCode::CannotWrite, std::strerror(errno));
    }
    if (bExists && S_ISDIR(Status.st_mode))
    {
        return OutStatus.Fail(EStatusCode::Unsupported, "is a directory");
    }
    if (bExists && (S_ISBLK(Status.st_mode) || S_ISSOCK(Status.st_mode)))
    {
        return OutStatus.Fail(EStatusCode::Unsupported, S_ISBLK(Status.st_mode) ? "is a block device" : "is a socket");
    }
    if (bExists && !S_ISREG(Status.st_mode))
    {
        // A pipe or a device is a stream: replacing it would take the output away from whoever
        // reads it.
        Fd = open(Path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (Fd < 0)
        {
            return OutStatus.Fail(EStatusCode::CannotWrite, std::strerror(errno));
        }
        bStream = true;
        return true;
    }

    if (!FollowSymlinks(Path, TargetPath, OutStatus))
    {
        return false;
    }
    if (bExists && IsProtectedFile(Status))
    {
        return OutStatus.Fail(EStatusCode::Refused, "is a protected file");
    }
    bHaveTarget = bExists;
    Directory = DirectoryOf(TargetPath);
    DirectoryFd = open(Directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (DirectoryFd < 0)
    {
        return OutStatus.Fail(EStatusCode::CannotCreate, std::strerror(errno));
    }

    // An unnamed file never needs removing: a crash or SIGKILL leaves nothing behind. It needs
    // /proc to be given a name by an unprivileged process.
    if (ProcFdAvailable())
    {
        Fd = openat(DirectoryFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        bUnnamed = Fd >= 0;
    }
    if (!bUnnamed)
    {
        const long NameMax = fpathconf(DirectoryFd, _PC_NAME_MAX);
        std::string Temporary =
            Directory + "/" +
            TemporaryNameTemplate(BaseName(TargetPath), NameMax > 0 ? static_cast<size_t>(NameMax) : 255);
        Fd = mkostemp(Temporary.data(), O_CLOEXEC);
        if (Fd < 0)
        {
            return OutStatus.Fail(EStatusCode::CannotCreate, std::strerror(errno));
        }
        SetPendingTemporary(Temporary);
        TemporaryName = BaseName(Temporary);
        // mkostemp makes the file readable by its owner only; a new output gets the permissions
        // any new file of this user gets.
        const mode_t Mask = ProcessUmask();
        fchmod(Fd, 0666 & ~Mask);
    }
    if (bHaveTarget)
    {
        // Owner and group first: changing them clears set-user-ID and set-group-ID bits. An
        // ordinary user may still give the file its group when they belong to it.
        if (fchown(Fd, Status.st_uid, Status.st_gid) != 0)
        {
            [[maybe_unused]] const int Ignored = fchown(Fd, static_cast<uid_t>(-1), Status.st_gid);
        }
        fchmod(Fd, Status.st_mode & 07777);
    }

    if (TotalSize != UINT64_MAX && TotalSize > 0)
    {
        // Reserving the space now turns a full file system into an error before any work, and
        // is what makes writing through a mapping safe (no SIGBUS for want of a block).
        const int Result = fallocate(Fd, 0, 0, static_cast<off_t>(TotalSize));
        if (Result != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        {
            const int Error = errno;
            Abandon();
            return OutStatus.Fail(EStatusCode::CannotWrite, std::string("cannot write: ") + std::strerror(Error));
        }
        if (Result == 0 && bMap && TotalSize >= MinimumMappedSize)
        {
            void* NewMapping = mmap(nullptr, TotalSize, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
            if (NewMapping != MAP_FAILED)
            {
                Mapping = static_cast<uint8_t*>(NewMapping);
                MappingSize = TotalSize;
            }
        }
    }
    return true;
}

bool FOutputFile::FlushPending()
{
    if (NumPending == 0 || bFailed)
    {
        NumPending = 0;
        return !bFailed;
    }
    const uint64_t Count = NumPending;
    NumPending = 0;
    if (!WriteAll(Fd, Pending.data(), Count))
    {
        return Fail(std::string("cannot write: ") + std::strerror(errno));
    }
    Written += Count;
    return true;
}

uint8_t* FOutputFile::Reserve(uint64_t Size)
{
    if (!FlushPending())
    {
        return nullptr;
    }
    if (Mapping != nullptr && Written + Size <= MappingSize)
    {
        uint8_t* Start = Mapping + Written;
        Written += Size;
        return Start;
    }
    if (Pending.size() < Size)
    {
        Pending.resize(Size);
    }
    NumPending = Size;
    return Pending.data();
}

bool FOutputFile::Write(const void* Data, uint64_t Size)
{
    if (!FlushPending())
    {
        return false;
    }
    if (Mapping != nullptr && Written + Size <= MappingSize)
    {
        std::memcpy(Mapping + Written, Data, Size);
        Written += Size;
        return true;
    }
    if (!WriteAll(Fd, static_cast<const uint8_t*>(Data), Size))
    {
        return Fail(std::string("cannot write: ") + std::strerror(errno));
    }
    Written += Size;
    return true;
}

bool FOutputFile::Finish(FStatus& OutStatus)
{
    FlushPending();
    if (bFailed)
    {
        Abandon();
        return OutStatus.Fail(EStatusCode::CannotWrite, FailReason);
    }
    if (bStream)
    {
        Fd = -1; // a stream is not closed here: standard output stays open, a pipe's reader sees the end at exit
        return true;
    }
    if (Mapping != nullptr)
    {
        munmap(Mapping, MappingSize);
        Mapping = nullptr;
    }
    // The reservation may have been larger than what was written.
    struct stat Status = {};
    if (fstat(Fd, &Status) == 0 && static_cast<uint64_t>(Status.st_size) != Written &&
        ftruncate(Fd, static_cast<off_t>(Written)) != 0)
    {
        const int Error = errno;
        Abandon();
        return OutStatus.Fail(EStatusCode::CannotWrite, std::string("cannot write: ") + std::strerror(Error));
    }
    if (fsync(Fd) != 0)
    {
        const int Error = errno;
        Abandon();
        return OutStatus.Fail(EStatusCode::CannotWrite, std::string("cannot write: ") + std::strerror(Error));
    }
    const std::string Base = BaseName(TargetPath);
    if (bUnnamed)
    {
        const std::string ProcPath = "/proc/self/fd/" + std::to_string(Fd);
        // A new name can be linked directly; an existing one is replaced by a rename, which
        // needs a name to rename from, given only now that the file is complete.
        if (!bHaveTarget && linkat(AT_FDCWD, ProcPath.c_str(), DirectoryFd, Base.c_str(), AT_SYMLINK_FOLLOW) == 0)
        {
            close(Fd);
            Fd = -1;
            fsync(DirectoryFd);
            Abandon();
            return true;
        }
        const long NameMax = fpathconf(DirectoryFd, _PC_NAME_MAX);
        std::string Temporary = TemporaryNameTemplate(Base, NameMax > 0 ? static_cast<size_t>(NameMax) : 255);
        int Linked = -1;
        for (int Attempt = 0; Attempt < 100 && Linked != 0; ++Attempt)
        {
            FillRandom(Temporary);
            SetPendingTemporary(Directory + "/" + Temporary);
            Linked = linkat(AT_FDCWD, ProcPath.c_str(), DirectoryFd, Temporary.c_str(), AT_SYMLINK_FOLLOW);
            if (Linked != 0 && errno != EEXIST)
            {
                break;
            }
        }
        if (Linked != 0)
        {
            const int Error = errno;
            ClearPendingTemporary();
            Abandon();
            return OutStatus.Fail(EStatusCode::CannotCreate, std::strerror(Error));
        }
        TemporaryName = Temporary;
    }
    if (renameat(DirectoryFd, TemporaryName.c_str(), DirectoryFd, Base.c_str()) != 0)
    {
        const int Error = errno;
        Abandon();
        return OutStatus.Fail(EStatusCode::CannotWrite, std::string("cannot replace: ") + std::strerror(Error));
    }
    TemporaryName.clear();
    ClearPendingTemporary();
    close(Fd);
    Fd = -1;
    fsync(DirectoryFd);
    Abandon();
    return true;
}

bool WriteFileAtomically(const std::string& Path, const void* Data, size_t Size, FStatus& Status,
                         std::string* OutDirectory)
{
    FOutputFile Output;
    bool bWritten = Output.Open(Path, Size, Status, false);
    if (bWritten)
    {
        Output.Write(Data, Size); // a failure is Finish's to report
        bWritten = Output.Finish(Status);
    }
    if (OutDirectory != nullptr)
    {
        *OutDirectory = Output.GetDirectory();
    }
    return bWritten;
}

void InstallInterruptCleanup(const char* ShrunkInputMessage)
{
    GShrunkInputMessage = ShrunkInputMessage;
    for (int Signal : {SIGINT, SIGTERM, SIGHUP})
    {
        struct sigaction Action = {};
        Action.sa_handler = RemoveTemporaryAndReraise;
        sigemptyset(&Action.sa_mask);
        sigaction(Signal, &Action, nullptr);
    }
    struct sigaction Shrunk = {};
    Shrunk.sa_handler = ReportShrunkInput;
    sigemptyset(&Shrunk.sa_mask);
    sigaction(SIGBUS, &Shrunk, nullptr);
}
} // namespace Pixmill::Companion
