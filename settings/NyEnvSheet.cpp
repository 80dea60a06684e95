/*
 * Builds the five-page environment settings sheet: recording, audio properties, temporary files,
 * display, and edit. The sheet's constructor uses LoadValues to read the registry section and the
 * application's default document settings into the pages' fields. Each page exchanges those fields
 * with its controls and checks them as the user leaves the page. SaveValues writes the fields back
 * to the registry and the defaults, and returns 1 when a setting that counts as a change differs.
 * The temporary-files page can also browse for a folder and pass the list of open documents to the
 * temp store to delete unused files.
 */
#include "NyEnvSheet.h"

#include "DocumentHost.h"
#include "EnvSheetHost.h"
#include "FileNames.h"
#include "HelpLauncher.h"
#include "KsMultiTrack.h"
#include "MultiTrackDoc.h"
#include "RegistryKey.h"
#include "Settings.h"
#include "SettingsIds.h"
#include "AudioDeviceIds.h"

#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kHelpTopicSettings = 122;
// These are written in the same thousands-comma form as FormatRate, so ParseRate reads typed rates
// and listed rates alike.
constexpr const char* kRates[] = {"2,000Hz",  "4,000Hz",  "6,000Hz",  "8,000Hz",   "11,025Hz",  "12,000Hz",
                                  "16,000Hz", "22,050Hz", "24,000Hz", "32,000Hz",  "44,100Hz",  "48,000Hz",
                                  "64,000Hz", "88,200Hz", "96,000Hz", "128,000Hz", "176,400Hz", "192,000Hz"};

CString ResourceText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// Reads a DWORD value, or gives missing when the value cannot be read.
int QueryInt(RegistryKey& key, const char* name, int missing)
{
    DWORD value = 0;
    return key.QueryDword(name, &value) == ERROR_SUCCESS ? (int)value : missing;
}

// Appends a backslash unless the path already ends in a separator, so "C:\Temp" and "C:\Temp\"
// compare equal.
std::string WithBackslash(std::string path)
{
    if (!EndsWithPathSeparator(path))
        path += '\\';
    return path;
}

// The short form where the folder exists, for comparing two spellings of one folder.
std::string ShortForm(const std::string& path)
{
    char buffer[MAX_PATH] = "";
    DWORD length = ::GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    // A length of MAX_PATH or more means the buffer was too small, and 0 means the call failed;
    // both keep the path as given.
    return length && length < MAX_PATH ? std::string(buffer) : path;
}

// Used only to decide whether to tell the user that the temporary folder has changed.
bool SameFolder(const std::string& a, const std::string& b)
{
    return FoldedPath(ShortForm(WithBackslash(a))) == FoldedPath(ShortForm(WithBackslash(b)));
}

// Tests writability by having GetTempFileName create a uniquely named file (unique number 0 makes
// it create one) and then deleting it. If the file cannot be created, the folder counts as not
// writable.
bool IsFolderWritable(const std::string& folder)
{
    char name[MAX_PATH] = "";
    if (!::GetTempFileNameA(folder.c_str(), "KVW", 0, name))
        return false;
    ::DeleteFileA(name);
    return true;
}

// On start, it sets the caption and, when a starting ID list was passed as data, selects it; FALSE
// marks data as an ID list rather than a path. BIF_VALIDATE makes the browser send
// BFFM_VALIDATEFAILED for a typed name that is not accepted.
int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data)
{
    if (msg == BFFM_INITIALIZED) {
        ::SetWindowTextA(hwnd, ResourceText(IDS_BROWSE_CAPTION));
        if (data)
            ::SendMessageA(hwnd, BFFM_SETSELECTIONA, FALSE, data);
    } else if (msg == BFFM_VALIDATEFAILEDA) {
        (void)lParam;
        AfxMessageBox(ResourceText(IDS_INVALID_FOLDER), MB_OK | MB_ICONEXCLAMATION);
        return 1; // keep the browser open
    }
    return 0;
}

} // namespace

// ------------------------------------------------------------------------------------------
// Record

