// How inputs are read, for every reading command: strictly or leniently (--lenient), and the gamma
// of 8-bit colour whose file does not record one (--input-gamma).
#pragma once

#include "CommandLine.h"
#include "DDSMipImages.h"
#include "ImageFiles.h"
#include "Pixmill.h"

#include <optional>

namespace Pixmill::Tool
{
struct FDDSInput;

struct FReadingOptions
{
    bool bLenient = false;
    std::optional<EGammaSpace> InputGamma;
};

// Applies --lenient and --input-gamma (sRGB or Linear). Returns EExitCode::Success, or the code of
// the usage problem it reported.
EExitCode ApplyReadingOptions(const char* Command, const FParsedArguments& Arguments);
const FReadingOptions& GetReadingOptions();

// True when the file records the gamma of its colour: an extension header with a format that has
// an sRGB and a linear form. Legacy headers record none.
bool DDSFileRecordsGamma(const Orv::DDS::FDDSFile& File);

// After PrepareMipImages: takes A8L8 as grey with alpha (lenient reads), and sets the gamma of
// 8-bit colour that the file does not record: --input-gamma, else the sRGB flag of a lenient read.
// Notes (against Path) an --input-gamma that does not apply to the file.
void ApplyReadingChoices(const std::string& Path, const FDDSInput& In, const Orv::DDS::FDDSFile& File,
                         Pixmill::Companion::FMipImageSource& InOutSource);

// --input-gamma for the 8-bit image of a one-image container that records no gamma (TGA, BMP);
// noted as not applied for the others, whose codecs take their files' own word.
void ApplyInputGammaToImage(const std::string& Path, Pixmill::Companion::EImageContainer Container, FImage& Image);

// PrepareMipImages (the tool's, with its reports), then ApplyReadingChoices.
bool PrepareInputMipImages(const std::string& Path, const FDDSInput& In, Orv::DDS::FDDSFile& File,
                           Pixmill::Companion::FMipImageSource& OutSource);

// Preview shows 8-bit colour as its stored bytes unless --input-gamma says how to take it: viewers
// put such bytes on screen unchanged, and a linear reading would brighten every legacy file.
void ShowStoredBytesUnlessTold(Pixmill::Companion::FMipImageSource& InOutSource);
} // namespace Pixmill::Tool
