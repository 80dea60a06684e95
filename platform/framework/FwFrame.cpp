/*
 * CFrameWnd is a frame window that holds control bars and one pane, normally a view. LoadFrame or
 * Create keeps the creation context in m_pPendingContext for OnCreate, which makes the view and
 * lays out the client area; RecalcLayout stacks the visible bars along the edges in list order and
 * gives what is left to the pane. Commands route through the active view, then the frame, then the
 * application, and menus are updated through CCmdUI as they open. Tool tips and status prompts
 * come from the commands' string resources. Modal states and WM_ENABLE disable the frame's owned
 * windows and later enable them again, each keeping its own list of what it disabled.
 */
#include "FwFrame.h"
#include "FwApp.h"
#include "FwControlBar.h"
#include "FwDocument.h"
#include "FwView.h"
#include <algorithm>
#include <dde.h>

namespace {

// Read once at start-up so the message map can name it in ON_REGISTERED_MESSAGE.
const UINT g_heldDDECommandsMessage = CFrameWnd::HeldDDECommandsMessage();

// Menu ids from here up are system commands (SC_...) and the MDI client's window list.
const UINT kFirstSystemCommandId = 0xF000;

const char* FrameClassName()
{
    // COLOR_BTNFACE + 1 is how a system color is given as a class brush; CS_DBLCLKS lets the frame
    // receive double-click messages.
    return AfxRegisterWndClass(CS_DBLCLKS, AfxArrowCursor(),
                               reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
}

void SetFrameIcon(HWND hwnd, UINT resourceId)
{
    // One icon serves both sizes; without one the class's default icon stays.
    HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId));
    if (!icon)
        return;
    ::SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    ::SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

// The profile entry that keeps a bar's visibility: saving and loading must agree on it.
CString BarVisibleEntry(HWND bar)
{
    CString entry;
    // The control id names the entry, so a bar with id 100 gives Bar100.Visible, and two bars with
    // the same id share one entry.
    entry.Format("Bar%u.Visible", static_cast<UINT>(::GetDlgCtrlID(bar)));
    return entry;
}

// Holds the input and the result of one EnumWindows pass.
struct OwnedSearch {
    HWND owner;
    bool withOwner;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectOwned(HWND top, LPARAM lp)
{
    auto* search = reinterpret_cast<OwnedSearch*>(lp);
    // Keeps the owner itself when withOwner is set, plus every window whose owner is exactly
    // owner; windows owned in turn by those are not included.
    if ((search->withOwner && top == search->owner) || ::GetWindow(top, GW_OWNER) == search->owner)
        search->found.push_back(top);
    // TRUE lets the enumeration go on to the end.
    return TRUE;
}

// The top-level windows the owner owns (and the owner itself when asked and top-level), listed
// at once. Walking the z-order one window at a time ends early or skips windows when another
// program's window goes or moves during the walk.
std::vector<HWND> OwnedTopLevelWindows(HWND owner, bool withOwner)
{
    OwnedSearch search = {owner, withOwner, {}};
    ::EnumWindows(&CollectOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

// ============================================================================================
// CFrameWnd

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_QUERYENDSESSION()
    ON_WM_ENDSESSION()
    ON_WM_DESTROY()
    ON_WM_NCDESTROY()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_ENABLE()
    ON_WM_INITMENUPOPUP()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateMessage)
    ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_EXT, ID_INDICATOR_KANA, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_COMMAND_EX_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_WM_MENUSELECT()
    ON_MESSAGE(WM_DDE_INITIATE, OnDDEInitiate)
    ON_MESSAGE(WM_DDE_EXECUTE, OnDDEExecute)
    ON_MESSAGE(WM_DDE_TERMINATE, OnDDETerminate)
    ON_REGISTERED_MESSAGE(g_heldDDECommandsMessage, OnRunHeldDDECommands)
END_MESSAGE_MAP()

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = FrameClassName();
    // FALSE when the default class could not be registered, which stops the window from being
    // created.
    return cs.lpszClass != nullptr;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDResource = resourceId;
    CString strings;
    strings.LoadString(resourceId);
    // The first part of the resource string, before any newline, is the title: Editor\nDoc gives
    // Editor.
    int end = strings.Find('\n');
    m_strTitle = end < 0 ? strings : strings.Left(end);
    HINSTANCE instance = AfxGetResourceHandle();
    // The menu, the accelerators and the icon share the resource id; a missing one loads as null.
    m_hMenuDefault = ::LoadMenuA(instance, MAKEINTRESOURCEA(resourceId));
    m_hAccelTable = ::LoadAcceleratorsA(instance, MAKEINTRESOURCEA(resourceId));
    CString title = m_strTitle;
    // CreateEx has no room for the context, so OnCreate reads it from here; it is cleared once
    // creation has returned.
    m_pPendingContext = context;
    BOOL ok = CWnd::CreateEx(0, nullptr, title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             parent ? parent->m_hWnd : nullptr, m_hMenuDefault, nullptr);
    if (!ok)
        return FALSE; // the window's end has already deleted this object, when it existed
    m_pPendingContext = nullptr;
    SetFrameIcon(m_hWnd, resourceId);
    return TRUE;
}

BOOL CFrameWnd::Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                       const char* menuName, DWORD exStyle, CCreateContext* context)
{
    m_strTitle = title ? title : "";
    HMENU menu = menuName ? ::LoadMenuA(AfxGetResourceHandle(), menuName) : nullptr;
    m_hMenuDefault = menu;
    m_pPendingContext = context;
    // A left of CW_USEDEFAULT lets the system choose both the place and the size.
    bool useDefault = rect.left == CW_USEDEFAULT;
    CString text = m_strTitle;
    BOOL ok = CWnd::CreateEx(exStyle, className, text, style, useDefault ? CW_USEDEFAULT : rect.left,
                             useDefault ? CW_USEDEFAULT : rect.top, useDefault ? CW_USEDEFAULT : rect.right - rect.left,
                             useDefault ? CW_USEDEFAULT : rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                             menu, nullptr);
    if (!ok)
        return FALSE;
    m_pPendingContext = nullptr;
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCTA cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // Returning -1 from OnCreate makes the system fail the creation.
    if (!OnCreateClient(cs, m_pPendingContext))
        return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCTA, CCreateContext* context)
{
    // With no view class, no pane is made and creation still succeeds.
    if (context && context->m_pNewViewClass)
        return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    CObject* object = context->m_pNewViewClass->CreateObject();
    if (!object)
        return nullptr;
    CWnd* view = static_cast<CWnd*>(object);
    // The view starts at zero size and gets its place when the frame lays out.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id, context))
        return nullptr;
    return view;
}

void CFrameWnd::PostNcDestroy()
{
    // The object dies with its window, so frames must be made with new.
    delete this;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pViewActive;
    // Setting the same view again sends no notices.
    if (view == old)
        return;
    m_pViewActive = view;
    if (!notify)
        return;
    // The old view hears of its deactivation before the new one hears of its activation.
    if (old && old->m_hWnd)
        old->OnActivateView(FALSE, view, old);
    if (view && view->m_hWnd)
        view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    // -1 shows a hidden frame, restores a minimized one, and otherwise leaves the frame's state
    // alone.
    if (cmdShow == -1)
        cmdShow = !IsWindowVisible() ? SW_SHOW : (IsIconic() ? SW_RESTORE : -1);
    if (cmdShow != -1)
        ShowWindow(cmdShow);
    // Child frames are not raised.
    if (!(GetStyle() & WS_CHILD))
        BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible)
{
    if (!m_pViewActive) {
        // With no active view, the pane with AFX_IDW_PANE_FIRST becomes the active view, if it is
        // a view, without any notices.
        CWnd* pane = CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST));
        if (pane && pane->IsKindOf(RUNTIME_CLASS(CView)))
            SetActiveView(static_cast<CView*>(pane), FALSE);
    }
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    if (makeVisible) {
        ActivateFrame();
        // The view is told it became active, with itself given as both the new and the old view.
        if (m_pViewActive)
            m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
    }
    // Window numbers are settled before the title uses them.
    if (doc)
        doc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    // Bars take the edges in list order, each earlier bar spanning the full remaining width or
    // height. A 600x400 client with a 30-high top bar and then a 20-high bottom bar puts them at y
    // 0 and y 380, and leaves the pane 0,30 to 600,380.
    for (CControlBar* bar : m_controlBars) {
        if (!bar->IsVisible())
            continue;
        DWORD align = bar->GetBarStyle() & CBRS_ALIGN_ANY;
        if (align & CBRS_ALIGN_TOP) {
            int h = bar->CalcFixedLayout(TRUE, TRUE).cy;
            bar->MoveWindow(client.left, client.top, client.Width(), h);
            client.top += h;
        } else if (align & CBRS_ALIGN_BOTTOM) {
            int h = bar->CalcFixedLayout(TRUE, TRUE).cy;
            bar->MoveWindow(client.left, client.bottom - h, client.Width(), h);
            client.bottom -= h;
        } else if (align & CBRS_ALIGN_LEFT) {
            int w = bar->CalcFixedLayout(TRUE, FALSE).cx;
            bar->MoveWindow(client.left, client.top, w, client.Height());
            client.left += w;
        } else if (align & CBRS_ALIGN_RIGHT) {
            int w = bar->CalcFixedLayout(TRUE, FALSE).cx;
            bar->MoveWindow(client.right - w, client.top, w, client.Height());
            client.right -= w;
        }
    }
    // Bars that need more room than the client has could turn the rectangle inside out, so it is
    // clamped to zero size.
    if (client.bottom < client.top)
        client.bottom = client.top;
    if (client.right < client.left)
        client.right = client.left;
    LayoutClient(client);
}

