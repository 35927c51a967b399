// Fixed-width integer names and the export macros of the host core layer.
#pragma once

#include <cstddef>
#include <cstdint>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;

#define ORV_EXPORT __attribute__((visibility("default")))

#if defined(ORV_CORE_BUILDING)
#define ORV_CORE_API ORV_EXPORT
#else
#define ORV_CORE_API
#endif
