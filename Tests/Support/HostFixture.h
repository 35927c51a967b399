// A test fixture that records what the library reports, and helpers to compare bytes.
#pragma once

#include "HostTesting.h"
#include "Pixmill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Sanitizer runtimes replace the global allocation operators with their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PIXMILL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PIXMILL_TEST_SANITIZED 1
#endif
#endif
#ifndef PIXMILL_TEST_SANITIZED
#define PIXMILL_TEST_SANITIZED 0
#endif

namespace PixmillTest
{
// Records checks, logs, parallel-fors and mallocs from SetUp to TearDown; restores the worker
// count, the threading switch and the log verbosities afterwards.
class FHostTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Orv::Testing::FHostRecorder& Recorder() { return *RecorderPtr; }

    // The expressions of the failed checks so far, in order.
    std::vector<std::string> FailedChecks() const;
    // Each "Category|Verbosity|Message" logged so far, in order.
    std::vector<std::string> LoggedLines() const;
    // Forgets what was recorded so far.
    void ResetRecords() { RecorderPtr->Reset(); }

    // Expect exactly these failed checks (expressions), in order, since the last reset.
    void ExpectChecks(const std::vector<std::string>& Expected);
    void ExpectNoChecks() { ExpectChecks({}); }
    // Expect exactly these log lines ("Category|Verbosity|Message"), in order, since the last reset.
    void ExpectLogs(const std::vector<std::string>& Expected);

private:
    Orv::Testing::FHostRecorder* RecorderPtr = nullptr;
};

// The SIMD forms this CPU and build support, scalar first.
std::vector<Orv::Core::ESimdForm> SupportedSimdForms();

// Caps every SIMD dispatch at Form (which must be supported) for the life of the scope, then
// restores the widest supported form.
struct FScopedSimdForm
{
    explicit FScopedSimdForm(Orv::Core::ESimdForm Form);
    ~FScopedSimdForm();
    FScopedSimdForm(const FScopedSimdForm&) = delete;
    FScopedSimdForm& operator=(const FScopedSimdForm&) = delete;
};

// Sets every category of the library to Verbosity for the life of the scope.
struct FScopedLibraryVerbosity
{
    explicit FScopedLibraryVerbosity(int32 Verbosity);
    ~FScopedLibraryVerbosity();
};

// Bit pattern helpers.
uint32 FloatBits(float Value);
float FloatFromBits(uint32 Bits);

// Describes the first difference between two byte buffers (pixel index, both pixels in hex), or
// returns an empty string when they are equal.
std::string DescribeFirstDifference(const void* Expected, const void* Actual, size_t NumBytes, size_t BytesPerPixel);

#define PIXMILL_EXPECT_BYTES_EQ(Expected, Actual, NumBytes, BytesPerPixel) \
    EXPECT_EQ("", ::PixmillTest::DescribeFirstDifference((Expected), (Actual), (NumBytes), (BytesPerPixel)))
} // namespace PixmillTest
