// The table's figures and whether each row meets its goal, as a reader of
// the table judges it: by the figures as shown.
#include "bench/table.h"

#include <gtest/gtest.h>

namespace {

TEST(BenchTable, EachRowSaysWhetherItMeetsItsGoal)
{
    // A floor of 100 makes each ratio ours / 100: 90, 103 and 110 give a median of 1.03, over 1.02
    // although the first pair is below it.
    const std::vector<double> floor = {100, 100, 100};
    const struct {
        const char* what;
        std::vector<double> ours;
        Goal goal;
        const char* verdict;
    } rows[] = {
        {"below the limit", {101, 101, 101}, RatioAtMost(1.02), "met"},
        {"at the limit as shown", {102.4, 102.4, 102.4}, RatioAtMost(1.02), "met"},
        {"over it as shown", {102.6, 102.6, 102.6}, RatioAtMost(1.02), "**missed**"},
        {"the median decides", {90, 103, 110}, RatioAtMost(1.02), "**missed**"},
        {"a figure's goal", {0.4, 0.5, 1.2}, FigureAtMost(1, "≤ 1 core"), "met"},
        {"a figure over its goal", {2, 3, 4}, FigureAtMost(0, "0"), "**missed**"},
        {"no goal", {500, 500, 500}, {}, ""},
        {"nothing measured", {}, RatioAtMost(1.0), "n/a"},
    };
    std::vector<TableRow> table;
    for (const auto& row : rows) {
        // The scale shows the floor as 1.00 and also applies to figure goals: the median 3 becomes
        // 0.03, which is over a limit of 0.
        table.push_back(CompareRow(row.what, row.ours, floor, 0.01, "", 2, row.goal));
        EXPECT_EQ(table.back().verdict, row.verdict) << row.what;
    }
    // The three are "over it as shown", "the median decides" and "a figure over its goal"; "n/a"
    // and an empty verdict don't count.
    EXPECT_EQ(MissedRows(MarkdownTable(MarkdownRows(table))), 3);
    EXPECT_EQ(MarkdownRows({table[2]}), "| over it as shown | 1.03 (1.03-1.03) | 1.00 (1.00-1.00) | 1.03 (1.03-1.03) "
                                        "| ≤ 1.02 | **missed** |\n");
}

TEST(BenchTable, GoalsReadAsTheirLimits)
{
    EXPECT_EQ(RatioAtMost(1.02).text, "≤ 1.02");
    EXPECT_EQ(RatioAtMost(0.5).text, "≤ 0.50");
    EXPECT_EQ(RatioAtMost(0.125, "stb_image 8× slower").text, "≤ 0.125 (stb_image 8× slower)");
    // Unpaired, the ratio is that of the medians.
    TableRow row = CompareRow("decode", {1, 2, 30}, {4, 8, 9}, 1, "ms", 1, RatioAtMost(0.125), false);
    // The medians 2 and 8 give 0.25 with no spread; paired, 30 / 9 would have widened the
    // quartiles.
    EXPECT_EQ(row.ratio, "0.25");
    EXPECT_EQ(row.verdict, "**missed**");
}

}  // namespace
