/*
 * Draws a skinned frame around a window and runs its caption by hand. One caption image is cut
 * into corner, band and button parts, shared by every helper loaded from the same path, and the
 * part sizes become the frame margins. OnNcCalcSize shrinks the client area by those margins, and
 * OnNcPaint renders the whole frame into a memory DC through Render, which keeps the four bands in
 * two cached bitmaps while the size and the button-face colour stay the same. HitTestCaption lays
 * out the buttons and sizing zones and leaves the element under the pointer in m_currentCode,
 * which OnNcHitTest and the tracking methods read. FilterMessage sends a press, the moves and the
 * release through TrackButton, DragFrame and TrackButtonRelease, which move or size the frame or
 * act on the pressed button.
 */
#include "CaptionFrameHelper.h"

#include "FontSet.h"
#include "MemoryDC.h"
#include "SkinImage.h"
#include "SkinTables.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

struct CaptionFrameHelper::PartSet {
    // One image per part index; an index that kPartSources does not list stays empty, and GetPart
    // gives null for it.
    std::unique_ptr<SkinImage> image[kPartCount];
};

namespace {

struct PartSource {
    int part;
    // Right and bottom are inclusive: the load passes right + 1 and bottom + 1, so part 0, columns
    // 0 to 3 and rows 0 to 23, is cut as a 4 by 24 area.
    int left, top, right, bottom; // inclusive
};

// Where each part lies in the caption image.
const PartSource kPartSources[] = {
    {0, 0, 0, 3, 23},     {1, 57, 0, 60, 23},  {2, 57, 57, 60, 60},  {3, 0, 57, 3, 60},
    {4, 10, 0, 20, 23},   {5, 57, 25, 60, 49}, {6, 10, 57, 20, 60},  {7, 0, 25, 3, 50},
    {8, 70, 21, 97, 33},  {9, 70, 5, 97, 17},  {10, 70, 21, 97, 34}, {11, 70, 37, 97, 50},
    {12, 70, 53, 97, 65}, {13, 1, 64, 28, 76}, {14, 32, 64, 59, 76}, {19, 70, 37, 97, 50},
};

// The border that can be grabbed is at least this thick.
const int kGrab = 4;

// The work area of the primary display; if the query fails the rectangle stays all zero.
RECT WorkArea()
{
    RECT area = {};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// Half-open: a point on the right or bottom edge lies outside.
bool Inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// What HitTestCaption returns for a button under the pointer; Close and Cancel give the same
// answer, and a code not listed gives 0, as the hit test does over nothing.
int ElementAnswer(int code)
{
    switch (code) {
    case kCaptionMaximize:
        return 9;
    case kCaptionMinimize:
        return 8;
    case kCaptionClose:
        return 20;
    case kCaptionCancel:
        return 20;
    case kCaptionHelp:
        return 21;
    case kCaptionRollUpButton:
        return 12;
    case kCaptionLayout1:
        return 13;
    case kCaptionLayout2:
        return 14;
    default:
        return 0;
    }
}

} // namespace

// Margins start from the system caption height and border width, keeping their earlier values if
// the query fails; InitFromPath later replaces them with the part sizes. The maximum size starts
// as the work area's size.
CaptionFrameHelper::CaptionFrameHelper()
{
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        m_topMargin = metrics.iCaptionHeight;
        m_leftMargin = m_rightMargin = m_bottomMargin = metrics.iBorderWidth;
    }
    RECT area = WorkArea();
    m_maxWidth = area.right - area.left;
    m_maxHeight = area.bottom - area.top;
}

CaptionFrameHelper::~CaptionFrameHelper()
{
    // Frees the cached band bitmaps and brushes; the shared part set goes with m_parts once no
    // helper holds it.
    DropFrameCache();
    DropBandBrushes();
}

void CaptionFrameHelper::DropBandBrushes()
{
    for (HBRUSH& brush : m_bandBrushes) {
        if (brush)
            ::DeleteObject(brush);
        // Null marks the slot to be made again by TileBand.
        brush = nullptr;
    }
}

void CaptionFrameHelper::TileBand(CDC* dc, int part, int left, int top, int right, int bottom)
{
    SkinImage* image = GetPart(part);
    if (!image || right <= left || bottom <= top)
        return;
    // Brush slot: top 0, left 1, right 2, and any other band (the bottom) 3.
    int slot = part == kCaptionTop ? 0 : part == kCaptionLeft ? 1 : part == kCaptionRight ? 2 : 3;
    COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // The brushes hold the part flattened onto the old button face, so a changed system colour
    // drops all four.
    if (m_brushFace != face) {
        DropBandBrushes();
        m_brushFace = face;
    }
    if (!m_bandBrushes[slot]) {
        // The face as opaque 0xAARRGGBB, the byte order reversed from COLORREF's 0x00BBGGRR: a
        // face of RGB(240, 230, 220) becomes 0xFFF0E6DC.
        DWORD argb = 0xFF000000u | ((DWORD)GetRValue(face) << 16) | ((DWORD)GetGValue(face) << 8) | GetBValue(face);
        if (HBITMAP bitmap = image->CreateHBitmap(argb)) {
            m_bandBrushes[slot] = ::CreatePatternBrush(bitmap);
            ::DeleteObject(bitmap);
        }
    }
    // No brush could be made, so the image is tiled directly instead, without caching.
    if (!m_bandBrushes[slot]) {
        image->DrawTiled(dc, left, top, right, bottom);
        return;
    }
    // The pattern starts at the band's own top-left corner instead of the DC origin; the old
    // origin is put back after the fill.
    POINT oldOrigin;
    ::SetBrushOrgEx(*dc, left, top, &oldOrigin);
    RECT area = {left, top, right, bottom};
    ::FillRect(*dc, &area, m_bandBrushes[slot]);
    ::SetBrushOrgEx(*dc, oldOrigin.x, oldOrigin.y, nullptr);
}

