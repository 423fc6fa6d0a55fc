// The public BMP corpus in tests/data/bmpsuite, each file read from disk
// through LoadDibImage and held to its row of expected.tsv: a file that must
// decode gives the row's size and pixels, a file that must be refused gives
// one box with a text the row allows, and where the row leaves the choice
// either outcome is held to the same.
#include "tests/dib/box_recorder.h"
#include "platform/dib/dib.h"

#include <gtest/gtest.h>
#include <nettle/sha2.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A literal, so that the table can be read while the cases are registered.
const char* const corpusDir = BMPSUITE_DIR;

struct Row {
    std::string file;      // below corpusDir
    std::string expected;  // decode, choice, or reject- and the kind of text
    std::string note;
    std::string width;  // as the header reads, "n/a" where it cannot be read
    std::string height;
    std::string sha256;  // of the decoded block; "-": no single right picture
    std::vector<std::string> alternatives;
    std::string rejectOk;  // texts allowed for a refusal; "-": refusing is wrong
};

// gtest shows a case's row by its file.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.file;
}

struct Table {
    std::vector<Row> rows;
    std::string error;  // why the table could not be read in full
};

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator))
        fields.push_back(field);
    if (!line.empty() && line.back() == separator)
        fields.push_back("");
    return fields;
}

int IsTextKind(const std::string& kind)
{
    return kind == "unknown-format" || kind == "conversion" || kind == "open" || kind == "any";
}

// The first error in the table: a row whose kinds the checks below could not
// read would otherwise pass or fail for the wrong reason.
std::string RowError(const Row& row)
{
    if (row.expected != "decode" && row.expected != "choice" &&
        (row.expected.compare(0, 7, "reject-") != 0 || !IsTextKind(row.expected.substr(7)))) {
        return "unknown expected \"" + row.expected + "\"";
    }
    if (row.rejectOk != "-" && !IsTextKind(row.rejectOk))
        return "unknown reject_ok \"" + row.rejectOk + "\"";
    return "";
}

Table ReadTable()
{
    Table table;
    const std::string path = std::string(corpusDir) + "/expected.tsv";
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) {
        table.error = "cannot read " + path;
        return table;
    }
    const char* const names[] = {"file",   "expected",   "note",           "width",
                                 "height", "rgb_sha256", "rgb_sha256_alt", "reject_ok"};
    std::vector<std::string> header = Split(line, '\t');
    std::vector<size_t> column;
    for (const char* name : names) {
        size_t i = 0;
        while (i < header.size() && header[i] != name)
            ++i;
        if (i == header.size()) {
            table.error = std::string("no column ") + name;
            return table;
        }
        column.push_back(i);
    }
    int lineNumber = 1;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::vector<std::string> fields = Split(line, '\t');
        if (fields.size() != header.size()) {
            table.error = "line " + std::to_string(lineNumber) + " has " + std::to_string(fields.size()) +
                          " columns, the header " + std::to_string(header.size());
            return table;
        }
        Row row{fields[column[0]],
                fields[column[1]],
                fields[column[2]],
                fields[column[3]],
                fields[column[4]],
                fields[column[5]],
                {},
                fields[column[7]]};
        if (fields[column[6]] != "-")
            row.alternatives = Split(fields[column[6]], ',');
        std::string error = RowError(row);
        if (!error.empty()) {
            table.error = "line " + std::to_string(lineNumber) + ": " + error;
            return table;
        }
        table.rows.push_back(row);
    }
    return table;
}

const Table& CorpusTable()
{
    static const Table table = ReadTable();
    return table;
}

// "q/pal8os2-sz.bmp" names its case q_pal8os2_sz_bmp.
std::string RowName(const testing::TestParamInfo<Row>& info)
{
    std::string name = info.param.file;
    for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

int TextIsOfKind(const std::string& text, const std::string& kind, const std::string& path)
{
    const std::string open = "Failed to open DIB file " + path + ".\n";
    if (kind == "any") {
        return text == open || text == "Unknown DIB file format." || text == "Image file conversion error." ||
               text == "Out of memory.";
    }
    if (kind == "open")
        return text == open;
    if (kind == "unknown-format")
        return text == "Unknown DIB file format.";
    if (kind == "conversion")
        return text == "Image file conversion error.";
    return 0;
}

std::string Sha256(const unsigned char* data, size_t size)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, size, data);
    unsigned char digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    std::string hex;
    char digit[3];
    for (unsigned char byte : digest) {
        snprintf(digit, sizeof digit, "%02x", byte);
        hex += digit;
    }
    return hex;
}

class BmpSuiteTest : public testing::TestWithParam<Row> {};

TEST_P(BmpSuiteTest, MatchesTable)
{
    const Row& row = GetParam();
    const std::string path = std::string(corpusDir) + "/" + row.file;
    boxes.clear();
    RgbImage* image = LoadDibImage(path.c_str());
    if (image == nullptr) {
        ASSERT_EQ(boxes.size(), 1u);
        const std::string& text = boxes[0].text;
        // The reason is only shown: the table says which texts a file may
        // get, not which check must refuse it.
        RgbImage* again = nullptr;
        const char* reason = nullptr;
        DibReadFile(path.c_str(), &again, &reason);
        const std::string refused =
            "refused with \"" + text + "\" (" + (reason != nullptr ? reason : "no reason") + ")";
        if (again != nullptr) {
            free(again->pixels);
            free(again);
        }
        ASSERT_NE(row.expected, "decode") << refused << " but must decode: " << row.note;
        EXPECT_TRUE(TextIsOfKind(text, row.rejectOk, path) &&
                    (row.expected == "choice" || TextIsOfKind(text, row.expected.substr(7), path)))
            << refused << " where the table allows " << row.rejectOk << ": " << row.note;
        return;
    }
    std::unique_ptr<RgbImage, decltype(&free)> record(image, free);
    std::unique_ptr<unsigned char, decltype(&free)> pixels(image->pixels, free);
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(row.expected == "decode" || row.expected == "choice")
        << "decoded, but the table expects " << row.expected << ": " << row.note;
    ASSERT_EQ(std::to_string(image->width) + "x" + std::to_string(image->height), row.width + "x" + row.height);
    if (row.sha256 == "-")
        return;
    std::string sha256 = Sha256(image->pixels, size_t(image->width) * size_t(image->height) * 3);
    if (sha256 == row.sha256)
        return;
    for (const std::string& alternative : row.alternatives) {
        if (sha256 == alternative)
            return;
    }
    ADD_FAILURE() << "pixels differ from the reference (sha256 " << sha256 << "): " << row.note;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BmpSuiteTest, testing::ValuesIn(CorpusTable().rows), RowName);

// A table cut short or a file without its row would leave files unchecked
// while every case passes.
TEST(BmpSuiteTableTest, HasOneRowPerFile)
{
    const Table& table = CorpusTable();
    ASSERT_EQ(table.error, "");
    std::set<std::string> listed;
    for (const Row& row : table.rows)
        EXPECT_TRUE(listed.insert(row.file).second) << "twice: " << row.file;
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpusDir)) {
        if (entry.path().extension() == ".bmp") {
            present.insert(entry.path().lexically_relative(corpusDir).generic_string());
        }
    }
    for (const std::string& file : listed)
        EXPECT_EQ(present.count(file), 1u) << "no such file: " << file;
    for (const std::string& file : present)
        EXPECT_EQ(listed.count(file), 1u) << "no row: " << file;
}

}