IMPLEMENT_DYNCREATE(CNyEnvRecordPage, CPropertyPage)
BEGIN_MESSAGE_MAP(CNyEnvRecordPage, CPropertyPage)
    ON_BN_CLICKED(IDC_ENV_MONO, OnMono)
    ON_BN_CLICKED(IDC_ENV_STEREO, OnStereo)
END_MESSAGE_MAP()

CNyEnvRecordPage::CNyEnvRecordPage() : CPropertyPage(IDD_ENV_RECORD_PAGE) {}

BOOL CNyEnvRecordPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    ::CheckRadioButton(m_hWnd, IDC_ENV_MONO, IDC_ENV_STEREO, m_channels == 1 ? IDC_ENV_MONO : IDC_ENV_STEREO);
    return TRUE;
}

void CNyEnvRecordPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, IDC_ENV_PEAK_HOLD, m_peakHold);
}

// ------------------------------------------------------------------------------------------
// Audio Properties

IMPLEMENT_DYNCREATE(CNyEnvDataPage, CPropertyPage)
BEGIN_MESSAGE_MAP(CNyEnvDataPage, CPropertyPage)
    ON_CONTROL(CBN_KILLFOCUS, IDC_ENV_SAMPLE_RATE, OnRateKillFocus)
    ON_CBN_SELCHANGE(IDC_ENV_CHANNELS, OnChannelsChanged)
END_MESSAGE_MAP()

CNyEnvDataPage::CNyEnvDataPage() : CPropertyPage(IDD_ENV_DATA_PAGE) {}

// Writes thousands with one comma: 44100 gives "44,100Hz" and 500 gives "500Hz". A rate of a
// million or more still gets one comma, so 1234567 gives "1234,567Hz".
CString CNyEnvDataPage::FormatRate(int rate)
{
    CString text;
    if (rate >= 1000)
        text.Format("%d,%03dHz", rate / 1000, rate % 1000);
    else
        text.Format("%dHz", rate);
    return text;
}

// Drops commas and reads the leading number; the Hz suffix stops strtoll. "44,100Hz" gives 44100,
// and text with no leading digits gives 0.
int CNyEnvDataPage::ParseRate(const CString& text)
{
    std::string digits;
    for (const char* p = text; *p; ++p)
        if (*p != ',')
            digits += *p;
    // Saturated, not wrapped: 4294978321 would otherwise come back as 11025, inside the range.
    const long long rate = strtoll(digits.c_str(), nullptr, 10);
    return (int)std::clamp<long long>(rate, INT_MIN, INT_MAX);
}

// The combos are filled before the base OnInitDialog, whose DDX pass puts m_rateText and
// m_bitsText into them.
BOOL CNyEnvDataPage::OnInitDialog()
{
    for (const char* rate : kRates)
        SendDlgItemMessage(IDC_ENV_SAMPLE_RATE, CB_ADDSTRING, 0, (LPARAM)rate);
    for (UINT id : {IDS_EIGHT_BIT, IDS_SIXTEEN_BIT})
        SendDlgItemMessage(IDC_ENV_BIT_DEPTH, CB_ADDSTRING, 0, (LPARAM)(const char*)ResourceText(id));
    for (UINT id : {IDS_VIEW_MONO, IDS_VIEW_STEREO})
        SendDlgItemMessage(IDC_ENV_CHANNELS, CB_ADDSTRING, 0, (LPARAM)(const char*)ResourceText(id));
    // A channel count of 2 selects the stereo entry, 1 selects mono, and any other count leaves no
    // selection.
    SendDlgItemMessage(IDC_ENV_CHANNELS, CB_SETCURSEL, m_channels == 2 ? 1 : m_channels == 1 ? 0 : (WPARAM)-1, 0);
    return CPropertyPage::OnInitDialog();
}

void CNyEnvDataPage::DoDataExchange(CDataExchange* dx)
{
    DDX_CBString(dx, IDC_ENV_SAMPLE_RATE, m_rateText);
    DDX_CBString(dx, IDC_ENV_BIT_DEPTH, m_bitsText);
}

