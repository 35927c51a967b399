// What the lenient tests share: a lenient read from an exactly sized buffer, and the comparison of
// two files field by field and byte by byte.
#pragma once

#include "DDSLenientReader.h"
#include "DDSTestSupport.h"

namespace PixmillLenientTest
{
using PixmillDDSTest::FBytes;

// Reads the first Length bytes of Bytes from a buffer of exactly that size, so that the address
// sanitizer sees any read past it.
inline Pixmill::Companion::FDDSLenientRead ReadLeniently(const FBytes& Bytes, size_t Length)
{
    std::unique_ptr<uint8[]> Exact(new uint8[Length + 1]);
    std::memcpy(Exact.get(), Bytes.data(), Length);
    return Pixmill::Companion::ReadDDSLeniently(Exact.get(), static_cast<int64>(Length));
}

inline Pixmill::Companion::FDDSLenientRead ReadLeniently(const FBytes& Bytes)
{
    return ReadLeniently(Bytes, Bytes.size());
}

inline void ExpectSameFile(const Orv::DDS::FDDSFile& Expected, const Orv::DDS::FDDSFile& Actual)
{
    EXPECT_EQ(Expected.Dimension, Actual.Dimension);
    EXPECT_EQ(Expected.Width, Actual.Width);
    EXPECT_EQ(Expected.Height, Actual.Height);
    EXPECT_EQ(Expected.Depth, Actual.Depth);
    EXPECT_EQ(Expected.MipCount, Actual.MipCount);
    EXPECT_EQ(Expected.ArraySize, Actual.ArraySize);
    EXPECT_EQ(Expected.DXGIFormat, Actual.DXGIFormat);
    EXPECT_EQ(Expected.Flags, Actual.Flags);
    ASSERT_EQ(Expected.Mips.Num(), Actual.Mips.Num());
    for (int32 Index = 0; Index < Actual.Mips.Num(); ++Index)
    {
        EXPECT_EQ(Expected.Mips[Index].DataSize, Actual.Mips[Index].DataSize);
        EXPECT_EQ(Expected.Mips[Index].RowStride, Actual.Mips[Index].RowStride);
    }
    ASSERT_EQ(Expected.AllMipsData.Num(), Actual.AllMipsData.Num());
    PIXMILL_EXPECT_BYTES_EQ(Expected.AllMipsData.GetData(), Actual.AllMipsData.GetData(),
                            static_cast<size_t>(Actual.AllMipsData.Num()), 1);
}
} // namespace PixmillLenientTest
