/*
 * Dialog for one track's label, start offset, pan and volume, next to read-only file details.
 * OnInitDialog creates a ChangePropertyCommand; the record Entry returns is the snapshot that
 * FillFields reads and OnOK writes back. Apply runs that command inside a fresh
 * TransactionCommand, together with label shifts when the offset moved. OnDestroy records the last
 * transaction in the history when the command reports a change. Without a document or with a track
 * out of range, initialisation ends the dialog with IDABORT.
 */
#include "TrackPropertiesDialog.h"

#include "AnsiText.h"
#include "ComObject.h"
#include "CommandInterfaces.h"
#include "FileNames.h"
#include "LabelRecord.h"
#include "LevelConversion.h"
#include "MarkCommands.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "PositionText.h"
#include "SelectionModel.h"
#include "ViewCore.h"
#include "ViewHost.h"
#include "DocCommandIds.h"
#include "ViewIds.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Holds at most 511 characters; an id that is not found gives an empty string.
std::string LoadText(UINT id)
{
    char text[512] = "";
    ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return text;
}

// Strips leading and trailing spaces; an all-space string comes back empty.
std::string Trim(std::string s)
{
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Shows hundredths with two decimals, so -350 gives "-3.50" and 5 gives "0.05". Trim removes the
// padding that %5.2f adds.
std::string Hundredths(int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%5.2f", value * 0.01);
    return Trim(text);
}
} // namespace

BEGIN_MESSAGE_MAP(CTrackPropertiesDialog, CDialog)
    ON_CBN_SELCHANGE(IDC_TP_OFFSET_UNIT, OnSelChangeOffsetUnit)
    ON_NOTIFY(UDN_DELTAPOS, IDC_TP_VOLUME_SPIN, OnVolumeSpin)
    ON_NOTIFY(UDN_DELTAPOS, IDC_TP_PAN_SPIN, OnPanSpin)
    ON_EN_KILLFOCUS(IDC_TP_VOLUME, OnVolumeKillFocus)
    ON_EN_KILLFOCUS(IDC_TP_PAN, OnPanKillFocus)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CTrackPropertiesDialog::CTrackPropertiesDialog(CWnd* parent) : CDialog(IDD_TRACK_PROPERTIES, parent) {}

CTrackPropertiesDialog::~CTrackPropertiesDialog() = default;

BOOL CTrackPropertiesDialog::CreateModeless(CWnd* parent)
{
    return Create(IDD_TRACK_PROPERTIES, parent);
}

CNyMultiTrackDoc* CTrackPropertiesDialog::Doc() const
{
    return m_view ? m_view->GetMultiTrackDoc() : nullptr;
}

std::string CTrackPropertiesDialog::ItemText(int id) const
{
    char text[512] = "";
    ::GetDlgItemTextA(m_hWnd, id, text, sizeof text);
    return text;
}

BOOL CTrackPropertiesDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CNyMultiTrackDoc* doc = Doc();
    if (doc)
        m_property =
            ComRef<ChangePropertyCommand>(ComObject<IEditCommand>::Create<ChangePropertyCommand>(nullptr, doc));
    if (!m_property || m_track < 0 || size_t(m_track) >= m_property->newTracks.size()) {
        // Nothing thrown leaves the dialog procedure: the opener sees IDABORT.
        EndDialog(IDABORT);
        return FALSE;
    }
    // The sample rate drives every offset conversion and the length shown in seconds.
    m_rate = doc->GetSamplesPerSec();
    char title[128];
    // The title format receives the track number counted from 1.
    std::snprintf(title, sizeof title, LoadText(IDS_VIEW_TRACK_PROPERTIES_TITLE).c_str(), m_track + 1);
    ::SetWindowTextA(m_hWnd, title);
    ::SendDlgItemMessageA(m_hWnd, IDC_TP_VOLUME_SPIN, UDM_SETRANGE32, WPARAM(-8000), 352);
    ::SendDlgItemMessageA(m_hWnd, IDC_TP_PAN_SPIN, UDM_SETRANGE32, WPARAM(-10000), 10000);
    // What a track's label holds before its terminator: more was cut without a word on OK.
    ::SendDlgItemMessageA(m_hWnd, IDC_TP_LABEL, EM_LIMITTEXT, sizeof(LabelRecord::name) - 1, 0);
    const struct {
        UINT text;
        uint32_t unit;
    } units[] = {{10005, 2}, {10006, 4}, {10007, 8}};
    // Only the low byte of the ruler unit is used. Values 4 and 8 are kept and anything else falls
    // back to 2, so the value always matches one of the three combo items.
    uint32_t docUnit = doc->GetSettings().rulerUnit & 0xFF;
    m_unit = docUnit == 4 || docUnit == 8 ? docUnit : 2;
    HWND combo = ::GetDlgItem(m_hWnd, IDC_TP_OFFSET_UNIT);
    for (const auto& u : units) {
        // Each item stores its unit as item data, so the selection maps back to a unit without
        // relying on the item's position.
        LRESULT i = ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(u.text).c_str()));
        ::SendMessageA(combo, CB_SETITEMDATA, WPARAM(i), u.unit);
        if (u.unit == m_unit)
            ::SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
    }
    FillFields();
    return TRUE;
}

