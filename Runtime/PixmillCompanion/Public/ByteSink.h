// Where a writer's bytes go, in order: an output file (OutputFile.h), memory (FMemorySink), or
// whatever a program makes of this interface. The companion is built without run-time type
// information: a class derived from it (or from FTextureSinks) is compiled the same way.
#pragma once

#include "CompanionApi.h"
#include "CompanionStatus.h"

#include <cstdint>
#include <vector>

namespace Pixmill::Companion
{
class PIXMILL_COMPANION_API FByteSink
{
public:
    virtual ~FByteSink();

    // Room for the next Size bytes, to be filled before the next call. Null after a failure.
    virtual uint8_t* Reserve(uint64_t Size) = 0;
    // Appends Size bytes; false after a failure.
    virtual bool Write(const void* Data, uint64_t Size) = 0;
    // Completes the output; false with the first failure's reason.
    virtual bool Finish(FStatus& Status) = 0;
};

// The bytes kept in memory. Fails (OverBudget) past MaxBytes, whose default is no limit.
class PIXMILL_COMPANION_API FMemorySink final : public FByteSink
{
public:
    explicit FMemorySink(uint64_t InMaxBytes = UINT64_MAX) : MaxBytes(InMaxBytes) {}
    ~FMemorySink() override;

    uint8_t* Reserve(uint64_t Size) override;
    bool Write(const void* Data, uint64_t Size) override;
    bool Finish(FStatus& Status) override;

    const std::vector<uint8_t>& GetBytes() const { return Bytes; }
    std::vector<uint8_t> TakeBytes() { return std::move(Bytes); }

private:
    std::vector<uint8_t> Bytes;
    uint64_t MaxBytes;
    bool bFailed = false;
};
} // namespace Pixmill::Companion
