// Log categories, the log writer's formatting, and the assertion handler.
#include "HostFixture.h"
#include "Logging.h"
#include "ParallelFor.h"

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Tests how a log call travels from a category and a static record to its reader, and how failed
// checks are reported. With the host fixture, a recorder takes the lines and keeps category,
// format and message for inspection. Without it, a line goes to the innermost capture on the
// thread, else to the process's sink, else to standard error, and Fatal lines reach standard error
// as well. The category, its verbosity and the sink are shared by the whole process, so tests put
// back what they change.
class LoggingTest : public PixmillTest::FHostTest
{
};

// Starts at Log, so Verbose lines are suppressed until a test raises the level.
FLogCategoryBase LogHostTest(FName(u"LogHostTest"), ELogVerbosity::Log, ELogVerbosity::VeryVerbose);

TEST_F(LoggingTest, FormatsUtf16AndIntegers)
{
    // The record is static and keeps this address, so the state has to be static too.
    static uint8 SiteState = 0;
    static const FStaticBasicLogRecord Record{u"Format %s is %d x %u (%lld) 100%%", "Tests/Host/LoggingTest", 1,
                                              static_cast<int32>(ELogVerbosity::Warning), &SiteState};
    Orv::Logging::Private::BasicLog(LogHostTest, &Record, u"RGBA16F", -3, 4000000000u, 1LL << 40);
    const auto Logs = Recorder().GetLogs();
    ASSERT_EQ(1u, Logs.size());
    EXPECT_EQ("LogHostTest", Logs[0].Category);
    EXPECT_EQ(3, Logs[0].Verbosity);
    // The recorder keeps the raw format next to the message, so %% stays doubled here and becomes
    // a single % in the message.
    EXPECT_EQ("Format %s is %d x %u (%lld) 100%%", Logs[0].Format);
    EXPECT_EQ("Format RGBA16F is -3 x 4000000000 (1099511627776) 100%", Logs[0].Message);
}

TEST_F(LoggingTest, VerbosityIsTheFirstByteAndClamped)
{
    // Reads the level straight from the object's first byte, which fixes the memory layout: a
    // member or a virtual table pointer placed before it would break this.
    EXPECT_EQ(5, *reinterpret_cast<const uint8*>(&LogHostTest));
    EXPECT_TRUE(LogHostTest.IsSuppressed(ELogVerbosity::Verbose));
    EXPECT_FALSE(LogHostTest.IsSuppressed(ELogVerbosity::Log));
    ASSERT_TRUE(Orv::Testing::SetLogVerbosity("LogHostTest", 7));
    EXPECT_FALSE(LogHostTest.IsSuppressed(ELogVerbosity::VeryVerbose));
    // 9 lies above VeryVerbose, the highest level, and is clamped to it.
    LogHostTest.SetVerbosity(static_cast<ELogVerbosity>(9));
    EXPECT_EQ(ELogVerbosity::VeryVerbose, LogHostTest.GetVerbosity());
    // Restores the starting level, because the category outlives this test.
    ASSERT_TRUE(Orv::Testing::SetLogVerbosity("LogHostTest", 5));
    EXPECT_EQ(&LogHostTest, FLogCategoryBase::Find("LogHostTest"));
}

TEST_F(LoggingTest, FailedChecksAreRecordedAndContinue)
{
    bool bReached = false;
    ORV_CHECK_TEXT(1 + 1 == 3, "1 + 1 == 3", "Tests/Host/LoggingTest", u"");
    bReached = true;
    EXPECT_TRUE(bReached);
    const auto Checks = Recorder().GetChecks();
    ASSERT_EQ(1u, Checks.size());
    EXPECT_EQ("1 + 1 == 3", Checks[0].Expression);
    EXPECT_EQ("Tests/Host/LoggingTest", Checks[0].File);
    EXPECT_GT(Checks[0].Line, 0);
    FDebug::SetTrapOnFailedCheck(true);
    // Even with trapping on, the handler returns false while a recorder is installed, so the test
    // survives the call.
    EXPECT_FALSE(FDebug::CheckVerifyFailedImpl("x", "f", 1, nullptr, u"")); // no trap while recording
    // The trap setting is global and must not stay on for later tests.
    FDebug::SetTrapOnFailedCheck(false);
}

