/*
 * Opens an editable box over one mark's name, lets the user rename or delete the mark, and then
 * removes the box. BeginLabelEdit ends any open in-place edit, and StartEdit sizes and places the
 * new box next to the mark's icon. The application's in-place edit slot then owns the box. Enter
 * runs Commit, which creates a modify or delete mark command and runs it through the document's
 * history, and then Close runs. Escape runs Close alone. Close and losing the focus both call
 * EndSoon, which records the box in g_ending so that a timer can end it after the current message
 * has been handled.
 */
#include "LabelEditWnd.h"

#include "AnsiText.h"
#include "BaseWin.h"
#include "ComObject.h"
#include "ComRef.h"
#include "CommandInterfaces.h"
#include "DocCommandIds.h"
#include "FontSet.h"
#include "LabelMarks.h"
#include "LabelTable.h"
#include "MarkCommands.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "ResourceModule.h"
#include "SkinTables.h"
#include "ViewHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The parent pane passes its WM_CTLCOLOREDIT request back to the box under this offset message,
// and the message map sends it to OnCtlColor.
constexpr UINT kReflectedCtlColorEdit = 0x2000 + WM_CTLCOLOREDIT;
// The id of the timer set on the box's parent; EndEditLater kills the timer on its first tick.
constexpr UINT_PTR kEndEditTimer = 0x4C45;

// The name given to the mark commands. The buffer starts as "Cue", and LoadStringA cuts the
// resource string to 255 characters.
std::string CueText()
{
    char text[256] = "Cue";
    ::LoadStringA(GetResourceModule(), IDS_CMD_CUE, text, sizeof text);
    return text;
}

// The box that asked to be ended; a box opened since then stays.
HWND g_ending = nullptr;

// The slot's edit window is deleted outside the box's own message handlers.
void CALLBACK EndEditLater(HWND wnd, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(wnd, id);
    // The box is ended only if the slot still holds it; a newer box already in the slot is left
    // open.
    IInPlaceEditHost* host = GetInPlaceEditHost();
    CWnd* edit = host ? host->GetInPlaceEdit() : nullptr;
    if (edit && edit->m_hWnd == g_ending)
        host->EndInPlaceEdit();
    g_ending = nullptr;
}

// A zero-delay timer ends the box after the current message returns, so the box is not deleted
// while its own key or kill-focus handler is still running. A later call replaces g_ending.
void EndSoon(HWND edit)
{
    HWND parent = ::GetParent(edit);
    g_ending = edit;
    if (parent)
        ::SetTimer(parent, kEndEditTimer, 0, EndEditLater);
}

} // namespace

BEGIN_MESSAGE_MAP(CLabelEditWnd, CEdit)
    ON_WM_KEYDOWN()
    ON_WM_KILLFOCUS()
    ON_MESSAGE(kReflectedCtlColorEdit, OnCtlColor)
END_MESSAGE_MAP()

CLabelEditWnd::~CLabelEditWnd()
{
    m_screen = RECT{};
    if (m_hWnd)
        DestroyWindow();
}

