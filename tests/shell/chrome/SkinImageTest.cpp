/*
 * Checks the skin image type against picture files saved into a scratch folder. Each test writes a
 * PNG or BMP, opens or names it by its path without the extension, draws it onto a small canvas
 * and compares pixels; the canvas reads white wherever nothing was drawn. Pixels come from Coded,
 * so a copy taken from the wrong place shows as a wrong colour at a known spot. The last test
 * checks that the two toolbar strip bitmaps share one size, sixteen pixels high and a whole number
 * of sixteen-pixel buttons wide.
 */
#include <gtest/gtest.h>

#include "SkinFixture.h"

#include <cstdio>
#include <string>

using skintest::Canvas;

namespace {

class SkinImageFiles : public ::testing::Test {
protected:
    // Gives the full path without an extension; tests add ".png" or ".bmp" when saving, and pass
    // the bare name to the image, which picks the file itself.
    std::string Path(const char* name) const { return folder.File(name); }

    // Declared before the folder, so the GDI+ session starts before the folder is made and ends
    // after the folder is destroyed.
    GdiplusSession gdiplus;
    kvtest::ScratchFolder folder;
};

// Each pixel of a 10 x 10 test image tells its own coordinates.
COLORREF Coded(int x, int y)
{
    // For coordinates 0 to 9 the red and green channels run from 5 to 185, so every pixel of a 10
    // x 10 image has its own colour; for example, Coded(3, 7) is RGB(65, 145, 77).
    return RGB(20 * x + 5, 20 * y + 5, 77);
}

// A 24-bit BMP stored top row first (negative height), which GDI+ does not write itself.
void SaveTopDownBmp(const std::string& path, int width, int height)
{
    // Each BMP row is padded to a multiple of four bytes: a width of 7 gives 21 bytes, rounded up
    // to 24.
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    // A 24-bit BMP has no palette, so the pixels start right after the two headers.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + DWORD(stride * height);
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    // Zero-filled so that the row padding bytes stay zero.
    std::string rows(size_t(stride * height), '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = Coded(x, y);
            char* p = &rows[size_t(y * stride + x * 3)];
            // BMP stores each pixel as blue, green, red.
            p[0] = char(GetBValue(c));
            p[1] = char(GetGValue(c));
            p[2] = char(GetRValue(c));
        }
    FILE* f = fopen(path.c_str(), "wb");
    // A failed ASSERT returns only from this helper, and the calling test then fails.
    ASSERT_NE(f, nullptr);
    fwrite(&file, sizeof file, 1, f);
    fwrite(&info, sizeof info, 1, f);
    fwrite(rows.data(), 1, rows.size(), f);
    fclose(f);
}

} // namespace

TEST_F(SkinImageFiles, PngIsPreferredAndBmpIsTheFallback)
{
    const struct {
        bool png, bmp;
        COLORREF seen; // white: nothing loaded
    } cases[] = {
        {true, true, RGB(0, 200, 0)},
        {false, true, RGB(0, 0, 200)},
        {true, false, RGB(0, 200, 0)},
        {false, false, RGB(255, 255, 255)},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own name (img0 to img3), so files saved for earlier cases cannot be
        // found by later ones.
        const std::string name = Path(("img" + std::to_string(n++)).c_str());
        if (c.png)
            skintest::SaveSolid(name + ".png", 3, 3, RGB(0, 200, 0));
        if (c.bmp)
            skintest::SaveSolid(name + ".bmp", 3, 3, RGB(0, 0, 200));
        SkinImage image(name.c_str());
        EXPECT_EQ(image.IsLoaded(), c.png || c.bmp);
        Canvas canvas(3, 3);
        image.Draw(canvas.dc(), 0, 0);
        // When both files exist, green rather than blue shows that the PNG was chosen.
        EXPECT_EQ(canvas.At(1, 1), c.seen) << "png " << c.png << " bmp " << c.bmp;
        EXPECT_EQ(image.GetSize(), c.png || c.bmp ? CSize(3, 3) : CSize(0, 0));
    }
}

