#include "tools/ideal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

static const double pi = 3.14159265358979323846;

void PerspectiveMatrix(double fovyDegrees, double aspect, double zNear, double zFar, double matrix[16])
{
    double half = fovyDegrees / 2.0 * pi / 180.0;
    double cotangent = std::cos(half) / std::sin(half);
    std::fill(matrix, matrix + 16, 0.0);
    matrix[0] = cotangent / aspect;
    matrix[5] = cotangent;
    matrix[10] = -(zFar + zNear) / (zFar - zNear);
    matrix[11] = -1.0;
    matrix[14] = -2.0 * zNear * zFar / (zFar - zNear);
}

// Column-major products, as OpenGL multiplies its matrices.
static void Multiply(const double a[16], const double b[16], double out[16])
{
    double product[16];
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            product[column * 4 + row] = sum;
        }
    }
    std::copy(product, product + 16, out);
}

static void Identity(double matrix[16])
{
    std::fill(matrix, matrix + 16, 0.0);
    matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0;
}

void QuadModelView(float x, float distance, int angleX, int angleY, double matrix[16])
{
    double move[16], turnX[16], turnY[16];
    Identity(move);
    move[12] = x;
    move[14] = distance;
    double ax = angleX * pi / 180.0, ay = angleY * pi / 180.0;
    Identity(turnX);
    turnX[5] = std::cos(ax);
    turnX[6] = std::sin(ax);
    turnX[9] = -std::sin(ax);
    turnX[10] = std::cos(ax);
    Identity(turnY);
    turnY[0] = std::cos(ay);
    turnY[2] = -std::sin(ay);
    turnY[8] = std::sin(ay);
    turnY[10] = std::cos(ay);
    Multiply(move, turnX, matrix);
    Multiply(matrix, turnY, matrix);
}

QuadOnScreen QuadMap(const double projection[16], const double modelView[16], int pictureWidth, int pictureHeight,
                     int windowWidth, int windowHeight)
{
    double clip[16];
    Multiply(projection, modelView, clip);
    // The quad's corner (x, y) = (2u / width - 1, 2v / height - 1) at z = 0:
    // clip coordinates as rows of (u, v, 1).
    double rows[4][3];
    for (int r = 0; r < 4; ++r) {
        rows[r][0] = clip[0 * 4 + r] * 2.0 / pictureWidth;
        rows[r][1] = clip[1 * 4 + r] * 2.0 / pictureHeight;
        rows[r][2] = clip[3 * 4 + r] - clip[0 * 4 + r] - clip[1 * 4 + r];
    }
    // The viewport: x = (x / w + 1) * width / 2, and y counted down from the
    // top, (1 - y / w) * height / 2.
    QuadOnScreen quad;
    for (int c = 0; c < 3; ++c) {
        quad.map[0][c] = (rows[0][c] + rows[3][c]) * windowWidth / 2.0;
        quad.map[1][c] = (rows[3][c] - rows[1][c]) * windowHeight / 2.0;
        quad.map[2][c] = rows[3][c];
    }
    return quad;
}

