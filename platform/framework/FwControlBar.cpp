/*
 * Implements tool, status and dialog bars on Win32 common controls. Each Create splits the
 * caller's style with TakeBarStyle and creates the window; AttachToFrame then registers the bar
 * with a parent CFrameWnd, and OnDestroy undoes that. At idle, WM_IDLEUPDATECMDUI reaches
 * OnIdleUpdateMessage, which calls the bar's OnUpdateCmdUI. Tool and status bars walk their items
 * with a command-UI object whose Enable, SetCheck and SetText act on the bar through m_pOther. The
 * status bar keeps its panes in m_panes, pushes them to the control as parts and texts, and holds
 * back drawing during an update so the bar repaints once afterwards.
 */
#include "FwControlBar.h"
#include "FwApp.h"
#include "FwDialog.h"
#include "FwFrame.h"
#include <algorithm>
#include <vector>

namespace {

// The dialog procedure of a dialog bar's window: the bar object handles its messages.
INT_PTR CALLBACK BarDialogProc(HWND, UINT msg, WPARAM, LPARAM)
{
    // Only WM_INITDIALOG returns nonzero, so the dialog manager sets the default focus; every
    // other message is left unhandled here and reaches the bar's own window procedure once Create
    // subclasses the window.
    return msg == WM_INITDIALOG;
}

// Resource type of tool-bar button lists.
const char* const kToolBarResourceType = MAKEINTRESOURCEA(241);

// Command-UI of a tool-bar button.
class CToolCmdUI : public CCmdUI {
public:
    // Enable, check and indeterminate states reach the button by command id (m_nID), not by index,
    // as these TB_ messages take a command id.
    void Enable(BOOL on) override
    {
        m_pOther->SendMessage(TB_ENABLEBUTTON, m_nID, MAKELPARAM(on ? TRUE : FALSE, 0));
        // Records that a handler set the enabled state; DoUpdate reads this flag.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override
    {
        // check 1 checks the button and 2 shows it indeterminate; each message clears the other
        // state, so 0 clears both.
        m_pOther->SendMessage(TB_CHECKBUTTON, m_nID, MAKELPARAM(check == 1, 0));
        m_pOther->SendMessage(TB_INDETERMINATE, m_nID, MAKELPARAM(check == 2, 0));
    }
    void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
    // Buttons show no text, so a text set by a handler is dropped.
    void SetText(const char*) override {}
};

// Command-UI of a status-bar pane: disabled panes show no text.
class CStatusCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override
    {
        // The pane is addressed by index, as status panes have no control id; the cast holds
        // because only CStatusBar::OnUpdateCmdUI uses this class.
        CStatusBar* bar = static_cast<CStatusBar*>(m_pOther);
        UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex));
        // Only SBPS_DISABLED changes; SetPaneStyle then resends the pane's text, which is blank
        // while the pane is disabled.
        bar->SetPaneStyle(static_cast<int>(m_nIndex), on ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED));
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override
    {
        CStatusBar* bar = static_cast<CStatusBar*>(m_pOther);
        UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex));
        // Any nonzero check, including 2 for indeterminate, shows the pane popped out.
        bar->SetPaneStyle(static_cast<int>(m_nIndex), check ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT));
    }
    void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
    void SetText(const char* text) override
    {
        // Uses the default update of TRUE, so the text is sent even when it is unchanged.
        static_cast<CStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), text);
    }
};

} // namespace

// ============================================================================================
// CControlBar

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateMessage)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

void CControlBar::AttachToFrame()
{
    // Only a parent with a permanent window object that is a CFrameWnd takes the bar; otherwise
    // m_pDockFrame stays null and OnDestroy has nothing to remove.
    CWnd* parent = CWnd::FromHandlePermanent(::GetParent(m_hWnd));
    if (parent && parent->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
        m_pDockFrame = static_cast<CFrameWnd*>(parent);
        m_pDockFrame->AddControlBar(this);
    }
}

void CControlBar::OnDestroy()
{
    if (m_pDockFrame)
        m_pDockFrame->RemoveControlBar(this);
    // Cleared so that a second destroy does not remove the bar from the frame again.
    m_pDockFrame = nullptr;
    CWnd::OnDestroy();
}

