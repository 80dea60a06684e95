/*
 * Enables, disables, shows or hides the direct children of a window that lie wholly inside a
 * screen rectangle, places a window at the cursor inside the work area, marks windows hidden only
 * because their owner was minimised, finds the lowest child edge, and resizes a window about its
 * centre. The three rectangle functions each pass their arguments to ForChildrenInRect, which
 * packs them into a ChildScan and hands it through EnumChildWindows to VisitChild.
 * MoveWindowNearCursor does its arithmetic through PlaceWindowNear. NoteOwnerHide and
 * IsShownWithOwner share one window property.
 */
#include "UiUtilities.h"

#include <algorithm>

namespace {

enum class ChildAction { Enable, Show };

// Carries the walk's arguments to VisitChild through the LPARAM; it lives on ForChildrenInRect's
// stack, which outlives the enumeration because EnumChildWindows returns only after the last
// callback.
struct ChildScan {
    HWND parent;
    RECT area;
    bool skipDialogButtons;
    ChildAction action;
    BOOL on;
};

BOOL CALLBACK VisitChild(HWND child, LPARAM lp)
{
    const auto* scan = reinterpret_cast<const ChildScan*>(lp);
    if (GetParent(child) != scan->parent)
        return TRUE; // grandchildren belong to their own parent
    const int id = GetDlgCtrlID(child);
    // Controls with ids from IDOK to IDHELP are skipped only when skipDialogButtons is set, which
    // EnableChildrenInRectAlt clears.
    if (scan->skipDialogButtons && id >= IDOK && id <= IDHELP)
        return TRUE;
    RECT r;
    GetWindowRect(child, &r);
    const POINT corners[] = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
    // One corner outside the area leaves the child as it is, so a control straddling the edge
    // keeps its state. PtInRect excludes the right and bottom edges: an area of 0,0,100,100
    // inflated to -1,-1,101,101 accepts a child whose right edge is 100.
    for (const POINT& corner : corners)
        if (!PtInRect(&scan->area, corner))
            return TRUE;
    if (scan->action == ChildAction::Enable)
        EnableWindow(child, scan->on);
    else
        ShowWindow(child, scan->on ? SW_SHOW : SW_HIDE);
    // Every path returns TRUE, so the enumeration always visits every descendant.
    return TRUE;
}

void ForChildrenInRect(CWnd* window, bool skipDialogButtons, ChildAction action, BOOL on, int left, int top, int right,
                       int bottom)
{
    if (!window || !window->m_hWnd)
        return;
    RECT area = {left, top, right, bottom};
    // An empty rectangle, such as 0,0,0,0, stands for the whole window, so callers can pass zeros
    // to act on all children.
    if (IsRectEmpty(&area))
        window->GetWindowRect(&area);
    // A child flush with the rectangle's edge has its right and bottom corner on the edge.
    InflateRect(&area, 1, 1);
    ChildScan scan = {window->m_hWnd, area, skipDialogButtons, action, on};
    EnumChildWindows(window->m_hWnd, VisitChild, reinterpret_cast<LPARAM>(&scan));
}

} // namespace

void EnableChildrenInRect(CWnd* window, BOOL enable, int left, int top, int right, int bottom)
{
    ForChildrenInRect(window, true, ChildAction::Enable, enable, left, top, right, bottom);
}

void EnableChildrenInRectAlt(CWnd* window, BOOL enable, int left, int top, int right, int bottom)
{
    ForChildrenInRect(window, false, ChildAction::Enable, enable, left, top, right, bottom);
}

void ShowChildrenInRect(CWnd* window, BOOL show, int left, int top, int right, int bottom)
{
    ForChildrenInRect(window, true, ChildAction::Show, show, left, top, right, bottom);
}

POINT PlaceWindowNear(POINT cursor, SIZE window, const RECT& workArea)
{
    POINT p = cursor;
    // The right and bottom limits are applied before the left and top ones, so a window larger
    // than the work area starts at its left or top edge. Example: work area 0 to 1000, cursor x
    // 900, width 300 gives x 700; width 1200 gives -200, then 0.
    if (p.x + window.cx > workArea.right)
        p.x = workArea.right - window.cx;
    if (p.y + window.cy > workArea.bottom)
        p.y = workArea.bottom - window.cy;
    if (p.x < workArea.left)
        p.x = workArea.left;
    if (p.y < workArea.top)
        p.y = workArea.top;
    return p;
}

namespace {
const char kHiddenWithOwner[] = "KvHiddenWithOwner";
} // namespace

void NoteOwnerHide(HWND window, BOOL show, UINT status)
{
    // Only a hide caused by the owner being minimised sets the marker; any show, or a hide for
    // another reason, removes it.
    if (!show && status == SW_PARENTCLOSING)
        ::SetPropA(window, kHiddenWithOwner, reinterpret_cast<HANDLE>(1));
    else
        ::RemovePropA(window, kHiddenWithOwner);
}

BOOL IsShownWithOwner(HWND window)
{
    return ::IsWindowVisible(window) || ::GetPropA(window, kHiddenWithOwner) != nullptr;
}

void MoveWindowNearCursor(CWnd* window)
{
    if (!window || !window->m_hWnd)
        return;
    POINT cursor = {};
    GetCursorPos(&cursor);
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT r;
    window->GetWindowRect(&r);
    const POINT p = PlaceWindowNear(cursor, SIZE{r.right - r.left, r.bottom - r.top}, work);
    // SWP_NOSIZE makes the zero width and height ignored, so only the position changes.
    window->SetWindowPos(nullptr, p.x, p.y, 0, 0, SWP_NOSIZE);
}

LONG LowestChildBottom(HWND parent, bool shownOnly, LONG fallback)
{
    LONG lowest = fallback;
    // Walks only the direct children in z order. The result never falls below fallback: with
    // fallback 500 and child bottoms 300 and 640, it returns 640.
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (shownOnly && !(::GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE))
            continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        lowest = std::max(lowest, r.bottom);
    }
    return lowest;
}

void ResizeAboutMiddle(CWnd* window, int width, int height)
{
    if (!window || !window->m_hWnd)
        return;
    RECT r{}, work{};
    window->GetWindowRect(&r);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Moves the left edge by half the change in width so the centre stays put. Example: a window
    // from 100 to 300 grown to 400 wide gives 100 - 100 = 0, then raised to the work area's left
    // if that is greater. Shrinking gives a negative change and moves the edge right.
    const LONG left = std::max<LONG>(work.left, r.left - (width - (r.right - r.left)) / 2);
    const LONG top = std::max<LONG>(work.top, r.top - (height - (r.bottom - r.top)) / 2);
    window->SetWindowPos(nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}
