// The layout values' text and the arithmetic of pane placement, as tables.
#include "PanePlacement.h"
#include "Settings.h"
#include "SettingsTestRoot.h"

#include <gtest/gtest.h>

namespace {
// RECT is an aggregate of left, top, right and bottom, so this only names the order for the
// tables.
RECT Rect(LONG l, LONG t, LONG r, LONG b)
{
    return RECT{l, t, r, b};
}
// RECT has no ==, so all four edges are compared field by field.
bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
} // namespace

// The table expects a cascade from main's corner (10,20): Controller at +50 gives (60,70) with the
// 150 x 90 minimum, giving (210,160). MarkerList, Selection, VideoPreview and Analysis each start
// 50 further. VideoPreview takes 360 x 256 and Analysis 320 x 240. Mixer and EffectLauncher share
// Controller's place.
TEST(PanePlacement, ArrangedRectanglesFromTheMainWindowsCorner)
{
    const RECT main = Rect(10, 20, 810, 620);
    const SIZE minimum = {150, 90};
    struct Case {
        PaneKind kind;
        RECT expected;
    };
    const Case cases[] = {
        {PaneKind::Controller, Rect(60, 70, 210, 160)},     {PaneKind::MarkerList, Rect(110, 120, 260, 210)},
        {PaneKind::Selection, Rect(160, 170, 310, 260)},    {PaneKind::VideoPreview, Rect(210, 220, 570, 476)},
        {PaneKind::Analysis, Rect(260, 270, 580, 510)},     {PaneKind::Mixer, Rect(60, 70, 210, 160)},
        {PaneKind::EffectLauncher, Rect(60, 70, 210, 160)},
    };
    for (const Case& c : cases) {
        // The pane's value name tags any failing row.
        SCOPED_TRACE(GetPaneInfo(c.kind).valueName);
        EXPECT_TRUE(Same(ArrangedPaneRect(c.kind, main, minimum), c.expected));
    }
}

