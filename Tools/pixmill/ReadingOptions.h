// How inputs are read, for every reading command: strictly or leniently (--lenient), and the gamma
// of 8-bit colour whose file does not record one (--input-gamma).
#pragma once

#include "CommandLine.h"
#include "DDSMipImages.h"
#include "Pixmill.h"
#include "Texture.h"

#include <optional>

namespace Pixmill::Tool
{
struct FReadingOptions
{
    bool bLenient = false;
    std::optional<EGammaSpace> InputGamma;
};

// Applies --lenient and --input-gamma (sRGB or Linear). Returns EExitCode::Success, or the code of
// the usage problem it reported.
EExitCode ApplyReadingOptions(const char* Command, const FParsedArguments& Arguments);
const FReadingOptions& GetReadingOptions();

// The companion's reading options as the command line gives them, with the notes naming the
// tool's options.
Pixmill::Companion::FTextureReadOptions TextureReadOptions();

// Preview shows 8-bit colour as its stored bytes unless --input-gamma says how to take it: viewers
// put such bytes on screen unchanged, and a linear reading would brighten every legacy file.
void ShowStoredBytesUnlessTold(Pixmill::Companion::FMipImageSource& InOutSource);
} // namespace Pixmill::Tool
