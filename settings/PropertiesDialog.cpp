/*
 * Shows a multitrack document's facts and lets the user edit its master volume, video path and
 * each track's label, volume, pan and start offset. DoModal or Create first builds a
 * ChangePropertyCommand snapshot inside a TransactionCommand. ShowValues copies the snapshot's
 * pending values for the chosen track into the controls, and TakeValues copies the controls back,
 * stopping at the first invalid field. Apply runs TakeValues and then Execute, which redoes the
 * snapshot and moves the labels of tracks whose offset changed, undoing all of it on failure.
 * OnDestroy hands the transaction to the document history only after a successful Apply that
 * changed something.
 */
#include "PropertiesDialog.h"

#include "AnsiText.h"
#include "AudioFormat.h"
#include "CoreStrings.h"
#include "DocWiring.h"
#include "DocumentHost.h"
#include "FileNames.h"
#include "HelpLauncher.h"
#include "KvSSException.h"
#include "LevelConversion.h"
#include "MarkCommands.h"
#include "MultiTrackDoc.h"
#include "PositionText.h"
#include "SettingsIds.h"

#include <commctrl.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Topic number that OnHelp passes to HelpLauncher::ShowTopic.
constexpr DWORD kHelpTopicProperties = 306;
// Longest video path, in characters of the edit's text, that TakeValues and OnBrowse accept.
constexpr size_t kMaxVideoPath = 260;
// Exclusive upper bound on a track's start offset (2^32); TakeValues refuses offsets at or above
// it, as well as negative ones.
constexpr int64_t kOffsetLimit = int64_t(1) << 32;
// Ranges in hundredths, as the edits show them: the master, and the lower end of a track's volume,
// run from -8000 to 0 (-80.00 to 0.00); the pan runs from -10000 to 10000.
constexpr int kMasterMin = -8000, kMasterMax = 0, kPanMin = -10000, kPanMax = 10000;

// Upper limit of the track volume edit and its spin, in the same units as the master range, got by
// passing the level 15000 through LevelToMillibel.
int TrackVolumeMax()
{
    return LevelToMillibel(15000);
}

// Function-local static, so SetDocumentFormatTexts and ShowValues share one instance that exists
// before its first use; it stays empty until a source is installed.
DocumentFormatTexts& FormatTextSource()
{
    static DocumentFormatTexts source;
    return source;
}

CString ResourceText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The buffer is sized from GetWindowTextLengthA plus one for the terminator, then shrunk to the
// count GetWindowTextA actually copied, so no trailing null stays in the string.
std::string WindowText(HWND hwnd)
{
    std::string text((size_t)::GetWindowTextLengthA(hwnd) + 1, '\0');
    text.resize((size_t)::GetWindowTextA(hwnd, &text[0], (int)text.size()));
    return text;
}

// "%5.2f" of hundredths without the padding.
CString HundredthsText(int hundredths)
{
    CString text;
    // Example: -350 gives "-3.50", and 10000 gives "100.00".
    text.Format("%.2f", hundredths / 100.0);
    return text;
}

// Pairs an edit with its spin control and the range that both accept, in hundredths.
struct SpinField {
    int edit, spin;
    int min, max;
};

// Maps either the edit's id or its spin's id to the same field, so edit and spin handlers share
// one table. Any other id yields all zeros, and OnEditChange tests spin for zero to skip edits
// that have no spin.
SpinField SpinFor(int id)
{
    switch (id) {
    case IDC_PROP_MASTER:
    case IDC_PROP_MASTER_SPIN:
        return {IDC_PROP_MASTER, IDC_PROP_MASTER_SPIN, kMasterMin, kMasterMax};
    case IDC_PROP_VOLUME:
    case IDC_PROP_VOLUME_SPIN:
        return {IDC_PROP_VOLUME, IDC_PROP_VOLUME_SPIN, kMasterMin, TrackVolumeMax()};
    case IDC_PROP_PAN:
    case IDC_PROP_PAN_SPIN:
        return {IDC_PROP_PAN, IDC_PROP_PAN_SPIN, kPanMin, kPanMax};
    default:
        return {0, 0, 0, 0};
    }
}

