// The SIMD forms that the block decoder sweeps run under: one test instance per form, skipped
// where this CPU or build lacks it, with every dispatch capped at that form while it runs.
#pragma once

#include "HostFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace BlockDecodeTest
{
class FSimdFormTest : public testing::TestWithParam<Orv::Core::ESimdForm>
{
protected:
    void SetUp() override
    {
        if (!Orv::Core::IsSimdFormSupported(GetParam()))
        {
            GTEST_SKIP() << Orv::Core::GetSimdFormName(GetParam()) << " is not supported here";
        }
        Scope.emplace(GetParam());
    }

private:
    std::optional<PixmillTest::FScopedSimdForm> Scope;
};

inline const auto GEverySimdForm =
    testing::Values(Orv::Core::ESimdForm::Scalar, Orv::Core::ESimdForm::Avx2, Orv::Core::ESimdForm::Avx512);

inline std::string SimdFormTestName(const testing::TestParamInfo<Orv::Core::ESimdForm>& Info)
{
    return Info.param == Orv::Core::ESimdForm::Scalar ? "Scalar"
           : Info.param == Orv::Core::ESimdForm::Avx2 ? "Avx2"
                                                      : "Avx512";
}
} // namespace BlockDecodeTest
