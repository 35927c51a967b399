// Decoding and encoding through the companion's image-file interface, each beside the same work
// done by calling the codec library directly (libspng, TurboJPEG, OpenEXRCore) into a plain buffer:
// the difference is what the interface adds (checks, the blue-first reorder, the image record).
#include "ImageFiles.h"

#include <benchmark/benchmark.h>
#include <openexr.h>
#include <spng.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace Pixmill::Companion;

constexpr int32 GSize = 2048;

// A smooth picture with a little noise, so that the codecs do typical work.
FImage MakeImage(ERawImageFormat::Type Format)
{
    FImage Image(GSize, GSize, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    FLinearColor* Pixels = Image.AsRGBA32F().GetData();
    uint32 State = 1;
    for (int32 Y = 0; Y < GSize; ++Y)
    {
        for (int32 X = 0; X < GSize; ++X)
        {
            State = State * 1664525u + 1013904223u;
            // The top byte is 0 to 255, so the noise lies between 0 and 0.1.
            const float Noise = static_cast<float>(State >> 24) / 2550.0f;
            // The ranges are chosen to stay within [0, 1], so nothing clips in an integer format:
            // red 0.1 to 1.0, green 0.1 to 0.9, blue at most 2047 / 2048 since the XOR of two
            // numbers below 2048 stays below 2048, and alpha 0.75 to 0.85.
            Pixels[int64(Y) * GSize + X] =
                FLinearColor(0.5f + 0.4f * std::sin(X * 0.01f) + Noise, 0.5f + 0.4f * std::cos(Y * 0.013f),
                             float(X ^ Y) / GSize, 0.75f + Noise);
        }
    }
    FImage Out;
    // The 8-bit picture is stored with the sRGB curve, other formats stay linear.
    Image.CopyTo(Out, Format, Format == ERawImageFormat::BGRA8 ? EGammaSpace::sRGB : EGammaSpace::Linear);
    return Out;
}

// Prepares the input of the decoding benchmarks outside their timed loops. The direct decoders use
// it too, so both sides of a comparison read a file made in the same way.
std::vector<uint8> Encoded(EImageContainer Container, ERawImageFormat::Type Format)
{
    std::vector<uint8> Bytes;
    std::string Error;
    WriteImage(MakeImage(Format), Container, FImageWriteOptions(), Bytes, Error);
    return Bytes;
}

void Decode(benchmark::State& State, EImageContainer Container, ERawImageFormat::Type Format)
{
    const std::vector<uint8> Bytes = Encoded(Container, Format);
    for (auto _ : State)
    {
        // The result is created inside the loop, so each iteration pays for its own image storage,
        // as the direct decoders do with their vectors.
        FReadImageResult Result;
        std::string Error;
        if (!ReadImage(Bytes, Container, FImageReadOptions(), Result, Error))
        {
            State.SkipWithError(Error.c_str());
        }
        benchmark::DoNotOptimize(Result.Image.RawData.GetData());
    }
    // Items are pixels, 4194304 per iteration, which keeps rates comparable between containers
    // whose compressed sizes differ.
    State.SetItemsProcessed(int64_t(State.iterations()) * GSize * GSize);
}

// The picture is made once, before timing; the output vector starts empty in each iteration, so
// its growth is part of the measured cost.
void Encode(benchmark::State& State, EImageContainer Container, ERawImageFormat::Type Format)
{
    const FImage Image = MakeImage(Format);
    for (auto _ : State)
    {
        std::vector<uint8> Bytes;
        std::string Error;
        if (!WriteImage(Image, Container, FImageWriteOptions(), Bytes, Error))
        {
            State.SkipWithError(Error.c_str());
        }
        benchmark::DoNotOptimize(Bytes.data());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * GSize * GSize);
}

// Direct libspng: the whole image as RGBA8 into a buffer of the caller's.
void DirectPngDecode(benchmark::State& State)
{
    const std::vector<uint8> Bytes = Encoded(EImageContainer::PNG, ERawImageFormat::BGRA8);
    for (auto _ : State)
    {
        spng_ctx* Ctx = spng_ctx_new(0);
        // The context reads from this memory without taking ownership, so Bytes has to outlive it.
        spng_set_png_buffer(Ctx, Bytes.data(), Bytes.size());
        // Four bytes per pixel, 16777216 in all. The vector also clears them, and that time is
        // included.
        std::vector<uint8> Out(size_t(GSize) * GSize * 4);
        spng_decode_image(Ctx, Out.data(), Out.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        spng_ctx_free(Ctx);
        benchmark::DoNotOptimize(Out.data());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * GSize * GSize);
}

// Direct libspng encode of red-first pixels (no reorder to do), with the sRGB chunk.
void DirectPngEncode(benchmark::State& State)
{
    const FImage Image = MakeImage(ERawImageFormat::BGRA8);
    std::vector<uint8> Rgba(Image.RawData.GetData(), Image.RawData.GetData() + Image.RawData.Num());
    for (size_t Index = 0; Index < Rgba.size(); Index += 4)
    {
        // BGRA8 bytes lie blue, green, red, alpha; exchanging bytes 0 and 2 gives the order PNG
        // stores. It happens before the timed loop.
        std::swap(Rgba[Index], Rgba[Index + 2]);
    }
    for (auto _ : State)
    {
        spng_ctx* Ctx = spng_ctx_new(SPNG_CTX_ENCODER);
        // Selects an internal, growing output buffer; it must be set before encoding starts, since
        // no file or stream is attached.
        spng_set_option(Ctx, SPNG_ENCODE_TO_BUFFER, 1);
        // Takes the level from the interface's default options, so both sides ask for the same
        // compression effort.
        spng_set_option(Ctx, SPNG_IMG_COMPRESSION_LEVEL, FImageWriteOptions().PngCompressionLevel);
        // After the size come the bit depth and colour type, then the compression, filter and
        // interlace methods; the last zero means not interlaced.
        spng_ihdr Ihdr = {uint32_t(GSize), uint32_t(GSize), 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0, 0, 0};
        spng_set_ihdr(Ctx, &Ihdr);
        spng_set_srgb(Ctx, 0);
        // SPNG_FMT_PNG says the pixels already have the layout declared in the header. Finalizing
        // writes the end chunk, without which the finished buffer cannot be fetched below.
        spng_encode_image(Ctx, Rgba.data(), Rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
        size_t Size = 0;
        int Error = 0;
        // Fetching the buffer passes its ownership to the caller, hence the free after the bytes
        // have been copied into a vector.
        void* Buffer = spng_get_png_buffer(Ctx, &Size, &Error);
        std::vector<uint8> Out(static_cast<uint8*>(Buffer), static_cast<uint8*>(Buffer) + Size);
        free(Buffer);
        spng_ctx_free(Ctx);
        benchmark::DoNotOptimize(Out.data());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * GSize * GSize);
}

void DirectJpegDecode(benchmark::State& State)
{
    const std::vector<uint8> Bytes = Encoded(EImageContainer::JPEG, ERawImageFormat::BGRA8);
    for (auto _ : State)
    {
        tjhandle Handle = tjInitDecompress();
        int Width = 0, Height = 0, Subsampling = 0, ColourSpace = 0;
        // The header has to be read first, because the output is sized from the dimensions it
        // returns.
        tjDecompressHeader3(Handle, Bytes.data(), Bytes.size(), &Width, &Height, &Subsampling, &ColourSpace);
        std::vector<uint8> Out(size_t(Width) * size_t(Height) * 4);
        // A pitch of 0 means tightly packed rows. Asking for TJPF_BGRA makes the codec write blue
        // first itself, so no separate reorder is needed.
        tjDecompress2(Handle, Bytes.data(), Bytes.size(), Out.data(), Width, 0, Height, TJPF_BGRA, 0);
        tjDestroy(Handle);
        benchmark::DoNotOptimize(Out.data());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * GSize * GSize);
}

void DirectJpegEncode(benchmark::State& State)
{
    const FImage Image = MakeImage(ERawImageFormat::BGRA8);
    for (auto _ : State)
    {
        tjhandle Handle = tjInitCompress();
        // The worst-case size for this subsampling. It has to be computed with the same
        // subsampling that is passed to tjCompress2.
        std::vector<uint8> Out(tjBufSize(GSize, GSize, TJSAMP_444));
        unsigned char* Buffer = Out.data();
        unsigned long Size = Out.size();
        // The buffer belongs to a vector, so the library must not reallocate it; TJFLAG_NOREALLOC
        // forbids that, and the worst-case size makes it unnecessary. Size goes in as the capacity
        // and comes back as the number of bytes written.
        tjCompress2(Handle, Image.RawData.GetData(), GSize, 0, GSize, TJPF_BGRA, &Buffer, &Size, TJSAMP_444, 90,
                    TJFLAG_NOREALLOC | TJFLAG_ACCURATEDCT);
        Out.resize(Size);
        tjDestroy(Handle);
        benchmark::DoNotOptimize(Out.data());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * GSize * GSize);
}

// User data for the OpenEXRCore callbacks. It borrows both vectors: decoding sets only In and
// encoding sets only Out, so each callback may use only the pointer of its own direction.
struct FMemory
{
    const std::vector<uint8>* In = nullptr;
    std::vector<uint8>* Out = nullptr;
};

int64_t ReadMemory(exr_const_context_t, void* User, void* Buffer, uint64_t Size, uint64_t Offset,
                   exr_stream_error_func_ptr_t)
{
    const std::vector<uint8>& In = *static_cast<FMemory*>(User)->In;
    // Returns a short count at the end of the data: with 100 bytes, a request for 40 at offset 80
    // yields 20, and one at offset 100 yields 0. The offset is tested first because the unsigned
    // subtraction would otherwise wrap.
    const uint64_t Count = Offset >= In.size() ? 0 : std::min<uint64_t>(Size, In.size() - Offset);
    std::memcpy(Buffer, In.data() + Offset, Count);
    return int64_t(Count);
}

int64_t SizeOfMemory(exr_const_context_t, void* User)
{
    return int64_t(static_cast<FMemory*>(User)->In->size());
}

int64_t WriteMemory(exr_const_context_t, void* User, const void* Buffer, uint64_t Size, uint64_t Offset,
                    exr_stream_error_func_ptr_t)
{
    std::vector<uint8>& Out = *static_cast<FMemory*>(User)->Out;
    // Grows only when the write passes the current end, so writing to an earlier offset overwrites
    // in place and never shortens the file. Writing 10 bytes at offset 100 into an empty vector
    // gives 110 bytes, the first 100 of them zero.
    if (Out.size() < Offset + Size)
    {
        Out.resize(Offset + Size);
    }
    std::memcpy(Out.data() + Offset, Buffer, Size);
    return int64_t(Size);
}

// Direct OpenEXRCore: every chunk decoded straight into an interleaved RGBA half buffer.
void DirectExrDecode(benchmark::State& State)
{
    const std::vector<uint8> Bytes = Encoded(EImageContainer::EXR, ERawImageFormat::RGBA16F);
    for (auto _ : State)
    {
        FMemory Memory{&Bytes, nullptr};
        exr_context_initializer_t Init = EXR_DEFAULT_CONTEXT_INITIALIZER;
        Init.user_data = &Memory;
        Init.read_fn = ReadMemory;
        Init.size_fn = SizeOfMemory;
        exr_context_t Ctx = nullptr;
        exr_start_read(&Ctx, "memory", &Init);
        // Four half floats make 8 bytes per pixel.
        std::vector<uint8> Out(size_t(GSize) * GSize * 8);
        int32_t Lines = 0;
        exr_get_scanlines_per_chunk(Ctx, 0, &Lines);
        exr_decode_pipeline_t Decoder = {};
        for (int32 Y = 0; Y < GSize; Y += Lines)
        {
            exr_chunk_info_t Chunk = {};
            exr_read_scanline_chunk_info(Ctx, 0, Y, &Chunk);
            // The pipeline is set up on the first chunk and only updated for later ones, so it can
            // keep its working buffers.
            if (Y == 0)
            {
                exr_decoding_initialize(Ctx, 0, &Chunk, &Decoder);
            }
            else
            {
                exr_decoding_update(Ctx, 0, &Chunk, &Decoder);
            }
            for (int16_t Index = 0; Index < Decoder.channel_count; ++Index)
            {
                exr_coding_channel_info_t& Channel = Decoder.channels[Index];
                const char Name = Channel.channel_name[0];
                // Channels are found by name because EXR keeps them sorted by name, not in RGBA
                // order; any name other than R, G or B goes to the alpha slot.
                const int Slot = Name == 'R' ? 0 : Name == 'G' ? 1 : Name == 'B' ? 2 : 3;
                // Points at this channel's first sample in row Y and has to be set again for every
                // chunk. For Y = 16 and green it is (16 * 2048 * 4 + 1) * 2 = 262146 bytes into
                // the buffer.
                Channel.decode_to_ptr = Out.data() + (size_t(Y) * GSize * 4 + size_t(Slot)) * 2;
                // Stepping 8 bytes per sample and 16384 per line lets the four channels interleave
                // in one buffer.
                Channel.user_pixel_stride = 8;
                Channel.user_line_stride = GSize * 8;
                Channel.user_bytes_per_element = 2;
                Channel.user_data_type = EXR_PIXEL_HALF;
            }
            // Called after the channels are filled in, because the choice of unpacking routine
            // depends on their strides and types.
            exr_decoding_choose_default_routines(Ctx, 0, &Decoder);
            exr_decoding_run(Ctx, 0, &Decoder);
        }
        // The pipeline's buffers are released through the context, so this comes before
        // exr_finish.
        exr_decoding_destroy(Ctx, &Decoder);
        exr_finish(&Ctx);
        benchmark::DoNotOptimize(Out.data());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * GSize * GSize);
}

void DirectExrEncode(benchmark::State& State)
{
    const FImage Image = MakeImage(ERawImageFormat::RGBA16F);
    for (auto _ : State)
    {
        std::vector<uint8> Out;
        FMemory Memory{nullptr, &Out};
        exr_context_initializer_t Init = EXR_DEFAULT_CONTEXT_INITIALIZER;
        Init.user_data = &Memory;
        Init.write_fn = WriteMemory;
        exr_context_t Ctx = nullptr;
        // Writes straight to the target instead of to a temporary that is renamed at the end; the
        // output here is memory reached through the callback.
        exr_start_write(&Ctx, "memory", EXR_WRITE_FILE_DIRECTLY, &Init);
        int Part = 0;
        exr_add_part(Ctx, nullptr, EXR_STORAGE_SCANLINE, &Part);
        // Sets the windows and the compression, which must be in place before the header is
        // written. ZIP packs 16 lines per chunk, so the loop below runs 2048 / 16 = 128 times.
        exr_initialize_required_attr_simple(Ctx, Part, GSize, GSize, EXR_COMPRESSION_ZIP);
        for (const char* Name : {"R", "G", "B", "A"})
        {
            // The perceptual setting is only a hint for lossy compressors and does not change ZIP
            // data. The two ones mean no subsampling in x or y.
            exr_add_channel(Ctx, Part, Name, EXR_PIXEL_HALF, EXR_PERCEPTUALLY_LOGARITHMIC, 1, 1);
        }
        exr_write_header(Ctx);
        int32_t Lines = 0;
        exr_get_scanlines_per_chunk(Ctx, Part, &Lines);
        exr_encode_pipeline_t Encoder = {};
        for (int32 Y = 0; Y < GSize; Y += Lines)
        {
            exr_chunk_info_t Chunk = {};
            exr_write_scanline_chunk_info(Ctx, Part, Y, &Chunk);
            if (Y == 0)
            {
                exr_encoding_initialize(Ctx, Part, &Chunk, &Encoder);
            }
            else
            {
                exr_encoding_update(Ctx, Part, &Chunk, &Encoder);
            }
            for (int16_t Index = 0; Index < Encoder.channel_count; ++Index)
            {
                exr_coding_channel_info_t& Channel = Encoder.channels[Index];
                const char Name = Channel.channel_name[0];
                const int Slot = Name == 'R' ? 0 : Name == 'G' ? 1 : Name == 'B' ? 2 : 3;
                // The same offset arithmetic as in DirectExrDecode, here for reading: each channel
                // takes its samples from the interleaved picture, so no planar copy is made first.
                Channel.encode_from_ptr = Image.RawData.GetData() + (size_t(Y) * GSize * 4 + size_t(Slot)) * 2;
                Channel.user_pixel_stride = 8;
                Channel.user_line_stride = GSize * 8;
                Channel.user_bytes_per_element = 2;
                Channel.user_data_type = EXR_PIXEL_HALF;
            }
            // One choice serves all chunks, because strides and types stay the same and only the
            // pointers move. It still has to follow the channel setup of the first chunk.
            if (Y == 0)
            {
                exr_encoding_choose_default_routines(Ctx, Part, &Encoder);
            }
            exr_encoding_run(Ctx, Part, &Encoder);
        }
        exr_encoding_destroy(Ctx, &Encoder);
        // Closing the context completes the file, so Out is used only after this call.
        exr_finish(&Ctx);
        benchmark::DoNotOptimize(Out.data());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * GSize * GSize);
}
} // namespace

// Each direct codec run is registered just before the interface run it is compared with.
// BENCHMARK_CAPTURE binds the container and format, and the run is reported under a name such as
// Decode/Png.
BENCHMARK(DirectPngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Png, EImageContainer::PNG, ERawImageFormat::BGRA8)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectPngEncode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, Png, EImageContainer::PNG, ERawImageFormat::BGRA8)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectJpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Jpeg, EImageContainer::JPEG, ERawImageFormat::BGRA8)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectJpegEncode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, Jpeg, EImageContainer::JPEG, ERawImageFormat::BGRA8)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectExrDecode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Exr, EImageContainer::EXR, ERawImageFormat::RGBA16F)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectExrEncode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, Exr, EImageContainer::EXR, ERawImageFormat::RGBA16F)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
