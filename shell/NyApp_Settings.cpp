// Program-wide settings, the documents to reopen, the instance information for other
// programs, and shut-down.
#include "NyApp.h"

#include "AppHelpers.h"
#include "FontSet.h"
#include "KsMultiTrackLoader.h"
#include "LastFiles.h"
#include "LeftoverFiles.h"
#include "MainFrame.h"
#include "ModuleObjects.h"
#include "MultiTrackDoc.h"
#include "ProgressDlg.h"
#include "RegistryKey.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "SkinImage.h"
#include "SkinTables.h"
#include "StreamLibrary.h"

#include <cstdio>
#include <set>

namespace {

// One value per open document: the name is its title, the data the text FormatLastFileEntry
// builds.
constexpr const char kLastFileList[] = "Last File List";
// Written under HKEY_CURRENT_USER by WriteInstanceInfo, for other programs to find the running
// copy.
constexpr const char kInstanceKey[] = "Software\\Korvane\\Common\\KorvaneSound";
// Stored as the DWORD values Major and Minor.
constexpr DWORD kVersionMajor = 5;
constexpr DWORD kVersionMinor = 0;

// What "Last File List" keeps of a document besides its path: the number of its file type
// and whether its channels were opened split.
void DescribeForLastFiles(CDocument* document, int* headerNumber, bool* splitChannels)
{
    // Any other document kind records type 0 and no split.
    auto* multitrack = dynamic_cast<CNyMultiTrackDoc*>(document);
    *headerNumber = multitrack ? multitrack->GetFileType() : 0;
    *splitChannels = multitrack && multitrack->WasOpenedSplit();
}

CMultiDocTemplate* DocumentTemplate(CWinApp* app)
{
    POSITION pos = app->GetFirstDocTemplatePosition();
    return pos ? dynamic_cast<CMultiDocTemplate*>(app->GetNextDocTemplate(pos)) : nullptr;
}

} // namespace

void CNyApp::LoadSettings()
{
    SettingsReader reader(kSettingsSection);
    // Reading here marks the record as read, so a later DefaultSettings call does not read it
    // again.
    m_defaultSettings = ReadDefaultDocumentSettings(reader);
    m_defaultSettingsRead = true;
    m_currentDocumentType = reader.Int("DefaultDocumentType", 0);
    std::string vst;
    reader.String("VSTPath", "", &vst);
    m_vstPath = vst.c_str();
}

void CNyApp::SaveSettings()
{
    const DocumentSettings& s = DefaultSettings();
    SetSettingInt(kSettingsSection, "WaveShowMode", s.waveShowMode);
    SetSettingInt(kSettingsSection, "PreviewLength", s.previewLength);
    SetSettingInt(kSettingsSection, "DefaultSamplesPerSec", static_cast<int>(s.samplesPerSec));
    // validBits, when non-zero, is saved in place of the container size, e.g. 24 valid bits in
    // 32-bit samples saves 24.
    SetSettingInt(kSettingsSection, "DefaultBitsPerSample", s.validBits ? s.validBits : s.bitsPerSample);
    SetSettingInt(kSettingsSection, "DefaultRecChannels", s.recordChannels);
    SetSettingInt(kSettingsSection, "PeakIndicate", s.peakIndicate);
    SetSettingInt(kSettingsSection, "Unit", static_cast<int>(s.rulerUnit));
    char frames[64];
    // %f writes six decimals, e.g. a frame rate of 29.97 is stored as 29.970000.
    snprintf(frames, sizeof frames, "%f", s.frameRate);
    SetSettingString(kSettingsSection, "UnitFrames", frames);
    SetSettingInt(kSettingsSection, "DefaultDataChannels", s.dataChannels);
    // Each view option bit is stored as its own 0 or 1 value.
    SetSettingInt(kSettingsSection, "ShowVolEnv", (s.viewOptions & kViewOptionVolumeEnv) ? 1 : 0);
    SetSettingInt(kSettingsSection, "ShowPanEnvLR", (s.viewOptions & kViewOptionPanEnv) ? 1 : 0);
    SetSettingInt(kSettingsSection, "ReadAutomation", static_cast<int>(s.readAutomation));
    SetSettingInt(kSettingsSection, "WriteAutomation", static_cast<int>(s.writeAutomation));
}

