/*
 * Adds a side panel to the system file dialog, loaded from IDD_OPEN_PANEL in the resource module.
 * The panel shows the selected file's format, properties, sample count and time, and has Preview,
 * auto-play and channel-split controls. SetFormatTable must run before DoModal: it supplies the
 * player that reads file info and plays previews, the type table that maps filter indexes to type
 * codes, and the track set whose channel room limits what may be opened. Settings are read at
 * init, and the selection is checked and recorded at OK. Auto-play and split are written at
 * destroy, and the name buffer grows with large multiple selections.
 */
#include "OpenDlg.h"

#include "AudioRenderer.h"
#include "ErrorText.h"
#include "FileDialogIds.h"
#include "FileDialogNameBox.h"
#include "FileNames.h"
#include "FwApp.h"
#include "HelpLauncher.h"
#include "KvSSException.h"
#include "ProjectFile.h"
#include "ResourceModule.h"
#include "Settings.h"

#include <cderr.h>
#include <cstdio>
#include <cstring>

namespace {

// Handled by OnPlayRequest, which empties the player's event queue each time it arrives.
constexpr UINT kPlayerMessage = 0x536;
constexpr UINT kBurnFromFiles = 1105;
constexpr HRESULT kErrFormat = static_cast<HRESULT>(0x83E804B4);
constexpr HRESULT kErrChannels = static_cast<HRESULT>(0x83E807D5);
constexpr int kTypeBox = 1136;
constexpr UINT kIdsPathTooLong = 20400;
// Tells UpdateSplitBox which event called it (dialog init, filter change, file chosen), since some
// type codes are treated differently at each.
constexpr int kWhenInit = 0, kWhenType = 1, kWhenFile = 2;

// Reads from the resource module into a zeroed buffer, so a missing id gives an empty string and
// longer texts stop at 255 characters.
std::string Text(UINT id)
{
    char text[256] = {};
    LoadStringA(GetResourceModule(), id, text, sizeof(text));
    return text;
}

// False both for files and for paths whose attributes cannot be read.
bool IsFolder(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

BEGIN_MESSAGE_MAP(COpenDlg, CFileDialog)
    ON_COMMAND(IDC_OPEN_PREVIEW, OnPreview)
    ON_COMMAND(IDC_FILE_HELP, OnHelp)
    ON_MESSAGE(kPlayerMessage, OnPlayRequest)
    ON_WM_DESTROY()
    ON_WM_SIZE()
END_MESSAGE_MAP()

COpenDlg::COpenDlg(BOOL open, const char* defaultExtension, const char* fileName, DWORD flags, const char* filter,
                   CWnd* parent, const char* title, UINT commandId)
    : CFileDialog(open, defaultExtension, fileName, flags, filter, parent), m_commandId(commandId)
{
    // The panel template is looked up in m_ofn.hInstance, so that must be the resource module
    // holding IDD_OPEN_PANEL.
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
    m_ofn.hInstance = GetResourceModule();
    m_ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_OPEN_PANEL);
    // Only the pointer is stored, so the caller's title must stay alive until DoModal returns.
    m_ofn.lpstrTitle = title;
}

COpenDlg::~COpenDlg() = default;

void COpenDlg::SetFormatTable(IKvSKsFIO* player, int count, const FileFormatEntry* table, IMtTrackSet* target)
{
    m_player = player;
    m_count = count;
    m_table = table;
    m_target = target;
    const int remembered = GetSettingInt("Settings", "OpenFilterIndex", 0);
    // nFilterIndex counts from 1, so table entries are 1..count and count+1 is the entry after the
    // table. With 5 formats, a remembered 3 gives 3, and no remembered value gives 6. The command
    // kBurnFromFiles always gets count+1.
    m_ofn.nFilterIndex = DWORD(m_commandId != kBurnFromFiles && remembered > 0 ? remembered : count + 1);
}

void COpenDlg::GetSelectedPaths(std::vector<std::string>& paths) const
{
    // The list captured at OK comes first, because it survives when the system's own buffer was
    // too small to hold the names.
    if (!m_captured.empty()) {
        paths.insert(paths.end(), m_captured.begin(), m_captured.end());
        return;
    }
    for (const CString& path : ChosenPaths())
        paths.emplace_back(static_cast<const char*>(path));
}

INT_PTR COpenDlg::DoModal()
{
    m_captured.clear();
    INT_PTR result = CFileDialog::DoModal();
    // A buffer-too-small failure after OnFileNameOK captured names counts as OK, and
    // GetSelectedPaths then returns the captured list.
    if (result != IDOK && CommDlgExtendedError() == FNERR_BUFFERTOOSMALL && !m_captured.empty())
        result = IDOK;
    return result;
}

void COpenDlg::CaptureSelection()
{
    m_captured = ReadSelection(GetExplorerWindow());
}

// The name box holds either one bare name or a quoted list. Names without a drive colon or leading
// backslash get the folder prepended: "a.wav" "b.wav" in folder F gives F+a.wav and F+b.wav.
std::vector<std::string> COpenDlg::ReadSelection(HWND explorer, UINT codePage)
{
    std::vector<std::string> paths;
    const std::string text = FileDialogText(explorer, CDM_GETSPEC);
    if (text.empty())
        return paths;
    const std::string folder = WithTrailingSeparator(FileDialogText(explorer, CDM_GETFOLDERPATH), codePage);
    auto add = [&](const std::string& name) {
        if (name.empty())
            return;
        // name[0] is safe here because empty names returned above.
        const bool absolute = name.find(':') != std::string::npos || name[0] == '\\';
        paths.push_back(absolute ? name : folder + name);
    };
    if (text.find('"') == std::string::npos) {
        add(text);
        return paths;
    }
    // Reads text between quote pairs only; spaces between pairs are skipped, and an unpaired last
    // quote is ignored.
    for (size_t at = text.find('"'); at != std::string::npos;) {
        size_t end = text.find('"', at + 1);
        if (end == std::string::npos)
            break;
        add(text.substr(at + 1, end - at - 1));
        at = text.find('"', end + 1);
    }
    return paths;
}

int COpenDlg::CurrentCode() const
{
    // Any index outside the table, such as count+1, gives -1.
    int index = int(m_ofn.nFilterIndex) - 1;
    return m_table && index >= 0 && index < m_count ? m_table[index].type : -1;
}

// Negative counts, used for files without a length, give empty text.
std::string COpenDlg::FormatSampleCount(int64_t samples)
{
    if (samples < 0)
        return std::string();
    // Groups of three digits, for counts of any size.
    std::string digits = std::to_string(samples), text;
    // A comma goes before each digit whose distance from the end is a multiple of three: 1234567
    // has 7 digits, so commas fall before positions 1 and 4, giving "1,234,567".
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

std::string COpenDlg::FormatDuration(int64_t hundredNanoseconds)
{
    // The input is in 100 ns units, so dividing by 10000 gives milliseconds: 1,234,560,000 gives
    // 123,456 ms, shown as "02:03.456". Minutes do not wrap into hours.
    int64_t ms = hundredNanoseconds / 10000;
    char text[64];
    std::snprintf(text, sizeof(text), "%02lld:%02d.%03d", static_cast<long long>(ms / 60000), int(ms / 1000 % 60),
                  int(ms % 1000));
    return text;
}

// Returns S_OK when there is no target; otherwise returns the HRESULT of the first failure or
// refusal.
HRESULT COpenDlg::CheckSelection(IKvSKsFIO* player, IMtTrackSet* target, const std::vector<std::string>& paths,
                                 LONG formatHint)
{
    if (!target)
        return S_OK;
    try {
        // The channels the document keeps: its empty tracks at the end do not count.
        int budget = 6;
        LONG count = 0;
        ThrowIfFailed(target->GetTrackCount(&count));
        // Walks back from the end; last stays -1 when every track is empty, and then no track is
        // charged.
        LONG last = count - 1;
        for (; last >= 0; --last) {
            ComRef<IMtTrack> track;
            LONGLONG length = 0;
            ThrowIfFailed(target->GetTrack(last, track.Out()));
            ThrowIfFailed(track->GetLength(&length));
            if (length > 0)
                break;
        }
        for (LONG i = 0; i <= last; ++i) {
            ComRef<IMtTrack> track;
            WORD channels = 0;
            ThrowIfFailed(target->GetTrack(i, track.Out()));
            ThrowIfFailed(track->GetChannels(&channels));
            budget -= channels;
        }
        for (const std::string& path : paths) {
            FileInfoRecord info{};
            ThrowIfFailed(player->QueryFileInfo(nullptr, path.c_str(), formatHint, 1, &info));
            // Files of type 6 cost no channels and skip the format check.
            if (info.fileType == 6)
                continue;
            const bool project = info.fileType == 0 || info.fileType == 1 || info.fileType == 20;
            // The file module tells a chunked project's format as 0 bits; a project's reader
            // checks its own format as it loads, and names what is wrong.
            const WORD bits = info.bitsPerSample;
            // Other files need one of the listed bit depths and at most 192000 samples per second.
            if (!project &&
                ((bits != 8 && bits != 16 && bits != 20 && bits != 24 && bits != 32) || info.samplesPerSec > 192000))
                throw CKvSSException(kErrFormat);
            // Type 11 always counts as two channels, whatever the file module reports.
            int channels = info.fileType == 11 ? 2 : info.channels;
            if (project) {
                channels = CProjectFile::ReadStoredChannels(path.c_str());
                if (channels < 0)
                    throw CKvSSException(kErrFormat);
            }
            // A document with one stereo track leaves 4; two stereo files bring it to 0 and pass,
            // and a third gives -2 and the channel error.
            budget -= channels;
            if (budget < 0)
                throw CKvSSException(kErrChannels);
        }
    } catch (const CKvSSException& e) {
        return e.m_hr;
    }
    return S_OK;
}

// Unchecks and disables the box for kBurnFromFiles, for code -1 (no table entry), for codes 0, 1,
// 20 and 21, for 6 until a file is chosen, and for 22 at init. Code 3 is forced on and locked in a
// type-0 document, and only locked when the chosen file has more than two channels. Otherwise the
// check follows m_channelSplit.
void COpenDlg::UpdateSplitBox(int code, int when)
{
    HWND box = ::GetDlgItem(m_hWnd, IDC_OPEN_SPLIT);
    if (!box)
        return;
    BOOL check = m_channelSplit, enable = TRUE;
    if (m_commandId == kBurnFromFiles || code == -1 || code == 0 || code == 1 || code == 20 || code == 21 ||
        (code == 6 && when != kWhenFile) || (code == 22 && when == kWhenInit)) {
        check = FALSE;
        enable = FALSE;
    } else if (code == 3) {
        if (m_documentType == 0) {
            check = TRUE;
            enable = FALSE;
        } else if (when == kWhenFile && m_info.channels > 2) {
            enable = FALSE;
        }
    }
    ::SendMessageA(box, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
    ::EnableWindow(box, enable);
}

void COpenDlg::ClearPanel()
{
    for (int id : {IDC_OPEN_FORMAT, IDC_OPEN_PROPERTIES, IDC_OPEN_SAMPLES, IDC_OPEN_TIME})
        SetDlgItemText(id, "");
}

BOOL COpenDlg::OnInitDialog()
{
    CFileDialog::OnInitDialog();
    ClearPanel();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_OPEN_PREVIEW), FALSE);
    ::SendDlgItemMessageA(m_hWnd, IDC_OPEN_AUTOPLAY, BM_SETCHECK,
                          GetSettingInt("Settings", "AutoPlay", 0) ? BST_CHECKED : BST_UNCHECKED, 0);
    // The saved type only holds without a target; a target with a channel limit of 2 makes it 0,
    // and any other limit makes it 1. If the call leaves the limit unset, the type is 0.
    m_documentType = GetSettingInt("Settings", "DefaultDocumentType", m_documentType);
    if (m_target) {
        LONG limit = 2;
        m_target->GetChannelLimit(&limit);
        m_documentType = limit == 2 ? 0 : 1;
    }
    m_channelSplit = GetSettingInt("Settings", "ChannelSplit", 0) != 0;
    UpdateSplitBox(CurrentCode(), kWhenInit);
    return TRUE;
}

void COpenDlg::OnInitDone()
{
    // A TRUE from RefuseTypedName keeps the dialog from accepting the name. The default extension
    // is the text before the first ';' of the first table entry, or all of it when there is no
    // ';'.
    WatchFileDialogOk(GetExplorerWindow(), [this] { return RefuseTypedName() != FALSE; });
    if (m_table && m_count > 0) {
        std::string pattern = m_table[0].extensions;
        pattern = pattern.substr(0, pattern.find(';'));
        ::SendMessageA(GetExplorerWindow(), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(pattern.c_str()));
    }
}

BOOL COpenDlg::RefuseTypedName()
{
    HWND explorer = GetExplorerWindow();
    const std::string typed = TypedFileName(explorer);
    // A quoted list names several files; each is the system's to check.
    if (typed.empty() || typed.find('"') != std::string::npos)
        return FALSE;
    // A name that makes a path of MAX_PATH characters or more is refused with a message instead of
    // being passed on.
    if (TypedPathInFolder(explorer, typed).size() < MAX_PATH)
        return FALSE;
    AfxMessageBox(Text(kIdsPathTooLong).c_str(), MB_ICONEXCLAMATION);
    return TRUE;
}

void COpenDlg::OnTypeChange()
{
    int index = int(m_ofn.nFilterIndex) - 1;
    // A filter outside the table leaves the last default extension in place.
    if (m_table && index >= 0 && index < m_count) {
        std::string pattern = m_table[index].extensions;
        pattern = pattern.substr(0, pattern.find(';'));
        ::SendMessageA(GetExplorerWindow(), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(pattern.c_str()));
    }
    UpdateSplitBox(CurrentCode(), kWhenType);
}

void COpenDlg::StopPreview()
{
    if (m_player)
        m_player->StopPreview();
    // The flag and the label are reset even without a player, so the button always returns to
    // Preview.
    m_playing = FALSE;
    SetDlgItemText(IDC_OPEN_PREVIEW, Text(IDS_FD_PREVIEW).c_str());
}

void COpenDlg::OnFileNameChange()
{
    CString path = GetPathName();
    if (IsFolder(path)) {
        ClearPanel();
        return;
    }
    if (m_playing)
        StopPreview();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_OPEN_PREVIEW), FALSE);
    const std::string typed = FileDialogText(GetExplorerWindow(), CDM_GETSPEC);
    // Cleared first so a failed query leaves no earlier file's values behind, including the
    // channels UpdateSplitBox reads for code 3.
    std::memset(&m_info, 0, sizeof(m_info));
    // Several quoted names show an empty panel, since the info would describe only one of them.
    if (typed.find('"') != std::string::npos || !m_player ||
        FAILED(m_player->QueryFileInfo(nullptr, path, CurrentCode(), 0, &m_info))) {
        ClearPanel();
        return;
    }
    // Kept only while the dialog is open: OnFileNameOK replaces it with the filter's code.
    m_selectedFormat = m_info.fileType;
    SetDlgItemText(IDC_OPEN_FORMAT, m_info.formatName);
    SetDlgItemText(IDC_OPEN_PROPERTIES, m_info.description);
    SetDlgItemText(IDC_OPEN_SAMPLES, FormatSampleCount(m_info.lengthSamples).c_str());
    // Without a length (a project) the player has no time either: its 0 would show as a false one.
    SetDlgItemText(IDC_OPEN_TIME, m_info.lengthSamples < 0 ? "" : FormatDuration(m_info.duration).c_str());
    // 10 is the file module's MPEG audio, which its player plays like the others. Projects (0,
    // 1, 20) are left out: the player plays sound files only, and Preview would do nothing.
    static const int kPreviewable[] = {2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 17, 18, 19, 21, 22, 23};
    bool previewable = false;
    for (int code : kPreviewable)
        previewable = previewable || code == m_info.fileType;
    // A 6-channel type-3 file can be previewed in a type-1 document but not in a type-0 one, where
    // the limit is 2.
    const int limit = m_info.fileType == 3 && m_documentType == 1 ? 6 : 2;
    if (m_info.soundTracks && previewable && m_info.channels <= limit) {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_OPEN_PREVIEW), TRUE);
        if (::IsDlgButtonChecked(m_hWnd, IDC_OPEN_AUTOPLAY) == BST_CHECKED)
            OnPreview();
    }
    UpdateSplitBox(m_info.fileType, kWhenFile);
}

