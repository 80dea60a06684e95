/*
 * Shows a skinned palette of effect buttons in two tabs, built from the row tables in Rows. A
 * press on a button sends that row's command as WM_COMMAND to the active view. OnCreate makes one
 * CPanelElement for each row and one for each tab header, then sizes the pane and its mini frame.
 * UpdateRows lays out the current tab's buttons in lines below the tab strip, sets the scroll bar
 * over those lines, then updates which buttons are enabled from the active document's command
 * state and rebuilds the tool tips. A timer repaints the pane when that enabling changes. The
 * mouse, keyboard and scroll handlers share m_currentTab, m_firstLine, m_focusIndex and the press
 * state, and OnDraw paints them all through a memory DC.
 */
#include "EffectPaletteView.h"

#include "DocCommandRules.h"
#include "MemoryDC.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "NyMiniFrame.h"
#include "PaneToolTip.h"
#include "PanelElement.h"
#include "ResourceModule.h"
#include "SkinImage.h"
#include "SkinTables.h"

#include <algorithm>
#include <string>

namespace {

// Left margin of the button grid: UpdateRows starts each line of buttons back at this x.
constexpr int kButtonLeft = 12;
// UpdateRows places the tab headers from x 7 at y 5, each one where the one before it ends.
constexpr int kTabLeft = 7;
constexpr int kTabTop = 5;
// Fill behind the button grid; kFrameColour first fills the whole client area, so it shows around
// the grid.
constexpr COLORREF kGridColour = RGB(226, 226, 226);
constexpr COLORREF kFrameColour = RGB(203, 203, 203);
constexpr COLORREF kFocusColour = RGB(0, 169, 157);
constexpr UINT kCommandCancelEdit = 1129;
// These edit modes have the same values as the fade and envelope rows' commands (2012, 2013).
// OnDraw uses that to match the running edit to its button, and SendCommand uses it to give the
// view the focus after those commands.
constexpr int kEditFade = 2012, kEditEnvelope = 2013;

// Frames of a button's image and of a tab header's.
enum ButtonFrame { kFrameNormal = 0, kFrameDisabled = 1, kFramePressed = 2, kFrameOn = 3 };
enum TabFrame { kTabNormal = 0, kTabHot = 1, kTabSelected = 2, kTabSelectedHot = 3 };

// Image names of the two tab headers, in tab order; OnCreate looks them up in the images folder.
const char* const kTabImages[2] = {"el_kv5tab", "el_kv5tab02"};

std::string Text(UINT id)
{
    char text[1024] = {};
    ::LoadStringA(GetResourceModule(), id, text, sizeof text);
    return text;
}

// A tool tip's text: line breaks as the control needs them, a tab after a one-line text.
std::string ToolText(UINT id)
{
    // For example, "Fade\nin and out" becomes "Fade\r\nin and out" with no tab, and "Reverse"
    // becomes "Reverse\t".
    std::string text = Text(id), out;
    for (char c : text) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    if (text.find('\n') == std::string::npos)
        out += '\t';
    return out;
}

} // namespace

IMPLEMENT_DYNCREATE(CEffectPaletteView, CView)

