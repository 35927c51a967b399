// Texture sinks in memory. Compiled without type information: a class derived from the companion's
// sink interface, which has none, cannot have any (Python/CMakeLists.txt).
#include "MemorySinks.h"

namespace Pixmill::Python
{
namespace
{
class FOneMemorySink final : public Companion::FTextureSinks
{
public:
    Companion::FByteSink* Open(const Companion::FTexturePart&, uint64_t, Companion::FStatus&) override { return &Sink; }
    Companion::FMemorySink Sink;
};
} // namespace

struct FMemoryTextureSinks::FImpl
{
    FOneMemorySink Sinks;
};

FMemoryTextureSinks::FMemoryTextureSinks() : Impl(std::make_unique<FImpl>()) {}

FMemoryTextureSinks::~FMemoryTextureSinks() = default;

Companion::FTextureSinks& FMemoryTextureSinks::Sinks()
{
    return Impl->Sinks;
}

const std::vector<uint8_t>& FMemoryTextureSinks::Bytes() const
{
    return Impl->Sinks.Sink.GetBytes();
}
} // namespace Pixmill::Python