// Cuts the phrase and the blanks and commas that join it to the text; with a count, also the
// number before the phrase ("6 channels").
void CutPhrase(std::string& text, const std::string& phrase, bool counted)
{
    // Only the first occurrence is cut; an empty phrase or one not found leaves the text alone.
    size_t at = text.find(phrase);
    if (phrase.empty() || at == std::string::npos)
        return;
    size_t end = at + phrase.size();
    if (counted) {
        // With counted set, the phrase only matches when digits directly precede it; otherwise
        // nothing is cut.
        const size_t digits = at;
        while (at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1])))
            --at;
        if (at == digits)
            return;
    }
    // Example: "44.1 kHz, Stereo, 16 bit" with "Stereo" walks back over ", " and leaves "44.1 kHz,
    // 16 bit".
    while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == ','))
        --at;
    // At the start of the text there is nothing before the phrase to absorb the separator, so the
    // separators after it go instead. Example: "6 channels, 16 bit" with " channels" counted moves
    // back over "6" to 0, then end skips ", ", leaving "16 bit".
    if (at == 0)
        while (end < text.size() && (text[end] == ' ' || text[end] == ','))
            ++end;
    text.erase(at, end - at);
}

} // namespace

// ShowValues calls the source only when it is set, so installing an empty function turns the
// format texts off.
void SetDocumentFormatTexts(DocumentFormatTexts source)
{
    FormatTextSource() = std::move(source);
}

// The edit notifications cover the id range from the volume edit to the video edit, and the spin
// notification covers the range from the volume spin to the master spin, so these controls'
// resource ids must stay contiguous within those ranges.
BEGIN_MESSAGE_MAP(PropertiesDialog, CDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_PROP_APPLY, OnApply)
    ON_BN_CLICKED(IDC_PROP_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDHELP, OnHelp)
    ON_CBN_SELCHANGE(IDC_PROP_TRACK, OnTrackChanged)
    ON_CBN_SELCHANGE(IDC_PROP_UNIT, OnUnitChanged)
    ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_PROP_VOLUME, IDC_PROP_VIDEO, OnEditKillFocus)
    ON_CONTROL_RANGE(EN_SETFOCUS, IDC_PROP_VOLUME, IDC_PROP_VIDEO, OnEditSetFocus)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_PROP_VOLUME, IDC_PROP_VIDEO, OnEditChange)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_PROP_VOLUME_SPIN, IDC_PROP_MASTER_SPIN, OnSpin)
END_MESSAGE_MAP()

PropertiesDialog::PropertiesDialog(CNyMultiTrackDoc* document, CWnd* parent, int shownTrack)
    : CDialog(IDD_PROPERTIES, parent), m_document(document), m_track(shownTrack)
{
}

CString PropertiesDialog::FormatLength(int64_t samples, DWORD rate)
{
    // Rounded to the millisecond as a whole: a fraction rounded alone to "1.000" lost the second
    // it carried into (one sample short of 1 s showed as 00:00:00.000).
    const int64_t ms = rate && samples > 0 ? (samples * 1000 + rate / 2) / rate : 0;
    // Example at 44100 Hz: 44099 samples give ms = (44099000 + 22050) / 44100 = 1000, so the text
    // is 00:00:01.000. A zero rate or a non-positive length shows 00:00:00.000, and hours are not
    // wrapped.
    const int64_t whole = ms / 1000;
    CString text;
    text.Format("%02d:%02d:%02d.%03d", int(whole / 3600), int(whole / 60 % 60), int(whole % 60), int(ms % 1000));
    return text;
}

// Builds the commands once: a second DoModal or Create reuses them and keeps the snapshot's edited
// values.
void PropertiesDialog::MakeCommands()
{
    if (m_transaction)
        return;
    std::string name = LoadResourceText(IDS_CMD_PROPERTIES);
    // The snapshot reads every track; a failing read is thrown from here to the caller.
    ComRef<ChangePropertyCommand> snapshot(
        ComObject<IEditCommand>::Create<ChangePropertyCommand>(name.c_str(), m_document));
    ComRef<TransactionCommand> transaction(ComObject<IEditCommand>::Create<TransactionCommand>(name.c_str()));
    if (!snapshot || !transaction)
        throw CKvSSException(E_OUTOFMEMORY);
    // The snapshot is the transaction's first step, so the label moves that Execute adds later
    // come after it.
    HRESULT hr = transaction->Add(snapshot.Get());
    if (FAILED(hr))
        throw CKvSSException(hr);
    // The members are set only after every step has succeeded, so a throw leaves the dialog
    // without commands and a later call tries again.
    m_snapshot = snapshot;
    m_transaction = transaction;
}

