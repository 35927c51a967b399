// A two-component vector (used for xy chromaticities).
#pragma once

namespace Orv::Math
{
template <typename T>
struct TVector2
{
    T X{};
    T Y{};

    constexpr TVector2() = default;
    constexpr TVector2(T InX, T InY) : X(InX), Y(InY) {}
    constexpr bool operator==(const TVector2& Other) const { return X == Other.X && Y == Other.Y; }
};
} // namespace Orv::Math
