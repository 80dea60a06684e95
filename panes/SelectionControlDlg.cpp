/*
 * Shows the active document's selection as three edit fields (start, end, length) and turns typed
 * values back into the selection. The mode list picks the two typed fields and makes the third
 * read-only. A field whose edit control reports no modification is read from its stored position
 * (m_start, m_end, m_length), not from its text, so only typed text is parsed. Leaving a field or
 * pressing Enter commits it: CommitField checks the values against the document length, rewrites
 * all three fields and hands them to ApplyFields, which sets the selection and tells the view.
 * ReadFormat must fill the sample rate and frame rate before any text is parsed or formatted.
 */
#include "SelectionControlDlg.h"

#include "ControllerViewLink.h"
#include "MultiTrackDoc.h"
#include "PanesIds.h"
#include "SelectionFieldText.h"
#include "SelectionModel.h"

#include <algorithm>

namespace {

// Reads at most 255 characters of a window's text; longer text comes back cut short.
std::string WindowText(HWND hwnd)
{
    char buffer[256] = "";
    ::GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
}

} // namespace

CSelectionControlDlg::CSelectionControlDlg() : CDialogPane(IDD_SELECTION_CONTROL) {}

// Fills both lists and selects their first entries. ApplyModeReadOnly then locks the field
// matching mode 0.
BOOL CSelectionControlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND mode = ::GetDlgItem(m_hWnd, IDC_SELCTRL_MODE);
    for (UINT id = IDS_FIXED_START_END; id <= IDS_FIXED_END_LENGTH; ++id) {
        CString text;
        text.LoadString(id);
        ::SendMessageA(mode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
    }
    ::SendMessageA(mode, CB_SETCURSEL, 0, 0);
    HWND unit = ::GetDlgItem(m_hWnd, IDC_SELCTRL_UNIT);
    // Six unit names are added in order. A list index i is later read as unit bit 1 << i, so index
    // 5 falls to the last case of SelectionUnitIndex.
    for (UINT id = 10004; id <= 10009; ++id) {
        CString text;
        text.LoadString(id);
        ::SendMessageA(unit, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
    }
    ::SendMessageA(unit, CB_SETCURSEL, 0, 0);
    ApplyModeReadOnly();
    return TRUE;
}

CNyMultiTrackDoc* CSelectionControlDlg::Document() const
{
    return m_view ? m_view->GetDocument() : nullptr;
}

// The link is kept even before the dialog window exists. The fields are only filled once m_hWnd is
// set.
void CSelectionControlDlg::SetView(ControllerViewLink* view)
{
    m_view = view;
    if (!m_hWnd)
        return;
    if (view) {
        UpdateFromSelection();
        return;
    }
    // With no document left the fields are empty, as at start, not the closed one's times.
    EmptyFields();
}

void CSelectionControlDlg::EmptyFields()
{
    // The text is cleared only when not already empty. Each stored position is reset, so an
    // untouched field later reads as 0.
    for (int id : {IDC_SELCTRL_START, IDC_SELCTRL_END, IDC_SELCTRL_LENGTH}) {
        if (!WindowText(::GetDlgItem(m_hWnd, id)).empty())
            ::SetDlgItemTextA(m_hWnd, id, "");
        Stored(id) = 0;
    }
}

int CSelectionControlDlg::Mode() const
{
    // A list with no selection (CB_ERR, -1) counts as mode 0, which keeps the readOnly[mode]
    // lookup in range.
    const int mode = int(::SendDlgItemMessageA(m_hWnd, IDC_SELCTRL_MODE, CB_GETCURSEL, 0, 0));
    return mode < 0 ? 0 : mode;
}

void CSelectionControlDlg::ApplyModeReadOnly()
{
    // The derived field for each Mode value: start/end locks length, start/length locks end,
    // end/length locks start.
    const int readOnly[3] = {IDC_SELCTRL_LENGTH, IDC_SELCTRL_END, IDC_SELCTRL_START};
    const int mode = Mode();
    for (int id : {IDC_SELCTRL_START, IDC_SELCTRL_END, IDC_SELCTRL_LENGTH})
        ::SendDlgItemMessageA(m_hWnd, id, EM_SETREADONLY, id == readOnly[mode], 0);
}

// Fails without a document or track set. Callers then skip parsing, or empty the fields, because
// every conversion depends on m_rate and m_frameRate.
bool CSelectionControlDlg::ReadFormat()
{
    CNyMultiTrackDoc* doc = Document();
    if (!doc || !doc->GetTrackSet())
        return false;
    DWORD rate = 0;
    doc->GetTrackSet()->GetSamplesPerSec(&rate);
    m_rate = rate;
    m_frameRate = doc->GetSettings().frameRate;
    return true;
}

// While the document's ruler unit word is the one seen last, the pane's own list choice wins: the
// low byte is replaced by that choice's bit. For example, word 0x102 with list index 3 gives
// 0x108. A changed ruler word is returned as it is and remembered, so the fields follow the ruler
// until the user picks again.
uint32_t CSelectionControlDlg::GetUnitFlags()
{
    CNyMultiTrackDoc* doc = Document();
    const uint32_t word = doc ? doc->GetSettings().rulerUnit : 1;
    if (word == m_lastUnitWord) {
        const int index = int(::SendDlgItemMessageA(m_hWnd, IDC_SELCTRL_UNIT, CB_GETCURSEL, 0, 0));
        return (word & ~0xFFu) | (1u << std::max(index, 0));
    }
    m_lastUnitWord = word;
    return word;
}

int64_t& CSelectionControlDlg::Stored(int id)
{
    // Any id other than start or end maps to the length slot.
    return id == IDC_SELCTRL_START ? m_start : id == IDC_SELCTRL_END ? m_end : m_length;
}

// Also moves the unit list to the unit's index. The text is replaced only when it differs, and the
// modify flag is cleared, so the stored position stands for the field until the user types again.
void CSelectionControlDlg::SetField(int id, uint32_t unit, int64_t position)
{
    const std::string text = FormatSelectionField(unit, m_rate, m_frameRate, position);
    ::SendDlgItemMessageA(m_hWnd, IDC_SELCTRL_UNIT, CB_SETCURSEL, SelectionUnitIndex(unit), 0);
    HWND edit = ::GetDlgItem(m_hWnd, id);
    if (WindowText(edit) != text)
        ::SetWindowTextA(edit, text.c_str());
    ::SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    Stored(id) = position;
}

void CSelectionControlDlg::UpdateFromSelection()
{
    // A hidden or unattached pane is left as it is and is refilled when UpdateFromSelection runs
    // again.
    if (!m_view || !m_hWnd || !::IsWindowVisible(m_hWnd))
        return;
    CNyMultiTrackDoc* doc = Document();
    if (!ReadFormat()) {
        EmptyFields();
        return;
    }
    int64_t start = 0;
    // The selection gives start and length; the end field shows their sum.
    const int64_t length = doc->GetSelection()->GetStartAndLength(&start);
    const uint32_t unit = GetUnitFlags();
    SetField(IDC_SELCTRL_START, unit, start);
    SetField(IDC_SELCTRL_END, unit, start + length);
    SetField(IDC_SELCTRL_LENGTH, unit, length);
}

// An untouched field returns its stored position. A typed one is parsed in the unit selected in
// the list, and the result (even -1) becomes its stored position with the modify flag cleared.
int64_t CSelectionControlDlg::GetFieldValue(int id)
{
    HWND edit = ::GetDlgItem(m_hWnd, id);
    if (!::SendMessageA(edit, EM_GETMODIFY, 0, 0))
        return Stored(id);
    // List index 0..5 becomes bit 1..32; a missing selection is clamped to bit 1.
    const uint32_t unit = 1u << std::max(0, int(::SendDlgItemMessageA(m_hWnd, IDC_SELCTRL_UNIT, CB_GETCURSEL, 0, 0)));
    const int64_t value = ParseSelectionField(WindowText(edit).c_str(), unit, m_rate, m_frameRate);
    ::SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    Stored(id) = value;
    // Only the hours : minutes : seconds unit is rewritten after parsing, so "1:2:3" is shown
    // again as "01 : 02 : 03.000".
    if (value >= 0 && unit == 1) {
        // The typed time is shown again in its normal form.
        ::SetWindowTextA(edit, FormatSelectionField(unit, m_rate, m_frameRate, value).c_str());
        ::SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    }
    return value;
}

// True when the focus is on one of the pane's six controls.
bool CSelectionControlDlg::FocusInPane() const
{
    const HWND focus = ::GetFocus();
    for (int id : {IDC_SELCTRL_START, IDC_SELCTRL_END, IDC_SELCTRL_LENGTH, IDOK, IDC_SELCTRL_MODE, IDC_SELCTRL_UNIT})
        if (focus && focus == ::GetDlgItem(m_hWnd, id))
            return true;
    return false;
}

// When focus has already left the pane, nothing is done. Otherwise the refused field beeps, gets
// the focus back and is marked modified, so it is parsed again when next committed.
void CSelectionControlDlg::ReportField(int id)
{
    if (!FocusInPane())
        return;
    ::MessageBeep(0);
    HWND edit = ::GetDlgItem(m_hWnd, id);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETMODIFY, TRUE, 0);
}

