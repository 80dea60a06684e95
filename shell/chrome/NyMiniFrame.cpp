/*
 * A floating mini frame that holds one pane and, once InitCaption has run, hands its non-client
 * area to a CaptionFrameHelper it owns. The helper gets the frame at WM_CREATE; after that the
 * calc-size, paint, activate, hit-test and double-click handlers forward to it, and
 * PreTranslateMessage lets it consume mouse messages first. Until m_skinned is set, every handler
 * falls back to the mini frame's default behaviour. Size limits live in the helper;
 * SkinnedMinMaxInfo turns them into track sizes for both WM_GETMINMAXINFO and a shortcut clamp in
 * OnWindowPosChanging. The pane is kept at the client size, and closing only hides the frame.
 */
#include "NyMiniFrame.h"
#include "UiUtilities.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNCREATE(CNyMiniFrame, CMiniFrameWnd)

BEGIN_MESSAGE_MAP(CNyMiniFrame, CMiniFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_NCPAINT()
    ON_WM_NCACTIVATE()
    ON_MESSAGE(WM_FLOATSTATUS, OnFloatStatus)
    ON_WM_NCCALCSIZE()
    ON_WM_NCHITTEST()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_NCLBUTTONUP()
    ON_WM_NCMOUSEMOVE()
    ON_WM_MOUSEMOVE()
    ON_WM_NCLBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_GETMINMAXINFO()
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_SETCURSOR()
    ON_WM_SYSCOMMAND()
    ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CNyMiniFrame::CNyMiniFrame() : m_caption(new CaptionFrameHelper) {}

CNyMiniFrame::~CNyMiniFrame()
{
    delete m_caption;
}

void CNyMiniFrame::SetCaptionFlags(DWORD flags)
{
    m_caption->SetFlags(flags);
}

void CNyMiniFrame::SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    m_caption->SetSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
}

void CNyMiniFrame::GetSizeLimits(SIZE* minimum, SIZE* maximum)
{
    m_caption->GetSizeLimits(minimum, maximum);
}

// Each out pointer may be null; only the non-null ones are filled from the helper's margins.
void CNyMiniFrame::GetBorderSizes(int* left, int* top, int* right, int* bottom)
{
    POINT leftTop, rightBottom;
    m_caption->GetMargins(&leftTop, &rightBottom);
    if (left)
        *left = leftTop.x;
    if (top)
        *top = leftTop.y;
    if (right)
        *right = rightBottom.x;
    if (bottom)
        *bottom = rightBottom.y;
}

void CNyMiniFrame::InitCaption(DWORD flags)
{
    m_skinned = TRUE;
    SetCaptionFlags(flags);
    // Calls to InitCaption before the window exists skip the frame change, and the margins apply
    // at the first WM_NCCALCSIZE.
    m_caption->Init("frame", flags);
    // The margins change with the skin: the client area is computed again at once.
    if (m_hWnd)
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CNyMiniFrame::SetPane(CWnd* pane)
{
    m_pane = pane;
    // The helper sizes the window to the pane's rectangle plus the margins, so the skin should
    // already be initialised for the margins to count.
    m_caption->AttachClient(pane);
}

void CNyMiniFrame::RestorePlacement(WINDOWPLACEMENT* placement)
{
    if (!placement)
        return;
    SIZE minimum, maximum;
    GetSizeLimits(&minimum, &maximum);
    RECT& r = placement->rcNormalPosition;
    // Growth to a positive minimum comes first, and an equal minimum and maximum then fixes the
    // size outright. Example: minimum height 150 and saved height 100 gives a height of 150; a
    // negative minimum, meaning edge sizing is off, is not applied by the first two checks.
    if (minimum.cy > 0 && minimum.cy > r.bottom - r.top)
        r.bottom = r.top + minimum.cy;
    if (minimum.cx > 0 && minimum.cx > r.right - r.left)
        r.right = r.left + minimum.cx;
    if (minimum.cy == maximum.cy)
        r.bottom = r.top + minimum.cy;
    if (minimum.cx == maximum.cx)
        r.right = r.left + minimum.cx;
    // The length field is set before the call, whatever the caller put there.
    placement->length = sizeof *placement;
    SetWindowPlacement(placement);
}

void CNyMiniFrame::ShowPane(WINDOWPLACEMENT* placement, BOOL rolledUp)
{
    RestorePlacement(placement);
    SetRolledUp(rolledUp);
}

int CNyMiniFrame::GetFullHeight() const
{
    RECT saved = m_caption->GetRestoreRect();
    // While rolled up the window shows only its caption, so the full height is the saved
    // rectangle's, unless nothing was saved yet.
    if (IsRolledUp() && !::IsRectEmpty(&saved))
        return saved.bottom - saved.top;
    CRect window;
    GetWindowRect(&window);
    return window.Height();
}

void CNyMiniFrame::ToggleCompact()
{
    m_layout = !m_layout;
    RecalcFrameLayout();
}

BOOL CNyMiniFrame::OnCmdMsg(kvfw::CmdRequest& request)
{
    // The pane's view gets a command before the frame's own handlers.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Only children with permanent CWnd objects are asked, in z-order, and the first that
        // handles the command ends the search.
        if (CWnd* wnd = CWnd::FromHandlePermanent(child))
            if (wnd->OnCmdMsg(request))
                return TRUE;
    }
    return CMiniFrameWnd::OnCmdMsg(request);
}

