// pixmill.Texture: a texture file kept open, its images read on demand; and _compare, on the
// companion's image comparison.
#include "ModuleSupport.h"
#include "TextureSources.h"

#include "ImageCompare.h"
#include "ImageFiles.h"
#include "RawFormatNames.h"

#include <cmath>
#include <memory>

namespace Pixmill::Python
{
namespace
{
// An open texture. Its images are read without the interpreter's lock, from any thread (the
// texture is only read); closing waits for no one, so the package closes only when done.
class FOpenTexture
{
public:
    // Reads the texture at once. The result of Input.Read can be ignored because RunCall raises
    // any failure it recorded; the constructor then throws and Python never gets a half-read
    // object.
    explicit FOpenTexture(const py::object& Source, bool bLenient) : Input(Source, Companion::EImageContainer::Unknown)
    {
        Companion::FTextureReadOptions Options;
        Options.bLenient = bLenient;
        FCallOutcome Outcome;
        RunCall(Outcome, [&] { Input.Read(Options, Outcome); });
    }

    py::array Read(uint32 Element, uint32 Mip, const std::string& Order)
    {
        // Close frees the bytes that images may still be taken from, so this has to come before
        // any access to the input.
        if (bClosed)
        {
            ThrowValueError("the texture is closed");
        }
        if (Order != "RGBA" && Order != "BGRA")
        {
            ThrowValueError("order must be 'RGBA' or 'BGRA', not '" + Order + "'");
        }
        FImage Image;
        FCallOutcome Outcome;
        // The held image of a one-image file stays with the texture: every read is a copy.
        RunCall(Outcome, [&] {
            // TakeLevel would move a held image out and leave nothing for the next read. It is
            // called only when the texture holds no images, where its moving branch cannot be
            // reached; held images go through CopyHeld.
            if (Input.Texture().HeldImages.empty() ? Input.TakeLevel(Element, Mip, Image, Outcome)
                                                   : CopyHeld(Element, Mip, Image, Outcome))
            {
                PrepareForArray(Image, Order == "BGRA");
            }
        });
        // Reached only with a filled image, since RunCall raises when the level could not be read.
        return WrapImage(std::move(Image));
    }

    // Sets the flag before the bytes go, and may be called again. The shape and format fields are
    // left as they are, so the properties still answer on a closed texture while read raises
    // ValueError.
    void Close()
    {
        bClosed = true;
        Input.Close();
    }

    const Companion::FTexture& Texture() const { return Input.Texture(); }

private:
    // Copies one held image without changing the texture, so repeated reads give the same pixels.
    bool CopyHeld(uint32 Element, uint32 Mip, FImage& Out, FCallOutcome& Outcome)
    {
        const Companion::FTexture& Texture = Input.Texture();
        // Mip needs its own check: with 4 mips for each element, element 0 and mip 5 would
        // otherwise land on mip 1 of element 1.
        if (Element >= Texture.Shape.NumElements || Mip >= Texture.Shape.NumMips)
        {
            Outcome.Fail(EFailure::Index,
                         Input.Named("no mip " + std::to_string(Mip) + " of element " + std::to_string(Element)));
            return false;
        }
        // Images lie element by element, with all mips of one together. With 4 mips, element 2 and
        // mip 1 are at 2 * 4 + 1 = 9.
        const FImage& Held = Texture.HeldImages[Element * Texture.Shape.NumMips + Mip];
        // Passing the image's own format and gamma makes this a plain copy with no conversion.
        Held.CopyTo(Out, Held.Format, Held.GammaSpace);
        return true;
    }