// The commands must exist before the window does, because OnInitDialog and ShowValues read
// m_snapshot; if this throws, the dialog never opens.
INT_PTR PropertiesDialog::DoModal()
{
    MakeCommands();
    return CDialog::DoModal();
}

BOOL PropertiesDialog::Create(UINT templateId, CWnd* parent)
{
    MakeCommands();
    return CDialog::Create(templateId, parent);
}

// True when the document's file type is one of three codes; OnInitDialog, TakeValues and
// EditDiffers use it to decide whether the video path is editable.
bool PropertiesDialog::TakesVideo() const
{
    int type = m_document->GetFileType();
    return type == 0 || type == 1 || type == 20;
}

BOOL PropertiesDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The rate is cached because ShowValues, TakeValues and EditDiffers format and parse lengths
    // and offsets with it.
    m_rate = m_document->GetSamplesPerSec();
    if (!TakesVideo()) {
        SendDlgItemMessage(IDC_PROP_VIDEO, EM_SETREADONLY, TRUE, 0);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROP_BROWSE), FALSE);
    }
    // The spin ranges come from SpinFor and hold the same limits that TakeValues checks.
    for (int id : {IDC_PROP_MASTER_SPIN, IDC_PROP_VOLUME_SPIN, IDC_PROP_PAN_SPIN}) {
        SpinField field = SpinFor(id);
        SendDlgItemMessage(id, UDM_SETRANGE32, (WPARAM)field.min, (LPARAM)field.max);
    }
    int tracks = m_document->GetTrackCount();
    // A requested track out of range falls back to the first; with no tracks m_track stays 0, and
    // ShowValues skips the track fields.
    if (m_track < 0 || m_track >= tracks)
        m_track = 0;
    // The combo entries are 1-based numbers, so a combo index equals the track index.
    for (int i = 1; i <= tracks; ++i) {
        CString number;
        number.Format("%d", i);
        SendDlgItemMessage(IDC_PROP_TRACK, CB_ADDSTRING, 0, (LPARAM)(const char*)number);
    }
    SendDlgItemMessage(IDC_PROP_TRACK, CB_SETCURSEL, (WPARAM)m_track, 0);
    // What a track's label holds before its terminator.
    SendDlgItemMessage(IDC_PROP_LABEL, EM_LIMITTEXT, sizeof(LabelRecord::name) - 1, 0);
    // Each unit's string carries its unit code as item data, so OnUnitChanged reads the code
    // rather than relying on the order of the entries.
    const struct {
        UINT text;
        uint32_t unit;
    } units[] = {{IDS_TIMEUNIT_SECONDS, kUnitSeconds},
                 {IDS_TIMEUNIT_MILLISECONDS, kUnitMilliseconds},
                 {IDS_TIMEUNIT_SAMPLES, kUnitSamples}};
    // The ruler's word also holds the amplitude units: the time unit is its low byte.
    uint32_t documentUnit = m_document->GetSettings().rulerUnit & 0xFF;
    // Any unit other than milliseconds or samples falls back to seconds.
    m_unit = documentUnit == kUnitMilliseconds || documentUnit == kUnitSamples ? documentUnit : kUnitSeconds;
    for (const auto& unit : units) {
        int index =
            (int)SendDlgItemMessage(IDC_PROP_UNIT, CB_ADDSTRING, 0, (LPARAM)(const char*)ResourceText(unit.text));
        SendDlgItemMessage(IDC_PROP_UNIT, CB_SETITEMDATA, (WPARAM)index, (LPARAM)unit.unit);
        if (unit.unit == m_unit)
            SendDlgItemMessage(IDC_PROP_UNIT, CB_SETCURSEL, (WPARAM)index, 0);
    }
    // The offset is locked when no track has sound; when a track is shown, ShowValues then sets
    // the lock from that track's own length.
    bool sound = false;
    for (int i = 0; i < tracks; ++i)
        sound = sound || m_document->GetTrackExtent(i, 0) > 0;
    if (!sound)
        SendDlgItemMessage(IDC_PROP_OFFSET, EM_SETREADONLY, TRUE, 0);
    ShowValues();
    // The first field is the video path; where it is read-only the keys start at the master.
    if (!TakesVideo()) {
        GotoDlgCtrl(GetDlgItem(IDC_PROP_MASTER));
        // Returning FALSE tells the dialog manager that focus was set here; TRUE lets it focus the
        // first tab stop.
        return FALSE;
    }
    return TRUE;
}

