/*
 * Runs the program's MDI main window. It builds the tool bar and status bar, and sends progress
 * messages from loads, saves and workers on to the application's progress dialog. While the
 * program is active, it runs an idle timer that draws the caret of the active view and raises
 * floating panes. It opens dropped files one by one under a modal state, and passes palette
 * messages on to the video track panes of the open multitrack views. g_dropInProgress and
 * m_idleTimer hold state shared between these handlers.
 */
#include "MainFrame.h"
#include "ChildFrame.h"
#include "ClipboardCommands.h"
#include "DroppedFiles.h"
#include "FormatConverter.h"
#include "MainFrameCommandState.h"
#include "MainFrameIds.h"
#include "MainFrameWiring.h"
#include "MultiTrackView.h"
#include "NyMiniFrame.h"
#include "ProgressReporter.h"
#include "Settings.h"
#include "resource.h"

#include <commctrl.h>

#include <cstring>

// PreCreateWindow registers this class name with the frame's icon and double-click style and
// creates the window with it.
const char CMainFrame::kWindowClass[] = "KorvaneSound FrameWnd";

namespace {

// This is a fixed message number, not a registered one. SendCdProgress sends it to the main
// window, and OnProgressMessage forwards it.
const UINT kWorkerProgressMessage = 0x40A;
// OnCdExtractProgress takes the count done in wParam and the total in lParam.
const UINT kCdExtractMessage = 0x1400;
// These are filled in at static start-up, before the message map's entries are first compared
// against incoming messages.
const UINT kMsgOpenProgress = ProgressOpenMessage();
const UINT kMsgUpdateProgress = ProgressUpdateMessage();
const UINT kMsgCloseProgress = ProgressCloseMessage();
// It is registered by name, so every window that registers the same string gets the same number.
const UINT kMsgReopenDocument = ::RegisterWindowMessageA("MsgReopenDocument");

// Status bar panes from left to right: the message pane, then the kana, caps, num and scroll lock
// indicators.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_KANA, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

// One drop at a time, program-wide.
bool g_dropInProgress = false;

} // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_QUERYENDSESSION()
    ON_WM_ENDSESSION()
    ON_REGISTERED_MESSAGE(kMsgOpenProgress, OnOpenProgress)
    ON_REGISTERED_MESSAGE(kMsgUpdateProgress, OnUpdateProgress)
    ON_REGISTERED_MESSAGE(kMsgCloseProgress, OnCloseProgress)
    ON_MESSAGE(kWorkerProgressMessage, OnProgressMessage)
    ON_MESSAGE(kCdExtractMessage, OnCdExtractProgress)
    ON_REGISTERED_MESSAGE(kMsgReopenDocument, OnReopenDocument)
    ON_WM_ACTIVATEAPP()
    ON_WM_TIMER()
    ON_WM_DROPFILES()
    ON_WM_DESTROYCLIPBOARD()
    ON_WM_PALETTECHANGED()
    ON_WM_QUERYNEWPALETTE()
    ON_WM_CONTEXTMENU()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_INITMENU()
    ON_WM_INITMENUPOPUP()
    ON_COMMAND_RANGE(ID_VIEW_VIDEO_PREVIEW, ID_VIEW_VIDEO_PREVIEW, OnTogglePane)
    ON_COMMAND_RANGE(ID_VIEW_SELECTION_CONTROL, ID_VIEW_CONTROLLER, OnTogglePane)
    ON_COMMAND_RANGE(ID_VIEW_MARKER_LIST, ID_VIEW_MARKER_LIST, OnTogglePane)
    ON_COMMAND_RANGE(ID_VIEW_MIXER, ID_VIEW_MIXER, OnTogglePane)
    ON_COMMAND_RANGE(ID_VIEW_EFFECT_LAUNCHER, ID_VIEW_EFFECT_LAUNCHER, OnTogglePane)
    ON_UPDATE_COMMAND_UI(ID_VIEW_VIDEO_PREVIEW, OnUpdateTogglePane)
    ON_UPDATE_COMMAND_UI(ID_VIEW_CONTROLLER, OnUpdateTogglePane)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SELECTION_CONTROL, OnUpdateTogglePane)
    ON_UPDATE_COMMAND_UI(ID_VIEW_MARKER_LIST, OnUpdateTogglePane)
    ON_UPDATE_COMMAND_UI(ID_VIEW_MIXER, OnUpdateTogglePane)
    ON_UPDATE_COMMAND_UI(ID_VIEW_EFFECT_LAUNCHER, OnUpdateTogglePane)
    ON_COMMAND(ID_VIEW_FREQUENCY_ANALYSIS, OnFrequencyAnalysis)
    ON_UPDATE_COMMAND_UI(ID_VIEW_FREQUENCY_ANALYSIS, OnUpdateFrequencyAnalysis)
    ON_COMMAND(ID_AUTO_DEMO, OnAutoDemo)
    ON_UPDATE_COMMAND_UI(ID_AUTO_DEMO, OnUpdateFrequencyAnalysis)
    ON_COMMAND(ID_SETTINGS, OnSettings)
    ON_COMMAND(ID_AUDIO_DEVICE_SETTINGS, OnAudioDeviceSettings)
    ON_UPDATE_COMMAND_UI(ID_SETTINGS, OnUpdateSettings)
    ON_UPDATE_COMMAND_UI(ID_AUDIO_DEVICE_SETTINGS, OnUpdateSettings)
    ON_COMMAND(ID_EXTRACT_CD, OnExtractCd)
    ON_UPDATE_COMMAND_UI(ID_EXTRACT_CD, OnUpdateExtractCd)
    ON_COMMAND_RANGE(ID_BURN_CD_WINDOW, ID_BURN_CD_FILES, OnBurnCd)
    ON_UPDATE_COMMAND_UI(ID_BURN_CD_WINDOW, OnUpdateBurnCd)
    ON_UPDATE_COMMAND_UI(ID_BURN_CD_FILES, OnUpdateBurnCd)
    ON_COMMAND(ID_RECORDING_CONTROL, OnRecordingControl)
    ON_UPDATE_COMMAND_UI(ID_VIEW_VOLUME_ENVELOPES, OnUpdateViewEnvelopes)
    ON_UPDATE_COMMAND_UI(ID_VIEW_PAN_ENVELOPES, OnUpdateViewEnvelopes)
    ON_UPDATE_COMMAND_UI(ID_VIEW_PAN_ENVELOPES2, OnUpdateViewEnvelopes)
    ON_COMMAND(ID_OPEN_MULTICHANNEL, OnOpenMultichannel)
    ON_UPDATE_COMMAND_UI(ID_OPEN_MULTICHANNEL, OnUpdateOpenMultichannel)
    ON_COMMAND(ID_HELP_CONTENTS, OnHelpContents)
    ON_COMMAND(ID_HELP_ONLINE, OnHelpOnline)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
    // The ASIO setting is read once, when the frame is built, before its window exists.
    frame_wiring::SetAsioInUse(GetSettingInt(kSettingsSection, "AsioUse", 0) != 0);
}

