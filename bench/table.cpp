/*
 * Turns two series of measurements into a Markdown row with medians, quartiles, a ratio and a
 * verdict. CompareRow builds the row from FigureText, RatioText and the goal; MarkdownRows writes
 * rows as text, MarkdownTable puts the header on top, and MissedRows counts verdicts in that text.
 * Empty series pass through as "n/a" or "-" instead of failing.
 */
#include "bench/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Sorts its own copy: Ratios pairs the callers' series by index, so their order must survive.
double Quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // For 90, 103, 110 and q 0.25, the position is 0.5, halfway between the first two: 96.5.
    double at = q * double(values.size() - 1);
    size_t below = size_t(at);
    // With q at 1 or a single value there is no next element to interpolate towards.
    if (below + 1 >= values.size())
        return values.back();
    return values[below] + (at - double(below)) * (values[below + 1] - values[below]);
}

static std::string Format(const char* format, double a, double b = 0, double c = 0, int decimals = 2)
{
    char text[128];
    // Each "%.*f" takes a precision and a value; a format with fewer of them ignores the arguments
    // left over.
    snprintf(text, sizeof text, format, decimals, a, decimals, b, decimals, c);
    return text;
}

std::string FigureText(const std::vector<double>& values, double scale, const char* unit, int decimals)
{
    if (values.empty())
        return "n/a";
    std::string figure = Format("%.*f (%.*f-%.*f)", Quantile(values, 0.5) * scale, Quantile(values, 0.25) * scale,
                                Quantile(values, 0.75) * scale, decimals);
    // The unit goes before the first space, after the median: "12.3 (12.1-12.8)" becomes "12.3 ms
    // (12.1-12.8)".
    return unit[0] ? figure.insert(figure.find(' '), std::string(" ") + unit) : figure;
}

// The ratios the row's ratio is the median of: the pairs', or the one of
// the medians; none where the floor has nothing to divide by.
static std::vector<double> Ratios(const std::vector<double>& ours, const std::vector<double>& floor, bool paired)
{
    std::vector<double> ratios;
    if (!paired) {
        double below = Quantile(floor, 0.5);
        if (!ours.empty() && below > 0)
            ratios.push_back(Quantile(ours, 0.5) / below);
        return ratios;
    }
    // Stops at the shorter series, and a pair whose floor is 0 is left out rather than divided.
    for (size_t i = 0; i < ours.size() && i < floor.size(); ++i) {
        if (floor[i] > 0)
            ratios.push_back(ours[i] / floor[i]);
    }
    return ratios;
}

std::string RatioText(const std::vector<double>& ours, const std::vector<double>& floor, bool paired)
{
    std::vector<double> ratios = Ratios(ours, floor, paired);
    if (ratios.empty())
        return "-";
    if (!paired)
        return Format("%.*f", ratios[0]);
    return Format("%.*f (%.*f-%.*f)", Quantile(ratios, 0.5), Quantile(ratios, 0.25), Quantile(ratios, 0.75));
}

Goal RatioAtMost(double limit, const std::string& note)
{
    // Two decimals, as the ratios have them, or three where the limit has.
    int decimals = std::fabs(limit * 100 - std::round(limit * 100)) > 1e-9 ? 3 : 2;
    // 1.02 times 100 is whole within the tolerance, so it shows two decimals; 0.125 gives 12.5 and
    // shows three. The zeros only fill the places before decimals.
    std::string text = Format("≤ %.*f", limit, 0, 0, decimals);
    return {note.empty() ? text : text + " (" + note + ")", limit, false};
}

Goal FigureAtMost(double limit, const std::string& text)
{
    // The limit is compared after scaling, so it must be in the row's unit; the text is shown
    // unchanged.
    return {text, limit, true};
}

TableRow CompareRow(const std::string& what, const std::vector<double>& ours, const std::vector<double>& floor,
                    double scale, const char* unit, int decimals, const Goal& goal, bool paired)
{
    TableRow row = {what,
                    FigureText(ours, scale, unit, decimals),
                    FigureText(floor, scale, unit, decimals),
                    RatioText(ours, floor, paired),
                    goal.text,
                    ""};
    if (goal.text.empty())
        return row;
    // The figure as the table rounds it, so that a row reads as it is judged.
    std::vector<double> ratios = Ratios(ours, floor, paired);
    // Quantile gives 0 for an empty series, which would pass as "met", so the verdict tests this
    // first.
    bool known = goal.onFigure ? !ours.empty() : !ratios.empty();
    double value = goal.onFigure ? Quantile(ours, 0.5) * scale : Quantile(ratios, 0.5);
    // A ratio of 1.024 is judged as 1.02 and meets a limit of 1.02, while 1.026 becomes 1.03 and
    // misses. Ratios round to two decimals even where the limit has three.
    double shown = std::stod(Format("%.*f", value, 0, 0, goal.onFigure ? decimals : 2));
    row.verdict = !known ? "n/a" : shown <= goal.limit ? "met" : "**missed**";
    return row;
}

std::string MarkdownRows(const std::vector<TableRow>& rows)
{
    std::string text;
    for (const TableRow& row : rows) {
        // Cells are joined unescaped, so a "|" in a name would add a column.
        text += "| " + row.what + " | " + row.ours + " | " + row.floor + " | " + row.ratio + " | " + row.goal + " | " +
                row.verdict + " |\n";
    }
    return text;
}

std::string MarkdownTable(const std::string& rows)
{
    return "| what | texfilter | floor | texfilter / floor | goal | met |\n|---|---|---|---|---|---|\n" + rows;
}

int MissedRows(const std::string& rows)
{
    int missed = 0;
    // Matches the whole cell with its bars and spaces, so it depends on the exact spacing
    // MarkdownRows writes.
    for (size_t at = rows.find("| **missed** |"); at != std::string::npos; at = rows.find("| **missed** |", at + 1))
        ++missed;
    return missed;
}