// Sets the spin's position and the edit's text together, so the next spin step starts from the
// shown value. The id must be one that SpinFor knows.
void PropertiesDialog::SetLevelText(int id, int hundredths)
{
    SpinField field = SpinFor(id);
    SendDlgItemMessage(field.spin, UDM_SETPOS32, 0, (LPARAM)hundredths);
    SetDlgItemText(id, HundredthsText(hundredths));
}

void PropertiesDialog::ShowValues()
{
    // Set while the controls are filled, so that OnEditChange and OnEditKillFocus ignore the
    // notifications that SetDlgItemText raises.
    m_showing = true;
    std::string path(m_document->GetPathName());
    // An unsaved document, one with an empty path, shows the undecided text for both its file name
    // and its folder.
    CString undecided = ResourceText(IDS_VIEW_UNDECIDED);
    SetDlgItemText(IDC_PROP_FILENAME, path.empty() ? (const char*)undecided : SplitFileName(path).c_str());
    SetDlgItemText(IDC_PROP_FOLDER, path.empty() ? (const char*)undecided : SplitDirectory(path, false).c_str());
    std::string formatName, attributes;
    if (FormatTextSource())
        FormatTextSource()(m_document, &formatName, &attributes);
    SetDlgItemText(IDC_PROP_FORMAT, formatName.c_str());
    // The document's format record always holds one channel, which named every stereo file
    // "Mono": the channels are those the file was read with, when there is one.
    const uint16_t fileChannels = m_document->GetFileInfo().channels;
    uint32_t channels = fileChannels ? fileChannels : m_document->GetAudioFormat().channels;
    // Example: 2 channels give the stereo text, and 6 give the generic channels text.
    std::string audio(ResourceText(channels == 1 ? IDS_VIEW_MONO : channels == 2 ? IDS_VIEW_STEREO : IDS_VIEW_CHANNELS));
    // The attributes' own channel word would name the channels a second time.
    for (UINT word : {IDS_VIEW_MONO, IDS_VIEW_STEREO, IDS_VIEW_CHANNELS})
        CutPhrase(attributes, std::string(ResourceText(word)), false);
    // A count followed by " channels" is cut as well, e.g. "48 kHz, 6 channels, 24 bit" becomes
    // "48 kHz, 24 bit".
    CutPhrase(attributes, " channels", true);
    if (!attributes.empty())
        audio += " " + attributes;
    // Trailing blanks and commas are trimmed, for instance when the attributes end in a separator
    // after the cuts.
    while (!audio.empty() && (audio.back() == ' ' || audio.back() == ','))
        audio.pop_back();
    SetDlgItemText(IDC_PROP_AUDIO, audio.c_str());
    CString text;
    text.Format("%d", m_document->GetTrackCount());
    SetDlgItemText(IDC_PROP_TRACKS, text);
    SetDlgItemText(IDC_PROP_LENGTH, FormatLength(m_document->GetLength(), m_rate));
    // Rates of 1000 and up get a thousands comma: 44100 shows as "44,100Hz" and 8000 as "8,000Hz".
    if (m_rate >= 1000)
        text.Format("%d,%03dHz", (int)m_rate / 1000, (int)m_rate % 1000);
    else
        text.Format("%dHz", (int)m_rate);
    SetDlgItemText(IDC_PROP_RATE, text);
    text.Format("%dBit", (int)m_document->GetStoredBits());
    SetDlgItemText(IDC_PROP_BITS, text);

    // The editable fields show the snapshot's pending values rather than the document's, so values
    // already taken survive a change of track or unit.
    SetDlgItemText(IDC_PROP_VIDEO, m_snapshot->newVideoPath.c_str());
    SetLevelText(IDC_PROP_MASTER, LevelToMillibel(m_snapshot->newMasterVolume));
    // When the snapshot has no such track, the per-track fields keep whatever they showed before.
    if (m_track < (int)m_snapshot->newTracks.size()) {
        const TrackPropertyRecord& track = m_snapshot->newTracks[(size_t)m_track];
        SetDlgItemText(IDC_PROP_LABEL, track.label.name);
        SetLevelText(IDC_PROP_VOLUME, LevelToMillibel(track.level));
        SetLevelText(IDC_PROP_PAN, track.pan);
        SetDlgItemText(IDC_PROP_OFFSET,
                       FormatPosition(m_rate, m_unit, m_document->GetSettings().frameRate, track.startOffset).c_str());
        int64_t length = m_document->GetTrackExtent(m_track, 0);
        text.Format("%lld", (long long)length);
        SetDlgItemText(IDC_PROP_SAMPLES, text);
        ::CheckDlgButton(m_hWnd, IDC_PROP_MUTE, track.mute ? BST_CHECKED : BST_UNCHECKED);
        // Each track as it is: an empty one shown before does not lock the next one's offset.
        SendDlgItemMessage(IDC_PROP_OFFSET, EM_SETREADONLY, length == 0, 0);
    }
    m_showing = false;
}

