/*
 * Base of every mixer strip. It keeps the strip's origin, its list of parts (m_parts) and the
 * indices of the focused, hovered and pressed parts. Mouse and key calls come in from the view in
 * the view's client coordinates. HitTest turns them into a part index, and the call goes on to
 * that part and then to the strip's own hooks (OnPartDown, OnPartUp, OnPartDrag, GetTipId).
 * Drawing copies the strip's skin image clipped to the update area and then calls DrawContent.
 * SetOrigin must run after each layout, because parts hit-test and paint at the offset it gives
 * them.
 */
#include "MixerCtrl.h"

#include "MemoryDC.h"
#include "MixerView.h"
#include "SkinTables.h"

// The document is taken once, at construction; a null view leaves it null.
CMixerCtrl::CMixerCtrl(CMixerView* view, int image)
    : m_view(view), m_document(view ? view->GetDocument() : nullptr), m_image(image)
{
}

CWnd* CMixerCtrl::ViewWindow() const
{
    return m_view;
}

void CMixerCtrl::SetOrigin(POINT origin)
{
    m_origin = origin;
    // Each part keeps the offset, so its ScreenRect and hit test follow the strip when the view
    // scrolls or lays the strips out again.
    for (CElementBase* part : m_parts)
        part->SetOffset(origin.x, origin.y);
}

CSize CMixerCtrl::GetSize()
{
    return GetSkinImageSize(m_image);
}

CRect CMixerCtrl::GetRect()
{
    const CSize size = GetSize();
    return CRect(m_origin.x, m_origin.y, m_origin.x + size.cx, m_origin.y + size.cy);
}

int CMixerCtrl::HitTest(POINT point, int* part)
{
    *part = -1;
    // Parts test in coordinates relative to the strip's origin, not the view's.
    const int x = point.x - m_origin.x;
    const int y = point.y - m_origin.y;
    // The first visible, allowed part in m_parts order that reports a nonzero kind wins; parts
    // listed earlier take precedence where they overlap.
    for (int i = 0; i < int(m_parts.size()); ++i) {
        CElementBase* element = m_parts[size_t(i)];
        if (!element->IsVisible() || !IsPartAllowed(i))
            continue;
        const int kind = element->HitTest(x, y);
        if (kind) {
            *part = i;
            return kind;
        }
    }
    // No part was hit: both the return value and *part are -1.
    return -1;
}

void CMixerCtrl::InvalidatePart(int part)
{
    CElementBase* element = Part(part);
    if (!element || !m_view || !m_view->m_hWnd)
        return;
    CRect r = element->ScreenRect();
    // The 2-pixel margin matches the one DrawFocus adds, so the repaint covers the focus
    // rectangle's edge.
    r.InflateRect(2, 2);
    // The small buttons' focus rectangle stands further out than that: it is drawn and
    // erased only where the part is painted again.
    CRect focus;
    element->GetFocusRect(&focus);
    if (!focus.IsRectEmpty()) {
        focus.InflateRect(2, 2);
        r.UnionRect(r, focus);
    }
    ::InvalidateRect(m_view->m_hWnd, &r, FALSE);
}

// The first visible, enabled part (or the last one when `last` is set); -1 when there is none.
// Focus starts here when it enters a strip.
int CMixerCtrl::EdgePart(bool last) const
{
    const int count = int(m_parts.size());
    for (int n = 0; n < count; ++n) {
        const int i = last ? count - 1 - n : n;
        const CElementBase* element = m_parts[size_t(i)];
        if (element->IsVisible() && element->IsEnabled())
            return i;
    }
    return -1;
}

bool CMixerCtrl::DrawFocus(CDC* dc)
{
    CElementBase* element = Part(m_focused);
    if (!element || !dc)
        return false;
    RECT r;
    element->GetFocusRect(&r);
    if (IsRectEmpty(&r))
        return false;
    // DrawFocusRect inverts the pixels. InvalidatePart repaints exactly this inflated area, which
    // removes the rectangle again.
    InflateRect(&r, 2, 2);
    ::DrawFocusRect(dc->m_hDC, &r);
    return true;
}

void CMixerCtrl::Draw(CDC* dc, const RECT& clip)
{
    const CRect strip = GetRect();
    CRect area;
    if (!IntersectRect(&area, &strip, &clip))
        return;
    // The source offset inside the skin image is the clipped area less the strip's origin. For
    // example, a strip at x=100 with a clip starting at x=130 copies from image column 30 onward.
    DrawSkinImagePart(dc, m_image, area.left, area.top, area.left - strip.left, area.top - strip.top, area.Width(),
                      area.Height());
    DrawContent(dc, clip);
}

