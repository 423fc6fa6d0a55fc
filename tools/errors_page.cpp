/*
 * Turns measured filter errors into text: Markdown tables, a CSV of the angle sweeps and the whole
 * errors page. ErrorsPage puts the page together from helpers that each return a finished piece,
 * and nothing is kept between calls. Filters are visited by number from 0 and looked up by name
 * with FindError, whose null result means that the report lacks that filter. Mean errors are
 * compared only after rounding to the two decimals that are printed, so rankings, pair verdicts
 * and sweep counts follow from the numbers a reader sees.
 */
#include "tools/errors_page.h"

#include "tools/filter_names.h"
#include "tools/ideal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

// Besides formatting, this sets how finely errors are compared: Shown parses the text back and
// OtherDriver compares the strings. Another number of decimals would change which filters count as
// tied.
std::string Fixed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Takes a fraction, not a percentage: 0.1234 gives "12.3%".
std::string Percent(double share)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * share);
    return text;
}

// The format must consume exactly one double. Text beyond 31 characters is cut off.
static std::string Number(double value, const char* format)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The columns that both tables share, without the leading ones. Their order must match Cells,
// which also ends the row.
static const char tableHead[] = "box: mean error | box: over 32 | Lanczos: mean error | Lanczos: over 32 |\n";

static std::string Cells(const FilterError& e)
{
    return Fixed(e.box.meanError) + " | " + Percent(e.box.farOffShare) + " | " + Fixed(e.lanczos.meanError) + " | " +
           Percent(e.lanczos.farOffShare) + " |\n";
}

std::string ErrorTable(const ReferenceReport& report)
{
    // The second line needs one mark for each column: one for the filter and four right-aligned
    // ones for the numbers of tableHead.
    std::string table = std::string("| filter | ") + tableHead + "|---|---:|---:|---:|---:|\n";
    for (int mode = 0; mode < filterCount; ++mode) {
        if (const FilterError* e = FindError(report, FilterName(mode)))
            table += std::string("| ") + FilterName(mode) + " | " + Cells(*e);
    }
    return table;
}

std::string QuadTable(const ReferenceReport& report)
{
    std::string table = std::string("| filter | quad | ") + tableHead + "|---|---|---:|---:|---:|---:|\n";
    for (int mode = 0; mode < filterCount; ++mode) {
        for (const char* quads : {"left", "right"}) {
            // The third argument selects the figures taken on that quad alone, where ErrorTable
            // leaves it out. A filter with no figures for a quad gets no row.
            if (const FilterError* e = FindError(report, FilterName(mode), quads))
                table += std::string("| ") + FilterName(mode) + " | " + quads + " | " + Cells(*e);
        }
    }
    return table;
}

// Writes one header line and one line a view. There are seven leading columns, then two for every
// filter under the box and two for every filter under Lanczos, 7 + 4 * filterCount in all. Names
// go in unquoted, so a comma in one would shift the columns after it.
std::string AngleCsv(const std::vector<AngleSweep>& sweeps)
{
    std::ostringstream out;
    out << "sweep,tilt,turn,distance,pixels,most_texels,lanczos_own_error";
    for (const char* reference : {"box", "lanczos"}) {
        for (int mode = 0; mode < filterCount; ++mode)
            out << "," << FilterName(mode) << "_" << reference << "," << FilterName(mode) << "_" << reference
                << "_over32";
    }
    out << "\n";
    for (const AngleSweep& sweep : sweeps) {
        for (const ReferenceReport& view : sweep.views) {
            const FilterError* first = FindError(view, FilterName(0));
            // The tilt is angleX with its sign turned: a view at angleX -30 is written as 30. The
            // pixel count comes from the first filter's entry, or is 0 without one.
            out << sweep.name << "," << -view.angleX << "," << view.angleY << "," << Number(view.distance, "%.1f")
                << "," << (first ? first->pixels : 0) << "," << Number(view.mostTexels, "%.2f") << ","
                << Number(view.ownError, "%.4f");
            // False before true repeats the header's order, box and then Lanczos; the two loops
            // must change together.
            for (bool lanczos : {false, true}) {
                for (int mode = 0; mode < filterCount; ++mode) {
                    const FilterError* e = FindError(view, FilterName(mode));
                    // A missing filter still writes both its cells, from a default KernelError, so
                    // that later columns stay under their headings. The share is written as a
                    // fraction, unlike the percentages of the Markdown tables.
                    KernelError k = e ? (lanczos ? e->lanczos : e->box) : KernelError();
                    out << "," << Fixed(k.meanError) << "," << Number(k.farOffShare, "%.4f");
                }
            }
            out << "\n";
        }
    }
    return out.str();
}

