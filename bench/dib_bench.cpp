// Decoding speed of the BMP loader from memory, in output bytes per second,
// against figures measured in the same run: a fresh block of the output's
// size (allocate, write every byte, free), which is what the page faults of a
// new picture cost at the least, both as a plain malloc and as the loader
// allocates its pixel block (with huge pages where the system grants them),
// and stb_image decoding the same file.
#include "bmp_writer.h"
#include "platform/dib/dib.h"
#include "platform/dib/pixels.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb_image.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const int side = 4096;
const size_t outputBytes = size_t(side) * side * 3;
const int depths[] = {24, 32, 8};

// A bottom-up BMP with a file header and noise for pixels (and a full grey
// table for 8 bits).
Bytes MakeFile(int bits)
{
    BmpHeader h;
    h.width = side;
    h.height = side;
    h.bitCount = bits;
    if (bits == 8) {
        for (int i = 0; i < 256; ++i) h.table.push_back(Rgb{uint8_t(i), uint8_t(i), uint8_t(i)});
    }
    Bytes pixels(size_t(side) * side * (bits / 8));
    uint32_t x = 2463534242u;
    for (unsigned char& p : pixels) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        p = x >> 24;
    }
    return WriteBmp(h, pixels);
}

unsigned char* PlainBlock(size_t size)
{
    return static_cast<unsigned char*>(malloc(size));
}

void FreshBlock(benchmark::State& state, unsigned char* (*allocate)(size_t))
{
    for (auto _ : state) {
        unsigned char* block = allocate(outputBytes);
        if (block == nullptr) {
            state.SkipWithError("no memory for the block");
            break;
        }
        memset(block, 0x5A, outputBytes);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
        free(block);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * outputBytes);
}

void DibDecodeFile(benchmark::State& state, const Bytes* file)
{
    for (auto _ : state) {
        RgbImage* image = nullptr;
        if (DibDecode(file->data(), file->size(), &image) != DIB_OK) {
            state.SkipWithError("the loader refused the picture");
            break;
        }
        benchmark::DoNotOptimize(image->pixels);
        free(image->pixels);
        free(image);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * outputBytes);
}

void StbDecodeFile(benchmark::State& state, const Bytes* file)
{
    for (auto _ : state) {
        int width, height, channels;
        stbi_uc* pixels = stbi_load_from_memory(file->data(), int(file->size()), &width, &height, &channels, 3);
        if (pixels == nullptr) {
            state.SkipWithError("stb_image refused the picture");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * outputBytes);
}

// The console table, then each depth's median decode time against the two
// baselines' medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double plain = seconds["fresh_block/malloc"];
        double loaders = seconds["fresh_block/pixels"];
        printf("\n%-6s %11s %9s %15s %16s %9s %11s\n", "depth", "ms/picture", "GB/s out", "x malloc block",
               "x loader's block", "stb ms", "stb / ours");
        for (int bits : depths) {
            double ours = seconds["dib/" + std::to_string(bits)];
            double stb = seconds["stb/" + std::to_string(bits)];
            if (ours <= 0 || plain <= 0 || loaders <= 0 || stb <= 0) continue;
            printf("%-6d %11.2f %9.2f %15.2f %16.2f %9.2f %11.2f\n", bits, ours * 1e3, outputBytes / ours / 1e9,
                   ours / plain, ours / loaders, stb * 1e3, stb / ours);
        }
        printf("fresh block of %zu bytes: malloc %.2f ms (%.2f GB/s), as the loader allocates %.2f ms (%.2f GB/s)\n",
               outputBytes, plain * 1e3, outputBytes / plain / 1e9, loaders * 1e3, outputBytes / loaders / 1e9);
    }

private:
    std::map<std::string, double> seconds;
};

}

int main(int argc, char** argv)
{
    std::map<int, Bytes> files;
    for (int bits : depths) files[bits] = MakeFile(bits);
    std::vector<benchmark::internal::Benchmark*> all;
    all.push_back(benchmark::RegisterBenchmark("fresh_block/malloc", FreshBlock, PlainBlock));
    all.push_back(benchmark::RegisterBenchmark("fresh_block/pixels", FreshBlock, DibAllocatePixels));
    for (int bits : depths) {
        std::string name = std::to_string(bits);
        all.push_back(benchmark::RegisterBenchmark(("dib/" + name).c_str(), DibDecodeFile, &files[bits]));
        all.push_back(benchmark::RegisterBenchmark(("stb/" + name).c_str(), StbDecodeFile, &files[bits]));
    }
    // Medians of several runs, since other work on the machine shifts single runs.
    for (benchmark::internal::Benchmark* b : all) {
        b->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
