/*
 * Runs a modal dialog that edits one label record's name and its start, end and length, and can
 * preview the label through the document's playback engine. The caller fills record, sampleRate,
 * unit, frameRate and document before DoModal, and OnInitDialog shows them. TestField checks the
 * position fields and writes them back into record when a field loses focus, on OK and before a
 * preview; OnOK then stores the trimmed name. A preview replaces the engine's selection and loop
 * range with the label's, and EndOfPlayback puts the document's selection back when the player's
 * registered stop message arrives or the user stops it. The engine's shuttle start, read when the
 * dialog opens, is written back when the dialog closes or is destroyed.
 */
#include "EditMarkersDlg.h"

#include "AnsiText.h"
#include "DocumentHost.h"
#include "HelpLauncher.h"
#include "KsMultiTrackLoader.h"
#include "MultiTrackDoc.h"
#include "PanesIds.h"
#include "PositionText.h"
#include "SelectionModel.h"
#include "TimeUnitCombo.h"
#include "TracksStopMessage.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Positions must stay below 2^32 (4294967296); a start plus length that reaches it is refused.
constexpr int64_t kPositionLimit = int64_t(1) << 32;
// "NyTracksStop", read by the message map when a message arrives.
const UINT g_tracksStop = RegisterTracksStopMessage();

// Strips spaces and tabs from both ends: "  ab \t" gives first 2 and last 3, so substr(2, 2) is
// "ab". An empty string, or one of blanks only, gives "".
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

CEditMarkersDlg::CEditMarkersDlg(CWnd* parent) : CDialog(IDD_EDIT_MARKERS, parent) {}

CEditMarkersDlg::~CEditMarkersDlg()
{
    m_player.Reset();
}

// Only section and loop labels carry an end. The kind is compared by its low byte alone, so higher
// bits do not change the answer.
bool CEditMarkersDlg::HasEnd() const
{
    const int32_t kind = record.kind & 0xFF;
    return kind == kLabelSection || kind == kLabelLoop;
}

BOOL CEditMarkersDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The shuttle start is saved before any preview changes it; StopPreview(true) writes it back.
    if (document && document->GetTrackSet())
        document->GetTrackSet()->GetShuttleStart(&m_savedEngineValue);
    // record.name may fill its array with no terminator, so it is copied into a zeroed buffer one
    // byte longer before trimming.
    char name[sizeof record.name + 1] = "";
    std::memcpy(name, record.name, sizeof record.name);
    ::SetDlgItemTextA(m_hWnd, IDC_EDITMARK_NAME, Trimmed(name).c_str());
    ::SendDlgItemMessageA(m_hWnd, IDC_EDITMARK_NAME, EM_LIMITTEXT, kPaneNameLimit, 0);
    std::string track;
    // A track id of -1 marks a label on all tracks.
    if (record.trackId == -1) {
        CString all;
        if (!all.LoadString(IDS_ALL_TRACKS))
            all = "All";
        track = std::string(" ") + all.GetString();
    } else {
        // Shown 1-based; without a document the track id itself is shown plus one.
        const int index = document ? document->GetTrackIndex(record.trackId) : record.trackId;
        track = " " + std::to_string(index + 1);
    }
    ::SetDlgItemTextA(m_hWnd, IDC_EDITMARK_TRACK, track.c_str());
    HWND pair = ::GetDlgItem(m_hWnd, IDC_EDITMARK_PAIR);
    // The pair choices come from consecutive string resources, so their order in the combo is the
    // numbering Mode() returns and the mode constants are compared against.
    for (UINT id = IDS_FIXED_START_END; id <= IDS_FIXED_END_LENGTH; ++id) {
        CString text;
        text.LoadString(id);
        ::SendMessageA(pair, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
    }
    ::SendMessageA(pair, CB_SETCURSEL, 0, 0);
    // ShowFields fills the fields and enables or disables the pair combo by kind; ApplyMode then
    // enables the fields that the first pair choice uses.
    ShowFields();
    ApplyMode();
    FillTimeUnitCombo(::GetDlgItem(m_hWnd, IDC_TIME_UNIT), unit);
    return TRUE;
}