// Rewrites the typed text in the form the list uses: "44100" becomes "44,100Hz", and text that
// does not parse becomes "0Hz".
void CNyEnvDataPage::OnRateKillFocus()
{
    CString text;
    GetDlgItemText(IDC_ENV_SAMPLE_RATE, text);
    SetDlgItemText(IDC_ENV_SAMPLE_RATE, FormatRate(ParseRate(text)));
}

void CNyEnvDataPage::OnChannelsChanged()
{
    // Index 1 means stereo; any other index, including no selection, counts as mono.
    m_channels = SendDlgItemMessage(IDC_ENV_CHANNELS, CB_GETCURSEL, 0, 0) == 1 ? 2 : 1;
}

BOOL CNyEnvDataPage::OnKillActive()
{
    if (!CPropertyPage::OnKillActive())
        return FALSE;
    // The base call has already run DDX, so m_rateText holds the combo's text. An out-of-range
    // rate keeps the page active and puts the focus on the combo.
    int rate = ParseRate(m_rateText);
    if (rate >= kMinRate && rate <= kMaxRate)
        return TRUE;
    CString message;
    message.Format(ResourceText(IDS_RATE_RANGE), kMinRate, kMaxRate);
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_ENV_SAMPLE_RATE));
    return FALSE;
}

// ------------------------------------------------------------------------------------------
// Temporary Files

IMPLEMENT_DYNCREATE(CNyEnvTempPage, CPropertyPage)
BEGIN_MESSAGE_MAP(CNyEnvTempPage, CPropertyPage)
    ON_BN_CLICKED(IDC_ENV_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_ENV_DELETE_TEMP, OnDeleteTempFiles)
END_MESSAGE_MAP()

CNyEnvTempPage::CNyEnvTempPage() : CPropertyPage(IDD_ENV_TEMP_PAGE) {}

void CNyEnvTempPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_ENV_TEMP_FOLDER, m_folder);
    DDX_Check(dx, IDC_ENV_CHECK, m_keepFiles);
}