// Every field is reread, then checked in the current mode against the document length. Values that
// are each in range but disagree with each other are either left for more typing or corrected: in
// start/end mode a start past the end is swapped, so 5 s and 3 s become 3 s to 5 s. The three
// fields are rewritten before ApplyFields.
bool CSelectionControlDlg::CommitField(int id)
{
    (void)id; // every field is read again: the one left and the others
    CNyMultiTrackDoc* doc = Document();
    if (!doc || !doc->GetTrackSet())
        return false;
    const HWND focus = ::GetFocus();
    // Enter ends the typing as leaving the field does: a start past the end is swapped and an
    // end past the document refused, not kept back silently for more typing.
    auto focused = [&](int field) { return !m_applying && focus && focus == ::GetDlgItem(m_hWnd, field); };
    int64_t start = GetFieldValue(IDC_SELCTRL_START);
    int64_t end = GetFieldValue(IDC_SELCTRL_END);
    int64_t length = GetFieldValue(IDC_SELCTRL_LENGTH);
    LONGLONG documentLength = 0;
    doc->GetTrackSet()->GetLength(&documentLength, 0);
    // A position may equal the document length but not exceed it; -1 from a refused parse is
    // outside.
    auto inside = [&](int64_t v) { return v >= 0 && v <= documentLength; };
    switch (Mode()) {
    case kStartEnd:
        if (!inside(start)) {
            ReportField(IDC_SELCTRL_START);
            return false;
        }
        if (!inside(end)) {
            ReportField(IDC_SELCTRL_END);
            return false;
        }
        // When focus has moved to the other typed field, that field is marked modified and the
        // commit waits for it to be left. Under Enter, focused() is false, so the pair is swapped
        // at once.
        if (start > end) {
            if (focused(IDC_SELCTRL_START) || focused(IDC_SELCTRL_END)) {
                ::SendMessageA(focus, EM_SETMODIFY, TRUE, 0);
                return false;
            }
            std::swap(start, end);
        }
        length = end - start;
        break;
    case kStartLength:
        if (!inside(start)) {
            ReportField(IDC_SELCTRL_START);
            return false;
        }
        // Length is checked on its own first, so a length beyond the document is reported on the
        // length field.
        if (length < 0 || length > documentLength) {
            ReportField(IDC_SELCTRL_LENGTH);
            return false;
        }
        // Start and length are each valid but their sum passes the document end.
        if (!inside(start + length)) {
            if (focused(IDC_SELCTRL_START) || focused(IDC_SELCTRL_LENGTH)) {
                ::SendMessageA(focus, EM_SETMODIFY, TRUE, 0);
                return false;
            }
            ReportField(IDC_SELCTRL_LENGTH);
            return false;
        }
        end = start + length;
        break;
    default:
        if (!inside(end)) {
            ReportField(IDC_SELCTRL_END);
            return false;
        }
        if (length < 0 || length > documentLength) {
            ReportField(IDC_SELCTRL_LENGTH);
            return false;
        }
        if (!inside(end - length)) {
            if (focused(IDC_SELCTRL_END) || focused(IDC_SELCTRL_LENGTH)) {
                ::SendMessageA(focus, EM_SETMODIFY, TRUE, 0);
                return false;
            }
            ReportField(IDC_SELCTRL_LENGTH);
            return false;
        }
        start = end - length;
        break;
    }
    // Fields are rewritten in the list's unit, not the ruler word from GetUnitFlags.
    const uint32_t unit = 1u << std::max(0, int(::SendDlgItemMessageA(m_hWnd, IDC_SELCTRL_UNIT, CB_GETCURSEL, 0, 0)));
    SetField(IDC_SELCTRL_START, unit, start);
    SetField(IDC_SELCTRL_END, unit, end);
    SetField(IDC_SELCTRL_LENGTH, unit, length);
    return ApplyFields();
}