void COpenDlg::OnFolderChange()
{
    // Another folder holds nothing chosen: the panel and Preview would speak of a file that
    // is no longer on show, and Preview could not find it.
    if (m_playing)
        StopPreview();
    ClearPanel();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_OPEN_PREVIEW), FALSE);
}

void COpenDlg::OnPreview()
{
    if (!m_player)
        return;
    // A stop needs no device: one that has gone away must not keep the preview from stopping.
    if (m_playing) {
        StopPreview();
        return;
    }
    // Without a sound device there is nothing to play on: say so rather than fail silently.
    if (!CanCreateAudioRenderer()) {
        AfxMessageBox(ErrorText(GetResourceModule()).GetText(kKvErrorNoPlaybackDevice), MB_ICONEXCLAMATION);
        return;
    }
    CString path = GetPathName();
    if (!path.IsEmpty() && SUCCEEDED(m_player->PlayPreview(m_hWnd, path))) {
        // The label switches to Stop only after the player accepts the file; any failure leaves it
        // on Preview.
        m_playing = TRUE;
        SetDlgItemText(IDC_OPEN_PREVIEW, Text(IDS_FD_STOP).c_str());
    } else {
        SetDlgItemText(IDC_OPEN_PREVIEW, Text(IDS_FD_PREVIEW).c_str());
    }
}

