// A small set of (device, inode) pairs.
#include "ProtectedInputs.h"

#include <set>
#include <utility>

namespace Pixmill::Tool
{
namespace
{
// Keyed by identity rather than by path, so protecting one file under two names leaves a single
// entry.
std::set<std::pair<dev_t, ino_t>> GInputs;
bool GAllowReplacing = false;
} // namespace

void ProtectInput(const std::string& Path)
{
    struct stat Status = {};
    if (Path != "-" && stat(Path.c_str(), &Status) == 0 && S_ISREG(Status.st_mode))
    {
        GInputs.insert({Status.st_dev, Status.st_ino});
    }
}

void AllowReplacingInputs(bool bAllow)
{
    GAllowReplacing = bAllow;
}

bool IsProtectedInput(const struct stat& Status)
{
    // The flag is read at each check, so AllowReplacingInputs works whether it is called before or
    // after the inputs are protected.
    return !GAllowReplacing && GInputs.count({Status.st_dev, Status.st_ino}) != 0;
}
} // namespace Pixmill::Tool