void CaptionFrameHelper::DropFrameCache()
{
    // The old bitmap goes back into each DC before the DC is deleted, and the bitmap is deleted
    // only after that. With the DCs gone and m_cacheSize zero, Render's check for a kept frame
    // fails until KeepFrameBands runs again.
    for (BandBitmap* kept : {&m_cacheAcross, &m_cacheSides}) {
        if (kept->dc) {
            ::SelectObject(kept->dc, kept->old);
            ::DeleteDC(kept->dc);
        }
        if (kept->bitmap)
            ::DeleteObject(kept->bitmap);
        *kept = BandBitmap();
    }
    m_cacheSize = {};
}

void CaptionFrameHelper::Init(const char* name, DWORD flags)
{
    // The name has no extension and is looked up in the images folder.
    CString path = GetImagesFolder();
    path += name;
    InitFromPath(path, flags);
}

void CaptionFrameHelper::InitFromPath(const char* pathWithoutExtension, DWORD flags)
{
    CString path = pathWithoutExtension;
    m_flags = flags;
    // Images are loaded before the margins, which are read from the part sizes: a missing part
    // gives a margin of zero.
    LoadCaptionImagesFromPath(path);
    m_font = FontSet::Get(0);
    m_topMargin = GetPartSize(kCaptionTop).cy;
    m_bottomMargin = GetPartSize(kCaptionBottom).cy;
    m_leftMargin = GetPartSize(kCaptionLeft).cx;
    m_rightMargin = GetPartSize(kCaptionRight).cx;
}

void CaptionFrameHelper::LoadCaptionImages(const char* name)
{
    CString path = GetImagesFolder();
    path += name;
    // Only the images change: flags and margins keep the values InitFromPath gave them.
    LoadCaptionImagesFromPath(path);
}

void CaptionFrameHelper::LoadCaptionImagesFromPath(const char* pathWithoutExtension)
{
    // The cached bands and brushes were made from the old parts, so they go before the parts
    // change.
    DropFrameCache();
    DropBandBrushes();
    m_parts.reset();
    // Each pane and dialog frame draws the same image: decoded and cut once while any of them
    // lives, instead of once each.
    static std::map<std::string, std::weak_ptr<const PartSet>> shared;
    // Keyed by the path as given. Entries are weak, so a set lives only while some helper holds
    // it, and an expired entry is filled again by the next load of that path.
    std::weak_ptr<const PartSet>& entry = shared[pathWithoutExtension];
    m_parts = entry.lock();
    if (m_parts)
        return;
    SkinImage whole(pathWithoutExtension);
    // A failed load leaves m_parts null: every part is then missing with size zero, and nothing of
    // the skin is drawn.
    if (!whole.IsLoaded())
        return;
    auto parts = std::make_shared<PartSet>();
    for (const PartSource& s : kPartSources)
        parts->image[s.part] = whole.CloneArea(s.left, s.top, s.right + 1, s.bottom + 1);
    m_parts = parts;
    entry = m_parts;
}

SkinImage* CaptionFrameHelper::GetPart(int n) const
{
    // Null with no part set, for an index outside 0 to kPartCount - 1, or for a part that was not
    // cut.
    return m_parts && n >= 0 && n < kPartCount ? m_parts->image[n].get() : nullptr;
}

CSize CaptionFrameHelper::GetPartSize(int n) const
{
    SkinImage* part = GetPart(n);
    return part ? part->GetSize() : CSize(0, 0);
}

void CaptionFrameHelper::GetMargins(POINT* leftTop, POINT* rightBottom) const
{
    if (leftTop)
        *leftTop = {m_leftMargin, m_topMargin};
    if (rightBottom)
        *rightBottom = {m_rightMargin, m_bottomMargin};
}

void CaptionFrameHelper::SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    // A negative maximum means the work area's size at the time of use. A negative minimum still
    // bounds a drag by its magnitude, and in OnNcHitTest it turns the top or left sizing edge into
    // client.
    m_minWidth = minWidth;
    m_minHeight = minHeight;
    m_maxWidth = maxWidth;
    m_maxHeight = maxHeight;
}

void CaptionFrameHelper::GetSizeLimits(SIZE* minimum, SIZE* maximum) const
{
    if (minimum)
        *minimum = {m_minWidth, m_minHeight};
    if (maximum)
        *maximum = {m_maxWidth, m_maxHeight};
}

int CaptionFrameHelper::MaxWidth() const
{
    // Zero is a real limit; only a negative one falls back to the work area, which is read again
    // on each call.
    if (m_maxWidth >= 0)
        return m_maxWidth;
    RECT area = WorkArea();
    return area.right - area.left;
}

int CaptionFrameHelper::MaxHeight() const
{
    if (m_maxHeight >= 0)
        return m_maxHeight;
    RECT area = WorkArea();
    return area.bottom - area.top;
}