TEST_F(SkinImageFiles, TilingCutsTheLastColumnAndRowInsteadOfScaling)
{
    skintest::SaveImage(Path("tile") + ".png", 10, 10, Coded);
    SkinImage image(Path("tile").c_str());
    ASSERT_TRUE(image.IsLoaded());
    // The canvas is larger than the 25 x 12 area, so any tile drawn past that area would show up
    // as non-white.
    Canvas canvas(40, 20);
    image.DrawTiled(canvas.dc(), 0, 0, 25, 12);
    // Six tiles: three columns (10, 10, 5 wide) by two rows (10, 2 high), all from (0, 0).
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const COLORREF expected = x < 25 && y < 12 ? Coded(x % 10, y % 10) : RGB(255, 255, 255);
            ASSERT_EQ(canvas.At(x, y), expected) << x << "," << y;
        }
}

TEST_F(SkinImageFiles, PartsAndPiecesCopyUnscaled)
{
    skintest::SaveImage(Path("strip") + ".png", 10, 10, Coded);
    SkinImage image(Path("strip").c_str());
    Canvas canvas(20, 20);
    image.DrawPart(canvas.dc(), 1, 2, 5, 5, 6, 3);    // 4 x 3 from (6, 3) to (1, 2)
    image.DrawPiece(canvas.dc(), 12, 12, 2, 7, 3, 2); // 3 x 2 from (2, 7) to (12, 12)
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            COLORREF expected = RGB(255, 255, 255);
            if (x >= 1 && x < 5 && y >= 2 && y < 5)
                expected = Coded(x - 1 + 6, y - 2 + 3);
            if (x >= 12 && x < 15 && y >= 12 && y < 14)
                expected = Coded(x - 12 + 2, y - 12 + 7);
            ASSERT_EQ(canvas.At(x, y), expected) << x << "," << y;
        }
}

TEST_F(SkinImageFiles, CloneAreaCopiesTheRectangleOrGivesNull)
{
    skintest::SaveImage(Path("frame") + ".png", 10, 10, Coded);
    SkinImage image(Path("frame").c_str());
    // Takes left, top, right and bottom, so (2, 3) to (6, 5) gives a 4 x 2 copy.
    std::unique_ptr<SkinImage> part = image.CloneArea(2, 3, 6, 5);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetSize(), CSize(4, 2));
    Canvas canvas(4, 2);
    part->Draw(canvas.dc(), 0, 0);
    EXPECT_EQ(canvas.At(0, 0), Coded(2, 3));
    // Part pixel (3, 1) maps to source pixel (2 + 3, 3 + 1) = (5, 4).
    EXPECT_EQ(canvas.At(3, 1), Coded(5, 4));

    // Zero width, zero height, and right before left: each must give null.
    const RECT empty[] = {{4, 4, 4, 8}, {4, 4, 8, 4}, {6, 4, 2, 8}};
    for (const RECT& r : empty)
        EXPECT_EQ(image.CloneArea(r.left, r.top, r.right, r.bottom), nullptr) << r.left << "," << r.right;
    // A default-made image has no pixels to copy.
    EXPECT_EQ(SkinImage().CloneArea(0, 0, 2, 2), nullptr);
}