BEGIN_MESSAGE_MAP(CEffectPaletteView, CView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_VSCROLL()
    ON_WM_TIMER()
    ON_WM_MOUSEWHEEL()
    ON_WM_GETDLGCODE()
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

const std::vector<CEffectPaletteView::Row>& CEffectPaletteView::Rows(int tab)
{
    // Each row holds a command id (used as the button's element id), the string id of its tool tip
    // and its image name, in display order. Every row here has an image, so a button's index in
    // m_buttons[tab] equals its row's index, which ResetTools relies on.
    static const std::vector<Row> effects = {
        {2000, 30001, "el_d_level"},        {2001, 30002, "el_d_dcoffset"},   {2002, 30003, "el_d_normalize"},
        {2003, 30004, "el_d_reverse"},      {2004, 30005, "el_d_smoothing"},  {2019, 30006, "el_d_fmsound"},
        {2020, 30007, "el_d_tone"},         {2021, 30008, "el_d_silence"},    {2022, 30009, "el_d_noise"},
        {2005, 30010, "el_d_mute"},         {2012, 30011, "el_d_fade"},       {2013, 30012, "el_d_envelope"},
        {2023, 30013, "el_d_geq10"},        {2025, 30015, "el_d_peq"},        {2006, 30017, "el_d_filter"},
        {2007, 30018, "el_d_compressor"},   {2027, 30019, "el_d_noisegate"},  {2028, 30020, "el_d_hissnoise"},
        {2029, 30021, "el_d_humnoise"},     {2030, 30022, "el_d_cracklenoise"}, {2031, 30023, "el_d_learnnoise"},
        {2032, 30024, "el_d_removenoise"},  {2008, 30025, "el_d_delay"},      {2009, 30026, "el_d_reverb"},
        {2010, 30027, "el_d_pitchshift"},   {2011, 30028, "el_d_timestretch"}, {2015, 30029, "el_d_modulator"},
        {2017, 30030, "el_d_lofi"},         {2018, 30031, "el_d_attributes"},
    };
    static const std::vector<Row> channels = {
        {1122, 30032, "el_c_monostereo"}, {1123, 30033, "el_c_stereomono"}, {1124, 30034, "el_c_vocalcancel"},
        {1125, 30035, "el_c_invert"},     {1126, 30036, "el_c_normalize"},
    };
    // Any tab other than 0 gets the channel rows.
    return tab == 0 ? effects : channels;
}

std::string CEffectPaletteView::ImagePathFor(const std::string& folder, int tab, size_t row)
{
    const std::vector<Row>& rows = Rows(tab);
    // When the row's own file is not found, the first row's image is used, so every button still
    // gets a picture.
    std::string path = folder + rows[row].image;
    if (SkinImage::FindFile(path.c_str()).IsEmpty())
        path = folder + rows[0].image;
    return path;
}

std::string CEffectPaletteView::SetButtonImage(CPanelElement* button, const std::string& folder, int tab, size_t row)
{
    // Its own picture is looked for once (twice, through ImagePathFor, it cost the start about
    // 3 ms of file look-ups); the first row's stands in for a missing one.
    std::string path = folder + Rows(tab)[row].image;
    if (!button->SetImageFile(path.c_str(), 2)) {
        path = ImagePathFor(folder, tab, row);
        button->SetImageFile(path.c_str(), 2);
    }
    // This is the path actually given to the element; OnCreate keeps it in m_imagePaths.
    return path;
}

CEffectPaletteView::CEffectPaletteView() = default;

CEffectPaletteView::~CEffectPaletteView() = default;

int CEffectPaletteView::OnCreate(LPCREATESTRUCTA cs)
{
    if (CView::OnCreate(cs) == -1)
        return -1;
    // Without the scroll bar the pane is not created: returning -1 fails the window.
    if (!m_scrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, 0, 0), this, kScrollBarId))
        return -1;
    // A bar with nothing to scroll stays shown, disabled, rather than hidden.
    SCROLLINFO info{sizeof info, SIF_ALL | SIF_DISABLENOSCROLL, 0, 0, 1, 0, 0};
    m_scrollBar.SetScrollInfo(&info, FALSE);
    m_scrollBar.EnableScrollBar(ESB_DISABLE_BOTH);
    m_toolTip = CreatePaneToolTip(m_hWnd);

    const std::string folder = static_cast<const char*>(GetImagesFolder());
    for (int tab = 0; tab < 2; ++tab) {
        const std::vector<Row>& rows = Rows(tab);
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].image || !*rows[i].image)
                continue;
            auto element = std::make_unique<CPanelElement>();
            element->SetOwner(this);
            const std::string path = SetButtonImage(element.get(), folder, tab, i);
            element->SetEnabled(false);
            // Parked at x -1, as UpdateRows parks the hidden tab's buttons; UpdateRows later gives
            // each button its place.
            element->Place(static_cast<int>(rows[i].command), POINT{-1, 0});
            m_buttons[tab].push_back(std::move(element));
            m_imagePaths[tab].push_back(path);
        }
        auto header = std::make_unique<CPanelElement>();
        header->SetOwner(this);
        header->SetImageFile((folder + kTabImages[tab]).c_str(), 2);
        m_tabs.push_back(std::move(header));
    }
    // The grid of five lines of four buttons, the tab strip, the bottom border and the bar.
    const CSize button(m_buttons[0].empty() ? 64 : m_buttons[0][0]->FrameWidth(), 40);
    int buttonHeight = 40;
    if (!m_buttons[0].empty()) {
        RECT r{};
        // Placed to be measured: it keeps its command.
        m_buttons[0][0]->Place(m_buttons[0][0]->GetElementId(), POINT{0, 0});
        m_buttons[0][0]->GetRect(&r);
        buttonHeight = r.bottom - r.top;
    }
    // The width is the larger of the top skin's width and the grid: margin, kButtonsPerLine frames
    // each with a 1-pixel gap, 4 pixels and the bar. For example, with 4 per line, 64-pixel frames
    // and a 17-pixel bar: 12 + 4*65 + 4 + 17 = 293.
    const int width = std::max<int>(GetSkinImageSize(kSkinElBaseTop).cx,
                                    kButtonLeft + kButtonsPerLine * (button.cx + 1) + 4 + BarWidth());
    // The height is the tab strip, plus kVisibleLines lines each one pixel taller than a button,
    // plus the bottom border.
    const int height =
        kTabStripHeight + kVisibleLines * (buttonHeight + 1) + GetSkinImageSize(kSkinElBaseBottom).cy;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FitFrame(width, height);
    // The periodic check of which buttons are enabled; OnTimer handles it.
    SetTimer(kRefreshTimer, kRefreshMs);
    return 0;
}

