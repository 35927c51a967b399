// The inputs of the running command, which no output may replace unless --overwrite says so:
// an output directory that is the input folder, or an output named like its input, would
// otherwise overwrite the inputs without a word.
#pragma once

#include <string>
#include <sys/stat.h>

namespace Pixmill::Tool
{
// Remembers the file Path names (through symlinks, by device and inode, so that another name
// or a hard link of it is the same file). Paths that name no regular file are ignored.
void ProtectInput(const std::string& Path);
// --overwrite: outputs may replace inputs (converting a file onto itself is safe: the input is
// read before the output is put in place).
void AllowReplacingInputs(bool bAllow);
// True when Status (of an existing output) is a protected input and replacing is not allowed.
bool IsProtectedInput(const struct stat& Status);
} // namespace Pixmill::Tool