// The frame owns only the video preview and analysis panes and the two auxiliary windows.
CMainFrame::~CMainFrame()
{
    // Views and the dialog panes (selection, marker list) delete themselves with their windows,
    // which the main window's end has taken down already; only the plain clients are left here.
    for (PaneKind kind : {PaneKind::VideoPreview, PaneKind::Analysis})
        delete m_panes[static_cast<int>(kind)];
    delete m_auxWindowA;
    delete m_auxWindowB;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CMDIFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // No background brush: the MDI client covers the whole client area.
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.hIcon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    wc.hCursor = AfxArrowCursor();
    wc.lpszClassName = kWindowClass;
    // If registration fails, the window is not created.
    if (!AfxRegisterClass(&wc))
        return FALSE;
    cs.lpszClass = kWindowClass;
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCTA cs)
{
    // A failure anywhere in creation returns -1, which makes the whole window creation fail.
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT,
                            WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY) ||
        !m_toolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    // This runs after LoadToolBar, because it counts the buttons that the loaded resource gave.
    CreateToolBarImages();
    // The indicator count comes from the array, which currently holds five entries.
    if (!m_statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_statusBar.SetIndicators(kIndicators, static_cast<int>(sizeof kIndicators / sizeof kIndicators[0])))
        return -1;
    // The frame's docking must be enabled before the bar can be docked into it.
    EnableDocking(CBRS_ALIGN_ANY);
    m_toolBar.EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_toolBar);
    DragAcceptFiles(TRUE);
    // This runs after the bars exist and are docked, so that the saved positions apply to them.
    LoadBarState("ToolBars\\State");
    // A private copy left on the clipboard by an earlier run names objects that are gone.
    if (::IsClipboardFormatAvailable(GetCopyClipboardFormat()) && ::OpenClipboard(m_hWnd)) {
        ::EmptyClipboard();
        ::CloseClipboard();
    }
    // Told of every change of the clipboard by a posted message, so that the idle update
    // follows it: Paste is offered only while our copy is there.
    ::AddClipboardFormatListener(m_hWnd);
    // Project loads and saves, peak refreshes and Reverse and Mute report through this window;
    // without it they ran with no progress and no way to cancel.
    SetProgressWindow(m_hWnd);
    return 0;
}

