/*
 * Tests the skin image and colour tables. This covers loading a folder of image files into
 * CSkinImageTable, the free functions that draw, tile, stretch, size and name images by id, the
 * pattern brushes and the colour reader. Each test runs inside a GDI+ session with the skin
 * colours initialised, and TearDown frees the table so no loaded image carries into the next test.
 * Most tests load a SkinFolder, a generated folder of small images whose files can be removed or
 * overwritten. They then check the result pixel by pixel on a Canvas that starts white.
 */
#include <gtest/gtest.h>

#include "SkinFixture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

using skintest::Canvas;
using skintest::SkinFolder;

namespace {

class SkinTables : public ::testing::Test {
protected:
    // InitSkinColors fills the colour table read by SkinColorAt before each test, independent of
    // any image load.
    void SetUp() override { InitSkinColors(); }
    void TearDown() override { table.Free(); }

    GdiplusSession gdiplus;
    CSkinImageTable table;
};

// Builds the exact message LoadFrom reports for a missing file: a fixed first line, a newline,
// then the folder path joined with the bare name, without an extension.
std::string NotFound(const SkinFolder& folder, const char* name)
{
    return "ImageFile Not Found:\n" + folder.Path(name);
}

} // namespace

TEST_F(SkinTables, LoadsEveryImageOfTheImagesFolderBesideTheProgramFolder)
{
    const std::string bin = kvtest::BinFolder(); // "<build>\\bin\\": the images lie beside bin
    // Drops the last four characters, "bin" and its trailing backslash, so the expected images
    // folder lies beside bin in the build folder.
    const std::string expected = bin.substr(0, bin.size() - 4) + "images\\";
    EXPECT_EQ(std::string(GetImagesFolder().GetString()), expected);
    CString missing;
    ASSERT_TRUE(table.LoadFrom(GetImagesFolder(), &missing)) << missing.GetString();
    // Every id must report a positive size after a full load, so any slot the loader leaves empty
    // fails here under its file name.
    for (int id = 0; id < kSkinImageCount; ++id) {
        const CSize size = GetSkinImageSize(id);
        EXPECT_GT(size.cx, 0) << SkinImageName(id);
        EXPECT_GT(size.cy, 0) << SkinImageName(id);
    }
    // The sizes above come from the files' headers; the pictures decode on first use to the same.
    for (int id = 0; id < kSkinImageCount; ++id) {
        const CSize header = GetSkinImageSize(id);
        ASSERT_NE(SkinImageAt(id), nullptr) << SkinImageName(id);
        EXPECT_TRUE(SkinImageAt(id)->IsLoaded()) << SkinImageName(id);
        EXPECT_EQ(GetSkinImageSize(id), header) << SkinImageName(id);
    }
    // These ids must carry pattern brushes after a full load.
    for (int id : {24, 88, 82})
        EXPECT_NE(GetSkinPatternBrush(id), nullptr) << id;
    EXPECT_NE(SkinImageAt(74), SkinImageAt(76)) << "one file, two image objects";
    EXPECT_EQ(GetSkinImageSize(74), GetSkinImageSize(76));
}

TEST_F(SkinTables, TheFirstMissingFileInLoadOrderIsReportedAndNothingStaysLoaded)
{
    // Load order is id order except mix_btn (16) after 77, 39 before 38 and 55 before 54;
    // the tab headers come after all images.
    const struct {
        std::vector<const char*> removed;
        const char* reported;
    } cases[] = {
        {{"group_btn"}, "group_btn"},
        {{"mix_btn", "mixer_resize"}, "mixer_resize"},
        {{"mix_btn", "thumb_h"}, "mix_btn"},
        {{"ctrl_prevcue", "ctrl_nextcue"}, "ctrl_nextcue"},
        {{"bctrl_prevcue", "bctrl_nextcue"}, "bctrl_nextcue"},
        {{"mixer_vol_meter1"}, "mixer_vol_meter1"},
        {{"multi_icon", "el_kv5tab"}, "multi_icon"},
        {{"el_kv5tab02"}, "el_kv5tab02"},
    };
    // Each case starts from a new folder with the listed files deleted, and only the first missing
    // file in load order is named. For example, with mix_btn and mixer_resize both gone,
    // mixer_resize is reported, since mix_btn loads late. After a failed load the table must be
    // empty again: no image at id 0 and no brush at 24.
    for (const auto& c : cases) {
        SkinFolder folder;
        for (const char* name : c.removed)
            folder.Remove(name);
        CString missing;
        EXPECT_FALSE(table.LoadFrom(folder.Folder().c_str(), &missing)) << c.reported;
        EXPECT_EQ(std::string(missing.GetString()), NotFound(folder, c.reported));
        EXPECT_EQ(SkinImageAt(0), nullptr) << "images loaded before the failure are freed";
        EXPECT_EQ(GetSkinPatternBrush(24), nullptr);
    }
}