void CaptionFrameHelper::AttachClient(CWnd* pane)
{
    m_client = pane;
    if (!pane || !m_frame)
        return;
    RECT r;
    pane->GetWindowRect(&r);
    // The frame is the pane's window size plus the margins: a 200 by 100 pane with left, top,
    // right and bottom margins of 4, 24, 4 and 4 gives a 208 by 128 frame.
    int width = r.right - r.left + m_leftMargin + m_rightMargin;
    int height = r.bottom - r.top + m_topMargin + m_bottomMargin;
    // A frame still hidden is only sized: asked to activate too, it went through an activation
    // that nothing wants before it shows.
    const UINT activation = m_frame->IsWindowVisible() ? 0 : SWP_NOACTIVATE;
    // A hidden frame of that size already (a pane's frame made with its client, attached again
    // as the pane) has nothing to change: under Wine the call still cost a server round trip and
    // a look at the screen.
    RECT frame;
    m_frame->GetWindowRect(&frame);
    // Only a hidden frame is skipped; a visible one is always sized.
    if (activation && frame.right - frame.left == width && frame.bottom - frame.top == height)
        return;
    m_frame->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | activation);
}

// ---- non-client messages --------------------------------------------------------------------

void CaptionFrameHelper::OnNcCalcSize(BOOL calcValid, NCCALCSIZE_PARAMS* params)
{
    if (!params)
        return;
    // The proposed window rectangle becomes the client one by losing a margin on each side.
    RECT& r = params->rgrc[0];
    r.left += m_leftMargin;
    r.top += m_topMargin;
    r.right -= m_rightMargin;
    r.bottom -= m_bottomMargin;
    if (calcValid)
        params->rgrc[1] = params->rgrc[2] = r;
}

BOOL CaptionFrameHelper::OnNcActivate(BOOL active)
{
    // Kept for DrawTitle, which picks the active or inactive caption colour from it; the frame is
    // then repainted at once with no button lit.
    m_active = active;
    OnNcPaint(kCaptionNothing);
    return TRUE;
}

void CaptionFrameHelper::OnNcPaint(int highlight)
{
    if (!m_frame || !m_frame->m_hWnd)
        return;
    RECT wr;
    m_frame->GetWindowRect(&wr);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    CWindowDC window(m_frame->m_hWnd);
    MemoryDC buffer;
    // The buffer covers the whole window, in window coordinates starting at 0, 0.
    CDC* dc = buffer.Create(&window, CRect(0, 0, w, h));
    if (!dc)
        return;
    Render(dc, w, h, highlight);
    if (!m_rolledUp && !m_frame->IsIconic()) {
        // The client area is the pane's: only the four bands are copied.
        window.BitBlt(0, 0, w, m_topMargin, dc, 0, 0, SRCCOPY);
        // The side strips run from below the caption to the window's bottom, under the bottom band
        // too: at 300 by 200 with margins 4, 24, 4 and 4, the left strip is 4 by 176.
        window.BitBlt(0, m_topMargin, m_leftMargin, h - m_topMargin, dc, 0, m_topMargin, SRCCOPY);
        window.BitBlt(w - m_rightMargin, m_topMargin, m_rightMargin, h - m_topMargin, dc, w - m_rightMargin,
                      m_topMargin, SRCCOPY);
        window.BitBlt(0, h - m_bottomMargin, w, m_bottomMargin, dc, 0, h - m_bottomMargin, SRCCOPY);
    } else {
        // Rolled up or minimized, no pane covers the middle, so the whole buffer goes to the
        // window.
        window.BitBlt(0, 0, w, h, dc, 0, 0, SRCCOPY);
    }
}

void CaptionFrameHelper::Render(CDC* dc, int width, int height, int highlight)
{
    // Title and buttons are always drawn fresh on top, since text, activity and highlight change
    // between paints; only the frame pieces beneath them are kept.
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // Without room for a client area the bands meet: such a frame (rolled up) is drawn whole.
    const bool bands = width > m_leftMargin + m_rightMargin && height > m_topMargin + m_bottomMargin;
    // The kept bands hold only while the window's size and the button-face colour are those they
    // were made with.
    const bool kept = m_cacheAcross.dc && m_cacheSize.cx == width && m_cacheSize.cy == height && m_cacheFace == face;
    if (bands && kept) {
        DrawKeptFrame(dc, width, height, face);
    } else {
        dc->FillSolidRect(CRect(0, 0, width, height), face);
        DrawFramePieces(dc, 0, 0, width, height);
        // The client area as every later paint has it: the pieces that reach into it are never
        // shown there, the pane covers it.
        if (bands && KeepFrameBands(dc, width, height, face))
            dc->FillSolidRect(ClientArea(width, height), face);
    }
    DrawTitle(dc, 0, 0, width, height);
    DrawButtons(dc, 0, 0, width, height, highlight);
}

