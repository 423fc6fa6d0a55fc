/*
 * Turns lists of measurements into a Markdown table. CompareRow makes the cells of one row from
 * both programs' values, MarkdownRows joins rows into lines, and MarkdownTable puts the heading
 * over lines already joined, so the cells must keep the heading's order.
 */
#include "bench/table.h"

#include <algorithm>
#include <cstdio>

// Sorts its own copy, so the caller's order, which paired ratios depend on, is kept. Between two
// values it interpolates: for 10, 20, 30, 40 and q 0.25, at is 0.75 and the result 17.5.
double Quantile(std::vector<double> values, double q)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    double at = q * double(values.size() - 1);
    size_t below = size_t(at);
    if (below + 1 >= values.size()) return values.back();
    return values[below] + (at - double(below)) * (values[below + 1] - values[below]);
}

static std::string Format(const char* format, double a, double b = 0, double c = 0, int decimals = 2)
{
    char text[128];
    snprintf(text, sizeof text, format, decimals, a, decimals, b, decimals, c);
    return text;
}

std::string FigureText(const std::vector<double>& values, double scale, const char* unit, int decimals)
{
    if (values.empty()) return "n/a";
    std::string figure = Format("%.*f (%.*f-%.*f)", Quantile(values, 0.5) * scale, Quantile(values, 0.25) * scale,
                                Quantile(values, 0.75) * scale, decimals);
    // The unit goes in at the first space, right after the median: "12.30 (11.00-13.00)" becomes
    // "12.30 ms (11.00-13.00)".
    return unit[0] ? figure.insert(figure.find(' '), std::string(" ") + unit) : figure;
}

// Paired values are divided index by index before the quantiles are taken; otherwise the medians
// are divided. Ours 2, 6 against floor 1, 2 gives 2.50 paired, 2.67 unpaired.
std::string RatioText(const std::vector<double>& ours, const std::vector<double>& floor, bool paired)
{
    if (!paired) {
        double below = Quantile(floor, 0.5);
        if (ours.empty() || below <= 0) return "-";
        return Format("%.*f", Quantile(ours, 0.5) / below);
    }
    std::vector<double> pairs;
    for (size_t i = 0; i < ours.size() && i < floor.size(); ++i) {
        if (floor[i] > 0) pairs.push_back(ours[i] / floor[i]);
    }
    if (pairs.empty()) return "-";
    return Format("%.*f (%.*f-%.*f)", Quantile(pairs, 0.5), Quantile(pairs, 0.25), Quantile(pairs, 0.75));
}

TableRow CompareRow(const std::string& what, const std::vector<double>& ours, const std::vector<double>& floor,
                    double scale, const char* unit, int decimals, const std::string& goal, bool paired)
{
    return {what, FigureText(ours, scale, unit, decimals), FigureText(floor, scale, unit, decimals),
            RatioText(ours, floor, paired), goal};
}

std::string MarkdownRows(const std::vector<TableRow>& rows)
{
    std::string text;
    for (const TableRow& row : rows) {
        text += "| " + row.what + " | " + row.ours + " | " + row.floor + " | " + row.ratio + " | " + row.goal + " |\n";
    }
    return text;
}

std::string MarkdownTable(const std::string& rows)
{
    return "| what | texfilter | floor | texfilter / floor | goal |\n|---|---|---|---|---|\n" + rows;
}