int CEffectPaletteView::BarWidth() const
{
    const int thickness = m_scrollBar.GetBarThickness();
    // When the bar reports no thickness, the system's vertical scroll bar width is used.
    return thickness > 0 ? thickness : ::GetSystemMetrics(SM_CXVSCROLL);
}

void CEffectPaletteView::FitFrame(int width, int height)
{
    // The size limits are set only when the parent is a CNyMiniFrame known to MFC; otherwise the
    // frame is left as it is.
    auto* frame = dynamic_cast<CNyMiniFrame*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
    if (!frame)
        return;
    int left = 0, top = 0, right = 0, bottom = 0;
    frame->GetBorderSizes(&left, &top, &right, &bottom);
    const int frameWidth = width + left + right, frameHeight = height + top + bottom;
    // The frame's width is held fixed (minimum equals maximum), and its minimum height is the
    // content height plus the borders.
    frame->SetSizeLimits(frameWidth, frameHeight, frameWidth, -1);
    frame->SetWindowPos(nullptr, 0, 0, frameWidth, frameHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CEffectPaletteView::OnTimer(UINT_PTR id)
{
    if (id != kRefreshTimer)
        return;
    // The pane is repainted only while it is visible and RefreshEnabled reports a change. A hidden
    // pane skips even the check, because of the short-circuit.
    if (::IsWindowVisible(m_hWnd) && RefreshEnabled())
        Invalidate(FALSE);
}

void CEffectPaletteView::OnDestroy()
{
    if (m_toolTip)
        ::DestroyWindow(m_toolTip);
    m_toolTip = nullptr;
    CView::OnDestroy();
}

void CEffectPaletteView::SetActiveView(CNyMultiTrackView* view)
{
    // Nothing to do for the same view; otherwise the enabling follows the new view's document.
    if (view == m_activeView)
        return;
    m_activeView = view;
    UpdateRows();
}

bool CEffectPaletteView::IsButtonEnabled(int tab, size_t index) const
{
    return index < m_buttons[tab].size() && m_buttons[tab][index]->IsEnabled();
}

RECT CEffectPaletteView::ButtonRect(int tab, size_t index) const
{
    RECT r{};
    if (index < m_buttons[tab].size())
        m_buttons[tab][index]->GetFrameRect(&r);
    return r;
}

RECT CEffectPaletteView::TabRect(int tab) const
{
    RECT r{};
    if (static_cast<size_t>(tab) < m_tabs.size())
        m_tabs[static_cast<size_t>(tab)]->GetFrameRect(&r);
    return r;
}

int CEffectPaletteView::LineCount() const
{
    // Rounds up: with 4 buttons per line, 29 buttons make (29 + 3) / 4 = 8 lines.
    return (static_cast<int>(m_buttons[m_currentTab].size()) + kButtonsPerLine - 1) / kButtonsPerLine;
}

int CEffectPaletteView::VisibleLines() const
{
    return kVisibleLines;
}

// A rectangle counts only when it is non-empty and lies wholly inside the band between the tab
// strip and the bottom border. A button that is partly scrolled out gets no tool tip and cannot be
// hit.
bool CEffectPaletteView::WhollyInside(const RECT& rect) const
{
    RECT client{};
    GetClientRect(&client);
    client.top = kTabStripHeight;
    client.bottom -= GetSkinImageSize(kSkinElBaseBottom).cy;
    return !IsRectEmpty(&rect) && rect.left >= client.left && rect.top >= client.top && rect.right <= client.right &&
           rect.bottom <= client.bottom;
}

int CEffectPaletteView::UpdateRows()
{
    if (!m_hWnd)
        return 0;
    RECT client{};
    GetClientRect(&client);
    const int barWidth = BarWidth();
    // The bar runs along the right edge from below the tab strip; a negative height is clamped to
    // 0.
    m_scrollBar.MoveWindow(client.right - barWidth, kTabStripHeight, barWidth,
                           std::max<int>(0, client.bottom - kTabStripHeight), TRUE);
    int x = kTabLeft;
    for (auto& header : m_tabs) {
        header->Place(0, POINT{x, kTabTop});
        RECT r{};
        header->GetRect(&r);
        x = r.right;
    }

    // Lines that fit in the pane: five unless all fit.
    const int lines = LineCount();
    int buttonHeight = 40;
    if (!m_buttons[m_currentTab].empty()) {
        RECT r{};
        // The button height comes from the first button's last placement, or 40 when there is no
        // button or its rectangle is empty.
        m_buttons[m_currentTab][0]->GetRect(&r);
        if (r.bottom > r.top)
            buttonHeight = r.bottom - r.top;
    }
    // The number of whole lines that fit. For example, a client 300 high with a 20-pixel bottom
    // border, a 30-pixel strip and 40-pixel buttons gives (300 - 20 - 30) / 41 = 6.
    const int room = (client.bottom - GetSkinImageSize(kSkinElBaseBottom).cy - kTabStripHeight) / (buttonHeight + 1);
    // When every line fits there is no scrolling. Otherwise the maximum first line leaves
    // kVisibleLines lines on show: 8 lines with 5 visible give a maximum of 3.
    m_scrollMaximum = lines <= room ? 0 : std::max(0, lines - VisibleLines());
    // The first line is clamped into the new range, for example after switching to the shorter
    // channel tab.
    m_firstLine = std::min(std::max(m_firstLine, 0), m_scrollMaximum);
    SCROLLINFO info{sizeof info, SIF_ALL | SIF_DISABLENOSCROLL, 0, m_scrollMaximum, 1, m_firstLine, 0};
    m_scrollBar.SetScrollInfo(&info, TRUE);
    m_scrollBar.EnableScrollBar(m_scrollMaximum > 0 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);

    const int right = client.right - barWidth;
    for (int tab = 0; tab < 2; ++tab) {
        // Lines already scrolled past start above the grid's top, and OnDraw's clipping hides
        // them.
        int bx = kButtonLeft, by = kTabStripHeight - m_firstLine * (buttonHeight + 1);
        for (auto& button : m_buttons[tab]) {
            if (tab != m_currentTab) {
                // The other tab's buttons are parked off the grid but keep their commands.
                button->Place(button->GetElementId(), POINT{-1, 0});
                continue;
            }
            // A line wraps when the next button would reach the bar. The first button of a line
            // never wraps, so a button wider than the pane is still placed.
            if (bx + button->FrameWidth() > right && bx != kButtonLeft) {
                bx = kButtonLeft;
                by += buttonHeight + 1;
            }
            button->Place(button->GetElementId(), POINT{bx, by});
            bx += button->FrameWidth() + 1;
        }
    }

    // Enabling and tool tips are redone after every layout, since the tool rectangles depend on
    // where the buttons are.
    RefreshEnabled();
    ResetTools();
    Invalidate(FALSE);
    return 0;
}

bool CEffectPaletteView::RefreshEnabled()
{
    CNyMultiTrackDoc* document =
        m_activeView ? dynamic_cast<CNyMultiTrackDoc*>(m_activeView->GetDocument()) : nullptr;
    // With no document the state stays default, and every button is disabled below.
    DocCommandState state;
    if (document)
        state = document->CaptureCommandState();
    bool changed = false;
    // As the menu rules them: a command whose dialog the program lacks stays off here too.
    for (int tab = 0; tab < 2; ++tab)
        for (auto& button : m_buttons[tab]) {
            const int id = button->GetElementId();
            const bool enabled = document && CanRunEffectRule(state, id) && !IsEffectDialogCommand(id);
            // Reports whether any button changed, which OnTimer uses to decide on a repaint.
            changed = changed || enabled != button->IsEnabled();
            button->SetEnabled(enabled);
        }
    return changed;
}

void CEffectPaletteView::ResetTools()
{
    if (!m_toolTip)
        return;
    // Ids 1 to 64 are always removed, because tools are numbered by button index plus one.
    for (UINT_PTR id = 1; id <= 64; ++id)
        RemovePaneTool(m_toolTip, m_hWnd, id);
    m_toolCount = 0;
    const std::vector<Row>& rows = Rows(m_currentTab);
    for (size_t i = 0; i < m_buttons[m_currentTab].size(); ++i) {
        RECT r = ButtonRect(m_currentTab, i);
        if (!WhollyInside(r))
            continue;
        // The tool's id is the button's index plus one, and its text is that row's description.
        SetPaneTool(m_toolTip, m_hWnd, i + 1, r, ToolText(rows[i].descriptionId).c_str());
        ++m_toolCount;
    }
}

CEffectPaletteView::Hit CEffectPaletteView::HitTest(CPoint point) const
{
    // Tabs are tested before buttons.
    for (size_t t = 0; t < m_tabs.size(); ++t) {
        RECT r = TabRect(static_cast<int>(t));
        if (::PtInRect(&r, point))
            return {kPressTab, static_cast<int>(t)};
    }
    for (size_t i = 0; i < m_buttons[m_currentTab].size(); ++i) {
        RECT r = ButtonRect(m_currentTab, i);
        if (WhollyInside(r) && ::PtInRect(&r, point))
            return {kPressButton, static_cast<int>(i)};
    }
    return {kPressNothing, -1};
}

void CEffectPaletteView::OnLButtonDown(UINT, CPoint point)
{
    SetFocus();
    SetCapture();
    const Hit hit = HitTest(point);
    m_pressState = hit.kind;
    if (hit.kind == kPressButton) {
        // A press on a button also moves the keyboard focus frame to it.
        m_pressedIndex = m_hoveredIndex = m_focusIndex = hit.index;
        m_pressedInside = true;
    } else if (hit.kind == kPressTab) {
        // A pressed tab is remembered in m_hoveredIndex, which OnLButtonUp reads as the pressed
        // tab.
        m_hoveredIndex = hit.index;
    }
    Invalidate(FALSE);
}

void CEffectPaletteView::OnLButtonUp(UINT, CPoint point)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    const Hit hit = HitTest(point);
    const Press pressed = m_pressState;
    const int pressedIndex = m_pressedIndex, pressedTab = m_hoveredIndex;
    m_pressState = kPressNothing;
    m_pressedIndex = -1;
    m_pressedInside = false;
    // A tab switches only when it was pressed and released on itself and is not already current. A
    // command is sent only on release over the same button it was pressed on, so dragging off
    // cancels.
    if (pressed == kPressTab && hit.kind == kPressTab && hit.index == pressedTab && hit.index != m_currentTab)
        SwitchTab(hit.index);
    else if (pressed == kPressButton && hit.kind == kPressButton && hit.index == pressedIndex)
        SendCommand(hit.index);
    Invalidate(FALSE);
}

void CEffectPaletteView::OnMouseMove(UINT, CPoint point)
{
    // The pane hears no more moves once the pointer has left it: told of the leaving, it puts
    // out the tab it lit.
    if (!m_trackingLeave) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
        // TME_LEAVE is one-shot: OnMouseLeave clears the flag, and the next move arms it again.
        m_trackingLeave = ::TrackMouseEvent(&track) != FALSE;
    }
    const Hit hit = HitTest(point);
    // While a button is held, only its pressed look follows the pointer in and out, and tab hover
    // is frozen.
    if (m_pressState == kPressButton) {
        const bool inside = hit.kind == kPressButton && hit.index == m_pressedIndex;
        if (inside != m_pressedInside) {
            m_pressedInside = inside;
            Invalidate(FALSE);
        }
        return;
    }
    const int hovered = hit.kind == kPressTab ? hit.index : -1;
    // Hover changes only when nothing is pressed, so a pressed tab stays lit until release.
    if (m_pressState == kPressNothing && hovered != m_hoveredIndex) {
        m_hoveredIndex = hovered;
        Invalidate(FALSE);
    }
}

