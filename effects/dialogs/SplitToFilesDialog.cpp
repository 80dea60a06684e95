// The split-to-files dialog: Execute, its controls, the folder browser and the divider's page.
#include "SplitToFilesDialog.h"

#include "EffectProgramHost.h"
#include "FileNames.h"
#include "GlobalMemory.h"
#include "HelpLauncher.h"
#include <mmreg.h>

#include "KvSDivFl.h"
#include "ModuleObjects.h"
#include "MultiTrackDoc.h"
#include "ProcessTarget.h"
#include "RenderWorker.h"
#include "ResourceModule.h"
#include "Settings.h"
#include "SplitIds.h"
#include "SplitRender.h"
#include "SplitValues.h"
#include "SplitWizard.h"

#include <shlobj.h>
#include <versionhelpers.h>

namespace {

constexpr UINT kIdsPluginLoadFailed = 20263; // "Failed to load the plugin(s)."
constexpr UINT kIdsPlugin = 21021;           // "Plug-in"
constexpr UINT kIdsBrowseCaption = 20282;    // "Set"
constexpr UINT kIdsInvalidFolder = 20297;    // "Invalid folder name."
// The error shown in the program host's error box when the divider offers no settings interface;
// Execute then returns S_OK, since the failure has already been reported.
constexpr HRESULT kPluginNotSupported = static_cast<HRESULT>(0x83E8044C);

// Runs the divider's first property page for OnAdvanced. While it is null, Advanced still sets the
// page's objects and clears them, but shows nothing.
SplitAdvancedSettingsRunner g_advancedRunner = nullptr;

// The format of the voice editor is offered when that editor (2.2 or later) is installed.
bool VoiceEditorInstalled()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SoftWare\\Sony Corporation\\Digital Voice Editor", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    char version[33] = {}, folder[261] = {};
    // Each size passed is one less than its zeroed buffer, so a value stored without a terminator
    // still ends in a zero byte.
    DWORD size = 32;
    bool installed = ::RegQueryValueExA(key, "Version", nullptr, nullptr, reinterpret_cast<BYTE*>(version), &size) ==
                         ERROR_SUCCESS &&
                     std::string(version, 3) >= "2.2";
    size = 260;
    installed = installed && ::RegQueryValueExA(key, "AppDir", nullptr, nullptr, reinterpret_cast<BYTE*>(folder),
                                                &size) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    // The editor counts as installed only when the version passed, AppDir was read, and the
    // executable exists in that folder.
    return installed && ::GetFileAttributesA((std::string(folder) + "\\DVEdit.exe").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Callback of the folder browser opened by OnBrowse. data is the path OnBrowse puts in lParam, or
// 0 when the typed text did not parse.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data)
{
    if (message == BFFM_INITIALIZED) {
        ::SetWindowTextA(window, SplitText(kIdsBrowseCaption).c_str());
        // With wParam TRUE the selection is given as a path, so the tree opens at the typed
        // folder.
        if (data)
            ::SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
    } else if (message == BFFM_VALIDATEFAILEDA) {
        // BIF_VALIDATE makes the browser send this when the typed name is not a folder.
        AfxShowMessageBox(window, SplitText(kIdsInvalidFolder).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        return 1; // the browser stays open
    }
    (void)lParam;
    return 0;
}

} // namespace

void SetSplitAdvancedSettingsRunner(SplitAdvancedSettingsRunner runner)
{
    g_advancedRunner = runner;
}

BEGIN_MESSAGE_MAP(CSplitToFilesDialog, CDialog)
    ON_BN_CLICKED(IDC_SPLIT_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_SPLIT_ADVANCED, OnAdvanced)
    ON_BN_CLICKED(IDC_SPLIT_HELP, OnHelp)
    ON_LBN_SELCHANGE(IDC_SPLIT_FORMAT, OnFormatChanged)
END_MESSAGE_MAP()

CSplitToFilesDialog::CSplitToFilesDialog(CWnd* parent) : CDialog(IDD_SPLIT_TO_FILES, parent)
{
    m_prefix = SplitText(IDS_SPLIT_PREFIX_DEFAULT);
    // The folder saved by the last run, given a trailing separator so the prefix can be appended
    // directly.
    GetSettingString(kSettingsSection, "LastSaveDir", "", &m_folder);
    m_folder = WithTrailingSeparator(m_folder);
    // InitOutputFormat replaces this with the document's rate, bits and channels when the dialog
    // opens.
    m_outputFormat.InitPcm(44100, 16, 1);
}

CSplitToFilesDialog::~CSplitToFilesDialog() = default;

// Runs the dialog's whole life: target, render, divider, settings interface, terminal, then
// DoModal. Each failure undoes what was built before it. Only target and render-start failures
// return their HRESULT; the others show their own message and return S_OK.
HRESULT CSplitToFilesDialog::Execute(CNyMultiTrackDoc* document, HWND mainWindow)
{
    m_document = document;
    m_mainWindow = mainWindow;
    int64_t start = 0, length = 0;
    HRESULT hr = document->GetWholeDocumentTarget(&m_targetCount, &m_targetTracks, &start, &length, &m_targetMono);
    if (FAILED(hr))
        return hr;
    // The target tracks are released on every return from here on, the early ones included.
    struct Target {
        CSplitToFilesDialog* d;
        ~Target() { ReleaseProcessTarget(d->m_targetTracks, d->m_targetCount); }
    } target{this};

    m_render = std::make_unique<SplitRender>(document);
    hr = m_render->Start();
    if (FAILED(hr)) {
        m_render.reset();
        return hr;
    }
    hr = CreateModuleObject("KvSDivFl.dll", CLSID_KvSDivFl, IID_IBaseFilter, m_divider.OutVoid(), &m_module);
    if (FAILED(hr) || !m_divider) {
        m_render.reset();
        AfxMessageBox(SplitText(kIdsPluginLoadFailed).c_str(), MB_OK | MB_ICONSTOP);
        return S_OK;
    }
    if (FAILED(m_divider->QueryInterface(__uuidof(IFileDividerSettings), m_settings.OutVoid()))) {
        m_render.reset();
        m_divider.Reset();
        GetEffectProgramHost().ShowErrorBox(kPluginNotSupported, SplitText(kIdsPlugin).c_str(), MB_ICONEXCLAMATION);
        return S_OK;
    }
    // The divider gets the document's stored bits before it is joined to the render chain.
    m_settings->SetFormatWord(document->GetStoredBits());
    if (FAILED(m_render->AddTerminal(m_divider.Get()))) {
        m_settings.Reset();
        m_divider.Reset();
        m_render.reset();
        AfxMessageBox(SplitText(kIdsPluginLoadFailed).c_str(), MB_OK | MB_ICONSTOP);
        return S_OK;
    }
    DoModal();
    m_render.reset(); // stops the graph, takes the chain down, ends the worker
    m_settings.Reset();
    m_divider.Reset();
    return S_OK;
}

// Each entry keeps its format id as item data, so SelectedFormatId returns the id, not the row.
// The first entry starts selected.
void CSplitToFilesDialog::FillFormatList()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_SPLIT_FORMAT);
    // With no document the list is built as for a document that is not multichannel.
    const bool multichannel = m_document && m_document->IsMultichannel();
    for (int id : split::ListedSplitFormats(multichannel ? 1 : 0, ::IsWindowsXPOrGreater(), VoiceEditorInstalled())) {
        const LRESULT item = ::SendMessageA(list, LB_ADDSTRING, 0,
                                            reinterpret_cast<LPARAM>(split::SplitFormatById(id)->text));
        ::SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(item), id);
    }
    ::SendMessageA(list, LB_SETCURSEL, 0, 0);
}

