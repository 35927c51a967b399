// Checked narrowing between integer types.
#pragma once

#include "Check.h"
#include "CoreTypes.h"

#include <limits>
#include <type_traits>

template <typename OutType, typename InType>
constexpr bool IntFitsIn(InType In)
{
    static_assert(std::is_integral_v<OutType> && std::is_integral_v<InType>);
    if constexpr (std::is_signed_v<InType> == std::is_signed_v<OutType>)
    {
        return In >= std::numeric_limits<OutType>::min() && In <= std::numeric_limits<OutType>::max();
    }
    else if constexpr (std::is_signed_v<InType>)
    {
        return In >= 0 && static_cast<std::make_unsigned_t<InType>>(In) <= std::numeric_limits<OutType>::max();
    }
    else
    {
        return In <= static_cast<std::make_unsigned_t<OutType>>(std::numeric_limits<OutType>::max());
    }
}

// Narrows In to OutType; a value that does not fit is reported and its low bits are kept.
template <typename OutType, typename InType>
OutType IntCastChecked(InType In)
{
    ORV_CHECK_TEXT(IntFitsIn<OutType>(In), "IntFitsIn<OutType>(In)", "Host/Core/Public/IntCast.h",
                   u"Loss of data caused by narrowing conversion");
    return static_cast<OutType>(In);
}
