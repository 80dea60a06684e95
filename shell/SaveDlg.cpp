/*
 * A save dialog built on the system file dialog, with the program's panel underneath that shows
 * the chosen format's description, an Advanced Settings button and Help. SetFormats and
 * SetInfoEntries come before DoModal. OnInitDialog, OnTypeChange and OnFileNameChange keep the
 * converter, the mixdown state and the description in step with the current filter, and
 * OnFormatChanged rebuilds the description. Names are checked twice: RefuseTypedName watches the
 * system dialog's OK, and OnFileNameOK runs CheckTarget and the format checks, then records
 * m_chosenCode, which GetFormatCode returns once the window is gone. m_settings is reset on a
 * return to the opening format, replaced by Advanced Settings, and created afresh by the converter
 * when a name is accepted.
 */
#include "SaveDlg.h"

#include "AdvancedSettingsDialog.h"
#include "ErrorText.h"
#include "FileDialogIds.h"
#include "FileDialogNameBox.h"
#include "FileNames.h"
#include "FwApp.h"
#include "GlobalMemory.h"
#include "FwDocTemplate.h"
#include "HelpLauncher.h"
#include "KvSSException.h"
#include "MultiTrackDoc.h"
#include "ResourceModule.h"

#include <cstring>

namespace {

constexpr UINT kIdsFolderNotWritable = 20455;
constexpr UINT kIdsMarkersOutside = 61281;
constexpr UINT kIdsPathTooLong = 20400;
constexpr int kTypeBox = 1136; // the Explorer dialog's file-type combo box

// A missing id leaves the zero-filled buffer, so the result is empty. Texts longer than 511
// characters are cut.
std::string Text(UINT id)
{
    char text[512] = {};
    LoadStringA(GetResourceModule(), id, text, sizeof(text));
    return text;
}

// Codes 0, 1 and 20 are the formats that skip the converter, so they get no description, no
// settings and no mixdown.
bool IsProjectCode(int code)
{
    return code == 0 || code == 1 || code == 20;
}

// The normalised full path, for comparing two names of one file.
std::string FullPath(const char* path)
{
    // If GetFullPathNameA fails, the path is compared as given. GetLongPathNameA only succeeds for
    // a path that exists, so a new file is compared by its full name.
    char full[MAX_PATH * 2] = {};
    if (!GetFullPathNameA(path, sizeof(full), full, nullptr))
        return path;
    char longer[MAX_PATH * 2] = {};
    if (GetLongPathNameA(full, longer, sizeof(longer)))
        return longer;
    return full;
}

} // namespace

BEGIN_MESSAGE_MAP(CSaveDlg, CFileDialog)
    ON_COMMAND(IDC_FILE_HELP, OnHelp)
    ON_COMMAND(IDC_SAVE_ADVANCED, OnFormatOptions)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CSaveDlg::CSaveDlg(int mode, CNyMultiTrackDoc* document, const char* filter, const char* path, CWnd* parent)
    : CFileDialog(FALSE, nullptr, path, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, filter, parent), m_mode(mode),
      m_document(document)
{
    // OFN_ENABLETEMPLATE makes the system dialog take the panel named by lpTemplateName from
    // hInstance and place it under its own controls.
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
    m_ofn.hInstance = GetResourceModule();
    m_ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_SAVE_PANEL);
}

CSaveDlg::~CSaveDlg()
{
    // Frees the block from SetInfoEntries, or the one Advanced Settings left through the pointers
    // it was given.
    if (m_infoBlock)
        GlobalUnlockFree(m_infoBlock);
}

void CSaveDlg::SetFormats(IFormatConverter* converter, const std::vector<FileFormatEntry>& formats, int filterIndex)
{
    m_converter = ComRef<IFormatConverter>::Share(converter);
    m_formats = formats;
    // nFilterIndex counts from 1, so 0 or a negative index becomes the first filter.
    m_ofn.nFilterIndex = DWORD(filterIndex > 0 ? filterIndex : 1);
    // Without a default extension the system dialog takes a typed "song" as it is, and
    // writes a file no filter shows; a type change sets the new filter's.
    const size_t index = m_ofn.nFilterIndex - 1;
    // lpstrDefExt points into m_defaultExtension, so that member must stay unchanged while the
    // dialog runs. Outside the table, the default extension is left as it was.
    if (index < m_formats.size()) {
        const std::string pattern = m_formats[index].extensions;
        // With "wav;wave" this gives "wav". Without a ';', find returns npos and the whole pattern
        // is kept.
        m_defaultExtension = pattern.substr(0, pattern.find(';'));
        m_ofn.lpstrDefExt = m_defaultExtension.c_str();
    }
    RefreshMixdown();
}