TEST_F(SkinTables, EachSlotDrawsItsOwnFileWhenFirstUsed)
{
    SkinFolder folder; // image id n is a 4 x 4 square of RGB(n, 0, 0), the last id of a name wins
    CString missing;
    ASSERT_TRUE(table.LoadFrom(folder.Folder().c_str(), &missing));
    for (int id = 0; id < kSkinImageCount; ++id) {
        // Where several ids share a file name, that file holds the colour of the highest such id,
        // so later ids with the same name are scanned. Ids 74 and 76, which share one file,
        // therefore both draw RGB(76, 0, 0).
        int written = id;
        for (int other = id + 1; other < kSkinImageCount; ++other)
            if (std::string(SkinImageName(other)) == SkinImageName(id))
                written = other;
        Canvas canvas(4, 4);
        DrawSkinImage(canvas.dc(), id, 0, 0);
        EXPECT_TRUE(canvas.AllAre(RGB(written, 0, 0))) << SkinImageName(id);
    }
}

TEST_F(SkinTables, PngOfTheSameNameWinsOverBmp)
{
    // The generated folder already holds a file under this name. Adding a 2 by 2 green PNG must
    // make both the drawing and the reported size come from the PNG.
    SkinFolder folder;
    skintest::SaveSolid(folder.Path("group_btn") + ".png", 2, 2, RGB(0, 200, 0));
    CString missing;
    ASSERT_TRUE(table.LoadFrom(folder.Folder().c_str(), &missing));
    Canvas canvas(4, 4);
    DrawSkinImage(canvas.dc(), kSkinGroupBtn, 0, 0);
    EXPECT_EQ(canvas.At(1, 1), RGB(0, 200, 0));
    EXPECT_EQ(GetSkinImageSize(kSkinGroupBtn), CSize(2, 2));
}

TEST_F(SkinTables, IdsAndIndicesOutsideTheTablesDrawNothing)
{
    SkinFolder folder;
    CString missing;
    ASSERT_TRUE(table.LoadFrom(folder.Folder().c_str(), &missing));
    const CRect dst(0, 0, 8, 8);
    // Every table function is called with ids outside the table, including INT_MIN and INT_MAX.
    // Each must leave the white canvas untouched and return null, a 0 by 0 size or no name, rather
    // than index past the table.
    for (int id : {-1, kSkinImageCount, 1000, INT_MIN, INT_MAX}) {
        Canvas canvas(8, 8);
        DrawSkinImage(canvas.dc(), id, 0, 0);
        DrawSkinImageRect(canvas.dc(), id, dst, 0, 0);
        DrawSkinImagePart(canvas.dc(), id, 0, 0, 0, 0, 4, 4);
        TileSkinImage(canvas.dc(), id, dst);
        StretchSkinImage(canvas.dc(), id, dst);
        EXPECT_TRUE(canvas.AllAre(RGB(255, 255, 255))) << id;
        EXPECT_EQ(SkinImageAt(id), nullptr) << id;
        EXPECT_EQ(GetSkinImageSize(id), CSize(0, 0)) << id;
        EXPECT_EQ(GetSkinPatternBrush(id), nullptr) << id;
        EXPECT_EQ(SkinImageName(id), nullptr) << id;
    }
    // Colour indices outside the table read as 0.
    for (int index : {-1, kSkinColorCount, INT_MIN, INT_MAX})
        EXPECT_EQ(SkinColorAt(index), 0u) << index;
}

