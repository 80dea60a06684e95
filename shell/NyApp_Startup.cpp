// Start-up: one copy per logon session and none beside another user's, then the frame, the
// skin, the folders, the engine and the documents of the last session.
#include "NyApp.h"

#include "AppHelpers.h"
#include "AppIds.h"
#include "ChildFrame.h"
#include "DirectXVersion.h"
#include "FontSet.h"
#include "KsMultiTrackLoader.h"
#include "IKvSKsFIO.h"
#include "MainFrame.h"
#include "ModuleObjects.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "PanePlacement.h"
#include "MixerView.h"
#include "ProgramHosts.h"
#include "LeftoverFiles.h"
#include "Settings.h"
#include "SessionRecovery.h"
#include "SingleInstance.h"
#include "SkinImage.h"
#include "SkinTables.h"
#include "SplashWnd.h"
#include "StreamLibrary.h"
#include "TempFilePaths.h"
#include "TracksStopMessage.h"
#include "resource.h"

#include <float.h>
#include <shlobj.h>

#include <cstdio>
#include <vector>

namespace {

constexpr const char kProductCaption[] = "KorvaneSound5 Tarn";

// The system's own version: the compatibility answer of GetVersionEx hides later systems.
void RealSystemVersion(DWORD* major, DWORD* minor, bool* nt)
{
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
    if (rtlGetVersion && rtlGetVersion(&info) == 0) {
        *major = info.dwMajorVersion;
        *minor = info.dwMinorVersion;
        *nt = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
        return;
    }
    *major = *minor = 0;
    *nt = false;
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

void DesktopBox(const char* text)
{
    CWinApp::EnableCommonControls();
    ::MessageBoxA(::GetDesktopWindow(), text, kProductCaption, MB_OK | MB_ICONHAND);
}

// A running copy's frame, waiting a moment for a copy whose frame is still being made. Null
// when none came; at once, with *ended set, when the copy holding the block has ended meanwhile
// (it was closing: its frame goes well before its block).
HWND FindRunningFrame(DWORD waitMs, bool* ended)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (HWND frame = ::FindWindowA(CMainFrame::kWindowClass, nullptr))
            return frame;
        HANDLE block = ::OpenMutexA(SYNCHRONIZE, FALSE, kMutexBlockName);
        if (!block) {
            *ended = true;
            return nullptr;
        }
        ::CloseHandle(block);
        if (::GetTickCount() - start >= waitMs)
            return nullptr;
        ::Sleep(100);
    }
}

} // namespace

