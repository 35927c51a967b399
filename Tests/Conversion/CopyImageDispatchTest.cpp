// The conversion dispatch: which path each format pair takes, two passes equal to decode then
// encode, the gamma repairs with their messages and checks, the Pow22 rule, and conversions
// that must not write past a smaller destination.
#include "ConversionTestSupport.h"

namespace
{
using namespace ConversionTest;
using ERawImageFormat::Type;

// Used as both axes of the pair test. G8 and BGRA8 bring three gamma spaces and the other seven
// formats one, so there are 13 format and gamma states and 13 * 13 = 169 conversions. A format
// left out here is skipped silently, both as source and as destination.
constexpr Type AllFormats[] = {ERawImageFormat::G8,     ERawImageFormat::BGRA8,   ERawImageFormat::BGRE8,
                               ERawImageFormat::RGBA16, ERawImageFormat::RGBA16F, ERawImageFormat::RGBA32F,
                               ERawImageFormat::G16,    ERawImageFormat::R16F,    ERawImageFormat::R32F};

// Must agree with the gamma repair in CopyImage: a format that returns false here but is given
// sRGB or Pow22 gets an invalid gamma settings line in the log, as the G16 Pow22 row further down
// shows.
bool CarriesGamma(Type Format)
{
    return Format == ERawImageFormat::G8 || Format == ERawImageFormat::BGRA8;
}

// Formats that cannot carry gamma are tried with Linear alone. Other values would trigger the
// repair warnings, and the pair test expects no log line apart from the Pow22 one.
std::vector<EGammaSpace> GammasOf(Type Format)
{
    if (CarriesGamma(Format))
    {
        return {EGammaSpace::Linear, EGammaSpace::Pow22, EGammaSpace::sRGB};
    }
    return {EGammaSpace::Linear};
}

// The enumerators stand for the number of ParallelFor calls a conversion makes: none, one or two.
// That count is how the tests tell the paths apart from outside.
enum class EPath
{
    Copy,
    OnePass,
    TwoPasses,
};

// The dispatch table, written from the format pair alone.
EPath ExpectedPath(Type Src, EGammaSpace SrcGamma, Type Dest, EGammaSpace DestGamma)
{
    // Tested before the RGBA32F rule, so RGBA32F Linear to itself is a Copy and not a OnePass.
    // Equal formats with different gamma still need the curve: G8 sRGB to G8 Linear decodes to
    // float and encodes again.
    if (Src == Dest)
    {
        return SrcGamma == DestGamma ? EPath::Copy : EPath::TwoPasses;
    }
    // RGBA32F is the intermediate format of the two-pass route, so a pair with it on one side is
    // just the decode half or the encode half, whatever the gamma of the other side.
    if (Src == ERawImageFormat::RGBA32F || Dest == ERawImageFormat::RGBA32F)
    {
        return EPath::OnePass;
    }
    const bool bEqualGamma = SrcGamma == DestGamma;
    // The four pairs converted directly, without a float step. Between BGRA8 and RGBA16 the 8-bit
    // side must be Linear, because no curve is applied. Between BGRA8 and G8 the stored values
    // move unchanged, so the gammas must match: grey 77 becomes 77, 77, 77, 255 in either space.
    // BGRA8 sRGB to RGBA16 fails the first condition and falls through to two passes.
    if ((Src == ERawImageFormat::BGRA8 && Dest == ERawImageFormat::RGBA16 && SrcGamma == EGammaSpace::Linear) ||
        (Src == ERawImageFormat::RGBA16 && Dest == ERawImageFormat::BGRA8 && DestGamma == EGammaSpace::Linear) ||
        (Src == ERawImageFormat::BGRA8 && Dest == ERawImageFormat::G8 && bEqualGamma) ||
        (Src == ERawImageFormat::G8 && Dest == ERawImageFormat::BGRA8 && bEqualGamma))
    {
        return EPath::OnePass;
    }
    return EPath::TwoPasses;
}

class CopyImageDispatchTest : public PixmillTest::FHostTest
{
protected:
    // Returns one name per ParallelFor recorded since the last reset, so the size of the result is
    // the pass count. It does not clear the records: callers reset them just before the conversion
    // they measure. The batch size and flags are checked on the way, which checks nothing when no
    // job was started.
    std::vector<std::string> ParallelForNames()
    {
        std::vector<std::string> Names;
        for (const auto& Record : Recorder().GetParallelFors())
        {
            Names.push_back(Record.DebugName);
            EXPECT_EQ(1, Record.MinBatchSize);
            EXPECT_EQ(2, Record.Flags);
        }
        return Names;
    }
};

// Every cell of the table with every gamma space that matters: the path is the table's, copies
// copy, and two passes give exactly decode-to-RGBA32F followed by encode.
TEST_F(CopyImageDispatchTest, EveryFormatPairTakesItsPath)
{
    // 19 * 3 = 57 pixels, and 57 % 4 = 1, so a kernel working in groups of four also has a
    // leftover pixel to handle.
    constexpr int32 SizeX = 19;
    constexpr int32 SizeY = 3;
    for (Type Src : AllFormats)
    {
        for (EGammaSpace SrcGamma : GammasOf(Src))
        {
            FImage Source(SizeX, SizeY, 1, Src, SrcGamma);
            FillImage(Source, 21);
            // The first half of the two-pass reference. It depends on the source alone, so it is
            // made once and then encoded to each destination.
            FImage Linear(SizeX, SizeY, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
            FPixmill::CopyImage(Source, Linear);
            for (Type Dest : AllFormats)
            {
                for (EGammaSpace DestGamma : GammasOf(Dest))
                {
                    SCOPED_TRACE(std::to_string(Src) + " " + std::to_string(static_cast<int>(SrcGamma)) + " -> " +
                                 std::to_string(Dest) + " " + std::to_string(static_cast<int>(DestGamma)));
                    FImage Actual(SizeX, SizeY, 1, Dest, DestGamma);
                    // Has to come after the reference decode above and after the previous round's
                    // Expected conversion, whose jobs and log lines would otherwise be counted as
                    // this conversion's.
                    ResetRecords();
                    FPixmill::CopyImage(Source, Actual);
                    // Taken before Expected is converted below, since that conversion adds a
                    // ParallelFor record of its own.
                    const std::vector<std::string> Names = ParallelForNames();
                    ExpectNoChecks();
                    // The warning belongs to the encode from RGBA32F, so it appears when the
                    // source is RGBA32F or when a second pass encodes. The two flags are never
                    // both true, because an RGBA32F source with a Pow22 destination is one pass.
                    // Direct pairs such as BGRA8 Pow22 to G8 Pow22, and plain copies, stay silent.
                    const bool bPow22Warning = Src == ERawImageFormat::RGBA32F && DestGamma == EGammaSpace::Pow22;
                    const bool bTwoPassPow22 = DestGamma == EGammaSpace::Pow22 &&
                                               ExpectedPath(Src, SrcGamma, Dest, DestGamma) == EPath::TwoPasses;
                    ExpectLogs(bPow22Warning || bTwoPassPow22
                                   ? std::vector<std::string>{"LogPixmill|3|Pow22 should not be used as a Dest "
                                                              "GammaSpace.  Pow22 Source should encode to sRGB Dest."}
                                   : std::vector<std::string>{});

                    const size_t NumBytes = static_cast<size_t>(Actual.RawData.Num());
                    const size_t PixelBytes = static_cast<size_t>(ERawImageFormat::GetBytesPerPixel(Dest));
                    switch (ExpectedPath(Src, SrcGamma, Dest, DestGamma))
                    {
                    case EPath::Copy:
                        EXPECT_TRUE(Names.empty());
                        PIXMILL_EXPECT_BYTES_EQ(Source.RawData.GetData(), Actual.RawData.GetData(), NumBytes,
                                                PixelBytes);
                        break;
                    // Just the single job is checked on this path; the pixel values are not
                    // compared.
                    case EPath::OnePass:
                        EXPECT_EQ(std::vector<std::string>{"Texture.CopyImage.PF"}, Names);
                        break;
                    case EPath::TwoPasses:
                    {
                        // The comparison is bit for bit. Linear has the same pixel count as the
                        // source, so a kernel whose result depends on pixel position treats each
                        // pixel alike on both routes.
                        EXPECT_EQ(std::vector<std::string>(2, "Texture.CopyImage.PF"), Names);
                        FImage Expected(SizeX, SizeY, 1, Dest, DestGamma);
                        FPixmill::CopyImage(Linear, Expected);
                        PIXMILL_EXPECT_BYTES_EQ(Expected.RawData.GetData(), Actual.RawData.GetData(), NumBytes,
                                                PixelBytes);
                        break;
                    }
                    }
                }
            }
        }
    }
}

TEST_F(CopyImageDispatchTest, VerboseLinesNameEachPass)
{
    // Raised to let the level 6 lines through; they are absent from the expected logs of the tests
    // that leave the verbosity alone.
    PixmillTest::FScopedLibraryVerbosity Verbose(6);
    // An sRGB source rules out the direct BGRA8 to RGBA16 kernel, so this call logs three lines:
    // the whole conversion first, then its decode and its encode.
    FImage Source(4, 2, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    FillImage(Source, 1);
    FImage Dest(4, 2, 1, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    FPixmill::CopyImage(Source, Dest);
    ExpectLogs({"LogPixmill|6|CopyImage: BGRA8 sRGB -> RGBA16 Linear 4x2",
                "LogPixmill|6|CopyImage: BGRA8 sRGB -> RGBA32F Linear 4x2",
                "LogPixmill|6|CopyImage: RGBA32F Linear -> RGBA16 Linear 4x2"});
    ResetRecords();
    // Same format and same gamma make this a byte copy, which logs no line even at this verbosity.
    FImage Same(4, 2, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    FPixmill::CopyImage(Source, Same);
    ExpectLogs({});
}

// One CopyImage call described by its two image infos, with the log lines and failed checks it
// must produce. Both lists are in the order of reporting, and an empty list means that nothing may
// be reported.
struct FRepairCase
{
    const char* Name;
    FImageInfo Src;
    FImageInfo Dest;
    std::vector<std::string> Logs;
    std::vector<std::string> Checks;
};

// The two spaces after the first full stop are part of the expected text.
const std::string Pow22Warning =
    "LogPixmill|3|Pow22 should not be used as a Dest GammaSpace.  Pow22 Source should encode to sRGB Dest.";

TEST_F(CopyImageDispatchTest, RepairsAndReportsInOrder)
{
    // Each case has 4 * 2 = 8 pixels. The buffers below are sized for this shape, so a larger one
    // needs larger buffers.
    const auto Info = [](Type Format, EGammaSpace Gamma) { return FImageInfo(4, 2, 1, Format, Gamma); };
    const auto Invalid = static_cast<EGammaSpace>(3);
    // Lies outside the formats in AllFormats; the log prints its name as "invalid".
    const auto Format9 = static_cast<Type>(9);
    const FRepairCase Cases[] = {
        // name, source, destination, log lines, failed checks
        {"source gamma repaired, then a byte copy",
         Info(ERawImageFormat::RGBA16F, EGammaSpace::sRGB),
         Info(ERawImageFormat::RGBA16F, EGammaSpace::Linear),
         {"LogPixmill|3|CopyImage: SrcImage has invalid gamma settings RGBA16F sRGB"},
         {}},
        {"source repaired before destination",
         Info(ERawImageFormat::G16, EGammaSpace::Pow22),
         Info(ERawImageFormat::R32F, EGammaSpace::sRGB),
         {"LogPixmill|3|CopyImage: SrcImage has invalid gamma settings G16 Pow22",
          "LogPixmill|3|CopyImage: DestImage has invalid gamma settings R32F sRGB"},
         {}},
        {"Pow22 destination of an encode",
         Info(ERawImageFormat::RGBA32F, EGammaSpace::Linear),
         Info(ERawImageFormat::BGRA8, EGammaSpace::Pow22),
         {Pow22Warning},
         {}},
        {"red channel between Pow22 images: no warning",
         Info(ERawImageFormat::BGRA8, EGammaSpace::Pow22),
         Info(ERawImageFormat::G8, EGammaSpace::Pow22),
         {},
         {}},
        {"invalid source gamma decodes nothing",
         Info(ERawImageFormat::G8, Invalid),
         Info(ERawImageFormat::RGBA32F, EGammaSpace::Linear),
         {},
         {"SrcImage.IsImageInfoValid()"}},
        {"invalid destination gamma encodes with sRGB",
         Info(ERawImageFormat::RGBA32F, EGammaSpace::Linear),
         Info(ERawImageFormat::BGRA8, Invalid),
         {},
         {"DestImage.IsImageInfoValid()"}},
        {"undefined source format",
         Info(Format9, EGammaSpace::sRGB),
         Info(ERawImageFormat::RGBA32F, EGammaSpace::Linear),
         {"LogPixmill|3|CopyImage: SrcImage has invalid gamma settings invalid sRGB"},
         {"0", "0"}},
        {"undefined destination format",
         Info(ERawImageFormat::RGBA32F, EGammaSpace::Linear),
         Info(ERawImageFormat::Invalid, EGammaSpace::Linear),
         {},
         {"DestImage.IsImageInfoValid()", "0"}},
    };
    for (const FRepairCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // 8 pixels at 16 bytes, the size of an RGBA32F pixel, give 128 bytes. Both buffers get
        // this size whatever the case's format, so one allocation size fits the whole table.
        std::vector<uint8> SrcBytes = RandomBytes(4 * 2 * 16, 3);
        std::vector<uint8> DestBytes(4 * 2 * 16, 0xCD);
        const std::vector<uint8> Before = DestBytes;
        ResetRecords();
        FPixmill::CopyImage(FImageView(Case.Src, SrcBytes.data()), FImageView(Case.Dest, DestBytes.data()));
        ExpectLogs(Case.Logs);
        ExpectChecks(Case.Checks);
        // These are the cases that must leave the destination alone. An invalid destination gamma
        // is not among them: its check fails too, but the encode still runs, with the sRGB curve.
        if (Case.Src.GammaSpace == Invalid || Case.Dest.Format == ERawImageFormat::Invalid ||
            Case.Src.Format == Format9)
        {
            EXPECT_EQ(Before, DestBytes);
        }
    }
}

// Every path writes the source's pixel count: a destination holding fewer pixels gets nothing
// (the buffers are sized exactly, so AddressSanitizer would also see a write past them). What
// comes before the conversion is still reported: the Verbose line, the job split and the Pow22
// warning of an encode.
TEST_F(CopyImageDispatchTest, SmallerDestinationIsNeverWrittenPast)
{
    PixmillTest::FScopedLibraryVerbosity Verbose(6);
    // One row for each path: a byte copy, a single encode and a two-pass conversion. The copy row
    // has no Verbose line. The two-pass row has just the line for the whole call, because the
    // conversion stops before either pass is announced.
    const struct
    {
        Type Src;
        EGammaSpace SrcGamma;
        Type Dest;
        EGammaSpace DestGamma;
        std::vector<std::string> Checks;
        std::vector<std::string> Logs;
    } Rows[] = {
        {ERawImageFormat::RGBA16F,
         EGammaSpace::Linear,
         ERawImageFormat::RGBA16F,
         EGammaSpace::Linear,
         {"SrcImage.GetNumPixels() == DestImage.GetNumPixels()", "DestImage.GetImageSizeBytes() == Bytes"},
         {}},
        {ERawImageFormat::RGBA32F,
         EGammaSpace::Linear,
         ERawImageFormat::BGRA8,
         EGammaSpace::Pow22,
         {"SrcImage.GetNumPixels() == DestImage.GetNumPixels()"},
         {"LogPixmill|6|CopyImage: RGBA32F Linear -> BGRA8 Pow22 8x8", Pow22Warning}},
        {ERawImageFormat::G8,
         EGammaSpace::Linear,
         ERawImageFormat::R16F,
         EGammaSpace::Linear,
         {"SrcImage.GetNumPixels() == DestImage.GetNumPixels()"},
         {"LogPixmill|6|CopyImage: G8 Linear -> R16F Linear 8x8"}},
    };
    for (const auto& Row : Rows)
    {
        FImage Source(8, 8, 1, Row.Src, Row.SrcGamma);
        FillImage(Source, 4);
        // 56 pixels against the source's 64. For the RGBA16F copy that is 448 bytes against 512,
        // which is why that row fails a byte size check besides the pixel count check.
        FImage Dest(8, 7, 1, Row.Dest, Row.DestGamma);
        std::memset(Dest.RawData.GetData(), 0xCD, static_cast<size_t>(Dest.RawData.Num()));
        const std::vector<uint8> Before = BytesOf(Dest);
        ResetRecords();
        FPixmill::CopyImage(Source, Dest);
        ExpectChecks(Row.Checks);
        ExpectLogs(Row.Logs);
        EXPECT_EQ(Before, BytesOf(Dest));
        // Stopping must happen before any job starts, not inside the jobs.
        EXPECT_TRUE(Recorder().GetParallelFors().empty());
    }

    // A larger destination gets the source's pixels and keeps the rest.
    FImage Source(8, 7, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    FillImage(Source, 4);
    FImage Larger(8, 8, 1, ERawImageFormat::G16, EGammaSpace::Linear);
    std::memset(Larger.RawData.GetData(), 0xCD, static_cast<size_t>(Larger.RawData.Num()));
    ResetRecords();
    FPixmill::CopyImage(Source, Larger);
    // The count mismatch is reported here too, but the conversion goes on because 56 pixels fit
    // into 64.
    ExpectChecks({"SrcImage.GetNumPixels() == DestImage.GetNumPixels()"});
    FImage Expected(8, 7, 1, ERawImageFormat::G16, EGammaSpace::Linear);
    FPixmill::CopyImage(Source, Expected);
    PIXMILL_EXPECT_BYTES_EQ(Expected.RawData.GetData(), Larger.RawData.GetData(), 8 * 7 * 2, 2);
    // Index 56 is the first pixel after the source's last one, so it must still hold the fill
    // pattern.
    EXPECT_EQ(0xCDCDu, Larger.AsG16()[8 * 7]);
}

// A negative size is reported by the validity check and by the job split, and converts nothing
// (the two-pass path would need a temporary of that size).
TEST_F(CopyImageDispatchTest, NegativeSizesReportAndConvertNothing)
{
    // BGRA8 is paired with an RGBA32F source for the one-pass path, and R16F with a G8 source for
    // the two-pass path. Both must report the same checks.
    for (const Type Dest : {ERawImageFormat::BGRA8, ERawImageFormat::R16F})
    {
        const Type Src = Dest == ERawImageFormat::BGRA8 ? ERawImageFormat::RGBA32F : ERawImageFormat::G8;
        std::vector<uint8> SrcBytes(128, 0x11);
        std::vector<uint8> DestBytes(128, 0xCD);
        ResetRecords();
        FPixmill::CopyImage(FImageView(FImageInfo(-4, 2, 1, Src, EGammaSpace::Linear), SrcBytes.data()),
                            FImageView(FImageInfo(4, 2, 1, Dest, EGammaSpace::Linear), DestBytes.data()));
        // On the two-pass path this shows that the size was rejected before the float temporary
        // was allocated.
        EXPECT_TRUE(Recorder().GetMallocs().empty());
        // The source counts -4 * 2 = -8 pixels against 8 in the destination, so the count check
        // fails as well. The last two entries come from the job split, and an empty image fails
        // the same two.
        ExpectChecks({"SrcImage.IsImageInfoValid()", "SrcImage.GetNumPixels() == DestImage.GetNumPixels()",
                      "NumPixels > 0", "(NumJobs-1)*OutNumPixelsPerJob < NumPixels"});
        EXPECT_EQ(std::vector<uint8>(128, 0xCD), DestBytes);
    }
}

// An undefined format is reported once by each lookup the conversion makes of it, and never
// by the guards that keep writes inside the destination.
TEST_F(CopyImageDispatchTest, UndefinedFormatsAreReportedOncePerLookup)
{
    const auto Format9 = static_cast<Type>(9);
    std::vector<uint8> SrcBytes(64, 0x11);
    std::vector<uint8> DestBytes(64, 0xCD);
    // The view is used for both calls below. Its 64 bytes would hold 4 pixels of 16 bytes each.
    const FImageView Undefined(FImageInfo(2, 2, 1, Format9, EGammaSpace::Linear), SrcBytes.data());

    // Identical descriptions: the source's byte size, then the destination's in its check.
    FPixmill::CopyImage(Undefined, FImageView(FImageInfo(2, 2, 1, Format9, EGammaSpace::Linear), DestBytes.data()));
    ExpectChecks({"0", "0"});
    EXPECT_EQ(std::vector<uint8>(64, 0xCD), DestBytes);

    // CopyTo: only the decode choice.
    ResetRecords();
    FImage Decoded;
    Undefined.CopyTo(Decoded, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    ExpectChecks({"0"});
}

// Gamma values above Invalid pass the validity rule on G8 and BGRA8: as a source they select no
// decode (nothing is written), as a destination the sRGB encode.
TEST_F(CopyImageDispatchTest, GammaValuesBeyondInvalid)
{
    // Unlike the value 3 used in the repair cases, 200 fails no validity check, so the fallback
    // has to be seen in the pixels and not in the reports.
    const auto Gamma200 = static_cast<EGammaSpace>(200);
    for (const Type Format : {ERawImageFormat::G8, ERawImageFormat::BGRA8})
    {
        SCOPED_TRACE(static_cast<int>(Format));
        FImage Source(5, 3, 1, Format, Gamma200);
        FillImage(Source, 13);
        FImage Decoded(5, 3, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        // With a known fill, a decode that writes nothing can be told from one that writes zeros.
        std::memset(Decoded.RawData.GetData(), 0xCD, static_cast<size_t>(Decoded.RawData.Num()));
        ResetRecords();
        FPixmill::CopyImage(Source, Decoded);
        ExpectNoChecks();
        EXPECT_EQ(std::vector<uint8>(static_cast<size_t>(Decoded.RawData.Num()), 0xCD), BytesOf(Decoded));

        FImage Floats(5, 3, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        FillImage(Floats, 14);
        FImage Encoded(5, 3, 1, Format, Gamma200);
        // The reference for the fallback: the same floats encoded with sRGB named outright must
        // give the same bytes.
        FImage Srgb(5, 3, 1, Format, EGammaSpace::sRGB);
        FPixmill::CopyImage(Floats, Encoded);
        FPixmill::CopyImage(Floats, Srgb);
        EXPECT_EQ(BytesOf(Srgb), BytesOf(Encoded));
        ExpectNoChecks();
    }
}

// Two passes from a source the first pass cannot decode encode a zeroed temporary, never whatever
// the allocator left in it.
TEST_F(CopyImageDispatchTest, UndecodedTwoPassSourceEncodesZeros)
{
    // A BGRA8 gamma other than Linear rules out the direct kernel to RGBA16, so the conversion
    // needs a temporary, and this value then selects no decode to fill it.
    const auto Gamma200 = static_cast<EGammaSpace>(200);
    FImage Source(7, 5, 1, ERawImageFormat::BGRA8, Gamma200);
    FillImage(Source, 15);
    FImage Dest(7, 5, 1, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    // The fill is not zero, so zeros found afterwards must have been written by the second pass.
    // Without it, a conversion that wrote nothing could pass.
    std::memset(Dest.RawData.GetData(), 0xCD, static_cast<size_t>(Dest.RawData.Num()));
    FPixmill::CopyImage(Source, Dest);
    EXPECT_EQ(std::vector<uint8>(static_cast<size_t>(Dest.RawData.Num()), 0), BytesOf(Dest));
}

// Both images have 0 * 4 = 0 pixels, so the counts agree and no size mismatch is reported. The job
// split is still asked to divide zero pixels, and its two checks are the whole report.
TEST_F(CopyImageDispatchTest, EmptyImagesReportTheJobSplitAndWriteNothing)
{
    FImage Source(0, 4, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    FImage Dest(0, 4, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    FPixmill::CopyImage(Source, Dest);
    ExpectChecks({"NumPixels > 0", "(NumJobs-1)*OutNumPixelsPerJob < NumPixels"});
}

// Both methods must give the same format, gamma, bytes and warnings for a request. A Pow22 request
// is kept when the source is Pow22 already; from an sRGB source it becomes sRGB, with a warning.
TEST_F(CopyImageDispatchTest, ChangeFormatAndCopyToApplyThePow22Rule)
{
    const struct
    {
        const char* Name;
        EGammaSpace SourceGamma;
        Type DestFormat;
        EGammaSpace RequestedGamma;
        EGammaSpace ResultGamma;
        bool bWarning;
    } Rows[] = {
        // name, source gamma (BGRA8), requested format and gamma, resulting gamma, Pow22 warning
        {"Pow22 request from sRGB", EGammaSpace::sRGB, ERawImageFormat::G8, EGammaSpace::Pow22, EGammaSpace::sRGB,
         true},
        {"Pow22 request from Pow22", EGammaSpace::Pow22, ERawImageFormat::G8, EGammaSpace::Pow22, EGammaSpace::Pow22,
         false},
        {"Linear request", EGammaSpace::sRGB, ERawImageFormat::BGRA8, EGammaSpace::Linear, EGammaSpace::Linear, false},
    };
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.Name);
        FImage Source(5, 3, 1, ERawImageFormat::BGRA8, Row.SourceGamma);
        FillImage(Source, 8);
        // Built with the resulting gamma, not the requested one. In the first row that makes it
        // sRGB to sRGB, a direct move of the red channel, so applying a Pow22 curve anywhere would
        // show up as different bytes.
        FImage Expected(5, 3, 1, Row.DestFormat, Row.ResultGamma);
        FPixmill::CopyImage(Source, Expected);
        const std::vector<std::string> Logs =
            Row.bWarning ? std::vector<std::string>{Pow22Warning} : std::vector<std::string>{};

        // Drops what the reference conversion recorded, so the logs compared below come from
        // CopyTo alone.
        ResetRecords();
        FImage Copied;
        Source.CopyTo(Copied, Row.DestFormat, Row.RequestedGamma);
        ExpectLogs(Logs);
        EXPECT_EQ(Row.ResultGamma, Copied.GammaSpace);
        EXPECT_EQ(BytesOf(Expected), BytesOf(Copied));

        ResetRecords();
        FImage Changed(5, 3, 1, ERawImageFormat::BGRA8, Row.SourceGamma);
        // ChangeFormat converts an image in place, so it works on a duplicate of the pixels.
        std::memcpy(Changed.RawData.GetData(), Source.RawData.GetData(), static_cast<size_t>(Source.RawData.Num()));
        Changed.ChangeFormat(Row.DestFormat, Row.RequestedGamma);
        ExpectLogs(Logs);
        EXPECT_EQ(Row.DestFormat, Changed.Format);
        EXPECT_EQ(Row.ResultGamma, Changed.GammaSpace);
        EXPECT_EQ(BytesOf(Expected), BytesOf(Changed));
    }

    // A gamma request on a format that cannot carry it is ignored when the format matches.
    FImage Half(2, 2, 1, ERawImageFormat::RGBA16F, EGammaSpace::Linear);
    // Placed after Half is created, so that its own pixel allocation is not counted below.
    ResetRecords();
    Half.ChangeFormat(ERawImageFormat::RGBA16F, EGammaSpace::sRGB);
    EXPECT_EQ(EGammaSpace::Linear, Half.GammaSpace);
    // No allocation means that the request returned early instead of converting through a
    // temporary.
    EXPECT_TRUE(Recorder().GetMallocs().empty());
}

// Source and destination share pixels here, so the old pixels must stay readable until the
// conversion is done, although the destination is given a new format and size.
TEST_F(CopyImageDispatchTest, CopyToAnImageOfItsOwnPixels)
{
    FImage Image(6, 6, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    FillImage(Image, 2);
    // Must be made before Image is converted onto itself, because that call replaces the pixels it
    // is derived from.
    FImage Expected;
    Image.CopyTo(Expected, ERawImageFormat::RGBA32F, EGammaSpace::Linear);

    // The pixel data grows from 6 * 6 * 4 = 144 to 6 * 6 * 16 = 576 bytes, so the result cannot
    // fit in the storage being read.
    Image.CopyTo(Image, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    EXPECT_EQ(ERawImageFormat::RGBA32F, Image.Format);
    EXPECT_EQ(BytesOf(Expected), BytesOf(Image));

    FImage Other(6, 6, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    std::memcpy(Other.RawData.GetData(), Expected.RawData.GetData(), static_cast<size_t>(Expected.RawData.Num()));
    // The same overlap reached through a view, where the source is a different object from the
    // destination and comparing the two objects would not reveal it. The data shrinks this time,
    // from 576 to 288 bytes. View keeps describing the old RGBA32F pixels, so it is not used again
    // after CopyTo.
    const FImageView View = Other.GetSlice(0);
    View.CopyTo(Other, ERawImageFormat::RGBA16F, EGammaSpace::Linear);
    FImage ExpectedHalf;
    Expected.CopyTo(ExpectedHalf, ERawImageFormat::RGBA16F, EGammaSpace::Linear);
    EXPECT_EQ(BytesOf(ExpectedHalf), BytesOf(Other));
}
} // namespace