namespace {

struct Point {
    double x = 0.0, y = 0.0;
    double w = 0.0;  // the homogeneous divisor: the point is in front of the eye when it is positive
};

Point Project(const QuadOnScreen& quad, double u, double v)
{
    const auto& m = quad.map;
    Point p;
    p.w = m[2][0] * u + m[2][1] * v + m[2][2];
    p.x = (m[0][0] * u + m[0][1] * v + m[0][2]) / p.w;
    p.y = (m[1][0] * u + m[1][1] * v + m[1][2]) / p.w;
    return p;
}

double Determinant(const double m[3][3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

double PolygonArea(const Point* points, int count)
{
    double twice = 0.0;
    for (int n = 0; n < count; ++n) {
        const Point& a = points[n];
        const Point& b = points[(n + 1) % count];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2.0;
}

// Keeps the part of the polygon on the side of the line where side(p) >= 0;
// at most one more corner than it had.
template <typename Side>
int ClipPolygon(const Point* in, int count, Point* out, Side side)
{
    int kept = 0;
    for (int n = 0; n < count; ++n) {
        const Point& a = in[n];
        const Point& b = in[(n + 1) % count];
        double sa = side(a), sb = side(b);
        if (sa >= 0.0)
            out[kept++] = a;
        if ((sa >= 0.0) != (sb >= 0.0)) {
            double t = sa / (sa - sb);
            out[kept].x = a.x + t * (b.x - a.x);
            out[kept].y = a.y + t * (b.y - a.y);
            ++kept;
        }
    }
    return kept;
}

// The area of a convex quadrilateral within pixel (px, py).
double AreaInPixel(const Point corners[4], int px, int py)
{
    Point a[8], b[8];
    int n = ClipPolygon(corners, 4, a, [&](const Point& p) { return p.x - px; });
    n = ClipPolygon(a, n, b, [&](const Point& p) { return px + 1 - p.x; });
    n = ClipPolygon(b, n, a, [&](const Point& p) { return p.y - py; });
    n = ClipPolygon(a, n, b, [&](const Point& p) { return py + 1 - p.y; });
    return n >= 3 ? PolygonArea(b, n) : 0.0;
}

// The texels of a quad that a reference weighs: the picture's own, and
// margins of ghost texels (the picture repeated) beyond each side.
struct Texelled {
    bool shown = false;                            // wholly in front of the eye
    int left = 0, right = 0, bottom = 0, top = 0;  // margins in texels
};

// How many rows of ghost texels beyond one side of the quad bring the far
// edge of the extension at least `reach` pixels away from every corner of
// the quad on the screen: beyond that the Lanczos kernel of no measured
// pixel reaches. Stops short of the horizon.
int Margin(const QuadOnScreen& quad, const Point quadCorners[4], double reach, int limit,
           void (*line)(int k, int width, int height, double ends[4]), int width, int height)
{
    for (int k = 1; k <= limit; ++k) {
        double ends[4];
        line(k, width, height, ends);
        Point a = Project(quad, ends[0], ends[1]), b = Project(quad, ends[2], ends[3]);
        if (a.w <= 0.0 || b.w <= 0.0)
            return k - 1;
        double nx = a.y - b.y, ny = b.x - a.x;
        double length = std::hypot(nx, ny);
        if (length == 0.0)
            continue;
        double nearest = 1e300;
        double side = 0.0;
        for (int c = 0; c < 4; ++c) {
            double d = ((quadCorners[c].x - a.x) * nx + (quadCorners[c].y - a.y) * ny) / length;
            if (c == 0)
                side = d < 0.0 ? -1.0 : 1.0;
            nearest = std::min(nearest, d * side);
        }
        if (nearest >= reach)
            return k;
    }
    return limit;
}

void BottomLine(int k, int width, int, double ends[4])
{
    ends[0] = 0.0, ends[1] = -k, ends[2] = width, ends[3] = -k;
}
void TopLine(int k, int width, int height, double ends[4])
{
    ends[0] = 0.0, ends[1] = height + k, ends[2] = width, ends[3] = height + k;
}
void LeftLine(int k, int, int height, double ends[4])
{
    ends[0] = -k, ends[1] = 0.0, ends[2] = -k, ends[3] = height;
}
void RightLine(int k, int width, int height, double ends[4])
{
    ends[0] = width + k, ends[1] = 0.0, ends[2] = width + k, ends[3] = height;
}

// Narrows the margins until every corner of the ghost texels lies in front
// of the eye, and so every point between them (the divisor is linear in the
// texel coordinates): the quad's own corners are.
void KeepInFront(const QuadOnScreen& quad, const Texels& texels, Texelled* t)
{
    for (bool moved = true; moved;) {
        moved = false;
        int* sides[4][2] = {{&t->left, &t->bottom}, {&t->right, &t->bottom}, {&t->right, &t->top}, {&t->left, &t->top}};
        for (int c = 0; c < 4; ++c) {
            double u = c == 0 || c == 3 ? -t->left : texels.width + t->right;
            double v = c < 2 ? -t->bottom : texels.height + t->top;
            if (Project(quad, u, v).w > 0.0)
                continue;
            for (int* margin : sides[c]) {
                if (*margin > 0) {
                    --*margin;
                    moved = true;
                }
            }
        }
    }
}

// The Lanczos kernel by squared distance in pixels, from a table.
class Kernel {
public:
    Kernel()
    {
        const double firstZero = 1.2196698912665045;
        table.resize(steps + 2);
        for (int n = 0; n <= steps + 1; ++n) {
            double r = std::sqrt(std::min(1.0, static_cast<double>(n) / steps)) * kLanczosRadius;
            table[n] = static_cast<float>(Jinc(r) * Jinc(r * firstZero / kLanczosRadius));
        }
    }
    double operator()(double r2) const
    {
        double at = r2 * scale;
        int n = static_cast<int>(at);
        double t = at - n;
        return table[n] + t * (table[n + 1] - table[n]);
    }

private:
    static double Jinc(double x)
    {
        if (x < 1e-9)
            return 1.0;
        double t = pi * x;
        return 2.0 * std::cyl_bessel_j(1.0, t) / t;
    }
    static const int steps = 8192;
    const double scale = steps / (kLanczosRadius * kLanczosRadius);
    std::vector<float> table;
};

const Kernel& TheKernel()
{
    static const Kernel kernel;
    return kernel;
}

// A piece of the work: a few rows of one quad's texels, weighed into the
// pixels they reach, which it adds up on its own; the pieces are then added
// into the view one after another, in the same order however many threads
// worked them out.
struct Piece {
    int quad = 0;
    bool lanczos = false;
    int firstRow = 0, endRow = 0;                  // texel rows
    int left = 0, top = 0, right = 0, bottom = 0;  // the pixels reached, right and bottom excluded
    // Per pixel of the rectangle, box: three sums and the area; Lanczos: three
    // sums and the weight, at the density and at twice it each way.
    std::vector<double> sums;
    int Values() const { return lanczos ? 8 : 4; }
    double* At(int px, int py)
    {
        return &sums[(static_cast<size_t>(py - top) * (right - left) + (px - left)) * Values()];
    }
};

struct Work {
    const Texels* texels;
    const QuadOnScreen* quads;
    int width, height, density;
    Texelled lanczosTexels[2];  // the box weighs the quad's own alone
    const IdealView* view;
};

const unsigned char* TexelAt(const Texels& texels, int i, int j)
{
    i %= texels.width;
    j %= texels.height;
    i += i < 0 ? texels.width : 0;
    j += j < 0 ? texels.height : 0;
    return &texels.rgb[(static_cast<size_t>(j) * texels.width + i) * 3];
}

void BoxPiece(const Work& work, Piece& piece)
{
    const QuadOnScreen& map = work.quads[piece.quad];
    const Texels& texels = *work.texels;
    for (int j = piece.firstRow; j < piece.endRow; ++j) {
        Point c[4];
        c[1] = Project(map, 0, j);
        c[2] = Project(map, 0, j + 1);
        for (int i = 0; i < texels.width; ++i) {
            c[0] = c[1];
            c[3] = c[2];
            c[1] = Project(map, i + 1, j);
            c[2] = Project(map, i + 1, j + 1);
            double x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
            double y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
            int px0 = std::max(piece.left, static_cast<int>(std::floor(x0)));
            int px1 = std::min(piece.right - 1, static_cast<int>(std::ceil(x1)) - 1);
            int py0 = std::max(piece.top, static_cast<int>(std::floor(y0)));
            int py1 = std::min(piece.bottom - 1, static_cast<int>(std::ceil(y1)) - 1);
            if (px0 > px1 || py0 > py1)
                continue;
            const unsigned char* colour = TexelAt(texels, i, j);
            bool inOnePixel = std::floor(x0) == std::ceil(x1) - 1 && std::floor(y0) == std::ceil(y1) - 1;
            for (int py = py0; py <= py1; ++py) {
                for (int px = px0; px <= px1; ++px) {
                    double area = inOnePixel ? PolygonArea(c, 4) : AreaInPixel(c, px, py);
                    if (area <= 0.0)
                        continue;
                    double* sums = piece.At(px, py);
                    for (int k = 0; k < 3; ++k)
                        sums[k] += area * colour[k];
                    sums[3] += area;
                }
            }
        }
    }
}

// The points and weights of the two-point Gauss-Legendre rule on 0..1: two
// a side in each cell, exact for a kernel that is a cubic across the cell.
const double gaussPoints[2] = {0.5 - 0.5 / 1.7320508075688772, 0.5 + 0.5 / 1.7320508075688772};
const double centre[1] = {0.5};

void LanczosPiece(const Work& work, Piece& piece)
{
    const Texelled& grid = work.lanczosTexels[piece.quad];
    const Texels& texels = *work.texels;
    const QuadOnScreen& map = work.quads[piece.quad];
    const Kernel& kernel = TheKernel();
    const double radius = kLanczosRadius, radius2 = radius * radius;
    const double determinant = std::abs(Determinant(map.map));
    const std::vector<signed char>& quadOf = work.view->quadOf;
    for (int j = piece.firstRow; j < piece.endRow; ++j) {
        Point c[4];
        c[1] = Project(map, -grid.left, j);
        c[2] = Project(map, -grid.left, j + 1);
        for (int i = -grid.left; i < texels.width + grid.right; ++i) {
            c[0] = c[1];
            c[3] = c[2];
            c[1] = Project(map, i + 1, j);
            c[2] = Project(map, i + 1, j + 1);
            // Cells no longer than the spacing on the screen along either of
            // the texel's directions.
            double alongU =
                std::max(std::hypot(c[1].x - c[0].x, c[1].y - c[0].y), std::hypot(c[2].x - c[3].x, c[2].y - c[3].y));
            double alongV =
                std::max(std::hypot(c[3].x - c[0].x, c[3].y - c[0].y), std::hypot(c[2].x - c[1].x, c[2].y - c[1].y));
            int cellsU = std::max(1, static_cast<int>(std::ceil(alongU / kSampleSpacing)));
            int cellsV = std::max(1, static_cast<int>(std::ceil(alongV / kSampleSpacing)));
            // A texel this small takes its cells' centres alone.
            const bool small = std::max(alongU, alongV) <= kSmallTexel;
            const int points = small ? 1 : 2;
            const double* at = small ? centre : gaussPoints;
            const unsigned char* colour = TexelAt(texels, i, j);
            for (int pass = 0; pass < 2; ++pass) {
                int nu = cellsU * work.density << pass, nv = cellsV * work.density << pass;
                double pointArea = 1.0 / (static_cast<double>(nu) * nv * points * points);
                for (int b = 0; b < points * nv; ++b) {
                    double v = j + (b / points + at[b % points]) / nv;
                    for (int a = 0; a < points * nu; ++a) {
                        Point s = Project(map, i + (a / points + at[a % points]) / nu, v);
                        double area = determinant / (s.w * s.w * s.w) * pointArea;
                        int py0 = std::max(piece.top, static_cast<int>(std::ceil(s.y - 0.5 - radius)));
                        int py1 = std::min(piece.bottom - 1, static_cast<int>(std::floor(s.y - 0.5 + radius)));
                        int px0 = std::max(piece.left, static_cast<int>(std::ceil(s.x - 0.5 - radius)));
                        int px1 = std::min(piece.right - 1, static_cast<int>(std::floor(s.x - 0.5 + radius)));
                        for (int py = py0; py <= py1; ++py) {
                            double dy = py + 0.5 - s.y;
                            for (int px = px0; px <= px1; ++px) {
                                if (quadOf[static_cast<size_t>(py) * work.width + px] != piece.quad)
                                    continue;
                                double dx = px + 0.5 - s.x;
                                double r2 = dx * dx + dy * dy;
                                if (r2 >= radius2)
                                    continue;
                                double w = kernel(r2) * area;
                                double* sums = piece.At(px, py) + 4 * pass;
                                for (int k = 0; k < 3; ++k)
                                    sums[k] += w * colour[k];
                                sums[3] += w;
                            }
                        }
                    }
                }
            }
        }
    }
}

// The pieces of a quad: its rows of texels in groups, each with the
// rectangle of pixels those rows reach (the kernel's radius beyond them).
// The rows' texels lie in front of the eye, so their image on the screen is
// the quadrilateral of their outer corners.
void AddPieces(const QuadOnScreen& map, const Texelled& texelled, int quad, bool lanczos, const Texels& texels,
               int width, int height, std::vector<Piece>* pieces)
{
    const int rowsAPiece = lanczos ? 8 : 32;
    const double reach = lanczos ? kLanczosRadius + 1.0 : 1.0;
    const int end = texels.height + texelled.top;
    const double left = -texelled.left, right = texels.width + texelled.right;
    for (int j = -texelled.bottom; j < end; j += rowsAPiece) {
        Piece piece;
        piece.quad = quad;
        piece.lanczos = lanczos;
        piece.firstRow = j;
        piece.endRow = std::min(end, j + rowsAPiece);
        Point c[4] = {Project(map, left, piece.firstRow), Project(map, right, piece.firstRow),
                      Project(map, right, piece.endRow), Project(map, left, piece.endRow)};
        double x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
        double y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
        piece.left = std::max(0, static_cast<int>(std::floor(std::max(x0 - reach, -1.0))));
        piece.right = std::min(width, static_cast<int>(std::ceil(std::min(x1 + reach, width + 1.0))));
        piece.top = std::max(0, static_cast<int>(std::floor(std::max(y0 - reach, -1.0))));
        piece.bottom = std::min(height, static_cast<int>(std::ceil(std::min(y1 + reach, height + 1.0))));
        if (piece.left < piece.right && piece.top < piece.bottom)
            pieces->push_back(std::move(piece));
    }
}

// Whether the pixel's square lies wholly inside the convex quadrilateral.
bool SquareInside(const Point corners[4], int px, int py)
{
    double turn = 0.0;
    for (int n = 0; n < 4; ++n) {
        const Point& a = corners[n];
        const Point& b = corners[(n + 1) % 4];
        turn += a.x * b.y - b.x * a.y;
    }
    const double tolerance = 1e-9;
    for (int n = 0; n < 4; ++n) {
        const Point& a = corners[n];
        const Point& b = corners[(n + 1) % 4];
        for (int k = 0; k < 4; ++k) {
            double x = px + (k & 1), y = py + (k >> 1);
            double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            if ((turn > 0.0 ? cross : -cross) < -tolerance)
                return false;
        }
    }
    return true;
}

// The most texels a pixel covers along one direction: the larger singular
// value of the map from the screen to the texels at the pixel's centre.
double TexelsPerPixel(const QuadOnScreen& quad, double x, double y)
{
    const auto& m = quad.map;
    double inverse[3][3];
    double det = Determinant(m);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inverse[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    }
    double U = inverse[0][0] * x + inverse[0][1] * y + inverse[0][2];
    double V = inverse[1][0] * x + inverse[1][1] * y + inverse[1][2];
    double W = inverse[2][0] * x + inverse[2][1] * y + inverse[2][2];
    double u = U / W, v = V / W;
    double a = (inverse[0][0] - u * inverse[2][0]) / W, b = (inverse[0][1] - u * inverse[2][1]) / W;
    double c = (inverse[1][0] - v * inverse[2][0]) / W, d = (inverse[1][1] - v * inverse[2][1]) / W;
    double squares = a * a + b * b + c * c + d * d, cross = a * d - b * c;
    return std::sqrt((squares + std::sqrt(std::max(0.0, squares * squares - 4.0 * cross * cross))) / 2.0);
}

}  // namespace

IdealView ComputeIdeal(const Texels& texels, const QuadOnScreen quads[2], int width, int height, int density,
                       Workers& workers)
{
    IdealView view;
    view.width = width;
    view.height = height;
    view.density = density;
    const size_t pixels = static_cast<size_t>(width) * height;
    view.quadOf.assign(pixels, -1);

    Work work{&texels, quads, width, height, density, {}, &view};
    view.fewestTexels = 1e300;
    view.mostTexels = 0.0;
    for (int q = 0; q < 2; ++q) {
        Point corners[4] = {Project(quads[q], 0, 0), Project(quads[q], texels.width, 0),
                            Project(quads[q], texels.width, texels.height), Project(quads[q], 0, texels.height)};
        if (corners[0].w <= 0.0 || corners[1].w <= 0.0 || corners[2].w <= 0.0 || corners[3].w <= 0.0)
            continue;
        double x0 = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
        double x1 = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
        double y0 = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
        double y1 = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
        for (int py = std::max(0, static_cast<int>(y0)); py < std::min(height, static_cast<int>(y1) + 1); ++py) {
            for (int px = std::max(0, static_cast<int>(x0)); px < std::min(width, static_cast<int>(x1) + 1); ++px) {
                if (!SquareInside(corners, px, py))
                    continue;
                view.quadOf[static_cast<size_t>(py) * width + px] = static_cast<signed char>(q);
                double texelsHere = TexelsPerPixel(quads[q], px + 0.5, py + 0.5);
                view.fewestTexels = std::min(view.fewestTexels, texelsHere);
                view.mostTexels = std::max(view.mostTexels, texelsHere);
            }
        }
        // At most the picture again beyond each side, which on the screen
        // is the quad's own size: far more than the kernel's reach.
        const double reach = kLanczosRadius + 1.0;
        const int limit = std::max(texels.width, texels.height);
        Texelled& texelled = work.lanczosTexels[q];
        texelled.shown = true;
        texelled.left = Margin(quads[q], corners, reach, limit, LeftLine, texels.width, texels.height);
        texelled.right = Margin(quads[q], corners, reach, limit, RightLine, texels.width, texels.height);
        texelled.bottom = Margin(quads[q], corners, reach, limit, BottomLine, texels.width, texels.height);
        texelled.top = Margin(quads[q], corners, reach, limit, TopLine, texels.width, texels.height);
        KeepInFront(quads[q], texels, &texelled);
    }
    if (view.mostTexels == 0.0)
        view.fewestTexels = 0.0;

    std::vector<Piece> pieces;
    for (int q = 0; q < 2; ++q) {
        if (!work.lanczosTexels[q].shown)
            continue;
        AddPieces(quads[q], Texelled{true, 0, 0, 0, 0}, q, false, texels, width, height, &pieces);
        AddPieces(quads[q], work.lanczosTexels[q], q, true, texels, width, height, &pieces);
    }
    // Each piece adds up on its own, and the pieces are added into the view
    // in their own order, so the sums are the same whoever works them out.
    workers.Share(pieces.size(), [&](size_t n) {
        Piece& piece = pieces[n];
        piece.sums.assign(static_cast<size_t>(piece.right - piece.left) * (piece.bottom - piece.top) * piece.Values(),
                          0.0);
        if (piece.lanczos)
            LanczosPiece(work, piece);
        else
            BoxPiece(work, piece);
    });

    std::vector<double> box(pixels * 4, 0.0), lanczos(pixels * 8, 0.0);
    for (Piece& piece : pieces) {
        std::vector<double>& into = piece.lanczos ? lanczos : box;
        const int values = piece.Values();
        for (int py = piece.top; py < piece.bottom; ++py) {
            for (int px = piece.left; px < piece.right; ++px) {
                const double* from = piece.At(px, py);
                double* to = &into[(static_cast<size_t>(py) * width + px) * values];
                for (int k = 0; k < values; ++k)
                    to[k] += from[k];
            }
        }
        piece.sums = std::vector<double>();
    }

    view.box.assign(pixels * 3, 0.0f);
    view.lanczos.assign(pixels * 3, 0.0f);
    view.lanczosDenser.assign(pixels * 3, 0.0f);
    for (size_t p = 0; p < pixels; ++p) {
        bool measured = view.quadOf[p] >= 0;
        for (int k = 0; k < 3; ++k) {
            // A measured pixel is covered whole: its area adds up to 1 but for
            // the rounding, which this takes out.
            double value = box[p * 4 + k] / (measured ? box[p * 4 + 3] : 1.0);
            view.box[p * 3 + k] = static_cast<float>(std::min(value, 255.0));
            if (!measured)
                continue;
            view.lanczos[p * 3 + k] = static_cast<float>(lanczos[p * 8 + k] / lanczos[p * 8 + 3]);
            view.lanczosDenser[p * 3 + k] = static_cast<float>(lanczos[p * 8 + 4 + k] / lanczos[p * 8 + 7]);
        }
    }
    return view;
}

std::string IdealDigest(const IdealView& view)
{
    unsigned long long hash = 14695981039346656037ull;
    auto add = [&](const void* data, size_t size) {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (size_t n = 0; n < size; ++n)
            hash = (hash ^ bytes[n]) * 1099511628211ull;
    };
    add(view.quadOf.data(), view.quadOf.size());
    add(view.box.data(), view.box.size() * sizeof(float));
    add(view.lanczos.data(), view.lanczos.size() * sizeof(float));
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", hash);
    return text;
}

double MeanDifference(const IdealView& view, const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    long pixels = 0;
    for (size_t p = 0; p < view.quadOf.size(); ++p) {
        if (view.quadOf[p] < 0)
            continue;
        ++pixels;
        for (int k = 0; k < 3; ++k)
            sum += std::abs(static_cast<double>(a[p * 3 + k]) - b[p * 3 + k]);
    }
    return pixels ? sum / (3.0 * pixels) : 0.0;
}