// SetFile only names the file: the size comes from the header until the first draw decodes it,
// and the picture is the one LoadFile gives.
TEST_F(SkinImageFiles, ANamedFileIsSizedFromItsHeaderAndDrawnAsLoaded)
{
    skintest::SaveImage(Path("png") + ".png", 7, 5, Coded);
    skintest::SaveImage(Path("bmp") + ".bmp", 7, 5, Coded);
    // The top-down file checks that a negative BMP height is read with its first stored row at the
    // top.
    SaveTopDownBmp(Path("topdown") + ".bmp", 7, 5);
    for (const char* name : {"png", "bmp", "topdown"}) {
        SkinImage named;
        ASSERT_TRUE(named.SetFile(Path(name).c_str())) << name;
        // Asked before any draw, so this size can only come from the file header.
        EXPECT_EQ(named.GetSize(), CSize(7, 5)) << name;
        Canvas canvas(9, 7);
        // Drawn at (1, 1) on a 9 x 7 canvas, leaving a one-pixel white border that shows any
        // offset.
        named.Draw(canvas.dc(), 1, 1);
        EXPECT_TRUE(named.IsLoaded()) << name;
        EXPECT_EQ(named.GetSize(), CSize(7, 5)) << name;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool inside = x >= 1 && x < 8 && y >= 1 && y < 6;
                ASSERT_EQ(canvas.At(x, y), inside ? Coded(x - 1, y - 1) : RGB(255, 255, 255))
                    << name << " " << x << "," << y;
            }
    }
    SkinImage missing;
    // Neither name.png nor name.bmp exists, so SetFile fails and the size stays zero.
    EXPECT_FALSE(missing.SetFile(Path("absent").c_str()));
    EXPECT_EQ(missing.GetSize(), CSize(0, 0));
}

// The file is read once: a PNG whose size was asked draws from the bytes read then, even when
// the file has gone since.
TEST_F(SkinImageFiles, ASizedPngDrawsFromTheBytesReadForItsSize)
{
    const std::string file = Path("once") + ".png";
    skintest::SaveImage(file, 7, 5, Coded);
    SkinImage named;
    ASSERT_TRUE(named.SetFile(Path("once").c_str()));
    EXPECT_EQ(named.GetSize(), CSize(7, 5));
    // The size query has already read the file, so the draw below can only succeed from the bytes
    // kept then.
    ASSERT_TRUE(DeleteFileA(file.c_str()));
    Canvas canvas(7, 5);
    named.Draw(canvas.dc(), 0, 0);
    EXPECT_TRUE(named.IsLoaded());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(canvas.At(x, y), Coded(x, y)) << x << "," << y;
}