BOOL CNyApp::ClaimSingleInstance()
{
    DWORD major = 0, minor = 0;
    bool nt = false;
    RealSystemVersion(&major, &minor, &nt);
    SECURITY_ATTRIBUTES everyone = {sizeof everyone, nullptr, TRUE};
    DWORD globalError = 0;
    if (nt && SystemHasGlobalBlock(major, minor)) {
        m_everyoneDescriptor = ::LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
        if (!m_everyoneDescriptor ||
            !::InitializeSecurityDescriptor(m_everyoneDescriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !::SetSecurityDescriptorDacl(m_everyoneDescriptor, TRUE, nullptr, FALSE)) {
            ReleaseInstanceObjects();
            return FALSE;
        }
        everyone.lpSecurityDescriptor = m_everyoneDescriptor;
        m_globalMutex = ::CreateMutexA(&everyone, FALSE, GlobalMutexName().c_str());
        globalError = ::GetLastError();
        m_globalBlockRan = true;
    }

    DWORD packed = 0;
    if (FAILED(GetDirectXVersion(&packed, nullptr, 0))) {
        ReleaseInstanceObjects();
        return FALSE;
    }
    if (packed < kDirectXRequired) {
        DesktopBox(LoadText(IDS_DIRECTX_REQUIRED));
        ReleaseInstanceObjects();
        return FALSE;
    }

    m_localMutex = ::CreateMutexA(nullptr, FALSE, kMutexBlockName);
    const DWORD localError = ::GetLastError();
    if (!m_localMutex) {
        ReleaseInstanceObjects();
        return FALSE;
    }

    // Another user's copy holds the global mutex.
    if (m_globalBlockRan && (!m_globalMutex || globalError == ERROR_ALREADY_EXISTS) &&
        localError != ERROR_ALREADY_EXISTS) {
        std::string name;
        if (HANDLE mapping = ::OpenFileMappingA(FILE_MAP_READ, FALSE, kSharedBlockName)) {
            if (void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
                MEMORY_BASIC_INFORMATION region = {};
                size_t readable = ::VirtualQuery(view, &region, sizeof region) ? region.RegionSize : 0;
                name = ReadInUseName(view, readable);
                ::UnmapViewOfFile(view);
            }
            ::CloseHandle(mapping);
        }
        CString text;
        if (name.empty())
            text = LoadText(IDS_IN_USE_BY_ANOTHER);
        else
            text.Format(LoadText(IDS_IN_USE_BY_NAMED), name.c_str());
        DesktopBox(text);
        ReleaseInstanceObjects();
        return FALSE;
    }

    // A copy runs in this logon session: bring it up and hand it the file named.
    if (localError == ERROR_ALREADY_EXISTS) {
        ReleaseInstanceObjects();
        bool ended = false;
        HWND frame = FindRunningFrame(10000, &ended);
        if (!frame) {
            // Started while the last copy was closing: once it has gone this start takes its
            // place rather than ending with nothing shown.
            static int claims = 0;
            return ended && ++claims < 3 ? ClaimSingleInstance() : FALSE;
        }
        // The pop-up asked for before the frame is brought up: once the running copy has
        // activated its frame, the frame is its own last active pop-up, even behind a dialog.
        HWND popup = ::GetLastActivePopup(frame);
        // Restored as the system's Restore does it: a bare show brings back the frame alone,
        // leaving the panes it hid on minimising hidden and saved so for the next start.
        if (::IsIconic(frame)) {
            DWORD_PTR ignored = 0;
            ::SendMessageTimeoutA(frame, WM_SYSCOMMAND, SC_RESTORE, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        }
        ::SetForegroundWindow(frame);
        // Without a pop-up the frame is its own last active one, in front already.
        if (popup && popup != frame) {
            ::BringWindowToTop(popup);
            ::SetForegroundWindow(popup);
        }
        CCommandLineInfo info;
        ParseCommandLine(info);
        // A file that is missing or cannot be opened goes over too: the running copy's open
        // says why, where the user is looking.
        if (info.m_nShellCommand == CCommandLineInfo::FileOpen && !info.m_strFileName.IsEmpty())
            SendOpenToRunningInstance(PathAsStoredOnDisk(info.m_strFileName).c_str());
        return FALSE;
    }

    if (m_globalBlockRan) {
        m_sharedMemory = ::CreateFileMappingA(INVALID_HANDLE_VALUE, &everyone, PAGE_READWRITE, 0, kSharedBlockSize,
                                              kSharedBlockName);
        void* view = m_sharedMemory ? ::MapViewOfFile(m_sharedMemory, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
        if (!view) {
            if (m_sharedMemory)
                ::CloseHandle(m_sharedMemory);
            m_sharedMemory = nullptr;
            ::LocalFree(m_everyoneDescriptor);
            m_everyoneDescriptor = nullptr;
            return FALSE;
        }
        char user[256] = {};
        DWORD size = sizeof user;
        WriteInUseName(view, ::GetUserNameA(user, &size) && size ? user : nullptr);
        ::UnmapViewOfFile(view);
    }
    if (m_everyoneDescriptor) {
        ::LocalFree(m_everyoneDescriptor);
        m_everyoneDescriptor = nullptr;
    }
    return TRUE;
}

// Before the local mutex is kept: the exit then runs only the framework's own.
void CNyApp::ReleaseInstanceObjects()
{
    if (m_everyoneDescriptor)
        ::LocalFree(m_everyoneDescriptor);
    m_everyoneDescriptor = nullptr;
    if (m_globalMutex)
        ::CloseHandle(m_globalMutex);
    m_globalMutex = nullptr;
    if (m_localMutex)
        ::CloseHandle(m_localMutex);
    m_localMutex = nullptr;
}

BOOL CNyApp::InitInstance()
{
    // Not before: a second copy hands its file over without loading the common controls.
    if (!ClaimSingleInstance())
        return FALSE;
    EnableCommonControls();
    // Each module the start needs is loaded where it is first used, on this thread: loaded ahead
    // on another, they held the loader's lock that making the main frame waits for (its
    // resources, its input method), and the start took 5 to 10 ms longer.

    RegisterTracksStopMessage();
    SetDocumentHost(this);
    SetInPlaceEditHost(this);
    InstallProgramHosts();
    InstallSettingsHosts(true);

    SetRegistryKey("Korvane");
    LoadStdProfileSettings(6);
    AddDocTemplate(new CMultiDocTemplate(IDR_MULTITRACKDOC, RUNTIME_CLASS(CNyMultiTrackDoc), RUNTIME_CLASS(CChildFrame),
                                         RUNTIME_CLASS(CNyMultiTrackView)));

    // The 64 x 64 check pattern of the panes.
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    if (!memory) {
        ::ReleaseDC(nullptr, screen);
        return FALSE;
    }
    m_patternBitmap = ::CreateCompatibleBitmap(screen, 64, 64);
    ::ReleaseDC(nullptr, screen);
    // Written in one call: pixel by pixel it took 4,096 calls into the system (about 1 ms).
    std::vector<DWORD> pixels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pixels[size_t(y) * 64 + size_t(x)] = (x + y) & 1 ? 0x00FFFFFF : 0;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 64;
    info.bmiHeader.biHeight = -64;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    ::SetDIBits(memory, m_patternBitmap, 0, 64, pixels.data(), &info, DIB_RGB_COLORS);
    ::DeleteDC(memory);
    const UINT menuIds[3] = {IDR_MULTITRACKDOC, 423, 424};
    for (int i = 0; i < 3; ++i)
        m_menus[i] = ::LoadMenuA(m_hInstance, MAKEINTRESOURCEA(menuIds[i]));

    // The frame deletes itself when its window goes, also when creating it fails.
    CMainFrame* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        return FALSE;
    m_pMainWnd = frame;

    RegisterShellOpenAtoms();
    RegisterShellFileTypes(FALSE);
    RegisterDdeExecValues();

    m_gdiplus = std::make_unique<GdiplusSession>();
    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    SplashWnd::EnableSplashScreen(commandLine.m_bShowSplash);
    SplashWnd::ShowSplashScreen(nullptr);

    // A missing skin image ends the start with its name.
    if (!LoadSkin())
        return FALSE;

    StartStreamLibrary();
    if (!PrepareFolders())
        return FALSE;
    m_tempSpaceBudget = CheckTempDiskSpace();
    LoadSettings();

    PlaceMainWindow(frame);
    // The bars take their command states before their first paint: shown with every button
    // enabled and every key indicator lit, both drew again at the first idle update.
    frame->SendMessageToObjectDescendants(WM_IDLEUPDATECMDUI, TRUE, 0);
    // The splash, made after the frame, lies above it already and is painted: it is raised
    // once the frame has shown over it.
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();

    // The start-up progress dialog: made at its first use (GetProgressDialog).
    m_startupProgressDue = true;
    SplashWnd::ShowOnTop(0);

    if (!StartEngine())
        return FALSE;

    _controlfp(_MCW_EM, _MCW_EM);

    ParseCommandLine(commandLine);
    if (commandLine.m_bRunEmbedded || commandLine.m_bRunAutomated) {
        WriteInstanceInfo();
        return TRUE;
    }
    if (commandLine.m_nShellCommand == CCommandLineInfo::FileOpen)
        commandLine.m_strFileName = PathAsStoredOnDisk(commandLine.m_strFileName).c_str();
    else
        commandLine.m_nShellCommand = CCommandLineInfo::FileNothing;

    m_commandLogging = GetSettingInt(kSettingsSection, "CommandLogging", 1);

    if (RunSessionRecovery() != IDOK) {
        frame->UpdateWindow();
        if (commandLine.m_nShellCommand == CCommandLineInfo::FileNothing) {
            if (GetSettingInt(kSettingsSection, "OpenLastFiles", 1)) {
                int fromMachine = GetSettingInt(kSettingsSection, "OpenFirstFiles", 1);
                ReopenLastFiles(fromMachine);
                if (fromMachine)
                    SetSettingInt(kSettingsSection, "OpenFirstFiles", 0);
            }
        } else {
            m_openAsFileType = -1;
            if (!ProcessShellCommand(commandLine))
                return FALSE;
        }
    } else if (commandLine.m_nShellCommand != CCommandLineInfo::FileNothing) {
        // The file the program was started for opens beside the recovered documents; one that
        // cannot be opened has said so and does not end the program that holds them.
        frame->UpdateWindow();
        m_openAsFileType = -1;
        ProcessShellCommand(commandLine);
    }
    // Settled: what the killed runs and saves left and nothing needs now goes.
    RemoveLeftoverFiles(m_tempStore.Get());

    WriteInstanceInfo();
    CreatePanes();
    SplashWnd::ShowOnTop(1);

    ::SetForegroundWindow(frame->m_hWnd);
    frame->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    return TRUE;
}

BOOL CNyApp::IsCdWriterPresent()
{
    if (m_cdWriterPresent < 0)
        m_cdWriterPresent = CheckKgPTPModule();
    return m_cdWriterPresent != 0;
}

void CNyApp::RegisterDdeExecValues()
{
    CString typeId;
    POSITION pos = GetFirstDocTemplatePosition();
    CDocTemplate* docTemplate = pos ? GetNextDocTemplate(pos) : nullptr;
    if (!docTemplate || !docTemplate->GetDocString(typeId, CDocTemplate::regFileTypeId))
        return;
    // Beside the framework's registration of the type.
    const CString base = typeId + "\\shell\\open\\ddeexec\\";
    SetShellClassText(base + "Application", kDdeService);
    SetShellClassText(base + "Topic", kDdeTopic);
}

BOOL CNyApp::PrepareFolders()
{
    std::string temp;
    GetSettingString(kSettingsSection, "TempPath", "", &temp);
    if (temp.empty() || !IsWritableFolder(temp.c_str())) {
        char path[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, path);
        NormalizeFolderPath(path);
        temp = path;
        SetSettingString(kSettingsSection, "TempPath", path);
    }
    m_tempPath = temp.c_str();
    CreateTempFolder();

    ComRef<IMtTempStore> store;
    if (FAILED(MtEngine::CreateTempStore(store))) {
        // Without the engine's module nothing can run: say so rather than end in silence.
        AfxMessageBox(LoadText(IDS_INIT_ERROR), MB_OK);
        return FALSE;
    }
    m_tempStore = store;
    ComRef<IMtTempSettings> settings = QueryCom<IMtTempSettings>(m_tempStore.Get());
    TempFilePaths paths;
    if (!settings || FAILED(settings->SetFolder(paths.GetFolder())) ||
        FAILED(settings->SetLogging(GetSettingInt(kSettingsSection, "TempLogging", 0))) || FAILED(m_tempStore->Open()))
        return FALSE;

    std::string lastSave;
    GetSettingString(kSettingsSection, "LastSaveDir", "", &lastSave);
    if (lastSave.empty() || !IsWritableFolder(lastSave.c_str())) {
        char path[MAX_PATH] = {};
        ::SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, TRUE);
        NormalizeFolderPath(path);
        SetSettingString(kSettingsSection, "LastSaveDir", path);
    }
    return TRUE;
}

void CNyApp::PlaceMainWindow(CWnd* frame)
{
    std::string text;
    GetSettingString(kSettingsSection, "Position", "", &text);
    WINDOWPLACEMENT saved = {};
    saved.length = sizeof saved;
    int fields[10] = {};
    int read = text.empty()
                   ? 0
                   : sscanf(text.c_str(), "%i:%i:%i:%i:%i:%i:%i:%i:%i:%i", &fields[0], &fields[1], &fields[2],
                            &fields[3], &fields[4], &fields[5], &fields[6], &fields[7], &fields[8], &fields[9]);
    saved.rcNormalPosition = {fields[6], fields[7], fields[8], fields[9]};
    // A hand-edited size the window cannot take would leave it out of sight or out of reach.
    if (read < 10 || !FitSavedRectToMonitor(&saved.rcNormalPosition)) {
        WINDOWPLACEMENT current = {};
        current.length = sizeof current;
        frame->GetWindowPlacement(&current);
        current.showCmd = SW_SHOWMAXIMIZED;
        frame->SetWindowPlacement(&current);
        m_nCmdShow = SW_SHOWMAXIMIZED;
        return;
    }
    saved.flags = static_cast<UINT>(fields[0]);
    saved.showCmd = static_cast<UINT>(fields[1]);
    saved.ptMinPosition = {fields[2], fields[3]};
    saved.ptMaxPosition = {fields[4], fields[5]};
    if (saved.showCmd == SW_SHOWMAXIMIZED ||
        (saved.showCmd == SW_SHOWMINIMIZED && (saved.flags & WPF_RESTORETOMAXIMIZED))) {
        // The saved normal place is what Restore goes back to; the window shows maximised later.
        saved.flags = 0;
        saved.showCmd = SW_HIDE;
        frame->SetWindowPlacement(&saved);
        m_nCmdShow = SW_SHOWMAXIMIZED;
        return;
    }
    saved.showCmd = static_cast<UINT>(m_nCmdShow);
    frame->SetWindowPlacement(&saved);
}

BOOL CNyApp::StartEngine()
{
    if (SUCCEEDED(::CoInitialize(nullptr)))
        m_comStarted = true;
    auto initialize = MtEngine::ExportAs<PFN_MtInitialize>(kMtOrdInitialize);
    if (!initialize || FAILED(initialize(m_pMainWnd->m_hWnd))) {
        AfxMessageBox(LoadText(IDS_INIT_ERROR), MB_OK);
        return FALSE;
    }
    m_engineStarted = true;
    if (IsAsioInUse()) {
        auto openAsio = MtEngine::ExportAs<PFN_MtOpenAsio>(kMtOrdOpenAsio);
        HRESULT hr = openAsio ? openAsio() : E_FAIL;
        if (FAILED(hr))
            ShowErrorBox(hr, nullptr, nullptr, MB_ICONEXCLAMATION);
    }
    if (FAILED(CreateModuleObject("KvSKsFIO.dll", CLSID_KvSKsFIO, __uuidof(IKvSKsFIO), m_fileIo.OutVoid()))) {
        AfxMessageBox(LoadText(IDS_INIT_ERROR), MB_OK);
        return FALSE;
    }
    return TRUE;
}

void CNyApp::StartStreamLibrary()
{
    StartStreamLibraryModule(m_hInstance);
}

// Each pane the program has, in its order (the video preview, the analysis pane and the
// auxiliary windows come with their own work); the frame connects the controller and the mixer
// as they come. A mixer made earlier has its strips built again.
void CNyApp::CreatePanes()
{
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (!frame)
        return;
    // Each pane once, in this order; a pane whose class the program lacks gives none. The
    // analysis pane comes with its first use: it reads its transform settings when it is made.
    // A pane saved hidden that nothing needs while hidden comes with its first show: built now
    // it would only cost the start its windows.
    if (!IsPaneBuiltOnFirstShow(PaneKind::VideoPreview))
        frame->GetVideoPreviewPane();
    frame->GetControllerPane();
    frame->GetSelectionPane();
    if (!IsPaneBuiltOnFirstShow(PaneKind::MarkerList))
        frame->GetMarkerListPane();
    frame->GetEffectLauncherPane();
    frame->GetAuxWindowA();
    frame->GetAuxWindowB();
    // A mixer made here has built, fitted and painted its strips already.
    const bool mixerHeld = frame->HeldPane(PaneKind::Mixer) != nullptr;
    if (CMixerView* mixer = frame->GetMixerPane(); mixer && mixerHeld)
        mixer->Rebuild();
    frame->ArrangeNewPanes();
}

INT_PTR CNyApp::RunSessionRecovery()
{
    SessionRecoveryDlg dialog(m_pMainWnd);
    return dialog.DoModal();
}