void CEditMarkersDlg::ShowFields()
{
    // Clearing the modify flag after each write lets TestField treat a field the user has not
    // typed in as unchanged.
    auto show = [&](int id, int64_t position) {
        ::SetDlgItemTextA(m_hWnd, id, FormatPosition(sampleRate, unit, frameRate, position).c_str());
        ::SendDlgItemMessageA(m_hWnd, id, EM_SETMODIFY, FALSE, 0);
    };
    show(IDC_EDITMARK_START, record.start);
    if (HasEnd()) {
        show(IDC_EDITMARK_END, record.end);
        show(IDC_EDITMARK_LENGTH, record.end - record.start);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EDITMARK_PAIR), TRUE);
        // A loop label's name cannot be edited.
        if (IsLoop())
            ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EDITMARK_NAME), FALSE);
    } else {
        for (int id : {IDC_EDITMARK_END, IDC_EDITMARK_LENGTH, IDC_EDITMARK_PAIR})
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    }
}

// A combo with no selection returns CB_ERR, which is read here as the first choice.
int CEditMarkersDlg::Mode() const
{
    const int mode = int(::SendDlgItemMessageA(m_hWnd, IDC_EDITMARK_PAIR, CB_GETCURSEL, 0, 0));
    return mode < 0 ? 0 : mode;
}

void CEditMarkersDlg::SetMode(int mode)
{
    ::SendDlgItemMessageA(m_hWnd, IDC_EDITMARK_PAIR, CB_SETCURSEL, mode, 0);
    ApplyMode();
}

// Each pair choice enables two of the three position fields: start-end turns on start and end,
// start-length turns on start and length, end-length turns on end and length. End and length also
// need a ranged label, so for a label without an end, end and length stay disabled whatever the
// choice.
void CEditMarkersDlg::ApplyMode()
{
    const int mode = Mode();
    const bool start = mode != kEndLength;
    const bool end = mode == kStartEnd ? HasEnd() : mode == kEndLength;
    const bool length = mode != kStartEnd;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EDITMARK_START), start);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EDITMARK_END), end && HasEnd());
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EDITMARK_LENGTH), length && HasEnd());
}

bool CEditMarkersDlg::FocusIsOn(int id) const
{
    const HWND focus = ::GetFocus();
    return focus && focus == ::GetDlgItem(m_hWnd, id);
}

// True when focus is on the dialog or any control inside it; focus in another window makes this
// false.
bool CEditMarkersDlg::FocusInDialog() const
{
    const HWND focus = ::GetFocus();
    return focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
}

// Beeps if asked, and pulls focus back to the field only while focus is still inside the dialog,
// so a switch to another window is not undone. It always returns false, so callers can return its
// result directly.
bool CEditMarkersDlg::Reject(int id, bool beep)
{
    if (beep)
        ::MessageBeep(0);
    if (FocusInDialog())
        ::SetFocus(::GetDlgItem(m_hWnd, id));
    return false;
}

// Marking the field modified keeps the refused text from passing TestField's unchanged shortcut on
// the next check.
bool CEditMarkersDlg::Fail(int id)
{
    ::SendDlgItemMessageA(m_hWnd, id, EM_SETMODIFY, TRUE, 0);
    return Reject(id, true);
}

int64_t CEditMarkersDlg::ReadField(int id, int64_t current)
{
    return UpdatePositionEdit(::GetDlgItem(m_hWnd, id), sampleRate, unit, frameRate, current);
}