int CSplitToFilesDialog::SelectedFormatId() const
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_SPLIT_FORMAT);
    const LRESULT item = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    // Returns -1 when nothing is selected, which OnFormatChanged ignores.
    return item == LB_ERR ? -1 : static_cast<int>(::SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(item), 0));
}

// Set once per dialog object. Six channels for a multichannel document, else one for a mono target
// and two otherwise; for example, a 48000 Hz 24-bit stereo target gives 48000, 24, 2.
void CSplitToFilesDialog::InitOutputFormat()
{
    if (m_formatSet)
        return;
    const WORD channels = m_document->IsMultichannel() ? 6 : m_targetMono ? 1 : 2;
    m_outputFormat = WaveFormat(m_document->GetSamplesPerSec(), m_document->GetBitsPerSample(), channels);
    m_formatSet = true;
}

BOOL CSplitToFilesDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    HICON icon = static_cast<HICON>(
        ::LoadImageA(GetResourceModule(), MAKEINTRESOURCEA(IDI_SPLIT_BROWSE), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    ::SendDlgItemMessageA(m_hWnd, IDC_SPLIT_BROWSE, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    ::SetDlgItemTextA(m_hWnd, IDC_SPLIT_FOLDER, m_folder.c_str());
    ::SetDlgItemTextA(m_hWnd, IDC_SPLIT_PREFIX, m_prefix.c_str());
    FillFormatList();
    InitOutputFormat();
    // The divider starts with folder plus prefix as its output base and format id 0; RunDivider
    // sets both again from the controls on OK.
    if (m_settings) {
        m_settings->SetOutputBase((m_folder + m_prefix).c_str());
        m_settings->SetOutputFormat(reinterpret_cast<const WAVEFORMATEX*>(&m_outputFormat));
        m_settings->SetChannelWord(m_formatWord);
        m_settings->SetFormatId(0);
    }
    return TRUE;
}

void CSplitToFilesDialog::OnFormatChanged()
{
    const int id = SelectedFormatId();
    if (id >= 0 && m_settings)
        m_settings->SetFormatId(id);
}

void CSplitToFilesDialog::OnBrowse()
{
    char typed[MAX_PATH] = {};
    ::GetDlgItemTextA(m_hWnd, IDC_SPLIT_FOLDER, typed, sizeof typed);
    // The browser is started at the typed folder by its path: given as an item list, it kept
    // its tree at the top, and OK at once gave the desktop folder. A folder's closing backslash
    // goes, a drive's root keeps it.
    std::string folder = typed;
    // For example, "D:\Music\" becomes "D:\Music", while "D:\" has size 3 and stays as it is.
    if (folder.size() > 3 && EndsWithPathSeparator(folder))
        folder.pop_back();
    // Parsing only checks that the shell knows the path. The item list is freed at once, and the
    // path text itself goes to the callback.
    bool parses = false;
    ComRef<IShellFolder> desktop;
    if (!folder.empty() && SUCCEEDED(::SHGetDesktopFolder(desktop.Out()))) {
        wchar_t wide[MAX_PATH] = L"";
        ::MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide, MAX_PATH);
        LPITEMIDLIST start = nullptr;
        parses = SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, wide, nullptr, &start, nullptr)) && start;
        if (start)
            ::CoTaskMemFree(start);
    }
    char name[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = m_hWnd;
    info.pszDisplayName = name;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_VALIDATE;
    info.lpfn = BrowseCallback;
    // folder outlives SHBrowseForFolderA, so the pointer stays valid for every callback.
    info.lParam = parses ? reinterpret_cast<LPARAM>(folder.c_str()) : 0;
    LPITEMIDLIST chosen = ::SHBrowseForFolderA(&info);
    if (chosen) {
        char path[MAX_PATH] = {};
        // Only a chosen item that has a file-system path replaces the folder text; Cancel leaves
        // the text as typed.
        if (::SHGetPathFromIDListA(chosen, path))
            ::SetDlgItemTextA(m_hWnd, IDC_SPLIT_FOLDER, path);
        ::CoTaskMemFree(chosen);
    }
}

