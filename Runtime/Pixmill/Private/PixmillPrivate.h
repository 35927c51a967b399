// What every implementation file of the library shares: the log categories, the check and log
// macros, and declarations used across files.
#pragma once

#include "Check.h"
#include "CoreTypes.h"
#include "Logging.h"
#include "Pixmill.h"

// The categories live from library load to unload (PixmillModule.cpp).
extern FLogCategoryBase LogDDSFile;
extern FLogCategoryBase LogPixmill;
extern FLogCategoryBase LogPixmillUtils;

// Source paths that failed checks report. Each implementation file names its own with
//     namespace { constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::Pixmill; }
// (or a block-scope CheckSourcePath where one function reports another path).
namespace Pixmill::Private::SourcePath
{
inline constexpr const char* Pixmill = "Runtime/Pixmill/Private/Pixmill";
inline constexpr const char* ImageParallelFor = "Runtime/Pixmill/Private/ImageParallelFor";
inline constexpr const char* DDSFile = "Runtime/Pixmill/Private/DDSFile";
inline constexpr const char* PixmillUtils = "Runtime/Pixmill/Private/PixmillUtils";
} // namespace Pixmill::Private::SourcePath

// A check reports the expression text as written, the file's CheckSourcePath and the line, then
// lets the code go on: what follows a failed check is decided at each site.
#define PIXMILL_CHECK(Condition) ORV_CHECK_TEXT(Condition, #Condition, CheckSourcePath, u"")

// The same with the reported text given, where the expression as the check names it cannot be
// written as code here (casts in the C style, names of another scope).
#define PIXMILL_CHECK_TEXT(Condition, Text) ORV_CHECK_TEXT(Condition, Text, CheckSourcePath, u"")

// Evaluates to Condition, reporting it when false: `if (!PIXMILL_ENSURE(X)) return;`.
#define PIXMILL_ENSURE(Condition)                                        \
    ([&]() -> bool {                                                     \
        const bool bPixmillHolds = static_cast<bool>(Condition);         \
        ORV_CHECK_TEXT(bPixmillHolds, #Condition, CheckSourcePath, u""); \
        return bPixmillHolds;                                            \
    }())

// A log line on Category at Verbosity (an ELogVerbosity member name); the arguments are evaluated
// and the message formatted only when the category's current verbosity admits it.
#define PIXMILL_LOG(Category, VerbosityName, Format, ...)                                                         \
    do                                                                                                            \
    {                                                                                                             \
        if (!(Category).IsSuppressed(ELogVerbosity::VerbosityName))                                               \
        {                                                                                                         \
            static uint8 PixmillLogSiteState = 0;                                                                 \
            static const FStaticBasicLogRecord PixmillLogRecord{u"" Format, CheckSourcePath, __LINE__,            \
                                                                static_cast<int32>(ELogVerbosity::VerbosityName), \
                                                                &PixmillLogSiteState};                            \
            ::Orv::Logging::Private::BasicLog((Category), &PixmillLogRecord __VA_OPT__(, ) __VA_ARGS__);          \
        }                                                                                                         \
    } while (false)

// The display name of a gamma space: "Linear", "Pow22", "sRGB", or "Invalid" for anything else.
const char16_t* GammaSpaceName(EGammaSpace GammaSpace);

// The shared job-count rule over NumItems items (NumItems > 0).
int32 ImageParallelForComputeNumJobsForItems(int64& OutNumItemsPerJob, int64 NumItems);

// The debug name and arguments that every parallel operation of the library hands the host.
inline constexpr int32 PixmillParallelForMinBatchSize = 1;
