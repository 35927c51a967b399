// Mapped inputs and outputs put in place whole, on POSIX calls.
#include "FileAccess.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pixmill::Python
{
namespace
{
// Gives the folder that O_TMPFILE needs: "out/a.png" gives "out", "/a.png" gives "/" and "a.png"
// gives ".".
std::string FolderOf(const std::string& Path)
{
    const size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos)
    {
        return ".";
    }
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// A single write may take fewer bytes than asked. Of 10 bytes with 4 taken, Done is 4 and the next
// call offers the 6 from there. A signal before anything was written is retried; no bytes at all
// is success.
int WriteAll(int File, std::span<const uint8> Bytes)
{
    size_t Done = 0;
    while (Done < Bytes.size())
    {
        const ssize_t Written = write(File, Bytes.data() + Done, Bytes.size() - Done);
        if (Written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return errno;
        }
        Done += static_cast<size_t>(Written);
    }
    return 0;
}

// A name beside Path that no one else uses, for the moment between linking and renaming.
std::string HiddenNameBeside(const std::string& Path)
{
    // The folder keeps its slash, so "out/a.png" gives "out/.a.png.<pid>.<hex>.part". Staying in
    // the same folder keeps the later rename within one file system, where it can replace the
    // target in one step.
    const size_t Slash = Path.rfind('/');
    const std::string Folder = Slash == std::string::npos ? "" : Path.substr(0, Slash + 1);
    const std::string Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    char Suffix[32];
    std::snprintf(Suffix, sizeof(Suffix), ".%d.%lx", static_cast<int>(getpid()), static_cast<unsigned long>(random()));
    return Folder + "." + Name + Suffix + ".part";
}

// A complete unnamed file becomes Path: linked at Path when nothing is there, else linked at a
// hidden name and renamed over Path (no call links over an existing name).
int LinkInPlace(int File, const std::string& Path)
{
    char Self[64];
    std::snprintf(Self, sizeof(Self), "/proc/self/fd/%d", File);
    // The /proc entry is a symbolic link to the open file. AT_SYMLINK_FOLLOW links the file behind
    // it, so File must still be open.
    if (linkat(AT_FDCWD, Self, AT_FDCWD, Path.c_str(), AT_SYMLINK_FOLLOW) == 0)
    {
        return 0;
    }
    if (errno != EEXIST)
    {
        return errno;
    }
    // A taken hidden name costs one attempt and a fresh name is drawn; another error ends the
    // search at once.
    for (int Attempt = 0; Attempt < 16; ++Attempt)
    {
        const std::string Hidden = HiddenNameBeside(Path);
        if (linkat(AT_FDCWD, Self, AT_FDCWD, Hidden.c_str(), AT_SYMLINK_FOLLOW) != 0)
        {
            if (errno == EEXIST)
            {
                continue;
            }
            return errno;
        }
        if (rename(Hidden.c_str(), Path.c_str()) != 0)
        {
            // Saved first because unlink may overwrite errno.
            const int Error = errno;
            unlink(Hidden.c_str());
            return Error;
        }
        return 0;
    }
    return EEXIST;
}

int WriteThroughNamedFile(const std::string& Path, std::span<const uint8> Bytes)
{
    std::string Hidden = HiddenNameBeside(Path);
    // O_EXCL refuses a name that exists, so another writer's file is neither overwritten here nor
    // removed by the unlink below, which is reached only after this open succeeded.
    const int File = open(Hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (File < 0)
    {
        return errno;
    }
    int Error = WriteAll(File, Bytes);
    // Closing can report a late write error, so it comes before the rename; the first error found
    // is the one returned.
    if (close(File) != 0 && Error == 0)
    {
        Error = errno;
    }
    if (Error == 0 && rename(Hidden.c_str(), Path.c_str()) != 0)
    {
        Error = errno;
    }
    if (Error != 0)
    {
        unlink(Hidden.c_str());
    }
    return Error;
}
} // namespace

FMappedInput::~FMappedInput()
{
    // Data stays null when Open failed or the file was empty, and then there is nothing to unmap.
    if (Data != nullptr)
    {
        munmap(const_cast<uint8*>(Data), Size);
    }
}

int FMappedInput::Open(const std::string& Path)
{
    const int File = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (File < 0)
    {
        return errno;
    }
    struct stat Status = {};
    int Error = fstat(File, &Status) == 0 ? 0 : errno;
    // Opening a directory read-only succeeds, so it must be caught here.
    if (Error == 0 && S_ISDIR(Status.st_mode))
    {
        Error = EISDIR;
    }
    // mmap refuses a length of zero, so an empty file leaves Data null and Size 0 and still counts
    // as success.
    if (Error == 0 && Status.st_size > 0)
    {
        void* const Mapped = mmap(nullptr, static_cast<size_t>(Status.st_size), PROT_READ, MAP_PRIVATE, File, 0);
        if (Mapped == MAP_FAILED)
        {
            Error = errno;
        }
        else
        {
            Data = static_cast<const uint8*>(Mapped);
            Size = static_cast<size_t>(Status.st_size);
        }
    }
    // The mapping stays valid after its descriptor is closed.
    close(File);
    return Error;
}

int WriteWholeFile(const std::string& Path, std::span<const uint8> Bytes)
{
    const int File = open(FolderOf(Path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (File < 0)
    {
        // File systems without unnamed files answer EOPNOTSUPP (or EISDIR on older kernels).
        if (errno == EOPNOTSUPP || errno == EISDIR)
        {
            return WriteThroughNamedFile(Path, Bytes);
        }
        return errno;
    }
    int Error = WriteAll(File, Bytes);
    // Linked only after every byte was written. If writing failed, the file still has no name and
    // vanishes when closed.
    if (Error == 0)
    {
        Error = LinkInPlace(File, Path);
    }
    if (close(File) != 0 && Error == 0)
    {
        Error = errno;
    }
    return Error;
}
} // namespace Pixmill::Python
