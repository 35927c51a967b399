// resize's --filter and --edge, and the resampling of one mip through the companion library.
#include "FilterOptions.h"

#include "MemoryEstimate.h"

#include <cstring>

namespace Pixmill::Tool
{
// Without a comma, find returns npos, so substr takes the whole text and Down copies it: "wrap"
// sets both axes, while "wrap,clamp" sets EdgeX to wrap and EdgeY to clamp. Only the first comma
// splits, so anything after a second one stays in Down. On false, EdgeX may already be changed, so
// the caller must not go on with Options.
bool ParseEdgeModes(const std::string& Text, Companion::FResampleOptions& Options)
{
    const size_t Comma = Text.find(',');
    const std::string Across = Text.substr(0, Comma);
    const std::string Down = Comma == std::string::npos ? Across : Text.substr(Comma + 1);
    return Companion::ParseResampleEdge(Across, Options.EdgeX) && Companion::ParseResampleEdge(Down, Options.EdgeY);
}

bool ParseResizeFilter(const char* Command, const FParsedArguments& Arguments, FResizeFilter& OutFilter)
{
    const std::string Name = Arguments.Get("--filter", "mitchell");
    // Set before the filter is known, so it holds for each companion filter; the bilinear path in
    // ResizeSlices does not read Options.
    OutFilter.Options.bClampToSourceRange = !Arguments.Has("--no-clamp");
    if (Name == "bilinear")
    {
        // The library's own resize is chosen by this flag alone, since the companion's parser
        // below is not asked about the name.
        OutFilter.bLibraryBilinear = true;
        if (Arguments.Has("--no-clamp"))
        {
            ReportNote(Command, "--no-clamp does not apply to the bilinear filter, which never leaves the source's "
                                "range");
        }
        if (Arguments.Has("--edge"))
        {
            // Ignoring the edge mode would give other border pixels than the user asked for, so
            // this is an error where --no-clamp above only earns a note.
            ReportProblem(Command,
                          "--edge does not apply to the bilinear filter, which repeats the last column and row");
            return false;
        }
        return true;
    }
    if (!Companion::ParseResampleFilter(Name, OutFilter.Options.Filter))
    {
        ReportProblem(Command, "unknown filter '" + Name + "'; use bilinear, " + Companion::ListResampleFilterNames());
        return false;
    }
    // Without --edge the modes keep the defaults of FResampleOptions.
    if (Arguments.Has("--edge") && !ParseEdgeModes(Arguments.Get("--edge"), OutFilter.Options))
    {
        ReportProblem(Command, "unknown edge mode '" + Arguments.Get("--edge") +
                                   "'; use clamp, wrap or mirror, or two of them as ACROSS,DOWN");
        return false;
    }
    return true;
}

bool ResizeSlices(const std::string& Subject, const FImageView& Source, const FResizeFilter& Filter, uint32 Width,
                  uint32 Height, ERawImageFormat::Type Format, EGammaSpace Gamma, FImage& Out)
{
    // The library takes signed sizes, so Width and Height must be at most 2147483647.
    const int32 SizeX = static_cast<int32>(Width);
    const int32 SizeY = static_cast<int32>(Height);
    if (!Filter.bLibraryBilinear)
    {
        const Companion::EResampleError Error =
            Companion::Resample(Source, Out, SizeX, SizeY, Source.NumSlices, Format, Gamma, Filter.Options);
        if (Error != Companion::EResampleError::None)
        {
            // A refusal over the budget says by how much and what to do, in the tool's words.
            FMemoryEstimate Needed;
            Needed.Add(
                Companion::EstimateResampleMemory(Source, SizeX, SizeY, Source.NumSlices, Format, Filter.Options));
            // CheckMemoryEstimate prints its own message when it refuses. The companion's text is
            // therefore used for errors other than the budget, and for a budget refusal that the
            // estimate does not confirm, so that a failure is neither silent nor told twice.
            if (Error != Companion::EResampleError::OverMemoryBudget || CheckMemoryEstimate(Subject, Needed))
            {
                ReportProblem(Subject, Companion::DescribeResampleError(Error));
            }
            return false;
        }
        return true;
    }
    // The library resizes one slice at a time.
    Out.Init(SizeX, SizeY, Source.NumSlices, Format, Gamma);
    // Kept outside the loop, so one image serves as the target of each slice in turn.
    FImage Slice;
    for (int32 Index = 0; Index < Source.NumSlices; ++Index)
    {
        FPixmill::ResizeTo(Source.GetSlice(Index), Slice, SizeX, SizeY, Format, Gamma);
        // Slice and one slice of Out share width, height and format, so the byte count of Slice
        // fills exactly one slice of Out. Changing the size or format in only one of the two calls
        // would break this copy.
        std::memcpy(Out.GetSlice(Index).RawData, Slice.RawData.GetData(), static_cast<size_t>(Slice.RawData.Num()));
    }
    return true;
}
} // namespace Pixmill::Tool