void CMainFrame::OnDestroy()
{
    // The progress window is cleared only while it is still this one, so a window set by other
    // code is left in place.
    if (GetProgressWindow() == m_hWnd)
        SetProgressWindow(nullptr);
    CMDIFrameWnd::OnDestroy();
}

void CMainFrame::CreateToolBarImages()
{
    HINSTANCE instance = AfxGetResourceHandle();
    HBITMAP enabled = static_cast<HBITMAP>(::LoadImageA(instance, "ToolBarExE", IMAGE_BITMAP, 0, 0, 0));
    HBITMAP disabled = static_cast<HBITMAP>(::LoadImageA(instance, "ToolBarExD", IMAGE_BITMAP, 0, 0, 0));
    // As many images as the tool bar resource's buttons.
    int count = 0;
    for (int i = 0; i < m_toolBar.GetCount(); ++i)
        if (m_toolBar.GetItemID(i) != ID_SEPARATOR)
            ++count;
    BITMAP info = {};
    if (enabled && disabled && count > 0 && ::GetObjectA(enabled, sizeof info, &info)) {
        const int width = info.bmWidth / count;
        // An image list already on the tool bar is emptied (index -1 removes all) and refilled;
        // otherwise a new one is made and kept in m_normalImages.
        HIMAGELIST normal = reinterpret_cast<HIMAGELIST>(m_toolBar.SendMessage(TB_GETIMAGELIST));
        if (normal) {
            ImageList_Remove(normal, -1);
        } else {
            normal = m_normalImages = ImageList_Create(width, info.bmHeight, ILC_COLOR24 | ILC_MASK, count, 0);
            m_toolBar.SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(normal));
        }
        // Pixels of that light grey become transparent through the mask.
        ImageList_AddMasked(normal, enabled, RGB(0xC0, 0xC0, 0xC0));
        m_disabledImages = ImageList_Create(width, info.bmHeight, ILC_COLOR24 | ILC_MASK, count, 0);
        ImageList_AddMasked(m_disabledImages, disabled, RGB(0xC0, 0xC0, 0xC0));
        m_toolBar.SendMessage(TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(m_disabledImages));
    }
    // The image lists hold copies, so the bitmaps are freed whether or not they were added.
    if (enabled)
        ::DeleteObject(enabled);
    if (disabled)
        ::DeleteObject(disabled);
    CString title;
    if (title.LoadString(IDS_TOOL_BAR_TITLE))
        m_toolBar.SetWindowText(title);
    // The drop-down arrow style must be on for the Add Track button's arrow to be drawn.
    m_toolBar.SendMessage(TB_SETEXTENDEDSTYLE, 0, m_toolBar.SendMessage(TB_GETEXTENDEDSTYLE) | TBSTYLE_EX_DRAWDDARROWS);
    // The index is negative when the tool bar resource has no Add Track button.
    int index = m_toolBar.CommandToIndex(ID_ADD_TRACK);
    if (index >= 0)
        m_toolBar.SetButtonStyle(index, m_toolBar.GetButtonStyle(index) | TBSTYLE_DROPDOWN);
}