LRESULT CEffectPaletteView::OnMouseLeave(WPARAM, LPARAM)
{
    m_trackingLeave = false;
    if (m_pressState == kPressNothing && m_hoveredIndex != -1) {
        m_hoveredIndex = -1;
        Invalidate(FALSE);
    }
    return 0;
}

void CEffectPaletteView::SendCommand(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_buttons[m_currentTab].size())
        return;
    CPanelElement* button = m_buttons[m_currentTab][static_cast<size_t>(index)].get();
    // Nothing is sent for a disabled button or when there is no live view.
    if (!button->IsEnabled() || !m_activeView || !m_activeView->m_hWnd)
        return;
    CNyMultiTrackView* view = m_activeView;
    // SendMessage runs the command before returning, for example a modal dialog, and during that
    // time the active view can change or be destroyed.
    view->SendMessage(WM_COMMAND, static_cast<WPARAM>(button->GetElementId()), 0);
    // The launcher may have been told of another view meanwhile.
    if (view != m_activeView || !view->m_hWnd)
        return;
    auto* document = dynamic_cast<CNyMultiTrackDoc*>(view->GetDocument());
    // After a command that left the document in fade or envelope edit mode, the keyboard focus
    // moves from the pane to the view.
    if (document && (document->GetEditMode() == kEditFade || document->GetEditMode() == kEditEnvelope))
        view->SetFocus();
}