std::string CTrackPropertiesDialog::FormatOffset(int64_t position) const
{
    return FormatPosition(m_rate, m_unit, 0.0, position);
}

void CTrackPropertiesDialog::SetHundredths(int edit, int spin, int value)
{
    ::SendDlgItemMessageA(m_hWnd, spin, UDM_SETPOS32, 0, value);
    ::SetDlgItemTextA(m_hWnd, edit, Hundredths(value).c_str());
}

// Splits the path at its last separator into a file name and a folder that keeps the trailing
// separator. A path with no separator gives an empty folder, and an empty path shows the undecided
// text in both fields.
void CTrackPropertiesDialog::FillFields()
{
    CNyMultiTrackDoc* doc = Doc();
    std::string path = doc->GetPathText();
    size_t slash = LastPathSeparator(path);
    std::string undecided = LoadText(IDS_VIEW_UNDECIDED);
    ::SetDlgItemTextA(m_hWnd, IDC_TP_FILENAME,
                      path.empty() ? undecided.c_str()
                                   : path.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    ::SetDlgItemTextA(m_hWnd, IDC_TP_FOLDER,
                      path.empty() ? undecided.c_str()
                                   : path.substr(0, slash == std::string::npos ? 0 : slash + 1).c_str());
    const FileInfoRecord& info = doc->GetFileInfo();
    ::SetDlgItemTextA(m_hWnd, IDC_TP_FORMAT, std::string(info.formatName, strnlen(info.formatName, 128)).c_str());
    std::string attributes(info.description, strnlen(info.description, sizeof info.description));
    // Two channels are assumed when the document has no track set.
    WORD channels = 2;
    if (IMtTrackSet* set = doc->GetTrackSet())
        set->GetRecordChannels(&channels);
    std::string word = LoadText(channels == 1 ? IDS_VIEW_MONO : channels == 2 ? IDS_VIEW_STEREO : IDS_VIEW_CHANNELS);
    // The attribute text is cut where the channel word begins.
    size_t at = attributes.find(word);
    if (!word.empty() && at != std::string::npos) {
        // The whole joint goes, not only its blank: "44100 Hz, 16 bit," kept a dangling comma.
        while (at > 0 && (attributes[at - 1] == ' ' || attributes[at - 1] == ','))
            --at;
        attributes.resize(at);
    }
    ::SetDlgItemTextA(m_hWnd, IDC_TP_ATTRIBUTES, attributes.c_str());
    ::SetDlgItemInt(m_hWnd, IDC_TP_CHANNELS, doc->GetTrackChannels(m_track), FALSE);
    // A zero rate shows a length of 0 rather than dividing by zero.
    double seconds = m_rate ? double(doc->GetLength()) / m_rate : 0.0;
    ::SetDlgItemTextA(m_hWnd, IDC_TP_LENGTH, FormatLengthText(seconds).c_str());
    TrackPropertyRecord& entry = Entry();
    std::string label(entry.label.name, strnlen(entry.label.name, sizeof entry.label.name));
    // Trailing spaces in the stored label are not shown.
    label.erase(label.find_last_not_of(' ') + 1);
    ::SetDlgItemTextA(m_hWnd, IDC_TP_LABEL, label.c_str());
    int64_t length = doc->GetTrackExtent(m_track, 0);
    ::SetDlgItemTextA(m_hWnd, IDC_TP_SAMPLES, std::to_string(length).c_str());
    ::SetDlgItemTextA(m_hWnd, IDC_TP_OFFSET, FormatOffset(entry.startOffset).c_str());
    ::SendDlgItemMessageA(m_hWnd, IDC_TP_OFFSET, EM_SETREADONLY, length == 0, 0);
    SetHundredths(IDC_TP_PAN, IDC_TP_PAN_SPIN, entry.pan);
    // Volume is shown in hundredths of the millibel value, so -8000 reads as "-80.00".
    SetHundredths(IDC_TP_VOLUME, IDC_TP_VOLUME_SPIN, LevelToMillibel(entry.level));
}

void CTrackPropertiesDialog::OnSelChangeOffsetUnit()
{
    // The offset as typed, read in the unit it was typed in; the other fields keep what the
    // user typed (a refill from the snapshot threw it away).
    const std::string typed = ItemText(IDC_TP_OFFSET);
    // Text that still matches the snapshot's formatting keeps the exact snapshot value instead of
    // being parsed again.
    const int64_t offset = typed == FormatOffset(Entry().startOffset)
                               ? Entry().startOffset
                               : ParsePosition(typed.c_str(), m_rate, m_unit, 0.0);
    HWND combo = ::GetDlgItem(m_hWnd, IDC_TP_OFFSET_UNIT);
    LRESULT i = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // CB_ERR (-1) leaves the current unit in place.
    if (i >= 0)
        m_unit = uint32_t(::SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0));
    // A text that reads as no offset stays as it is, for OK to refuse.
    if (offset >= 0 && offset <= 4294967295LL)
        ::SetDlgItemTextA(m_hWnd, IDC_TP_OFFSET, FormatOffset(offset).c_str());
}