BOOL CLabelEditWnd::StartEdit(CNyMultiTrackView* view, CLabelTable* table, int labelId, DWORD extraStyle)
{
    CNyMultiTrackDoc* doc = view ? view->GetMultiTrackDoc() : nullptr;
    // m_record keeps a copy of the label; an unknown id or an id that is not positive gives FALSE.
    if (!doc || !table || !table->FindById(labelId, &m_record) || m_record.id <= 0)
        return FALSE;
    m_view = view;
    m_table = table;
    m_readOnly = extraStyle & ES_READONLY;
    bool allTracks = m_record.trackId == -1;
    CWnd& pane = allTracks ? static_cast<CWnd&>(view->GetTimeRuler()) : view->GetTrackArea();
    if (!pane.m_hWnd)
        return FALSE;

    // The low byte of the kind picks the mark's skin image, and the box starts after that image's
    // width.
    int kind = m_record.kind & 0xFF;
    int image = kind == kLabelLoop ? kSkinLoopStart : kind == kLabelSection ? kSkinMarkStart : kSkinMarkCue;
    RECT axis = view->GetTrackWaveRect(-1);
    // For example, an axis left of 40, a start at 100.7 pixels (floored to 100) and an image 9
    // wide give a left of 149.
    int left = axis.left + int(std::floor(view->SampleToPixel(m_record.start - view->GetFirstVisibleSample()))) +
               GetSkinImageSize(image).cx;
    RECT strip;
    if (allTracks)
        ::GetClientRect(pane.m_hWnd, &strip);
    else
        strip = view->GetTrackMarkerRect(doc->TrackIdToIndex(m_record.trackId));

    std::string name(m_record.name, strnlen(m_record.name, sizeof m_record.name - 1));
    CFont* font = FontSet::Get(0);
    HDC dc = ::GetDC(pane.m_hWnd);
    HGDIOBJ old = font ? ::SelectObject(dc, font->m_hObject) : nullptr;
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);
    SIZE text{};
    ::GetTextExtentPoint32A(dc, name.c_str(), int(name.size()), &text);
    const int textWidth = text.cx;
    int width = 0;
    // A read-only box fits the name exactly. An editable box gets half the width of twice the
    // name's length, with at least 16 average characters: a 10-character name at average width 7
    // gives (7*20+1)/2 = 70 pixels.
    if (m_readOnly) {
        width = textWidth;
    } else {
        int chars = std::max<int>(16, int(name.size()) * 2);
        width = (metrics.tmAveCharWidth * chars + 1) / 2;
    }
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(pane.m_hWnd, dc);
    int height = metrics.tmHeight;
    // On the ruler the box is centred vertically; on a track it starts at the top of the marker
    // strip. In both cases it sits 2 pixels higher, and 4 pixels are added for the border.
    int top = (allTracks ? (strip.top + strip.bottom - height) / 2 : strip.top) - 2;
    RECT box{left, top, left + width + 4, top + height + 4};

    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | extraStyle;
    if (!CreateEx(0, "EDIT", "", style, box, &pane, kControlId))
        return FALSE;
    if (font)
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->m_hObject), TRUE);
    // The box's border, margins and caret take room too: sized for the text alone it scrolled
    // the name's first letters out of sight.
    RECT shown{};
    SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown));
    // EM_GETRECT gives the formatting rectangle: text 80 pixels wide in a rectangle 76 wide makes
    // the box 6 pixels wider.
    const int missing = textWidth + 2 - (shown.right - shown.left);
    if (missing > 0) {
        box.right += missing;
        MoveWindow(box, FALSE);
    }
    // The limit matches the record's name field less its terminator.
    LimitText(sizeof m_record.name - 1);
    SetWindowText(name.c_str());
    SetSel(0, -1);
    m_screen = box;
    ::MapWindowPoints(pane.m_hWnd, nullptr, reinterpret_cast<POINT*>(&m_screen), 2);
    return TRUE;
}

BOOL CLabelEditWnd::PreTranslateMessage(MSG* msg)
{
    // The document's Cut, Paste and Undo would act on the sound while the user edits the name.
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && ::GetKeyState(VK_CONTROL) < 0 &&
        ::GetKeyState(VK_MENU) >= 0) {
        // Ctrl+A selects all the text. The clipboard and undo keys go straight to the box, and
        // returning TRUE keeps them from the accelerators. Keys pressed with Alt pass through.
        switch (msg->wParam) {
        case 'A':
            SetSel(0, -1);
            return TRUE;
        case 'X':
        case 'C':
        case 'V':
        case 'Z':
            ::TranslateMessage(msg);
            ::DispatchMessageA(msg);
            return TRUE;
        default:
            break;
        }
    }
    return CEdit::PreTranslateMessage(msg);
}

void CLabelEditWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key != VK_RETURN && key != VK_ESCAPE) {
        CEdit::OnKeyDown(key, repeat, flags);
        return;
    }
    // Escape skips the commit, so nothing is written.
    if (key == VK_RETURN)
        Commit();
    Close();
}