BOOL CNyEnvTempPage::OnKillActive()
{
    if (!CPropertyPage::OnKillActive())
        return FALSE;
    HWND edit = ::GetDlgItem(m_hWnd, IDC_ENV_TEMP_FOLDER);
    // An empty folder is refused, and a folder that CreateDirectoryPath cannot provide selects the
    // whole edit text so it can be retyped.
    if (m_folder.IsEmpty()) {
        AfxMessageBox(ResourceText(IDS_LOCATE_FOLDER), MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(edit);
        return FALSE;
    }
    if (!CreateDirectoryPath(std::string(m_folder))) {
        ::SetFocus(edit);
        ::SendMessageA(edit, EM_SETSEL, 0, -1);
        return FALSE;
    }
    return TRUE;
}

void CNyEnvTempPage::OnOK()
{
    GetEnvSheetHost().CreateTempFolder();
    CPropertyPage::OnOK();
}

void CNyEnvTempPage::OnBrowse()
{
    CString text;
    GetDlgItemText(IDC_ENV_TEMP_FOLDER, text);
    ComRef<IMalloc> allocator;
    if (FAILED(::SHGetMalloc(allocator.Out())))
        return;
    ComRef<IShellFolder> desktop;
    LPITEMIDLIST start = nullptr, root = nullptr;
    // The current text becomes the starting selection only if the desktop folder can parse it;
    // otherwise start stays null and the callback selects nothing.
    if (!text.IsEmpty() && SUCCEEDED(::SHGetDesktopFolder(desktop.Out()))) {
        wchar_t wide[MAX_PATH] = L"";
        ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide, MAX_PATH);
        desktop->ParseDisplayName(nullptr, nullptr, wide, nullptr, &start, nullptr);
    }
    ::SHGetSpecialFolderLocation(m_hWnd, CSIDL_DRIVES, &root);
    char name[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.hwndOwner = m_hWnd;
    info.pidlRoot = root;
    info.pszDisplayName = name;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_VALIDATE;
    info.lpfn = BrowseCallback;
    info.lParam = (LPARAM)start;
    LPITEMIDLIST chosen = ::SHBrowseForFolderA(&info);
    char path[MAX_PATH] = "";
    if (chosen && ::SHGetPathFromIDListA(chosen, path)) {
        std::string folder = WithBackslash(path);
        // Only a folder in which a file can be created replaces the edit's text.
        if (IsFolderWritable(folder))
            SetDlgItemText(IDC_ENV_TEMP_FOLDER, folder.c_str());
        else
            AfxMessageBox(ResourceText(IDS_DOC_FOLDER_NOT_WRITABLE), MB_OK | MB_ICONEXCLAMATION);
    }
    // All three ID lists are freed with the shell allocator whether or not a folder was chosen;
    // null ones are skipped.
    for (LPITEMIDLIST list : {chosen, start, root})
        if (list)
            allocator->Free(list);
}

// Collects the path and format of each open multitrack document and passes the list to
// DeleteUnusedFiles. With no documents it passes null and 0.
HRESULT CNyEnvTempPage::DeleteUnusedTempFiles()
{
    ComRef<IMtTempStore> store;
    HRESULT hr = GetEnvSheetHost().GetTempStore(store);
    if (FAILED(hr))
        return hr;
    // The temp store must also expose IMtTempSettings; otherwise the result is E_NOINTERFACE.
    ComRef<IMtTempSettings> settings = QueryCom<IMtTempSettings>(store.Get());
    if (!settings)
        return E_NOINTERFACE;
    std::vector<MtFileItemRecord> records;
    CWinApp* app = AfxGetApp();
    POSITION templates = app ? app->GetFirstDocTemplatePosition() : nullptr;
    // Only the first document template is walked, and documents of other classes in it are skipped
    // by the dynamic_cast.
    if (CDocTemplate* docTemplate = templates ? app->GetNextDocTemplate(templates) : nullptr) {
        for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;) {
            auto* document = dynamic_cast<CNyMultiTrackDoc*>(docTemplate->GetNextDoc(pos));
            if (!document)
                continue;
            MtFileItemRecord record{};
            // The engine reads the path as a terminated text: a longer one is cut, never left open.
            lstrcpynA(record.path, document->GetPathName(), (int)sizeof record.path);
            record.bitsPerSample = document->GetBitsPerSample();
            record.samplesPerSec = document->GetSamplesPerSec();
            records.push_back(record);
        }
    }
    return settings->DeleteUnusedFiles(records.empty() ? nullptr : records.data(), (LONG)records.size());
}

void CNyEnvTempPage::OnDeleteTempFiles()
{
    CWaitCursor wait;
    // Failures go to the document host's error box; success shows nothing.
    HRESULT hr = DeleteUnusedTempFiles();
    if (FAILED(hr))
        GetDocumentHost().ShowErrorBox(hr, MB_ICONEXCLAMATION);
}

// ------------------------------------------------------------------------------------------
// Display and Edit

IMPLEMENT_DYNCREATE(CNyEnvViewPage, CPropertyPage)
BEGIN_MESSAGE_MAP(CNyEnvViewPage, CPropertyPage)
    ON_BN_CLICKED(IDC_ENV_QUICK_VIEW, OnQuickView)
    ON_BN_CLICKED(IDC_ENV_DETAILED_VIEW, OnDetailedView)
END_MESSAGE_MAP()

CNyEnvViewPage::CNyEnvViewPage() : CPropertyPage(IDD_ENV_VIEW_PAGE) {}

BOOL CNyEnvViewPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    ::CheckRadioButton(m_hWnd, IDC_ENV_QUICK_VIEW, IDC_ENV_DETAILED_VIEW,
                       m_waveShowMode ? IDC_ENV_DETAILED_VIEW : IDC_ENV_QUICK_VIEW);
    return TRUE;
}

void CNyEnvViewPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, IDC_ENV_RESET_PANES, m_resetPanes);
    DDX_Check(dx, IDC_ENV_CHECK, m_openLastFiles);
}

IMPLEMENT_DYNCREATE(CNyEnvEditPage, CPropertyPage)
BEGIN_MESSAGE_MAP(CNyEnvEditPage, CPropertyPage)
END_MESSAGE_MAP()