// Clamps the stepped value to the given range and writes both the spin and the text. For example,
// volume "3.51" stepped by +1 stays at 352. Returning 1 stops the up-down control from applying
// its own change.
void CTrackPropertiesDialog::Spin(NMHDR* header, LRESULT* result, int edit, int low, int high)
{
    auto* change = reinterpret_cast<NMUPDOWN*>(header);
    // A click on the arrows leaves the focus in the edit, so no focus loss has read a value
    // typed there into the spin: step from the text when it holds a number.
    int64_t base = change->iPos;
    int64_t typed = 0;
    if (ParseHundredths(ItemText(edit).c_str(), typed))
        base = typed;
    int value = int(std::max<int64_t>(low, std::min<int64_t>(high, base + change->iDelta)));
    SetHundredths(edit, int(header->idFrom), value);
    *result = 1;
}

void CTrackPropertiesDialog::OnVolumeSpin(NMHDR* header, LRESULT* result)
{
    Spin(header, result, IDC_TP_VOLUME, -8000, 352);
}

void CTrackPropertiesDialog::OnPanSpin(NMHDR* header, LRESULT* result)
{
    Spin(header, result, IDC_TP_PAN, -10000, 10000);
}

// Syncs the spin from the typed text; text that does not parse leaves the spin unchanged.
void CTrackPropertiesDialog::OnVolumeKillFocus()
{
    int64_t volume = 0;
    if (ParseHundredths(ItemText(IDC_TP_VOLUME).c_str(), volume))
        ::SendDlgItemMessageA(m_hWnd, IDC_TP_VOLUME_SPIN, UDM_SETPOS32, 0, volume);
}

void CTrackPropertiesDialog::OnPanKillFocus()
{
    int64_t pan = 0;
    if (ParseHundredths(ItemText(IDC_TP_PAN).c_str(), pan))
        ::SendDlgItemMessageA(m_hWnd, IDC_TP_PAN_SPIN, UDM_SETPOS32, 0, pan);
}