// The fields are taken in a fixed order (video, master, label, offset, pan, volume, mute), and the
// first invalid one returns its id. Values taken before that field are already written into the
// snapshot.
int PropertiesDialog::TakeValues()
{
    bool changed = false;
    if (TakesVideo()) {
        // Read whole: a path too long is refused, never cut.
        std::string video = WindowText(::GetDlgItem(m_hWnd, IDC_PROP_VIDEO));
        if (video.size() > kMaxVideoPath)
            return IDC_PROP_VIDEO;
        if (video != m_snapshot->newVideoPath) {
            m_snapshot->newVideoPath = video;
            changed = true;
        }
    }
    int64_t master = 0;
    if (!ParseHundredths(WindowText(::GetDlgItem(m_hWnd, IDC_PROP_MASTER)).substr(0, 257).c_str(), master) ||
        master < kMasterMin || master > kMasterMax)
        return IDC_PROP_MASTER;
    // Compared in the edit's units against the stored level converted the same way, so retyping
    // the shown value is no change.
    if (master != LevelToMillibel(m_snapshot->newMasterVolume)) {
        m_snapshot->newMasterVolume = MillibelToLevel((int32_t)master);
        changed = true;
    }
    // Rewrites the edit in its two-decimal form.
    SetLevelText(IDC_PROP_MASTER, (int)master);
    // With no track there is nothing more to take, and the call counts as a success.
    if (m_track >= (int)m_snapshot->newTracks.size())
        return 0;
    TrackPropertyRecord& track = m_snapshot->newTracks[(size_t)m_track];
    // The label is read to at most its buffer size minus the terminator, and lstrcpynA copies it
    // with truncation to the buffer size.
    std::string label = WindowTextWithin(::GetDlgItem(m_hWnd, IDC_PROP_LABEL), sizeof track.label.name - 1);
    if (label != track.label.name) {
        lstrcpynA(track.label.name, label.c_str(), (int)sizeof track.label.name);
        changed = true;
    }
    // The offset as shown is the track's own: its rounded text would read back as a neighbour.
    const double frameRate = m_document->GetSettings().frameRate;
    const std::string offsetText = WindowText(::GetDlgItem(m_hWnd, IDC_PROP_OFFSET));
    // Example: if the text still equals the formatted stored offset, the exact stored sample value
    // is kept rather than a reparsed neighbour.
    int64_t offset = offsetText == FormatPosition(m_rate, m_unit, frameRate, track.startOffset)
                         ? track.startOffset
                         : ParsePosition(offsetText.c_str(), m_rate, m_unit, frameRate);
    if (offset < 0 || offset >= kOffsetLimit)
        return IDC_PROP_OFFSET;
    if (offset != track.startOffset) {
        track.startOffset = offset;
        changed = true;
    }
    int64_t pan = 0;
    // The pan is checked against -10000..10000 and stored as it is, without any level conversion.
    if (!ParseHundredths(WindowText(::GetDlgItem(m_hWnd, IDC_PROP_PAN)).c_str(), pan) || pan < kPanMin || pan > kPanMax)
        return IDC_PROP_PAN;
    if (pan != track.pan) {
        track.pan = (int32_t)pan;
        changed = true;
    }
    SetLevelText(IDC_PROP_PAN, (int)pan);
    int64_t volume = 0;
    // The track volume's upper bound is TrackVolumeMax, not the master's 0.
    if (!ParseHundredths(WindowText(::GetDlgItem(m_hWnd, IDC_PROP_VOLUME)).c_str(), volume) || volume < kMasterMin ||
        volume > TrackVolumeMax())
        return IDC_PROP_VOLUME;
    if (volume != LevelToMillibel(track.level)) {
        track.level = MillibelToLevel((int32_t)volume);
        changed = true;
    }
    SetLevelText(IDC_PROP_VOLUME, (int)volume);
    // Mute is stored as 1 or 0.
    uint32_t mute = ::IsDlgButtonChecked(m_hWnd, IDC_PROP_MUTE) == BST_CHECKED ? 1 : 0;
    if (mute != track.mute) {
        track.mute = mute;
        changed = true;
    }
    // Apply is only ever enabled here, never disabled; Apply itself greys the button after a
    // success.
    if (changed)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROP_APPLY), TRUE);
    return 0;
}

