// Log categories with a run-time verbosity, and the one-line log writer.
#pragma once

#include "CoreTypes.h"
#include "Name.h"

#include <atomic>

// Verbosity numbers: a message is written when its category's current verbosity is at least the
// message's.
enum class ELogVerbosity : uint8
{
    NoLogging = 0,
    Fatal = 1,
    Error = 2,
    Warning = 3,
    Display = 4,
    Log = 5,
    Verbose = 6,
    VeryVerbose = 7,
};

class FLogCategoryBase
{
public:
    ORV_CORE_API FLogCategoryBase(const FName& InName, ELogVerbosity InDefaultVerbosity,
                                  ELogVerbosity InCompileTimeVerbosity);
    ORV_CORE_API ~FLogCategoryBase();
    FLogCategoryBase(const FLogCategoryBase&) = delete;
    FLogCategoryBase& operator=(const FLogCategoryBase&) = delete;

    ELogVerbosity GetVerbosity() const { return static_cast<ELogVerbosity>(Verbosity.load(std::memory_order_relaxed)); }
    bool IsSuppressed(ELogVerbosity MessageVerbosity) const
    {
        return static_cast<uint8>(MessageVerbosity) > Verbosity.load(std::memory_order_relaxed);
    }
    // Clamped to the compile-time verbosity.
    ORV_CORE_API void SetVerbosity(ELogVerbosity NewVerbosity);
    const FName& GetName() const { return Name; }
    ELogVerbosity GetCompileTimeVerbosity() const { return CompileTimeVerbosity; }
    ELogVerbosity GetDefaultVerbosity() const { return DefaultVerbosity; }

    // The live category of that name, or null.
    ORV_CORE_API static FLogCategoryBase* Find(const char* Utf8Name);

private:
    // First byte of the object: callers read it before every message.
    std::atomic<uint8> Verbosity;
    ELogVerbosity DefaultVerbosity;
    ELogVerbosity CompileTimeVerbosity;
    FName Name;
};

// One constant record per log call site.
struct FStaticBasicLogRecord
{
    const char16_t* Format; // printf-style UTF-16: %s UTF-16 text, %d, %u, %lld, %llu, %x, %f, %%
    const char* File;
    int32 Line;
    int32 Verbosity;
    uint8* DynamicData; // per-site state byte, zero at load; unused by this logger
};

static_assert(sizeof(std::atomic<uint8>) == 1, "the verbosity is the category's first byte");

namespace Orv::Logging
{
// Receives each log line that passes its category's verbosity: the category's name, the line's
// verbosity and the formatted message (no prefix, no newline). Calls are serialised, so a sink
// need not be thread-safe; it must not log itself.
using FLogSinkFunction = void (*)(void* Context, const char* CategoryName, ELogVerbosity Verbosity,
                                  const char* Message);

// Installs a host program's sink in place of the default one, which writes
// "Category: Verbosity: message" to standard error; null restores the default. Fatal lines reach
// standard error whatever sink is installed, so that no sink can hide why a process ended.
ORV_CORE_API void SetLogSink(FLogSinkFunction Sink, void* Context);

// While it lives, takes the lines logged on the thread that made it, and in the jobs of the
// parallel-fors that thread starts, in place of the process's sink: a host running several calls
// at once on different threads gets each call's lines apart. The innermost capture of a thread
// takes its lines. Calls to Sink are serialised with those of every other sink; Fatal lines reach
// standard error as well. Made and destroyed on one thread, innermost first.
class FScopedLogCapture
{
public:
    ORV_CORE_API FScopedLogCapture(FLogSinkFunction InSink, void* InContext);
    ORV_CORE_API ~FScopedLogCapture();
    FScopedLogCapture(const FScopedLogCapture&) = delete;
    FScopedLogCapture& operator=(const FScopedLogCapture&) = delete;

    FLogSinkFunction GetSink() const { return Sink; }
    void* GetContext() const { return Context; }

private:
    FLogSinkFunction Sink;
    void* Context;
    FScopedLogCapture* Outer;
};
} // namespace Orv::Logging

namespace Orv::Logging::Private
{
// Writes "Category: Verbosity: message" as one line on standard error.
ORV_CORE_API void BasicLog(const FLogCategoryBase& Category, const FStaticBasicLogRecord* Record, ...);
} // namespace Orv::Logging::Private