// Checks one position field and, when the entered values make a valid label, writes them into
// record and reformats every field. It returns false when the value is refused or left pending,
// which makes OnOK and TogglePreview stop; the kill-focus handlers ignore the result.
bool CEditMarkersDlg::TestField(int id)
{
    const int64_t stored = id == IDC_EDITMARK_START ? record.start
                           : id == IDC_EDITMARK_END ? record.end
                                                    : record.end - record.start;
    // Leaving a field for Cancel or Help restores the stored value instead of checking it, so a
    // bad entry never blocks cancelling or help.
    if (FocusIsOn(IDCANCEL) || FocusIsOn(IDC_PANE_HELP)) {
        ::SetDlgItemTextA(m_hWnd, id, FormatPosition(sampleRate, unit, frameRate, stored).c_str());
        ::SendDlgItemMessageA(m_hWnd, id, EM_SETMODIFY, FALSE, 0);
        return true;
    }
    const bool modified = ::SendDlgItemMessageA(m_hWnd, id, EM_GETMODIFY, 0, 0) != 0;
    // ReadField gives -1 for text that cannot be read as a position.
    const int64_t value = ReadField(id, stored);
    if (value == -1)
        return Reject(id, true);
    // A field that was not typed in and reads back as the stored value needs no work.
    if (!modified && value == stored)
        return true;

    // A label without an end takes only a new start, which is copied into end as well.
    if (!HasEnd()) {
        if (id != IDC_EDITMARK_START)
            return true;
        if (value >= kPositionLimit)
            return Reject(id, true);
        record.start = record.end = value;
        ShowFields();
        // The change is taken; OK closes on the next press.
        return false;
    }

    // Two of the three values are filled from the fields of the chosen pair. The third stays -1,
    // and the checks after ResolveRange require start and end to end up non-negative.
    int64_t start = -1, end = -1, length = -1;
    // All three fields are read whichever one lost focus, because the pair's two fields decide the
    // result together.
    const int64_t fieldStart = ReadField(IDC_EDITMARK_START, record.start);
    const int64_t fieldEnd = ReadField(IDC_EDITMARK_END, record.end);
    const int64_t fieldLength = ReadField(IDC_EDITMARK_LENGTH, record.end - record.start);
    auto valid = [](int64_t v) { return v >= 0 && v < kPositionLimit; };
    switch (Mode()) {
    case kStartEnd:
        if (!valid(fieldStart))
            return Fail(IDC_EDITMARK_START);
        if (!valid(fieldEnd))
            return Fail(IDC_EDITMARK_END);
        start = fieldStart;
        end = fieldEnd;
        // While focus stays in start or end, a start after the end is left pending without a beep
        // so the user can finish the other field. Once focus is elsewhere, as after OnOK moves it
        // to the OK button, the two are swapped: start 5000 and end 2000 become 2000 and 5000.
        if (start > end) {
            if (FocusIsOn(IDC_EDITMARK_START) || FocusIsOn(IDC_EDITMARK_END)) {
                ::SendMessageA(::GetFocus(), EM_SETMODIFY, TRUE, 0);
                return false;
            }
            std::swap(start, end);
        }
        // A zero-length range is refused on the field being checked.
        if (end - start == 0)
            return Fail(id);
        break;
    case kStartLength:
        if (!valid(fieldStart))
            return Fail(IDC_EDITMARK_START);
        if (!valid(fieldLength) || fieldLength <= 0)
            return Fail(IDC_EDITMARK_LENGTH);
        // Example: start 4294967000 with length 1000 reaches 4294968000, past the limit.
        if (fieldStart + fieldLength >= kPositionLimit) {
            if (FocusIsOn(IDC_EDITMARK_START) || FocusIsOn(IDC_EDITMARK_LENGTH)) {
                ::SendMessageA(::GetFocus(), EM_SETMODIFY, TRUE, 0);
                return false;
            }
            return Fail(IDC_EDITMARK_LENGTH);
        }
        start = fieldStart;
        length = fieldLength;
        break;
    // Any other pair choice is read as end and length.
    default:
        if (!valid(fieldEnd))
            return Fail(IDC_EDITMARK_END);
        if (!valid(fieldLength) || fieldLength <= 0)
            return Fail(IDC_EDITMARK_LENGTH);
        // End minus length would put the start before zero, as with end 100 and length 300.
        if (fieldEnd - fieldLength < 0) {
            if (FocusIsOn(IDC_EDITMARK_END) || FocusIsOn(IDC_EDITMARK_LENGTH)) {
                ::SendMessageA(::GetFocus(), EM_SETMODIFY, TRUE, 0);
                return false;
            }
            return Fail(IDC_EDITMARK_LENGTH);
        }
        end = fieldEnd;
        length = fieldLength;
        break;
    }
    // A ResolveRange failure refuses the value only when it leaves start negative; any result must
    // still pass the range checks below.
    if (!ResolveRange(start, end, length) && start < 0)
        return Reject(id, true);
    if (start < 0 || end < 0 || end <= start)
        return Fail(id);
    record.start = start;
    record.end = end;
    // Reformatting keeps the third, derived field in step with the two entered.
    ShowFields();
    return true;
}