LONG CNyApp::WriteInstanceInfo()
{
    HKEY key = nullptr;
    // Creates the key when absent; a failure here is returned and no value is written.
    LONG rc = ::RegCreateKeyExA(HKEY_CURRENT_USER, kInstanceKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    char path[MAX_PATH] = {};
    DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    ::RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), length);
    ::RegSetValueExA(key, "Major", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kVersionMajor), sizeof(DWORD));
    ::RegSetValueExA(key, "Minor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kVersionMinor), sizeof(DWORD));
    char text[MAX_PATH] = {};
    // The class name is copied into a buffer bounded by MAX_PATH, so an over-long name is cut, not
    // overrun.
    lstrcpynA(text, CMainFrame::kWindowClass, MAX_PATH);
    ::RegSetValueExA(key, "ClassName", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), lstrlenA(text) + 1);
    char mutexes[MAX_PATH] = {};
    // The block name and the global mutex name joined by a comma, e.g. "A,B".
    snprintf(mutexes, sizeof mutexes, "%s,%s", kMutexBlockName, GlobalMutexName().c_str());
    ::RegSetValueExA(key, "Mutex", 0, REG_SZ, reinterpret_cast<const BYTE*>(mutexes), lstrlenA(mutexes) + 1);
    ::RegCloseKey(key);
    // Only the key's creation is reported; results of the single value writes are not looked at.
    return ERROR_SUCCESS;
}

void CNyApp::SaveLastFiles()
{
    {
        RegistryKey list;
        if (list.Open(kLastFileList) == ERROR_SUCCESS && list.UserKey()) {
            // Deleting the first value until none is left; a value that will not go ends it.
            for (;;) {
                char name[MAX_PATH + 1];
                DWORD nameLength = sizeof name;
                DWORD type = 0;
                if (list.EnumValue(false, 0, name, &nameLength, &type) != ERROR_SUCCESS)
                    break;
                if (list.DeleteValue(name) != ERROR_SUCCESS)
                    break;
            }
        }
    }
    CMultiDocTemplate* docTemplate = DocumentTemplate(this);
    if (!docTemplate)
        return;
    // A second key object, opened after the first has closed at the end of its block.
    RegistryKey list;
    if (list.Create(kLastFileList) != ERROR_SUCCESS)
        return;
    // Value names are matched without case: "Mix.wav" would overwrite the entry of "mix.wav".
    auto lessNoCase = [](const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) < 0; };
    std::set<std::string, decltype(lessNoCase)> taken(lessNoCase);
    for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;) {
        CDocument* document = docTemplate->GetNextDoc(pos);
        int headerNumber = 0;
        bool split = false;
        DescribeForLastFiles(document, &headerNumber, &split);
        std::string text = FormatLastFileEntry(document->GetPathName(), headerNumber, split);
        // A document whose entry text comes back empty is left out of the list.
        if (text.empty())
            continue;
        std::string title(document->GetTitle());
        std::string name = title;
        // Duplicate titles get numbered names: occurrence 2, 3 and so on is tried until
        // LastFileValueName gives one not taken; two documents titled Mix get Mix and the name for
        // occurrence 2.
        for (int occurrence = 2; taken.count(name); ++occurrence)
            name = LastFileValueName(title, occurrence);
        taken.insert(name);
        list.SetString(name.c_str(), text.c_str());
    }
}

