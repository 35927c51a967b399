// The recording fixture and the byte-comparison helpers.
#include "HostFixture.h"

#include <cstdio>

namespace PixmillTest
{
namespace
{
// TearDown and FScopedLibraryVerbosity both walk this list, so a category missing here is neither
// changed by a scope nor put back between tests.
const char* const LibraryCategories[] = {"LogDDSFile", "LogPixmill", "LogPixmillUtils"};
constexpr int32 DefaultVerbosity = 5;
} // namespace

void FHostTest::SetUp()
{
    // The fixture owns the recorder through a raw pointer until TearDown. Recorder() and the
    // record helpers dereference it unchecked, so a derived SetUp must call this one before using
    // them.
    RecorderPtr = new Orv::Testing::FHostRecorder();
}

void FHostTest::TearDown()
{
    delete RecorderPtr;
    RecorderPtr = nullptr;
    // These settings outlive the fixture object, so they are put back here even if a test changed
    // them and stopped early.
    Orv::Testing::SetWorkerCountOverride(-1);
    Orv::Testing::SetThreadingEnabled(true);
    Orv::Testing::ResetSimdForm();
    for (const char* Category : LibraryCategories)
    {
        Orv::Testing::SetLogVerbosity(Category, DefaultVerbosity);
    }
}

std::vector<std::string> FHostTest::FailedChecks() const
{
    std::vector<std::string> Result;
    for (const Orv::Testing::FCheckRecord& Check : RecorderPtr->GetChecks())
    {
        Result.push_back(Check.Expression);
    }
    return Result;
}

std::vector<std::string> FHostTest::LoggedLines() const
{
    std::vector<std::string> Result;
    for (const Orv::Testing::FLogRecord& Log : RecorderPtr->GetLogs())
    {
        // A message "done" logged to LogPixmill at verbosity 5 becomes "LogPixmill|5|done".
        Result.push_back(Log.Category + "|" + std::to_string(Log.Verbosity) + "|" + Log.Message);
    }
    return Result;
}

void FHostTest::ExpectChecks(const std::vector<std::string>& Expected)
{
    // Comparing whole vectors makes order and repeats count: a check that fails twice must be
    // listed twice.
    EXPECT_EQ(Expected, FailedChecks());
}

void FHostTest::ExpectLogs(const std::vector<std::string>& Expected)
{
    EXPECT_EQ(Expected, LoggedLines());
}

FScopedLibraryVerbosity::FScopedLibraryVerbosity(int32 Verbosity)
{
    for (const char* Category : LibraryCategories)
    {
        Orv::Testing::SetLogVerbosity(Category, Verbosity);
    }
}

FScopedLibraryVerbosity::~FScopedLibraryVerbosity()
{
    for (const char* Category : LibraryCategories)
    {
        // Sets the fixed default, not the level found on entry, so leaving an inner scope also
        // ends the effect of an outer one.
        Orv::Testing::SetLogVerbosity(Category, DefaultVerbosity);
    }
}

uint32 FloatBits(float Value)
{
    uint32 Bits;
    // Copying the bytes avoids the undefined behaviour of reading a float through an integer
    // pointer.
    std::memcpy(&Bits, &Value, sizeof(Bits));
    return Bits;
}

float FloatFromBits(uint32 Bits)
{
    float Value;
    std::memcpy(&Value, &Bits, sizeof(Value));
    return Value;
}

std::string DescribeFirstDifference(const void* Expected, const void* Actual, size_t NumBytes, size_t BytesPerPixel)
{
    const auto* ExpectedBytes = static_cast<const uint8*>(Expected);
    const auto* ActualBytes = static_cast<const uint8*>(Actual);
    for (size_t Offset = 0; Offset < NumBytes; ++Offset)
    {
        if (ExpectedBytes[Offset] == ActualBytes[Offset])
        {
            continue;
        }
        // With 4 bytes per pixel, a difference at offset 9 gives pixel 2, and bytes 8 to 11 are
        // printed. BytesPerPixel must not be zero.
        const size_t Pixel = Offset / BytesPerPixel;
        std::string Text = "pixel " + std::to_string(Pixel) + ": expected";
        // Room for a space, two hex digits and the terminator.
        char Hex[4];
        // The NumBytes bound stops the dump inside the buffer when the last pixel is incomplete.
        for (size_t Byte = Pixel * BytesPerPixel; Byte < (Pixel + 1) * BytesPerPixel && Byte < NumBytes; ++Byte)
        {
            std::snprintf(Hex, sizeof(Hex), " %02X", ExpectedBytes[Byte]);
            Text += Hex;
        }
        Text += ", actual";
        for (size_t Byte = Pixel * BytesPerPixel; Byte < (Pixel + 1) * BytesPerPixel && Byte < NumBytes; ++Byte)
        {
            std::snprintf(Hex, sizeof(Hex), " %02X", ActualBytes[Byte]);
            Text += Hex;
        }
        return Text;
    }
    // PIXMILL_EXPECT_BYTES_EQ compares against this empty string; zero bytes also count as equal.
    return "";
}
std::vector<Orv::Core::ESimdForm> SupportedSimdForms()
{
    std::vector<Orv::Core::ESimdForm> Forms;
    for (int32 Form = 0; Form < Orv::Core::NumSimdForms; ++Form)
    {
        if (Orv::Core::IsSimdFormSupported(static_cast<Orv::Core::ESimdForm>(Form)))
        {
            Forms.push_back(static_cast<Orv::Core::ESimdForm>(Form));
        }
    }
    return Forms;
}

FScopedSimdForm::FScopedSimdForm(Orv::Core::ESimdForm Form)
{
    // A failed expectation does not stop the test; it adds the form's name to the report.
    EXPECT_TRUE(Orv::Testing::SetSimdForm(Form)) << Orv::Core::GetSimdFormName(Form);
}

FScopedSimdForm::~FScopedSimdForm()
{
    Orv::Testing::ResetSimdForm();
}
} // namespace PixmillTest