void CMixerCtrl::DrawParts(CDC* dc, const RECT& clip)
{
    for (CElementBase* part : m_parts) {
        if (!part->IsVisible())
            continue;
        const CRect r = part->ScreenRect();
        RECT meet;
        if (IntersectRect(&meet, &r, &clip))
            part->Draw(dc);
    }
}

bool CMixerCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    (void)flags;
    // Tab walks the parts one by one and skips those hidden or disabled. Walking past either end
    // gives up the strip's focus and asks the view for the next strip. With 3 parts and part 2
    // focused, Tab tries 3, which is out of range, so focus leaves the strip.
    if (key == VK_TAB) {
        const bool backwards = GetKeyState(VK_SHIFT) < 0;
        const int count = int(m_parts.size());
        int next = m_focused;
        // With no part focused (-1), a forward walk starts at part 0; a backward walk stops at
        // once and hands focus over.
        for (int n = 0; n < count; ++n) {
            next += backwards ? -1 : 1;
            if (next < 0 || next >= count)
                break;
            CElementBase* element = m_parts[size_t(next)];
            if (element->IsVisible() && element->IsEnabled()) {
                InvalidatePart(m_focused);
                m_focused = next;
                InvalidatePart(m_focused);
                return true;
            }
        }
        InvalidatePart(m_focused);
        m_focused = -1;
        if (m_view)
            m_view->FocusNextStrip(backwards);
        return true;
    }
    CElementBase* element = Part(m_focused);
    // Other keys go to the focused part; false when no part has focus.
    return element && element->OnKey(key, repeat);
}

bool CMixerCtrl::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    (void)key, (void)repeat, (void)flags;
    // Key releases are always claimed, whether or not a part uses them.
    return true;
}

void CMixerCtrl::OnMouseMove(UINT flags, int x, int y)
{
    int part = -1;
    m_hitKind = HitTest(POINT{x, y}, &part);
    // The tip changes only when the hovered part changes and no button is held, so dragging a
    // fader across other parts leaves its tip alone.
    if (part != m_hovered && m_view && !(flags & MK_LBUTTON)) {
        CElementBase* element = Part(part);
        m_view->SetPartTip(element ? element->ScreenRect() : CRect(), element ? GetTipId(part) : 0);
    }
    m_hovered = part;
    // A held left button makes every move a drag for the strip, whichever part is under the
    // pointer.
    if (flags & MK_LBUTTON)
        OnPartDrag(flags, x, y);
}

void CMixerCtrl::OnLButtonDown(UINT flags, int x, int y)
{
    int part = -1;
    m_hitKind = HitTest(POINT{x, y}, &part);
    m_hovered = part;
    // A click on another part ends the old part's edit. Focus moves only to a part that is visible
    // and enabled; otherwise no part is focused.
    if (m_hovered != m_focused) {
        if (CElementBase* old = Part(m_focused))
            old->EndEdit();
        InvalidatePart(m_focused);
        CElementBase* element = Part(m_hovered);
        m_focused = element && element->IsVisible() && element->IsEnabled() ? m_hovered : -1;
        InvalidatePart(m_focused);
    }
    m_pressed = m_hovered;
    if (CElementBase* element = Part(m_pressed)) {
        element->OnLButtonDown(flags, x, y);
        // The part handles the press first, then the strip's hook sees it.
        OnPartDown(flags, x, y);
    }
}

void CMixerCtrl::OnLButtonUp(UINT flags, int x, int y)
{
    int part = -1;
    m_hitKind = HitTest(POINT{x, y}, &part);
    m_hovered = part;
    if (CElementBase* element = Part(m_pressed)) {
        element->OnLButtonUp(flags, x, y);
        OnPartUp(flags, x, y);
    }
    // The index is kept before it is cleared, so the repaint draws the part in its released state.
    const int pressed = m_pressed;
    m_pressed = -1;
    InvalidatePart(pressed);
}

void CMixerCtrl::OnLButtonDblClk(UINT flags, int x, int y)
{
    int part = -1;
    HitTest(POINT{x, y}, &part);
    CElementBase* element = Part(part);
    // When m_dblClickNeedsFlags is set, only an enabled part that takes focus gets the double
    // click.
    if (element && (!m_dblClickNeedsFlags || (element->IsEnabled() && element->TakesFocus())))
        element->OnLButtonDblClk(flags, x, y);
}

bool CMixerCtrl::SetCursor(CWnd* window, UINT hitTest, UINT message)
{
    (void)window, (void)hitTest, (void)message;
    return false;
}

bool CMixerCtrl::DrawMeters(CDC* dc, bool active)
{
    (void)dc;
    // The base strip has no meters: it draws nothing and reports itself settled whenever it is
    // inactive.
    m_settled = active ? 0 : 1;
    return m_settled != 0;
}
