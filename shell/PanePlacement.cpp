/*
 * Holds the floating panes' table and the layout rules built on it. It places a pane on first
 * arrangement, finds it a free spot, and restores saved sizes against today's minimums. Placement
 * is written as colon-separated integers: Save formats ten WINDOWPLACEMENT fields and, for a pane,
 * an extra value, and Load parses that back. Saved or moved rectangles are kept on screen by
 * clamping them to monitor work areas, which are collected through EnumDisplayMonitors.
 */
#include "PanePlacement.h"
#include "MainFrameIds.h"
#include "Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// GetPaneInfo indexes this table by the PaneKind value, so rows must stay in the enum's order with
// exactly kPaneKindCount entries. Columns: kind, toggle command, settings value name, arranging
// offset, fixed size, shown when arranged, rolls up, title string.
const PaneInfo kPanes[kPaneKindCount] = {
    {PaneKind::Controller, ID_VIEW_CONTROLLER, "ControlerPos", 50, {0, 0}, true, true, 0},
    {PaneKind::MarkerList, ID_VIEW_MARKER_LIST, "LabelWndPos", 100, {0, 0}, false, true, IDS_MARKER_LIST_TITLE},
    {PaneKind::Selection,
     ID_VIEW_SELECTION_CONTROL,
     "SelectionWndPos",
     150,
     {0, 0},
     true,
     true,
     IDS_SELECTION_CONTROL_TITLE},
    {PaneKind::VideoPreview,
     ID_VIEW_VIDEO_PREVIEW,
     "VideoPreviewPos",
     200,
     {360, 256},
     false,
     true,
     IDS_VIDEO_PREVIEW_TITLE},
    {PaneKind::Analysis, ID_VIEW_FREQUENCY_ANALYSIS, "AnalizeWndPos", 250, {320, 240}, true, false, 0},
    {PaneKind::Mixer, ID_VIEW_MIXER, "MixerCtrlWndPos", 50, {0, 0}, true, true, 0},
    {PaneKind::EffectLauncher, ID_VIEW_EFFECT_LAUNCHER, "EffectWndPos", 50, {0, 0}, true, true, 0},
};

// Writing uses ten fields, and FormatPanePlacement appends ":extra" to make eleven. Reading always
// asks for eleven.
const char kTenFields[] = "%i:%i:%i:%i:%i:%i:%i:%i:%i:%i";
const char kElevenFields[] = "%i:%i:%i:%i:%i:%i:%i:%i:%i:%i:%i";

// Squared distance between two rectangles (0 when they meet).
long long Distance(const RECT& a, const RECT& b)
{
    // Each axis gap is 0 when the spans overlap. For a={0,0,10,10} and b={13,14,20,20}, dx=3 and
    // dy=4, which gives 25.
    long long dx = 0, dy = 0;
    if (a.right <= b.left)
        dx = b.left - a.right;
    else if (b.right <= a.left)
        dx = a.left - b.right;
    if (a.bottom <= b.top)
        dy = b.top - a.bottom;
    else if (b.bottom <= a.top)
        dy = a.top - b.bottom;
    return dx * dx + dy * dy;
}

// Shifts [low, high) into [areaLow, areaHigh); a span longer than the area starts at its low end.
void ShiftInto(LONG& low, LONG& high, LONG areaLow, LONG areaHigh)
{
    // The high end is fitted first, then the low end, so a span longer than the area ends up
    // pinned to areaLow. For 90..130 in 0..100 the shift is -30, giving 60..100. For 0..150 the
    // shift is first -50, then reset to 0, leaving it unmoved.
    LONG shift = 0;
    if (high > areaHigh)
        shift = areaHigh - high;
    if (low + shift < areaLow)
        shift = areaLow - low;
    low += shift;
    high += shift;
}

} // namespace

const PaneInfo& GetPaneInfo(PaneKind kind)
{
    // No range check: kind must be one of the seven enum values.
    return kPanes[static_cast<int>(kind)];
}