HRESULT PropertiesDialog::Execute()
{
    // The offsets the tracks have now, before the snapshot moves them.
    std::vector<int64_t> deltas;
    for (size_t i = 0; i < m_snapshot->newTracks.size(); ++i)
        deltas.push_back(m_snapshot->newTracks[i].startOffset - m_document->GetTrackExtent((int)i, -1));
    // Redo writes every snapshot value into the document at once.
    HRESULT hr = m_snapshot->Redo();
    if (FAILED(hr))
        return hr;
    std::string name = LoadResourceText(IDS_CMD_PROPERTIES);
    std::vector<ComRef<IEditCommand>> moves;
    // The loop also stops as soon as a move fails.
    for (size_t i = 0; i < deltas.size() && SUCCEEDED(hr); ++i) {
        // Tracks whose offset did not change keep their labels where they are.
        if (deltas[i] == 0)
            continue;
        std::vector<LabelRecord> labels;
        m_document->GetLabels().FindInRange((int)i, labels, 0, -1, -1);
        for (LabelRecord label : labels) {
            // Labels whose kind has kLabelTrack in its low byte are not moved.
            if ((label.kind & 0xFF) == kLabelTrack)
                continue;
            ComRef<IEditCommand> move;
            // A label that would start before zero is deleted instead of moved, e.g. one at 1000
            // with a delta of -3000.
            if (label.start + deltas[i] < 0) {
                move = ComRef<IEditCommand>(
                    ComObject<IEditCommand>::Create<DelMarkCommand>(name.c_str(), m_document, label.id));
            } else {
                // Both ends shift by the same delta, so the label keeps its length.
                label.start += deltas[i];
                label.end += deltas[i];
                move = ComRef<IEditCommand>(
                    ComObject<IEditCommand>::Create<ModMarkCommand>(name.c_str(), m_document, label));
            }
            // A failed allocation counts as E_OUTOFMEMORY and stops the loop.
            hr = move ? move->Do() : E_OUTOFMEMORY;
            if (FAILED(hr))
                break;
            // Only moves that ran are kept, so the rollback undoes exactly those, newest first.
            moves.push_back(move);
        }
    }
    if (FAILED(hr)) {
        // Nothing of a failed Apply stays: the moves made and the snapshot go back.
        for (auto it = moves.rbegin(); it != moves.rend(); ++it)
            (*it)->Undo();
        m_snapshot->Undo();
        return hr;
    }
    // The moves join the transaction only after all have succeeded, so it holds the snapshot
    // followed by the moves.
    for (const ComRef<IEditCommand>& move : moves)
        m_transaction->Add(move.Get());
    return S_OK;
}

void PropertiesDialog::OnApply()
{
    Apply();
}

