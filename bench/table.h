// The benchmarks' one table: each figure the median of alternated runs with
// its spread (the middle half of the runs), beside the same figure of its
// floor from the same runs and the ratio of the two.
#ifndef TEXFILTER_BENCH_TABLE_H
#define TEXFILTER_BENCH_TABLE_H

#include <string>
#include <vector>

// The q-quantile (0 to 1) of the values, interpolated; 0 for none.
double Quantile(std::vector<double> values, double q);

// "12.3 ms (12.1-12.8)": the median and the quartiles, scaled.
std::string FigureText(const std::vector<double>& values, double scale, const char* unit, int decimals);

// For runs taken in pairs (the i-th of each side one after the other): the
// median and quartiles of the pairs' ratios, which a machine whose load
// drifts during the runs shifts less than it shifts the medians. For runs
// that are not: the ratio of the medians. "-" where the floor has nothing
// to divide by.
std::string RatioText(const std::vector<double>& ours, const std::vector<double>& floor, bool paired);

// What a row should show: its ratio, or where the floor has nothing to
// divide by its own figure (in the row's unit), at most `limit`. `text` is
// the goal as the table gives it; a goal without text is none.
struct Goal {
    std::string text;
    double limit = 0;
    bool onFigure = false;
};
// "≤ 1.02", with a note after it where one is given.
Goal RatioAtMost(double limit, const std::string& note = "");
Goal FigureAtMost(double limit, const std::string& text);

struct TableRow {
    std::string what;
    std::string ours;
    std::string floor;
    std::string ratio;
    std::string goal;
    std::string verdict;  // "met", "**missed**", or "" without a goal
};

// A row of the two series in the same unit, with their ratio and whether
// its median meets the goal.
TableRow CompareRow(const std::string& what, const std::vector<double>& ours, const std::vector<double>& floor,
                    double scale, const char* unit, int decimals, const Goal& goal = {}, bool paired = true);

// The rows as one Markdown row each.
std::string MarkdownRows(const std::vector<TableRow>& rows);
// The header, then the rows.
std::string MarkdownTable(const std::string& rows);
// How many of the rows missed their goals.
int MissedRows(const std::string& rows);

#endif
