// The capture in force on the current thread, which parallel-fors carry into their jobs.
#pragma once

#include "Logging.h"

namespace Orv::Logging::Private
{
FScopedLogCapture* GetThreadLogCapture();

// Makes a job's thread log into the capture of the thread that started the job, and restores the
// thread's own when the job ends (a worker waiting in a nested loop may run another call's job).
class FInheritedLogCapture
{
public:
    explicit FInheritedLogCapture(FScopedLogCapture* Capture);
    ~FInheritedLogCapture();
    FInheritedLogCapture(const FInheritedLogCapture&) = delete;
    FInheritedLogCapture& operator=(const FInheritedLogCapture&) = delete;

private:
    FScopedLogCapture* Saved;
};
} // namespace Orv::Logging::Private