void CSaveDlg::SetInfoEntries(const std::vector<FioInfoEntry>& entries)
{
    if (m_infoBlock)
        GlobalUnlockFree(m_infoBlock);
    m_infoBlock = nullptr;
    m_infoCount = 0;
    // Capped at kFioMaxInfoEntries, so the count fits the WORD m_infoCount.
    const size_t count = entries.size() < kFioMaxInfoEntries ? entries.size() : kFioMaxInfoEntries;
    if (count == 0)
        return;
    // The block stays locked for as long as it is held, and Advanced Settings receives its address
    // and count by pointer.
    m_infoBlock = GlobalAllocLock(GMEM_MOVEABLE | GMEM_ZEROINIT, count * sizeof(FioInfoEntry));
    // On a failed allocation the entries are dropped and the count stays 0.
    if (!m_infoBlock)
        return;
    std::memcpy(m_infoBlock, entries.data(), count * sizeof(FioInfoEntry));
    m_infoCount = WORD(count);
}

const std::vector<FioInfoEntry>& CSaveDlg::InfoEntries()
{
    const auto* first = static_cast<const FioInfoEntry*>(m_infoBlock);
    // The block is copied again on each call, so edits made by Advanced Settings are seen. A null
    // block gives an empty vector.
    m_info.assign(first, first ? first + m_infoCount : first);
    return m_info;
}

void CSaveDlg::RefreshMixdown()
{
    const int code = GetFormatCode();
    // Only a document saved in a converter format can need a mixdown, and NeedsNewerFormat decides
    // it.
    m_mixdown = m_document && code >= 0 && !IsProjectCode(code) ? m_document->NeedsNewerFormat(code) : FALSE;
}

// The save mixes in either case, and only a mix fits more channels than a file holds.
bool CSaveDlg::IsMixed() const
{
    return m_mixdown || m_mixAll;
}

LONG CSaveDlg::MixChannels() const
{
    // This value goes to SetOutputChannels before every SetFormat, so the description and checks
    // assume the mixed channel count.
    return IsMixed() ? (m_document && m_document->IsMultichannel() ? 6 : 2) : 0;
}

std::string CSaveDlg::FileName() const
{
    // Prefers the last path seen by OnFileNameChange over the buffer the dialog started with.
    std::string path = m_lastPath.IsEmpty() ? std::string(m_ofn.lpstrFile ? m_ofn.lpstrFile : "")
                                            : std::string(static_cast<const char*>(m_lastPath));
    return SplitFileName(path);
}

int CSaveDlg::GetFormatCode() const
{
    // After the window is closed, this is the code OnFileNameOK accepted. While the dialog is open
    // it is the current filter's. Example: nFilterIndex 3 gives m_formats[2].type, and an index
    // past the table gives -1.
    if (m_chosenCode >= 0 && !m_hWnd)
        return m_chosenCode;
    size_t index = m_ofn.nFilterIndex ? m_ofn.nFilterIndex - 1 : 0;
    return index < m_formats.size() ? m_formats[index].type : -1;
}

std::string CSaveDlg::ReplaceExtension(const std::string& name, const char* pattern)
{
    std::string base = SplitFileName(name);
    // Example: "song.old.wav" with "*.mp3;*.mpeg" gives base "song.old" and extension "mp3", so
    // the result is "song.old.mp3". An empty extension returns the base with no dot.
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos)
        base.resize(dot);
    std::string extension(pattern);
    extension = extension.substr(0, extension.find(';'));
    if (extension.compare(0, 2, "*.") == 0)
        extension.erase(0, 2);
    return extension.empty() ? base : base + "." + extension;
}

