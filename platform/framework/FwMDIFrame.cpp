// CMDIFrameWnd, CMDIChildWnd and CMiniFrameWnd.
#include "FwFrame.h"
#include "FwApp.h"
#include "FwDocument.h"
#include "FwView.h"

namespace {
// Command id of the first entry in the MDI client's window list; the client numbers the listed
// windows upward from it, and OnCommand leaves every id at or above it to the client.
const UINT kFirstMDIChildId = 0xFF00;
} // namespace

// ============================================================================================
// CMDIFrameWnd

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_WM_SIZE()
    ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
    ON_COMMAND_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
    ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU menuBar)
{
    // Without a menu bar there is no window-list popup, and the client is made without one.
    if (!menuBar)
        return nullptr;
    // Looks for a top-level item titled "&Window" or "Window", compared without case; item text
    // longer than the buffer is cut short and then fails to match.
    int count = ::GetMenuItemCount(menuBar);
    for (int i = 0; i < count; ++i) {
        char text[64] = "";
        ::GetMenuStringA(menuBar, static_cast<UINT>(i), text, static_cast<int>(sizeof text), MF_BYPOSITION);
        if (lstrcmpiA(text, "&Window") == 0 || lstrcmpiA(text, "Window") == 0)
            return ::GetSubMenu(menuBar, i);
    }
    // Fallback when no item has that title: the next-to-last popup, e.g. position 3 in a five-item
    // bar ending in Help; a bar of fewer than two items gives none.
    return count >= 2 ? ::GetSubMenu(menuBar, count - 2) : nullptr;
}

// Makes the MDI client the frame's document pane, with the pane id the layout looks for; it starts
// at zero size and LayoutClient gives it its place. FALSE when creation fails.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCTA, CCreateContext*)
{
    CLIENTCREATESTRUCT ccs = {};
    ccs.hWindowMenu = GetWindowMenuPopup(m_hMenuDefault);
    ccs.idFirstChild = kFirstMDIChildId;
    m_hWndMDIClient = ::CreateWindowExA(
        WS_EX_CLIENTEDGE, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL, 0, 0,
        0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)), AfxGetInstanceHandle(), &ccs);
    // Without children it needs no scroll bars; the client hides them only at its first idle, and
    // until then every paint of its frame drew them themed (about 80 display-settings checks
    // under Wine, a server round trip each). It shows them again when children need them.
    if (m_hWndMDIClient)
        ::ShowScrollBar(m_hWndMDIClient, SB_BOTH, FALSE);
    return m_hWndMDIClient != nullptr;
}

// The rectangle is what the layout leaves between the bars; before the client exists nothing
// moves.
void CMDIFrameWnd::LayoutClient(const CRect& rect)
{
    if (m_hWndMDIClient)
        AfxMoveWindow(m_hWndMDIClient, rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
}

// A minimized frame keeps the layout it had.
void CMDIFrameWnd::OnSize(UINT type, int, int)
{
    // Not the system's frame procedure: it stretches the document area over the whole client
    // area, under the bars, before the layout puts it in its place (two moves and two paints of
    // it each time; twice as the main window is shown maximized).
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

// Unhandled messages go to the system's MDI frame procedure together with the client, so it can do
// the client's part, such as activating a window picked from the window list.
LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

// The client answers WM_MDIGETACTIVE and writes the maximized state into max. Without a client, or
// when the active window has no permanent CMDIChildWnd object, the result is null and the state
// FALSE.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const
{
    BOOL max = FALSE;
    HWND active = m_hWndMDIClient ? reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0,
                                                                          reinterpret_cast<LPARAM>(&max)))
                                  : nullptr;
    if (maximized)
        *maximized = max;
    CWnd* wnd = CWnd::FromHandlePermanent(active);
    return wnd && wnd->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) ? static_cast<CMDIChildWnd*>(wnd) : nullptr;
}

// Activation goes through the client; a null child or one without a window is ignored.
void CMDIFrameWnd::MDIActivate(CWnd* child)
{
    if (child && child->m_hWnd)
        ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}

// With no active child the frame itself is the active frame.
CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

// The menu is menuAlt when given; otherwise the active child's shared menu, and otherwise the
// frame's default menu.
void CMDIFrameWnd::OnUpdateFrameMenu(HMENU menuAlt)
{
    HMENU menu = menuAlt;
    if (!menu) {
        CMDIChildWnd* child = MDIGetActive();
        menu = child && child->m_hMenuShared ? child->m_hMenuShared : m_hMenuDefault;
    }
    if (!menu || !m_hWndMDIClient)
        return;
    // Shown already, with its window list: setting it again would only redraw the bar. A new
    // document window asks for its menu at each step of its activation.
    if (::GetMenu(m_hWnd) == menu)
        return;
    ::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                   reinterpret_cast<LPARAM>(GetWindowMenuPopup(menu)));
    // WM_MDISETMENU moves the window list into the new menu's Window popup but does not redraw the
    // bar.
    DrawMenuBar();
}

