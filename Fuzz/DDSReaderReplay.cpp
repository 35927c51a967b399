// Runs the DDS fuzz harness over the files given on the command line, for builds without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

int main(int ArgCount, char** Args)
{
    for (int Index = 1; Index < ArgCount; ++Index)
    {
        std::ifstream Stream(Args[Index], std::ios::binary);
        if (!Stream)
        {
            std::fprintf(stderr, "cannot open %s\n", Args[Index]);
            return 2;
        }
        const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
    }
    std::printf("replayed %d files\n", ArgCount - 1);
    return 0;
}
