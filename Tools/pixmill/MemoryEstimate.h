// Estimates of a command's peak memory, made from the headers before anything large is
// allocated or read (the companion's arithmetic, Texture.h), and the refusal of work that would
// not fit the memory budget.
#pragma once

#include "Diagnostics.h"
#include "Texture.h"

#include <cstdint>
#include <string>

namespace Pixmill::Tool
{
using Pixmill::Companion::CopyImageTemporaryBytes;
using Pixmill::Companion::EstimateTextureWork;
using Pixmill::Companion::FMemoryEstimate;
using Pixmill::Companion::FTextureWork;
using Pixmill::Companion::ImageBytes;
using Pixmill::Companion::MultiplySaturating;

// With --verbose, notes the estimate. When it exceeds the memory budget, fails Status
// (OverBudget: "needs about 16.0 GiB of memory, more than the budget of 7.7 GiB") and returns false.
bool CheckMemoryEstimate(const FMemoryEstimate& Estimate, Pixmill::Companion::FStatus& Status);
// The same, reported at once against Subject.
bool CheckMemoryEstimate(const std::string& Subject, const FMemoryEstimate& Estimate);
} // namespace Pixmill::Tool
