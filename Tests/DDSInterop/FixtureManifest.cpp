// Reads the fixture manifest: one fixture a line, "file result=N key=value ...", # comments.
#include "FixtureManifest.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace PixmillTest
{
// Turns the manifest into FDDSFixture records: LoadDDSFixtures keeps each value as text, and
// Number, Bytes and Numbers parse it when asked. A missing key gives 0 or an empty list, so Has is
// the way to tell it from a real 0. Files that cannot be opened read as empty, without an error.
uint32_t FDDSFixture::Number(const std::string& Key) const
{
    const auto It = Fields.find(Key);
    return It == Fields.end() ? 0u : static_cast<uint32_t>(std::stoul(It->second));
}

std::vector<uint8_t> FDDSFixture::Bytes(const std::string& Key) const
{
    std::vector<uint8_t> Result;
    const auto It = Fields.find(Key);
    if (It != Fields.end())
    {
        // Two hex digits make a byte, so 0aff gives 10 and 255; a lone last digit is left out.
        for (size_t Index = 0; Index + 1 < It->second.size(); Index += 2)
        {
            Result.push_back(static_cast<uint8_t>(std::stoul(It->second.substr(Index, 2), nullptr, 16)));
        }
    }
    return Result;
}

std::vector<int64_t> FDDSFixture::Numbers(const std::string& Key) const
{
    std::vector<int64_t> Result;
    const auto It = Fields.find(Key);
    if (It != Fields.end())
    {
        std::istringstream Stream(It->second);
        for (std::string Item; std::getline(Stream, Item, ',');)
        {
            // 64,16,4 gives three numbers. An empty item between commas makes std::stoll throw.
            Result.push_back(std::stoll(Item));
        }
    }
    return Result;
}

std::string DDSFixturePath(const std::string& File)
{
    return std::string(PIXMILL_TEST_DATA_DIR) + "/DDS/Fixtures/" + File;
}

std::vector<uint8_t> ReadWholeFile(const std::string& Path)
{
    std::ifstream Stream(Path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
}

std::vector<FDDSFixture> LoadDDSFixtures()
{
    std::vector<FDDSFixture> Result;
    std::ifstream Stream(DDSFixturePath("manifest.txt"));
    for (std::string Line; std::getline(Stream, Line);)
    {
        if (Line.empty() || Line[0] == '#')
        {
            continue;
        }
        std::istringstream Words(Line);
        FDDSFixture Fixture;
        Words >> Fixture.File;
        for (std::string Word; Words >> Word;)
        {
            const size_t Equals = Word.find('=');
            // Splits at the first equals sign; a repeated key keeps its last value.
            Fixture.Fields[Word.substr(0, Equals)] = Word.substr(Equals + 1);
        }
        // A line without a result field gets 0, which marks a readable file.
        Fixture.Result = Fixture.Number("result");
        Result.push_back(Fixture);
    }
    return Result;
}
} // namespace PixmillTest