DWORD CControlBar::TakeBarStyle(DWORD style)
{
    // The low 16 bits and CBRS_GRIPPER are bar style, the rest window style: for 0x50001234 the
    // bar keeps 0x1234 and 0x50000000 is returned, less CBRS_GRIPPER if that bit is set.
    m_dwBarStyle = style & (0xFFFF | CBRS_GRIPPER);
    return style & ~(0xFFFF | CBRS_GRIPPER);
}

CSize CControlBar::CalcFixedLayout(BOOL, BOOL)
{
    // Default: the window's current size, whatever edge the bar is on.
    CRect r;
    GetWindowRect(&r);
    return r.Size();
}

LRESULT CControlBar::OnIdleUpdateMessage(WPARAM wParam, LPARAM)
{
    // Hidden bars skip the update, so their items keep their last state until they are shown.
    if (!IsVisible())
        return 0;
    CFrameWnd* target = GetParentFrame();
    // wParam carries the disable-if-no-handler flag of the sender.
    if (target)
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

// ============================================================================================
// CToolBar

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
    ON_WM_PAINT()
    KVFW_MSG(WM_MOUSELEAVE, t->OnMouseLeave())
END_MESSAGE_MAP()

// The control forgets its hot button without telling the frame; a fly-by prompt goes with it.
void CToolBar::OnMouseLeave()
{
    // The control drops its hot button first.
    DefWindowProc(WM_MOUSELEAVE, 0, 0);
    // With fly-by help, the hovered button's prompt is in the frame's status text; clearing it
    // keeps a stale prompt from staying after the mouse leaves.
    if (m_dwBarStyle & CBRS_FLYBY)
        if (CFrameWnd* frame = GetParentFrame())
            frame->SetMessageText("");
}

// Drawn through a 32-bit off-screen buffer: the common control draws each button image through
// a bitmap compatible with the DC it is given, and one compatible with the screen checks the
// display settings under Wine (two server round trips per button at every paint).
void CToolBar::OnPaint()
{
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    // A negative height makes the DIB top-down, so its rows match client coordinates for the clip
    // and the BitBlt.
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // An empty client area gets no buffer, and the control then paints straight into the DC from
    // BeginPaint.
    HDC memory = client.right > 0 && client.bottom > 0 ? ::CreateCompatibleDC(screen) : nullptr;
    HBITMAP buffer = memory ? ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!buffer) {
        // Fallback when no buffer exists: the DC from BeginPaint goes to the control as wParam.
        DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(screen), 0);
    } else {
        HGDIOBJ previous = ::SelectObject(memory, buffer);
        // Only what is copied out is drawn: the common control skips the buttons clipped away
        // (a state change repainted every button of the bar).
        const RECT& r = ps.rcPaint;
        ::IntersectClipRect(memory, r.left, r.top, r.right, r.bottom);
        ::SendMessageA(m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
        // The control paints into the memory DC given as wParam, over the background that
        // WM_ERASEBKGND has already drawn into it.
        DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(memory), 0);
        ::BitBlt(screen, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, r.left, r.top, SRCCOPY);
        ::SelectObject(memory, previous);
        ::DeleteObject(buffer);
    }
    // Deleted outside the branch, as the DC can exist even when the DIB could not be made.
    if (memory)
        ::DeleteDC(memory);
    ::EndPaint(m_hWnd, &ps);
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    // Create is CreateEx with flat buttons and no border rectangle.
    return CreateEx(parent, TBSTYLE_FLAT, style, CRect(0, 0, 0, 0), id);
}