// A file whose header is sound but whose pixels are not: it keeps its header size until it is
// first used, then draws nothing, has no size and clones to null, as an unreadable loaded file.
TEST_F(SkinImageFiles, ANamedFileThatDoesNotDecodeDrawsNothing)
{
    skintest::SaveImage(Path("broken") + ".png", 6, 4, Coded);
    {
        // Keep the signature and the header chunk, spoil everything after.
        FILE* f = fopen((Path("broken") + ".png").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        // The signature is 8 bytes and the header chunk 25 (4 length, 4 type, 13 data, 4 CRC), so
        // byte 33 is where the next chunk starts.
        fseek(f, 33, SEEK_SET);
        const std::string junk(64, '\x5A');
        fwrite(junk.data(), 1, junk.size(), f);
        fclose(f);
    }
    SkinImage broken;
    ASSERT_TRUE(broken.SetFile(Path("broken").c_str()));
    EXPECT_EQ(broken.GetSize(), CSize(6, 4));
    Canvas canvas(8, 8);
    // This first use is what decodes the pixels and finds them broken.
    broken.DrawTiled(canvas.dc(), 0, 0, 8, 8);
    EXPECT_TRUE(canvas.AllAre(RGB(255, 255, 255)));
    EXPECT_FALSE(broken.IsLoaded());
    EXPECT_EQ(broken.GetSize(), CSize(0, 0));
    EXPECT_EQ(broken.CloneArea(0, 0, 2, 2), nullptr);
    EXPECT_EQ(broken.CreateHBitmap(), nullptr);
}

TEST_F(SkinImageFiles, AnEmptyImageOrNullDcDrawsNothing)
{
    // No file exists under this name, so the image is empty from the start.
    SkinImage none(Path("absent").c_str());
    SkinImage some;
    skintest::SaveSolid(Path("red") + ".bmp", 4, 4, RGB(255, 0, 0));
    some.LoadFile(Path("red").c_str());
    Canvas canvas(8, 8);
    none.Draw(canvas.dc(), 0, 0);
    none.DrawTiled(canvas.dc(), 0, 0, 8, 8);
    none.DrawScaled(canvas.dc(), 0, 0, 8, 8);
    // A loaded image given a null DC must draw nothing and must not fail.
    some.Draw(nullptr, 0, 0);
    some.DrawTiled(nullptr, 0, 0, 8, 8);
    EXPECT_TRUE(canvas.AllAre(RGB(255, 255, 255)));
    EXPECT_EQ(none.CreateHBitmap(), nullptr);
    HBITMAP bitmap = some.CreateHBitmap();
    EXPECT_EQ(GetBitmapSize(bitmap), CSize(4, 4));
    DeleteObject(bitmap);
    EXPECT_EQ(GetBitmapSize(nullptr), CSize(0, 0));
}

// A picture with see-through pixels is blended over what lies beneath; loaded again from another
// file, an image draws the new file's pixels and a copy made before keeps the old ones.
TEST_F(SkinImageFiles, SeeThroughPixelsBlendAndAReloadDrawsTheNewFile)
{
    {
        // Columns: clear, half, opaque red.
        Gdiplus::Bitmap bitmap(3, 2, PixelFormat32bppARGB);
        // Column alphas 0, 128 and 255 over pure red give a clear, a half and an opaque column.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                bitmap.SetPixel(x, y, Gdiplus::Color(BYTE(x == 0 ? 0 : x == 1 ? 128 : 255), 255, 0, 0));
        static const CLSID kPng = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        const std::string file = Path("clear") + ".png";
        const std::wstring wide(file.begin(), file.end());
        ASSERT_EQ(bitmap.Save(wide.c_str(), &kPng, nullptr), Gdiplus::Ok);
    }
    SkinImage image(Path("clear").c_str());
    ASSERT_TRUE(image.IsLoaded());
    Canvas canvas(3, 2);
    // A blue background makes the blend measurable: at alpha 128, red is about 255 * 128 / 255 =
    // 128 and blue about 255 * 127 / 255 = 127.
    canvas.Fill(RGB(0, 0, 255));
    image.Draw(canvas.dc(), 0, 0);
    const COLORREF half = canvas.At(1, 1);
    EXPECT_EQ(canvas.At(0, 1), RGB(0, 0, 255));
    // A tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR(GetRValue(half), 128, 2);
    EXPECT_NEAR(GetBValue(half), 127, 2);
    EXPECT_EQ(canvas.At(2, 1), RGB(255, 0, 0));

    skintest::SaveImage(Path("coded") + ".png", 3, 2, Coded);
    // Copied before the reload, so the check at the end shows whether the copy keeps the old
    // pixels.
    std::unique_ptr<SkinImage> before = image.CloneArea(0, 0, 3, 2);
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(image.LoadFile(Path("coded").c_str()));
    canvas.Fill(RGB(0, 0, 255));
    image.Draw(canvas.dc(), 0, 0);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(canvas.At(x, 1), Coded(x, 1)) << x;
    canvas.Fill(RGB(0, 0, 255));
    before->Draw(canvas.dc(), 0, 0);
    // The clear column of the old picture still lets the blue show through.
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(2, 0), RGB(255, 0, 0));
}

TEST(ToolBarStrips, NormalAndDisabledStripsHoldTheSameSixteenPixelButtons)
{
    // Both strips are bitmap resources loaded by name from the test executable.
    HBITMAP enabled = LoadBitmapA(GetModuleHandleA(nullptr), "ToolBarExE");
    HBITMAP disabled = LoadBitmapA(GetModuleHandleA(nullptr), "ToolBarExD");
    ASSERT_NE(enabled, nullptr);
    ASSERT_NE(disabled, nullptr);
    const CSize size = GetBitmapSize(enabled);
    EXPECT_EQ(GetBitmapSize(disabled), size);
    EXPECT_EQ(size.cy, 16);
    // The width must divide into whole 16-pixel buttons, and the check below rules out an empty
    // strip.
    EXPECT_EQ(size.cx % 16, 0);
    EXPECT_GT(size.cx, 0);
    DeleteObject(enabled);
    DeleteObject(disabled);
}