// Progress messages go on unchanged to the application's progress dialog.
LRESULT CMainFrame::ForwardToProgressDialog(UINT message, WPARAM wParam, LPARAM lParam)
{
    // This answers 0 when there is no progress dialog or it has no window yet.
    CWnd* dialog = frame_wiring::ProgressDialog();
    return dialog && dialog->m_hWnd ? dialog->SendMessage(message, wParam, lParam) : 0;
}

LRESULT CMainFrame::OnOpenProgress(WPARAM wParam, LPARAM lParam)
{
    return ForwardToProgressDialog(kMsgOpenProgress, wParam, lParam);
}

LRESULT CMainFrame::OnUpdateProgress(WPARAM wParam, LPARAM lParam)
{
    return ForwardToProgressDialog(kMsgUpdateProgress, wParam, lParam);
}

LRESULT CMainFrame::OnCloseProgress(WPARAM wParam, LPARAM lParam)
{
    return ForwardToProgressDialog(kMsgCloseProgress, wParam, lParam);
}

LRESULT CMainFrame::OnProgressMessage(WPARAM wParam, LPARAM lParam)
{
    return ForwardToProgressDialog(kWorkerProgressMessage, wParam, lParam);
}

LRESULT CMainFrame::OnCdExtractProgress(WPARAM done, LPARAM total)
{
    // With a total of zero, nothing is sent.
    if (total == 0)
        return 0;
    ProgressRecord record = {};
    record.value = static_cast<LONG>(CdExtractPercent(done, total));
    CString text;
    text.LoadString(IDS_EXTRACT_CD_PROGRESS);
    // The loaded text is cut to fit the record's buffer.
    lstrcpynA(record.text, text, sizeof record.text);
    // The record lives on this stack frame; that works because SendMessage returns only after the
    // dialog has handled it.
    ForwardToProgressDialog(kWorkerProgressMessage, 2, reinterpret_cast<LPARAM>(&record));
    return 0;
}

// This reports CD progress through the main window, so OnProgressMessage forwards it to the
// progress dialog. The code goes on as wParam.
void SendCdProgress(int code)
{
    CWnd* main = AfxGetMainWnd();
    // Without a main window, nothing is sent.
    if (!main || !main->m_hWnd)
        return;
    ProgressRecord record = {};
    CString text;
    text.LoadString(IDS_PROCESSING);
    lstrcpynA(record.text, text, sizeof record.text);
    main->SendMessage(kWorkerProgressMessage, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(&record));
}

LRESULT CMainFrame::OnReopenDocument(WPARAM, LPARAM)
{
    frame_wiring::ReopenDocument();
    return 0;
}

// The caret of the active view's track area blinks while the program is active.
void CMainFrame::OnActivateApp(BOOL active, DWORD threadId)
{
    (void)threadId;
    // The default handling runs first; then the timer and caret follow the new state.
    Default();
    m_appActive = active;
    if (active) {
        // The timer runs only while the program is active. If it cannot be made, m_idleTimer stays
        // 0, and RestartIdleTimer then does nothing.
        m_idleTimer = SetTimer(kIdleTimerId, kIdleTimerMs, nullptr);
        if (!m_idleTimer)
            AfxMessageBox(IDS_TIMER_FAILED);
        ShowCaret(TRUE);
    } else {
        if (m_idleTimer)
            KillTimer(m_idleTimer);
        m_idleTimer = 0;
        ShowCaret(FALSE);
    }
}

