// The extension module pixmill._pixmill: its parts, and the process-wide controls a host sets (the
// thread cap, the allocator's retained blocks, the memory budget).
#include "ModuleSupport.h"

#include "Memory.h"
#include "MemoryBudget.h"
#include "ParallelFor.h"

// Builds the extension module when Python imports it. The Register functions add the parts kept in
// other files, and the lambdas below them wrap process-wide controls of the scheduler, the
// allocator and the memory budget. The controls keep no state here: each one forwards to the
// library or the companion, so a value set from Python holds for the whole process.
PYBIND11_MODULE(_pixmill, Module)
{
    using namespace Pixmill::Python;
    using namespace py::literals;
    Module.doc() = "The pixmill extension module; use the pixmill package.";
    RegisterErrors(Module);
    RegisterArrays(Module);
    RegisterImageIO(Module);
    RegisterTextures(Module);
    RegisterProcessing(Module);

    Module.def(
        "set_max_threads", [](int32 MaxThreads) { FTaskGraphInterface::Get().SetMaxThreads(MaxThreads); }, "threads"_a);
    Module.def("get_max_threads", [] { return FTaskGraphInterface::Get().GetMaxThreads(); });
    Module.def("worker_threads", [] { return FTaskGraphInterface::Get().GetNumWorkerThreads(); });
    Module.def("release_memory", [] {
        // Other Python threads can run while the allocator gives its blocks back. The guard ends
        // with the lambda, so the result becomes a Python object with the lock held again.
        py::gil_scoped_release Release;
        return FMemory::ReleaseRetained();
    });
    Module.def(
        "set_retained_memory_cap", [](uint64 Bytes) { FMemory::SetRetainedCap(Bytes); }, "bytes"_a);
    Module.def("retained_memory", [] { return FMemory::GetRetainedBytes(); });
    Module.def(
        "set_memory_budget", [](uint64 Bytes) { Pixmill::Companion::SetMemoryBudget(Bytes); }, "bytes"_a);
    Module.def("memory_budget", [] { return Pixmill::Companion::GetMemoryBudget(); });
    Module.def(
        "_parse_memory_size",
        [](const std::string& Text) {
            uint64_t Bytes = 0;
            // The parser reports bad text only through its return value, so the ValueError is
            // raised here.
            if (!Pixmill::Companion::ParseMemorySize(Text, Bytes))
            {
                ThrowValueError("not a memory size: '" + Text + "' (such as 512M, 1.5GiB, 2000000)");
            }
            return Bytes;
        },
        "text"_a);
    Module.def(
        "_noop", [] {}, "Nothing, for measuring what a call costs.");
    Module.def("_last_call_held_gil", &LastCallHeldInterpreterLock);
}
