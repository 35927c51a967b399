// Reading whole files and writing output files only whole: beside the target under a temporary
// name, then renamed over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pixmill::Tool
{
// Reads the whole file into OutBytes. On failure returns false and sets OutReason to a short
// text such as "No such file or directory" or "is a directory".
bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& OutBytes, std::string& OutReason);

// Writes Size bytes to Path so that Path either keeps its former contents or holds all of the
// new ones: the bytes go to a new temporary file in the same directory, are flushed to disk, and
// the temporary is renamed over Path. On failure the temporary is removed, Path is untouched,
// and OutReason says why.
bool WriteFileAtomically(const std::string& Path, const void* Data, size_t Size, std::string& OutReason);

// Removes any temporary output still on disk when the process is interrupted (SIGINT, SIGTERM,
// SIGHUP), then lets the signal end the process as usual.
void InstallInterruptCleanup();

// The last component of a path ("a/b/c.dds" gives "c.dds").
std::string BaseName(const std::string& Path);
// Path with its extension (the last ".xyz" of the last component) replaced by NewExtension.
std::string ReplaceExtension(const std::string& Path, const std::string& NewExtension);
} // namespace Pixmill::Tool