UINT CSaveDlg::CheckTarget(const char* path, CNyMultiTrackDoc* document)
{
    // The checks run in order and the first failure's string id is returned: bad characters or a
    // device name, another document's file, a read-only file, then a folder that cannot be
    // written.
    std::string full(path ? path : "");
    size_t slash = LastPathSeparator(full);
    std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    if (name.empty() || FindCharacterOf(name, "\\/:*?\"<>|") != std::string::npos || IsDeviceFileName(name))
        return IDS_FD_INVALID_NAME;
    // Another open document's file, however its path is spelled.
    if (document && document->GetDocTemplate()) {
        const std::string target = FullPath(full.c_str());
        CDocTemplate* docTemplate = document->GetDocTemplate();
        for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;) {
            CDocument* other = docTemplate->GetNextDoc(pos);
            CString otherPath = other ? other->GetPathName() : CString();
            if (other && other != document && !otherPath.IsEmpty() &&
                lstrcmpiA(FullPath(otherPath).c_str(), target.c_str()) == 0)
                return IDS_FD_IN_OTHER_WINDOW;
        }
    }
    // A file that does not exist yet returns INVALID_FILE_ATTRIBUTES and passes this check.
    DWORD attributes = GetFileAttributesA(full.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return IDS_FD_READ_ONLY;
    // A bare name is checked against the current folder.
    std::string folder = slash == std::string::npos ? "." : full.substr(0, slash);
    // For "C:\song.wav" the folder is "C:", which would mean the drive's current folder, so a
    // backslash is added to test the root.
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';
    if (!CNyMultiTrackDoc::IsFolderWritable(folder.c_str()))
        return kIdsFolderNotWritable;
    return 0;
}

BOOL CSaveDlg::OnInitDialog()
{
    CFileDialog::OnInitDialog();
    // This is taken before OnTypeChange, so the opening format's settings can later be reset to
    // the document's.
    m_initialCode = GetFormatCode();
    m_settings.Reset();
    // -2 is never a format code (-1 can be), so the OnTypeChange below always does its full work
    // once.
    m_lastCode = -2;
    OnTypeChange();
    return TRUE;
}

void CSaveDlg::OnInitDone()
{
    // A true result from the callback refuses the system dialog's OK.
    WatchFileDialogOk(GetExplorerWindow(), [this] { return RefuseTypedName() != FALSE; });
}

BOOL CSaveDlg::RefuseTypedName()
{
    HWND explorer = GetExplorerWindow();
    const std::string typed = TypedFileName(explorer);
    std::string name(typed);
    size_t slash = LastPathSeparator(name);
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // A device name would be asked about as an existing file and then not written.
    if (FindCharacterOf(name, "\\/:*?\"<>|") != std::string::npos || IsDeviceFileName(name)) {
        AfxMessageBox(Text(IDS_FD_INVALID_NAME).c_str(), MB_ICONEXCLAMATION);
        return TRUE;
    }
    // A path past what the system takes ends its dialog with a message of its own: refused
    // here, the dialog stays up with the format and settings chosen.
    std::string path = TypedPathInFolder(explorer, typed);
    // The default extension is added the way the system dialog would add it, so the length checked
    // is the final path's. Example: "song" with "wav" is checked as "song.wav".
    if (!name.empty() && name.find('.') == std::string::npos && !m_defaultExtension.empty())
        path += "." + m_defaultExtension;
    // MAX_PATH counts the terminator, so a usable path is at most 259 characters.
    if (path.size() < MAX_PATH)
        return FALSE;
    AfxMessageBox(Text(kIdsPathTooLong).c_str(), MB_ICONEXCLAMATION);
    return TRUE;
}

void CSaveDlg::ShowDescription(const std::string& text, BOOL advanced)
{
    m_description = text;
    // Before the window exists the text is only stored, and GetDescription still returns it.
    if (!m_hWnd)
        return;
    SetDlgItemText(IDC_SAVE_DESCRIPTION, m_description.c_str());
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SAVE_ADVANCED), advanced);
}

void CSaveDlg::OnFormatChanged()
{
    CWaitCursor wait;
    const int code = GetFormatCode();
    // Back on the format the dialog opened with: its settings start again from the document.
    if (code != m_refreshedCode && code == m_initialCode)
        m_settings.Reset();
    m_refreshedCode = code;
    // The program's own projects need no description or settings.
    if (IsProjectCode(code) || code < 0 || !m_converter) {
        ShowDescription("", FALSE);
        return;
    }
    try {
        // The channel count is set before SetFormat so the description matches the mix.
        ThrowIfFailed(m_converter->SetOutputChannels(MixChannels()));
        const HRESULT set = m_converter->SetFormat(FileName().c_str(), code, m_settings.Get(), &m_bitsValue);
        // A format without settings of its own (AVI) is written as the file module makes it:
        // its refusal of settings is no fault of the user's.
        if (set == kErrFormatSettings) {
            ShowDescription("", FALSE);
            return;
        }
        ThrowIfFailed(set);
        char text[1024] = {};
        m_converter->GetDescription(text, sizeof text);
        std::string description = text;
        // A note on whether the file is mixed is added only when the converter gave a description.
        if (!description.empty())
            description += "\r\n" + Text(IsMixed() ? 20214 : 20215);
        // A format the converter cannot convert to has its description replaced by the error text,
        // and the button stays enabled.
        if (!m_converter->CanConvert())
            description = ErrorText(GetResourceModule()).GetText(kErrFormatSettings);
        ShowDescription(description, TRUE);
    } catch (const CKvSSException& e) {
        // On an exception the button is disabled and the error's text is shown.
        ShowDescription(static_cast<const char*>(ErrorText(GetResourceModule()).GetText(e.m_hr)), FALSE);
    }
}