void CLabelEditWnd::Commit()
{
    CNyMultiTrackDoc* doc = m_view ? m_view->GetMultiTrackDoc() : nullptr;
    if (!doc || !doc->GetHistory())
        return;
    // A name is at most 255 characters and its terminator.
    std::string name = WindowTextWithin(m_hWnd, sizeof m_record.name - 1);
    // If the untrimmed text equals the stored name, no step is added.
    if (strncmp(name.c_str(), m_record.name, sizeof m_record.name) == 0)
        return;
    // Only trailing spaces are cut: "Intro  " becomes "Intro", and "   " becomes empty.
    name.erase(name.find_last_not_of(' ') == std::string::npos ? 0 : name.find_last_not_of(' ') + 1);
    HRESULT hr = S_OK;
    if (name.empty()) {
        // Blanks delete the mark, as a step the user can undo; its lines down the tracks go too.
        InvalidateLabel(m_view, m_record.id);
        ComRef<DelMarkCommand> command(
            ComObject<IEditCommand>::Create<DelMarkCommand>(CueText().c_str(), doc, m_record.id));
        // The history's Do runs the command; if the command could not be created, the result is
        // out of memory.
        hr = command ? doc->GetHistory()->Do(command.Get(), TRUE) : E_OUTOFMEMORY;
    } else {
        // The copy differs only in its name, and zero-filling keeps the rest of the field and the
        // terminator zero.
        LabelRecord renamed = m_record;
        memset(renamed.name, 0, sizeof renamed.name);
        memcpy(renamed.name, name.data(), std::min(name.size(), sizeof renamed.name - 1));
        ComRef<ModMarkCommand> command(
            ComObject<IEditCommand>::Create<ModMarkCommand>(CueText().c_str(), doc, renamed));
        hr = command ? doc->GetHistory()->Do(command.Get(), TRUE) : E_OUTOFMEMORY;
    }
    // A failure shows an error box; the marker list is refreshed either way.
    if (FAILED(hr))
        GetViewHost().ShowErrorBox(hr, nullptr);
    GetViewHost().RefreshMarkerList(-1);
}

void CLabelEditWnd::Close()
{
    // Hiding the box hands the focus to its pane, which takes no keys: asked after the hide,
    // the keys stayed lost until a click into the track.
    const bool hadFocus = ::GetFocus() == m_hWnd;
    ShowWindow(SW_HIDE);
    // The box is only hidden here; the slot destroys it once the timer fires.
    EndSoon(m_hWnd);
    if (!m_view)
        return;
    bool allTracks = m_record.trackId == -1;
    CWnd& pane = allTracks ? static_cast<CWnd&>(m_view->GetTimeRuler()) : m_view->GetTrackArea();
    if (!pane.m_hWnd)
        return;
    RECT strip{};
    CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc();
    if (!allTracks && doc)
        strip = m_view->GetTrackMarkerRect(doc->TrackIdToIndex(m_record.trackId));
    ::InvalidateRect(pane.m_hWnd, allTracks ? nullptr : &strip, TRUE);
    if (hadFocus)
        ::SetFocus(m_view->m_hWnd);
}

// Losing the focus ends the box without committing the typed text.
void CLabelEditWnd::OnKillFocus(CWnd* next)
{
    CEdit::OnKillFocus(next);
    EndSoon(m_hWnd);
}

LRESULT CLabelEditWnd::OnCtlColor(WPARAM dc, LPARAM)
{
    ::SetBkMode(reinterpret_cast<HDC>(dc), TRANSPARENT);
    // The text is drawn over the system's tooltip-background brush, which the system owns.
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_INFOBK));
}

void StartNewLabelEdit(CommandDocument* document, const LabelRecord& record, DWORD style)
{
    (void)style; // the new mark's name is offered for typing
    // Nothing opens if the document is not a multitrack document or has no created view.
    auto* doc = dynamic_cast<CNyMultiTrackDoc*>(document);
    auto* view = doc ? dynamic_cast<CNyMultiTrackView*>(doc->GetMultiTrackView()) : nullptr;
    if (view && view->m_hWnd)
        GetViewHost().BeginLabelEdit(view, record.id);
}

void BeginLabelEdit(CNyMultiTrackView* view, int labelId)
{
    IInPlaceEditHost* host = GetInPlaceEditHost();
    CNyMultiTrackDoc* doc = view ? view->GetMultiTrackDoc() : nullptr;
    if (!host || !doc)
        return;
    // Any open box is ended first, so the slot holds only one box at a time.
    host->EndInPlaceEdit();
    auto* edit = new CLabelEditWnd;
    if (!edit->StartEdit(view, &doc->GetLabels(), labelId, 0)) {
        // The box was never given to the slot, so it is deleted here.
        delete edit;
        return;
    }
    // From here on the slot owns the box and deletes it when the edit ends.
    host->BeginInPlaceEdit(edit, CLabelEditWnd::kControlId);
    edit->SetFocus();
}