// A first-start pane goes where it wants when that is free, else to the nearest free place
// beside or below what is there (the main window's bars, panes placed before it).
TEST(PanePlacement, AFreePlaceIsTheNearestThatMeetsNothingTaken)
{
    const RECT area = Rect(0, 0, 1000, 700);
    const RECT bars = Rect(0, 0, 1000, 70);
    const RECT controller = Rect(50, 70, 350, 210);
    struct Case {
        const char* what;
        RECT preferred;
        RECT area;
        std::vector<RECT> taken;
        RECT expected;
    };
    // Worked rows: a 200 x 100 pane at top 50 overlaps the 70-high bars, so it moves to top 70
    // (70..170). With the controller there it goes below it to 210. With below full, it goes right
    // of it, at x 350. At 900..1100 it shifts 100 left to end at 1000. In a 400 x 200 area with
    // 0..250 taken, (200,0) overlaps least, by 50 x 100.
    const Case cases[] = {
        {"free where it wants", Rect(100, 100, 300, 200), area, {bars}, Rect(100, 100, 300, 200)},
        {"over the tool bar: just below it", Rect(50, 50, 250, 150), area, {bars}, Rect(50, 70, 250, 170)},
        {"over a pane: below it, the nearer side", Rect(50, 50, 250, 150), area, {bars, controller},
         Rect(50, 210, 250, 310)},
        {"below is full: beside it", Rect(50, 50, 250, 150), area, {bars, controller, Rect(0, 210, 1000, 700)},
         Rect(350, 70, 550, 170)},
        {"past the area's edge: moved in", Rect(900, 100, 1100, 200), area, {bars}, Rect(800, 100, 1000, 200)},
        {"no free place: the one covering the least", Rect(0, 0, 200, 100), Rect(0, 0, 400, 200),
         {Rect(0, 0, 250, 200)}, Rect(200, 0, 400, 100)},
        {"no room anywhere: left where it wants", Rect(50, 50, 250, 150), Rect(0, 0, 300, 200), {Rect(0, 0, 300, 200)},
         Rect(50, 50, 250, 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RECT r = FindFreePaneRect(c.preferred, c.area, c.taken);
        // The actual rectangle is printed, since Same reports only false.
        EXPECT_TRUE(Same(r, c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

// A saved pane keeps its place, and its size where the pane can take it.
TEST(PanePlacement, ASavedRectangleKeepsWhatItCanOfItsSize)
{
    const RECT main = Rect(10, 20, 810, 620);
    // The minimum is 503 x 223. For MarkerList at (330,210) that is the first start's size, ending
    // at (833,433).
    const SIZE minimum = {503, 223};
    struct Case {
        const char* what;
        PaneKind kind;
        RECT saved;
        RECT expected;
    };
    // Only a short dimension is raised: a width of 500 becomes 503 with its height of 400 kept,
    // and a height of 90 becomes 223. An empty rectangle gets the whole first-start size. A
    // VideoPreview smaller both ways takes its own 360 x 256 from its saved corner: (40,300) to
    // (400,556).
    const Case cases[] = {
        {"at least the minimum: as saved", PaneKind::MarkerList, Rect(330, 210, 900, 640), Rect(330, 210, 900, 640)},
        {"at the minimum: as saved", PaneKind::MarkerList, Rect(330, 210, 833, 433), Rect(330, 210, 833, 433)},
        {"too narrow: widened, its height kept", PaneKind::MarkerList, Rect(330, 210, 830, 610),
         Rect(330, 210, 833, 610)},
        {"too low: heightened, its width kept", PaneKind::MarkerList, Rect(330, 210, 930, 300),
         Rect(330, 210, 930, 433)},
        {"empty: the first start's size", PaneKind::MarkerList, Rect(330, 210, 330, 210), Rect(330, 210, 833, 433)},
        {"smaller both ways: the first start's size", PaneKind::VideoPreview, Rect(40, 300, 140, 400),
         Rect(40, 300, 400, 556)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RECT r = RestoredPaneRect(c.kind, c.saved, main, minimum);
        EXPECT_TRUE(Same(r, c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

// The expected values show Controller adding 1 when rolled up and 16 for its layout flag (both:
// 17). MarkerList keeps only the 1, and Mixer and Analysis give 0 either way.
TEST(PanePlacement, ExtraValueHoldsTheRolledUpFlagAndTheControllersLayoutFlag)
{
    struct Case {
        PaneKind kind;
        BOOL rolledUp;
        BOOL layout;
        int extra;
    };
    const Case cases[] = {
        {PaneKind::Controller, TRUE, TRUE, 17}, {PaneKind::Controller, FALSE, TRUE, 16},
        {PaneKind::Controller, TRUE, FALSE, 1}, {PaneKind::MarkerList, TRUE, TRUE, 1},
        {PaneKind::Mixer, FALSE, TRUE, 0},      {PaneKind::Analysis, TRUE, TRUE, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaneExtraValue(c.kind, c.rolledUp, c.layout), c.extra) << GetPaneInfo(c.kind).valueName;
}

// The first call, with TRUE, TRUE and 180, stores the 20-high rolled-up rect at its 180 height:
// bottom 50 + 180 = 230. The second call, with FALSE, FALSE and 0, sets showCmd 0 and leaves that
// rect as it is.
TEST(PanePlacement, ARolledUpPaneIsStoredAtItsFullHeightAndAHiddenOneWithShowCommandZero)
{
    WINDOWPLACEMENT p = {};
    p.showCmd = SW_SHOWNORMAL;
    p.rcNormalPosition = Rect(40, 50, 240, 70);
    AdjustPanePlacement(&p, TRUE, TRUE, 180);
    EXPECT_EQ(p.showCmd, 1u);
    EXPECT_TRUE(Same(p.rcNormalPosition, Rect(40, 50, 240, 230)));
    AdjustPanePlacement(&p, FALSE, FALSE, 0);
    EXPECT_EQ(p.showCmd, 0u);
    EXPECT_TRUE(Same(p.rcNormalPosition, Rect(40, 50, 240, 230)));
}

// Fields go flags:showCmd:min x,y:max x,y:left:top:right:bottom, with the pane's extra value as an
// eleventh. Since WPF_RESTORETOMAXIMIZED is 2, the text starts "2:3".
TEST(PanePlacement, TextFormsAndWhatParses)
{
    WINDOWPLACEMENT p = {};
    p.flags = WPF_RESTORETOMAXIMIZED;
    p.showCmd = 3;
    p.ptMinPosition = {-1, -1};
    p.ptMaxPosition = {-8, -30};
    p.rcNormalPosition = Rect(22, 33, 822, 633);
    EXPECT_EQ(FormatWindowPlacement(p), "2:3:-1:-1:-8:-30:22:33:822:633");
    EXPECT_EQ(FormatPanePlacement(p, 17), "2:3:-1:-1:-8:-30:22:33:822:633:17");

    struct Case {
        const char* text;
        BOOL parsed;
    };
    // Parsing wants exactly eleven colon-separated integers, so ten fields, an empty string, a
    // non-number or another separator are each refused.
    const Case cases[] = {
        {"2:3:-1:-1:-8:-30:22:33:822:633:17", TRUE},
        {"2:3:-1:-1:-8:-30:22:33:822:633", FALSE}, // the main window's ten fields
        {"", FALSE},
        {"2:3:x:-1:-8:-30:22:33:822:633:17", FALSE},
        {"2;3;-1;-1;-8;-30;22;33;822;633;17", FALSE},
    };
    for (const Case& c : cases) {
        WINDOWPLACEMENT read = {};
        read.length = 7; // the caller's, untouched
        int extra = -1;
        EXPECT_EQ(ParsePanePlacement(c.text, &read, &extra), c.parsed) << c.text;
        EXPECT_EQ(read.length, 7u);
        if (c.parsed) {
            // Every parsed text formats back to the same string, a round trip with nothing lost.
            EXPECT_EQ(FormatPanePlacement(read, extra), c.text);
        }
    }
}

// The main window's ten-field value goes under "Position". LoadWindowPlacement reads only
// eleven-field pane values, so "Position" is refused, and so is a name never saved.
TEST(PanePlacement, ValuesGoUnderSettingsAndTenFieldsAreRefused)
{
    SettingsTestRoot root;
    WINDOWPLACEMENT p = {};
    p.showCmd = 1;
    p.rcNormalPosition = Rect(1, 2, 3, 4);
    SaveWindowPlacement(p);
    SavePanePlacement("LabelWndPos", p, 1);
    std::string text;
    GetSettingString(kSettingsSection, "Position", "", &text);
    EXPECT_EQ(text, "0:1:0:0:0:0:1:2:3:4");
    WINDOWPLACEMENT read = {};
    int extra = 0;
    EXPECT_TRUE(LoadWindowPlacement("LabelWndPos", &read, &extra));
    EXPECT_EQ(extra, 1);
    EXPECT_FALSE(LoadWindowPlacement("Position", &read, &extra));
    EXPECT_FALSE(LoadWindowPlacement("ControlerPos", &read, &extra));
}

TEST(PanePlacement, ARectangleOffEveryAreaMovesIntoTheNearest)
{
    // Two monitors side by side; the second spans x 1024..2304 and y 0..1024.
    const std::vector<RECT> monitors = {Rect(0, 0, 1024, 768), Rect(1024, 0, 2304, 1024)};
    struct Case {
        RECT rect;
        BOOL moved;
        RECT expected;
    };
    // A rectangle touching any monitor stays put. One off every monitor is moved against the
    // nearest edge with its size kept: 3000..3200 ends at 2304, so it starts at 2104, and a bottom
    // of 1000 is brought to 768. The 2000-wide one keeps its width, starting at 0.
    const Case cases[] = {
        {Rect(100, 100, 300, 200), FALSE, Rect(100, 100, 300, 200)},     // on the first
        {Rect(1000, 700, 1200, 900), FALSE, Rect(1000, 700, 1200, 900)}, // partly on both
        {Rect(3000, 50, 3200, 150), TRUE, Rect(2104, 50, 2304, 150)},    // right of the second
        {Rect(-500, -400, -300, -300), TRUE, Rect(0, 0, 200, 100)},      // above left of the first
        {Rect(100, 900, 300, 1000), TRUE, Rect(100, 668, 300, 768)},     // below the first
        {Rect(-3000, 0, -1000, 100), TRUE, Rect(0, 0, 2000, 100)},       // wider than the area
    };
    for (const Case& c : cases) {
        RECT rect = c.rect;
        EXPECT_EQ(MoveRectOntoNearestArea(&rect, monitors), c.moved) << c.rect.left << "," << c.rect.top;
        EXPECT_TRUE(Same(rect, c.expected)) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}

TEST(PanePlacement, AHandWrittenRectangleIsMadeFitToShowInTheWorkArea)
{
    // The work area starts at y 30, below whatever takes the top.
    const RECT area = Rect(0, 30, 1024, 768);
    struct Case {
        RECT rect;
        BOOL shown;
        RECT expected;
    };
    // The top is brought to 30 and, where needed, the whole rect moved up: 40,-300..200 keeps its
    // height of 500 and becomes 30..530. A larger rect takes the area's size (1024 x 738) but
    // keeps its left of -100. The full LONG range becomes the area itself. A rect with no width,
    // or inverted, returns FALSE and is left untouched.
    const Case cases[] = {
        {Rect(100, 100, 300, 200), TRUE, Rect(100, 100, 300, 200)},   // as saved
        {Rect(900, 700, 1200, 900), TRUE, Rect(900, 700, 1200, 900)}, // partly off the corner, as saved
        {Rect(-100, 0, 5000, 5000), TRUE, Rect(-100, 30, 924, 768)},  // larger, caption above the area
        {Rect(40, -300, 640, 200), TRUE, Rect(40, 30, 640, 530)},     // caption above the area
        {Rect(40, 800, 640, 900), TRUE, Rect(40, 668, 640, 768)},     // below the area
        {Rect(LONG_MIN, LONG_MIN, LONG_MAX, LONG_MAX), TRUE, Rect(0, 30, 1024, 768)},
        {Rect(100, 100, 100, 300), FALSE, Rect(100, 100, 100, 300)}, // no width
        {Rect(500, 500, 100, 100), FALSE, Rect(500, 500, 100, 100)}, // inverted
        {Rect(LONG_MAX, 0, LONG_MIN, 100), FALSE, Rect(LONG_MAX, 0, LONG_MIN, 100)},
    };
    for (const Case& c : cases) {
        RECT rect = c.rect;
        EXPECT_EQ(FitSavedRectToArea(&rect, area), c.shown) << c.rect.left << "," << c.rect.top;
        EXPECT_TRUE(Same(rect, c.expected)) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}