bool PropertiesDialog::Apply()
{
    // A nonzero result is the id of the field to fix: the user is told, focus goes to that field,
    // and its text is selected.
    if (int failed = TakeValues()) {
        // The video field gets the path-too-long message; every other field gets the invalid-value
        // message.
        AfxMessageBox(ResourceText(failed == IDC_PROP_VIDEO ? IDS_PATH_TOO_LONG : IDS_VIEW_INVALID_VALUE),
                      MB_OK | MB_ICONEXCLAMATION);
        HWND edit = ::GetDlgItem(m_hWnd, failed);
        ::SetFocus(edit);
        ::SendMessageA(edit, EM_SETSEL, 0, -1);
        return false;
    }
    CWaitCursor wait;
    HRESULT hr = Execute();
    // E_FAIL is reported with the video path in the message; other failures go to the host's error
    // box.
    if (hr == E_FAIL) {
        CString message;
        message.Format(ResourceText(IDS_VIEW_INVALID_VIDEO), m_snapshot->newVideoPath.c_str());
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    } else if (FAILED(hr)) {
        GetDocumentHost().ShowErrorBox(hr, MB_ICONEXCLAMATION); // a missing video file, say
    }
    // The missing-decoder warning appears whenever the document's video lacks a decoder, even
    // after Execute has failed.
    if (DocWiring::DocumentVideo* video = DocWiring::VideoOf(m_document); video && video->LacksFrameDecoder()) {
        CString message;
        message.Format(ResourceText(IDS_VIEW_NO_VIDEO_CODEC), video->GetCodecText().c_str());
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    }
    if (FAILED(hr))
        return false;
    // The applied values are recorded so that OnDestroy can reset the snapshot to them.
    m_applied = true;
    m_appliedVideo = m_snapshot->newVideoPath;
    m_appliedMaster = m_snapshot->newMasterVolume;
    m_appliedTracks = m_snapshot->newTracks;
    int64_t start = 0, end = 0;
    // The selection is set again as it stands; nothing is done when the document reports none.
    if (m_document->GetSelectionRange(&start, &end))
        m_document->SetSelectionRange(start, end, TRUE);
    // A moved track may change the length: the scroll bars follow it.
    DocWiring::RefreshAfterEdit(m_document, 0);
    GetDocumentHost().RefreshMixer(FALSE);
    // A track moved in time no longer holds what the analysis pane showed.
    DocWiring::UpdateAnalysisPane(1);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROP_APPLY), FALSE);
    return true;
}

void PropertiesDialog::OnOK()
{
    // The dialog stays open when Apply fails, with focus on the field at fault.
    if (Apply())
        EndDialog(IDOK);
}

void PropertiesDialog::OnDestroy()
{
    // An Apply that changed nothing leaves no step to undo.
    if (m_applied && m_snapshot->Changed() && m_document->GetHistory()) {
        // Values taken after the last Apply were never applied: a Redo must not bring them.
        m_snapshot->newVideoPath = m_appliedVideo;
        m_snapshot->newMasterVolume = m_appliedMaster;
        m_snapshot->newTracks = m_appliedTracks;
        m_document->GetHistory()->Add(m_transaction.Get(), TRUE);
    }
    // Cleared so that a second destroy cannot add the transaction to the history again.
    m_applied = false;
    CDialog::OnDestroy();
}

