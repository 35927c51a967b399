// The manifest of the DDS fixtures made by independent tools: what each file must read as.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace PixmillTest
{
struct FDDSFixture
{
    std::string File;
    uint32_t Result = 0;
    std::map<std::string, std::string> Fields;

    uint32_t Number(const std::string& Key) const;
    bool Has(const std::string& Key) const { return Fields.count(Key) != 0; }
    // The bytes of a hex field.
    std::vector<uint8_t> Bytes(const std::string& Key) const;
    // A comma-separated list of numbers.
    std::vector<int64_t> Numbers(const std::string& Key) const;
};

// The fixtures of Tests/Data/DDS/Fixtures/manifest.txt, in file order; empty when it is missing.
std::vector<FDDSFixture> LoadDDSFixtures();
std::string DDSFixturePath(const std::string& File);
std::vector<uint8_t> ReadWholeFile(const std::string& Path);
} // namespace PixmillTest