const PaneInfo* FindPaneByCommand(int commandId)
{
    // Returns the first row whose command matches.
    for (const PaneInfo& info : kPanes)
        if (info.commandId == commandId)
            return &info;
    return nullptr;
}

RECT ArrangedPaneRect(PaneKind kind, const RECT& mainWindow, SIZE minimumSize)
{
    const PaneInfo& info = GetPaneInfo(kind);
    // A nonzero fixed width selects the fixed size (video preview 360x256, analysis 320x240);
    // every other pane takes the minimum size. With the main window at (100,100), the marker
    // list's top-left is (200,200).
    SIZE size = info.fixedSize.cx ? info.fixedSize : minimumSize;
    RECT rect;
    rect.left = mainWindow.left + info.offset;
    rect.top = mainWindow.top + info.offset;
    rect.right = rect.left + size.cx;
    rect.bottom = rect.top + size.cy;
    return rect;
}

RECT FindFreePaneRect(const RECT& preferred, const RECT& area, const std::vector<RECT>& taken)
{
    const LONG width = preferred.right - preferred.left;
    const LONG height = preferred.bottom - preferred.top;
    // The corners worth trying: where the pane wants to be, the area's edges and every taken
    // rectangle's edges, each left or top edge against each right or bottom one.
    RECT inside = preferred;
    ShiftInto(inside.left, inside.right, area.left, area.right);
    ShiftInto(inside.top, inside.bottom, area.top, area.bottom);
    std::vector<LONG> xs = {preferred.left, inside.left, area.left, area.right - width};
    std::vector<LONG> ys = {preferred.top, inside.top, area.top, area.bottom - height};
    // Each taken rectangle adds two x and two y candidates, so n rectangles give (4+2n)^2 corners.
    // Duplicates are allowed and harmless.
    for (const RECT& t : taken) {
        xs.insert(xs.end(), {t.right, t.left - width});
        ys.insert(ys.end(), {t.bottom, t.top - height});
    }
    std::vector<POINT> corners;
    for (LONG x : xs)
        for (LONG y : ys)
            corners.push_back({x, y});
    // Inside the area, the place meeting the least of what is taken (none: a free place), the
    // nearest to preferred among equals.
    RECT best = preferred;
    // bestCover of -1 marks that no candidate has been accepted yet. If every corner falls outside
    // the area, preferred comes back unchanged.
    long long bestCover = -1, bestDistance = 0;
    for (const POINT& corner : corners) {
        const RECT r = {corner.x, corner.y, corner.x + width, corner.y + height};
        if (r.left < area.left || r.top < area.top || r.right > area.right || r.bottom > area.bottom)
            continue;
        long long cover = 0;
        RECT meet;
        for (const RECT& t : taken)
            if (::IntersectRect(&meet, &r, &t))
                cover += static_cast<long long>(meet.right - meet.left) * (meet.bottom - meet.top);
        const long long dx = corner.x - preferred.left, dy = corner.y - preferred.top;
        const long long distance = dx * dx + dy * dy;
        // Comparisons are strict, so among equals the earliest corner wins. preferred's own corner
        // comes first, so a free preferred that lies inside the area is kept.
        if (bestCover < 0 || cover < bestCover || (cover == bestCover && distance < bestDistance)) {
            best = r;
            bestCover = cover;
            bestDistance = distance;
        }
    }
    return best;
}

RECT RestoredPaneRect(PaneKind kind, const RECT& saved, const RECT& mainWindow, SIZE minimum)
{
    RECT rect = saved;
    const bool narrow = saved.right - saved.left < minimum.cx;
    const bool low = saved.bottom - saved.top < minimum.cy;
    // With a zero-size saved marker list and a minimum of 200x100, the arranged size (the minimum,
    // since its fixed size is 0) is applied.
    if (narrow && low) {
        const RECT arranged = ArrangedPaneRect(kind, mainWindow, minimum);
        rect.right = rect.left + (arranged.right - arranged.left);
        rect.bottom = rect.top + (arranged.bottom - arranged.top);
    } else if (narrow) {
        rect.right = rect.left + minimum.cx;
    } else if (low) {
        rect.bottom = rect.top + minimum.cy;
    }
    return rect;
}