// Moving focus to OK first makes the field being edited lose focus and be checked, and makes
// TestField's focus tests treat the values as final. Any enabled field that fails keeps the dialog
// open.
void CEditMarkersDlg::OnOK()
{
    ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
    for (int id : {IDC_EDITMARK_START, IDC_EDITMARK_END, IDC_EDITMARK_LENGTH})
        if (::IsWindowEnabled(::GetDlgItem(m_hWnd, id)) && !TestField(id))
            return;
    // The name is read up to the same limit the edit was given in OnInitDialog.
    const std::string name = WindowTextWithin(::GetDlgItem(m_hWnd, IDC_EDITMARK_NAME), kPaneNameLimit);
    const std::string trimmed = Trimmed(name);
    if (trimmed.empty()) {
        CString text;
        if (!text.LoadString(IDS_NAME_MISSING))
            text = "Name has not been entered.";
        MessageBox(text.GetString(), nullptr, MB_OK);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_EDITMARK_NAME));
        return;
    }
    // Zeroing first pads the name with zeros after its last character.
    std::memset(record.name, 0, sizeof record.name);
    std::strncpy(record.name, trimmed.c_str(), kPaneNameLimit);
    // Stopping for good also restores the engine's saved shuttle start before the dialog ends.
    StopPreview(true);
    CDialog::OnOK();
}

void CEditMarkersDlg::OnCancel()
{
    StopPreview(true);
    CDialog::OnCancel();
}

// Sends the document's selected range and each track's selection back to the engine, replacing
// what a preview set. Any exception from these calls is caught and dropped, so ending a preview
// still resets its state and caption.
void CEditMarkersDlg::RestoreDocumentSelection()
{
    if (!document || !document->GetSelection())
        return;
    CSelectionModel* selection = document->GetSelection();
    int64_t start = 0, end = 0;
    selection->GetSelection(&start, &end);
    try {
        selection->SendRangeToEngine(start, end);
        for (int i = 0; i < document->GetTrackCount(); ++i)
            selection->SendTrackSelectionToEngine(i);
    } catch (...) {
    }
}

// Does nothing unless a preview is running, so the stop message, the Stop button and closing the
// dialog may all call it.
void CEditMarkersDlg::EndOfPlayback()
{
    if (!m_previewing)
        return;
    if (m_player)
        m_player->Stop();
    m_player.Reset();
    m_previewing = 0;
    RestoreDocumentSelection();
    CString caption;
    if (!caption.LoadString(IDS_PREVIEW))
        caption = "&Preview";
    ::SetDlgItemTextA(m_hWnd, IDC_EDITMARK_PREVIEW, caption.GetString());
}

// OK, Cancel and destroy pass true, which also writes back the shuttle start saved in
// OnInitDialog.
void CEditMarkersDlg::StopPreview(bool forGood)
{
    EndOfPlayback();
    if (forGood && document && document->GetTrackSet())
        document->GetTrackSet()->SetShuttleStart(m_savedEngineValue);
}

// Gives E_POINTER when no player runs or the player offers no position interface; otherwise the
// player's own result.
HRESULT CEditMarkersDlg::GetPreviewPosition(int64_t* position)
{
    ComRef<IMtPlayPosition> player;
    if (!m_player || FAILED(m_player->QueryInterface(__uuidof(IMtPlayPosition), player.OutVoid())))
        return E_POINTER;
    LONGLONG at = 0;
    const HRESULT hr = player->GetPosition(&at);
    *position = at;
    return hr;
}