void CSaveDlg::OnFormatOptions()
{
    const int code = GetFormatCode();
    const size_t index = m_ofn.nFilterIndex ? m_ofn.nFilterIndex - 1 : 0;
    if (!m_converter || IsProjectCode(code) || index >= m_formats.size())
        return;
    ComRef<IOutputFormatSettings> current;
    // Works on a copy, so cancelling Advanced Settings leaves m_settings unchanged. Without
    // settings, the converter makes new ones.
    if (m_settings)
        m_settings->CopySettings(current.Out());
    else
        m_converter->CreateSettings(1, current.Out());
    if (!current)
        return;
    // Surround needs a multichannel document with more than two channels, and only then is a mask
    // from the dialog kept.
    const bool surround = m_document && m_document->IsMultichannel() && m_document->GetTotalChannels() > 2;
    AdvancedSettingsDialog dialog(this);
    dialog.SetOutputFormat(m_formats[index].description, code, current.Get());
    // The dialog edits the count and block by address and may replace the block. The destructor
    // frees whichever block is current.
    dialog.SetOptionParams(&m_infoCount, &m_infoBlock);
    dialog.m_infoButton = 1;
    dialog.m_bits = m_bitsValue;
    dialog.m_sourceChannels = surround ? 6 : 2;
    dialog.m_mix = m_mixAll;
    dialog.m_channelMask = m_channelMask;
    ComRef<IPropertyPage> page;
    if (SUCCEEDED(current->GetSettingsPage(page.Out())) && page)
        dialog.SetSourceObject(page.Get());
    if (dialog.DoModal() != IDOK)
        return;
    m_mixAll = dialog.m_mix;
    // Without surround the mask returns to the member's initial value.
    m_channelMask = surround ? dialog.m_channelMask : 0x80000000;
    ComRef<IOutputFormatSettings> chosen;
    if (SUCCEEDED(dialog.GetOutputFormat(chosen.Out())) && chosen) {
        // Source channels are passed only when everything is mixed, and 0 otherwise.
        chosen->SetChannels(m_channelMask, m_mixAll ? dialog.m_sourceChannels : 0);
        m_settings = chosen;
        // The dialog's own format is no longer the one to start again from.
        m_initialCode = -1;
    }
    OnFormatChanged();
}

void CSaveDlg::OnTypeChange()
{
    CWaitCursor wait;
    const int code = GetFormatCode();
    // Nothing changes when the filter's format code is the same as last time.
    if (code == m_lastCode)
        return;
    m_lastCode = code;
    if (code == m_initialCode)
        m_settings.Reset();
    RefreshMixdown();
    ShowDescription("", FALSE);
    const size_t index = m_ofn.nFilterIndex ? m_ofn.nFilterIndex - 1 : 0;
    if (index >= m_formats.size()) {
        OnFormatChanged();
        return;
    }
    const char* pattern = m_formats[index].extensions;
    // This is the filter's first extension, as in SetFormats, so the system dialog appends it to
    // extensionless names.
    std::string extension = std::string(pattern).substr(0, std::string(pattern).find(';'));
    HWND explorer = GetExplorerWindow();
    ::SendMessageA(explorer, CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(extension.c_str()));
    // The name in the box takes the new format's extension.
    const std::string name = TypedFileName(explorer);
    // An empty name box is left empty.
    if (!name.empty()) {
        std::string renamed = ReplaceExtension(name.c_str(), pattern);
        ::SendMessageA(explorer, CDM_SETCONTROLTEXT, FileNameBoxId(explorer),
                       reinterpret_cast<LPARAM>(renamed.c_str()));
    }
    OnFormatChanged();
}

