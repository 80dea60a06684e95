/*
 * Paints the custom scroll bars of a window and the size box where the two bars meet, in window
 * coordinates. PaintBars and CustomScrollBar_PaintTo lead to PaintBarsTo, which draws the
 * horizontal bar, then the vertical bar, then the size box. Each bar is cut into arrow, page and
 * thumb pieces from its geometry and drawn off screen. Its owner can take over drawing through
 * custom-draw notifications. Pressed and hot looks come from the shared g_press and g_hot records.
 */
#include "CustomScrollBarParts.h"

#include "MemoryDC.h"

using namespace csb;

namespace {

// Maps a span along the bar's axis to a rectangle: offsets are horizontal for SB_HORZ and vertical
// otherwise, and the cross extent is the whole of r.
RECT ItemRect(const RECT& r, int bar, int from, int to)
{
    if (bar == SB_HORZ)
        return {r.left + from, r.top, r.left + to, r.bottom};
    return {r.left, r.top + from, r.right, r.top + to};
}

// The window itself gets the reflected notification first. The parent gets WM_NOTIFY only when
// that answer is zero, so a window that draws its own bars stops the parent from seeing them.
// Without a parent the result is 0, which is the default drawing.
LRESULT Notify(HWND hwnd, CustomScrollBarDrawInfo& info)
{
    info.header.hwndFrom = hwnd;
    info.header.idFrom = (UINT_PTR)::GetDlgCtrlID(hwnd);
    info.header.code = kCustomScrollBarDraw;
    LRESULT answer = ::SendMessageA(hwnd, kCustomScrollBarReflectedNotify, info.header.idFrom, (LPARAM)&info);
    if (answer)
        return answer;
    HWND parent = ::GetParent(hwnd);
    return parent ? ::SendMessageA(parent, WM_NOTIFY, info.header.idFrom, (LPARAM)&info) : 0;
}

void FillChecker(HDC dc, const RECT& r)
{
    static const WORD kPattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    // The brush is monochrome, so its two colours are the DC's text and background colours,
    // restored after the fill. The highlight colour gives way to the button face when it matches
    // the window colour and is not white.
    COLORREF fore = ::GetSysColor(COLOR_3DHILIGHT);
    if (fore == ::GetSysColor(COLOR_WINDOW) && fore != RGB(255, 255, 255))
        fore = ::GetSysColor(COLOR_BTNFACE);
    HBITMAP bits = ::CreateBitmap(8, 8, 1, 1, kPattern);
    HBRUSH brush = ::CreatePatternBrush(bits);
    COLORREF oldText = ::SetTextColor(dc, fore);
    COLORREF oldBack = ::SetBkColor(dc, ::GetSysColor(COLOR_SCROLLBAR));
    ::FillRect(dc, &r, brush);
    ::SetTextColor(dc, oldText);
    ::SetBkColor(dc, oldBack);
    ::DeleteObject(brush);
    ::DeleteObject(bits);
}

void DrawDefaultItem(HDC dc, RECT r, int bar, int item, UINT state)
{
    // Empty or inverted rectangles are skipped.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    switch (item) {
    case kScrollItemArrowFirst:
    case kScrollItemArrowLast: {
        UINT kind = bar == SB_HORZ ? (item == kScrollItemArrowFirst ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT)
                                   : (item == kScrollItemArrowFirst ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
        // A pressed arrow is drawn flat and pushed.
        if (state & CDIS_SELECTED)
            kind |= DFCS_PUSHED | DFCS_FLAT;
        if (state & CDIS_DISABLED)
            kind |= DFCS_INACTIVE;
        ::DrawFrameControl(dc, &r, DFC_SCROLL, kind);
        break;
    }
    case kScrollItemPageBefore:
    case kScrollItemPageAfter:
        FillChecker(dc, r);
        break;
    case kScrollItemThumb:
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
        ::DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
        break;
    default:
        break;
    }
}

// Disabled wins over pressed, and pressed over hot. Pressed needs the press to be on this window,
// bar and part with the pointer still on the part.
UINT ItemState(HWND hwnd, const CustomScrollBarInfo& info, int bar, int item)
{
    // Any piece is disabled when both low flag bits are set or the bar cannot scroll; each arrow
    // can also be switched off alone.
    bool disabled = (info.flags & 3) == 3 || !CanScroll(info);
    if (item == kScrollItemArrowFirst && (info.flags & kScrollFlagFirstArrowOff))
        disabled = true;
    if (item == kScrollItemArrowLast && (info.flags & kScrollFlagLastArrowOff))
        disabled = true;
    if (disabled)
        return CDIS_DISABLED;
    if (g_press.hwnd == hwnd && g_press.bar == bar && g_press.part == item && g_press.onPart)
        return CDIS_SELECTED;
    if (g_hot.hwnd == hwnd && g_hot.bar == bar && g_hot.part == item)
        return CDIS_HOT;
    return CDIS_DEFAULT;
}

// Paints one bar off screen and copies it to the window's DC (window coordinates).
void PaintBar(HWND hwnd, CustomScrollBarWindow* rec, int bar, HDC windowDC)
{
    CustomScrollBarInfo* info = Bar(rec, bar);
    if (!info || !info->shown)
        return;
    RECT r = BarRect(hwnd, rec, bar);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    // Drawing goes into a memory bitmap the size of the bar with its origin at the bar's corner,
    // so pieces use local coordinates, and only the final BitBlt places it at r.
    CDC target(windowDC);
    MemoryDC buffer;
    CDC* memory = buffer.Create(&target, CRect(0, 0, w, h));
    if (!memory)
        return;
    HDC dc = memory->m_hDC;
    RECT local = {0, 0, w, h};

    CustomScrollBarDrawInfo draw = {};
    draw.dc = dc;
    draw.rect = local;
    draw.bar = bar;
    draw.drawStage = CDDS_PREPAINT;
    // Per-item notifications are sent only when the prepaint answer is CDRF_SKIPDEFAULT.
    bool custom = Notify(hwnd, draw) == CDRF_SKIPDEFAULT;

    ScrollBarGeometry g = GeometryOf(*info, r, bar, hwnd);
    struct Piece {
        int item;
        int from;
        int to;
    };
    // At most five pieces: both arrows, and either the two page areas and the thumb or, with no
    // thumb, one page area across the whole track.
    Piece pieces[5];
    int count = 0;
    // Example: length 100, arrow 16, thumbStart 40, thumbSize 20 gives arrows 0–16 and 84–100,
    // pages 16–40 and 60–84, thumb 40–60.
    pieces[count++] = {kScrollItemArrowFirst, 0, g.arrow};
    pieces[count++] = {kScrollItemArrowLast, g.length - g.arrow, g.length};
    if (g.thumbSize > 0) {
        pieces[count++] = {kScrollItemPageBefore, g.arrow, g.thumbStart};
        pieces[count++] = {kScrollItemPageAfter, g.thumbStart + g.thumbSize, g.length - g.arrow};
        pieces[count++] = {kScrollItemThumb, g.thumbStart, g.thumbStart + g.thumbSize};
    } else {
        pieces[count++] = {kScrollItemPageBefore, g.arrow, g.length - g.arrow};
    }
    for (int i = 0; i < count; ++i) {
        // A piece of zero length, such as a page area when the thumb touches an arrow, is neither
        // notified nor drawn.
        if (pieces[i].to <= pieces[i].from)
            continue;
        RECT ir = ItemRect(local, bar, pieces[i].from, pieces[i].to);
        UINT state = ItemState(hwnd, *info, bar, pieces[i].item);
        if (custom) {
            draw.drawStage = CDDS_ITEMPREPAINT;
            draw.rect = ir;
            draw.item = pieces[i].item;
            draw.state = state;
            // Skipping default drawing works per item, so the owner may draw some pieces and leave
            // the rest to DrawDefaultItem.
            if (Notify(hwnd, draw) == CDRF_SKIPDEFAULT)
                continue;
        }
        DrawDefaultItem(dc, ir, bar, pieces[i].item, state);
    }
    // The post-paint notification is sent whether or not custom drawing was asked for.
    draw.drawStage = CDDS_POSTPAINT;
    draw.rect = local;
    Notify(hwnd, draw);

    ::BitBlt(windowDC, r.left, r.top, w, h, dc, 0, 0, SRCCOPY);
}

// The size box is drawn straight into dc, unbuffered. It gets one item notification, and
// CDRF_SKIPDEFAULT leaves it wholly to the owner.
void PaintSizeBox(HWND hwnd, CustomScrollBarWindow* rec, HDC dc)
{
    RECT r = BarRect(hwnd, rec, SB_BOTH);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    CustomScrollBarDrawInfo draw = {};
    draw.dc = dc;
    draw.rect = r;
    draw.bar = SB_BOTH;
    draw.item = kScrollItemSizeBox;
    draw.state = CDIS_DEFAULT;
    draw.drawStage = CDDS_ITEMPREPAINT;
    if (Notify(hwnd, draw) == CDRF_SKIPDEFAULT)
        return;
    // A grip only where the window's corner is the parent's client corner.
    HWND parent = ::GetParent(hwnd);
    bool grip = false;
    if (parent) {
        RECT wr, pc;
        ::GetWindowRect(hwnd, &wr);
        ::GetClientRect(parent, &pc);
        ::MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&pc), 2);
        // Both rectangles are in screen coordinates here. Example: window right/bottom 800/600 and
        // parent client right/bottom 800/600 draws a grip, and any other corner gets a plain
        // button-face fill.
        grip = wr.right == pc.right && wr.bottom == pc.bottom;
    }
    if (grip)
        ::DrawFrameControl(dc, &r, DFC_SCROLL, rec->leftScrollBar ? DFCS_SCROLLSIZEGRIPRIGHT : DFCS_SCROLLSIZEGRIP);
    else
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
}

} // namespace

namespace csb {

void PaintBarsTo(HWND hwnd, CustomScrollBarWindow* rec, HDC dc)
{
    PaintBar(hwnd, rec, SB_HORZ, dc);
    PaintBar(hwnd, rec, SB_VERT, dc);
    PaintSizeBox(hwnd, rec, dc);
}

// A window DC is needed because the bars lie in the non-client area. Without a DC nothing is
// painted.
void PaintBars(HWND hwnd, CustomScrollBarWindow* rec)
{
    HDC dc = ::GetWindowDC(hwnd);
    if (!dc)
        return;
    PaintBarsTo(hwnd, rec, dc);
    ::ReleaseDC(hwnd, dc);
}

} // namespace csb

// Windows with no custom scroll bar record are left untouched.
void CustomScrollBar_PaintTo(HWND hwnd, HDC dc)
{
    if (CustomScrollBarWindow* rec = Record(hwnd))
        PaintBarsTo(hwnd, rec, dc);
}