CNyEnvEditPage::CNyEnvEditPage() : CPropertyPage(IDD_ENV_EDIT_PAGE) {}

void CNyEnvEditPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, IDC_ENV_CHECK, m_mouseEdit);
}

void CNyEnvEditPage::OnOK()
{
    // Reads the check box into m_mouseEdit before the base OnOK, so the field holds its final
    // state.
    UpdateData(TRUE);
    CPropertyPage::OnOK();
}

// ------------------------------------------------------------------------------------------
// The sheet

BEGIN_MESSAGE_MAP(CNyEnvSheet, CPropertySheet)
    ON_COMMAND(IDHELP, OnHelp)
END_MESSAGE_MAP()

CNyEnvSheet::CNyEnvSheet(const char* caption, CWnd* parent, int startPage)
    : CPropertySheet(caption, parent, (UINT)startPage), m_pageIndex(startPage)
{
    // Values are loaded before the pages are added, so each page's fields are set when its dialog
    // is created.
    LoadValues();
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{&m_record, &m_data, &m_temp, &m_view, &m_edit}) {
        page->m_psp.dwFlags |= PSP_HASHELP;
        AddPage(page);
    }
    // Every page offers Help and the sheet drops Apply, so changes take effect only through
    // SaveValues.
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
}

INT_PTR CNyEnvSheet::DoModal()
{
    INT_PTR result = CPropertySheet::DoModal();
    // Keeps in m_pageIndex the index GetActiveIndex reports once the sheet has closed.
    m_pageIndex = GetActiveIndex();
    return result;
}

BOOL CNyEnvSheet::OnInitDialog()
{
    HWND help = ::GetDlgItem(m_hWnd, IDHELP);
    // Clears WS_GROUP on the Help button, so it does not start a new group for dialog navigation.
    if (help)
        ::SetWindowLongPtrA(help, GWL_STYLE, ::GetWindowLongPtrA(help, GWL_STYLE) & ~WS_GROUP);
    return TRUE;
}

void CNyEnvSheet::OnHelp()
{
    HelpLauncher help;
    help.ShowTopic(kHelpTopicSettings, 0);
}

void CNyEnvSheet::LoadValues()
{
    RegistryKey key;
    // If the section cannot be opened, nothing loads and every page keeps its default field
    // values.
    if (key.Open(kSettingsSection) != ERROR_SUCCESS)
        return;
    DocumentSettings& app = GetDocumentHost().DefaultSettings();
    int channels = QueryInt(key, "DefaultRecChannels", 1);
    // Only 1 or 2 is kept; any other count, such as 0 or 5, becomes 1.
    if (channels <= 0 || channels >= 3) {
        channels = 1;
        m_recordChannelsCorrected = true; // written back as 1 on OK
    }
    app.recordChannels = (uint16_t)channels;
    m_record.m_channels = channels;
    int peak = QueryInt(key, "PeakIndicate", 0);
    // Only 0 or 1 is kept; any other stored value reads as 0.
    if (peak < 0 || peak >= 2)
        peak = 0;
    app.peakIndicate = (uint16_t)peak;
    m_record.m_peakHold = peak != 0;

    m_data.m_rateText = CNyEnvDataPage::FormatRate((int)app.samplesPerSec);
    // A nonzero validBits takes precedence. Only 8 or 16 gets a text; any other depth leaves the
    // text empty, and SaveValues then leaves the depth alone.
    int bits = app.validBits ? app.validBits : app.bitsPerSample;
    m_data.m_bitsText = bits == 8 ? ResourceText(IDS_EIGHT_BIT) : bits == 16 ? ResourceText(IDS_SIXTEEN_BIT) : "";
    m_data.m_channels = app.dataChannels;

    m_temp.m_folder = GetEnvSheetHost().TempFolder().c_str();
    m_temp.m_keepFiles = QueryInt(key, "TempLogging", 0);
    m_view.m_waveShowMode = app.waveShowMode;
    m_view.m_openLastFiles = QueryInt(key, "OpenLastFiles", 1);
    m_edit.m_mouseEdit = (int)app.mouseEdit;
}

