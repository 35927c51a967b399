// OpenEXR through the library's C core (OpenEXRCore), which reports errors by return value, takes
// allocator hooks and reads from memory through a callback; the C++ interface throws and the
// companion builds without exceptions. Reads the first part (scanline or tiled, level 0), writes
// one scanline part.
#include "ImageFilesPrivate.h"

#include "Float16.h"

#include <openexr.h>

#include <cstdio>

namespace Pixmill::Companion::ImageFiles
{
namespace
{
// The bytes of one file and the first error the library reported about them.
struct FExrStream
{
    std::span<const uint8> Bytes;
    std::vector<uint8>* Out = nullptr;
    std::string Error;
};

int64_t ReadFromMemory(exr_const_context_t, void* User, void* Buffer, uint64_t Size, uint64_t Offset,
                       exr_stream_error_func_ptr_t)
{
    const FExrStream& Stream = *static_cast<const FExrStream*>(User);
    if (Offset >= Stream.Bytes.size())
    {
        return 0;
    }
    const uint64_t Count = std::min<uint64_t>(Size, Stream.Bytes.size() - Offset);
    std::memcpy(Buffer, Stream.Bytes.data() + Offset, Count);
    return static_cast<int64_t>(Count);
}

int64_t SizeOfMemory(exr_const_context_t, void* User)
{
    return static_cast<int64_t>(static_cast<const FExrStream*>(User)->Bytes.size());
}

int64_t WriteToMemory(exr_const_context_t, void* User, const void* Buffer, uint64_t Size, uint64_t Offset,
                      exr_stream_error_func_ptr_t)
{
    std::vector<uint8>& Out = *static_cast<FExrStream*>(User)->Out;
    if (Out.size() < Offset + Size)
    {
        Out.resize(Offset + Size);
    }
    std::memcpy(Out.data() + Offset, Buffer, Size);
    return static_cast<int64_t>(Size);
}

void KeepFirstError(exr_const_context_t Context, exr_result_t, const char* Message)
{
    void* User = nullptr;
    if (exr_get_user_data(Context, &User) == EXR_ERR_SUCCESS && User)
    {
        std::string& Error = static_cast<FExrStream*>(User)->Error;
        if (Error.empty())
        {
            Error = Message;
        }
    }
}

exr_context_initializer_t MakeInitializer(FExrStream& Stream)
{
    exr_context_initializer_t Init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    Init.error_handler_fn = KeepFirstError;
    Init.alloc_fn = CodecMalloc;
    Init.free_fn = CodecFree;
    Init.user_data = &Stream;
    Init.read_fn = ReadFromMemory;
    Init.size_fn = SizeOfMemory;
    Init.write_fn = WriteToMemory;
    return Init;
}

class FExrContext
{
public:
    exr_context_t Ctx = nullptr;
    FExrContext() = default;
    ~FExrContext()
    {
        if (Ctx)
        {
            exr_finish(&Ctx);
        }
    }
    FExrContext(const FExrContext&) = delete;
    FExrContext& operator=(const FExrContext&) = delete;
};

bool Fail(exr_result_t Result, const FExrStream& Stream, std::string& OutError)
{
    OutError = Stream.Error.empty() ? exr_get_default_error_message(Result) : Stream.Error;
    return false;
}

// Where each output channel comes from: an index into the part's channel list, or -1.
struct FChannelPick
{
    int32 Source[4] = {-1, -1, -1, -1}; // R, G, B, A of the output pixel
    bool bGrey = false;                 // Y goes to R, G and B
    bool bHalf = true;                  // every picked channel is half
    bool bUint = false;
};

bool PickChannels(const exr_attr_chlist_t& Channels, FChannelPick& Out, std::string& OutError)
{
    int32 Y = -1;
    for (int32 Index = 0; Index < Channels.num_channels; ++Index)
    {
        const std::string_view Name(Channels.entries[Index].name.str,
                                    static_cast<size_t>(Channels.entries[Index].name.length));
        const int32 Slot = Name == "R" ? 0 : Name == "G" ? 1 : Name == "B" ? 2 : Name == "A" ? 3 : -1;
        if (Slot >= 0)
        {
            Out.Source[Slot] = Index;
        }
        if (Name == "Y")
        {
            Y = Index;
        }
    }
    if (Out.Source[0] < 0 && Out.Source[1] < 0 && Out.Source[2] < 0)
    {
        if (Y < 0)
        {
            std::string Names;
            for (int32 Index = 0; Index < Channels.num_channels; ++Index)
            {
                Names += (Names.empty() ? "" : ", ") + std::string(Channels.entries[Index].name.str);
            }
            OutError = "no R, G, B or Y channel (the channels are " + (Names.empty() ? "none" : Names) + ")";
            return false;
        }
        Out.Source[0] = Y;
        Out.bGrey = true;
    }
    for (int32 Slot = 0; Slot < 4; ++Slot)
    {
        if (Out.Source[Slot] < 0)
        {
            continue;
        }
        const exr_attr_chlist_entry_t& Entry = Channels.entries[Out.Source[Slot]];
        if (Entry.x_sampling != 1 || Entry.y_sampling != 1)
        {
            OutError = "subsampled channels are not supported";
            return false;
        }
        Out.bHalf = Out.bHalf && Entry.pixel_type == EXR_PIXEL_HALF;
        Out.bUint = Out.bUint || Entry.pixel_type == EXR_PIXEL_UINT;
    }
    return true;
}

std::string DescribeChannels(const FChannelPick& Pick)
{
    std::string Layout = Pick.bUint ? "uint " : Pick.bHalf ? "half " : "float ";
    if (Pick.bGrey)
    {
        return Layout + (Pick.Source[3] >= 0 ? "YA" : "Y");
    }
    const char* Letters = "RGBA";
    for (int32 Slot = 0; Slot < 4; ++Slot)
    {
        if (Pick.Source[Slot] >= 0)
        {
            Layout += Letters[Slot];
        }
    }
    return Layout;
}

bool IsRedOnly(const FChannelPick& Pick)
{
    return !Pick.bGrey && Pick.Source[0] >= 0 && Pick.Source[1] < 0 && Pick.Source[2] < 0 && Pick.Source[3] < 0;
}

// Decodes one chunk (a band of scanlines or a tile) of Width x Height pixels at (X, Y) of the
// data window into Staging (whole output pixels, rows packed), then copies its part inside the
// display window into Image.
struct FChunkTarget
{
    const FChannelPick* Pick;
    int32 ChannelBytes;  // 2 or 4
    int32 PixelChannels; // 1 or 4
    exr_attr_box2i_t Display;
    FImage* Image;
    std::vector<uint8>* Staging;
    uint64 Budget; // for the staging buffer beside the image
};

bool DecodeChunk(exr_context_t Ctx, const exr_chunk_info_t& Chunk, int32 X, int32 Y, exr_decode_pipeline_t& Decoder,
                 bool& bInitialised, const FChunkTarget& Target, const FExrStream& Stream, std::string& OutError)
{
    exr_result_t Result = bInitialised ? exr_decoding_update(Ctx, 0, &Chunk, &Decoder)
                                       : exr_decoding_initialize(Ctx, 0, &Chunk, &Decoder);
    if (Result != EXR_ERR_SUCCESS)
    {
        return Fail(Result, Stream, OutError);
    }
    const int32 PixelBytes = Target.ChannelBytes * Target.PixelChannels;
    const FChannelPick& Pick = *Target.Pick;
    const exr_attr_box2i_t& Display = Target.Display;
    // The intersection with the display window.
    const int32 Left = std::max(X, Display.min.x);
    const int32 Right = std::min(X + Chunk.width - 1, Display.max.x);
    const int32 Top = std::max(Y, Display.min.y);
    const int32 Bottom = std::min(Y + Chunk.height - 1, Display.max.y);
    const int64 ImageWidth = Target.Image->SizeX;
    // The usual chunk lies inside the display window and fills every channel of its pixels: it is
    // decoded in place. Others go through a zeroed staging buffer and are cropped.
    const bool bComplete =
        Pick.bGrey || Target.PixelChannels == 1 || (Pick.Source[0] >= 0 && Pick.Source[1] >= 0 && Pick.Source[2] >= 0);
    const bool bInPlace = bComplete && ImageWidth * PixelBytes <= 0x7fffffff && Left == X && Top == Y &&
                          Right == X + Chunk.width - 1 && Bottom == Y + Chunk.height - 1;
    uint8* Base = nullptr;
    size_t LineStride = 0;
    if (bInPlace)
    {
        Base = Target.Image->RawData.GetData() + ((Y - Display.min.y) * ImageWidth + (X - Display.min.x)) * PixelBytes;
        LineStride = size_t(ImageWidth) * size_t(PixelBytes);
    }
    else
    {
        // A chunk's size comes from the data window and the tile size, neither bounded by the image.
        if (!CheckImageBudget(std::max(Chunk.width, 1), std::max(Chunk.height, 1), PixelBytes,
                              uint64(Target.Image->RawData.Num()), Target.Budget, OutError))
        {
            return false;
        }
        LineStride = size_t(Chunk.width) * size_t(PixelBytes);
        const size_t StagingBytes = LineStride * size_t(Chunk.height);
        if (Target.Staging->size() < StagingBytes)
        {
            Target.Staging->resize(StagingBytes);
        }
        std::memset(Target.Staging->data(), 0, StagingBytes);
        Base = Target.Staging->data();
    }
    for (int16_t Index = 0; Index < Decoder.channel_count; ++Index)
    {
        exr_coding_channel_info_t& Channel = Decoder.channels[Index];
        Channel.decode_to_ptr = nullptr;
        for (int32 Slot = 0; Slot < Target.PixelChannels; ++Slot)
        {
            if (Pick.Source[Slot] == Index)
            {
                Channel.decode_to_ptr = Base + Slot * Target.ChannelBytes;
                Channel.user_pixel_stride = PixelBytes;
                Channel.user_line_stride = static_cast<int32_t>(LineStride);
                Channel.user_bytes_per_element = static_cast<int16_t>(Target.ChannelBytes);
                Channel.user_data_type = Target.ChannelBytes == 2 ? EXR_PIXEL_HALF : EXR_PIXEL_FLOAT;
            }
        }
    }
    // The routines depend on the output pointers, which differ for every chunk.
    Result = exr_decoding_choose_default_routines(Ctx, 0, &Decoder);
    bInitialised = true;
    if (Result == EXR_ERR_SUCCESS)
    {
        Result = exr_decoding_run(Ctx, 0, &Decoder);
    }
    if (Result != EXR_ERR_SUCCESS)
    {
        return Fail(Result, Stream, OutError);
    }
    // Fill what the file leaves out: alpha 1, and grey copied to green and blue.
    if (Target.PixelChannels == 4 && (Pick.bGrey || Pick.Source[3] < 0))
    {
        const float One = 1.0f;
        const uint16 HalfOne = 0x3C00;
        const size_t Bytes = size_t(Target.ChannelBytes);
        for (int32 Row = 0; Row < Chunk.height; ++Row)
        {
            uint8* At = Base + size_t(Row) * LineStride;
            for (int32 Column = 0; Column < Chunk.width; ++Column, At += PixelBytes)
            {
                if (Pick.bGrey)
                {
                    std::memcpy(At + Bytes, At, Bytes);
                    std::memcpy(At + 2 * Bytes, At, Bytes);
                }
                if (Pick.Source[3] < 0)
                {
                    std::memcpy(At + 3 * Bytes, Bytes == 2 ? static_cast<const void*>(&HalfOne) : &One, Bytes);
                }
            }
        }
    }
    for (int32 Row = Top; Row <= Bottom && Left <= Right && !bInPlace; ++Row)
    {
        const uint8* From = Base + size_t(Row - Y) * LineStride + size_t(Left - X) * size_t(PixelBytes);
        uint8* To = Target.Image->RawData.GetData() +
                    ((Row - Display.min.y) * ImageWidth + (Left - Display.min.x)) * PixelBytes;
        std::memcpy(To, From, size_t(Right - Left + 1) * size_t(PixelBytes));
    }
    return true;
}

bool SameBox(const exr_attr_box2i_t& A, const exr_attr_box2i_t& B)
{
    return A.min.x == B.min.x && A.min.y == B.min.y && A.max.x == B.max.x && A.max.y == B.max.y;
}

// OpenEXR 3.1's zlib step keeps its output when that is exactly as long as the input, and readers
// then take those bytes as uncompressed pixels (fixed upstream after 3.4). Where the sizes are
// equal, store the pixels themselves, as the format asks for any block that does not shrink.
struct FZipFix
{
    exr_result_t (*Compress)(exr_encode_pipeline_t*) = nullptr;
};

exr_result_t CompressKeepingEqualSizeRaw(exr_encode_pipeline_t* Encoder)
{
    const FZipFix& Fix = *static_cast<const FZipFix*>(Encoder->encoding_user_data);
    const exr_result_t Result = Fix.Compress(Encoder);
    if (Result == EXR_ERR_SUCCESS && Encoder->compressed_bytes == Encoder->packed_bytes &&
        Encoder->compressed_buffer != Encoder->packed_buffer)
    {
        std::memcpy(Encoder->compressed_buffer, Encoder->packed_buffer, Encoder->packed_bytes);
    }
    return Result;
}

// The most each compression method expands its bytes, bounding what a file can decode to. RLE
// makes 128 bytes of two; B44 packs sixteen halves (32 bytes) in no fewer than 3. The zlib methods
// are deflate's limit (PXR24 widens 24-bit floats to 32 after it); PIZ's Huffman stage, whose run
// code repeats a value 255 times in a few bits, stays below four times that. DWA keeps at least
// each 8 x 8 block's DC value, deflated: 64 samples for every deflated one.
struct FExpansion
{
    const char* Name;
    uint64 Max;
};

constexpr FExpansion GExpansions[] = {
    {"uncompressed", 1},                 // NONE
    {"RLE", 64},                         // RLE
    {"ZIPS", GMaxDeflateRatio},          // ZIPS
    {"ZIP", GMaxDeflateRatio},           // ZIP
    {"PIZ", GMaxDeflateRatio * 4},       // PIZ
    {"PXR24", GMaxDeflateRatio * 4 / 3}, // PXR24
    {"B44", 11},                         // B44
    {"B44A", 11},                        // B44A
    {"DWAA", GMaxDeflateRatio * 64},     // DWAA
    {"DWAB", GMaxDeflateRatio * 64},     // DWAB
};
static_assert(sizeof(GExpansions) / sizeof(GExpansions[0]) == EXR_COMPRESSION_LAST_TYPE);

// The bytes of one pixel of the channels the image is made of (each named once in Pick).
uint64 PickedPixelBytes(const exr_attr_chlist_t& Channels, const FChannelPick& Pick)
{
    uint64 Bytes = 0;
    for (int32 Slot = 0; Slot < 4; ++Slot)
    {
        const int32 Source = Pick.Source[Slot];
        if (Source >= 0)
        {
            Bytes += Channels.entries[Source].pixel_type == EXR_PIXEL_HALF ? 2 : 4;
        }
    }
    return Bytes;
}

// Refuses a file too short for the chunks its header asks for, or for the pixels they decode to,
// before the image is allocated or a chunk is visited.
bool CheckChunksFit(exr_context_t Ctx, std::span<const uint8> Bytes, exr_storage_t Storage, uint64 DecodedBytes,
                    int64 Width, int64 Height, const FExrStream& Stream, std::string& OutError)
{
    int32_t NumChunks = 0;
    exr_compression_t Compression = EXR_COMPRESSION_NONE;
    exr_result_t Result = exr_get_chunk_count(Ctx, 0, &NumChunks);
    if (Result != EXR_ERR_SUCCESS || (Result = exr_get_compression(Ctx, 0, &Compression)) != EXR_ERR_SUCCESS)
    {
        return Fail(Result, Stream, OutError);
    }
    // Each chunk has its offset (8 bytes) and its header: y and size, or the tile's four
    // coordinates and size.
    const uint64 ChunkBytes = 8 + (Storage == EXR_STORAGE_TILED ? 20 : 8);
    if (uint64(NumChunks) * ChunkBytes > Bytes.size())
    {
        OutError = "the file's " + std::to_string(NumChunks) + " chunks need at least " +
                   std::to_string(uint64(NumChunks) * ChunkBytes) + " bytes; the file has " +
                   std::to_string(Bytes.size());
        return false;
    }
    // The library refuses a method it does not know when it reads the header.
    const FExpansion& Expansion = GExpansions[std::min<size_t>(size_t(Compression), EXR_COMPRESSION_LAST_TYPE - 1)];
    return CheckDecodedSize(Width, Height, DecodedBytes, Bytes.size(), Expansion.Max, Expansion.Name, OutError);
}

struct FDecoderScope
{
    exr_context_t Ctx;
    exr_decode_pipeline_t& Decoder;
    bool& bInitialised;
    ~FDecoderScope()
    {
        if (bInitialised)
        {
            exr_decoding_destroy(Ctx, &Decoder);
        }
    }
};
} // namespace

bool ReadExr(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
             std::string& OutError)
{
    const FCodecBudgetScope BudgetScope(Budget);
    FExrStream Stream;
    Stream.Bytes = Bytes;
    exr_context_initializer_t Init = MakeInitializer(Stream);
    Init.write_fn = nullptr;
    FExrContext Context;
    exr_result_t Result = exr_start_read(&Context.Ctx, "memory", &Init);
    if (Result != EXR_ERR_SUCCESS)
    {
        return Fail(Result, Stream, OutError);
    }
    exr_context_t Ctx = Context.Ctx;
    int NumParts = 0;
    exr_storage_t Storage = EXR_STORAGE_SCANLINE;
    const exr_attr_chlist_t* Channels = nullptr;
    exr_attr_box2i_t Data = {}, Display = {};
    if ((Result = exr_get_count(Ctx, &NumParts)) != EXR_ERR_SUCCESS ||
        (Result = exr_get_storage(Ctx, 0, &Storage)) != EXR_ERR_SUCCESS ||
        (Result = exr_get_channels(Ctx, 0, &Channels)) != EXR_ERR_SUCCESS ||
        (Result = exr_get_data_window(Ctx, 0, &Data)) != EXR_ERR_SUCCESS ||
        (Result = exr_get_display_window(Ctx, 0, &Display)) != EXR_ERR_SUCCESS)
    {
        return Fail(Result, Stream, OutError);
    }
    FImageFileInfo& Info = OutResult.Info;
    for (int Part = 1; Part < NumParts; ++Part)
    {
        const char* Name = nullptr;
        exr_get_name(Ctx, Part, &Name);
        Info.OtherParts.push_back(Name ? Name : "part " + std::to_string(Part));
    }
    if (Storage != EXR_STORAGE_SCANLINE && Storage != EXR_STORAGE_TILED)
    {
        OutError = "deep images are not supported";
        return false;
    }
    FChannelPick Pick;
    if (!PickChannels(*Channels, Pick, OutError))
    {
        return false;
    }
    exr_attr_chromaticities_t Chromaticities = {};
    if (exr_attr_get_chromaticities(Ctx, 0, "chromaticities", &Chromaticities) == EXR_ERR_SUCCESS)
    {
        Info.bHasChromaticities = true;
        Info.Chromaticities = {Chromaticities.red_x,   Chromaticities.red_y,  Chromaticities.green_x,
                               Chromaticities.green_y, Chromaticities.blue_x, Chromaticities.blue_y,
                               Chromaticities.white_x, Chromaticities.white_y};
    }
    const bool bRedOnly = IsRedOnly(Pick);
    const ERawImageFormat::Type Format = bRedOnly ? (Pick.bHalf ? ERawImageFormat::R16F : ERawImageFormat::R32F)
                                                  : (Pick.bHalf ? ERawImageFormat::RGBA16F : ERawImageFormat::RGBA32F);
    const int64 Width = int64(Display.max.x) - Display.min.x + 1;
    const int64 Height = int64(Display.max.y) - Display.min.y + 1;
    Info.NumChannels = (Pick.bGrey ? 1 : (Pick.Source[0] >= 0) + (Pick.Source[1] >= 0) + (Pick.Source[2] >= 0)) +
                       (Pick.Source[3] >= 0);
    Info.BitsPerChannel = Pick.bHalf ? 16 : 32;
    Info.bFloat = !Pick.bUint;
    Info.Transfer = EFileTransfer::Linear;
    Info.Layout = DescribeChannels(Pick) + (Storage == EXR_STORAGE_TILED ? ", tiled" : ", scanlines");
    if (Width < 1 || Height < 1 || Width > 0x7fffffff || Height > 0x7fffffff)
    {
        OutError = "display window without pixels";
        return false;
    }
    SetDecodedShape(OutResult, static_cast<int32>(Width), static_cast<int32>(Height), Format, EGammaSpace::Linear,
                    !Pick.bUint);
    if (Pick.bUint)
    {
        OutResult.Notes.push_back("uint channels are held as float: exact up to 16777216");
    }
    if (!SameBox(Data, Display))
    {
        OutResult.Notes.push_back("the data window differs from the display window; pixels outside the data "
                                  "window are black, with the file's alpha (transparent, or opaque without an "
                                  "alpha channel)");
    }
    if (bHeaderOnly)
    {
        return true;
    }
    // Only the chunks that meet the display window are read.
    const int64 Left = std::max(Data.min.x, Display.min.x), Right = std::min(Data.max.x, Display.max.x);
    const int64 Top = std::max(Data.min.y, Display.min.y), Bottom = std::min(Data.max.y, Display.max.y);
    const uint64 DataPixels = Left > Right || Top > Bottom ? 0 : uint64(Right - Left + 1) * uint64(Bottom - Top + 1);
    if (!CheckChunksFit(Ctx, Bytes, Storage, DataPixels * PickedPixelBytes(*Channels, Pick), Width, Height, Stream,
                        OutError))
    {
        return false;
    }
    const int32 PixelChannels = bRedOnly ? 1 : 4;
    const int32 ChannelBytes = Pick.bHalf ? 2 : 4;
    if (!CheckImageBudget(Width, Height, PixelChannels * ChannelBytes, 0, Budget, OutError))
    {
        return false;
    }
    FImage Image(static_cast<int32>(Width), static_cast<int32>(Height), 1, Format, EGammaSpace::Linear);
    // Every pixel starts as one outside the data window: no colour, and the alpha the file has
    // there (none, or 1 when it has no alpha channel). A pixel that no chunk writes keeps that,
    // never what the heap held.
    {
        std::memset(Image.RawData.GetData(), 0, static_cast<size_t>(Image.RawData.Num()));
        if (PixelChannels == 4 && Pick.Source[3] < 0)
        {
            const int64 NumPixels = Image.GetNumPixels();
            uint8* Pixels = Image.RawData.GetData();
            const float One = 1.0f;
            const uint16 HalfOne = 0x3C00;
            for (int64 Pixel = 0; Pixel < NumPixels; ++Pixel)
            {
                std::memcpy(Pixels + (Pixel * 4 + 3) * ChannelBytes,
                            ChannelBytes == 2 ? static_cast<const void*>(&HalfOne) : &One, size_t(ChannelBytes));
            }
        }
    }
    std::vector<uint8> Staging;
    const FChunkTarget Target = {&Pick, ChannelBytes, PixelChannels, Display, &Image, &Staging, Budget};
    exr_decode_pipeline_t Decoder = {};
    bool bInitialised = false;
    const FDecoderScope DecoderScope = {Ctx, Decoder, bInitialised};
    exr_chunk_info_t Chunk = {};
    if (Storage == EXR_STORAGE_SCANLINE)
    {
        int32_t LinesPerChunk = 0;
        if ((Result = exr_get_scanlines_per_chunk(Ctx, 0, &LinesPerChunk)) != EXR_ERR_SUCCESS || LinesPerChunk < 1)
        {
            return Fail(Result, Stream, OutError);
        }
        const int64 FirstY =
            Top > Bottom ? Bottom + 1 : Data.min.y + (Top - Data.min.y) / LinesPerChunk * LinesPerChunk;
        for (int64 Y = FirstY; Y <= Bottom; Y += LinesPerChunk)
        {
            if ((Result = exr_read_scanline_chunk_info(Ctx, 0, static_cast<int>(Y), &Chunk)) != EXR_ERR_SUCCESS)
            {
                return Fail(Result, Stream, OutError);
            }
            if (!DecodeChunk(Ctx, Chunk, Data.min.x, Chunk.start_y, Decoder, bInitialised, Target, Stream, OutError))
            {
                return false;
            }
        }
    }
    else
    {
        uint32_t TileWidth = 0, TileHeight = 0;
        exr_tile_level_mode_t Levels = EXR_TILE_ONE_LEVEL;
        exr_tile_round_mode_t Round = EXR_TILE_ROUND_DOWN;
        if ((Result = exr_get_tile_descriptor(Ctx, 0, &TileWidth, &TileHeight, &Levels, &Round)) != EXR_ERR_SUCCESS ||
            TileWidth < 1 || TileHeight < 1)
        {
            return Fail(Result, Stream, OutError);
        }
        if (Levels != EXR_TILE_ONE_LEVEL)
        {
            OutResult.Notes.push_back("only the first of the file's mip levels is read");
        }
        for (int64 TileY = (Top - Data.min.y) / TileHeight;
             Top <= Bottom && TileY <= (Bottom - Data.min.y) / TileHeight; ++TileY)
        {
            for (int64 TileX = (Left - Data.min.x) / TileWidth;
                 Left <= Right && TileX <= (Right - Data.min.x) / TileWidth; ++TileX)
            {
                if ((Result = exr_read_tile_chunk_info(Ctx, 0, static_cast<int>(TileX), static_cast<int>(TileY), 0, 0,
                                                       &Chunk)) != EXR_ERR_SUCCESS)
                {
                    return Fail(Result, Stream, OutError);
                }
                const int32 X = static_cast<int32>(Data.min.x + TileX * TileWidth);
                const int32 Y = static_cast<int32>(Data.min.y + TileY * TileHeight);
                if (!DecodeChunk(Ctx, Chunk, X, Y, Decoder, bInitialised, Target, Stream, OutError))
                {
                    return false;
                }
            }
        }
    }
    OutResult.Image.Swap(Image);
    return true;
}

bool WriteExr(const FImageView& Image, const FImageWriteOptions& Options, std::vector<uint8>& OutBytes,
              std::string& OutError)
{
    static constexpr exr_compression_t GCompressions[] = {
        EXR_COMPRESSION_NONE, EXR_COMPRESSION_RLE, EXR_COMPRESSION_ZIPS, EXR_COMPRESSION_ZIP, EXR_COMPRESSION_PIZ};
    const size_t CompressionIndex = static_cast<size_t>(Options.ExrCompression);
    if (CompressionIndex >= sizeof(GCompressions) / sizeof(GCompressions[0]))
    {
        OutError = "unknown compression";
        return false;
    }
    const bool bHalf = Image.Format == ERawImageFormat::RGBA16F || Image.Format == ERawImageFormat::R16F;
    const bool bRedOnly = Image.Format == ERawImageFormat::R16F || Image.Format == ERawImageFormat::R32F;
    const int32 ChannelBytes = bHalf ? 2 : 4;
    const int32 PixelChannels = bRedOnly ? 1 : 4;
    const int32 PixelBytes = ChannelBytes * PixelChannels;
    const int64 NumPixels = Image.GetNumPixels();
    // Alpha that is 1 everywhere is left out, as readers take a missing alpha for 1.
    bool bOpaque = !bRedOnly;
    for (int64 Pixel = 0; Pixel < NumPixels && bOpaque; ++Pixel)
    {
        const uint8* Alpha = static_cast<const uint8*>(Image.RawData) + Pixel * PixelBytes + 3 * ChannelBytes;
        bOpaque = bHalf ? LoadLE16(Alpha) == 0x3C00 : LoadLE32(Alpha) == 0x3F800000u;
    }

    FExrStream Stream;
    OutBytes.clear();
    // A chunk that does not shrink is stored as it is, so the file stays within the pixels, an
    // offset and a header for each scanline at most, and the header: room for that up front keeps
    // the growing file from doubling its block past it (an incompressible image held 2x itself).
    OutBytes.reserve(static_cast<size_t>(uint64(NumPixels) * uint64(PixelBytes) + 16 * uint64(Image.SizeY) + 65536));
    Stream.Out = &OutBytes;
    exr_context_initializer_t Init = MakeInitializer(Stream);
    Init.read_fn = nullptr;
    Init.size_fn = nullptr;
    FExrContext Context;
    exr_result_t Result = exr_start_write(&Context.Ctx, "memory", EXR_WRITE_FILE_DIRECTLY, &Init);
    int Part = 0;
    exr_context_t Ctx = Context.Ctx;
    const char* Names[] = {"R", "G", "B", "A"};
    const int32 NumChannels = bRedOnly ? 1 : bOpaque ? 3 : 4;
    if (Result == EXR_ERR_SUCCESS)
    {
        Result = exr_add_part(Ctx, nullptr, EXR_STORAGE_SCANLINE, &Part);
    }
    if (Result == EXR_ERR_SUCCESS)
    {
        Result =
            exr_initialize_required_attr_simple(Ctx, Part, Image.SizeX, Image.SizeY, GCompressions[CompressionIndex]);
    }
    for (int32 Index = 0; Index < NumChannels && Result == EXR_ERR_SUCCESS; ++Index)
    {
        Result = exr_add_channel(Ctx, Part, Names[Index], bHalf ? EXR_PIXEL_HALF : EXR_PIXEL_FLOAT,
                                 EXR_PERCEPTUALLY_LOGARITHMIC, 1, 1);
    }
    if (Result == EXR_ERR_SUCCESS)
    {
        Result = exr_write_header(Ctx);
    }
    int32_t LinesPerChunk = 0;
    if (Result == EXR_ERR_SUCCESS)
    {
        Result = exr_get_scanlines_per_chunk(Ctx, Part, &LinesPerChunk);
    }
    if (Result != EXR_ERR_SUCCESS)
    {
        return Fail(Result, Stream, OutError);
    }
    exr_encode_pipeline_t Encoder = {};
    FZipFix ZipFix;
    bool bInitialised = false;
    for (int32 Y = 0; Y < Image.SizeY && Result == EXR_ERR_SUCCESS; Y += LinesPerChunk)
    {
        exr_chunk_info_t Chunk = {};
        Result = exr_write_scanline_chunk_info(Ctx, Part, Y, &Chunk);
        if (Result == EXR_ERR_SUCCESS)
        {
            Result = bInitialised ? exr_encoding_update(Ctx, Part, &Chunk, &Encoder)
                                  : exr_encoding_initialize(Ctx, Part, &Chunk, &Encoder);
        }
        if (Result != EXR_ERR_SUCCESS)
        {
            break;
        }
        const uint8* Rows = static_cast<const uint8*>(Image.RawData) + int64(Y) * Image.SizeX * PixelBytes;
        for (int16_t Index = 0; Index < Encoder.channel_count; ++Index)
        {
            exr_coding_channel_info_t& Channel = Encoder.channels[Index];
            const std::string_view Name = Channel.channel_name;
            const int32 Slot = Name == "R" ? 0 : Name == "G" ? 1 : Name == "B" ? 2 : 3;
            Channel.encode_from_ptr = Rows + Slot * ChannelBytes;
            Channel.user_pixel_stride = PixelBytes;
            Channel.user_line_stride = Image.SizeX * PixelBytes;
            Channel.user_bytes_per_element = static_cast<int16_t>(ChannelBytes);
            Channel.user_data_type = bHalf ? EXR_PIXEL_HALF : EXR_PIXEL_FLOAT;
        }
        if (!bInitialised)
        {
            Result = exr_encoding_choose_default_routines(Ctx, Part, &Encoder);
            bInitialised = true;
            if (Result == EXR_ERR_SUCCESS && Encoder.compress_fn &&
                (GCompressions[CompressionIndex] == EXR_COMPRESSION_ZIP ||
                 GCompressions[CompressionIndex] == EXR_COMPRESSION_ZIPS))
            {
                ZipFix.Compress = Encoder.compress_fn;
                Encoder.encoding_user_data = &ZipFix;
                Encoder.compress_fn = CompressKeepingEqualSizeRaw;
            }
        }
        if (Result == EXR_ERR_SUCCESS)
        {
            Result = exr_encoding_run(Ctx, Part, &Encoder);
        }
    }
    if (bInitialised)
    {
        exr_encoding_destroy(Ctx, &Encoder);
    }
    if (Result == EXR_ERR_SUCCESS)
    {
        // Finishing writes the chunk offset table.
        Result = exr_finish(&Context.Ctx);
        Context.Ctx = nullptr;
    }
    if (Result != EXR_ERR_SUCCESS)
    {
        return Fail(Result, Stream, OutError);
    }
    return true;
}
} // namespace Pixmill::Companion::ImageFiles