int PaneExtraValue(PaneKind kind, BOOL rolledUp, BOOL layoutFlag)
{
    // Panes that do not roll up, such as the analysis pane, always save 0.
    if (!GetPaneInfo(kind).rollsUp)
        return 0;
    // Bit 0 holds the rolled-up flag. For a rolled-up controller with its layout flag set, the
    // value is 0x11 = 17.
    int extra = rolledUp ? 1 : 0;
    if (kind == PaneKind::Controller)
        extra |= (layoutFlag ? 1 : 0) << 4;
    return extra;
}

void AdjustPanePlacement(WINDOWPLACEMENT* placement, BOOL visible, BOOL rolledUp, int fullHeight)
{
    placement->showCmd = visible ? 1 : 0;
    // A rolled-up pane is saved at full height, so it can come back unrolled. A fullHeight of 0 or
    // less keeps the current bottom.
    if (rolledUp && fullHeight > 0)
        placement->rcNormalPosition.bottom = placement->rcNormalPosition.top + fullHeight;
}

std::string FormatWindowPlacement(const WINDOWPLACEMENT& p)
{
    // Ten ints of at most 11 characters each, plus nine colons and the terminator, need 120 bytes,
    // which fits in 160.
    char text[160];
    std::snprintf(text, sizeof text, kTenFields, static_cast<int>(p.flags), static_cast<int>(p.showCmd),
                  static_cast<int>(p.ptMinPosition.x), static_cast<int>(p.ptMinPosition.y),
                  static_cast<int>(p.ptMaxPosition.x), static_cast<int>(p.ptMaxPosition.y),
                  static_cast<int>(p.rcNormalPosition.left), static_cast<int>(p.rcNormalPosition.top),
                  static_cast<int>(p.rcNormalPosition.right), static_cast<int>(p.rcNormalPosition.bottom));
    return text;
}

std::string FormatPanePlacement(const WINDOWPLACEMENT& placement, int extra)
{
    return FormatWindowPlacement(placement) + ":" + std::to_string(extra);
}

BOOL ParsePanePlacement(const char* text, WINDOWPLACEMENT* placement, int* extra)
{
    // Null or empty text is refused before parsing, which is how a missing setting fails.
    if (!text || !*text)
        return FALSE;
    int v[11] = {};
    // sscanf counts the fields it assigned, so a short or malformed value fails without touching
    // placement. Text after the eleventh field is ignored.
    if (std::sscanf(text, kElevenFields, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                    &v[10]) != 11)
        return FALSE;
    placement->flags = static_cast<UINT>(v[0]);
    placement->showCmd = static_cast<UINT>(v[1]);
    placement->ptMinPosition = {v[2], v[3]};
    placement->ptMaxPosition = {v[4], v[5]};
    placement->rcNormalPosition = {v[6], v[7], v[8], v[9]};
    *extra = v[10];
    return TRUE;
}

void SaveWindowPlacement(const WINDOWPLACEMENT& placement)
{
    SetSettingString(kSettingsSection, "Position", FormatWindowPlacement(placement).c_str());
}

void SavePanePlacement(const char* valueName, const WINDOWPLACEMENT& placement, int extra)
{
    SetSettingString(kSettingsSection, valueName, FormatPanePlacement(placement, extra).c_str());
}

BOOL LoadWindowPlacement(const char* valueName, WINDOWPLACEMENT* placement, int* extra)
{
    // The "" default makes a missing value come back empty, which ParsePanePlacement rejects.
    char text[256] = {};
    GetSettingBuffer(kSettingsSection, valueName, "", text, sizeof text);
    return ParsePanePlacement(text, placement, extra);
}

