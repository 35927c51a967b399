// The options every command takes: output level, memory budget, read timeout.
#pragma once

#include "CommandLine.h"

namespace Pixmill::Tool
{
// Applies --verbose, --quiet, --max-memory, --timeout and --overwrite, and protects the
// command's inputs. Returns EExitCode::Success, or the code
// of the usage problem it reported (they contradict, or a value makes no sense).
EExitCode ApplyCommonOptions(const FCommand& Command, const FParsedArguments& Arguments);
} // namespace Pixmill::Tool
