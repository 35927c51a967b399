// The one choice of SIMD form: the cap that tests and benchmarks set is what every dispatch reads,
// an unsupported form changes nothing, and the reset restores the widest supported form.
#include "HostFixture.h"

namespace
{
using Orv::Core::ESimdForm;

class SimdFormTest : public PixmillTest::FHostTest
{
};

TEST_F(SimdFormTest, CapIsReadBackAndResetRestoresTheWidest)
{
    const std::vector<ESimdForm> Forms = PixmillTest::SupportedSimdForms();
    ASSERT_FALSE(Forms.empty());
    EXPECT_EQ(ESimdForm::Scalar, Forms.front());
    const ESimdForm Widest = Forms.back();
    EXPECT_EQ(Widest, Orv::Core::GetSimdForm());
    for (ESimdForm Form : Forms)
    {
        ASSERT_TRUE(Orv::Testing::SetSimdForm(Form)) << Orv::Core::GetSimdFormName(Form);
        EXPECT_EQ(Form, Orv::Core::GetSimdForm());
    }
    Orv::Testing::ResetSimdForm();
    EXPECT_EQ(Widest, Orv::Core::GetSimdForm());
}

// Forms beyond the widest supported one, and values that are no form, are refused.
TEST_F(SimdFormTest, UnsupportedFormsChangeNothing)
{
    ASSERT_TRUE(Orv::Testing::SetSimdForm(ESimdForm::Scalar));
    const ESimdForm Widest = PixmillTest::SupportedSimdForms().back();
    for (int32 Value = static_cast<int32>(Widest) + 1; Value <= Orv::Core::NumSimdForms; ++Value)
    {
        EXPECT_FALSE(Orv::Testing::SetSimdForm(static_cast<ESimdForm>(Value))) << Value;
    }
    EXPECT_FALSE(Orv::Testing::SetSimdForm(static_cast<ESimdForm>(-1)));
    EXPECT_EQ(ESimdForm::Scalar, Orv::Core::GetSimdForm());
    EXPECT_STREQ("Scalar", Orv::Core::GetSimdFormName(ESimdForm::Scalar));
    EXPECT_STREQ("AVX-512", Orv::Core::GetSimdFormName(ESimdForm::Avx512));
    EXPECT_STREQ("?", Orv::Core::GetSimdFormName(static_cast<ESimdForm>(7)));
}
} // namespace