void CSaveDlg::OnFileNameChange()
{
    // Paths are compared case-insensitively, so repeated notices for the same path do nothing.
    CString path = GetPathName();
    if (lstrcmpiA(path, m_lastPath) == 0)
        return;
    m_lastPath = path;
    const int code = GetFormatCode();
    if (IsProjectCode(code) || !m_converter) {
        ShowDescription("", FALSE);
        return;
    }
    // Keeps the converter pointed at the new name so the next description and check use it.
    m_converter->SetOutputChannels(MixChannels());
    m_converter->SetFormat(static_cast<const char*>(path), code, m_settings.Get(), &m_bitsValue);
}

BOOL CSaveDlg::OnFileNameOK()
{
    CString path = GetPathName();
    // Returning TRUE keeps the dialog open for another name.
    UINT refusal = CheckTarget(path, m_document);
    if (refusal) {
        AfxMessageBox(Text(refusal).c_str(), MB_ICONEXCLAMATION);
        return TRUE;
    }
    // Recorded before the remaining checks. After the dialog closes, GetFormatCode returns this
    // value.
    m_chosenCode = GetFormatCode();
    const int code = m_chosenCode;
    // Project formats and codes 2, 3, 21 and 22 ask about marks outside the document, and Cancel
    // keeps the dialog open.
    if (m_document && (IsProjectCode(code) || code == 2 || code == 3 || code == 21 || code == 22) &&
        !m_document->AreLabelsInsideDocument(1) &&
        AfxMessageBox(Text(kIdsMarkersOutside).c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return TRUE;
    if (IsProjectCode(code))
        return FALSE;
    // Codes 5 and 14 need the document to have a video file.
    if (m_document && m_document->GetVideoFile().empty() && (code == 5 || code == 14)) {
        AfxMessageBox(Text(IDS_FD_NO_VIDEO).c_str(), MB_ICONEXCLAMATION);
        return TRUE;
    }
    if (m_converter) {
        m_converter->SetOutputChannels(MixChannels());
        const HRESULT set = m_converter->SetFormat(FileName().c_str(), code, m_settings.Get(), &m_bitsValue);
        if (set == kErrFormatSettings) {
            // A format without settings of its own (AVI): the file module writes it as it is.
            m_settings.Reset();
            return FALSE;
        }
        if (FAILED(set) || !m_converter->CanConvert()) {
            AfxMessageBox(Text(IDS_FD_CANNOT_CONVERT).c_str(), MB_ICONEXCLAMATION);
            return TRUE;
        }
        // The settings the file is written with.
        m_settings.Reset();
        m_converter->CreateSettings(1, m_settings.Out());
    }
    return FALSE;
}

void CSaveDlg::OnHelp()
{
    HelpLauncher help;
    // Mode 1 opens topic 101, modes 0 and 2 open topic 103, and any other mode shows nothing.
    if (m_mode == 1)
        help.ShowTopic(101, reinterpret_cast<DWORD_PTR>(m_hWnd));
    else if (m_mode == 0 || m_mode == 2)
        help.ShowTopic(103, reinterpret_cast<DWORD_PTR>(m_hWnd));
}

void CSaveDlg::OnSize(UINT, int, int)
{
    // Screen rectangles are mapped to the panel's client coordinates, two POINTs per RECT. The
    // description is stretched to the right edge of the type box, and Advanced and Help are moved
    // to the OK button's left edge while keeping their tops and sizes.
    HWND explorer = GetExplorerWindow();
    RECT typeBox{}, ok{};
    HWND typeWnd = ::GetDlgItem(explorer, kTypeBox), okWnd = ::GetDlgItem(explorer, IDOK);
    // Without the system dialog's type box or OK button, nothing is moved.
    if (!typeWnd || !okWnd)
        return;
    ::GetWindowRect(typeWnd, &typeBox);
    ::GetWindowRect(okWnd, &ok);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&typeBox), 2);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&ok), 2);
    RECT r{};
    HWND description = ::GetDlgItem(m_hWnd, IDC_SAVE_DESCRIPTION);
    if (description) {
        ::GetWindowRect(description, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::MoveWindow(description, r.left, r.top, typeBox.right - r.left, r.bottom - r.top, TRUE);
    }
    for (int id : {IDC_SAVE_ADVANCED, IDC_FILE_HELP}) {
        HWND item = ::GetDlgItem(m_hWnd, id);
        if (!item)
            continue;
        ::GetWindowRect(item, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::MoveWindow(item, ok.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}
