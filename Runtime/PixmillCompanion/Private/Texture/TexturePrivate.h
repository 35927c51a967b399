// What the texture layer's files share: the two DDS header readers, the reading choices, the DDS
// output that the writer fills, and the band of rows a conversion runs on.
#pragma once

#include "Texture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Pixmill::Companion::Private
{
// ReadTextureHeaders for a file that starts with the DDS magic, strictly and leniently.
bool ReadStrictHeaders(std::span<const uint8_t> Bytes, const FTextureReadOptions& Options, FTexture& Out,
                       FStatus& Status);
bool ReadLenientHeaders(std::span<const uint8_t> Bytes, uint64_t FileSize, FTexture& Out, FStatus& Status);

// For a strict read that failed: "; --lenient reads it (repairs: mip-chain-cut)" when a lenient
// read of the headers and length would succeed with repairs; empty otherwise, for a stream, and
// without Options.LenientName.
std::string OfferLenientReading(std::span<const uint8_t> Bytes, uint64_t FileSize, const FTextureReadOptions& Options);

// The bytes of the headers Bytes starts with: the extension header's size when fewer bytes than the
// legacy header are there to tell (such a file is refused anyway).
uint64_t HeaderSizeOf(std::span<const uint8_t> Bytes);

// The library's words for pixel data shorter than the headers describe.
std::string TruncatedReason();

// After PrepareMipImages: takes A8L8 as grey with alpha (lenient reads), and sets the gamma of
// 8-bit colour that the file does not record: the input gamma, else the sRGB flag of a lenient
// read. Notes an input gamma that does not apply to the file.
void ApplyReadingChoices(const FTextureReadOptions& Options, const FTexture& In, FMipImageSource& InOutSource,
                         FStatus& Status);

// Rows per band of a conversion of a mip Width pixels wide: about TextureBandPixels pixels, in
// whole lines of blocks BlockHeight rows high (one row for an uncompressed format).
int32 BandRows(int32 Width, uint32 BlockHeight);

// A DDS output written mip by mip where each mip will be stored: the headers come from the
// library's writer (on a file without storage) or the legacy-compatible one, the pixels go
// straight into the sink, a band of rows at a time.
class FDDSOutput
{
public:
    // Validates the shape (the library's reason in the message), makes the headers of the asked
    // variant (Kept: a lenient read's pixel format and faces for the legacy-compatible header),
    // opens the sink for all of the file's bytes and writes the headers. Notes that a d3d9 header
    // cannot record sRGB.
    bool Open(const FTextureShape& Shape, Orv::DDS::EDXGIFormat Format, Orv::DDS::EDDSFormatVersion Version,
              const FTextureChoiceNames& Names, FTextureSinks& Sinks, FStatus& Status);

    // Writes the next mip from an image that already holds its bytes; false for one of another size.
    bool WriteMip(const FImageView& Image, FStatus& Status);
    // Converts Source (of the next mip's size) into the output format and writes it, a band of whole
    // block lines at a time: each band is converted where it will be stored (the sink's room), and a
    // block-compressed format's band goes through the block encoder hook.
    bool ConvertMip(const FImageView& Source, ERawImageFormat::Type Format, EGammaSpace GammaSpace, FStatus& Status);
    // Finishes the sink; before every mip has been given, finishes nothing and fails.
    bool Finish(FStatus& Status);

private:
    bool SinkFailed(FStatus& Status);

    FByteSink* Sink = nullptr;
    Orv::DDS::EDXGIFormat Format = Orv::DDS::EDXGIFormat::UNKNOWN;
    std::vector<Orv::DDS::FDDSMip> Mips;
    size_t NextIndex = 0;
    uint32_t BlockWidth = 1;
    uint32_t BlockHeight = 1;
    uint32_t BytesPerBlock = 0;
    bool bBlockEncoded = false;
};
} // namespace Pixmill::Companion::Private
