/*
 * Composes a PNG mock-up of a plugin face from its generated bitmaps. writePreview finds the
 * background (id 500), picks a hard-coded placement table by plugin name and paints the background
 * onto a fresh painter. It then stamps one frame of each placed bitmap at its position and writes
 * "<name>-preview.png" into dir. Entries are drawn in table order, so later ones cover earlier
 * ones, and ids with no matching bitmap are skipped.
 */
#include "Sheet.h"

#include <vector>

namespace artgen {

namespace {

// frame picks which of the bitmap's vertically stacked frames is shown; x and y are its top-left
// corner on the background.
struct Place
{
    int id, x, y, frame;
};

std::vector<Place> striplinePlaces()
{
    std::vector<Place> v{{183, 9, 56, 0},    {185, 8, 4, 0},      {156, 14, 38, 2},   {170, 66, 62, 0},
                         {160, 14, 61, 0},   {161, 225, 61, 0},   {171, 66, 78, 0},   {172, 176, 79, 0},
                         {157, 52, 149, 0},  {162, 219, 146, 20}, {167, 214, 127, 0}, {181, 30, 228, 0},
                         {158, 13, 349, 2},  {176, 194, 197, 0},  {173, 59, 348, 0},  {178, 153, 261, 0},
                         {180, 167, 254, 0}, {180, 173, 254, 0},  {159, 304, 380, 2}, {182, 317, 60, 0},
                         {173, 350, 379, 0}, {175, 242, 341, 0}};
    // The loop covers five of the six x/y combinations, skipping (250, 371), so f runs 4, 9, 14,
    // 19, 24. The sixth spot is added below with frame 12.
    int f = 4;
    for (int x : {207, 250})
        for (int y : {243, 307, 371}) {
            if (x == 250 && y == 371)
                continue;
            v.push_back({163, x, y, f});
            v.push_back({167, x - 5, y - 19, 0});
            v.push_back({169, x - 8, y - 32, 0});
            f += 5;
        }
    v.push_back({163, 250, 371, 12});
    v.push_back({167, 245, 352, 0});
    v.push_back({169, 242, 339, 0});
    f = 6;
    // f runs 6, 12, 18, 24, so id 164 at row 213 uses those frames, the same id at row 272 uses
    // 24, 18, 12, 6, and id 165 at row 328 uses 12 to 30.
    for (int x : {319, 373, 428, 482}) {
        v.push_back({164, x, 213, f});
        v.push_back({164, x, 272, 30 - f});
        v.push_back({165, x, 328, f + 6});
        for (int y : {213, 272, 328})
            v.push_back({168, x - 6, y - 17, 0});
        f += 6;
    }
    return v;
}

std::vector<Place> larkspurPlaces()
{
    std::vector<Place> v{{194, 6, 3, 0},     {162, 16, 73, 1},   {185, 213, 61, 9},  {180, 204, 40, 0},
                         {156, 219, 109, 1}, {192, 42, 130, 0},  {191, 194, 133, 0}, {159, 16, 375, 1},
                         {156, 219, 418, 0}, {156, 502, 27, 1},  {193, 317, 46, 0},  {168, 323, 144, 1},
                         {171, 397, 144, 0}, {174, 471, 144, 0}, {156, 502, 242, 1}, {190, 353, 303, 0},
                         {165, 478, 300, 0}, {156, 502, 324, 1}};
    // Lays out one parameter row. The slider track is placed two rows below y, and a negative
    // slider omits it. The value well is 39 wide, so the step-up button goes at d + 39 and the
    // 7-tall step-down button goes 7 below it.
    auto row = [&](int slider, int y, int d, int frame) {
        if (slider >= 0)
            v.push_back({187, slider, y + 2, frame});
        v.push_back({180, d, y, 0});
        v.push_back({181, d + 39, y, 0});
        v.push_back({183, d + 39, y + 7, 0});
    };
    // Steppers for the well at (204, 40), again placed 39 to its right.
    v.push_back({181, 243, 40, 0});
    v.push_back({183, 243, 47, 0});
    for (int y : {280, 299, 318, 337, 356})
        row(76, y, 194, 0);
    row(76, 448, 194, 0);
    for (int d : {319, 394, 469})
        for (int y : {164, 183})
            row(-1, y, d, 0);
    row(-1, 202, 394, 0);
    for (int y : {261, 280, 344, 363, 382, 428, 447})
        row(351, y, 469, 0);
    return v;
}

// The per-band offset of 197 matches drawBackground's band columns. Each band gets its graph, its
// gain-reduction meter and five rows of slider, well and steppers at the same y values as the row
// captions.
std::vector<Place> brassicaPlaces()
{
    std::vector<Place> v{{206, 6, 3, 0},     {156, 86, 372, 1},  {156, 283, 372, 0}, {156, 480, 372, 1},
                         {156, 283, 411, 1}, {159, 480, 411, 0}, {162, 505, 411, 1}, {165, 530, 411, 0},
                         {168, 555, 411, 0}, {171, 86, 220, 0},  {174, 111, 220, 1}, {177, 16, 291, 1},
                         {180, 16, 411, 0},  {200, 146, 221, 0}, {201, 250, 221, 0}, {201, 450, 221, 0},
                         {192, 240, 195, 0}, {192, 437, 195, 0}};
    for (int b = 0; b < 3; ++b) {
        const int x = 197 * b;
        v.push_back({183, 143 + x, 195, 0});
        // Only the high band's bypass (b == 2) is shown in its second frame.
        v.push_back({186, 168 + x, 195, b == 2 ? 1 : 0});
        v.push_back({205, 102 + x, 54, 0});
        v.push_back({203, 104 + x, 249, 0});
        for (int y : {264, 283, 302, 321, 350}) {
            v.push_back({197, 86 + x, y + 2, 0});
            v.push_back({192, 200 + x, y, 0});
            v.push_back({193, 239 + x, y, 0});
            v.push_back({195, 239 + x, y + 7, 0});
        }
    }
    // Two 6-wide level meters sit inside each of the background's two 16-wide meter frames, at x
    // 19..35 and 40..56.
    for (int x : {21, 27, 42, 48})
        v.push_back({204, x, 57, 0});
    v.push_back({197, 86, 413, 0});
    v.push_back({192, 200, 411, 0});
    return v;
}

std::vector<Place> quillonPlaces()
{
    std::vector<Place> v{{420, 139, 128, 0},   {424, 140, 169, 0},   {1140, 381, 71, 25},  {1191, 451, 71, 40},
                         {414, 382, 139, 2},   {1242, 381, 169, 24}, {1291, 451, 169, 30}, {1340, 386, 259, 20},
                         {1381, 456, 259, 20}, {427, 30, 295, 20},   {426, 30, 264, 60},   {405, 33, 142, 2},
                         {406, 79, 142, 0},    {401, 49, 62, 0},     {401, 109, 62, 2},    {401, 169, 62, 0},
                         {401, 229, 62, 0},    {402, 287, 57, 0},    {412, 416, 36, 0},    {408, 41, 199, 9},
                         {411, 41, 227, 1},    {403, 38, 79, 1},     {403, 98, 79, 2},     {403, 158, 79, 3},
                         {403, 218, 79, 4},    {404, 283, 79, 0},    {300, 137, 118, 0},   {421, 200, 128, 0}};
    // Twelve items spaced 18 pixels apart, shown in frame 1 where lit is true and frame 0
    // otherwise.
    const bool lit[12] = {true, false, true, false, true, true, false, true, false, true, false, true};
    for (int pc = 0; pc < 12; ++pc)
        v.push_back({409, 142 + 18 * pc, 155, lit[pc] ? 1 : 0});
    return v;
}

// Linear search that returns the first bitmap with the id, or nullptr when there is none.
const Art* findArt(const PluginArt& art, int id)
{
    for (const auto& a : art.bitmaps)
        if (a.id == id)
            return &a;
    return nullptr;
}

} // namespace

// Returns false without writing when there is no background bitmap; otherwise returns the result
// of writing the PNG.
bool writePreview(const PluginArt& art, const std::filesystem::path& dir)
{
    const Art* bg = findArt(art, 500);
    if (bg == nullptr)
        return false;
    // Any name other than the three listed falls through to the Quillon table.
    std::vector<Place> places = art.name == "Stripline"  ? striplinePlaces()
                                : art.name == "Larkspur" ? larkspurPlaces()
                                : art.name == "Brassica" ? brassicaPlaces()
                                                         : quillonPlaces();
    // Sized to the background so the composite has the same dimensions as the real face.
    Painter p(bg->width, bg->height, 0);
    // Frames are stacked vertically in one pixel array, so frame f starts at row f × frameHeight.
    // For frame 2 with frameHeight 13 and width 25, pixel (i, j) is read at index (26 + j) × 25 +
    // i. The mask keeps only the 0xRRGGBB bits.
    auto blit = [&](const Art& a, int frame, int x, int y) {
        for (int j = 0; j < a.frameHeight; ++j)
            for (int i = 0; i < a.width; ++i)
                p.setPixel(
                    x + i, y + j,
                    a.pixels[static_cast<std::size_t>(frame * a.frameHeight + j) * static_cast<std::size_t>(a.width) +
                             static_cast<std::size_t>(i)] &
                        0xFFFFFF);
    };
    // The background is stamped first so every control lands on top of it.
    blit(*bg, 0, 0, 0);
    for (const Place& q : places)
        if (const Art* a = findArt(art, q.id))
            blit(*a, q.frame, q.x, q.y);
    return p.surface().writePng((dir / (art.name + "-preview.png")).string());
}

} // namespace artgen