LRESULT COpenDlg::OnPlayRequest(WPARAM, LPARAM)
{
    if (!m_player)
        return 0;
    // Every queued event is read until GetNextEvent stops returning S_OK. A code-1 event marks the
    // end, and the last failing code-1 result is the one reported.
    bool complete = false;
    HRESULT failure = S_OK;
    LONG code = 0;
    LONG_PTR first = 0, second = 0;
    while (m_player->GetNextEvent(&code, &first, &second, 0) == S_OK) {
        complete = complete || code == 1;
        // The end of a preview whose device went away carries the reason.
        if (code == 1 && FAILED(static_cast<HRESULT>(first)))
            failure = static_cast<HRESULT>(first);
    }
    // OnPreview with m_playing set only stops, which resets the label.
    if (complete && m_playing)
        OnPreview();
    if (FAILED(failure))
        AfxMessageBox(ErrorText(GetResourceModule()).GetText(failure), MB_ICONEXCLAMATION);
    return 0;
}

// Returning TRUE keeps the dialog open after the error is shown. The split box state is read now,
// while the box exists, so that OnDestroy knows whether to save it.
BOOL COpenDlg::OnFileNameOK()
{
    if (m_playing)
        StopPreview();
    m_selectedFormat = CurrentCode();
    CaptureSelection();
    std::vector<std::string> paths;
    GetSelectedPaths(paths);
    HRESULT hr = m_player ? CheckSelection(m_player, m_target, paths, m_selectedFormat) : S_OK;
    if (FAILED(hr)) {
        ErrorText text(GetResourceModule());
        AfxMessageBox(text.GetText(hr), MB_OK);
        return TRUE;
    }
    HWND box = ::GetDlgItem(m_hWnd, IDC_OPEN_SPLIT);
    m_channelSplit = ::SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    m_channelSplitEnabled = ::IsWindowEnabled(box);
    // The index is not saved for kBurnFromFiles, which SetFormatTable never restores anyway.
    if (m_commandId != kBurnFromFiles)
        SetSettingInt("Settings", "OpenFilterIndex", int(m_ofn.nFilterIndex));
    return FALSE;
}

