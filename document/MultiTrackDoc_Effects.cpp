// The document's effect commands: which row of the effect module table a command runs, the
// checks that the selection suits it, the dialog's title, the active command while it runs,
// and the material (processing target) an effect works on.
#include "MultiTrackDoc.h"

#include "DocCommandIds.h"
#include "DocCommandSupport.h"
#include "DocWiring.h"
#include "EffectCommandScope.h"
#include "EffectModuleTable.h"
#include "FileNames.h"
#include "FwApp.h"
#include "FwView.h"
#include "GlobalMemory.h"
#include "SelectionModel.h"
#include "TempFilePaths.h"

#include <float.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace doccmd;

namespace {

// Returned by both target builders when the track list cannot be allocated.
constexpr HRESULT kTargetOutOfMemory = static_cast<HRESULT>(0x83E80064);

// Selects which dialog an effect command opens and which extra check precedes it.
enum class Launcher { Effect, Generator, Equalizer, NoiseThenEffect, ChannelThenEffect };

struct EffectCommand {
    int id;
    unsigned row;
    Launcher launcher;
};

// Ties each command id to a row of the effect module table and a launcher. Entries are not in row
// order (2007 uses row 15); lookup is by id, so the first entry with a matching id wins.
const EffectCommand kEffectCommands[] = {
    {2000, 0, Launcher::Effect},
    {2001, 1, Launcher::Effect},
    {2002, 2, Launcher::Effect},
    {2004, 3, Launcher::Effect},
    {2023, 4, Launcher::Effect},
    {2024, 5, Launcher::Effect},
    {2025, 6, Launcher::Effect},
    {2026, 7, Launcher::Equalizer},
    {2006, 8, Launcher::Effect},
    {2007, 15, Launcher::Effect},
    {2027, 16, Launcher::Effect},
    {2028, 17, Launcher::Effect},
    {2029, 18, Launcher::Effect},
    {2030, 19, Launcher::Effect},
    {2031, 20, Launcher::NoiseThenEffect},
    {2032, 21, Launcher::NoiseThenEffect},
    {2008, 9, Launcher::Effect},
    {2009, 10, Launcher::Effect},
    {2010, 11, Launcher::Effect},
    {2011, 12, Launcher::Effect},
    {2015, 13, Launcher::Effect},
    {2017, 14, Launcher::Effect},
    {2019, 22, Launcher::Generator},
    {2020, 25, Launcher::Generator},
    {2021, 24, Launcher::Generator},
    {2022, 23, Launcher::Generator},
    {1122, 26, Launcher::ChannelThenEffect},
    {1123, 27, Launcher::ChannelThenEffect},
    {1124, 28, Launcher::ChannelThenEffect},
    {1125, 29, Launcher::ChannelThenEffect},
    {1126, 30, Launcher::ChannelThenEffect},
};

// A linear search by id; an unknown id gives null and OnEffectCommand does nothing.
const EffectCommand* FindEffectCommand(int id)
{
    for (const EffectCommand& c : kEffectCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// The row's display name from the menu caption; returns the row (null for a bad index).
EffectModuleEntry* NameRow(unsigned index, std::string* caption)
{
    EffectModuleEntry* row = GetEffectModuleEntry(index);
    if (!row)
        return nullptr;
    *caption = EffectCaptionOfCommand(row->commandId);
    // lstrcpynA truncates to the row's buffer and always terminates it.
    lstrcpynA(row->displayName, caption->c_str(), sizeof row->displayName);
    return row;
}

// Hint 0 is sent only when a multitrack view exists.
void RefreshViewAfterEffect(CNyMultiTrackDoc* document)
{
    // An effect may change the length: the scroll bars and the status text follow it too.
    if (document->GetMultiTrackView())
        DocWiring::RefreshAfterEdit(document, 0);
}

std::string ProfileFolder()
{
    TempFilePaths temp;
    std::string folder = temp.GetFolder();
    folder = WithoutTrailingSeparators(folder);
    // The temp folder without trailing separators, plus the subfolder that holds the noise
    // profile.
    return folder + "\\KvSSpectralSubtraction";
}

// Reads the key from the StreamProperty section. A missing file or key yields an empty text, and
// atoi turns that into 0.
int ProfileInt(const std::string& file, const char* key)
{
    char text[33] = {};
    ::GetPrivateProfileStringA("StreamProperty", key, "", text, sizeof text, file.c_str());
    return std::atoi(text);
}

// Shows the message and returns FALSE, so a check can refuse in one return statement.
BOOL Refuse(UINT id)
{
    AfxMessageBox(LoadResourceText(id).c_str(), MB_OK);
    return FALSE;
}

} // namespace

// Marks the command as active and updates the palette. The destructor clears it, so any exit from
// the enclosing scope ends the active state.
EffectCommandScope::EffectCommandScope(CNyMultiTrackDoc* document, int commandId) : m_document(document)
{
    m_document->SetActiveCommand(commandId);
    DocWiring::UpdateEffectPalette();
}

EffectCommandScope::~EffectCommandScope()
{
    m_document->SetActiveCommand(0);
    DocWiring::UpdateEffectPalette();
}

void ResetFloatingPointControl()
{
    // Mask and value are equal, so every control bit under the mask ends set, whatever a module
    // changed.
    _controlfp(0x8001F, 0x8001F);
}

// Reads the caption from the main window's menu. An empty string comes back when there is no main
// window, menu or item. The first call only measures the text; the buffer then allows twice that
// length plus 2.
std::string EffectCaptionOfCommand(unsigned commandId)
{
    CWnd* main = AfxGetMainWnd();
    HMENU menu = main && main->m_hWnd ? ::GetMenu(main->m_hWnd) : nullptr;
    if (!menu)
        return std::string();
    int length = ::GetMenuStringA(menu, commandId, nullptr, 0, MF_BYCOMMAND);
    if (length <= 0)
        return std::string();
    std::string text(2 * static_cast<size_t>(length) + 2, '\0');
    length = ::GetMenuStringA(menu, commandId, &text[0], static_cast<int>(text.size()), MF_BYCOMMAND);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return EffectCaptionFromMenuText(text);
}

BOOL CNyMultiTrackDoc::CanRunEffect(int id)
{
    return CanRunEffectRule(CaptureCommandState(), id) ? TRUE : FALSE;
}

BOOL CNyMultiTrackDoc::CanRunEffectUI(CCmdUI* ui)
{
    // A null ui gives FALSE.
    return ui ? CanRunEffect(static_cast<int>(ui->m_nID)) : FALSE;
}

namespace {

// Names the row after its menu item, runs the dialog (inside the command's scope unless
// scoped is false), masks the floating-point exceptions again, shows a failure, refreshes.
template <class Run>
void Launch(CNyMultiTrackDoc* document, unsigned index, bool scoped, Run run)
{
    std::string caption;
    // A bad row index returns before any scope is opened or dialog is run.
    EffectModuleEntry* row = NameRow(index, &caption);
    if (!row)
        return;
    std::unique_ptr<EffectCommandScope> scope;
    if (scoped)
        scope = std::make_unique<EffectCommandScope>(document, static_cast<int>(row->commandId));
    // The scope, when made, stays open through the run and the refresh below, and closes at
    // return.
    HRESULT hr = run(row, caption);
    ResetFloatingPointControl();
    if (FAILED(hr))
        ShowError(hr);
    RefreshViewAfterEffect(document);
}

} // namespace

// A selection that is not whole tracks gets a warning and no effect. The descriptor is built from
// the row's module file and class id and shown under the menu caption.
void CNyMultiTrackDoc::LaunchEffect(unsigned index)
{
    if (!CheckWholeTracksWarn(IDS_CMD_EFFECT))
        return;
    Launch(this, index, true, [this](EffectModuleEntry* row, const std::string& caption) {
        CEffectDescriptor descriptor(row->moduleFile, row->classId);
        descriptor.displayName = caption.c_str();
        return DocWiring::RunEffectDialog(descriptor, this);
    });
}

void CNyMultiTrackDoc::LaunchGenerator(unsigned index)
{
    Launch(this, index, true,
           [this](EffectModuleEntry* row, const std::string&) { return DocWiring::RunGeneratorDialog(row, this); });
}

// Unlike LaunchEffect, no whole-track check is made.
void CNyMultiTrackDoc::LaunchEqualizer(unsigned index)
{
    // The equaliser's dialog runs without an active command.
    Launch(this, index, false,
           [this](EffectModuleEntry* row, const std::string&) { return DocWiring::RunFftEqualizerDialog(row, this); });
}

void CNyMultiTrackDoc::OnEffectCommand(UINT id)
{
    const EffectCommand* command = FindEffectCommand(static_cast<int>(id));
    if (!command)
        return;
    switch (command->launcher) {
    case Launcher::Generator:
        LaunchGenerator(command->row);
        break;
    case Launcher::Equalizer:
        LaunchEqualizer(command->row);
        break;
    case Launcher::NoiseThenEffect:
        // Reaches LaunchEffect only after the noise check, which may already have shown a refusal.
        if (CheckNoiseReductionCommand(command->id))
            LaunchEffect(command->row);
        break;
    case Launcher::ChannelThenEffect:
        if (CheckChannelCommand(command->id))
            LaunchEffect(command->row);
        break;
    default:
        LaunchEffect(command->row);
        break;
    }
}

namespace {

// Whole-track selection is required (with a warning otherwise). The command stays active while the
// job runs.
void RunJob(CNyMultiTrackDoc* document, int id)
{
    if (!document->CheckWholeTracksWarn(IDS_CMD_EFFECT))
        return;
    EffectCommandScope scope(document, id);
    DocWiring::RunEffectJob(id, document); // the job reports its own failures
    RefreshViewAfterEffect(document);
}

} // namespace

void CNyMultiTrackDoc::OnEffectReverse()
{
    RunJob(this, 2003);
}

void CNyMultiTrackDoc::OnEffectMute()
{
    RunJob(this, 2005);
}

void CNyMultiTrackDoc::OnEffectNothing() {}

// Allows exactly one selected track, or track 0 when none is selected. 6-channel tracks are
// refused. The profile folder must not answer access denied. Id 2031 needs nothing more. Otherwise
// a setting.ini profile must exist whose Ch matches a mono or stereo track and whose Fs equals the
// document rate; a multichannel document, or a mono track panned off-centre, is refused. A stereo
// track with Ch=1 gets the channels-differ refusal.
BOOL CNyMultiTrackDoc::CheckNoiseReductionCommand(int id)
{
    int target = -1;
    for (int i = 0, n = GetTrackCount(); i < n; ++i) {
        if (!m_selection->IsTrackSelectedAt(i))
            continue;
        if (target >= 0)
            return Refuse(IDS_SEVERAL_TRACKS);
        target = i;
    }
    if (target < 0)
        target = 0;
    const int channels = GetTrackChannels(target);
    if (channels == 6)
        return Refuse(IDS_NOISE_STEREO_OR_MONO);
    const std::string folder = ProfileFolder();
    const std::string file = folder + "\\setting.ini";
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(folder.c_str(), &found);
    DWORD error = ::GetLastError();
    if (search != INVALID_HANDLE_VALUE)
        ::FindClose(search);
    if (search == INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED) {
        AfxMessageBox(LoadResourceText(IDS_DOC_FOLDER_NOT_WRITABLE).c_str(), MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (id == 2031)
        return TRUE;
    if (::GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        return Refuse(IDS_NOISE_NO_PROFILE);
    const int profiled = ProfileInt(file, "Ch");
    if ((channels == 1 && profiled != 1) || (channels == 2 && profiled != 2))
        return Refuse(IDS_NOISE_CHANNELS_DIFFER);
    if (static_cast<DWORD>(ProfileInt(file, "Fs")) != GetSamplesPerSec())
        return Refuse(IDS_NOISE_RATE_DIFFERS);
    if (m_settings.documentType == 1)
        return Refuse(IDS_NOISE_PROFILE_MISMATCH);
    float pan = 0.0f;
    IMtTrack* track = GetTrack(target);
    if (channels == 1 && track && SUCCEEDED(track->GetPan(&pan)) && pan != 0.0f)
        return Refuse(IDS_NOISE_PROFILE_MISMATCH);
    return TRUE;
}

namespace {

// A moveable, zeroed and locked list of track pointers (GlobalUnlockFree); null when out of memory.
IMtTrack** AllocTrackList(size_t entries)
{
    // Zero entries still allocate one slot, so a non-null result always means success.
    void* data = GlobalAllocLock(GMEM_MOVEABLE | GMEM_ZEROINIT, (entries ? entries : 1) * sizeof(IMtTrack*));
    return static_cast<IMtTrack**>(data);
}

bool PanIsCentred(IMtTrack* track)
{
    float pan = 0.0f;
    track->GetPan(&pan);
    // Pan is scaled by 10000 and truncated, so any pan with magnitude under 0.0001 counts as
    // centred (0.00005 gives 0). A failing GetPan leaves 0, which counts as centred.
    return static_cast<int>(pan * 10000.0f) == 0;
}

} // namespace

// The range is the selection. With a zero-length selection it is the union of the selected tracks'
// spans: spans 100–500 and 300–900 give start 100, length 800. Only selected tracks with a nonzero
// extent that the engine returns are listed. If allocation fails, tracks is null while count still
// holds the track total.
HRESULT CNyMultiTrackDoc::GetProcessTarget(UINT* count, IMtTrack*** tracks, int64_t* start, int64_t* length,
                                           int* centred)
{
    *centred = 1;
    *tracks = nullptr;
    const int total = GetTrackCount();
    *count = static_cast<UINT>(total);
    *length = m_selection->GetStartAndLength(start);
    int selected = 0;
    int64_t first = 0, last = 0;
    for (int i = 0; i < total; ++i) {
        if (!m_selection->IsTrackSelectedAt(i))
            continue;
        int64_t s = 0, e = 0;
        GetTrackSpan(i, &s, &e);
        first = selected == 0 ? s : std::min(first, s);
        last = selected == 0 ? e : std::max(last, e);
        ++selected;
    }
    if (*length == 0) {
        *start = first;
        *length = last - first;
    }
    IMtTrack** list = AllocTrackList(static_cast<size_t>(selected));
    *tracks = list;
    if (!list)
        return kTargetOutOfMemory;
    *count = 0;
    for (int i = 0; i < total; ++i) {
        if (!m_selection->IsTrackSelectedAt(i) || GetTrackExtent(i, 0) == 0)
            continue;
        IMtTrack* track = nullptr;
        if (FAILED(m_engine->GetTrack(i, &track)) || !track)
            continue;
        list[(*count)++] = track;
        if (!PanIsCentred(track))
            *centred = 0;
    }
    return S_OK;
}

// Covers 0..GetLength and every track with a nonzero extent. Centred is possible only when the
// listed tracks equal the total channel count: three mono tracks (3 = 3) can be centred, one
// stereo track (1 ≠ 2) cannot.
HRESULT CNyMultiTrackDoc::GetWholeDocumentTarget(UINT* count, IMtTrack*** tracks, int64_t* start, int64_t* length,
                                                 int* centred)
{
    *centred = 1;
    *start = 0;
    *length = GetLength();
    *count = 0;
    const int total = GetTrackCount();
    IMtTrack** list = AllocTrackList(static_cast<size_t>(total));
    *tracks = list;
    if (!list)
        return kTargetOutOfMemory;
    for (int i = 0; i < total; ++i) {
        IMtTrack* track = nullptr;
        if (GetTrackExtent(i, 0) == 0 || FAILED(m_engine->GetTrack(i, &track)) || !track)
            continue;
        list[(*count)++] = track;
    }
    if (*count != GetTotalChannels()) {
        *centred = 0;
        return S_OK;
    }
    for (UINT i = 0; i < *count; ++i)
        if (!PanIsCentred(list[i])) {
            *centred = 0;
            break;
        }
    return S_OK;
}

// Tracks that cannot be had, or whose channel query fails, add nothing.
UINT CNyMultiTrackDoc::GetTotalChannels()
{
    UINT total = 0;
    for (int i = 0, n = GetTrackCount(); i < n; ++i) {
        WORD channels = 0;
        if (IMtTrack* track = GetTrack(i))
            if (SUCCEEDED(track->GetChannels(&channels)))
                total += channels;
    }
    return total;
}

void CNyMultiTrackDoc::OnUpdateGenerators(CCmdUI* ui)
{
    CommandUiState state = RuleGenerators(CaptureCommandState(), static_cast<int>(ui->m_nID));
    // A popup item is enabled in its parent menu by position, in addition to the Enable call.
    if (ui->m_hSubMenu && ui->m_hMenu)
        ::EnableMenuItem(ui->m_hMenu, ui->m_nIndex, MF_BYPOSITION | (state.enabled ? MF_ENABLED : MF_GRAYED));
    ui->Enable(state.enabled);
}

void CNyMultiTrackDoc::OnUpdateEqualizersAndNoise(CCmdUI* ui)
{
    CommandUiState state = RuleEffectCommand(CaptureCommandState(), static_cast<int>(ui->m_nID));
    if (ui->m_hSubMenu && ui->m_hMenu)
        ::EnableMenuItem(ui->m_hMenu, ui->m_nIndex, MF_BYPOSITION | (state.enabled ? MF_ENABLED : MF_GRAYED));
    ui->Enable(state.enabled);
}

void CNyMultiTrackDoc::OnUpdateEffectCommands(CCmdUI* ui)
{
    // Only the enabled state is applied; no popup or text is touched.
    ui->Enable(RuleEffectCommand(CaptureCommandState(), static_cast<int>(ui->m_nID)).enabled);
}