// Starts a preview of the label, or stops the one running. The fields are checked first so that
// the preview plays the values shown.
void CEditMarkersDlg::TogglePreview()
{
    for (int id : {IDC_EDITMARK_START, IDC_EDITMARK_END, IDC_EDITMARK_LENGTH})
        if (::IsWindowEnabled(::GetDlgItem(m_hWnd, id)) && !TestField(id))
            return;
    IMtTrackSet* engine = document ? document->GetTrackSet() : nullptr;
    if (!engine)
        return;
    auto failed = [&](HRESULT hr) {
        if (FAILED(hr))
            GetDocumentHost().ShowErrorBox(hr, MB_ICONEXCLAMATION);
        return FAILED(hr);
    };
    // Set before either branch, stopping included; the saved value is written back only when the
    // dialog closes.
    if (failed(engine->SetShuttleStart(1)))
        return;
    if (m_previewing) {
        EndOfPlayback();
        return;
    }
    LONGLONG dataEnd = 0;
    LONG trackIndex = -1;
    // For an all-tracks label the playable data ends at the engine's whole length; for a track
    // label it ends at the track's start offset plus its length.
    if (record.trackId == -1) {
        if (failed(engine->GetLength(&dataEnd, 0)))
            return;
    } else {
        ComRef<IMtTrack> track;
        if (failed(engine->GetTrackById(record.trackId, track.Out())) ||
            failed(engine->TrackIdToIndex(record.trackId, &trackIndex)))
            return;
        LONGLONG start = 0, length = 0;
        if (failed(track->GetStartOffset(&start)) || failed(track->GetLength(&length)))
            return;
        dataEnd = start + length;
    }
    // A label starting at or after the end of the data has nothing to play.
    if (record.start >= dataEnd)
        return;
    ComRef<IMtSelection> range;
    if (failed(engine->QueryInterface(__uuidof(IMtSelection), range.OutVoid())))
        return;
    // Only the label's tracks: the marks of the document's selection are put back when the
    // preview ends.
    if (failed(range->SetAllTracks(record.trackId == -1 ? 1 : 0)))
        return;
    if (record.trackId != -1 && failed(range->SelectTrack(trackIndex, 1)))
        return;
    if (failed(range->SetRange(record.start, HasEnd() ? record.end : record.start)))
        return;
    // The label's own range goes round: a loop mark's range left from the last Play would cut
    // it to the part inside the loop. Play gives the engine its loop again.
    const LONGLONG none = 0;
    if (failed(engine->SetLoopRange(&none, &none)))
        return;
    // The player posts g_tracksStop to this window when it stops; OnTracksStop then ends the
    // preview.
    HRESULT hr = MtEngine::StartPlayer(engine, m_hWnd, g_tracksStop, m_player);
    // On failure the engine still holds the label's selection, so the document's is put back.
    if (failed(hr)) {
        m_player.Reset();
        RestoreDocumentSelection();
        return;
    }
    m_previewing = 1;
    CString caption;
    if (!caption.LoadString(IDS_PREVIEW_STOP))
        caption = "Sto&p";
    ::SetDlgItemTextA(m_hWnd, IDC_EDITMARK_PREVIEW, caption.GetString());
}

// Leaving any position field checks it at once through TestField.
BEGIN_MESSAGE_MAP(CEditMarkersDlg, CDialog)
    ON_EN_KILLFOCUS(IDC_EDITMARK_START, OnStartKillFocus)
    ON_EN_KILLFOCUS(IDC_EDITMARK_END, OnEndKillFocus)
    ON_EN_KILLFOCUS(IDC_EDITMARK_LENGTH, OnLengthKillFocus)
    ON_CBN_SELCHANGE(IDC_TIME_UNIT, OnUnitChange)
    ON_CBN_SELCHANGE(IDC_EDITMARK_PAIR, ApplyMode)
    ON_BN_CLICKED(IDC_EDITMARK_PREVIEW, TogglePreview)
    ON_BN_CLICKED(IDC_PANE_HELP, OnHelp)
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(g_tracksStop, OnTracksStop)
END_MESSAGE_MAP()

void CEditMarkersDlg::OnStartKillFocus()
{
    TestField(IDC_EDITMARK_START);
}

void CEditMarkersDlg::OnEndKillFocus()
{
    TestField(IDC_EDITMARK_END);
}

void CEditMarkersDlg::OnLengthKillFocus()
{
    TestField(IDC_EDITMARK_LENGTH);
}

// A selection that yields unit 0 is ignored; otherwise every field is reformatted in the new unit.
void CEditMarkersDlg::OnUnitChange()
{
    if (const uint32_t chosen = GetSelectedTimeUnit(::GetDlgItem(m_hWnd, IDC_TIME_UNIT))) {
        unit = chosen;
        ShowFields();
        ApplyMode();
    }
}

// The second topic is shown only when the first cannot be.
void CEditMarkersDlg::OnHelp()
{
    HelpLauncher help;
    if (!help.ShowTopic(301, reinterpret_cast<DWORD_PTR>(m_hWnd)))
        help.ShowTopic(300, reinterpret_cast<DWORD_PTR>(m_hWnd));
}

void CEditMarkersDlg::OnDestroy()
{
    // Stops any preview and restores the engine's value before the window goes away.
    StopPreview(true);
    Default();
}

LRESULT CEditMarkersDlg::OnTracksStop(WPARAM, LPARAM)
{
    EndOfPlayback();
    return 0;
}
