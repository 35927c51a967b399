// The sink interface's out-of-line destructor, and the memory sink.
#include "ByteSink.h"

#include <cstring>

namespace Pixmill::Companion
{
FByteSink::~FByteSink() = default;

FMemorySink::~FMemorySink() = default;

uint8_t* FMemorySink::Reserve(uint64_t Size)
{
    if (bFailed || Size > MaxBytes - Bytes.size())
    {
        bFailed = true;
        return nullptr;
    }
    if (Size == 0)
    {
        static uint8_t Nothing = 0;
        return &Nothing; // an empty vector's data() may be null, which means failure here
    }
    Bytes.resize(Bytes.size() + static_cast<size_t>(Size));
    return Bytes.data() + Bytes.size() - Size;
}

bool FMemorySink::Write(const void* Data, uint64_t Size)
{
    uint8_t* Target = Reserve(Size);
    if (Target != nullptr && Size > 0)
    {
        std::memcpy(Target, Data, static_cast<size_t>(Size));
    }
    return Target != nullptr;
}

bool FMemorySink::Finish(FStatus& Status)
{
    return !bFailed || Status.Fail(EStatusCode::OverBudget, "the output is larger than the memory sink allows");
}
} // namespace Pixmill::Companion
