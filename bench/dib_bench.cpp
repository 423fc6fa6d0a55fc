// Decoding speed of the BMP loader from memory, in output bytes per second,
// against figures measured in the same run: a fresh block of the output's
// size (allocate, write every byte, free), which is what the page faults of a
// new picture cost at the least, both as a plain malloc and as the loader
// allocates its pixel block (with huge pages where the system grants them);
// stb_image decoding the same file; and the 24- and 32-bit row loops alone,
// shuffle and plain, into memory already touched, against a memcpy of the
// output between two such blocks.
//
//   dib_bench [--rows=FILE] [benchmark flags]
//
// --rows writes the decode rows of the benchmarks' table to FILE.
#include "bench/noise_bmp.h"
#include "bench/table.h"

#include "platform/dib/bgr_rows.h"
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
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// A row of 4096 pixels takes 12288 bytes at 24 bits, already a multiple of four, so the BMP rows
// carry no padding and ConvertRows can step through them by pixel size alone.
const int side = 4096;
const size_t outputBytes = size_t(side) * side * 3;
const int depths[] = {24, 32, 8};
// 14 bytes of file header and 40 of info header. Pixels start right behind them only without a
// colour table, so the row loops run on the 24- and 32-bit pictures and not on the 8-bit one.
const size_t fileHeaderBytes = 54;

unsigned char* PlainBlock(size_t size)
{
    return static_cast<unsigned char*>(malloc(size));
}

// The allocator is a parameter so that one loop prices both kinds of block. Whatever it returns
// goes to free(), so it must hand out memory that free() accepts.
void FreshBlock(benchmark::State& state, unsigned char* (*allocate)(size_t))
{
    for (auto _ : state) {
        unsigned char* block = allocate(outputBytes);
        if (block == nullptr) {
            state.SkipWithError("no memory for the block");
            break;
        }
        // The write makes the system supply each page. As the block is freed unread, the two calls
        // after it keep the compiler from dropping the write.
        memset(block, 0x5A, outputBytes);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
        free(block);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * outputBytes);
}

// Both blocks written once before the timing, so that no page fault counts.
struct TouchedBlocks {
    std::vector<unsigned char> from = std::vector<unsigned char>(outputBytes, 0x5A);
    std::vector<unsigned char> to = std::vector<unsigned char>(outputBytes, 0xA5);
};

