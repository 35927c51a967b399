// PNG files read back with libpng's simplified interface, for the tool's outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PixmillToolTest
{
struct FPng
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Pixels; // R, G, B, A
};

// The file's pixels as 8-bit RGBA; false when libpng cannot read it.
bool ReadPng(const std::string& Path, FPng& Out);
} // namespace PixmillToolTest