BOOL CToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, CRect, UINT id)
{
    DWORD windowStyle = TakeBarStyle(style);
    // The control style supplies the low word; the CCS_ flags keep the control from sizing or
    // moving itself, so the frame's layout sets its place.
    windowStyle |= (ctrlStyle & 0xFFFF) | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
    // Tooltips are a bar style for the caller but a control style for the window.
    if (m_dwBarStyle & CBRS_TOOLTIPS)
        windowStyle |= TBSTYLE_TOOLTIPS;
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, nullptr, windowStyle | WS_CHILD, CRect(0, 0, 0, 0), parent, id))
        return FALSE;
    // Sent before any button is added, so TB_ADDBUTTONS reads TBBUTTON at this build's size.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Only after the window exists, since AttachToFrame reads its parent handle.
    AttachToFrame();
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT resourceId)
{
    HINSTANCE instance = AfxGetResourceHandle();
    // The button list is found under a numeric resource type; the bitmap of the same id is loaded
    // afterwards.
    HRSRC found = ::FindResourceA(instance, MAKEINTRESOURCEA(resourceId), kToolBarResourceType);
    if (!found)
        return FALSE;
    HGLOBAL loaded = ::LoadResource(instance, found);
    const BYTE* data = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
    DWORD size = ::SizeofResource(instance, found);
    if (!data)
        return FALSE;
    std::vector<UINT> ids;
    const WORD* words = reinterpret_cast<const WORD*>(data);
    const DWORD* dwords = reinterpret_cast<const DWORD*>(data);
    // The first layout is a leading word of 1 and exactly 8 bytes plus 2 per id: width 16, height
    // 15 and 10 ids make 28 bytes. An exact size match keeps the reads inside the resource.
    if (size >= 8 && words[0] == 1 && size == 8u + 2u * words[3]) {
        // 16-bit layout: version 1, image width, image height, count, one id per item.
        m_imageSize = CSize(words[1], words[2]);
        for (UINT i = 0; i < words[3]; ++i)
            ids.push_back(words[4 + i]);
    } else if (size >= 12 && size == 12u + 4u * dwords[2]) {
        // 32-bit layout (as GNU windres writes it): image width, image height, count, ids.
        m_imageSize = CSize(static_cast<int>(dwords[0]), static_cast<int>(dwords[1]));
        for (UINT i = 0; i < dwords[2]; ++i)
            ids.push_back(dwords[3 + i]);
    } else {
        // Any other size is an unknown layout, and the bar is left unchanged.
        return FALSE;
    }
    // Set before the bitmap is added, since the control splits the bitmap into images of this
    // size.
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(m_imageSize.cx, m_imageSize.cy));
    if (!LoadBitmap(resourceId))
        return FALSE;
    // The ids are in button order, separators included; SetButtons numbers the images over the
    // other buttons only.
    return SetButtons(ids.data(), static_cast<int>(ids.size()));
}

BOOL CToolBar::LoadBitmap(UINT resourceId)
{
    HINSTANCE instance = AfxGetResourceHandle();
    // Loaded only to read its width; TBADDBITMAP names the instance and id, from which the control
    // loads its own copy, so this handle is deleted right away.
    HBITMAP bitmap = ::LoadBitmapA(instance, MAKEINTRESOURCEA(resourceId));
    if (!bitmap)
        return FALSE;
    BITMAP info = {};
    ::GetObjectA(bitmap, sizeof info, &info);
    ::DeleteObject(bitmap);
    TBADDBITMAP add = {instance, static_cast<UINT_PTR>(resourceId)};
    // Image count is the bitmap width over the image width: 160 pixels at 16 each gives 10; a zero
    // image width gives 0 instead of a division by zero.
    int images = m_imageSize.cx > 0 ? info.bmWidth / m_imageSize.cx : 0;
    // TB_ADDBITMAP returns -1 on failure.
    return SendMessage(TB_ADDBITMAP, static_cast<WPARAM>(images), reinterpret_cast<LPARAM>(&add)) != -1;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    // Every existing button is removed first, so the call replaces the bar's contents.
    while (SendMessage(TB_BUTTONCOUNT) > 0)
        SendMessage(TB_DELETEBUTTON, 0);
    // Added in one message: one by one, each button laid out and invalidated the whole bar again.
    std::vector<TBBUTTON> buttons(count > 0 ? static_cast<size_t>(count) : 0u);
    // Only non-separators take images: ids {A, ID_SEPARATOR, B} give A image 0 and B image 1.
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON& button = buttons[static_cast<size_t>(i)];
        // A null ids array gives count separators.
        if (!ids || ids[i] == ID_SEPARATOR) {
            button.fsStyle = TBSTYLE_SEP;
        } else {
            button.idCommand = static_cast<int>(ids[i]);
            button.iBitmap = image++;
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = TBSTYLE_BUTTON;
        }
    }
    // An empty list skips TB_ADDBUTTONS and only autosizes, leaving the bar empty.
    if (!buttons.empty() && !SendMessage(TB_ADDBUTTONS, buttons.size(), reinterpret_cast<LPARAM>(buttons.data())))
        return FALSE;
    SendMessage(TB_AUTOSIZE);
    return TRUE;
}