// Creates the divider's first property page from the divider's own module, with the settings
// interface as its object. Does nothing when the divider lists no pages.
void CSplitToFilesDialog::OnAdvanced()
{
    ComRef<ISpecifyPropertyPages> specify;
    CAUUID pages{};
    if (!m_divider || FAILED(m_divider->QueryInterface(IID_ISpecifyPropertyPages, specify.OutVoid())) ||
        FAILED(specify->GetPages(&pages)))
        return;
    ComRef<IPropertyPage> page;
    if (pages.cElems > 0 &&
        SUCCEEDED(CreateObjectFromModule(m_module, pages.pElems[0], IID_IPropertyPage, page.OutVoid()))) {
        IUnknown* object = m_settings.Get();
        if (SUCCEEDED(page->SetObjects(1, &object)) && g_advancedRunner)
            g_advancedRunner(this, page.Get());
        // The objects are cleared whether or not the runner ran, so the page lets go of the
        // settings before it is released.
        page->SetObjects(0, nullptr);
    }
    ::CoTaskMemFree(pages.pElems);
}

void CSplitToFilesDialog::OnHelp()
{
    HelpLauncher help;
    // Topic 600 is shown only when topic 603 cannot be.
    if (!help.ShowTopic(603, 0))
        help.ShowTopic(600, 0);
}
