// What the readers and writers of each container share: the per-container entry points, the
// memory-budget test, bounds-checked byte access and the codec allocator hooks.
#pragma once

#include "ImageFiles.h"

#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace Pixmill::Companion::ImageFiles
{
// One reader per container. With bHeaderOnly the reader fills OutResult.Info and stops; otherwise
// it also decodes OutResult.Image. Budget is the caller's MaxMemoryBytes.
using FReadFunction = bool (*)(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly,
                               FReadImageResult& OutResult, std::string& OutError);
// One writer per container; Image is already in the container's stored format (StoredFormat).
using FWriteFunction = bool (*)(const FImageView& Image, const FImageWriteOptions& Options,
                                std::vector<uint8>& OutBytes, std::string& OutError);

bool ReadPng(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
             std::string& OutError);
bool WritePng(const FImageView& Image, const FImageWriteOptions& Options, std::vector<uint8>& OutBytes,
              std::string& OutError);
bool ReadJpeg(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
              std::string& OutError);
bool WriteJpeg(const FImageView& Image, const FImageWriteOptions& Options, std::vector<uint8>& OutBytes,
               std::string& OutError);
bool ReadTga(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
             std::string& OutError);
bool WriteTga(const FImageView& Image, const FImageWriteOptions& Options, std::vector<uint8>& OutBytes,
              std::string& OutError);
bool ReadBmp(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
             std::string& OutError);
bool ReadHdr(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
             std::string& OutError);
bool WriteHdr(const FImageView& Image, const FImageWriteOptions& Options, std::vector<uint8>& OutBytes,
              std::string& OutError);
bool ReadExr(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
             std::string& OutError);
bool WriteExr(const FImageView& Image, const FImageWriteOptions& Options, std::vector<uint8>& OutBytes,
              std::string& OutError);
bool ReadDds(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
             std::string& OutError);
bool WriteDds(const FImageView& Image, const FImageWriteOptions& Options, std::vector<uint8>& OutBytes,
              std::string& OutError);

// Refuses (with a sentence in OutError) a decode whose image of SizeX x SizeY pixels of
// BytesPerPixel plus ExtraBytes of codec memory exceeds Budget, or whose sizes overflow.
bool CheckImageBudget(int64 SizeX, int64 SizeY, int64 BytesPerPixel, uint64 ExtraBytes, uint64 Budget,
                      std::string& OutError);

// Refuses (with a sentence in OutError) an image of SizeX x SizeY whose DecodedBytes are more than
// InputBytes of a codec that expands at most MaxRatio times can make: a few bytes claiming
// gigabytes are refused before anything is allocated for them.
bool CheckDecodedSize(int64 SizeX, int64 SizeY, uint64 DecodedBytes, uint64 InputBytes, uint64 MaxRatio,
                      const char* Codec, std::string& OutError);

// Deflate's limit: a length code and a distance code of one bit each make 258 bytes.
constexpr uint64 GMaxDeflateRatio = 1032;

// Fills the shape fields of Info and sizes Image for it.
void SetDecodedShape(FReadImageResult& Result, int32 SizeX, int32 SizeY, ERawImageFormat::Type Format,
                     EGammaSpace Gamma, bool bExact);

// Little- and big-endian loads from a span the caller has bounds-checked.
inline uint16 LoadLE16(const uint8* At)
{
    return static_cast<uint16>(At[0] | (At[1] << 8));
}
inline uint32 LoadLE32(const uint8* At)
{
    return static_cast<uint32>(At[0]) | (static_cast<uint32>(At[1]) << 8) | (static_cast<uint32>(At[2]) << 16) |
           (static_cast<uint32>(At[3]) << 24);
}
inline void StoreLE16(std::vector<uint8>& Out, uint32 Value)
{
    Out.push_back(static_cast<uint8>(Value));
    Out.push_back(static_cast<uint8>(Value >> 8));
}

// Allocation hooks for C codecs that take them: zeroed blocks from FMemory with their size in
// front (for realloc), and a request that would take the blocks held on this thread past the current
// call's budget fails instead of aborting the process the way FMemory does on exhaustion (a
// growing buffer counts its old block and its new one). FCodecBudgetScope sets the budget for this
// thread and starts its count; it never goes below GMinCodecBudget, the codecs' own state and
// buffers.
constexpr uint64 GMinCodecBudget = uint64(16) << 20;
void* CodecMalloc(size_t Size);
void* CodecCalloc(size_t Count, size_t Size);
void* CodecRealloc(void* Block, size_t Size);
void CodecFree(void* Block);

class FCodecBudgetScope
{
public:
    explicit FCodecBudgetScope(uint64 Budget);
    ~FCodecBudgetScope();
    FCodecBudgetScope(const FCodecBudgetScope&) = delete;
    FCodecBudgetScope& operator=(const FCodecBudgetScope&) = delete;

private:
    uint64 Previous;
    uint64 PreviousHeld;
};
} // namespace Pixmill::Companion::ImageFiles