bool CaptionFrameHelper::KeepFrameBands(CDC* dc, int width, int height, COLORREF face)
{
    // Any older cache goes first; the two bitmaps made below replace it.
    DropFrameCache();
    const int inside = height - m_topMargin - m_bottomMargin;
    HDC screen = ::GetDC(nullptr);
    // One bitmap holds the top band above the bottom band, the other the left band beside the
    // right. At 300 by 200 with margins 4, 24, 4 and 4 they are 300 by 28 and 8 by 172. The max
    // with 1 keeps a bitmap from having no width or height when both margins are zero.
    const struct {
        BandBitmap* kept;
        int width, height;
    } bitmaps[] = {
        {&m_cacheAcross, width, std::max(m_topMargin + m_bottomMargin, 1)},
        {&m_cacheSides, std::max(m_leftMargin + m_rightMargin, 1), inside},
    };
    bool made = true;
    for (const auto& b : bitmaps) {
        b.kept->dc = ::CreateCompatibleDC(screen);
        b.kept->bitmap = CreateBufferBitmap(screen, b.width, b.height);
        made = made && b.kept->dc && b.kept->bitmap;
        if (b.kept->dc && b.kept->bitmap)
            b.kept->old = ::SelectObject(b.kept->dc, b.kept->bitmap);
    }
    ::ReleaseDC(nullptr, screen);
    // If any DC or bitmap failed, neither is kept, and Render leaves the client area as drawn.
    if (!made) {
        DropFrameCache();
        return false;
    }
    // The bands are copied from the buffer just drawn, before the title and buttons go onto it.
    for (const BandPlace& band : BandPlaces(width, height))
        ::BitBlt(band.kept->dc, band.keptX, band.keptY, band.width, band.height, *dc, band.x, band.y, SRCCOPY);
    m_cacheSize = {width, height};
    m_cacheFace = face;
    return true;
}

CRect CaptionFrameHelper::ClientArea(int width, int height) const
{
    return CRect(m_leftMargin, m_topMargin, width - m_rightMargin, height - m_bottomMargin);
}

std::array<CaptionFrameHelper::BandPlace, 4> CaptionFrameHelper::BandPlaces(int width, int height)
{
    const int inside = height - m_topMargin - m_bottomMargin;
    // Each entry is a strip of the frame, the cached bitmap that holds it and its place there. The
    // bottom band sits below the top one at y = m_topMargin, and the right band beside the left
    // one at x = m_leftMargin, matching the bitmaps KeepFrameBands makes.
    return {{{0, 0, width, m_topMargin, &m_cacheAcross, 0, 0},
             {0, height - m_bottomMargin, width, m_bottomMargin, &m_cacheAcross, 0, m_topMargin},
             {0, m_topMargin, m_leftMargin, inside, &m_cacheSides, 0, 0},
             {width - m_rightMargin, m_topMargin, m_rightMargin, inside, &m_cacheSides, m_leftMargin, 0}}};
}

void CaptionFrameHelper::DrawKeptFrame(CDC* dc, int width, int height, COLORREF face)
{
    // The kept bitmaps hold only the bands, so the client area is filled with the face, as the
    // full draw leaves it.
    dc->FillSolidRect(ClientArea(width, height), face);
    for (const BandPlace& band : BandPlaces(width, height))
        ::BitBlt(*dc, band.x, band.y, band.width, band.height, band.kept->dc, band.keptX, band.keptY, SRCCOPY);
}

void CaptionFrameHelper::DrawCaption(CDC* dc, int left, int top, int right, int bottom)
{
    // Frame and title at an offset, with no buttons and no cache.
    DrawFramePieces(dc, left, top, right, bottom);
    DrawTitle(dc, left, top, right, bottom);
}

// The title lies clear of the corners, so the pieces can go first and be kept.
void CaptionFrameHelper::DrawFramePieces(CDC* dc, int left, int top, int right, int bottom)
{
    int w = right - left, h = bottom - top;
    CSize p0 = GetPartSize(kCaptionTopLeft), p1 = GetPartSize(kCaptionTopRight);
    CSize p2 = GetPartSize(kCaptionBottomRight), p3 = GetPartSize(kCaptionBottomLeft);
    // The top band starts after the top-left corner's width. The side bands run between the top
    // and bottom margins, and the bottom band between the side margins. The corners are drawn
    // last, over the ends of the bands.
    TileBand(dc, kCaptionTop, left + p0.cx, top, left + w - m_rightMargin, top + m_topMargin);
    TileBand(dc, kCaptionLeft, left, top + m_topMargin, left + m_leftMargin, top + h - m_bottomMargin);
    TileBand(dc, kCaptionRight, left + w - m_rightMargin, top + m_topMargin, left + w, top + h - m_bottomMargin);
    TileBand(dc, kCaptionBottom, left + m_leftMargin, top + h - m_bottomMargin, left + w - m_rightMargin, top + h);
    if (SkinImage* corner = GetPart(kCaptionTopLeft))
        corner->Draw(dc, left, top);
    if (SkinImage* corner = GetPart(kCaptionTopRight))
        corner->Draw(dc, left + w - p1.cx, top);
    if (SkinImage* corner = GetPart(kCaptionBottomRight))
        corner->Draw(dc, left + w - p2.cx, top + h - p2.cy);
    if (SkinImage* corner = GetPart(kCaptionBottomLeft))
        corner->Draw(dc, left, top + h - p3.cy);
}

