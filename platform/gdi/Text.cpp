// Text through FreeType. Every face name maps to Liberation Sans (metric-compatible with Arial and the dialog
// font); weights from 600 up take its bold cut. The face files are found through fontconfig, as the desktop finds
// them; where Liberation Sans is missing any sans-serif face stands in, and without one no text is drawn.
#include "GdiInternal.h"
#include "Surface.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform::gdi {

namespace {

constexpr const char* kFamily = "Liberation Sans";

// The face fontconfig gives for the family and weight; with `sameFamily`, only a face of that family (fontconfig
// always offers its best match, whatever family that is).
struct FaceFile
{
    std::string path;
    int index = 0;
    std::string family;
};

bool match(FcConfig* config, const char* family, bool bold, bool sameFamily, FaceFile* out)
{
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (found == nullptr)
        return false;
    FcChar8* file = nullptr;
    FcChar8* foundFamily = nullptr;
    bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
              FcPatternGetString(found, FC_FAMILY, 0, &foundFamily) == FcResultMatch;
    if (ok && sameFamily) {
        ok = false;
        FcChar8* name = nullptr;
        for (int i = 0; !ok && FcPatternGetString(found, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            ok = FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0;
    }
    if (ok) {
        out->path = reinterpret_cast<const char*>(file);
        out->family = sameFamily ? family : reinterpret_cast<const char*>(foundFamily);
        out->index = 0;
        FcPatternGetInteger(found, FC_INDEX, 0, &out->index);
    }
    FcPatternDestroy(found);
    return ok;
}

// fontconfig keeps defaults of its own (the languages, the program's name) that only FcFini frees, and FcFini would
// take the host's configuration with it. Loaded with this library alone, fontconfig would go with each unload and
// leave those behind every time: it stays loaded instead, so a host that loads and unloads the library again and
// again keeps one set of them, not one per load.
void keepFontconfigLoaded()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&FcFontMatch), &info) == 0 || info.dli_fname == nullptr)
        return;
    if (void* self = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
        ::dlclose(self);
}

struct FaceCache
{
    FT_Library library = nullptr;
    FT_Face regular = nullptr;
    FT_Face bold = nullptr;
    bool tried = false;

    ~FaceCache()
    {
        if (regular != nullptr)
            FT_Done_Face(regular);
        if (bold != nullptr)
            FT_Done_Face(bold);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }

    FT_Face open(const FaceFile& file)
    {
        FT_Face face = nullptr;
        return FT_New_Face(library, file.path.c_str(), file.index, &face) == 0 ? face : nullptr;
    }

    FT_Face face(bool isBold)
    {
        if (!tried) {
            tried = true;
            keepFontconfigLoaded();
            // A configuration of our own, given back once the files are known: the host's fontconfig state is
            // the host's, and nothing of ours stays behind in it.
            FcConfig* config = FcInitLoadConfigAndFonts();
            if (config != nullptr && FT_Init_FreeType(&library) == 0) {
                // The bold cut of the same family only: a bold of another family would change the text's width.
                FaceFile file;
                if (match(config, kFamily, false, true, &file) || match(config, "sans-serif", false, false, &file))
                    regular = open(file);
                const std::string family = file.family;
                if (regular != nullptr && match(config, family.c_str(), true, true, &file))
                    bold = open(file);
            }
            if (config != nullptr)
                FcConfigDestroy(config);
            // The one word a person gets: every read-out and label would be blank otherwise, without a reason.
            if (regular == nullptr)
                std::fprintf(stderr, "Corvan plug-ins: no sans-serif font found through fontconfig, so no text is "
                                     "drawn (the fonts-liberation2 package gives the one they use)\n");
        }
        return isBold && bold != nullptr ? bold : regular;
    }
};

FaceCache& faces()
{
    static FaceCache cache;
    return cache;
}