// Does nothing unless the frame has FWS_ADDTOTITLE.
void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    BOOL maximized = FALSE;
    CMDIChildWnd* child = MDIGetActive(&maximized);
    // Only a non-maximized active child's text joins the frame title; an empty text counts as no
    // document.
    if (addToTitle && child && !maximized) {
        CString childTitle;
        child->GetWindowText(childTitle);
        UpdateFrameTitleForDocument(childTitle.IsEmpty() ? nullptr : static_cast<const char*>(childTitle));
    } else {
        // A maximized child's title is shown by the system next to ours.
        UpdateFrameTitleForDocument(nullptr);
    }
}

BOOL CMDIFrameWnd::OnCmdMsg(kvfw::CmdRequest& request)
{
    // The active child (its view, document and itself) comes first.
    if (CMDIChildWnd* child = MDIGetActive())
        if (child->OnCmdMsg(request))
            return TRUE;
    // With no active child, or one that does not handle the request, the frame's own routing
    // follows.
    return CFrameWnd::OnCmdMsg(request);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Entries of the window list belong to the MDI client.
    if (!lParam && LOWORD(wParam) >= kFirstMDIChildId)
        return FALSE;
    return CFrameWnd::OnCommand(wParam, lParam);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg)
{
    // The system's MDI keys (Ctrl+F4, Ctrl+F6) go first, then the frame's table; FALSE lets the
    // message be dispatched as usual.
    if (kvfw::IsAcceleratorKey(msg)) {
        if (m_hWndMDIClient && ::TranslateMDISysAccel(m_hWndMDIClient, msg))
            return TRUE;
        if (m_hAccelTable && kvfw::TranslateFrameAccelerator(m_hWnd, m_hAccelTable, msg))
            return TRUE;
    }
    return FALSE;
}

void CMDIFrameWnd::OnWindowNew()
{
    // Opens a second frame on the active child's document, through its template, with the active
    // child given as the frame to copy from. Without an active child, a document or a template,
    // nothing happens.
    CMDIChildWnd* child = MDIGetActive();
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    CDocTemplate* tpl = doc ? doc->GetDocTemplate() : nullptr;
    if (!tpl)
        return;
    CFrameWnd* frame = tpl->CreateNewFrame(doc, child);
    // The views get their initial update only when the frame was made.
    if (frame)
        tpl->InitialUpdateFrame(frame, doc);
}

void CMDIFrameWnd::OnMDIWindowCmd(UINT id)
{
    // Ids inside the mapped range other than these four do nothing.
    switch (id) {
    case ID_WINDOW_ARRANGE:
        MDIIconArrange();
        break;
    case ID_WINDOW_CASCADE:
        MDICascade();
        break;
    case ID_WINDOW_TILE_HORZ:
        MDITile(MDITILE_HORIZONTAL);
        break;
    case ID_WINDOW_TILE_VERT:
        MDITile(MDITILE_VERTICAL);
        break;
    default:
        break;
    }
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* cmdUI)
{
    // Both the arrange commands and Window New are enabled only while some child is active.
    cmdUI->Enable(MDIGetActive() != nullptr);
}

// ============================================================================================
// CMDIChildWnd

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivateMessage)
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_DESTROY()
    ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

int CMDIChildWnd::OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message)
{
    // A click that the base handler declines to activate with is returned as it is.
    const int result = CFrameWnd::OnMouseActivate(topParent, hitTest, message);
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT)
        return result;
    CMDIFrameWnd* frame = GetMDIFrame();
    // The check keeps an already active child from sending WM_MDIACTIVATE again on every click.
    if (frame && frame->MDIGetActive() != this)
        MDIActivate();
    return result;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    // A child's parent is the MDI client and the client's parent is the frame; anything else gives
    // null.
    HWND client = ::GetParent(m_hWnd);
    CWnd* frame = CWnd::FromHandlePermanent(client ? ::GetParent(client) : nullptr);
    return frame && frame->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(frame) : nullptr;
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    // MDI creation takes no extended style, so Create reapplies this style after the window
    // exists.
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDResource = resourceId;
    // A template in the context supplies its shared menu and accelerators; otherwise both are
    // loaded under the frame's own resource id, and stay null when that resource is absent.
    if (context && context->m_pNewDocTemplate) {
        m_hMenuShared = context->m_pNewDocTemplate->m_hMenuShared;
        m_hAccelTable = context->m_pNewDocTemplate->m_hAccelTable;
    } else {
        m_hMenuShared = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId));
        m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId));
    }
    // The frame gets the default position and size from the client.
    if (!Create(nullptr, "", style, CRect(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0), parent, nullptr, 0, context))
        return FALSE;
    // The small icon is set only if an icon resource with the same id exists.
    HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId));
    if (icon)
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    return TRUE;
}