void CaptionFrameHelper::DrawTitle(CDC* dc, int left, int top, int right, int bottom)
{
    (void)bottom;
    int w = right - left;
    CSize p0 = GetPartSize(kCaptionTopLeft), p1 = GetPartSize(kCaptionTopRight);
    if (m_frame && m_frame->m_hWnd) {
        int length = m_frame->GetWindowTextLength();
        // DrawText may put an ellipsis of up to four characters behind the text it keeps.
        std::vector<char> text((size_t)length + 5, '\0');
        ::GetWindowTextA(m_frame->m_hWnd, text.data(), length + 1);
        // The text box starts one pixel right of the top-left corner and ends at that corner's
        // height; its right edge is pulled left for each reserved button.
        RECT r = {left + p0.cx + 1, top + 2, 0, top + p0.cy};
        // Button images hold two states side by side, so half the width counts. With a 300-pixel
        // frame, a 4-pixel top-right corner and a 28-pixel close image, this is 300 - 4 - 2 = 294,
        // then 294 - (4 + 14) = 276.
        int textRight = w - 4 - p1.cx / 2;
        const struct {
            DWORD flag;
            int part;
        } reserved[] = {
            {kCaptionFlagClose, kCaptionClose},
            {kCaptionFlagCancel, kCaptionCancel},
            {kCaptionFlagHelp, kCaptionHelp},
            {kCaptionFlagRollUp, kCaptionRollUpButton},
        };
        for (const auto& button : reserved)
            if (m_flags & button.flag)
                textRight -= 4 + GetPartSize(button.part).cx / 2;
        r.right = left + textRight;
        if (length > 0 && r.right > r.left) {
            // The font is selected only if it has a GDI handle, and is put back afterwards, as the
            // mode and colour are.
            HGDIOBJ oldFont = m_font && m_font->m_hObject ? dc->SelectObject(*m_font) : nullptr;
            int oldMode = dc->SetBkMode(TRANSPARENT);
            COLORREF oldColor =
                dc->SetTextColor(SkinColorAt(m_active ? kSkinColorCaptionActive : kSkinColorCaptionInactive));
            // DT_MODIFYSTRING lets DrawText write the ellipsis into the buffer, which has room for
            // it past the text.
            dc->DrawText(text.data(), length, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_MODIFYSTRING);
            dc->SetTextColor(oldColor);
            dc->SetBkMode(oldMode);
            if (oldFont)
                dc->SelectObject(oldFont);
        }
    }
}

// Buttons are placed from right to left, starting at the top-right corner's left edge, in the
// order of the list below, so close is rightmost. Each takes half its image width plus a 4-pixel
// gap and is centred in the caption height.
int CaptionFrameHelper::LayoutButtons(int width, ButtonSlot* slots) const
{
    bool iconic = m_frame && m_frame->m_hWnd && m_frame->IsIconic();
    bool zoomed = m_frame && m_frame->m_hWnd && m_frame->IsZoomed();
    struct Candidate {
        DWORD flag;
        int code;
        int part;
        bool shown;
    };
    // A zoomed frame shows the restore image in place of maximize, and a minimized one in place of
    // minimize, keeping the button's code. A minimized frame shows no help, roll-up or layout
    // button, and a rolled-up one no layout button.
    const Candidate candidates[] = {
        {kCaptionFlagClose, kCaptionClose, kCaptionClose, true},
        {kCaptionFlagCancel, kCaptionCancel, kCaptionCancel, true},
        {kCaptionFlagMaximize, kCaptionMaximize, zoomed ? kCaptionRestore : kCaptionMaximize, true},
        {kCaptionFlagMinimize, kCaptionMinimize, iconic ? kCaptionRestore : kCaptionMinimize, true},
        {kCaptionFlagHelp, kCaptionHelp, kCaptionHelp, !iconic},
        {kCaptionFlagRollUp, kCaptionRollUpButton, kCaptionRollUpButton, !iconic},
        {kCaptionFlagLayout1, kCaptionLayout1, kCaptionLayout1, !iconic && !m_rolledUp},
        {kCaptionFlagLayout2, kCaptionLayout2, kCaptionLayout2, !iconic && !m_rolledUp},
    };
    int captionHeight = m_topMargin;
    int x = width - GetPartSize(kCaptionTopRight).cx;
    int count = 0;
    for (const Candidate& c : candidates) {
        if (!c.shown || !(m_flags & c.flag))
            continue;
        CSize size = GetPartSize(c.part);
        // A button whose image is missing takes no slot, so every slot has a part to draw.
        if (size.cx <= 0 || size.cy <= 0)
            continue;
        // With width 300, a 4-pixel corner, a 28 by 14 close image and a 24-pixel caption: x = 296
        // - 18 = 278 and y = (24 - 14 + 1) / 2 = 5, giving the inclusive slot 278, 5 to 291, 18.
        x -= 4 + size.cx / 2;
        int y = (captionHeight - size.cy + 1) / 2;
        // At most eight slots, one per candidate; callers pass arrays of eight.
        slots[count++] = {c.code, c.part, {x, y, x + size.cx / 2 - 1, y + size.cy - 1}};
    }
    return count;
}

void CaptionFrameHelper::DrawButtons(CDC* dc, int left, int top, int right, int bottom, int highlight)
{
    (void)bottom;
    ButtonSlot slots[8];
    int count = LayoutButtons(right - left, slots);
    for (int i = 0; i < count; ++i) {
        const ButtonSlot& s = slots[i];
        SkinImage* image = GetPart(s.part);
        // A lit button is drawn from the right half of its image, and an unlit one from the left.
        int half = image->GetSize().cx / 2;
        image->DrawPart(dc, left + s.rect.left, top + s.rect.top, left + s.rect.right, top + s.rect.bottom,
                        highlight == s.code ? half : 0, 0);
    }
}

// ---- hit tests ------------------------------------------------------------------------------