// FreeType's library and faces are not safe to use from two threads at once, and a host may idle each editor (and
// run its popups) on a thread of its own: every use of the faces, from the first lookup to the last glyph drawn,
// holds this. Only editors' threads draw text; the audio thread never does.
std::mutex& faceLock()
{
    static std::mutex lock;
    return lock;
}

struct Metrics
{
    int ascent = 0;
    int descent = 0;
};

FT_Face prepare(const Font* font, Metrics& m)
{
    FT_Face face = faces().face(font->bold);
    if (face == nullptr)
        return nullptr;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, font->pixelSize)));
    const double scale = static_cast<double>(font->pixelSize) / face->units_per_EM;
    m.ascent = static_cast<int>(std::lround(face->ascender * scale));
    m.descent = static_cast<int>(std::lround(-face->descender * scale));
    return face;
}

int advanceOf(FT_Face face, unsigned char c)
{
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0)
        return 0;
    return static_cast<int>((face->glyph->advance.x + 32) >> 6);
}

int textWidth(FT_Face face, const char* text, int length)
{
    int w = 0;
    for (int i = 0; i < length; ++i)
        w += advanceOf(face, static_cast<unsigned char>(text[i]));
    return w;
}

std::uint32_t blend(std::uint32_t under, std::uint32_t over, unsigned alpha)
{
    auto mix = [&](int shift) {
        const unsigned a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
        return ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
    };
    return mix(16) | mix(8) | mix(0);
}

// Draws one line of text with its cell's top-left corner at (x, y), cut to the optional rectangle.
void drawLine(DeviceContext* dc, FT_Face face, const Metrics& m, int x, int y, const char* text, int length,
              const RECT* cut)
{
    Surface* s = dc->target();
    if (s == nullptr)
        return;
    const std::uint32_t ink = Surface::fromColorRef(dc->textColor);
    if (dc->bkMode == OPAQUE) {
        const int w = textWidth(face, text, length);
        dc->fillSpan(x, y, x + w, y + m.ascent + m.descent, Surface::fromColorRef(dc->bkColor));
    }
    int penX = x;
    const int baseline = y + m.ascent;
    for (int i = 0; i < length; ++i) {
        if (FT_Load_Char(face, static_cast<unsigned char>(text[i]), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned row = 0; row < bm.rows; ++row) {
            for (unsigned col = 0; col < bm.width; ++col) {
                const unsigned alpha = bm.buffer[row * static_cast<unsigned>(bm.pitch) + col];
                if (alpha == 0)
                    continue;
                const int px = penX + g->bitmap_left + static_cast<int>(col);
                const int py = baseline - g->bitmap_top + static_cast<int>(row);
                if (cut != nullptr && (px < cut->left || px >= cut->right || py < cut->top || py >= cut->bottom))
                    continue;
                const int dx = px + dc->origin.x, dy = py + dc->origin.y;
                if (dc->hasClip &&
                    (dx < dc->clip.left || dx >= dc->clip.right || dy < dc->clip.top || dy >= dc->clip.bottom))
                    continue;
                s->setPixel(dx, dy, blend(s->pixel(dx, dy), ink, alpha));
            }
        }
        penX += static_cast<int>((g->advance.x + 32) >> 6);
    }
}

int lengthOf(LPCSTR text, int length)
{
    if (text == nullptr)
        return 0;
    return length < 0 ? static_cast<int>(std::strlen(text)) : length;
}

} // namespace

std::string textFaceName(bool bold)
{
    const std::lock_guard<std::mutex> hold(faceLock());
    const FT_Face face = faces().face(bold);
    if (face == nullptr)
        return {};
    return std::string(face->family_name != nullptr ? face->family_name : "") + " " +
           (face->style_name != nullptr ? face->style_name : "");
}

Font* defaultFont()
{
    static Font font = [] {
        Font f;
        f.pixelSize = 11;
        f.face = "MS Shell Dlg";
        f.stock = true;
        return f;
    }();
    return &font;
}

} // namespace platform::gdi

using namespace platform::gdi;

