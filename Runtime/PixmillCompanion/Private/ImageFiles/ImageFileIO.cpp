// The thin file helpers: a whole file in, a whole file out through a temporary and a rename.
#include "ImageFilesPrivate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Pixmill::Companion
{
namespace
{
// Moves image files between disk and memory around the codecs. A read loads the whole file, picks
// the container from its bytes and name, and hands the bytes to ReadImage. A write encodes
// completely in memory first, then fills a temporary file beside the target and renames it over,
// so a failure at any step before the rename leaves the target untouched.
bool ReadWholeFile(const std::string& Path, std::vector<uint8>& OutBytes, std::string& OutError)
{
    const int File = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat Status = {};
    if (File < 0 || fstat(File, &Status) != 0 || !S_ISREG(Status.st_mode))
    {
        OutError = File < 0 ? strerror(errno) : "not a regular file";
        if (File >= 0)
        {
            close(File);
        }
        return false;
    }
    OutBytes.resize(static_cast<size_t>(Status.st_size));
    size_t Done = 0;
    // read may return fewer bytes than asked, so Done advances until the size from fstat is
    // reached. An empty file skips the loop and succeeds with no bytes.
    while (Done < OutBytes.size())
    {
        const ssize_t Got = read(File, OutBytes.data() + Done, OutBytes.size() - Done);
        if (Got < 0 && errno == EINTR)
        {
            continue;
        }
        if (Got <= 0)
        {
            OutError = Got < 0 ? strerror(errno) : "the file shrank while it was read";
            close(File);
            return false;
        }
        Done += static_cast<size_t>(Got);
    }
    close(File);
    return true;
}
} // namespace

bool ReadImageFile(const std::string& Path, const FImageReadOptions& Options, FReadImageResult& OutResult,
                   std::string& OutError)
{
    std::vector<uint8> Bytes;
    if (!ReadWholeFile(Path, Bytes, OutError))
    {
        return false;
    }
    // The path matters only for TGA, which has no signature to detect.
    const EImageContainer Container = DetectContainer(Bytes, Path);
    if (Container == EImageContainer::Unknown)
    {
        OutError = "not an image file of a known container (DDS, PNG, JPEG, TGA, BMP, HDR, EXR)";
        return false;
    }
    return ReadImage(Bytes, Container, Options, OutResult, OutError);
}

bool WriteImageFile(const std::string& Path, const FImageView& Image, EImageContainer Container,
                    const FImageWriteOptions& Options, std::string& OutError)
{
    // A name without a known extension leaves Unknown, which WriteImage then refuses.
    if (Container == EImageContainer::Unknown)
    {
        Container = ContainerFromExtension(Path);
    }
    std::vector<uint8> Bytes;
    if (!WriteImage(Image, Container, Options, Bytes, OutError))
    {
        return false;
    }
    struct stat Existing = {};
    const bool bExists = stat(Path.c_str(), &Existing) == 0;
    if (bExists && !S_ISREG(Existing.st_mode))
    {
        OutError = "not a regular file; left as it is";
        return false;
    }
    // The temporary shares the target's directory, so the rename stays within one file system.
    // mkstemp overwrites the six X in place, and Temporary then holds the real name.
    std::string Temporary = Path + ".XXXXXX";
    const int File = mkstemp(Temporary.data());
    if (File < 0)
    {
        OutError = strerror(errno);
        return false;
    }
    size_t Done = 0;
    bool bOk = true;
    while (Done < Bytes.size() && bOk)
    {
        const ssize_t Put = write(File, Bytes.data() + Done, Bytes.size() - Done);
        if (Put < 0 && errno == EINTR)
        {
            continue;
        }
        bOk = Put > 0;
        Done += bOk ? static_cast<size_t>(Put) : 0;
    }
    // A replaced file keeps its mode; a new one gets the usual mode under the umask.
    if (bOk)
    {
        mode_t Mode = 0666;
        if (bExists)
        {
            Mode = Existing.st_mode & 07777;
        }
        else
        {
            const mode_t Mask = umask(0);
            umask(Mask);
            // With a mask of 022, 0666 becomes 0644. Without the fchmod the file would keep the
            // 0600 that mkstemp gives it.
            Mode &= ~Mask;
        }
        bOk = fchmod(File, Mode) == 0;
    }
    if (!bOk)
    {
        OutError = strerror(errno);
    }
    // The descriptor is closed after a failure too, but an error here is reported only if nothing
    // failed earlier, so the first cause is kept.
    if (close(File) != 0 && bOk)
    {
        OutError = strerror(errno);
        bOk = false;
    }
    if (bOk && rename(Temporary.c_str(), Path.c_str()) != 0)
    {
        OutError = strerror(errno);
        bOk = false;
    }
    if (!bOk)
    {
        unlink(Temporary.c_str());
    }
    return bOk;
}
} // namespace Pixmill::Companion
