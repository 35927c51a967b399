// The budget check of an estimate, with --verbose's note.
#include "MemoryEstimate.h"

#include "BatchJobs.h"

#include "MemoryBudget.h"

namespace Pixmill::Tool
{
bool CheckMemoryEstimate(const FMemoryEstimate& Estimate, Pixmill::Companion::FStatus& Status)
{
    using Pixmill::Companion::FormatMemorySize;
    const uint64_t Budget = Pixmill::Companion::GetMemoryBudget();
    if (IsVerbose())
    {
        Status.Note("estimated peak memory " + std::to_string(Estimate.Get()) + " bytes (" +
                    FormatMemorySize(Estimate.Get()) + "), budget " + FormatMemorySize(Budget));
    }
    // An estimate equal to the budget still fits. The reservation is made on acceptance alone, so
    // refused work reserves nothing for the batch.
    if (Estimate.Get() <= Budget)
    {
        ReserveBatchMemory(Estimate.Get());
        return true;
    }
    return Status.Fail(Pixmill::Companion::EStatusCode::OverBudget, "needs about " + FormatMemorySize(Estimate.Get()) +
                                                                        " of memory, more than the budget of " +
                                                                        FormatMemorySize(Budget));
}

// Runs the check on a Status of its own. The inner result can be dropped because Status carries
// the failure, and also the --verbose note, to ReportStatus, whose answer is returned.
bool CheckMemoryEstimate(const std::string& Subject, const FMemoryEstimate& Estimate)
{
    Pixmill::Companion::FStatus Status;
    CheckMemoryEstimate(Estimate, Status);
    return ReportStatus(Subject, Status);
}
} // namespace Pixmill::Tool