BOOL CMDIChildWnd::Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                          const char*, DWORD exStyle, CCreateContext* context)
{
    CWnd* owner = parent ? parent : AfxGetMainWnd();
    // Only a CMDIFrameWnd, given or the main window, can hold the child; this failure leaves the
    // object to the caller, with no PostNcDestroy.
    if (!owner || !owner->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
        return FALSE;
    CMDIFrameWnd* frame = static_cast<CMDIFrameWnd*>(owner);
    m_strTitle = title ? title : "";

    CREATESTRUCTA cs = {};
    cs.lpszClass = className;
    cs.lpszName = title;
    cs.style = style | WS_CHILD;
    cs.dwExStyle = exStyle;
    // A left edge of CW_USEDEFAULT makes all four values default, so the client both places and
    // sizes the window.
    bool useDefault = rect.left == CW_USEDEFAULT;
    cs.x = useDefault ? CW_USEDEFAULT : rect.left;
    cs.y = useDefault ? CW_USEDEFAULT : rect.top;
    cs.cx = useDefault ? CW_USEDEFAULT : rect.right - rect.left;
    cs.cy = useDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
    cs.hwndParent = frame->m_hWndMDIClient;
    cs.hInstance = AfxGetInstanceHandle();
    if (!PreCreateWindow(cs)) {
        PostNcDestroy(); // as a window that failed to be created: the object goes
        return FALSE;
    }

    // Created hidden through the MDI client; ActivateFrame shows it once the view is ready.
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = cs.lpszClass;
    mcs.szTitle = cs.lpszName ? cs.lpszName : "";
    mcs.hOwner = cs.hInstance;
    mcs.x = cs.x;
    mcs.y = cs.y;
    mcs.cx = cs.cx;
    mcs.cy = cs.cy;
    // The window is never made visible or maximized straight away; visibility waits for
    // ActivateFrame and maximizing is decided just below.
    mcs.style = cs.style & ~(WS_VISIBLE | WS_MAXIMIZE);
    // Made beside a maximized window, it is made maximized: the client restores the active
    // window to make a window of normal size.
    BOOL activeMaximized = FALSE;
    frame->MDIGetActive(&activeMaximized);
    if (activeMaximized)
        mcs.style |= WS_MAXIMIZE;
    // The pending pointer lets the new window's first messages find this object and its context;
    // m_hiddenUntilActivated makes OnWindowPosChanging drop any show before ActivateFrame.
    m_pPendingContext = context;
    m_hiddenUntilActivated = true;
    SetPendingCreate(this);
    HWND hwnd =
        reinterpret_cast<HWND>(::SendMessageA(frame->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    // If the pointer is still this object, no message of the window ever reached the object.
    bool neverAttached = GetPendingCreate() == this;
    SetPendingCreate(nullptr);
    if (!hwnd) {
        m_hiddenUntilActivated = false;
        // Without a first message the window's end never came to delete the object.
        if (neverAttached)
            PostNcDestroy();
        return FALSE;
    }
    m_pPendingContext = nullptr;
    // The extended style asked for by PreCreateWindow (MDI creation does not take one).
    DWORD ex = GetExStyle();
    // Keeps the current bits other than the client edge and adds the requested ones other than
    // WS_EX_MDICHILD. Example: current MDICHILD|WINDOWEDGE and requested CLIENTEDGE give
    // MDICHILD|WINDOWEDGE|CLIENTEDGE, so only the client edge is added; a requested style without
    // it removes it.
    DWORD wanted = (ex & ~WS_EX_CLIENTEDGE) | (cs.dwExStyle & ~WS_EX_MDICHILD);
    if (wanted != ex)
        ModifyStyleEx(ex & ~wanted, wanted & ~ex, SWP_FRAMECHANGED);
    return TRUE;
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The system's MDI child procedure handles what the framework leaves, such as maximizing and
    // the child's system menu.
    return ::DefMDIChildProcA(m_hWnd, message, wParam, lParam);
}

BOOL CMDIChildWnd::DestroyWindow()
{
    // Without a window there is nothing to destroy.
    if (!m_hWnd)
        return FALSE;
    // An MDI child is destroyed by its client through WM_MDIDESTROY, so the client can update its
    // list and activation; TRUE once the request is sent.
    HWND client = ::GetParent(m_hWnd);
    ::SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
    return TRUE;
}

// Like MDIMaximize and MDIRestore, this asks the parent client, which performs the change.
void CMDIChildWnd::MDIActivate()
{
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIMaximize()
{
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIRestore()
{
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::ActivateFrame(int cmdShow)
{
    // -1 asks for the default: restore a minimized window, otherwise just show it.
    if (cmdShow == -1)
        cmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
    // The flag is cleared before ShowWindow so OnWindowPosChanging lets this show through.
    m_hiddenUntilActivated = false;
    ShowWindow(cmdShow);
    MDIActivate();
    if (CMDIFrameWnd* frame = GetMDIFrame())
        frame->OnUpdateFrameMenu(m_hMenuShared);
}

void CMDIChildWnd::OnWindowPosChanging(WINDOWPOS* pos)
{
    // Until ActivateFrame, attempts to show the window are dropped while other position changes
    // still go through.
    if (m_hiddenUntilActivated)
        pos->flags &= ~SWP_SHOWWINDOW;
    Default();
}

LRESULT CMDIChildWnd::OnMDIActivateMessage(WPARAM deactivated, LPARAM activated)
{
    // The system updates activation first; the menu and the view follow.
    Default();
    CMDIFrameWnd* frame = GetMDIFrame();
    // activated equal to this window means this child gains focus; activated null means no child
    // is left active and the frame's default menu returns; another child leaves the menu to that
    // child's own handler.
    bool activating = reinterpret_cast<HWND>(activated) == m_hWnd;
    if (frame) {
        if (activating)
            frame->OnUpdateFrameMenu(m_hMenuShared);
        else if (!activated)
            frame->OnUpdateFrameMenu(frame->m_hMenuDefault);
    }
    // The view is told with itself as both views, and only when it still has a window.
    if (m_pViewActive && m_pViewActive->m_hWnd) {
        if (activating)
            m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
        else if (reinterpret_cast<HWND>(deactivated) == m_hWnd)
            m_pViewActive->OnActivateView(FALSE, m_pViewActive, m_pViewActive);
    }
    return 0;
}

void CMDIChildWnd::OnDestroy()
{
    CFrameWnd::OnDestroy();
    CMDIFrameWnd* frame = GetMDIFrame();
    if (!frame)
        return;
    // The last child going gives the frame its own menu back.
    for (HWND sibling = ::GetWindow(frame->m_hWndMDIClient, GW_CHILD); sibling;
         sibling = ::GetWindow(sibling, GW_HWNDNEXT)) {
        if (sibling == m_hWnd)
            continue;
        CWnd* wnd = CWnd::FromHandlePermanent(sibling);
        if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
            return;
    }
    frame->OnUpdateFrameMenu(frame->m_hMenuDefault);
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    // The frame's title follows first, then this child's own.
    if (CMDIFrameWnd* frame = GetMDIFrame())
        frame->OnUpdateFrameTitle(addToTitle);
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    CDocument* doc = GetActiveDocument();
    // With a document, its title plus the window number when it has one: a document titled Report
    // in window 2 gives "Report:2"; window 0 adds nothing. Without a document or addToTitle,
    // m_strTitle is used.
    CString text = (addToTitle && doc) ? doc->GetTitle() : m_strTitle;
    if (addToTitle && doc && m_nWindow > 0) {
        CString number;
        number.Format(":%d", m_nWindow);
        text += number;
    }
    if (!AfxSetWindowText(m_hWnd, text))
        return;
    // The client's window list keeps the title a child had when it was listed.
    if (CMDIFrameWnd* frame = GetMDIFrame(); frame && frame->m_hWndMDIClient) {
        ::SendMessageA(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
        ::DrawMenuBar(frame->m_hWnd);
    }
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* msg)
{
    // The child's accelerators are translated for the frame window, so their commands reach the
    // frame, which offers them to the active child first; no frame or no table means no
    // translation.
    CMDIFrameWnd* frame = GetMDIFrame();
    if (kvfw::IsAcceleratorKey(msg) && frame && m_hAccelTable &&
        kvfw::TranslateFrameAccelerator(frame->m_hWnd, m_hAccelTable, msg))
        return TRUE;
    return FALSE;
}

// ============================================================================================
// CMiniFrameWnd

IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMiniFrameWnd, CFrameWnd)
END_MESSAGE_MAP()

BOOL CMiniFrameWnd::Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                           UINT id)
{
    // Same as CreateEx without an extended style.
    return CreateEx(0, className, title, style, rect, parent, id);
}

BOOL CMiniFrameWnd::CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, const RECT& rect,
                             CWnd* parent, UINT id)
{
    m_strTitle = title ? title : "";
    // A top-level mini frame becomes a popup tool window; without a caption style it gets a
    // caption and system menu.
    bool child = (style & WS_CHILD) != 0;
    if (!child) {
        style |= WS_POPUP;
        exStyle |= WS_EX_TOOLWINDOW;
        if (!(style & WS_CAPTION))
            style |= WS_CAPTION | WS_SYSMENU;
    }
    CString text = m_strTitle;
    // A child passes id as its control id; a popup has no menu.
    return CWnd::CreateEx(exStyle, className, text, style, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                          child ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr, nullptr);
}