void CEffectPaletteView::SwitchTab(int tab)
{
    m_currentTab = tab;
    // A new tab starts at its first line, with the focus on its first button.
    m_firstLine = 0;
    m_focusIndex = 0;
    UpdateRows();
}

void CEffectPaletteView::ScrollTo(int line)
{
    // The line is clamped to 0 through m_scrollMaximum; an unchanged line skips the relayout.
    line = std::min(std::max(line, 0), m_scrollMaximum);
    if (line == m_firstLine)
        return;
    m_firstLine = line;
    UpdateRows();
}

void CEffectPaletteView::MoveFocus(int index)
{
    const int count = static_cast<int>(m_buttons[m_currentTab].size());
    if (count == 0)
        return;
    m_focusIndex = std::min(std::max(index, 0), count - 1);
    const int line = m_focusIndex / kButtonsPerLine;
    if (line < m_firstLine)
        ScrollTo(line);
    else if (line >= m_firstLine + VisibleLines())
        ScrollTo(line - VisibleLines() + 1);
    Invalidate(FALSE);
}

void CEffectPaletteView::OnKeyDown(UINT key, UINT, UINT)
{
    const int count = static_cast<int>(m_buttons[m_currentTab].size());
    const int column = m_focusIndex % kButtonsPerLine;
    switch (key) {
    case VK_RETURN:
        // The pressed look is painted at once (RDW_UPDATENOW) and cleared before the command is
        // sent. The final Invalidate shows the normal frame again after the command.
        m_pressState = kPressButton;
        m_pressedIndex = m_focusIndex;
        m_pressedInside = true;
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        m_pressState = kPressNothing;
        m_pressedIndex = -1;
        SendCommand(m_focusIndex);
        Invalidate(FALSE);
        break;
    case VK_TAB: // with two tabs, Tab and Shift+Tab both go to the other one
        SwitchTab((m_currentTab + 1) % 2);
        break;
    case VK_ESCAPE:
        // Escape cancels only while the view is in an edit mode.
        if (m_activeView && m_activeView->m_hWnd && m_activeView->GetEditMode() != 0)
            m_activeView->SendMessage(WM_COMMAND, kCommandCancelEdit, 0);
        break;
    case VK_LEFT:
        MoveFocus(m_focusIndex - 1);
        break;
    case VK_RIGHT:
        MoveFocus(m_focusIndex + 1);
        break;
    case VK_UP:
        // Up and Down move only when the target button exists; Left and Right clamp at the ends
        // and cross line boundaries.
        if (m_focusIndex - kButtonsPerLine >= 0)
            MoveFocus(m_focusIndex - kButtonsPerLine);
        break;
    case VK_DOWN:
        if (m_focusIndex + kButtonsPerLine < count)
            MoveFocus(m_focusIndex + kButtonsPerLine);
        break;
    case VK_HOME:
        MoveFocus(0);
        ScrollTo(0);
        break;
    case VK_END:
        MoveFocus(count - 1);
        ScrollTo(m_scrollMaximum);
        break;
    case VK_PRIOR: {
        const int top = m_firstLine * kButtonsPerLine + column;
        if (m_focusIndex != top) {
            MoveFocus(top);
        } else {
            ScrollTo(m_firstLine - VisibleLines());
            MoveFocus(m_firstLine * kButtonsPerLine + column);
        }
        break;
    }
    case VK_NEXT: {
        // Page Down works the same way toward the last visible line, clamped to the last button
        // when the column is short.
        const int bottom = std::min(count - 1, (m_firstLine + VisibleLines() - 1) * kButtonsPerLine + column);
        if (m_focusIndex != bottom) {
            MoveFocus(bottom);
        } else {
            ScrollTo(m_firstLine + VisibleLines());
            MoveFocus(std::min(count - 1, (m_firstLine + VisibleLines() - 1) * kButtonsPerLine + column));
        }
        break;
    }
    default:
        break;
    }
}