TEST_F(LoggingTest, RecordsFromEveryThread)
{
    constexpr int32 NumThreads = 8;
    constexpr int32 NumEach = 50;
    static uint8 SiteState = 0;
    static const FStaticBasicLogRecord Record{u"line %d", "Tests/Host/LoggingTest", 1,
                                              static_cast<int32>(ELogVerbosity::Warning), &SiteState};
    std::vector<std::thread> Threads;
    for (int32 Thread = 0; Thread < NumThreads; ++Thread)
    {
        Threads.emplace_back([] {
            for (int32 Index = 0; Index < NumEach; ++Index)
            {
                // Index is never negative, so every pass records one failure: 8 threads times 50
                // make 400, and a lost update would lower the count.
                ORV_CHECK_TEXT(Index < 0, "Index < 0", "Tests/Host/LoggingTest", u"");
                Orv::Logging::Private::BasicLog(LogHostTest, &Record, Index);
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    EXPECT_EQ(static_cast<size_t>(NumThreads * NumEach), Recorder().GetChecks().size());
    EXPECT_EQ(static_cast<size_t>(NumThreads * NumEach), Recorder().GetLogs().size());
}
// The sink is seen only without a recorder (which takes every line first), so these tests run
// without the host fixture and read standard error through a temporary file.
class LogSinkTest : public ::testing::Test
{
protected:
    // The sink is process-wide and its context is a vector local to the test, so it must not stay
    // installed for the next one.
    void TearDown() override { Orv::Logging::SetLogSink(nullptr, nullptr); }

    struct FReceived
    {
        std::string Category;
        ELogVerbosity Verbosity = ELogVerbosity::NoLogging;
        std::string Message;
    };

    // Context is the vector given to SetLogSink. The texts are copied into strings, so they can be
    // read after the call. No lock is taken: the tests using it send it lines from one thread at a
    // time.
    static void Receive(void* Context, const char* CategoryName, ELogVerbosity Verbosity, const char* Message)
    {
        static_cast<std::vector<FReceived>*>(Context)->push_back({CategoryName, Verbosity, Message});
    }

    // Logs "value N" at Fatal, Error or Warning, the levels that have a record. Fatal is 1, so the
    // level minus 1 picks the entry; any other level would index outside the table.
    static void Log(ELogVerbosity Verbosity, int32 Value)
    {
        // Each record points at its own state byte, indexed by level, so the levels do not share
        // per-site state.
        static uint8 SiteStates[8] = {};
        static const FStaticBasicLogRecord Records[] = {
            {u"value %d", "Tests/Host/LoggingTest", 1, 1, &SiteStates[1]},
            {u"value %d", "Tests/Host/LoggingTest", 1, 2, &SiteStates[2]},
            {u"value %d", "Tests/Host/LoggingTest", 1, 3, &SiteStates[3]},
        };
        Orv::Logging::Private::BasicLog(LogHostTest, &Records[static_cast<int32>(Verbosity) - 1], Value);
    }

    // What Body writes to standard error.
    static std::string StandardErrorOf(const std::function<void()>& Body)
    {
        // Flushes what was written earlier, so that it goes to the real standard error and not
        // into the capture.
        std::fflush(stderr);
        std::FILE* Capture = std::tmpfile();
        // Keeps a second descriptor for the original stream, needed to undo the redirection.
        const int32 Saved = dup(STDERR_FILENO);
        dup2(fileno(Capture), STDERR_FILENO);
        Body();
        // Must come before the descriptor is restored, or text still buffered would miss the
        // temporary file.
        std::fflush(stderr);
        dup2(Saved, STDERR_FILENO);
        close(Saved);
        std::string Text;
        std::rewind(Capture);
        // Character stays an int so that EOF differs from every byte value.
        for (int Character = std::fgetc(Capture); Character != EOF; Character = std::fgetc(Capture))
        {
            Text.push_back(static_cast<char>(Character));
        }
        std::fclose(Capture);
        return Text;
    }
};

TEST_F(LogSinkTest, SinkReceivesCategoryVerbosityAndMessageInsteadOfStandardError)
{
    std::vector<FReceived> Received;
    const std::string Written = StandardErrorOf([&] {
        Orv::Logging::SetLogSink(&Receive, &Received);
        Log(ELogVerbosity::Warning, 7);
        Log(ELogVerbosity::Error, -2);
    });
    // An installed sink replaces the default output for non-fatal lines.
    EXPECT_EQ("", Written);
    ASSERT_EQ(2u, Received.size());
    EXPECT_EQ("LogHostTest", Received[0].Category);
    EXPECT_EQ(ELogVerbosity::Warning, Received[0].Verbosity);
    EXPECT_EQ("value 7", Received[0].Message);
    EXPECT_EQ(ELogVerbosity::Error, Received[1].Verbosity);
    EXPECT_EQ("value -2", Received[1].Message);
}

TEST_F(LogSinkTest, NullRestoresTheDefaultLine)
{
    std::vector<FReceived> Received;
    const std::string Written = StandardErrorOf([&] {
        Orv::Logging::SetLogSink(&Receive, &Received);
        // The second call replaces the first sink, so the line takes the default form and the
        // vector stays empty.
        Orv::Logging::SetLogSink(nullptr, nullptr);
        Log(ELogVerbosity::Warning, 3);
    });
    EXPECT_EQ("LogHostTest: Warning: value 3\n", Written);
    EXPECT_TRUE(Received.empty());
}

TEST_F(LogSinkTest, FatalLinesReachStandardErrorAndTheSink)
{
    std::vector<FReceived> Received;
    const std::string Written = StandardErrorOf([&] {
        Orv::Logging::SetLogSink(&Receive, &Received);
        // Logging at Fatal returns to the caller here; it does not end the process.
        Log(ELogVerbosity::Fatal, 1);
    });
    EXPECT_EQ("LogHostTest: Fatal: value 1\n", Written);
    ASSERT_EQ(1u, Received.size());
    EXPECT_EQ(ELogVerbosity::Fatal, Received[0].Verbosity);
    EXPECT_EQ("value 1", Received[0].Message);
}
} // namespace

// A capture belongs to its thread and to the jobs that thread starts: two calls running at once
// each get their own lines, whatever the process's sink is.
namespace
{
class LogCaptureTest : public LogSinkTest
{
protected:
    struct FCaptured
    {
        std::vector<std::string> Messages;
    };

    // Appends without a lock, so it relies on the calls for one capture not overlapping, even when
    // the lines come from several jobs.
    static void Keep(void* Context, const char*, ELogVerbosity, const char* Message)
    {
        static_cast<FCaptured*>(Context)->Messages.push_back(Message);
    }
};

TEST_F(LogCaptureTest, EachThreadGetsOnlyItsOwnLines)
{
    std::vector<FReceived> Process;
    constexpr int32 NumThreads = 4;
    constexpr int32 NumEach = 50;
    // Sized before the threads start, so the addresses handed to the captures stay valid.
    std::vector<FCaptured> Captured(NumThreads);
    const std::string Written = StandardErrorOf([&] {
        Orv::Logging::SetLogSink(&Receive, &Process);
        std::vector<std::thread> Threads;
        for (int32 Thread = 0; Thread < NumThreads; ++Thread)
        {
            Threads.emplace_back([&, Thread] {
                // The capture is opened on the thread that logs and lasts until the lambda ends.
                // Opened on the main thread, it would not separate these threads' lines.
                const Orv::Logging::FScopedLogCapture Capture(&Keep, &Captured[static_cast<size_t>(Thread)]);
                for (int32 Index = 0; Index < NumEach; ++Index)
                {
                    Log(ELogVerbosity::Warning, Thread);
                }
            });
        }
        for (std::thread& Thread : Threads)
        {
            Thread.join();
        }
        // The main thread has no capture, so this line falls through to the process's sink and is
        // the only one there.
        Log(ELogVerbosity::Warning, 99);
    });
    EXPECT_EQ("", Written);
    for (int32 Thread = 0; Thread < NumThreads; ++Thread)
    {
        const std::vector<std::string>& Messages = Captured[static_cast<size_t>(Thread)].Messages;
        EXPECT_EQ(static_cast<size_t>(NumEach), Messages.size()) << Thread;
        for (const std::string& Message : Messages)
        {
            EXPECT_EQ("value " + std::to_string(Thread), Message);
        }
    }
    ASSERT_EQ(1u, Process.size());
    EXPECT_EQ("value 99", Process[0].Message);
}

TEST_F(LogCaptureTest, JobsOfAParallelForLogIntoTheCallersCapture)
{
    FCaptured Captured;
    const std::string Written = StandardErrorOf([&] {
        const Orv::Logging::FScopedLogCapture Capture(&Keep, &Captured);
        ParallelFor(
            u"Test.Capture", 64, 1, [](int32 Index) { Log(ELogVerbosity::Warning, Index); },
            EParallelForFlags::Unbalanced);
    });
    EXPECT_EQ("", Written);
    // Jobs may finish in any order, so the number of lines is tested and not their sequence.
    EXPECT_EQ(64u, Captured.Messages.size());
}

TEST_F(LogCaptureTest, InnermostCaptureTakesTheLinesAndTheOuterComesBack)
{
    FCaptured Outer;
    FCaptured Inner;
    const std::string Written = StandardErrorOf([&] {
        {
            const Orv::Logging::FScopedLogCapture OuterCapture(&Keep, &Outer);
            Log(ELogVerbosity::Warning, 1);
            {
                const Orv::Logging::FScopedLogCapture InnerCapture(&Keep, &Inner);
                Log(ELogVerbosity::Warning, 2);
            }
            // The inner capture has closed, so the outer one receives lines again.
            Log(ELogVerbosity::Warning, 3);
            // A capture does not hide a Fatal line: value 4 appears in Outer and on standard
            // error.
            Log(ELogVerbosity::Fatal, 4);
        }
        // Both captures are gone and no sink is set, so this goes to standard error.
        Log(ELogVerbosity::Warning, 5);
    });
    EXPECT_EQ((std::vector<std::string>{"value 1", "value 3", "value 4"}), Outer.Messages);
    EXPECT_EQ((std::vector<std::string>{"value 2"}), Inner.Messages);
    EXPECT_EQ("LogHostTest: Fatal: value 4\nLogHostTest: Warning: value 5\n", Written);
}
} // namespace