int CaptionFrameHelper::HitTestCaption(int x, int y)
{
    // Cleared first, so after any return m_currentCode names the element under the point or
    // kCaptionNothing; OnNcHitTest, the press and the release read it.
    m_currentCode = kCaptionNothing;
    if (!m_frame || !m_frame->m_hWnd)
        return 0;
    RECT wr;
    m_frame->GetWindowRect(&wr);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    // The point is taken relative to the window's top-left corner.
    POINT p = {x - wr.left, y - wr.top};

    ButtonSlot slots[8];
    int count = LayoutButtons(w, slots);
    // The last slot is the leftmost button: the strip reaches from it to the top-right corner and
    // is as high as the top band's image.
    RECT area = {count ? slots[count - 1].rect.left : 0, 0, w - GetPartSize(kCaptionTopRight).cx,
                 GetPartSize(kCaptionTop).cy};
    if (count && Inside(area, p)) {
        for (int i = 0; i < count; ++i) {
            RECT r = slots[i].rect;
            // The bottom is set one past the image's last row, since Inside treats the bottom edge
            // as outside.
            r.bottom = r.top + GetPartSize(slots[i].part).cy;
            if (Inside(r, p)) {
                m_currentCode = slots[i].code;
                return ElementAnswer(slots[i].code);
            }
        }
        // Inside the strip but between buttons, nothing is hit.
        return 0;
    }

    // A caption drag answers HTCAPTION while tracking even after the pointer leaves the window,
    // where the bounds test below would give 0.
    if (m_tracking && m_pressHitCode == HTCAPTION)
        return HTCAPTION;
    if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h)
        return 0;

    if (!m_rolledUp) {
        // Each grab width is the margin or kGrab, whichever is larger.
        int gl = std::max(kGrab, m_leftMargin), gr = std::max(kGrab, m_rightMargin);
        int gt = std::max(kGrab, m_topMargin), gb = std::max(kGrab, m_bottomMargin);
        int fromRight = w - 1 - p.x, fromBottom = h - 1 - p.y;
        struct Zone {
            bool hit;
            int code;
            int answer;
        };
        // Corners need both axes sizeable. A corner is hit within both grab widths and within
        // kGrab of one edge: with a left margin of 2 and a top margin of 24, the point 2, 20 is
        // the top-left corner, while 10, 2 is only the top edge.
        bool corners = CanSizeWidth() && CanSizeHeight();
        // The top edge is the caption band: only its outer kGrab pixels size the window.
        const Zone zones[] = {
            {corners && p.x < gl && p.y < gt && (p.x < kGrab || p.y < kGrab), kCaptionTopLeft, HTTOPLEFT},
            {corners && fromRight < gr && p.y < gt && (fromRight < kGrab || p.y < kGrab), kCaptionTopRight, HTTOPRIGHT},
            {corners && fromRight < gr && fromBottom < gb && (fromRight < kGrab || fromBottom < kGrab),
             kCaptionBottomRight, HTBOTTOMRIGHT},
            {corners && p.x < gl && fromBottom < gb && (p.x < kGrab || fromBottom < kGrab), kCaptionBottomLeft,
             HTBOTTOMLEFT},
            {CanSizeHeight() && p.y < kGrab, kCaptionTop, HTTOP},
            {CanSizeHeight() && fromBottom < gb, kCaptionBottom, HTBOTTOM},
            {CanSizeWidth() && p.x < gl, kCaptionLeft, HTLEFT},
            {CanSizeWidth() && fromRight < gr, kCaptionRight, HTRIGHT},
        };
        // The first zone that holds wins, so corners come before edges.
        for (const Zone& z : zones) {
            if (z.hit) {
                m_currentCode = z.code;
                return z.answer;
            }
        }
    }
    // A rolled-up frame skips the zones and lands here. The square at the caption's left end, as
    // wide as the caption is high, is the system menu, and the rest of the caption drags.
    if (p.y < m_topMargin) {
        if (p.x < m_topMargin)
            return HTSYSMENU;
        m_currentCode = kCaptionDragArea;
        return HTCAPTION;
    }
    return HTCLIENT;
}

LRESULT CaptionFrameHelper::OnNcHitTest(int x, int y)
{
    // With no window, everything is caption.
    if (!m_frame || !m_frame->m_hWnd)
        return HTCAPTION;
    HitTestCaption(x, y);
    // Buttons map to standard codes here; any other element falls through to the frame's own tests
    // below, which ignore the zones HitTestCaption found.
    switch (m_currentCode) {
    case kCaptionMaximize:
        return HTMAXBUTTON;
    case kCaptionMinimize:
        return HTMINBUTTON;
    case kCaptionClose:
        return HTCLOSE;
    case kCaptionHelp:
        return 21;
    case kCaptionCancel:
        return 22;
    default:
        break;
    }
    // A minimized frame answers caption everywhere else.
    if (m_frame->IsIconic())
        return HTCAPTION;

    RECT wr;
    m_frame->GetWindowRect(&wr);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    POINT p = {x - wr.left, y - wr.top};
    int cxs = ::GetSystemMetrics(SM_CXSIZEFRAME), cys = ::GetSystemMetrics(SM_CYSIZEFRAME);
    DWORD style = m_frame->GetStyle();
    // With a system menu, a fixed box from 6, 6 to 31, 22 is the menu.
    if ((style & WS_SYSMENU) && p.x >= 6 && p.x < 32 && p.y >= 6 && p.y < 23)
        return HTSYSMENU;
    if ((style & WS_THICKFRAME) && !m_rolledUp) {
        // An axis sizes only when its minimum and maximum differ, and corners need both axes.
        bool width = m_maxWidth != m_minWidth, height = m_maxHeight != m_minHeight;
        if (width && height) {
            int left = std::max(cxs, m_leftMargin), right = std::max(cxs, m_rightMargin);
            int top = std::max(cys, m_topMargin), bottom = std::max(cys, m_bottomMargin);
            if (p.x < left && p.y < top)
                return HTTOPLEFT;
            if (p.x >= w - right && p.y < top)
                return HTTOPRIGHT;
            if (p.x >= w - cxs && p.y >= h - cys)
                return HTBOTTOMRIGHT;
            if (p.x < left && p.y >= h - bottom)
                return HTBOTTOMLEFT;
        }
        if (height) {
            if (p.y < cys)
                return m_minHeight < 0 ? HTCLIENT : HTTOP;
            if (p.y >= h - cys)
                return HTBOTTOM;
        }
        if (width) {
            if (p.x < cxs)
                return m_minWidth < 0 ? HTCLIENT : HTLEFT;
            if (p.x >= w - cxs)
                return HTRIGHT;
        }
    }
    // The rest of the bands moves the frame.
    if (p.y < m_topMargin || p.y >= h - m_bottomMargin || p.x < m_leftMargin || p.x >= w - m_rightMargin)
        return HTCAPTION;
    if (m_client && m_client->m_hWnd && !m_client->IsWindowEnabled())
        return HTCLIENT;
    return HTCAPTION;
}