// Only the active view of an MDI child gets the change; the frame itself has no caret.
void CMainFrame::ShowCaret(BOOL visible)
{
    CFrameWnd* active = GetActiveFrame();
    if (active && active != this)
        if (CView* view = active->GetActiveView())
            frame_wiring::InvalidateCaret(view, visible);
}

// Restarting sets the countdown to a full period again; it does nothing while the timer is off.
void CMainFrame::RestartIdleTimer()
{
    if (!m_idleTimer)
        return;
    KillTimer(m_idleTimer);
    m_idleTimer = SetTimer(kIdleTimerId, kIdleTimerMs, nullptr);
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    // Owned panes belong above this window, but Wine's desktop can raise this window over them
    // some time after the activation comes back here (at start-up, for one): put them back.
    if (id == kIdleTimerId)
        RaiseFloatingPanes();
    // Every timer that reaches this window draws the caret, not only the idle timer.
    CFrameWnd* active = GetActiveFrame();
    if (active && active != this)
        if (CView* view = active->GetActiveView())
            frame_wiring::DrawCaret(view);
    Default();
}

void CMainFrame::OnDropFiles(HDROP drop)
{
    CWinApp* app = AfxGetApp();
    // A drop that cannot be taken now still gives the shell its memory back; so does one that
    // comes while a dialog of the program holds this window disabled.
    if (!app || app->GetDocTemplateCount() == 0 || IsEngineRunning() || g_dropInProgress || !IsWindowEnabled()) {
        ::DragFinish(drop);
        return;
    }
    // Opening a file can show message boxes that run their own message loop; a second drop
    // arriving then is refused by this flag.
    g_dropInProgress = true;
    // The split setting is read once for each drop.
    frame_wiring::SetPendingSplitChannels(GetSettingInt(kSettingsSection, "ChannelSplit", 0) != 0);
    ::SetForegroundWindow(m_hWnd);
    SetActiveWindow();
    // The progress dialog opens before the frame is disabled and closes after it is enabled again,
    // in reverse order.
    frame_wiring::OpenProgressDialog(this);
    BeginModalState();
    // Index 0xFFFFFFFF asks DragQueryFile for the number of files instead of a name.
    const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // A name past the path limit goes on whole, to be refused there.
        const std::string path = DroppedFileName(drop, i);
        if (path.empty())
            continue;
        frame_wiring::SetPendingOpen(-1, GetSettingInt(kSettingsSection, "DefaultDocumentType", 0));
        // A file that fails shows its own text; the others still open.
        app->OpenDocumentFile(path.c_str());
    }
    EndModalState();
    frame_wiring::CloseProgressDialog();
    ::DragFinish(drop);
    g_dropInProgress = false;
}

void CMainFrame::OnDestroyClipboard()
{
    Default();
    // Once the clipboard is emptied or taken by another program, copies waiting for it are
    // released.
    ReleasePendingCopies();
}

void CMainFrame::OnPaletteChanged(CWnd* changer)
{
    Default();
    // Nothing is passed on while no MDI child is active.
    if (!MDIGetActive())
        return;
    HWND changerWnd = changer ? changer->m_hWnd : nullptr;
    // Each multitrack view's video pane gets the message with the handle of the window that
    // changed the palette.
    ForEachMultiTrackView([changerWnd](CView* view) {
        if (CWnd* pane = frame_wiring::VideoTrackPane(view))
            pane->SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(changerWnd));
    });
}

BOOL CMainFrame::OnQueryNewPalette()
{
    if (CMDIChildWnd* child = MDIGetActive())
        if (CView* view = child->GetActiveView())
            if (CWnd* pane = frame_wiring::VideoTrackPane(view))
                return static_cast<BOOL>(pane->SendMessage(WM_QUERYNEWPALETTE));
    // Without an active view with a video pane, the default handling answers.
    return static_cast<BOOL>(Default());
}