void CToolBar::SetSizes(SIZE button, SIZE image)
{
    // Kept so that a later LoadBitmap divides the strip by this width.
    m_imageSize = image;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(image.cx, image.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(button.cx, button.cy));
}

int CToolBar::GetCount() const
{
    return static_cast<int>(SendMessage(TB_BUTTONCOUNT));
}

int CToolBar::CommandToIndex(UINT id) const
{
    // The control answers -1 when no button has that id.
    return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, id));
}

UINT CToolBar::GetItemID(int index) const
{
    TBBUTTON button = {};
    // An index out of range gives 0.
    if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button)))
        return 0;
    // Separators report ID_SEPARATOR whatever idCommand they hold.
    return (button.fsStyle & TBSTYLE_SEP) ? ID_SEPARATOR : static_cast<UINT>(button.idCommand);
}

void CToolBar::GetItemRect(int index, RECT* rect) const
{
    // A failed query leaves an empty rectangle instead of the caller's old contents.
    if (!SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)))
        ::SetRectEmpty(rect);
}

UINT CToolBar::GetButtonStyle(int index) const
{
    TBBUTTON button = {};
    if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button)))
        return 0;
    return button.fsStyle;
}

void CToolBar::SetButtonStyle(int index, UINT style)
{
    TBBUTTONINFOA info = {};
    info.cbSize = sizeof info;
    // TBIF_BYINDEX makes wParam a button index instead of a command id.
    info.dwMask = TBIF_STYLE | TBIF_BYINDEX;
    // Only the low byte is kept, as the control stores a button's style in a BYTE.
    info.fsStyle = static_cast<BYTE>(style);
    SendMessage(TB_SETBUTTONINFOA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
}

CSize CToolBar::CalcFixedLayout(BOOL, BOOL)
{
    DWORD size = static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE));
    // Button height plus 4: 22-pixel buttons give 26; width 32767 asks for the whole edge.
    int height = HIWORD(size) + 4;
    return CSize(32767, height);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    CToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    // The index runs over all buttons, separators included, so m_nIndex stays the control's own
    // index.
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        UINT id = GetItemID(static_cast<int>(state.m_nIndex));
        if (id == ID_SEPARATOR)
            continue;
        state.m_nID = id;
        // disableIfNoHandler passes through here, unlike on the status bar.
        state.DoUpdate(target, disableIfNoHandler);
    }
}

// ============================================================================================
// CStatusBar

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    DWORD windowStyle = TakeBarStyle(style);
    // Same split as the tool bar; the CCS_ flags leave placement to the frame.
    windowStyle |= CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NORESIZE;
    if (!CWnd::CreateEx(0, STATUSCLASSNAMEA, nullptr, windowStyle | WS_CHILD, CRect(0, 0, 0, 0), parent, id))
        return FALSE;
    AttachToFrame();
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    m_panes.clear();
    CClientDC dc(m_hWnd);
    // Texts are measured in the control's own font, so widths match how the panes are drawn.
    HGDIOBJ oldFont = dc.SelectObject(reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
    for (int i = 0; i < count; ++i) {
        Pane pane = {ids[i], SBPS_NORMAL, 0, CString()};
        if (pane.id == ID_SEPARATOR) {
            // A separator first becomes the stretching, borderless pane; a separator elsewhere is
            // a plain 20-pixel pane.
            pane.style = i == 0 ? SBPS_STRETCH | SBPS_NOBORDERS : SBPS_NORMAL;
            pane.width = i == 0 ? 0 : 20;
        } else {
            CString text;
            // An id without a string is measured as four spaces.
            if (!text.LoadString(pane.id))
                text = "    ";
            // Text extent plus 8: a text 52 pixels wide gives a 60-pixel pane.
            pane.width = dc.GetTextExtent(text).cx + 8;
            pane.text = text;
        }
        m_panes.push_back(pane);
    }
    dc.SelectObject(oldFont);
    ApplyParts();
    return TRUE;
}