// Checks every field in turn. A later invalid field overrides an earlier one, so volume wins over
// pan and pan over offset. Valid values are written into the snapshot.
void CTrackPropertiesDialog::OnOK()
{
    TrackPropertyRecord& entry = Entry();
    int errorField = 0;
    bool changed = false;
    char label[sizeof entry.label.name] = {};
    // The label is read up to the field size minus 1 and zero-padded, so the whole field can be
    // compared byte by byte.
    const std::string typed = WindowTextWithin(::GetDlgItem(m_hWnd, IDC_TP_LABEL), sizeof label - 1);
    std::memcpy(label, typed.data(), typed.size());
    if (std::memcmp(label, entry.label.name, sizeof label) != 0) {
        std::memcpy(entry.label.name, label, sizeof label);
        changed = true;
    }
    std::string offsetText = ItemText(IDC_TP_OFFSET);
    // The offset is parsed only when its text differs from the snapshot's formatting, so an
    // untouched offset never goes through a rounding round trip.
    if (offsetText != FormatOffset(entry.startOffset)) {
        int64_t offset = ParsePosition(offsetText.c_str(), m_rate, m_unit, 0.0);
        // The offset must fit in 32 unsigned bits: 0 to 4294967295.
        if (offset < 0 || offset > 4294967295LL)
            errorField = IDC_TP_OFFSET;
        else if (offset != entry.startOffset)
            entry.startOffset = offset, changed = true;
    }
    int64_t pan = 0;
    if (!ParseHundredths(ItemText(IDC_TP_PAN).c_str(), pan) || pan < -10000 || pan > 10000)
        errorField = IDC_TP_PAN;
    else if (pan != entry.pan)
        entry.pan = int32_t(pan), changed = true;
    int64_t volume = 0;
    if (!ParseHundredths(ItemText(IDC_TP_VOLUME).c_str(), volume) || volume < -8000 || volume > 352)
        errorField = IDC_TP_VOLUME;
    else if (volume != LevelToMillibel(entry.level))
        entry.level = MillibelToLevel(int32_t(volume)), changed = true;

    if (errorField) {
        AfxMessageBox(LoadText(IDS_VIEW_INVALID_VALUE).c_str(), MB_ICONEXCLAMATION);
        HWND edit = ::GetDlgItem(m_hWnd, errorField);
        ::SetFocus(edit);
        ::SendMessageA(edit, EM_SETSEL, 0, -1);
        ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
        return;
    }
    // After a failed attempt the snapshot already holds the values: apply them again.
    if (changed)
        m_pending = true;
    // When nothing is pending, OK closes the dialog without applying.
    if (!m_pending || Apply())
        EndDialog(IDOK);
}

// Adds the moves of the track's labels by m_offsetChange into the current transaction.
void CTrackPropertiesDialog::ShiftTrackLabels()
{
    AddTrackLabelShift(Doc(), m_track, m_offsetChange, nullptr, m_transaction.Get());
}

// Returns 1 on success and 0 on failure. The offset change is the new start minus what
// GetTrackExtent(m_track, -1) reports. E_FAIL shows the invalid-video message, and a missing
// decoder is reported whatever the result. A failed transaction is dropped and the dialog stays
// open.
int CTrackPropertiesDialog::Apply()
{
    CNyMultiTrackDoc* doc = Doc();
    HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // A new transaction for every attempt: a failed one must not leave its label moves behind.
    m_transaction = ComRef<TransactionCommand>(
        ComObject<IEditCommand>::Create<TransactionCommand>(LoadText(IDS_CMD_PROPERTIES).c_str()));
    HRESULT hr = m_transaction ? m_transaction->Add(m_property.Get()) : E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
        m_offsetChange = Entry().startOffset - doc->GetTrackExtent(m_track, -1);
        if (m_offsetChange != 0)
            ShiftTrackLabels();
        hr = m_transaction->Do();
    }
    ::SetCursor(previous);
    if (hr == E_FAIL) {
        char text[600];
        std::snprintf(text, sizeof text, LoadText(IDS_VIEW_INVALID_VIDEO).c_str(), m_property->newVideoPath.c_str());
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    }
    if (m_view->GetVideoTrackPane().LacksFrameDecoder()) {
        char text[600];
        std::snprintf(text, sizeof text, LoadText(IDS_VIEW_NO_VIDEO_CODEC).c_str(),
                      m_view->GetVideoTrackPane().GetCodecText().c_str());
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    }
    if (FAILED(hr)) {
        m_transaction = ComRef<TransactionCommand>();
        return 0;
    }
    if (CSelectionModel* selection = doc->GetSelection()) {
        int64_t s = 0, e = 0;
        selection->GetSelection(&s, &e);
        selection->SetSelection(s, e, TRUE);
    }
    m_view->UpdateHorzScrollBar();
    if (m_view->m_hWnd) {
        ::InvalidateRect(m_view->m_hWnd, nullptr, TRUE);
        ::UpdateWindow(m_view->m_hWnd);
    }
    if (IViewMixer* mixer = GetViewHost().GetMixer())
        mixer->InvalidateAll();
    // The track's marks moved with it: the Marker List shows their new places.
    if (m_offsetChange != 0)
        GetViewHost().RefreshMarkerList(-1);
    // Clearing the flag lets a later OK with no further edits close the dialog without applying
    // again.
    m_pending = false;
    return 1;
}

// Only the last successful transaction is still held here, because Apply drops failed ones. It
// goes into the history once, when the dialog closes and the property command reports a change.
void CTrackPropertiesDialog::OnDestroy()
{
    CNyMultiTrackDoc* doc = Doc();
    if (m_transaction && m_property && m_property->Changed() && doc && doc->GetHistory())
        doc->GetHistory()->Add(m_transaction.Get(), TRUE);
    m_transaction = ComRef<TransactionCommand>();
    Default();
}