// The fields were just rewritten and unmodified, so GetFieldValue returns their stored positions.
// A -1 selects that field's text and beeps.
bool CSelectionControlDlg::ApplyFields()
{
    CNyMultiTrackDoc* doc = Document();
    int64_t values[3];
    const int ids[3] = {IDC_SELCTRL_START, IDC_SELCTRL_END, IDC_SELCTRL_LENGTH};
    for (int i = 0; i < 3; ++i) {
        values[i] = GetFieldValue(ids[i]);
        if (values[i] == -1) {
            HWND edit = ::GetDlgItem(m_hWnd, ids[i]);
            ::SendMessageA(edit, EM_SETSEL, 0, -1);
            ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
            ::MessageBeep(0);
            return false;
        }
    }
    int64_t currentStart = 0;
    const int64_t currentLength = doc->GetSelection()->GetStartAndLength(&currentStart);
    int64_t start = values[0];
    int64_t end = values[1];
    // A length that differs from the current selection decides the end. For example, selection
    // 100..300 with length typed as 250 gives an end of 350, clamped at 0.
    if (values[2] != currentLength)
        end = std::max<int64_t>(start + values[2], 0);
    // An unchanged selection is not set again and the view is not notified.
    if (start == currentStart && end == currentStart + currentLength && values[2] == currentLength)
        return true;
    doc->GetSelection()->SetSelection(start, end, FALSE);
    if (m_view)
        m_view->SelectionMoved();
    return true;
}