void CMainFrame::OnContextMenu(CWnd* wnd, CPoint point)
{
    (void)wnd;
    // The menu is loaded for each request and destroyed once tracking ends.
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_FRAME_CONTEXT_MENU));
    if (!menu)
        return;
    // Both at -1 means the menu was asked for from the keyboard, so it opens near the client
    // area's top-left corner.
    if (point.x == -1 && point.y == -1) {
        point = CPoint(4, 4);
        ClientToScreen(&point);
    }
    // The walk climbs parents until it reaches a window that is not a child, which then owns the
    // menu.
    HWND owner = m_hWnd;
    while (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)
        owner = ::GetParent(owner);
    ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RIGHTBUTTON, point.x, point.y, 0, owner, nullptr);
    ::DestroyMenu(menu);
}

void CMainFrame::OnNcLButtonDown(UINT hitTest, CPoint point)
{
    (void)hitTest;
    (void)point;
    // An in-place edit in a child frame ends before the non-client click is handled.
    CChildFrame::EndInPlaceEditOnNcClick();
    Default();
}

void CMainFrame::OnInitMenu(HMENU menu)
{
    (void)menu;
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg)
{
    // On Ctrl+Tab with the focus outside the active child, for example in a pane, the focus moves
    // to the child before the base class translates the key.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && ::GetKeyState(VK_CONTROL) < 0) {
        CMDIChildWnd* child = MDIGetActive();
        HWND focus = ::GetFocus();
        if (child && focus != child->m_hWnd && !::IsChild(child->m_hWnd, focus))
            child->SetFocus();
    }
    return CMDIFrameWnd::PreTranslateMessage(msg);
}

CString CMainFrame::GetDocumentTitle()
{
    CString title;
    // The title is empty when no MDI child is active.
    if (CMDIChildWnd* child = MDIGetActive())
        title = child->GetTitle();
    return title;
}

void CMainFrame::OnUpdateFrameTitle(BOOL addToTitle)
{
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    BOOL maximized = FALSE;
    CMDIChildWnd* child = MDIGetActive(&maximized);
    // With an active document in a child that is not maximized, the title is left as it stands.
    if (addToTitle && child && !maximized && (GetActiveDocument() || child->GetActiveDocument()))
        return;
    if (addToTitle && child) {
        CString title = GetDocumentTitle();
        // An empty child title is passed as null, so only the application's name shows.
        UpdateFrameTitleForDocument(title.IsEmpty() ? nullptr : static_cast<const char*>(title));
    } else {
        UpdateFrameTitleForDocument(nullptr);
    }
}

void CMainFrame::RefreshMenuBar(HMENU menu)
{
    // A menu already shown needs no redraw: each view activation asks for its mode's menu.
    const bool shown = ::GetMenu(m_hWnd) == menu;
    OnUpdateFrameMenu(menu);
    // Every MDI child gets this menu as its shared menu, so a later activation of any child keeps
    // it.
    for (HWND child = ::GetWindow(m_hWndMDIClient, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (auto* frame = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(child)))
            frame->m_hMenuShared = menu;
    // The menu bar is redrawn only when this menu was not already the one on the window.
    if (!shown)
        DrawMenuBar();
}

void CMainFrame::ForEachMultiTrackView(const std::function<void(CView*)>& action)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    POSITION pos = app->GetFirstDocTemplatePosition();
    // Only the first document template's documents are visited; views of other kinds are skipped.
    CDocTemplate* docTemplate = pos ? app->GetNextDocTemplate(pos) : nullptr;
    if (!docTemplate)
        return;
    for (POSITION docPos = docTemplate->GetFirstDocPosition(); docPos;) {
        CDocument* doc = docTemplate->GetNextDoc(docPos);
        for (POSITION viewPos = doc->GetFirstViewPosition(); viewPos;)
            if (auto* view = dynamic_cast<CNyMultiTrackView*>(doc->GetNextView(viewPos)))
                action(view);
    }
}