bool IsPaneBuiltOnFirstShow(PaneKind kind)
{
    if (kind != PaneKind::MarkerList && kind != PaneKind::VideoPreview)
        return false;
    // Without a saved value the pane is arranged with the others at start.
    WINDOWPLACEMENT placement = {};
    int extra = 0;
    // True only when a value was read and its show command is 0. A missing or malformed value
    // gives false.
    return LoadWindowPlacement(GetPaneInfo(kind).valueName, &placement, &extra) && placement.showCmd == 0;
}

BOOL MoveRectOntoNearestArea(RECT* rect, const std::vector<RECT>& areas)
{
    const RECT* nearest = nullptr;
    long long best = 0;
    for (const RECT& area : areas) {
        RECT meet;
        // Any overlap with an area means the rectangle is at least partly visible, so nothing
        // moves.
        if (::IntersectRect(&meet, rect, &area))
            return FALSE;
        long long distance = Distance(*rect, area);
        // Squared gap decides the nearest area, and the first area wins ties. An empty list leaves
        // nearest null, which gives FALSE.
        if (!nearest || distance < best) {
            nearest = &area;
            best = distance;
        }
    }
    if (!nearest)
        return FALSE;
    ShiftInto(rect->left, rect->right, nearest->left, nearest->right);
    ShiftInto(rect->top, rect->bottom, nearest->top, nearest->bottom);
    return TRUE;
}

namespace {
BOOL CALLBACK CollectWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    // A monitor whose info cannot be read is skipped. Returning TRUE lets enumeration continue.
    if (::GetMonitorInfoA(monitor, &info))
        reinterpret_cast<std::vector<RECT>*>(data)->push_back(info.rcWork);
    return TRUE;
}
} // namespace

BOOL MoveRectOntoMonitor(RECT* rect)
{
    std::vector<RECT> areas;
    ::EnumDisplayMonitors(nullptr, nullptr, CollectWorkArea, reinterpret_cast<LPARAM>(&areas));
    return MoveRectOntoNearestArea(rect, areas);
}

BOOL FitSavedRectToArea(RECT* rect, const RECT& area)
{
    // In 64 bits: a hand-written INT_MIN..INT_MAX rectangle must not wrap to a small width.
    const long long width = static_cast<long long>(rect->right) - rect->left;
    const long long height = static_cast<long long>(rect->bottom) - rect->top;
    if (width <= 0 || height <= 0)
        return FALSE;
    // Width and height are capped at the area's size. That keeps area.bottom - h >= area.top,
    // which std::clamp needs.
    const long long w = std::min<long long>(width, area.right - area.left);
    const long long h = std::min<long long>(height, area.bottom - area.top);
    long long left = rect->left, top = rect->top;
    // For area 0..1920 x 0..1080 and rect {-500,1200,300,1500}, top 1200 is at or past the bottom,
    // so it is clamped to 780. Left stays, since -500+800 reaches past 0, giving
    // {-500,780,300,1080}.
    if (top < area.top || top >= area.bottom)
        top = std::clamp<long long>(top, area.top, area.bottom - h);
    // Left is moved only when no part of the width lies inside the area. A partly visible window
    // keeps its x.
    if (left + w <= area.left || left >= area.right)
        left = std::clamp<long long>(left, area.left, area.right - w);
    *rect = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + w), static_cast<LONG>(top + h)};
    return TRUE;
}

BOOL FitSavedRectToMonitor(RECT* rect)
{
    RECT probe = *rect;
    // The probe rejects an empty or inverted rect and brings a huge one into LONG range, so
    // MonitorFromRect can pick a monitor. The probe is then discarded.
    if (!FitSavedRectToArea(&probe, {LONG_MIN / 2, LONG_MIN / 2, LONG_MAX / 2, LONG_MAX / 2}))
        return FALSE;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    // If monitor info cannot be read, the rect is left as saved and still reported usable.
    if (!::GetMonitorInfoA(::MonitorFromRect(&probe, MONITOR_DEFAULTTONEAREST), &monitor))
        return TRUE;
    return FitSavedRectToArea(rect, monitor.rcWork);
}