    FTextureSource Input;
    // Never goes back to false: a closed texture cannot be reopened.
    bool bClosed = false;
};

// Creates Python objects, so it is called after RunCall, with the lock held. The three measures
// always have four entries, whatever number of channels the compared images have.
py::dict ComparisonToDict(const Companion::FComparison& Comparison)
{
    py::list Max, Rmse, Psnr;
    for (int Channel = 0; Channel < 4; ++Channel)
    {
        Max.append(Comparison.MaxDifference[Channel]);
        Rmse.append(Comparison.Rmse(Channel));
        Psnr.append(Comparison.Psnr(Channel));
    }
    py::dict Dict;
    Dict["max_difference"] = py::tuple(Max);
    Dict["rmse"] = py::tuple(Rmse);
    Dict["psnr"] = py::tuple(Psnr);
    Dict["pixels"] = Comparison.NumPixels;
    Dict["differing_pixels"] = Comparison.NumDifferingPixels;
    // None keeps "no difference" apart from a difference at the very first pixel, which is (0, 0,
    // 0, 0, 0).
    if (Comparison.bHasFirstDifference)
    {
        const Companion::FPixelPlace& Place = Comparison.FirstDifference;
        Dict["first_difference"] = py::make_tuple(Place.Element, Place.Mip, Place.X, Place.Y, Place.Z);
    }
    else
    {
        Dict["first_difference"] = py::none();
    }
    return Dict;
}

// The two arrays may differ in format and gamma, as ChooseComparedValues picks what to compare
// from both views. Only width, height and slice count must agree.
py::dict CompareArrays(const py::array& A, const std::string& FormatA, const std::string& GammaA, const py::array& B,
                       const std::string& FormatB, const std::string& GammaB, double Tolerance)
{
    const FImageView ViewA = ViewArray(A, FormatA, GammaA);
    const FImageView ViewB = ViewArray(B, FormatB, GammaB);
    // Checked before RunCall, while the lock is still held, so the error can be thrown directly.
    if (ViewA.SizeX != ViewB.SizeX || ViewA.SizeY != ViewB.SizeY || ViewA.NumSlices != ViewB.NumSlices)
    {
        ThrowValueError("the images are of different sizes");
    }
    Companion::FComparison Comparison;
    FCallOutcome Outcome;
    RunCall(Outcome, [&] {
        // The two zeros are the element and mip recorded with a difference; a lone array has no
        // others.
        Companion::CompareImages(ViewA, ViewB, Companion::ChooseComparedValues(ViewA, ViewB), Tolerance, 0, 0,
                                 Comparison, nullptr);
    });
    return ComparisonToDict(Comparison);
}

// Every image of two textures of one shape, as the tool's compare.
py::dict CompareFiles(const py::object& SourceA, const py::object& SourceB, double Tolerance)
{
    FTextureSource A(SourceA, Companion::EImageContainer::Unknown);
    FTextureSource B(SourceB, Companion::EImageContainer::Unknown);
    Companion::FComparison Comparison;
    FCallOutcome Outcome;
    RunCall(Outcome, [&] {
        // B is not read when A fails, so the error raised is about A.
        if (!A.Read({}, Outcome) || !B.Read({}, Outcome))
        {
            return;
        }
        const Companion::FTextureShape& ShapeA = A.Texture().Shape;
        const Companion::FTextureShape& ShapeB = B.Texture().Shape;
        // Whether a texture is a cubemap is not compared: a cube of six faces can be compared with
        // an array of six images of the same size.
        if (ShapeA.Width != ShapeB.Width || ShapeA.Height != ShapeB.Height || ShapeA.Depth != ShapeB.Depth ||
            ShapeA.NumMips != ShapeB.NumMips || ShapeA.NumElements != ShapeB.NumElements)
        {
            Outcome.Fail(EFailure::Argument, "the textures are of different shapes");
            return;
        }
        for (uint32 Element = 0; Element < ShapeA.NumElements; ++Element)
        {
            for (uint32 Mip = 0; Mip < ShapeA.NumMips; ++Mip)
            {
                // Fresh for each pair, as GetImage may put the image there; the pointers below
                // must not outlive this pass.
                FImage ScratchA, ScratchB;
                Companion::FStatus Status;
                const FImage* const ImageA = A.Texture().GetImage(Element, Mip, ScratchA, Status);
                // B's image is asked for only once A's is there. A null ImageB therefore covers
                // both failures, and Status belongs to whichever texture failed.
                const FImage* const ImageB = ImageA ? B.Texture().GetImage(Element, Mip, ScratchB, Status) : nullptr;
                if (ImageB == nullptr)
                {
                    // ImageA tells whose path to name: if it is set, B was the one that failed.
                    TakeStatus(Status, ImageA ? B.Path() : A.Path(), Outcome);
                    return;
                }
                // The same Comparison goes through every pair, so the result covers the whole
                // textures, and Element and Mip place a difference within them.
                Companion::CompareImages(*ImageA, *ImageB, Companion::ChooseComparedValues(*ImageA, *ImageB), Tolerance,
                                         Element, Mip, Comparison, nullptr);
            }
        }
    });
    return ComparisonToDict(Comparison);
}
} // namespace

// Adds the Texture class and the two comparison functions. The properties are computed from the
// texture already read by the constructor, so they do no file access and need no call frame.
void RegisterTextures(py::module_& Module)
{
    using namespace py::literals;
    py::class_<FOpenTexture>(Module, "Texture", "A texture file kept open; pixmill.open makes one.")
        .def(py::init<const py::object&, bool>(), "source"_a, "lenient"_a = false)
        .def("read", &FOpenTexture::Read, "element"_a = 0, "mip"_a = 0, "order"_a = "RGBA",
             "Level mip of array element (cube face) element as an array.")
        .def("close", &FOpenTexture::Close)
        .def("__enter__", [](FOpenTexture& Texture) -> FOpenTexture& { return Texture; })
        .def("__exit__", [](FOpenTexture& Texture, const py::args&) { Texture.Close(); })
        .def_property_readonly("container",
                               [](const FOpenTexture& T) { return Companion::ContainerName(T.Texture().Container); })
        .def_property_readonly("width", [](const FOpenTexture& T) { return T.Texture().Shape.Width; })
        .def_property_readonly("height", [](const FOpenTexture& T) { return T.Texture().Shape.Height; })
        .def_property_readonly("depth", [](const FOpenTexture& T) { return T.Texture().Shape.Depth; })
        .def_property_readonly("mips", [](const FOpenTexture& T) { return T.Texture().Shape.NumMips; })
        .def_property_readonly("elements", [](const FOpenTexture& T) { return T.Texture().Shape.NumElements; })
        .def_property_readonly("cubemap", [](const FOpenTexture& T) { return T.Texture().Shape.bCubemap; })
        .def_property_readonly(
            "format", [](const FOpenTexture& T) { return Companion::RawFormatName(T.Texture().Source.Format); })
        .def_property_readonly(
            "gamma", [](const FOpenTexture& T) { return Companion::GammaSpaceName(T.Texture().Source.GammaSpace); })
        .def_property_readonly("stored_as", [](const FOpenTexture& T) { return T.Texture().StoredAs; });
    // The array form takes a format and gamma name beside each array, because ViewArray needs them
    // to interpret it; the file form gets both from the textures.
    Module.def("_compare", &CompareArrays, "a"_a, "format_a"_a, "gamma_a"_a, "b"_a, "format_b"_a, "gamma_b"_a,
               "tolerance"_a);
    Module.def("_compare_files", &CompareFiles, "a"_a, "b"_a, "tolerance"_a);
}
} // namespace Pixmill::Python