// ---- tracking -------------------------------------------------------------------------------

void CaptionFrameHelper::SetFocusToClient()
{
    if (!m_client || !m_client->m_hWnd || !m_client->IsWindowEnabled())
        return;
    // Focus already in the pane or one of its children stays where it is, so a press on the frame
    // does not pull it off an inner control.
    HWND focus = ::GetFocus();
    if (focus != m_client->m_hWnd && !::IsChild(m_client->m_hWnd, focus))
        m_client->SetFocus();
}

BOOL CaptionFrameHelper::FilterMessage(const MSG* msg)
{
    if (!msg || !m_frame || !m_frame->m_hWnd || msg->hwnd != m_frame->m_hWnd)
        return FALSE;
    switch (msg->message) {
    case WM_NCLBUTTONDOWN: {
        SetFocusToClient();
        // Signed halves, so points left of or above the primary screen come out negative;
        // non-client messages already carry screen coordinates.
        POINT p = {(short)LOWORD(msg->lParam), (short)HIWORD(msg->lParam)};
        HitTestCaption(p.x, p.y); // the element under this very press
        TrackButton((int)msg->wParam, p.x, p.y);
        // A press on the drag area is tracked but passed on; a press on a button or sizing zone is
        // kept here.
        return m_tracking && m_currentCode != kCaptionDragArea;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        if (!m_tracking)
            return FALSE;
        POINT p = {(short)LOWORD(msg->lParam), (short)HIWORD(msg->lParam)};
        // Under capture, the moves and the release come in client coordinates, and the hit tests
        // want screen ones.
        m_frame->ClientToScreen(&p);
        if (msg->message == WM_MOUSEMOVE) {
            DragFrame(HitTestCaption(p.x, p.y), p.x, p.y);
            return TRUE;
        }
        SetFocusToClient();
        // The release decides: FALSE, for the layout and help buttons, passes the message on.
        return TrackButtonRelease(HitTestCaption(p.x, p.y), p.x, p.y);
    }
    default:
        return FALSE;
    }
}

void CaptionFrameHelper::TrackButton(int hitCode, int x, int y)
{
    // A press on the system menu is left to the system and is not tracked.
    if (hitCode == HTSYSMENU || !m_frame || !m_frame->m_hWnd)
        return;
    // The press point and rectangle stay fixed for the whole drag: DragFrame measures from them,
    // not from the last move.
    m_pressPoint = {x, y};
    m_frame->GetWindowRect(&m_pressRect);
    // Capture keeps the moves and the release coming to the frame while the pointer is outside it.
    m_frame->SetCapture();
    m_pressHitCode = hitCode;
    m_tracking = TRUE;
    // m_currentCode was set for this press by the HitTestCaption call just before.
    m_pressedCode = m_currentCode;
    Repaint(m_pressedCode);
    // Pointer minus window corner: a press at 150, 110 on a window at 100, 100 gives 50, 10, kept
    // while the window moves.
    if (hitCode == HTCAPTION)
        m_dragOffset = {x - m_pressRect.left, y - m_pressRect.top};
}

