// Whole-image byte comparison for the colour tests, reporting the first differing pixel.
#pragma once

#include "HostFixture.h"

// ASSERT_EQ returns from the calling function when the sizes differ, so the byte comparison does
// not run past the shorter buffer. This requires a caller that returns void. Arguments are
// evaluated several times, so pass plain variables; the pixel size comes from Expected's format.
#define EXPECT_IMAGE_BYTES_EQ(Expected, Actual)                                                             \
    do                                                                                                      \
    {                                                                                                       \
        ASSERT_EQ((Expected).RawData.Num(), (Actual).RawData.Num());                                        \
        PIXMILL_EXPECT_BYTES_EQ((Expected).RawData.GetData(), (Actual).RawData.GetData(),                   \
                                static_cast<size_t>((Expected).RawData.Num()),                              \
                                static_cast<size_t>(ERawImageFormat::GetBytesPerPixel((Expected).Format))); \
    } while (false)