BOOL CNyMiniFrame::PreTranslateMessage(MSG* msg)
{
    if (m_skinned && m_caption->FilterMessage(msg))
        return TRUE;
    return CMiniFrameWnd::PreTranslateMessage(msg);
}

int CNyMiniFrame::OnCreate(LPCREATESTRUCTA cs)
{
    int result = CMiniFrameWnd::OnCreate(cs);
    // The helper gets the frame only when creation succeeded.
    if (result != -1)
        m_caption->SetFrame(this);
    return result;
}

void CNyMiniFrame::OnClose()
{
    // Closing hides the frame, so the frame and its pane stay alive to be shown again.
    ShowWindow(SW_HIDE);
}

void CNyMiniFrame::OnSize(UINT type, int cx, int cy)
{
    CMiniFrameWnd::OnSize(type, cx, cy);
    // The pane fills the client area from its origin at every size change.
    if (m_pane && m_pane->m_hWnd)
        m_pane->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER);
}

void CNyMiniFrame::OnPaint()
{
    // The pane covers the client area. BeginPaint validates this window alone; ValidateRect on
    // a frame without WS_CLIPCHILDREN would validate the pane's area too and it would never paint.
    CPaintDC paint(m_hWnd);
}

void CNyMiniFrame::OnNcPaint()
{
    if (!m_skinned) {
        Default();
        return;
    }
    // Repainting with the current code keeps a hovered or pressed button highlighted.
    m_caption->OnNcPaint(m_caption->GetCurrentCode());
}

BOOL CNyMiniFrame::OnNcActivate(BOOL active)
{
    if (!m_skinned)
        return CMiniFrameWnd::OnNcActivate(active);
    return m_caption->OnNcActivate(active);
}

LRESULT CNyMiniFrame::OnFloatStatus(WPARAM, LPARAM)
{
    if (!m_skinned)
        return Default();
    // A skinned frame answers 1 without default handling, so its active look comes from the
    // helper's OnNcActivate alone.
    return 1;
}

void CNyMiniFrame::OnNcCalcSize(BOOL calcValid, NCCALCSIZE_PARAMS* params)
{
    if (!m_skinned) {
        Default();
        return;
    }
    m_caption->OnNcCalcSize(calcValid, params);
}

LRESULT CNyMiniFrame::OnNcHitTest(CPoint point)
{
    if (!m_skinned)
        return CMiniFrameWnd::OnNcHitTest(point);
    return m_caption->OnNcHitTest(point.x, point.y);
}

// The caption object does the work of these through PreTranslateMessage.
void CNyMiniFrame::OnNcLButtonDown(UINT hitTest, CPoint point)
{
    if (!m_skinned)
        CMiniFrameWnd::OnNcLButtonDown(hitTest, point);
}

void CNyMiniFrame::OnNcLButtonUp(UINT hitTest, CPoint point)
{
    if (!m_skinned)
        CMiniFrameWnd::OnNcLButtonUp(hitTest, point);
}

void CNyMiniFrame::OnNcMouseMove(UINT hitTest, CPoint point)
{
    if (!m_skinned)
        CMiniFrameWnd::OnNcMouseMove(hitTest, point);
}

void CNyMiniFrame::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_skinned)
        CMiniFrameWnd::OnMouseMove(flags, point);
}

void CNyMiniFrame::OnNcLButtonDblClk(UINT hitTest, CPoint point)
{
    // The helper acts on the double click and the base class still sees it.
    if (m_skinned)
        m_caption->OnNcLButtonDblClk();
    CMiniFrameWnd::OnNcLButtonDblClk(hitTest, point);
}

void CNyMiniFrame::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_skinned) {
        // The helper's current code names the element under the release. Layout and help buttons
        // are the ones whose release the host handles itself.
        int code = m_caption->GetCurrentCode();
        if (code == kCaptionLayout1 || code == kCaptionLayout2)
            ToggleCompact();
        else if (code == kCaptionHelp)
            OnHelpButton();
        UpdateWindow();
    }
    CMiniFrameWnd::OnLButtonUp(flags, point);
}