void PropertiesDialog::OnBrowse()
{
    std::string video = WindowText(::GetDlgItem(m_hWnd, IDC_PROP_VIDEO));
    // The text becomes the file dialog's initial name, so it is held to the same limit first.
    if (video.size() > kMaxVideoPath) {
        AfxMessageBox(ResourceText(IDS_PATH_TOO_LONG), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CFileDialog dialog(TRUE, ResourceText(IDS_VIDEO_EXTENSION), video.c_str(), OFN_HIDEREADONLY,
                       ResourceText(IDS_VIDEO_FILTER), this);
    CString title = ResourceText(IDS_OPEN_VIDEO_TITLE);
    // The title must outlive DoModal, because m_ofn keeps only a pointer to it.
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return;
    SetDlgItemText(IDC_PROP_VIDEO, dialog.GetPathName());
    // The chosen path is taken at once, which may enable Apply; the result for the other fields is
    // not acted on here.
    TakeValues();
}

void PropertiesDialog::OnHelp()
{
    HelpLauncher help;
    help.ShowTopic(kHelpTopicProperties, 0);
}

void PropertiesDialog::OnTrackChanged()
{
    // The current track's values are taken first. If any field is invalid, the combo returns to
    // the old track and ShowValues redisplays that track's stored values.
    int chosen = (int)SendDlgItemMessage(IDC_PROP_TRACK, CB_GETCURSEL, 0, 0);
    if (TakeValues() == 0 && chosen >= 0)
        m_track = chosen;
    else
        SendDlgItemMessage(IDC_PROP_TRACK, CB_SETCURSEL, (WPARAM)m_track, 0);
    ShowValues();
}

void PropertiesDialog::OnUnitChanged()
{
    int index = (int)SendDlgItemMessage(IDC_PROP_UNIT, CB_GETCURSEL, 0, 0);
    if (index >= 0)
        m_unit = (uint32_t)SendDlgItemMessage(IDC_PROP_UNIT, CB_GETITEMDATA, (WPARAM)index, 0);
    // ShowValues reformats the stored offset in the new unit.
    ShowValues();
}

void PropertiesDialog::OnEditKillFocus(UINT)
{
    // Leaving any edit takes all the values, not just that edit's; this is ignored while
    // ShowValues or OnSpin fill the controls.
    if (!m_showing)
        TakeValues();
}

void PropertiesDialog::OnEditSetFocus(UINT)
{
    HWND focus = ::GetFocus();
    // Selects all the text of the focused control, but only if it is a direct child of this
    // dialog.
    if (focus && ::GetParent(focus) == m_hWnd)
        ::SendMessageA(focus, EM_SETSEL, 0, -1);
}

bool PropertiesDialog::EditDiffers(int id)
{
    const std::string text = WindowText(::GetDlgItem(m_hWnd, id));
    int64_t value = 0;
    if (id == IDC_PROP_VIDEO)
        return TakesVideo() && text != m_snapshot->newVideoPath;
    if (id == IDC_PROP_MASTER)
        return !ParseHundredths(text.c_str(), value) || value != LevelToMillibel(m_snapshot->newMasterVolume);
    if (m_track < 0 || m_track >= (int)m_snapshot->newTracks.size())
        return false;
    const TrackPropertyRecord& track = m_snapshot->newTracks[(size_t)m_track];
    switch (id) {
    case IDC_PROP_LABEL:
        return text != track.label.name;
    case IDC_PROP_VOLUME:
        return !ParseHundredths(text.c_str(), value) || value != LevelToMillibel(track.level);
    case IDC_PROP_PAN:
        return !ParseHundredths(text.c_str(), value) || value != track.pan;
    case IDC_PROP_OFFSET: {
        const double frameRate = m_document->GetSettings().frameRate;
        // The offset differs only if its text is not the formatted stored offset and also parses
        // to another value, so text that reads back as the same sample does not offer Apply.
        return text != FormatPosition(m_rate, m_unit, frameRate, track.startOffset) &&
               ParsePosition(text.c_str(), m_rate, m_unit, frameRate) != track.startOffset;
    }
    default:
        return false;
    }
}

// A value typed or stepped is a change not yet applied: Apply is offered at once, not only
// once the edit is left (a click on a greyed Apply never leaves it).
void PropertiesDialog::OfferApply(int id)
{
    // This never disables Apply: once offered, it stays enabled until Apply succeeds.
    if (EditDiffers(id))
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROP_APPLY), TRUE);
}

void PropertiesDialog::OnEditChange(UINT id)
{
    if (m_showing)
        return;
    SpinField field = SpinFor((int)id);
    int64_t value = 0;
    // Typed level text moves its spin to the parsed value so the next arrow step starts there;
    // text that does not parse leaves the spin where it was.
    if (field.spin && ParseHundredths(WindowText(::GetDlgItem(m_hWnd, (int)id)).c_str(), value))
        SendDlgItemMessage(field.spin, UDM_SETPOS32, 0, (LPARAM)value);
    OfferApply((int)id);
}

void PropertiesDialog::OnSpin(UINT id, NMHDR* header, LRESULT* result)
{
    SpinField field = SpinFor((int)id);
    auto* change = reinterpret_cast<NMUPDOWN*>(header);
    int value = change->iPos + change->iDelta;
    // Clamped to the field's range; e.g. a master at -10 with a delta of +100 gives 90, which is
    // clamped to 0.
    value = value < field.min ? field.min : value > field.max ? field.max : value;
    // m_showing keeps OnEditChange from handling the text change this causes; OfferApply is called
    // directly instead.
    m_showing = true;
    SetLevelText(field.edit, value);
    m_showing = false;
    OfferApply(field.edit);
    *result = 1; // the spin's own step is not taken
}