// The focus button is framed only while the pane has the focus: the frame comes and goes with
// it, however it came (a press on the caption gives it without a paint) or went.
void CEffectPaletteView::OnSetFocus(CWnd*)
{
    // Default runs the window's standard focus handling before the repaint.
    Default();
    Invalidate(FALSE);
}

void CEffectPaletteView::OnKillFocus(CWnd*)
{
    Default();
    Invalidate(FALSE);
}

UINT CEffectPaletteView::OnGetDlgCode()
{
    // Enter, Tab and the arrows all reach OnKeyDown instead of being taken by dialog navigation.
    return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB;
}

void CEffectPaletteView::OnVScroll(UINT code, UINT position, CWnd*)
{
    switch (code) {
    case SB_LINEUP:
        ScrollTo(m_firstLine - 1);
        break;
    case SB_LINEDOWN:
        ScrollTo(m_firstLine + 1);
        break;
    case SB_PAGEUP:
        ScrollTo(m_firstLine - VisibleLines());
        break;
    case SB_PAGEDOWN:
        ScrollTo(m_firstLine + VisibleLines());
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Thumb positions are line numbers, since the bar's range is 0 to m_scrollMaximum with a
        // page of 1.
        ScrollTo(static_cast<int>(position));
        break;
    case SB_TOP:
        ScrollTo(0);
        break;
    case SB_BOTTOM:
        ScrollTo(m_scrollMaximum);
        break;
    default:
        break;
    }
}