void CNyMiniFrame::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CMiniFrameWnd::OnGetMinMaxInfo(info);
    if (!m_skinned || !info)
        return;
    SkinnedMinMaxInfo(info);
}

// The system's own clamp asks the display settings about seven times (a server round trip each
// under Wine) before it sends WM_GETMINMAXINFO, whose track sizes the skinned frame then sets
// whole: the same clamp is done here from them.
void CNyMiniFrame::OnWindowPosChanging(WINDOWPOS* pos)
{
    const DWORD style = GetStyle();
    // The shortcut applies only to skinned, sizing moves of windows that have a thick frame or are
    // neither popup nor child. All other moves go to the base class.
    if (!m_skinned || !pos || (pos->flags & SWP_NOSIZE) ||
        !((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)))) {
        CMiniFrameWnd::OnWindowPosChanging(pos);
        return;
    }
    MINMAXINFO info = {};
    SkinnedMinMaxInfo(&info);
    // Taking the larger of the two keeps a maximum below the minimum from shrinking the window
    // under its minimum. Example: minimum 128x128, maximum 400x300, requested 500x100 gives
    // 400x128.
    const LONG maxWidth = std::max(info.ptMaxTrackSize.x, info.ptMinTrackSize.x);
    const LONG maxHeight = std::max(info.ptMaxTrackSize.y, info.ptMinTrackSize.y);
    pos->cx = std::min<int>(pos->cx, maxWidth);
    pos->cy = std::min<int>(pos->cy, maxHeight);
    // A minimized window is only capped, never raised to the minimum.
    if (!(style & WS_MINIMIZE)) {
        pos->cx = std::max<int>(pos->cx, info.ptMinTrackSize.x);
        pos->cy = std::max<int>(pos->cy, info.ptMinTrackSize.y);
    }
}

void CNyMiniFrame::SkinnedMinMaxInfo(MINMAXINFO* info)
{
    SIZE minimum, maximum;
    GetSizeLimits(&minimum, &maximum);
    // A rolled-up frame is held at exactly the top margin's height, both as minimum and maximum.
    if (IsRolledUp()) {
        int top = 0;
        GetBorderSizes(nullptr, &top, nullptr, nullptr);
        minimum.cy = maximum.cy = top;
    }
    RECT reference = {};
    // Negative maxima mean the parent's client area for a child window and the work area
    // otherwise. Example: maximum width -1 with a work area 1920 wide gives 1920.
    if (GetStyle() & WS_CHILD) {
        ::GetClientRect(::GetParent(m_hWnd), &reference);
    } else {
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &reference, 0);
    }
    if (maximum.cx < 0)
        maximum.cx = reference.right - reference.left;
    if (maximum.cy < 0)
        maximum.cy = reference.bottom - reference.top;
    // The sign of a minimum only switches off edge sizing in the helper, so the track minimum uses
    // its magnitude.
    minimum.cx = std::abs(minimum.cx);
    minimum.cy = std::abs(minimum.cy);
    info->ptMaxSize = {maximum.cx, maximum.cy};
    // A maximized window sits at the reference area's top-left corner.
    info->ptMaxPosition = {reference.left, reference.top};
    info->ptMinTrackSize = {minimum.cx, minimum.cy};
    info->ptMaxTrackSize = {maximum.cx, maximum.cy};
}

BOOL CNyMiniFrame::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (!m_skinned)
        return CMiniFrameWnd::OnSetCursor(wnd, hitTest, message);
    // Sizing cursors only for the eight edge and corner codes; the caption, buttons and everything
    // else get the arrow.
    const char* cursor = IDC_ARROW;
    switch (hitTest) {
    case HTLEFT:
    case HTRIGHT:
        cursor = IDC_SIZEWE;
        break;
    case HTTOP:
    case HTBOTTOM:
        cursor = IDC_SIZENS;
        break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        cursor = IDC_SIZENWSE;
        break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        cursor = IDC_SIZENESW;
        break;
    default:
        break;
    }
    ::SetCursor(::LoadCursorA(nullptr, cursor));
    return TRUE;
}

void CNyMiniFrame::OnSysCommand(UINT id, LPARAM lParam)
{
    // Repainting with no highlight before the command runs keeps a button from staying lit through
    // whatever the system command does next.
    if (m_skinned)
        m_caption->OnNcPaint(kCaptionNothing);
    CMiniFrameWnd::OnSysCommand(id, lParam);
}

void CNyMiniFrame::OnShowWindow(BOOL show, UINT status)
{
    CMiniFrameWnd::OnShowWindow(show, status);
    // Forwards every show and hide, with its status, to NoteOwnerHide after the base handling.
    NoteOwnerHide(m_hWnd, show, status);
}