BOOL COpenDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Keeps m_channelSplit in step with clicks, so that UpdateSplitBox restores the user's choice
    // when a later type change enables the box again.
    if (LOWORD(wParam) == IDC_OPEN_SPLIT && HIWORD(wParam) == BN_CLICKED)
        m_channelSplit = ::IsDlgButtonChecked(m_hWnd, IDC_OPEN_SPLIT) == BST_CHECKED;
    return CFileDialog::OnCommand(wParam, lParam);
}

void COpenDlg::FitBuffer(OPENFILENAMEA* ofn)
{
    HWND explorer = GetExplorerWindow();
    // Sent with no buffer, these return the lengths needed, or a negative value on failure, in
    // which case the buffer is left as it is.
    LRESULT folder = ::SendMessageA(explorer, CDM_GETFOLDERPATH, 0, 0);
    LRESULT typed = ::SendMessageA(explorer, CDM_GETSPEC, 0, 0);
    if (folder < 0 || typed < 0)
        return;
    // Room for the folder, every name with its end mark and the closing one.
    const size_t needed = size_t(folder) + size_t(typed) + 16;
    if (needed <= m_fileBuffer.size())
        return;
    // Grows to twice the need to absorb further selection changes: folder 40 and names 5000 need
    // 5056, so the buffer becomes 10112. The old contents are copied over.
    std::vector<char> grown(needed * 2, '\0');
    std::memcpy(grown.data(), m_fileBuffer.data(), m_fileBuffer.size());
    m_fileBuffer.swap(grown);
    m_ofn.lpstrFile = m_fileBuffer.data();
    m_ofn.nMaxFile = DWORD(m_fileBuffer.size());
    // The structure the system passed in the notification is updated too, since that is the one it
    // writes through.
    if (ofn && ofn != &m_ofn) {
        ofn->lpstrFile = m_ofn.lpstrFile;
        ofn->nMaxFile = m_ofn.nMaxFile;
    }
}