namespace {

// "1 pixel", "2 pixels".
std::string Count(long count, const char* thing)
{
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// "a", "a and b", "a, b and c"; or joined by another mark, the last too.
std::string Joined(const std::vector<std::string>& items, const char* mark = ", ")
{
    std::string joined;
    // Only the default mark brings in the final "and". No items give an empty string, and a single
    // item comes back as it is.
    bool comma = std::string(mark) == ", ";
    for (size_t n = 0; n < items.size(); ++n)
        joined += (n == 0 ? "" : n + 1 == items.size() && comma ? " and " : mark) + items[n];
    return joined;
}

// The mean errors as the tables show them, so that the words and the tables
// never disagree by a rounding.
double Shown(const FilterError& e, bool lanczos)
{
    // Errors of 1.004 and 0.996 both print as 1.00, so they count as equal here.
    return std::stod(Fixed(lanczos ? e.lanczos.meanError : e.box.meanError));
}

// The pointers lead into the report, which must outlive the result. Filters that the report lacks
// are left out.
std::vector<const FilterError*> Ranked(const ReferenceReport& report, bool lanczos)
{
    std::vector<const FilterError*> ranked;
    for (int mode = 0; mode < filterCount; ++mode) {
        if (const FilterError* e = FindError(report, FilterName(mode)))
            ranked.push_back(e);
    }
    // The sort is stable, so filters with equal shown errors stay in the order of their numbers
    // and the line comes out the same each time.
    std::stable_sort(ranked.begin(), ranked.end(), [&](const FilterError* a, const FilterError* b) {
        return Shown(*a, lanczos) < Shown(*b, lanczos);
    });
    return ranked;
}

std::string RankingLine(const ReferenceReport& report, bool lanczos)
{
    std::string line;
    std::vector<const FilterError*> ranked = Ranked(report, lanczos);
    for (size_t n = 0; n < ranked.size(); ++n) {
        // Errors of 1.20, 1.20 and 3.40 give "a 1.20 = b 1.20 < c 3.40". Comparing neighbours is
        // enough because the list is sorted.
        if (n > 0)
            line += Shown(*ranked[n - 1], lanczos) == Shown(*ranked[n], lanczos) ? " = " : " < ";
        line += ranked[n]->filter + " " + Fixed(lanczos ? ranked[n]->lanczos.meanError : ranked[n]->box.meanError);
    }
    return line;
}

// -1 when a has the lower error, 1 when b has, 0 for a tie.
int Order(const ReferenceReport& report, int a, int b, bool lanczos)
{
    const FilterError* ea = FindError(report, FilterName(a));
    const FilterError* eb = FindError(report, FilterName(b));
    // A missing filter looks like a tie to the caller. Rankings skips such pairs beforehand, while
    // SweepSection just does not count them.
    if (!ea || !eb)
        return 0;
    double sa = Shown(*ea, lanczos), sb = Shown(*eb, lanczos);
    return sa < sb ? -1 : sa > sb ? 1 : 0;
}

std::string Rankings(const ReferenceReport& report)
{
    // The two spaces before each newline are Markdown's line break; without them both rankings
    // would run together in one line.
    std::string text = "Ranked by the box: " + RankingLine(report, false) +
                       ".  \nRanked by Lanczos: " + RankingLine(report, true) + ".  \n";
    std::vector<std::string> agree, differ;
    for (int a = 0; a < filterCount; ++a) {
        // Starting b after a takes each pair once: four filters make six pairs.
        for (int b = a + 1; b < filterCount; ++b) {
            if (!FindError(report, FilterName(a)) || !FindError(report, FilterName(b)))
                continue;
            // A pair agrees when Order gives the same result for both references, a tie in both
            // included. A tie under one and a lower error under the other is a disagreement.
            std::string pair = std::string(FilterName(a)) + " and " + FilterName(b);
            (Order(report, a, b, false) == Order(report, a, b, true) ? agree : differ).push_back(pair);
        }
    }
    if (differ.empty())
        return text + "Both references put every pair of filters in the same order.\n";
    return text + "Both references order " + Joined(agree) + " alike; they disagree on " + Joined(differ) + ".\n";
}

std::string TexelsLine(const ReferenceReport& r)
{
    // Compares the printed forms, so 1.001 and 1.004 read "1.00 texels a pixel" and not "1.00 to
    // 1.00".
    std::string texels = Fixed(r.fewestTexels) == Fixed(r.mostTexels)
                             ? Fixed(r.mostTexels) + " texels a pixel"
                             : Fixed(r.fewestTexels) + " to " + Fixed(r.mostTexels) + " texels a pixel";
    return texels + " along the direction in which a pixel covers most";
}

std::string ViewHeader(const ReferenceReport& r)
{
    const FilterError* first = FindError(r, FilterName(0));
    std::ostringstream out;
    out << "angleX " << r.angleX << ", angleY " << r.angleY << ", distance " << Number(r.distance, "%g") << "; "
        << (first ? first->pixels : 0) << " pixels wholly inside the quads; " << TexelsLine(r)
        << ". The Lanczos reference's own error: " << Number(r.ownError, "%.4f") << " (density " << r.density << ").";
    // Only a view straight on with more than one texel to a pixel gets this remark, as it explains
    // why the filters differ there without any tilt.
    if (r.angleX == 0 && r.angleY == 0 && r.mostTexels > 1.0)
        out << " Facing you, the picture is minified, " << Number(r.mostTexels, "%.2f")
            << " texels to a pixel each way, so the filters differ already: nearest takes one texel of the several "
               "under a pixel, and the mipmapped filters read smaller levels of the picture.";
    return out.str() + "\n\n";
}

std::string Files(const std::vector<std::string>& files)
{
    std::string text = "Pictures:";
    for (const std::string& file : files)
        text += " `" + file + "`";
    return text + ".\n\n";
}

std::string Driver(const ReferenceReport& r)
{
    // The renderer string up to its first space: "llvmpipe (LLVM)" gives "llvmpipe". With no
    // space, find returns npos and substr keeps the whole string.
    return r.renderer.substr(0, r.renderer.find(' '));
}

// Needs at least one entry in both views and otherViews, since it takes the front of each;
// ErrorsPage checks otherViews before the call.
std::string OtherDriver(const Page& page)
{
    std::ostringstream out;
    const std::string measured = Driver(page.views.front().report);
    bool sameReferences = true;
    // The lists are matched by position, so otherViews[n] must show the same view as views[n].
    // Entries without a partner are not compared, and one differing digest changes the sentence
    // for them all.
    for (size_t n = 0; n < page.otherViews.size() && n < page.views.size(); ++n)
        sameReferences = sameReferences && page.otherViews[n].report.digest == page.views[n].report.digest;
    out << "## The same views on " << page.otherDriver << "\n\n"
        << "The same views with the filters drawn by **" << page.otherViews.front().report.renderer
        << "** (`GALLIUM_DRIVER=" << page.otherDriver << "`) on the same server. The references are computed as "
        << "for " << measured << ", from the picture, and "
        << (sameReferences ? "come out the same to the bit (their digests agree): only the filters' frames differ."
                           : "do not come out the same (their digests differ).")
        << "\n\n";
    for (size_t n = 0; n < page.otherViews.size() && n < page.views.size(); ++n) {
        const PageView& view = page.otherViews[n];
        const ReferenceReport& mine = page.views[n].report;
        out << "### " << view.title << "\n\n" << ErrorTable(view.report) << "\n";
        std::vector<std::string> frames, same, changed;
        // Changes are indexed by filter number; the second bound allows for a list shorter than
        // the filters.
        for (int mode = 0; mode < filterCount && mode < static_cast<int>(view.changes.size()); ++mode) {
            const FrameChange& change = view.changes[mode];
            frames.push_back(std::string(FilterName(mode)) + "'s " +
                             (change.pixels == 0 ? "is the same to the pixel"
                                                 : "differs in " + Count(change.pixels, "pixel") + ", by up to " +
                                                       Count(change.most, "level")));
        }
        for (int mode = 0; mode < filterCount; ++mode) {
            const FilterError* a = FindError(view.report, FilterName(mode));
            const FilterError* b = FindError(mine, FilterName(mode));
            if (!a || !b)
                continue;
            // Both means must print alike for a filter to count as the same: 3.206 and 3.214 do,
            // as both print 3.21. This is separate from the pixel comparison above, so a filter
            // whose frame differs can still be listed as the same here.
            if (Fixed(a->box.meanError) == Fixed(b->box.meanError) &&
                Fixed(a->lanczos.meanError) == Fixed(b->lanczos.meanError))
                same.push_back(FilterName(mode));
            else
                changed.push_back(std::string(FilterName(mode)) + " (" + Fixed(a->box.meanError) + " against " +
                                  Fixed(b->box.meanError) + " by the box, " + Fixed(a->lanczos.meanError) +
                                  " against " + Fixed(b->lanczos.meanError) + " by Lanczos)");
        }
        // The items contain commas of their own ("differs in 2 pixels, by up to 1 level"), so
        // semicolons separate them.
        if (!frames.empty())
            out << "Against " << measured << "'s frames of the view: " << Joined(frames, "; ") << ". ";
        out << "In the tables, ";
        if (!same.empty())
            out << Joined(same) << (same.size() == 1 ? " comes" : " come") << " out the same to the hundredth"
                << (changed.empty() ? "" : "; ");
        if (!changed.empty())
            out << Joined(changed) << (changed.size() == 1 ? " does" : " do") << " not (" << page.otherDriver
                << " first)";
        out << ".\n\n" << Rankings(view.report) << "\n";
    }
    return out.str();
}

std::string SweepSection(const Page& page)
{
    std::ostringstream out;
    out << "## Against the angle\n\n"
        << "`" << page.csvFile << "` holds every filter's errors against both references, a row a view, and `"
        << page.plotFile << "` draws them (gnuplot):\n\n";
    // Starts at zero, so sweeps without views report a worst error of 0.0000.
    double worst = 0.0;
    size_t views = 0;
    for (const AngleSweep& sweep : page.sweeps) {
        out << "- `" << sweep.name << "`: " << sweep.description << " (" << sweep.views.size() << " views)\n";
        for (const ReferenceReport& view : sweep.views)
            worst = std::max(worst, view.ownError);
        views += sweep.views.size();
    }
    out << "\nThe Lanczos reference's own error is at most " << Number(worst, "%.4f") << " over these " << views
        << " views.\n\n"
        << "How often each filter of a pair has the lower error, by the box and by Lanczos, in each sweep:\n\n"
        << "| first, second |";
    for (const AngleSweep& sweep : page.sweeps)
        out << " " << sweep.name << ": box | " << sweep.name << ": Lanczos |";
    out << "\n|---|";
    // Two marks for each sweep, to match the box and Lanczos headings written above.
    for (size_t n = 0; n < page.sweeps.size(); ++n)
        out << "---:|---:|";
    out << "\n";
    for (int a = 0; a < filterCount; ++a) {
        for (int b = a + 1; b < filterCount; ++b) {
            out << "| " << FilterName(a) << ", " << FilterName(b) << " |";
            for (const AngleSweep& sweep : page.sweeps) {
                for (bool lanczos : {false, true}) {
                    int first = 0;
                    // Adds one for each view where the first filter's shown error is strictly
                    // lower. Ties and missing filters add nothing but stay in the total, so "3 of
                    // 10" does not mean that the second filter was lower in the other seven.
                    for (const ReferenceReport& view : sweep.views)
                        first += Order(view, a, b, lanczos) < 0;
                    out << " " << first << " of " << sweep.views.size() << " |";
                }
            }
            out << "\n";
        }
    }
    return out.str() + "\n";
}

}  // namespace

// The page must have at least one view: the first one supplies the window size and the renderer
// named in the introduction.
std::string ErrorsPage(const Page& page)
{
    std::ostringstream out;
    const ReferenceReport& first = page.views.front().report;
    // The kernel radius, sample spacing, small-texel limit and error bound are printed from their
    // constants, so the prose follows a change to them. The rest is fixed text, such as "two
    // lobes", "four times the samples" and the threshold of 32, and has to be kept in step by
    // hand. The 187.5 is half of full linear light encoded as sRGB: 255 * (1.055 * 0.5^(1/2.4) -
    // 0.055).
    out << "# How far each filter is from the ideal\n\n"
        << "`make pictures` wrote this page, `" << page.csvFile << "`, `" << page.plotFile
        << "` and the pictures beside them: the program in a " << first.width << " x " << first.height
        << " window (`demo/main.ini`) on the sample picture (`make_sample`), driven by key presses on " << page.where
        << ", with the filters drawn by **" << first.renderer << "**.\n\n"
        << "## What is measured\n\n"
        << "The filters: nearest; bilinear, with the nearest mipmap; trilinear; anisotropic (trilinear with the "
           "driver's highest anisotropy but one). Each is measured against two references of the same view, "
           "which `build-dev/reference` computes on the processor from the picture and the program's own projection "
           "and model-view matrices, the same way whichever driver draws the filters: no pixel of a reference "
           "comes from a driver.\n\n"
        << "- **Box**: the pixel's own square. The picture is averaged over the pixel, each texel weighted by the "
           "area of the pixel it covers, the polygons cut exactly, so this reference has no sampling error. It is "
           "the ideal of the mipmap filters' own kind (facing you, a pixel's box is the mip pyramid's box), so it "
           "favours them.\n"
        << "- **Lanczos**: a wider kernel that none of the filters uses, and no Gaussian (llvmpipe's anisotropic "
           "filter is one): a jinc windowed by the central lobe of a jinc, "
        << Number(kLanczosRadius, "%.3f")
        << " pixels in radius (two lobes), about the pixel's centre. It is integrated over the picture in cells "
           "that never straddle a texel's edge, at most "
        << Number(kSampleSpacing, "%g")
        << " pixel on the screen each way, with two-point Gauss-Legendre samples each way in each cell "
           "(a texel under "
        << Number(kSmallTexel, "%g")
        << " pixel takes its centre alone), each sample weighted by its area on the screen. Its own error, the "
           "mean difference per channel from the same computed with four times the samples, is given with each "
           "view; a view where it would not be under "
        << Number(kOwnErrorBound, "%g") << " is computed at twice the density each way until it is.\n\n"
        << "Both take the picture as it is stored: each texel a square of one colour, repeated beyond the quad's "
           "edge as the filters' wrap repeats it. All averaging, the references' and `gluBuild2DMipmaps`' alike, is "
           "of the stored values, sRGB-encoded bytes taken as numbers: a fair comparison of kernels, not of light "
           "(in linear light a 1-pixel black-and-white checkerboard averages to 187.5, not 127.5).\n\n"
        << "*Mean error* is the mean absolute difference per channel (0 to 255) from the reference over the pixels "
           "wholly inside the two quads, with the filter on both; *over 32* is the share of those pixels with a "
           "channel more than 32 off. Where the two references agree on which filter is nearer the ideal, the "
           "filters differ; where they do not, the answer belongs to the choice of ideal. `build-dev/reference` "
           "measures any view the same way.\n\n";
    for (size_t n = 0; n < page.views.size(); ++n) {
        const PageView& view = page.views[n];
        out << "## " << view.title << "\n\n"
            << ViewHeader(view.report) << ErrorTable(view.report) << "\n"
            << Rankings(view.report) << "\n";
        // Only the last view gets the table by quad, so the view that the contact sheet shows has
        // to come last in the list.
        if (n + 1 == page.views.size())
            out << "The contact sheet labels each side with the numbers of its own quad, the filter measured on "
                   "that quad alone, so the same filter shows different numbers on the left and on the right:\n\n"
                << QuadTable(view.report) << "\n";
        out << Files(view.files);
    }
    // Both conditions matter: the name is printed in the section's heading, and OtherDriver reads
    // the first of otherViews.
    if (!page.otherDriver.empty() && !page.otherViews.empty())
        out << OtherDriver(page);
    if (!page.sweeps.empty())
        out << SweepSection(page);
    return out.str();
}