TEST_F(SkinTables, EmptySlotsDrawNothingAndOnlyThreeImagesHaveBrushes)
{
    // Before any LoadFrom, the group button slot is empty: drawing and tiling leave the canvas
    // white and its size is 0 by 0.
    Canvas canvas(8, 8);
    DrawSkinImage(canvas.dc(), kSkinGroupBtn, 0, 0);
    TileSkinImage(canvas.dc(), kSkinGroupBtn, CRect(0, 0, 8, 8));
    EXPECT_TRUE(canvas.AllAre(RGB(255, 255, 255)));
    EXPECT_EQ(GetSkinImageSize(kSkinGroupBtn), CSize(0, 0));

    SkinFolder folder;
    CString missing;
    ASSERT_TRUE(table.LoadFrom(folder.Folder().c_str(), &missing));
    EXPECT_EQ(GetSkinPatternBrush(25), nullptr);
    EXPECT_EQ(GetSkinPatternBrush(0), nullptr);
    // Free is called twice: the second call must not fail, and the table must stay empty
    // afterwards.
    table.Free();
    table.Free();
    EXPECT_EQ(SkinImageAt(kSkinGroupBtn), nullptr);
}

TEST_F(SkinTables, ColoursWithFixedReaders)
{
    const struct {
        int index;
        COLORREF value;
    } cases[] = {{0, 0xFF00FF}, {11, 0x404040}, {36, 0}, {52, 0x3D3D3D}, {53, 0x979797}, {55, 0xE2E2E2}};
    // These entries hold fixed values straight after InitSkinColors, with no image loaded.
    for (const auto& c : cases)
        EXPECT_EQ(SkinColorAt(c.index), c.value) << c.index;
}

