// The name table: every distinct text is stored once and named by its index (0 is none).
#include "Name.h"

#include "HostTestingHooks.h"
#include "StringConversion.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
struct FNameTable
{
    std::mutex Mutex;
    // Texts are heap strings so that GetText stays valid while the table grows.
    std::vector<std::unique_ptr<std::u16string>> Texts;
    std::unordered_map<std::u16string, uint32> Indices;
};

FNameTable& GetTable()
{
    // Never destroyed: names may be looked at while other libraries unload.
    static FNameTable* Table = [] {
        FNameTable* NewTable = new FNameTable;
        NewTable->Texts.push_back(std::make_unique<std::u16string>());
        return NewTable;
    }();
    return *Table;
}
} // namespace

FName::FName(const char16_t* Text, EFindName FindType)
{
    if (Text == nullptr || *Text == 0)
    {
        return;
    }
    const Orv::Testing::Private::FHostInternalScope InternalScope;
    FNameTable& Table = GetTable();
    std::u16string Key(Text);
    std::lock_guard Lock(Table.Mutex);
    if (auto Found = Table.Indices.find(Key); Found != Table.Indices.end())
    {
        Index = Found->second;
        return;
    }
    if (FindType != FNAME_Add)
    {
        return;
    }
    Index = static_cast<uint32>(Table.Texts.size());
    Table.Texts.push_back(std::make_unique<std::u16string>(Key));
    Table.Indices.emplace(std::move(Key), Index);
}

const char16_t* FName::GetText() const
{
    FNameTable& Table = GetTable();
    std::lock_guard Lock(Table.Mutex);
    return Table.Texts[Index]->c_str();
}

std::string FName::ToString() const
{
    if (IsNone())
    {
        return "None";
    }
    return Orv::Core::Utf16ToUtf8(GetText());
}
