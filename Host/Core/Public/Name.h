// Interned, case-sensitive UTF-16 names: a small value that compares by index.
#pragma once

#include "CoreTypes.h"

#include <string>

enum EFindName : int32
{
    FNAME_Find = 0, // look the text up; a text never added gives the none name
    FNAME_Add = 1,  // look the text up, adding it when absent
};

class FName
{
public:
    FName() = default;
    ORV_CORE_API explicit FName(const char16_t* Text, EFindName FindType = FNAME_Add);

    bool IsNone() const { return Index == 0; }
    bool operator==(const FName& Other) const { return Index == Other.Index; }
    bool operator!=(const FName& Other) const { return Index != Other.Index; }

    // The text in UTF-8; "None" for the none name.
    ORV_CORE_API std::string ToString() const;
    // The interned UTF-16 text; valid for the life of the process. Empty for the none name.
    ORV_CORE_API const char16_t* GetText() const;
    uint32 GetIndex() const { return Index; }

private:
    uint32 Index = 0;
};