// Enter commits the focused field only when it was typed. A refused commit returns early so the
// keys stay in the pane.
void CSelectionControlDlg::OnOK()
{
    const HWND focus = ::GetFocus();
    for (int id : {IDC_SELCTRL_START, IDC_SELCTRL_END, IDC_SELCTRL_LENGTH})
        // A refused field keeps the keys for its correction: in the view they would be commands.
        if (focus == ::GetDlgItem(m_hWnd, id) && ::SendMessageA(focus, EM_GETMODIFY, 0, 0) && ReadFormat()) {
            // Set for the duration of this commit so CommitField resolves start/end conflicts
            // instead of waiting for the other field.
            m_applying = true;
            const bool taken = CommitField(id);
            m_applying = false;
            if (!taken)
                return;
        }
    if (m_view) {
        // The middle of the selection comes into sight.
        if (CNyMultiTrackDoc* doc = Document()) {
            int64_t start = 0;
            const int64_t length = doc->GetSelection()->GetStartAndLength(&start);
            // The view is brought to the selection's middle: start 1000 with length 501 shows
            // position 1250.
            m_view->ShowPosition(start + length / 2);
        }
        m_view->SelectionMoved();
        if (HWND view = m_view->GetViewWindow())
            ::SetFocus(view);
    }
}

void CSelectionControlDlg::OnCancel()
{
    // Escape drops what was typed: the fields show the selection again.
    UpdateFromSelection();
}

BEGIN_MESSAGE_MAP(CSelectionControlDlg, CDialogPane)
    ON_EN_KILLFOCUS(IDC_SELCTRL_START, OnStartKillFocus)
    ON_EN_KILLFOCUS(IDC_SELCTRL_END, OnEndKillFocus)
    ON_EN_KILLFOCUS(IDC_SELCTRL_LENGTH, OnLengthKillFocus)
    ON_CBN_SELCHANGE(IDC_SELCTRL_UNIT, OnUnitChange)
    ON_CBN_SELCHANGE(IDC_SELCTRL_MODE, ApplyModeReadOnly)
END_MESSAGE_MAP()

void CSelectionControlDlg::CommitIfTyped(int id)
{
    // Kill-focus commits only typed text, and only when the rate is known.
    if (::SendDlgItemMessageA(m_hWnd, id, EM_GETMODIFY, 0, 0) && ReadFormat())
        CommitField(id);
}

void CSelectionControlDlg::OnStartKillFocus()
{
    CommitIfTyped(IDC_SELCTRL_START);
}

void CSelectionControlDlg::OnEndKillFocus()
{
    CommitIfTyped(IDC_SELCTRL_END);
}

void CSelectionControlDlg::OnLengthKillFocus()
{
    CommitIfTyped(IDC_SELCTRL_LENGTH);
}

void CSelectionControlDlg::OnUnitChange()
{
    // Remembering the document's word makes GetUnitFlags take the list choice on the refresh that
    // follows.
    m_lastUnitWord = Document() ? Document()->GetSettings().rulerUnit : m_lastUnitWord;
    // The selection itself in the new unit: a refused field holds no position to show.
    UpdateFromSelection();
}

CSelectionControlDlg* CreateSelectionControlPane(CWnd* mainFrame)
{
    return CreateDialogPane<CSelectionControlDlg>(mainFrame, "Selection Control", CRect(0, 0, 320, 160));
}