void CStatusBar::ApplyParts()
{
    // Without panes there is no last edge to set, and without a window there is no control.
    if (m_panes.empty() || !m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    // fixed sums the non-stretching widths; a stretching pane gets what remains of the client
    // width, never below 0.
    int fixed = 0;
    for (const Pane& pane : m_panes)
        if (!(pane.style & SBPS_STRETCH))
            fixed += pane.width;
    std::vector<int> edges;
    int right = 0;
    for (const Pane& pane : m_panes) {
        // Client 500 wide with panes stretch, 60 and 40: fixed is 100, edges are 400, 460 and 500,
        // and the last then becomes -1.
        int width = (pane.style & SBPS_STRETCH) ? std::max(0, client.Width() - fixed) : pane.width;
        right += width;
        edges.push_back(right);
    }
    edges.back() = -1; // the last pane reaches the edge
    SendMessage(SB_SETPARTS, static_cast<WPARAM>(edges.size()), reinterpret_cast<LPARAM>(edges.data()));
    // Every pane's text and drawing style follow, since SB_SETPARTS carries neither.
    for (size_t i = 0; i < m_panes.size(); ++i)
        ApplyPaneText(static_cast<int>(i));
}

void CStatusBar::ApplyPaneText(int index)
{
    const Pane& pane = m_panes[static_cast<size_t>(index)];
    // SBPS_NOBORDERS wins over SBPS_POPOUT when both are set.
    UINT drawing = (pane.style & SBPS_NOBORDERS) ? SBT_NOBORDERS : (pane.style & SBPS_POPOUT) ? SBT_POPOUT : 0;
    // A disabled pane keeps its text in m_panes but shows an empty string.
    const char* text = (pane.style & SBPS_DISABLED) ? "" : static_cast<const char*>(pane.text);
    // Comes before the send, so redraw is already off when the text changes.
    DeferDrawing();
    SendMessage(SB_SETTEXTA, static_cast<UINT>(index) | drawing, reinterpret_cast<LPARAM>(text));
}

void CStatusBar::DeferDrawing()
{
    // The control draws itself at once at each changed text under Wine: four times at the first
    // idle of a start, as the key indicators go off one by one.
    if (!m_updating || m_drawingDeferred || !m_hWnd || !::IsWindowVisible(m_hWnd))
        return;
    // Redraw stays off until OnUpdateCmdUI finds m_drawingDeferred set and turns it back on with
    // one repaint.
    SendMessage(WM_SETREDRAW, FALSE);
    m_drawingDeferred = true;
}

void CStatusBar::OnSize(UINT type, int cx, int cy)
{
    CControlBar::OnSize(type, cx, cy);
    // Parts are recomputed so the stretching pane follows the new width.
    ApplyParts();
}

int CStatusBar::CommandToIndex(UINT id) const
{
    // The first pane with that id, or -1.
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const
{
    // Out-of-range indices read as ID_SEPARATOR.
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].id : ID_SEPARATOR;
}

void CStatusBar::GetItemRect(int index, RECT* rect) const
{
    if (!SendMessage(SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)))
        ::SetRectEmpty(rect);
}

BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL update)
{
    if (index < 0)
        return FALSE;
    // Indices beyond m_panes are not stored and go straight to the control.
    if (index < GetCount()) {
        Pane& pane = m_panes[static_cast<size_t>(index)];
        // With update FALSE an unchanged text is not resent; a null text compares as empty.
        if (pane.text == (text ? text : "") && !update)
            return TRUE;
        pane.text = text;
        // A disabled pane stores the text and shows it only once ApplyPaneText runs with the pane
        // enabled.
        if (pane.style & SBPS_DISABLED)
            return TRUE;
    }
    DeferDrawing();
    return static_cast<BOOL>(
        SendMessage(SB_SETTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text ? text : "")));
}

CString CStatusBar::GetPaneText(int index) const
{
    // Known panes answer from m_panes, which holds the text even while disabled; other indices ask
    // the control.
    if (index >= 0 && index < GetCount())
        return m_panes[static_cast<size_t>(index)].text;
    // The LOWORD is the text length; the buffer takes one more character for the terminator.
    int length = LOWORD(SendMessage(SB_GETTEXTLENGTHA, static_cast<WPARAM>(index)));
    CString text;
    SendMessage(SB_GETTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.GetBuffer(length + 1)));
    text.ReleaseBuffer();
    return text;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    // Out-of-range indices are ignored; only SetIndicators adds panes.
    if (index < 0 || index >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<size_t>(index)];
    pane.id = id;
    pane.style = style;
    pane.width = width;
    // All parts are laid out again, as the width or the stretch may have changed.
    ApplyParts();
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const
{
    if (index < 0 || index >= GetCount()) {
        id = 0;
        style = 0;
        width = 0;
        return;
    }
    const Pane& pane = m_panes[static_cast<size_t>(index)];
    id = pane.id;
    style = pane.style;
    width = pane.width;
}