void CFrameWnd::LayoutClient(const CRect& rect)
{
    // Only the child with id AFX_IDW_PANE_FIRST is placed; with no pane there is nothing to do.
    HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
    if (!pane)
        return;
    // The pane's object turns the space it gets into its window rectangle (its borders).
    CRect place = rect;
    if (CWnd* wnd = CWnd::FromHandlePermanent(pane))
        wnd->CalcWindowRect(&place, 0);
    AfxMoveWindow(pane, place.left, place.top, place.Width(), place.Height(), TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    // Without FWS_ADDTOTITLE the caption is never changed here.
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    CDocument* doc = GetActiveDocument();
    UpdateFrameTitleForDocument(addToTitle && doc ? static_cast<const char*>(doc->GetTitle()) : nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(const char* docName)
{
    CString text;
    CString name;
    // Document a.txt in window 2 under the title Editor gives Editor - a.txt:2, or a.txt:2 -
    // Editor with FWS_PREFIXTITLE; with no document name the caption is the frame's title alone.
    if (docName && *docName) {
        name = docName;
        if (m_nWindow > 0) {
            CString number;
            number.Format(":%d", m_nWindow);
            name += number;
        }
    }
    if (GetStyle() & FWS_PREFIXTITLE) {
        text = name.IsEmpty() ? m_strTitle : (m_strTitle.IsEmpty() ? name : name + " - " + m_strTitle);
    } else {
        text = name.IsEmpty() ? m_strTitle : (m_strTitle.IsEmpty() ? name : m_strTitle + " - " + name);
    }
    // Only a change is applied: the system may decorate the caption (a maximized MDI child's
    // title), and setting ours again at every idle pass would undo that.
    if (text == m_strTitleShown)
        return;
    m_strTitleShown = text;
    AfxSetWindowText(m_hWnd, text);
}

void CFrameWnd::OnUpdateFrameMenu(HMENU menuAlt)
{
    // Child frames have no menu bar.
    if (GetStyle() & WS_CHILD)
        return;
    HMENU menu = menuAlt ? menuAlt : m_hMenuDefault;
    // The menu is set only when it differs, so the bar is not redrawn for nothing.
    if (menu && GetMenu() != menu) {
        SetMenu(menu);
        DrawMenuBar();
    }
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const
{
    // The first bar with that id wins.
    for (CControlBar* bar : m_controlBars)
        if (static_cast<UINT>(bar->GetDlgCtrlID()) == id)
            return bar;
    return nullptr;
}

void CFrameWnd::AddControlBar(CControlBar* bar)
{
    // Each bar is listed once, and the list's order is the layout order.
    if (std::find(m_controlBars.begin(), m_controlBars.end(), bar) == m_controlBars.end())
        m_controlBars.push_back(bar);
}

void CFrameWnd::RemoveControlBar(CControlBar* bar)
{
    auto at = std::find(m_controlBars.begin(), m_controlBars.end(), bar);
    if (at != m_controlBars.end())
        m_controlBars.erase(at);
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL)
{
    if (!bar || !bar->m_hWnd)
        return;
    // SW_SHOWNOACTIVATE shows the bar without taking activation away from where it is.
    bar->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    RecalcLayout();
    // The moved document area is drawn again whole: the system copies its old pixels, and what
    // it copies from under a bar (a caption, a stale status text) stays until something repaints.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void CFrameWnd::SaveBarState(const char* section) const
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (CControlBar* bar : m_controlBars) {
        HWND child = bar->m_hWnd;
        // Every bar in the list is written, 1 when visible and 0 when hidden.
        app->WriteProfileInt(section, BarVisibleEntry(child), ::IsWindowVisible(child) ? 1 : 0);
    }
}

void CFrameWnd::LoadBarState(const char* section)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (CControlBar* bar : m_controlBars) {
        HWND child = bar->m_hWnd;
        // -1 means no entry was saved, so that bar keeps its current state.
        int visible = static_cast<int>(app->GetProfileInt(section, BarVisibleEntry(child), -1));
        if (visible != -1)
            ::ShowWindow(child, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
    }
    RecalcLayout();
}

void CFrameWnd::SetMessageText(const char* text)
{
    // Prompts go to pane 0 of the status bar with id AFX_IDW_STATUS_BAR; without such a bar they
    // are dropped.
    CControlBar* bar = GetControlBar(AFX_IDW_STATUS_BAR);
    if (bar && bar->IsKindOf(RUNTIME_CLASS(CStatusBar)))
        static_cast<CStatusBar*>(bar)->SetPaneText(0, text);
}

void CFrameWnd::SetMessageText(UINT stringId)
{
    CString text;
    text.LoadString(stringId);
    SetMessageText(text);
}

void CFrameWnd::BeginModalState()
{
    // Calls nest: only the first Begin disables and only the last matching End enables, so Begin,
    // Begin, End leaves the windows disabled.
    if (m_modalCount++ > 0)
        return;
    m_disabledByModal.clear();
    // This frame and the enabled top-level windows it owns (its floating panes).
    for (HWND top : OwnedTopLevelWindows(m_hWnd, true)) {
        // Only windows that were enabled are listed, so a window that was already disabled stays
        // disabled at End.
        if (::IsWindowEnabled(top)) {
            m_disabledByModal.push_back(top);
            ::EnableWindow(top, FALSE);
        }
    }
}

void CFrameWnd::EndModalState()
{
    // An End with no Begin still open is ignored.
    if (m_modalCount == 0 || --m_modalCount > 0)
        return;
    // A window closed in the meantime is skipped.
    for (HWND hwnd : m_disabledByModal)
        if (::IsWindow(hwnd))
            ::EnableWindow(hwnd, TRUE);
    m_disabledByModal.clear();
}

void CFrameWnd::OnEnable(BOOL enable)
{
    CWnd::OnEnable(enable);
    // Child frames have no owned windows to follow.
    if (GetStyle() & WS_CHILD)
        return;
    if (!enable) {
        // Our own modal state has done this already.
        if (m_modalCount > 0 || !m_disabledWithFrame.empty())
            return;
        // Only frames: the modal window that disabled us is owned by us too and must stay usable.
        for (HWND top : OwnedTopLevelWindows(m_hWnd, false)) {
            if (!::IsWindowEnabled(top))
                continue;
            CWnd* wnd = CWnd::FromHandlePermanent(top);
            if (!wnd || !wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
                continue;
            // Listed so that enabling the frame later enables only these.
            m_disabledWithFrame.push_back(top);
            ::EnableWindow(top, FALSE);
        }
        return;
    }
    std::vector<HWND> disabled;
    // The list is emptied before enabling, so the next disable starts a fresh one.
    disabled.swap(m_disabledWithFrame);
    for (HWND hwnd : disabled)
        if (::IsWindow(hwnd))
            ::EnableWindow(hwnd, TRUE);
    // Run once the dialog that ended has gone.
    if (!m_heldDDECommands.empty())
        PostMessage(HeldDDECommandsMessage());
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    // Hidden frames skip the idle title update.
    if (IsWindowVisible())
        OnUpdateFrameTitle(TRUE);
}

LRESULT CFrameWnd::OnIdleUpdateMessage(WPARAM, LPARAM)
{
    OnIdleUpdateCmdUI();
    return 0;
}

BOOL CFrameWnd::OnCmdMsg(kvfw::CmdRequest& request)
{
    // The active view gets the first try, then the frame's own map.
    if (CView* view = GetActiveView())
        if (view->OnCmdMsg(request))
            return TRUE;
    if (CWnd::OnCmdMsg(request))
        return TRUE;
    // A child frame leaves the application to the frame that holds it.
    if (!IsChildFrame())
        if (CWinApp* app = AfxGetApp())
            if (app->OnCmdMsg(request))
                return TRUE;
    return FALSE;
}

bool kvfw::IsAcceleratorKey(const MSG* msg)
{
    // Only keyboard messages can be accelerators.
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return false;
    char name[16] = "";
    // Outside an edit control every key is tried; the class name is compared without regard to
    // case.
    if (!msg->hwnd || !::GetClassNameA(msg->hwnd, name, sizeof name) || lstrcmpiA(name, "Edit") != 0)
        return true;
    // In an edit control only function keys (not their WM_CHAR) and keys with Ctrl or Alt down go
    // to the table, so typing stays with the control: Ctrl+S is tried, a plain S is not. A
    // negative GetKeyState means the key is down.
    const bool function = msg->message != WM_CHAR && msg->wParam >= VK_F1 && msg->wParam <= VK_F24;
    return function || ::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0;
}

BOOL kvfw::TranslateFrameAccelerator(HWND frame, HACCEL table, MSG* msg)
{
    if (!::TranslateAcceleratorA(frame, table, msg))
        return FALSE;
    // The default window procedure opens the menu bar when Alt goes up unless it saw another
    // key while Alt was down; the translated key never reaches it, so it is shown the key.
    if (msg->message == WM_SYSKEYDOWN && (HIWORD(msg->lParam) & KF_ALTDOWN) && msg->wParam != VK_MENU &&
        msg->wParam != VK_F4)
        ::DefWindowProcA(frame, WM_SYSKEYDOWN, msg->wParam, msg->lParam);
    return TRUE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    // Accelerators are tried only for keys that pass IsAcceleratorKey, and only when the frame has
    // a table.
    if (kvfw::IsAcceleratorKey(msg) && m_hAccelTable && kvfw::TranslateFrameAccelerator(m_hWnd, m_hAccelTable, msg))
        return TRUE;
    return FALSE;
}

BOOL CFrameWnd::OnQueryEndSession()
{
    CWinApp* app = AfxGetApp();
    // Only the main frame speaks for the application; other frames never block the end of the
    // session.
    if (app && app->m_pMainWnd == this)
        return app->SaveAllModified();
    return TRUE;
}

void CFrameWnd::OnEndSession(BOOL ending)
{
    if (!ending)
        return;
    CWinApp* app = AfxGetApp();
    // The process ends after this message without a WM_CLOSE: the documents close here (their
    // save prompts ran at WM_QUERYENDSESSION).
    if (app && app->m_pMainWnd == this)
        app->CloseAllDocuments(TRUE);
}

void CFrameWnd::OnClose()
{
    CWinApp* app = AfxGetApp();
    // The main frame saves everything first, and a cancel at that point keeps everything open.
    if (app && app->m_pMainWnd == this) {
        if (!app->SaveAllModified())
            return;
        app->CloseAllDocuments(FALSE);
        DestroyWindow();
        return;
    }
    CDocument* doc = GetActiveDocument();
    if (doc) {
        // CanCloseFrame may ask to save, and a cancel keeps the frame.
        if (!doc->CanCloseFrame(this))
            return;
        // The last frame of a document closes the document, which destroys this frame.
        bool otherFrame = false;
        for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
            CFrameWnd* frame = doc->GetNextView(pos)->GetParentFrame();
            if (frame && frame != this)
                otherFrame = true;
        }
        if (!otherFrame) {
            // OnCloseDocument destroys this frame, which deletes the object, so nothing may run
            // after it.
            doc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    // The active view is destroyed along with the frame, so the pointer is dropped first.
    m_pViewActive = nullptr;
    // A window destroys the menu it shows: let that be its own, never a template's shared one.
    if (!(GetStyle() & WS_CHILD) && m_hMenuDefault && GetMenu() != m_hMenuDefault)
        ::SetMenu(m_hWnd, m_hMenuDefault);
    CWnd::OnDestroy();
}

void CFrameWnd::OnNcDestroy()
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // When the main frame ends, so does the message loop.
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    CWnd::OnNcDestroy();
}

void CFrameWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A minimized frame has no client area to lay out.
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* oldWnd)
{
    CWnd::OnSetFocus(oldWnd); // an MDI child activates itself here
    if (m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* dc)
{
    if (m_pViewActive)
        return TRUE; // the view covers the client area
    return CWnd::OnEraseBkgnd(dc);
}

void CFrameWnd::OnInitMenuPopup(HMENU popup, UINT index, BOOL sysMenu)
{
    CWnd::OnInitMenuPopup(popup, index, sysMenu);
    // The system menu holds system commands only.
    if (sysMenu)
        return;
    CCmdUI state;
    state.m_hMenu = popup;
    // The item count is read again after each item, below.
    state.m_nIndexMax = static_cast<UINT>(::GetMenuItemCount(popup));
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        UINT id = ::GetMenuItemID(popup, static_cast<int>(state.m_nIndex));
        // Separators have id 0.
        if (id == 0)
            continue; // separator
        if (id == static_cast<UINT>(-1)) {
            // A popup entry: its handler is the one of the popup's first item.
            HMENU sub = ::GetSubMenu(popup, static_cast<int>(state.m_nIndex));
            UINT first = sub ? ::GetMenuItemID(sub, 0) : 0;
            // No submenu, or a first item that is a separator or another popup, leaves no command
            // to update.
            if (first == 0 || first == static_cast<UINT>(-1))
                continue;
            state.m_nID = first;
            state.m_hSubMenu = sub;
            state.DoUpdate(this, FALSE);
        } else {
            state.m_nID = id;
            state.m_hSubMenu = nullptr;
            // System commands and MDI window-list items have no handlers of ours.
            state.DoUpdate(this, m_bAutoMenuEnable && id < kFirstSystemCommandId);
        }
        // A handler may have replaced items (the recent-file list moves m_nIndex past its entries).
        state.m_nIndexMax = static_cast<UINT>(::GetMenuItemCount(popup));
    }
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* cmdUI)
{
    int key = 0;
    switch (cmdUI->m_nID) {
    case ID_INDICATOR_CAPS:
        key = VK_CAPITAL;
        break;
    case ID_INDICATOR_NUM:
        key = VK_NUMLOCK;
        break;
    case ID_INDICATOR_SCRL:
        key = VK_SCROLL;
        break;
    case ID_INDICATOR_KANA:
        key = VK_KANA;
        break;
    default:
        // Other ids in the range are not keys, so they go on to other handlers.
        cmdUI->ContinueRouting();
        return;
    }
    // The low bit of GetKeyState is the key's toggle, so the indicator is enabled while the lock
    // is on.
    cmdUI->Enable((::GetKeyState(key) & 1) != 0);
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* cmdUI)
{
    CControlBar* bar = GetControlBar(cmdUI->m_nID);
    if (!bar) {
        cmdUI->ContinueRouting();
        return;
    }
    // The menu's check mark follows the bar's visibility.
    cmdUI->SetCheck(bar->IsVisible() ? 1 : 0);
}

BOOL CFrameWnd::OnBarCheck(UINT id)
{
    CControlBar* bar = GetControlBar(id);
    // FALSE lets the command go on to other handlers when no bar has this id.
    if (!bar)
        return FALSE;
    ShowControlBar(bar, !bar->IsVisible());
    return TRUE;
}

namespace {
// The part of a command's string resource: 0 the status-bar prompt, 1 the tool tip.
CString CommandStringPart(UINT id, int part)
{
    CString text;
    // Open a file\nOpen gives Open a file for part 0 and Open for part 1; without a newline part 1
    // is empty, and id 0 or a missing string gives empty for both parts.
    if (!id || !text.LoadString(id))
        return CString();
    int newline = text.Find('\n');
    if (part == 0)
        return newline < 0 ? text : text.Left(newline);
    return newline < 0 ? CString() : text.Mid(newline + 1);
}
} // namespace

BOOL CFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Handlers in the message map come first.
    if (CWnd::OnNotify(wParam, lParam, result))
        return TRUE;
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == TTN_GETDISPINFOA) {
        // Tool-bar tips: the second part of the command's string.
        NMTTDISPINFOA* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        // A tool named by a window handle has no command id, so its text is not given here.
        if (info->uFlags & TTF_IDISHWND)
            return FALSE;
        // The tip is cut to fit the structure's own buffer.
        lstrcpynA(info->szText, CommandStringPart(static_cast<UINT>(header->idFrom), 1),
                  static_cast<int>(sizeof info->szText));
        info->lpszText = info->szText;
        *result = 0;
        return TRUE;
    }
    if (header->code == TBN_HOTITEMCHANGE) {
        // Fly-by: the button under the pointer explains itself in the status bar.
        auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(header->hwndFrom));
        if (!bar || !(bar->GetBarStyle() & CBRS_FLYBY))
            return FALSE;
        const NMTBHOTITEM* hot = reinterpret_cast<NMTBHOTITEM*>(lParam);
        SetMessageText((hot->dwFlags & HICF_LEAVING) ? CString() : CommandStringPart(hot->idNew, 0));
        *result = 0; // the hot item changes as usual
        // FALSE leaves the notification to other handlers as well.
        return FALSE;
    }
    // For the wide request the same text is converted from the ANSI code page and cut to fit the
    // buffer.
    if (header->code == TTN_GETDISPINFOW) {
        NMTTDISPINFOW* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        if (info->uFlags & TTF_IDISHWND)
            return FALSE;
        CString tip = CommandStringPart(static_cast<UINT>(header->idFrom), 1);
        ::MultiByteToWideChar(CP_ACP, 0, tip, -1, info->szText,
                              static_cast<int>(sizeof info->szText / sizeof info->szText[0]));
        info->lpszText = info->szText;
        *result = 0;
        return TRUE;
    }
    return FALSE;
}

void CFrameWnd::OnMenuSelect(UINT id, UINT flags, HMENU menu)
{
    CWnd::OnMenuSelect(id, flags, menu);
    if (flags == 0xFFFF && !menu) {
        SetMessageText(""); // the menu closed
    } else if (!(flags & (MF_POPUP | MF_SEPARATOR | MF_SYSMENU))) {
        // Commands show their prompt; popups, separators and system-menu items leave the text as
        // it was.
        SetMessageText(CommandStringPart(id, 0));
    }
}