BOOL COpenDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A large multiple selection is not lost as a cancel: the buffer grows with it.
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && (header->code == CDN_SELCHANGE || header->code == CDN_FILEOK))
        FitBuffer(reinterpret_cast<OFNOTIFYA*>(lParam)->lpOFN);
    return CFileDialog::OnNotify(wParam, lParam, result);
}

// The split choice is saved only when the box was enabled at the last OK, so a locked or forced
// state never overwrites the user's setting. Default() then runs the window's own destroy
// handling.
void COpenDlg::OnDestroy()
{
    if (m_player)
        m_player->StopPreview();
    SetSettingInt("Settings", "AutoPlay", ::IsDlgButtonChecked(m_hWnd, IDC_OPEN_AUTOPLAY) == BST_CHECKED ? 1 : 0);
    if (m_channelSplitEnabled)
        SetSettingInt("Settings", "ChannelSplit", m_channelSplit ? 1 : 0);
    Default();
}

void COpenDlg::OnHelp()
{
    HelpLauncher help;
    // The command id picks which help topic opens.
    help.ShowTopic(m_commandId == 57601 ? 100 : 102, reinterpret_cast<DWORD_PTR>(m_hWnd));
}

// Positions are mapped from screen to this panel's coordinates. Format and properties stretch to
// the right edge of the system's type box. Help, Preview and auto-play move to the OK button's
// left edge, keeping their own top and size.
void COpenDlg::OnSize(UINT, int, int)
{
    HWND explorer = GetExplorerWindow();
    HWND typeWnd = ::GetDlgItem(explorer, kTypeBox), okWnd = ::GetDlgItem(explorer, IDOK);
    if (!typeWnd || !okWnd)
        return;
    RECT typeBox{}, ok{}, r{};
    ::GetWindowRect(typeWnd, &typeBox);
    ::GetWindowRect(okWnd, &ok);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&typeBox), 2);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&ok), 2);
    for (int id : {IDC_OPEN_FORMAT, IDC_OPEN_PROPERTIES}) {
        HWND item = ::GetDlgItem(m_hWnd, id);
        ::GetWindowRect(item, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::MoveWindow(item, r.left, r.top, typeBox.right - r.left, r.bottom - r.top, TRUE);
    }
    for (int id : {IDC_FILE_HELP, IDC_OPEN_PREVIEW, IDC_OPEN_AUTOPLAY}) {
        HWND item = ::GetDlgItem(m_hWnd, id);
        ::GetWindowRect(item, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::MoveWindow(item, ok.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}
