// Sinks that keep the one file a texture writer makes in memory. Built without type information,
// as the companion's classes are, so this header includes nothing of the interpreter's.
#pragma once

#include "Texture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Pixmill::Python
{
class FMemoryTextureSinks
{
public:
    FMemoryTextureSinks();
    ~FMemoryTextureSinks();
    Companion::FTextureSinks& Sinks();
    const std::vector<uint8_t>& Bytes() const;

private:
    struct FImpl;
    std::unique_ptr<FImpl> Impl;
};
} // namespace Pixmill::Python