TEST_F(SkinTables, TilingRepeatsFromTheTopLeftAndCutsTheLastColumn)
{
    SkinFolder folder;
    // 10 x 4 with a marker column at x = 0: a rectangle 2.5 images wide shows it three times.
    skintest::SaveImage(folder.Path("view_top") + ".png", 10, 4,
                        [](int x, int) { return x == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
    CString missing;
    ASSERT_TRUE(table.LoadFrom(folder.Folder().c_str(), &missing));
    // The canvas is 30 wide but the tiled rectangle only 25, so columns 25 to 29 must stay white.
    // Inside the rectangle the marker column repeats at x = 0, 10 and 20, and the third copy is
    // cut after 5 columns.
    Canvas canvas(30, 4);
    TileSkinImage(canvas.dc(), kSkinViewTop, CRect(0, 0, 25, 4));
    for (int x = 0; x < 30; ++x) {
        const COLORREF expected = x >= 25 ? RGB(255, 255, 255) : x % 10 == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255);
        EXPECT_EQ(canvas.At(x, 2), expected) << x;
    }
}

TEST_F(SkinTables, SkinBitmapStretchesColumnsToItsHeight)
{
    SkinFolder folder;
    skintest::SaveImage(folder.Path("navi_bg") + ".png", 4, 2,
                        [](int, int y) { return y == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
    CString missing;
    ASSERT_TRUE(table.LoadFrom(folder.Folder().c_str(), &missing));
    Canvas canvas(10, 8);
    // A 4 by 2 image with a red top row and a blue bottom row is asked for as a 10 by 8 bitmap.
    // Each column is stretched to the full height, so every column reads red at the top and blue
    // at the bottom.
    std::unique_ptr<CBitmap> bitmap(CreateSkinBitmap(canvas.dc(), kSkinNaviBg, CSize(10, 8)));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(GetBitmapSize(*bitmap), CSize(10, 8));
    CDC source;
    source.CreateCompatibleDC(canvas.dc());
    // The bitmap is selected into a memory DC only to copy it onto the canvas for reading, and the
    // old object is restored before that DC is destroyed.
    HGDIOBJ old = source.SelectObject(*bitmap);
    canvas.dc()->BitBlt(0, 0, 10, 8, &source, 0, 0, SRCCOPY);
    source.SelectObject(old);
    EXPECT_EQ(canvas.At(9, 0), RGB(255, 0, 0)) << "top half of the last, squeezed column";
    EXPECT_EQ(canvas.At(9, 7), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(2, 0), RGB(255, 0, 0)) << "every column holds the whole image";
    EXPECT_EQ(canvas.At(2, 7), RGB(0, 0, 255));
    EXPECT_EQ(CreateSkinBitmap(nullptr, kSkinImageCount, CSize(0, 0)), nullptr) << "no size, no bitmap";

    Canvas faces(12, 10);
    // With these arguments the tiled area must cover x 0 to 9 and y 1 to 8. The cases check red on
    // row 1 and blue on row 8, and white just outside it at x 10 and on rows 0 and 9.
    TileSkinImageH(faces.dc(), kSkinNaviBg, 0, 1, 10, 9);
    const struct {
        int x, y;
        COLORREF expected;
    } cases[] = {{0, 1, RGB(255, 0, 0)},    {9, 1, RGB(255, 0, 0)},      {5, 8, RGB(0, 0, 255)},
                 {9, 8, RGB(0, 0, 255)},    {10, 4, RGB(255, 255, 255)}, {4, 0, RGB(255, 255, 255)},
                 {4, 9, RGB(255, 255, 255)}};
    for (const auto& c : cases)
        EXPECT_EQ(faces.At(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(SkinTables, PatternBrushesPaintTheirImageAfterTheBitmapIsGone)
{
    SkinFolder folder;
    skintest::SaveImage(folder.Path("track_bar") + ".png", 4, 2,
                        [](int x, int y) { return (x + y) % 2 ? RGB(250, 0, 0) : RGB(0, 0, 250); });
    CString missing;
    ASSERT_TRUE(table.LoadFrom(folder.Folder().c_str(), &missing));
    // The 4 by 2 checkerboard brush fills an 8 by 4 rectangle and repeats from the origin, so
    // pixel (x,y) is red when x + y is odd, in both the horizontal and the vertical repeat.
    CBrush* brush = GetSkinPatternBrush(kSkinTrackBar);
    ASSERT_NE(brush, nullptr);
    Canvas canvas(8, 4);
    canvas.dc()->FillRect(CRect(0, 0, 8, 4), *brush);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(canvas.At(x, y), (x + y) % 2 ? RGB(250, 0, 0) : RGB(0, 0, 250)) << x << "," << y;
}

// The fade and crossfade dialogs put line_1 beside "Sine" and line_2 beside "Linear", and the
// fade pictures beside "Fade in" and "Fade out": each picture's bright line follows its shape.
TEST_F(SkinTables, TheShapePicturesDrawTheShapeTheyStandBeside)
{
    CString missing;
    ASSERT_TRUE(table.LoadFrom(GetImagesFolder(), &missing)) << missing.GetString();
    const struct {
        int id;
        double (*shape)(double);
    } cases[] = {
        {kSkinLine1, [](double t) { return std::sin(t * 1.5707963267948966); }},
        {kSkinLine2, [](double t) { return t; }},
        {kSkinFadeIn, [](double t) { return t * t; }},
        {kSkinFadeOut, [](double t) { return (1 - t) * (1 - t); }},
    };
    // For each picture, the columns at t = 0.25, 0.5 and 0.75 are scanned downward for the first
    // pixel with any channel above 150. That pixel's height above the bottom margin, divided by
    // span, must lie within 0.1 of the shape; Sine is sin over a quarter turn. For example, a
    // picture 40 wide at t = 0.5 is scanned at x = 3 + int(0.5 * 34 + 0.5) = 20.
    for (const auto& c : cases) {
        const CSize size = GetSkinImageSize(c.id);
        Canvas canvas(size.cx, size.cy);
        DrawSkinImage(canvas.dc(), c.id, 0, 0);
        // The line runs from 3 px inside the left edge to 3 px inside the right, between
        // 4 px above the bottom and 4 px below the top.
        const int span = size.cy - 8;
        for (const double t : {0.25, 0.5, 0.75}) {
            const int x = 3 + int(t * (size.cx - 6) + 0.5);
            int top = -1;
            for (int y = 0; y < size.cy && top < 0; ++y) {
                const COLORREF p = canvas.At(x, y);
                if (std::max({GetRValue(p), GetGValue(p), GetBValue(p)}) > 150)
                    top = y;
            }
            ASSERT_GE(top, 0) << SkinImageName(c.id) << " at " << t;
            const double height = double(size.cy - 4 - top) / span;
            EXPECT_NEAR(height, c.shape(t), 0.1) << SkinImageName(c.id) << " at " << t;
        }
    }
}