int CNyEnvSheet::SaveValues()
{
    RegistryKey key;
    // Returns 0 without writing anything if the section cannot be created. Channel count, rate,
    // bit depth, wave view and mouse edit set changed; data channels, peak hold, the temporary
    // folder and the remaining flags are stored without it.
    if (key.Create(kSettingsSection) != ERROR_SUCCESS)
        return 0;
    DocumentSettings& app = GetDocumentHost().DefaultSettings();
    int changed = 0;
    if (m_record.m_channels != app.recordChannels) {
        app.recordChannels = (uint16_t)m_record.m_channels;
        key.SetDword("DefaultRecChannels", (DWORD)m_record.m_channels);
        changed = 1;
    } else if (m_recordChannelsCorrected) {
        key.SetDword("DefaultRecChannels", (DWORD)m_record.m_channels);
    }
    // Peak hold goes to the application's field, which the program writes at exit.
    app.peakIndicate = m_record.m_peakHold ? 1 : 0;

    if (!m_data.m_rateText.IsEmpty()) {
        int rate = CNyEnvDataPage::ParseRate(m_data.m_rateText);
        // The rate is clamped into kMinRate..kMaxRate rather than refused, so the stored rate is
        // always within range.
        rate = rate < CNyEnvDataPage::kMinRate   ? CNyEnvDataPage::kMinRate
               : rate > CNyEnvDataPage::kMaxRate ? CNyEnvDataPage::kMaxRate
                                                 : rate;
        if ((DWORD)rate != app.samplesPerSec) {
            app.samplesPerSec = (uint32_t)rate;
            key.SetDword("DefaultSamplesPerSec", (DWORD)rate);
            changed = 1;
        }
    }
    int bits = m_data.m_bitsText == ResourceText(IDS_EIGHT_BIT)     ? 8
               : m_data.m_bitsText == ResourceText(IDS_SIXTEEN_BIT) ? 16
                                                                    : 0;
    int appBits = app.validBits ? app.validBits : app.bitsPerSample;
    // A bits value of 0 (text matching neither entry) changes nothing. A new depth also resets
    // validBits, so bitsPerSample is the depth used from then on.
    if (bits && bits != appBits) {
        app.bitsPerSample = (uint16_t)bits;
        app.validBits = 0;
        key.SetDword("DefaultBitsPerSample", (DWORD)bits);
        changed = 1;
    }
    if (m_data.m_channels != app.dataChannels) {
        app.dataChannels = (uint16_t)m_data.m_channels;
        key.SetDword("DefaultDataChannels", (DWORD)m_data.m_channels);
    }

    EnvSheetHost& host = GetEnvSheetHost();
    std::string folder(m_temp.m_folder);
    // The message only informs the user; the new folder is set either way.
    if (!SameFolder(host.TempFolder(), folder))
        AfxMessageBox(ResourceText(IDS_TEMP_PATH_CHANGED), MB_OK | MB_ICONINFORMATION);
    host.SetTempFolder(folder);
    key.SetDword("TempLogging", (DWORD)m_temp.m_keepFiles);

    // Written on every save, while changed is set only when the mode differs.
    key.SetDword("WaveShowMode", (DWORD)m_view.m_waveShowMode);
    if (m_view.m_waveShowMode != app.waveShowMode) {
        app.waveShowMode = (uint16_t)m_view.m_waveShowMode;
        changed = 1;
    }
    // Reset panes is an action, not a stored setting: the check box only triggers
    // ArrangePanesAtDefaults.
    if (m_view.m_resetPanes)
        host.ArrangePanesAtDefaults();
    key.SetDword("OpenLastFiles", (DWORD)m_view.m_openLastFiles);
    if ((uint32_t)m_edit.m_mouseEdit != app.mouseEdit) {
        app.mouseEdit = (uint32_t)m_edit.m_mouseEdit;
        key.SetDword("EnableMouseEdit", (DWORD)m_edit.m_mouseEdit);
        changed = 1;
    }
    return changed;
}