UINT CStatusBar::GetPaneStyle(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].style : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style)
{
    // An unchanged style does nothing, so repeated updates do not resend text.
    if (index < 0 || index >= GetCount() || m_panes[static_cast<size_t>(index)].style == style)
        return;
    // changed holds the flipped bits: SBPS_NORMAL to SBPS_DISABLED gives only SBPS_DISABLED, so
    // only the text is resent.
    const UINT changed = m_panes[static_cast<size_t>(index)].style ^ style;
    m_panes[static_cast<size_t>(index)].style = style;
    // Only stretching moves the parts: the other styles are the pane's text and its border.
    // Setting the parts again repainted the whole bar at once under Wine, four times at the
    // first idle of a start as the key indicators went off.
    if (changed & SBPS_STRETCH)
        ApplyParts();
    else if (m_hWnd)
        ApplyPaneText(index);
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL)
{
    // Font height plus 8: a 16-pixel font gives 24.
    CClientDC dc(m_hWnd);
    HGDIOBJ oldFont = dc.SelectObject(reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
    TEXTMETRICA tm = {};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(oldFont);
    return CSize(32767, tm.tmHeight + 8);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    CStatusCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = m_panes[state.m_nIndex].id;
        if (state.m_nID == ID_SEPARATOR)
            continue;
        // Indicator panes keep their state when nobody handles them.
        m_updating = true;
        // m_updating is true only around this call, so only texts set by update handlers defer
        // drawing.
        state.DoUpdate(target, FALSE);
        m_updating = false;
        (void)disableIfNoHandler;
    }
    // If a handler's text turned redraw off, it is turned back on and the bar repainted once here.
    if (m_drawingDeferred) {
        m_drawingDeferred = false;
        SendMessage(WM_SETREDRAW, TRUE);
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
}

// ============================================================================================
// CDialogBar

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

BEGIN_MESSAGE_MAP(CDialogBar, CControlBar)
END_MESSAGE_MAP()

BOOL CDialogBar::Create(CWnd* parent, UINT templateId, UINT style, UINT id)
{
    // Only the bar style is kept; the window style comes from the template and is changed below.
    TakeBarStyle(style);
    // Created with the parent as owner; it becomes a real child once its style is WS_CHILD and
    // SetParent runs.
    HWND hwnd = ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(templateId),
                                     parent ? parent->m_hWnd : nullptr, &BarDialogProc, 0);
    if (!hwnd)
        return FALSE;
    // The bar is an ordinary window of ours, not a dialog object: subclass the dialog window.
    SubclassWindow(hwnd);
    ::SetWindowLongPtrA(hwnd, GWL_ID, static_cast<LONG_PTR>(id));
    ::SetWindowLongPtrA(hwnd, GWL_STYLE, (::GetWindowLongPtrA(hwnd, GWL_STYLE) & ~(WS_POPUP | WS_CAPTION)) | WS_CHILD);
    if (parent)
        ::SetParent(hwnd, parent->m_hWnd);
    CRect r;
    GetWindowRect(&r);
    // The template's size as created is the bar's preferred size.
    m_sizeDefault = r.Size();
    if (style & WS_VISIBLE)
        ShowWindow(SW_SHOWNOACTIVATE);
    AttachToFrame();
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL, BOOL horizontal)
{
    // Horizontal bars ask for the template's height across the whole width, vertical bars for its
    // width across the whole height.
    return horizontal ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    // Runs the update handlers of the bar's child controls through target.
    UpdateDialogControls(target, disableIfNoHandler);
}

BOOL CDialogBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Commands of the bar's controls are the frame's commands.
    if (CFrameWnd* frame = GetParentFrame()) {
        // The control's id and notification code make the request; the control's handle in lParam
        // is not used.
        kvfw::CmdRequest request;
        request.id = LOWORD(wParam);
        request.code = HIWORD(wParam);
        (void)lParam;
        return frame->OnCmdMsg(request);
    }
    // Without a frame the command goes unhandled.
    return FALSE;
}