void CNyApp::ReopenLastFiles(int fromMachineKey)
{
    std::vector<std::string> texts;
    {
        RegistryKey list;
        if (list.Open(kLastFileList) != ERROR_SUCCESS)
            return;
        for (DWORD index = 0;; ++index) {
            char name[MAX_PATH + 1];
            DWORD nameLength = sizeof name;
            DWORD type = 0;
            // The index counts up since values are only read here; the flag, passed to EnumValue,
            // chooses which key is enumerated.
            if (list.EnumValue(fromMachineKey != 0, index, name, &nameLength, &type) != ERROR_SUCCESS)
                break;
            // A value that is not a string is skipped without ending the walk.
            if (type != REG_SZ)
                continue;
            std::string text;
            if (list.QueryString(name, &text) == ERROR_SUCCESS)
                texts.push_back(text.substr(0, MAX_PATH));
        }
    }
    for (const std::string& text : texts) {
        LastFileEntry entry = ParseLastFileEntry(text);
        // Files gone since the list was written are skipped without a message.
        if (::GetFileAttributesA(entry.path.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        // Each entry sets its own pending choices: document type 0, type detection, and its saved
        // split flag.
        m_currentDocumentType = 0;
        m_splitChannels = entry.splitChannels ? 1 : 0;
        m_openAsFileType = -1;
        OpenDocumentFile(entry.path.c_str());
    }
}

void CNyApp::UpdateAllDocuments()
{
    CMultiDocTemplate* docTemplate = DocumentTemplate(this);
    if (!docTemplate)
        return;
    for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;)
        docTemplate->GetNextDoc(pos)->UpdateAllViews(nullptr);
}

int CNyApp::DoMessageBox(const char* text, UINT type, UINT helpId)
{
    auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    // The main frame is held in its modal state only while the box shows; EndModalState is called
    // only when the frame still has its window.
    if (frame && frame->m_hWnd)
        frame->BeginModalState();
    int result = CWinApp::DoMessageBox(text, type, helpId);
    if (frame && frame->m_hWnd)
        frame->EndModalState();
    return result;
}

int CNyApp::ExitInstance()
{
    // A second copy, or a start that ended before it was the one copy.
    if (!m_localMutex)
        return CWinApp::ExitInstance();

    // The framework's own exit runs first, and its result is what this returns after all the
    // clean-up below.
    int code = CWinApp::ExitInstance();
    EndInPlaceEdit();
    // The engine's module may go only once no document holds an engine object.
    CloseAllDocuments(TRUE);
    // The panes hold engine objects too. The program's own end has destroyed the main window by
    // now; an exit that finds it still there takes it down before the engine's module goes.
    if (m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->DestroyWindow();
    // A recovered document works on the killed run's scratch files, which this run did not
    // make and so does not delete: with every document closed they go now.
    if (m_tempStore)
        RemoveLeftoverFiles(m_tempStore.Get());
    // The file module's object goes before the store closes and before the engine's module is
    // unloaded.
    m_fileIo.Reset();
    if (m_tempStore) {
        ComRef<IMtTempSettings> settings = QueryCom<IMtTempSettings>(m_tempStore.Get());
        // The TempLogging setting is handed to the store just before it closes; a store without
        // the settings interface closes without it.
        if (settings)
            settings->SetLogging(GetSettingInt(kSettingsSection, "TempLogging", 0));
        m_tempStore->Close();
        m_tempStore.Reset();
    }
    StopStreamLibrary();
    if (m_engineStarted) {
        // Uninitialize runs only when this run started the engine and the export resolves; the
        // module is unloaded either way.
        if (auto uninitialize = MtEngine::ExportAs<PFN_MtUninitialize>(kMtOrdUninitialize))
            uninitialize();
        m_engineStarted = false;
    }
    MtEngine::Unload();
    UnloadModules();

    // Clearing the due flag keeps a later GetProgressDialog from making the start-up dialog again.
    m_startupProgressDue = false;
    m_startupProgress.reset();
    m_operationProgress.reset();
    if (m_patternBitmap)
        ::DeleteObject(m_patternBitmap);
    m_patternBitmap = nullptr;

    // DefaultSettings reads the record first if it was never loaded, so an untouched record is
    // written back as read.
    SaveSettings();
    DeleteSpectralPresetTemp();
    if (!m_tempPath.IsEmpty())
        SetSettingString(kSettingsSection, "TempPath", m_tempPath);

    // Handles are nulled after closing, so the destructor's checks of the shared memory, bitmap
    // and the like find nothing left to close.
    if (m_sharedMemory)
        ::CloseHandle(m_sharedMemory);
    m_sharedMemory = nullptr;
    ReleaseInstanceObjects();
    for (HMENU& menu : m_menus) {
        if (menu)
            ::DestroyMenu(menu);
        menu = nullptr;
    }
    // COM is left only when this run started it.
    if (m_comStarted)
        ::CoUninitialize();
    m_comStarted = false;
    // The skin goes last, after the windows that draw with it are gone.
    FreeSkin();
    return code;
}

void CNyApp::SetReadAutomation(int on)
{
    // The default changes too, so documents opened later start with the same switch.
    DefaultSettings().readAutomation = static_cast<uint32_t>(on);
    ForEachDocumentTrackSet([on](IMtTrackSet* set) { set->SetReadAutomation(on); });
}

void CNyApp::SetWriteAutomation(int on)
{
    DefaultSettings().writeAutomation = static_cast<uint32_t>(on);
    ForEachDocumentTrackSet([on](IMtTrackSet* set) { set->SetWriteAutomation(on); });
}

void CNyApp::ForEachDocumentTrackSet(const std::function<void(IMtTrackSet*)>& apply)
{
    CMultiDocTemplate* docTemplate = DocumentTemplate(this);
    if (!docTemplate)
        return;
    for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;) {
        CDocument* document = docTemplate->GetNextDoc(pos);
        // A document that is not a multitrack one, or has no track set, is only redrawn.
        if (auto* multiTrack = dynamic_cast<CNyMultiTrackDoc*>(document))
            if (IMtTrackSet* set = multiTrack->GetTrackSet())
                apply(set);
        document->UpdateAllViews(nullptr);
    }
}