HFONT CreateFontA(int height, int /*width*/, int /*escapement*/, int /*orientation*/, int weight, DWORD /*italic*/,
                  DWORD /*underline*/, DWORD /*strikeOut*/, DWORD /*charSet*/, DWORD /*outPrecision*/,
                  DWORD /*clipPrecision*/, DWORD /*quality*/, DWORD /*pitchAndFamily*/, LPCSTR faceName)
{
    auto* f = new Font;
    f->bold = weight >= 600;
    f->face = faceName != nullptr ? faceName : "";
    if (height < 0) {
        f->pixelSize = -height;
    } else if (height > 0) {
        // A positive height is the cell (ascent + descent); the em is smaller by the face's proportions.
        const std::lock_guard<std::mutex> hold(faceLock());
        FT_Face face = faces().face(f->bold);
        if (face != nullptr && face->ascender - face->descender > 0)
            f->pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * face->units_per_EM /
                                                                    (face->ascender - face->descender))));
        else
            f->pixelSize = height;
    }
    return f;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size)
{
    if (dc == nullptr || size == nullptr)
        return FALSE;
    const std::lock_guard<std::mutex> hold(faceLock());
    Metrics m;
    FT_Face face = prepare(dc->font != nullptr ? dc->font : defaultFont(), m);
    if (face == nullptr)
        return FALSE;
    size->cx = textWidth(face, text, lengthOf(text, length));
    size->cy = m.ascent + m.descent;
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length)
{
    if (dc == nullptr || text == nullptr)
        return FALSE;
    const int n = lengthOf(text, length);
    DrawLog::add("TextOut " + std::to_string(x) + "," + std::to_string(y) + " \"" + std::string(text, n) + "\"");
    const std::lock_guard<std::mutex> hold(faceLock());
    Metrics m;
    FT_Face face = prepare(dc->font != nullptr ? dc->font : defaultFont(), m);
    if (face == nullptr)
        return FALSE;
    drawLine(dc, face, m, x, y, text, n, nullptr);
    return TRUE;
}

int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format)
{
    if (dc == nullptr || text == nullptr || rect == nullptr)
        return 0;
    const int n = lengthOf(text, length);
    const std::lock_guard<std::mutex> hold(faceLock());
    Metrics m;
    FT_Face face = prepare(dc->font != nullptr ? dc->font : defaultFont(), m);
    if (face == nullptr)
        return 0;
    // Lines split at line feeds unless the text is one line.
    std::vector<std::pair<int, int>> lines;
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i == n || ((format & DT_SINGLELINE) == 0 && text[i] == '\n')) {
            int end = i;
            if (end > start && text[end - 1] == '\r')
                --end;
            lines.emplace_back(start, end - start);
            start = i + 1;
        }
    }
    const int lineHeight = m.ascent + m.descent;
    const int total = lineHeight * static_cast<int>(lines.size());
    if ((format & DT_CALCRECT) != 0) {
        int w = 0;
        for (const auto& [s, len] : lines)
            w = std::max(w, textWidth(face, text + s, len));
        rect->right = rect->left + w;
        rect->bottom = rect->top + total;
        return total;
    }
    DrawLog::add("DrawText " + std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                 std::to_string(rect->right) + "," + std::to_string(rect->bottom) + " \"" + std::string(text, n) +
                 "\"");
    int y = rect->top;
    if ((format & DT_SINGLELINE) != 0) {
        if ((format & DT_VCENTER) != 0)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if ((format & DT_BOTTOM) != 0)
            y = rect->bottom - lineHeight;
    }
    const RECT* cut = (format & DT_NOCLIP) != 0 ? nullptr : rect;
    for (const auto& [s, len] : lines) {
        const int w = textWidth(face, text + s, len);
        int x = rect->left;
        if ((format & DT_CENTER) != 0)
            x = rect->left + (rect->right - rect->left - w) / 2;
        else if ((format & DT_RIGHT) != 0)
            x = rect->right - w;
        drawLine(dc, face, m, x, y, text + s, len, cut);
        y += lineHeight;
    }
    return total;
}
