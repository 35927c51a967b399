// Encoding 8-bit RGBA pixels as a PNG file image in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pixmill::Tool
{
// Pixels holds Width x Height pixels of 4 bytes each, R, G, B, A, rows top to bottom, colour
// channels sRGB-encoded. Returns false with OutReason when libpng refuses.
bool EncodePngRGBA8(const std::vector<uint8_t>& Pixels, uint32_t Width, uint32_t Height, std::vector<uint8_t>& OutFile,
                    std::string& OutReason);
} // namespace Pixmill::Tool