BOOL CEffectPaletteView::OnMouseWheel(UINT, short delta, CPoint point)
{
    RECT client{};
    GetClientRect(&client);
    POINT inside = point;
    ScreenToClient(&inside);
    // A wheel over another window is refused (FALSE) so that it can be handled elsewhere.
    if (!::PtInRect(&client, inside))
        return FALSE;
    // Each wheel message moves one line, whatever the size of the delta.
    ScrollTo(m_firstLine + (delta > 0 ? -1 : 1));
    return TRUE;
}

void CEffectPaletteView::OnSize(UINT type, int cx, int cy)
{
    (void)type;
    (void)cx;
    (void)cy;
    // The number of lines that fit depends on the new size, so the layout is redone.
    UpdateRows();
}

BOOL CEffectPaletteView::OnEraseBkgnd(CDC*)
{
    // Erasing is skipped because OnDraw fills every pixel of the client area.
    return TRUE;
}

void CEffectPaletteView::OnPaint()
{
    PAINTSTRUCT ps;
    HDC target = ::BeginPaint(m_hWnd, &ps);
    CDC dc(target);
    OnDraw(&dc);
    ::EndPaint(m_hWnd, &ps);
}

void CEffectPaletteView::OnDraw(CDC* target)
{
    RECT client{};
    GetClientRect(&client);
    MemoryDC buffer;
    // Everything is drawn into the off-screen buffer; when it cannot be created, nothing is drawn.
    CDC* dc = buffer.Create(target, CRect(client));
    if (!dc)
        return;
    dc->FillSolidRect(client, kFrameColour);
    const int barWidth = BarWidth();
    const CSize top = GetSkinImageSize(kSkinElBaseTop), bottom = GetSkinImageSize(kSkinElBaseBottom);
    RECT grid{0, kTabStripHeight, client.right - barWidth, client.bottom - bottom.cy};
    dc->FillSolidRect(grid, kGridColour);
    // The top skin is tiled no lower than the tab strip.
    TileSkinImage(dc, kSkinElBaseTop, RECT{0, 0, client.right, std::min<LONG>(kTabStripHeight, top.cy)});

    for (size_t t = 0; t < m_tabs.size(); ++t) {
        const bool selected = static_cast<int>(t) == m_currentTab;
        // A tab is not shown hot while a button is held.
        const bool hot = static_cast<int>(t) == m_hoveredIndex && m_pressState != kPressButton;
        const int frame = selected ? (hot ? kTabSelectedHot : kTabSelected) : (hot ? kTabHot : kTabNormal);
        m_tabs[t]->DrawFrame(dc, kSkinElBaseTop, frame);
    }

    // The buttons stay inside the grid; the tab strip is drawn over what scrolled past.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(grid);
    CNyMultiTrackDoc* document =
        m_activeView ? dynamic_cast<CNyMultiTrackDoc*>(m_activeView->GetDocument()) : nullptr;
    const int editMode = document ? document->GetEditMode() : 0;
    for (size_t i = 0; i < m_buttons[m_currentTab].size(); ++i) {
        // A button scrolled out of the grid is left out: clipped away, it still cost the
        // decoding of its image and a draw (a third of the first paint at start).
        RECT place = ButtonRect(m_currentTab, i), shown;
        if (!::IntersectRect(&shown, &place, &grid))
            continue;
        CPanelElement* button = m_buttons[m_currentTab][i].get();
        int frame = button->IsEnabled() ? kFrameNormal : kFrameDisabled;
        // Every button is off while a fade or an envelope is edited: the one of that edit is
        // drawn on all the same, or nothing would show which edit runs.
        if (editMode != 0 && button->GetElementId() == editMode)
            frame = kFrameOn;
        // A held button shows pressed only while the pointer is over it, and this overrides the
        // disabled or on frame.
        if (static_cast<int>(i) == m_pressedIndex && m_pressState == kPressButton && m_pressedInside)
            frame = kFramePressed;
        button->DrawFrame(dc, -1, frame);
        // The focus frame is one pixel inside the button and is drawn only while the pane itself
        // has the focus.
        if (static_cast<int>(i) == m_focusIndex && ::GetFocus() == m_hWnd) {
            RECT r = ButtonRect(m_currentTab, i);
            ::InflateRect(&r, -1, -1);
            CBrush focus(kFocusColour);
            ::FrameRect(dc->m_hDC, &r, static_cast<HBRUSH>(focus.m_hObject));
        }
    }
    dc->RestoreDC(saved);
    // The bottom edge and the grip in its corner, over whatever line is cut there.
    if (bottom.cy > 0) {
        TileSkinImage(dc, kSkinElBaseBottom, RECT{0, client.bottom - bottom.cy, client.right - barWidth, client.bottom});
        const CSize grip = GetSkinImageSize(kSkinElResize);
        DrawSkinImage(dc, kSkinElResize, client.right - barWidth - grip.cx, client.bottom - grip.cy);
    }
    // The finished buffer goes to the screen in one copy.
    target->BitBlt(0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
}

BOOL CEffectPaletteView::PreTranslateMessage(MSG* msg)
{
    // The pane's mouse messages are relayed to the tool tip so it can show and hide its tips.
    if (m_toolTip && msg->hwnd == m_hWnd && msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST)
        ::SendMessageA(m_toolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
    return CView::PreTranslateMessage(msg);
}
