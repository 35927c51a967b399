// A small set of (device, inode) pairs.
#include "ProtectedFiles.h"

#include <set>
#include <utility>

namespace
{
// Identity rather than path, so a symlink or another hard link to a protected file matches too.
std::set<std::pair<dev_t, ino_t>> GProtected;
bool GAllowReplacing = false;
} // namespace

void Pixmill::Companion::ProtectFile(const std::string& Path)
{
    struct stat Status = {};
    // A path that cannot be examined is skipped without an error.
    if (Path != "-" && stat(Path.c_str(), &Status) == 0 && S_ISREG(Status.st_mode))
    {
        GProtected.insert({Status.st_dev, Status.st_ino});
    }
}

void Pixmill::Companion::AllowReplacingProtectedFiles(bool bAllow)
{
    GAllowReplacing = bAllow;
}

bool Pixmill::Companion::IsProtectedFile(const struct stat& Status)
{
    // Allowing replacement only masks the set; disallowing it again restores earlier protections.
    return !GAllowReplacing && GProtected.count({Status.st_dev, Status.st_ino}) != 0;
}
