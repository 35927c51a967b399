// libFuzzer entry for the DDS reader; a failed check inside the library counts as a finding.
#include "DDSReaderHarness.h"
#include "HostTesting.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // The recorder keeps the failed checks in memory, for this input alone.
    static Orv::Testing::FHostRecorder* const Recorder = [] {
        // Refused inputs are the common case; their warnings would bury the fuzzer's own report.
        Orv::Testing::SetLogVerbosity("LogDDSFile", 0);
        return new Orv::Testing::FHostRecorder();
    }();
    Recorder->Reset();
    PixmillFuzz::RunDDSReaderHarness(Data, Size);
    const std::vector<Orv::Testing::FCheckRecord> Checks = Recorder->GetChecks();
    if (!Checks.empty())
    {
        std::fprintf(stderr, "DDS harness: failed check %s (%s:%d)\n", Checks[0].Expression.c_str(),
                     Checks[0].File.c_str(), Checks[0].Line);
        std::abort();
    }
    return 0;
}