void CopyTouched(benchmark::State& state, TouchedBlocks* blocks)
{
    for (auto _ : state) {
        memcpy(blocks->to.data(), blocks->from.data(), outputBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * outputBytes);
}

// Copied into the benchmark when it is registered, but the picture and the blocks stay main's and
// must outlive the run.
struct RowsCase {
    const Bytes* file;
    int pixelBytes;
    bool shuffle;
    TouchedBlocks* blocks;
};

void ConvertRows(benchmark::State& state, RowsCase c)
{
    // The kind of loop is set before the loop is asked for, and set back to 1 after the timing:
    // repetitions are interleaved at random, so a whole decode may come next and must not inherit
    // the plain loops.
    DibUseShuffleLoops(c.shuffle);
    BgrRowLoop loop = DibBgrRowLoop(c.pixelBytes);
    const unsigned char* pixels = c.file->data() + fileHeaderBytes;
    size_t inRow = size_t(side) * c.pixelBytes;
    size_t outRow = size_t(side) * 3;
    for (auto _ : state) {
        for (int y = 0; y < side; ++y)
            loop(pixels + y * inRow, c.blocks->to.data() + y * outRow, side);
        benchmark::ClobberMemory();
    }
    DibUseShuffleLoops(1);
    // Output bytes are counted here too, not the input, so the 32-bit loop, which reads 4 bytes
    // for each 3 it writes, compares directly with the 24-bit one and with memcpy.
    state.SetBytesProcessed(int64_t(state.iterations()) * outputBytes);
}

// Each iteration pays for the whole life of a picture: allocation, conversion and release. The
// pixels and the RgbImage are separate blocks, and the pixels go first because their pointer lives
// in the other.
void DibDecodeFile(benchmark::State& state, const Bytes* file)
{
    for (auto _ : state) {
        RgbImage* image = nullptr;
        if (DibDecode(file->data(), file->size(), &image) != DIB_OK) {
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            // ReportRuns then keeps the failed run out of the medians.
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
        // The final 3 asks for three channels at every depth, so stb_image's output has the same
        // size as the loader's.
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

// The console shows the aggregates; each repetition's time per picture is
// kept, and at the end each depth's median against its baselines', as a
// summary and as rows of the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string rowsFile) : rowsFile(std::move(rowsFile)) {}

    // Aggregates go on to the console, single repetitions only into seconds. With
    // --benchmark_repetitions=1 there are no aggregates, so the console table stays empty, while
    // the summary still has its one time.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate) {
                shown.push_back(run);
            } else if (!run.error_occurred) {
                // The adjusted time is per iteration in the run's unit, so a run of 12.5 ms is
                // stored as 12.5 / 1000 = 0.0125 s. The key is the bare registered name, without
                // suffixes such as real_time, which is what Finalize looks up.
                seconds[run.run_name.function_name].push_back(run.GetAdjustedRealTime() /
                                                              benchmark::GetTimeUnitMultiplier(run.time_unit));
            }
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double plain = Median("fresh_block/malloc");
        double loaders = Median("fresh_block/pixels");
        double copy = Median("memcpy/touched");
        printf("\n%-6s %11s %9s %15s %16s %9s %11s\n", "depth", "ms/picture", "GB/s out", "x malloc block",
               "x loader's block", "stb ms", "stb / ours");
        for (int bits : depths) {
            double ours = Median("dib/" + std::to_string(bits));
            double stb = Median("stb/" + std::to_string(bits));
            // A depth without a usable time, its own or a baseline's, is left out rather than
            // divided by.
            if (ours <= 0 || plain <= 0 || loaders <= 0 || stb <= 0)
                continue;
            // With ours at 0.025 s the line shows 25.00 ms and 50331648 / 0.025 / 1e9 = 2.01 GB/s.
            printf("%-6d %11.2f %9.2f %15.2f %16.2f %9.2f %11.2f\n", bits, ours * 1e3, outputBytes / ours / 1e9,
                   ours / plain, ours / loaders, stb * 1e3, stb / ours);
        }
        printf("fresh block of %zu bytes: malloc %.2f ms (%.2f GB/s), as the loader allocates %.2f ms (%.2f GB/s)\n",
               outputBytes, plain * 1e3, outputBytes / plain / 1e9, loaders * 1e3, outputBytes / loaders / 1e9);
        printf("\nrow loops into touched memory, against a memcpy of the output (%.2f ms, %.2f GB/s):\n", copy * 1e3,
               outputBytes / copy / 1e9);
        for (const char* loop : {"rows/24/shuffle", "rows/24/plain", "rows/32/shuffle", "rows/32/plain"}) {
            double t = Median(loop);
            if (t > 0 && copy > 0)
                printf("%-16s %8.2f ms %6.2f x memcpy\n", loop, t * 1e3, t / copy);
        }
        if (!rowsFile.empty())
            WriteRows();
    }

private:
    // Looking up a name that never ran, say because of a filter flag, adds an empty list for it,
    // so Quantile must cope with one.
    double Median(const std::string& name) { return Quantile(seconds[name], 0.5); }

    // Hands CompareRow the full lists of repetitions, not the medians, with 1e3 to turn seconds
    // into milliseconds. The names built here must match those main registers.
    void WriteRows()
    {
        std::vector<TableRow> rows;
        const std::string picture = "4096² ";
        for (int bits : {24, 32}) {
            std::string depth = std::to_string(bits);
            // This reference survives the lookups below even when they insert a name, since a
            // std::map never moves its elements.
            const std::vector<double>& ours = seconds["dib/" + depth];
            rows.push_back(CompareRow("decode " + picture + depth + "-bit; floor: a fresh malloc block", ours,
                                      seconds["fresh_block/malloc"], 1e3, "ms", 2, RatioAtMost(0.5), false));
            rows.push_back(CompareRow("decode " + picture + depth + "-bit; floor: stb_image", ours,
                                      seconds["stb/" + depth], 1e3, "ms", 2, RatioAtMost(0.125, "stb_image 8× slower"),
                                      false));
            rows.push_back(CompareRow(depth + "-bit row loop into touched memory; floor: memcpy of the output",
                                      seconds["rows/" + depth + "/shuffle"], seconds["memcpy/touched"], 1e3, "ms", 2,
                                      RatioAtMost(2.0), false));
            rows.push_back(CompareRow(depth + "-bit plain row loop into touched memory; floor: memcpy",
                                      seconds["rows/" + depth + "/plain"], seconds["memcpy/touched"], 1e3, "ms", 2, {},
                                      false));
        }
        // The temporary stream is closed at the end of the statement; an older file of that name
        // is replaced.
        std::ofstream(rowsFile, std::ios::binary | std::ios::trunc) << MarkdownRows(rows);
    }

    std::string rowsFile;
    std::map<std::string, std::vector<double>> seconds;
};

}

int main(int argc, char** argv)
{
    std::string rowsFile;
    // Repetitions in random order, so that what else the machine does falls
    // on every benchmark alike; flags given on the command line win.
    std::vector<char*> args = {argv[0], const_cast<char*>("--benchmark_enable_random_interleaving=true"),
                               const_cast<char*>("--benchmark_repetitions=11")};
    // Other flags are appended behind the two defaults, so the library parses them later and their
    // values replace the defaults.
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--rows=", 7) == 0)
            rowsFile = argv[i] + 7;
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());

    // The benchmarks keep pointers to these pictures and to blocks, so both must live until
    // RunSpecifiedBenchmarks returns. The map's elements keep their addresses as it grows.
    std::map<int, Bytes> files;
    for (int bits : depths)
        files[bits] = NoiseBmp(side, bits);
    TouchedBlocks blocks;
    std::vector<benchmark::internal::Benchmark*> all;
    all.push_back(benchmark::RegisterBenchmark("fresh_block/malloc", FreshBlock, PlainBlock));
    all.push_back(benchmark::RegisterBenchmark("fresh_block/pixels", FreshBlock, DibAllocatePixels));
    all.push_back(benchmark::RegisterBenchmark("memcpy/touched", CopyTouched, &blocks));
    for (int bits : depths) {
        std::string name = std::to_string(bits);
        all.push_back(benchmark::RegisterBenchmark(("dib/" + name).c_str(), DibDecodeFile, &files[bits]));
        all.push_back(benchmark::RegisterBenchmark(("stb/" + name).c_str(), StbDecodeFile, &files[bits]));
    }
    for (int bits : {24, 32}) {
        for (bool shuffle : {true, false}) {
            std::string name = "rows/" + std::to_string(bits) + (shuffle ? "/shuffle" : "/plain");
            // bits / 8 gives the 3 or 4 bytes of an input pixel.
            RowsCase c = {&files[bits], bits / 8, shuffle, &blocks};
            all.push_back(benchmark::RegisterBenchmark(name.c_str(), ConvertRows, c));
        }
    }
    // Real time makes the library choose its iteration counts by the wall clock, the same clock
    // the reporter reads.
    for (benchmark::internal::Benchmark* b : all)
        b->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter(rowsFile);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
