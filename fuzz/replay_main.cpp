// Replays files through the fuzz entry without libFuzzer, so that a corpus
// or a crash found by the fuzzer runs under any compiler's sanitizers.
// Each file is handed over in a heap block of exactly its size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        FILE* file = fopen(argv[i], "rb");
        if (file == nullptr) {
            fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[i]);
            return 1;
        }
        std::vector<uint8_t> data;
        for (int c; (c = fgetc(file)) != EOF;)
            data.push_back(static_cast<uint8_t>(c));
        fclose(file);
        data.shrink_to_fit();
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    printf("replayed %d files\n", argc - 1);
    return 0;
}