void CaptionFrameHelper::DragFrame(int hitCode, int x, int y)
{
    if (!m_tracking || !m_frame || !m_frame->m_hWnd)
        return;
    if (m_pressedCode == kCaptionDragArea) {
        // UpdateWindow paints what the move uncovered before the next move comes.
        m_frame->SetWindowPos(nullptr, x - m_dragOffset.x, y - m_dragOffset.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_frame->UpdateWindow();
        return;
    }
    // Codes from the top-left corner to the left edge size the frame.
    if (!m_rolledUp && m_pressedCode >= kCaptionTopLeft && m_pressedCode <= kCaptionLeft) {
        int code = m_pressedCode;
        int dx = x - m_pressPoint.x, dy = y - m_pressPoint.y;
        RECT r = m_pressRect;
        bool left = code == 0 || code == 3 || code == 7, right = code == 1 || code == 2 || code == 5;
        bool top = code == 0 || code == 1 || code == 4, bottom = code == 2 || code == 3 || code == 6;
        if (left)
            r.left += dx;
        if (right)
            r.right += dx;
        if (top)
            r.top += dy;
        if (bottom)
            r.bottom += dy;
        // The width is clamped to the minimum's magnitude and MaxWidth, then kept at least the two
        // margins, and the edge that was not dragged stays. Dragging the left edge of a 100-to-400
        // rectangle by 250 gives 50, raised to a minimum of 120, so left becomes 400 - 120 = 280.
        int width = std::min<int>(std::max<int>(r.right - r.left, std::abs(m_minWidth)), MaxWidth());
        width = std::max(width, m_leftMargin + m_rightMargin);
        int height = std::min<int>(std::max<int>(r.bottom - r.top, std::abs(m_minHeight)), MaxHeight());
        height = std::max(height, m_topMargin + m_bottomMargin);
        if (left)
            r.left = r.right - width;
        else
            r.right = r.left + width;
        if (top)
            r.top = r.bottom - height;
        else
            r.bottom = r.top + height;
        RECT now;
        m_frame->GetWindowRect(&now);
        // No call when the rectangle is unchanged; SWP_NOSENDCHANGING sends no
        // WM_WINDOWPOSCHANGING for this sizing.
        if (!::EqualRect(&now, &r))
            m_frame->SetWindowPos(nullptr, r.left, r.top, width, height,
                                  SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
        return;
    }
    // A button press stays lit only while the pointer is over that same button.
    m_pressHitCode = hitCode;
    Repaint(m_currentCode == m_pressedCode ? m_pressedCode : (int)kCaptionNothing);
}

BOOL CaptionFrameHelper::TrackButtonRelease(int hitCode, int x, int y)
{
    (void)hitCode;
    (void)x;
    (void)y;
    // Capture is released only if the frame still holds it.
    if (::GetCapture() == (m_frame ? m_frame->m_hWnd : nullptr))
        ::ReleaseCapture();
    m_tracking = FALSE;
    if (!m_frame || !m_frame->m_hWnd)
        return TRUE;
    // Only a release over the element that was pressed acts.
    if (m_currentCode == m_pressedCode) {
        switch (m_pressedCode) {
        case kCaptionMaximize:
            m_frame->ShowWindow(m_frame->IsZoomed() ? SW_RESTORE : SW_MAXIMIZE);
            break;
        case kCaptionMinimize:
            m_frame->ShowWindow(m_frame->IsIconic() ? SW_RESTORE : SW_MINIMIZE);
            break;
        case kCaptionClose:
            m_frame->PostMessage(WM_CLOSE);
            break;
        case kCaptionRollUpButton:
            ToggleRollUp();
            break;
        case kCaptionCancel:
            // wParam IDCANCEL, as a cancel button would send.
            m_frame->PostMessage(WM_COMMAND, IDCANCEL);
            break;
        case kCaptionLayout1:
        case kCaptionLayout2:
        case kCaptionHelp:
            Repaint(kCaptionNothing);
            // Layout and help are not handled here: FALSE leaves the release to FilterMessage's
            // caller.
            return FALSE;
        default:
            break;
        }
    }
    Repaint(kCaptionNothing);
    return TRUE;
}

void CaptionFrameHelper::Repaint(int highlight)
{
    // The highlight is the button code DrawButtons lights, or kCaptionNothing for none.
    OnNcPaint(highlight);
}

// ---- rolling up -----------------------------------------------------------------------------

void CaptionFrameHelper::OnNcLButtonDblClk()
{
    // A minimized frame restores; otherwise the frame rolls up or down, which does nothing without
    // the roll-up flag.
    if (m_frame && m_frame->m_hWnd && m_frame->IsIconic())
        m_frame->ShowWindow(SW_RESTORE);
    else
        ToggleRollUp();
}

void CaptionFrameHelper::ToggleRollUp()
{
    if (m_flags & kCaptionFlagRollUp)
        SetRolledUp(!m_rolledUp);
}

void CaptionFrameHelper::SetRolledUp(BOOL rolledUp)
{
    // Normalised so that m_rolledUp only ever holds TRUE or FALSE.
    rolledUp = rolledUp ? TRUE : FALSE;
    if (!m_frame || !m_frame->m_hWnd) {
        // Without a window only the state is stored, and no rectangle is saved.
        m_rolledUp = rolledUp;
        return;
    }
    bool client = m_client && m_client->m_hWnd;
    if (rolledUp) {
        // Rolling up twice would save the caption-high rectangle as the one to come back to.
        if (m_rolledUp)
            return;
        m_frame->GetWindowRect(&m_savedRect);
        m_rolledUp = TRUE; // before sizing: the size limits follow the rolled-up state
        if (client)
            m_client->ShowWindow(SW_HIDE);
        // The width stays, the height becomes the caption's, and the position is unchanged.
        m_frame->SetWindowPos(nullptr, 0, 0, m_savedRect.right - m_savedRect.left, m_topMargin,
                              SWP_NOMOVE | SWP_NOZORDER);
        return;
    }
    if (m_rolledUp) {
        RECT r = m_savedRect;
        // The state may have been set while no window existed, with no rectangle saved, and the
        // current size is kept then.
        if (::IsRectEmpty(&r))
            m_frame->GetWindowRect(&r);
        m_rolledUp = FALSE;
        // Only the size comes back; the frame stays where it was moved while rolled up.
        m_frame->SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    // Also reached when the frame was not rolled up: the pane is shown either way.
    if (client)
        m_client->ShowWindow(SW_SHOW);
}
