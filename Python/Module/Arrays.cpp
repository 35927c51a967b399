// Images as numpy arrays and back: the dtype table, arrays over an image's own storage, and views
// of the package's arrays.
#include "ModuleSupport.h"

#include "Memory.h"
#include "ParallelFor.h"
#include "RawFormatNames.h"

#include <algorithm>
#include <cstdint>

namespace Pixmill::Python
{
namespace
{
// One row a raw format: the numpy type its channels are and how many it has. BGRA8 is listed in
// its memory order; arrays of it are RGBA unless asked for blue first. BGRE8 has no row: it
// arrives as RGBA32F.
struct FArrayFormat
{
    ERawImageFormat::Type Format;
    char Kind; // numpy's kind: 'u' unsigned integer, 'f' float
    int32 ItemSize;
    int32 NumChannels;
};

constexpr FArrayFormat ArrayFormats[] = {
    {ERawImageFormat::G8, 'u', 1, 1},      {ERawImageFormat::BGRA8, 'u', 1, 4},   {ERawImageFormat::RGBA16, 'u', 2, 4},
    {ERawImageFormat::RGBA16F, 'f', 2, 4}, {ERawImageFormat::RGBA32F, 'f', 4, 4}, {ERawImageFormat::G16, 'u', 2, 1},
    {ERawImageFormat::R16F, 'f', 2, 1},    {ERawImageFormat::R32F, 'f', 4, 1},
};

const FArrayFormat* FindArrayFormat(ERawImageFormat::Type Format)
{
    for (const FArrayFormat& Row : ArrayFormats)
    {
        if (Row.Format == Format)
        {
            return &Row;
        }
    }
    return nullptr;
}

py::dtype DTypeOf(const FArrayFormat& Row)
{
    if (Row.Kind == 'f')
    {
        return py::dtype(Row.ItemSize == 2 ? "float16" : "float32");
    }
    return py::dtype(Row.ItemSize == 1 ? "uint8" : "uint16");
}

// Red and blue exchanged in bands of rows on the host's workers; the library's exchange of one
// band runs on one thread.
void SwapRedAndBlue(FImage& Image)
{
    const int64 NumRows = static_cast<int64>(Image.SizeY) * Image.NumSlices;
    const int64 RowBytes = static_cast<int64>(Image.SizeX) * 4;
    if (NumRows == 0 || RowBytes == 0)
    {
        return;
    }
    // Bands of at least 64 KiB, so that a small image is not split into jobs that cost more than
    // they save.
    const int64 RowsPerBand = std::max<int64>(1, (int64{64} << 10) / RowBytes);
    const int32 NumBands = static_cast<int32>(std::min<int64>((NumRows + RowsPerBand - 1) / RowsPerBand, 1 << 20));
    uint8* const Pixels = Image.RawData.GetData();
    ParallelFor(u"Python.SwapRedAndBlue", NumBands, 1, [&](int32 Band) {
        const int64 First = NumRows * Band / NumBands;
        const int64 End = NumRows * (Band + 1) / NumBands;
        const FImageView Rows(Pixels + First * RowBytes, Image.SizeX, static_cast<int32>(End - First), 1,
                              ERawImageFormat::BGRA8, Image.GammaSpace);
        FPixmill::TransposeImageRGBABGRA(Rows);
    });
}
} // namespace

void PrepareForArray(FImage& Image, bool bBlueFirst)
{
    if (Image.Format == ERawImageFormat::BGRE8)
    {
        Image.ChangeFormat(ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    }
    if (Image.Format == ERawImageFormat::BGRA8 && !bBlueFirst)
    {
        SwapRedAndBlue(Image);
    }
}

py::array WrapImage(FImage&& Image)
{
    const FArrayFormat* const Row = FindArrayFormat(Image.Format);
    if (Row == nullptr)
    {
        ThrowValueError("an image of format " + Companion::RawFormatName(Image.Format) + " has no array form");
    }
    std::vector<py::ssize_t> Shape;
    if (Image.NumSlices != 1)
    {
        Shape.push_back(Image.NumSlices);
    }
    Shape.push_back(Image.SizeY);
    Shape.push_back(Image.SizeX);
    if (Row->NumChannels > 1)
    {
        Shape.push_back(Row->NumChannels);
    }
    // The storage moves into an image the array's base owns; the array points at its bytes.
    FImage* const Owned = new FImage();
    Owned->Swap(Image);
    py::capsule Base(Owned, [](void* Pointer) {
        // An array dies after the call that made it: a large storage would stay retained by the
        // host allocator in an idle process.
        delete static_cast<FImage*>(Pointer);
        if (FMemory::GetRetainedBytes() != 0)
        {
            FMemory::ReleaseRetained();
        }
    });
    return py::array(DTypeOf(*Row), Shape, {}, Owned->RawData.GetData(), Base);
}

FImageView ViewArray(const py::array& Array, const std::string& FormatName, const std::string& GammaName)
{
    ERawImageFormat::Type Format = ERawImageFormat::Invalid;
    EGammaSpace Gamma = EGammaSpace::Invalid;
    if (!Companion::ParseRawFormat(FormatName, Format) || !Companion::ParseGammaSpace(GammaName, Gamma))
    {
        ThrowValueError("unknown raw format or gamma space: " + FormatName + ", " + GammaName);
    }
    const FArrayFormat* const Row = FindArrayFormat(Format);
    if (Row == nullptr)
    {
        ThrowValueError("no array holds " + FormatName);
    }
    const py::buffer_info Buffer = Array.request();
    const py::dtype Type = Array.dtype();
    if (Type.kind() != Row->Kind || Type.itemsize() != Row->ItemSize)
    {
        ThrowTypeError(FormatName + " takes arrays of " +
                       py::str(static_cast<py::handle>(DTypeOf(*Row))).cast<std::string>() + ", not " +
                       py::str(static_cast<const py::handle&>(Type)).cast<std::string>());
    }
    if ((Array.flags() & py::array::c_style) == 0)
    {
        ThrowValueError("the array is not in C order");
    }
    const int32 ImageDims = Row->NumChannels > 1 ? 3 : 2;
    const py::ssize_t NumDims = Buffer.ndim;
    if (NumDims != ImageDims && NumDims != ImageDims + 1)
    {
        ThrowValueError(FormatName + " takes arrays of " + std::to_string(ImageDims) + " dimensions (" +
                        std::to_string(ImageDims + 1) + " with slices first), not " + std::to_string(NumDims));
    }
    const py::ssize_t First = NumDims - ImageDims;
    if (Row->NumChannels > 1 && Buffer.shape[static_cast<size_t>(NumDims - 1)] != Row->NumChannels)
    {
        ThrowValueError(FormatName + " takes " + std::to_string(Row->NumChannels) + " channels");
    }
    const py::ssize_t NumSlices = First == 1 ? Buffer.shape[0] : 1;
    const py::ssize_t SizeY = Buffer.shape[static_cast<size_t>(First)];
    const py::ssize_t SizeX = Buffer.shape[static_cast<size_t>(First + 1)];
    constexpr py::ssize_t Largest = INT32_MAX;
    if (NumSlices > Largest || SizeY > Largest || SizeX > Largest)
    {
        ThrowValueError("an image side above 2147483647 pixels");
    }
    FImageView View(Buffer.ptr, static_cast<int32>(SizeX), static_cast<int32>(SizeY), static_cast<int32>(NumSlices),
                    Format, Gamma);
    if (!View.IsImageInfoValid())
    {
        ThrowValueError(FormatName + " holds no gamma other than Linear");
    }
    return View;
}

void RegisterArrays(py::module_& Module)
{
    // (raw format, numpy dtype name, channels) for every format an array holds.
    py::list Table;
    for (const FArrayFormat& Row : ArrayFormats)
    {
        Table.append(py::make_tuple(Companion::RawFormatName(Row.Format),
                                    py::str(static_cast<py::handle>(DTypeOf(Row))), Row.NumChannels));
    }
    Module.attr("ARRAY_FORMATS") = Table;

    Module.def(
        "_storage_address",
        [](const py::array& Array) -> py::object {
            // The image storage behind an array this module made, for the zero-copy tests.
            const py::object Base = Array.base();
            if (!Base || !py::isinstance<py::capsule>(Base))
            {
                return py::none();
            }
            const FImage* const Image = static_cast<const FImage*>(Base.cast<py::capsule>().get_pointer());
            return py::int_(reinterpret_cast<std::uintptr_t>(Image->RawData.GetData()));
        },
        "The address of the image storage an array of the module is over; None for other arrays.");
}
} // namespace Pixmill::Python
