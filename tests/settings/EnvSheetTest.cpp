// The settings sheet driven through its tabs and controls (modeless, and modal through the main
// frame's command function), with the application's fields in a recording document host and the
// settings in a registry root of the test's own.
#include "AudioDeviceIds.h"
#include "DocumentFixture.h"
#include "EnvSheetHost.h"
#include "FileNames.h"
#include "KsMultiTrackLoader.h"
#include "NyEnvSheet.h"
#include "Settings.h"
#include "SettingsCommands.h"
#include "SettingsIds.h"
#include "SettingsTestKit.h"
#include "TestSupport.h"

#include <commctrl.h>

#include <map>
#include <memory>

using namespace settingstest;

namespace {

// Records what the sheet asks of its host. The folder is a plain string, folder creation and pane
// resets are only counted, and the temp store is whatever the test puts in store.
class TestSheetHost : public EnvSheetHost {
public:
    std::string TempFolder() override { return folder; }
    void SetTempFolder(const std::string& f) override { folder = f; }
    void CreateTempFolder() override { ++created; }
    void ArrangePanesAtDefaults() override { ++arranged; }
    // With no store set this fails with E_FAIL, which the delete test expects to see reported to
    // the user.
    HRESULT GetTempStore(ComRef<IMtTempStore>& s) override
    {
        s = store;
        return store ? S_OK : E_FAIL;
    }
    std::string folder;
    int created = 0, arranged = 0;
    ComRef<IMtTempStore> store;
};

// Page indices in the sheet's tab order, as the first test checks from the captions.
enum Page { kRecord, kData, kTemp, kView, kEdit };

// Compared character for character, spacing included, with the text of the box the sheet raises.
const char* const kRateMessage = "Set the sample rate between  2000Hz and 192000Hz.";

class EnvSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both hosts are registered before any sheet exists, since the sheet's pages reach the
        // application's fields and the folder through them.
        SetDocumentHost(&app);
        SetEnvSheetHost(&host);
        // The host's folder starts as the scratch folder, the same one stored as TempPath.
        host.folder = temp.Path();
        ProgramStarted();
    }
    // The program writes its temporary folder at start, so the section exists.
    void ProgramStarted() { SetSettingString(kSettingsSection, "TempPath", temp.Path().c_str()); }
    void TearDown() override
    {
        // The sheet is destroyed while its hosts are still registered; only then are they cleared.
        Close();
        SetEnvSheetHost(nullptr);
        SetDocumentHost(nullptr);
    }

    // Builds the sheet as the main frame does and shows it modeless at the start page.
    HWND Open(int startPage = 0)
    {
        // Only one sheet exists at a time; each Open discards the last one.
        Close();
        // startPage is the index of the page shown first, in Page order.
        sheet = std::make_unique<CNyEnvSheet>("Settings", nullptr, startPage);
        EXPECT_TRUE(sheet->Create());
        sheet->ShowWindow(SW_SHOW);
        return sheet->m_hWnd;
    }
    void Close()
    {
        if (sheet && sheet->m_hWnd)
            sheet->DestroyWindow();
        sheet.reset();
    }
    // Null once the sheet has ended, which PressOK uses to tell that OK was accepted.
    HWND PageWindow() const { return (HWND)::SendMessageA(sheet->m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0); }
    int ActivePage() const { return sheet->GetActiveIndex(); }
    // Clicks the page's tab as the user does; the page window shown afterwards.
    HWND ClickTab(int page)
    {
        // Clicks the centre of the tab's item rectangle. TCM_GETITEMRECT gives that rectangle in
        // the tab control's client coordinates, the same ones mouse messages take. A page that
        // refuses to be left keeps the sheet on it.
        HWND tab = (HWND)::SendMessageA(sheet->m_hWnd, PSM_GETTABCONTROL, 0, 0);
        RECT item{};
        ::SendMessageA(tab, TCM_GETITEMRECT, (WPARAM)page, (LPARAM)&item);
        LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        ::SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageA(tab, WM_LBUTTONUP, 0, at);
        return PageWindow();
    }
    // OK as its button sends it; true when the sheet accepted (it shows no page any more).
    bool PressOK()
    {
        Press(sheet->m_hWnd, IDOK);
        return PageWindow() == nullptr;
    }
    // -1 marks an entry that was never written.
    int Stored(const char* entry) { return GetSettingInt(kSettingsSection, entry, -1); }

    SettingsTestRoot root;
    kvtest::ScratchFolder temp;
    RecordingHost app;
    TestSheetHost host;
    MessageCatcher boxes;
    std::unique_ptr<CNyEnvSheet> sheet;
};

} // namespace

TEST_F(EnvSheetTest, OpensWithFivePagesInOrderAndNoApplyButton)
{
    // Started at index 3 rather than 0, so the active-page check proves the start page is used.
    Open(3);
    HWND tab = (HWND)::SendMessageA(sheet->m_hWnd, PSM_GETTABCONTROL, 0, 0);
    std::vector<std::string> captions;
    for (int i = 0; i < TabCtrl_GetItemCount(tab); ++i) {
        char text[64] = "";
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = (int)sizeof text;
        ::SendMessageA(tab, TCM_GETITEMA, (WPARAM)i, (LPARAM)&item);
        captions.push_back(text);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Record", "Audio Properties", "Temporary Files", "Display", "Edit"}));
    EXPECT_EQ(ActivePage(), kView);
    // The control with this id must be missing or hidden, while Help stays visible.
    HWND apply = ::GetDlgItem(sheet->m_hWnd, 0x3021);
    EXPECT_TRUE(!apply || !::IsWindowVisible(apply));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(sheet->m_hWnd, IDHELP)));
}

TEST_F(EnvSheetTest, TypedRatesAreStoredAsNumbersAndShownWithThousands)
{
    // Each case gives the text typed, the number stored, and the text shown when the sheet opens
    // again.
    const struct {
        const char* typed;
        int stored;
        const char* shownAgain;
    } cases[] = {
        {"44,100Hz", 44100, "44,100Hz"},
        {"48000", 48000, "48,000Hz"},
        {"2,000Hz", 2000, "2,000Hz"},
        {"192000Hz", 192000, "192,000Hz"},
    };
    // Commas and the "Hz" suffix are optional on input: "44,100Hz" and "48000" store 44100 and
    // 48000. Both ends of the range, 2000 and 192000, are accepted.
    for (const auto& c : cases) {
        SettingsTestRoot caseRoot;
        ProgramStarted();
        // The application's rate is set so the box starts at "22,050Hz", which makes each typed
        // value a change.
        app.settings.samplesPerSec = 22050;
        Open(kData);
        EXPECT_EQ(Text(PageWindow(), IDC_ENV_SAMPLE_RATE), "22,050Hz");
        Type(PageWindow(), IDC_ENV_SAMPLE_RATE, c.typed);
        ASSERT_TRUE(PressOK()) << c.typed;
        // SaveValues returns 1 after this rate change.
        EXPECT_EQ(sheet->SaveValues(), 1) << c.typed;
        EXPECT_EQ(Stored("DefaultSamplesPerSec"), c.stored);
        // OK reaches the application's field as well as the registry.
        EXPECT_EQ(app.settings.samplesPerSec, (uint32_t)c.stored);
        Open(kData);
        EXPECT_EQ(Text(PageWindow(), IDC_ENV_SAMPLE_RATE), c.shownAgain);
    }
    EXPECT_TRUE(boxes.messages.empty());

    // Leaving the rate box writes the typed rate back in the shown form.
    HWND page = Open(kData) ? PageWindow() : nullptr;
    // Moving focus to the bit-depth box makes the rate box lose focus, which reformats "11025" as
    // "11,025Hz".
    Type(page, IDC_ENV_SAMPLE_RATE, "11025");
    ::SetFocus(::GetDlgItem(page, IDC_ENV_BIT_DEPTH));
    EXPECT_EQ(Text(page, IDC_ENV_SAMPLE_RATE), "11,025Hz");
}

TEST_F(EnvSheetTest, RatesOutsideTheRangeKeepTheUserOnThePageByTabAndByOK)
{
    // Past the int range: 2^32 + 11025, -2^32 + 44100 and more digits than any integer.
    for (const char* typed :
         {"1000", "200000", "1,999Hz", "4294978321", "4,294,978,321Hz", "-4294923196", "99999999999999999999"}) {
        SettingsTestRoot caseRoot;
        ProgramStarted();
        Open(kData);
        Type(PageWindow(), IDC_ENV_SAMPLE_RATE, typed);
        // Cleared after typing so each case counts only its own two boxes: one for the refused tab
        // click and one for the refused OK.
        boxes.messages.clear();
        ClickTab(kRecord);
        EXPECT_EQ(ActivePage(), kData) << typed;
        EXPECT_FALSE(PressOK()) << typed;
        EXPECT_EQ(ActivePage(), kData);
        EXPECT_EQ(boxes.messages, (std::vector<std::string>{kRateMessage, kRateMessage})) << typed;
        // Nothing is stored while the rate is refused.
        EXPECT_EQ(Stored("DefaultSamplesPerSec"), -1);
    }
}

TEST_F(EnvSheetTest, StoredRecordValuesOutOfRangeAreCorrected)
{
    // Each case gives the stored channel count and PeakIndicate, the expected states of the mono
    // and peak-hold boxes, and the channel count after correction.
    const struct {
        int channels, peak;
        int mono, peakChecked;
        int storedChannels;
    } cases[] = {
        {5, 7, BST_CHECKED, BST_UNCHECKED, 1},
        {0, 1, BST_CHECKED, BST_CHECKED, 1},
        {2, 0, BST_UNCHECKED, BST_UNCHECKED, 2},
    };
    // The out-of-range channel counts 5 and 0 become 1 and show as mono. Peak hold is checked for
    // a stored 1 but not for 7 or 0.
    for (const auto& c : cases) {
        SettingsTestRoot caseRoot;
        ProgramStarted();
        SetSettingInt(kSettingsSection, "DefaultRecChannels", c.channels);
        SetSettingInt(kSettingsSection, "PeakIndicate", c.peak);
        HWND page = Open(kRecord) ? PageWindow() : nullptr;
        EXPECT_EQ(::IsDlgButtonChecked(page, IDC_ENV_MONO), (UINT)c.mono) << c.channels;
        EXPECT_EQ(::IsDlgButtonChecked(page, IDC_ENV_PEAK_HOLD), (UINT)c.peakChecked) << c.peak;
        // The correction reaches the application's field as soon as the sheet opens, before OK.
        EXPECT_EQ(app.settings.recordChannels, c.storedChannels);
        ASSERT_TRUE(PressOK());
        sheet->SaveValues();
        // OK then stores the corrected count.
        EXPECT_EQ(Stored("DefaultRecChannels"), c.storedChannels) << c.channels;
    }
}

TEST_F(EnvSheetTest, PeakHoldReachesTheApplicationsFieldNotTheRegistry)
{
    // The registry starts at 0. After OK each pass writes the new value, as the program does at
    // exit, so the next pass opens with the box in the other state.
    SetSettingInt(kSettingsSection, "PeakIndicate", 0);
    for (int check : {1, 0}) {
        HWND page = Open(kRecord) ? PageWindow() : nullptr;
        EXPECT_EQ(::IsDlgButtonChecked(page, IDC_ENV_PEAK_HOLD), (UINT)(check ? BST_UNCHECKED : BST_CHECKED));
        Click(page, IDC_ENV_PEAK_HOLD);
        ASSERT_TRUE(PressOK());
        // A peak-hold change asks for no repaint.
        EXPECT_EQ(sheet->SaveValues(), 0);
        EXPECT_EQ(app.settings.peakIndicate, check);
        EXPECT_EQ(Stored("PeakIndicate"), 1 - check); // the program writes it at exit
        SetSettingInt(kSettingsSection, "PeakIndicate", check);
    }
}

TEST_F(EnvSheetTest, OnlyChangesThatAffectDrawingAskForARepaint)
{
    // Each case changes one thing through its page's control.
    const struct {
        Page page;
        int control;
        const char* key;
        // What SaveValues must return; 1 asks for a repaint.
        int report;
        int stored;
    } cases[] = {
        {kView, IDC_ENV_CHECK, "OpenLastFiles", 0, 0},
        {kTemp, IDC_ENV_CHECK, "TempLogging", 0, 1},
        {kView, IDC_ENV_DETAILED_VIEW, "WaveShowMode", 1, 1},
        {kEdit, IDC_ENV_CHECK, "EnableMouseEdit", 1, 0},
        {kRecord, IDC_ENV_STEREO, "DefaultRecChannels", 1, 2},
        {kData, IDC_ENV_CHANNELS, "DefaultDataChannels", 0, 2},
        {kData, IDC_ENV_BIT_DEPTH, "DefaultBitsPerSample", 1, 8},
    };
    // The display mode, mouse editing, recording channels and bit depth ask for a repaint;
    // reopening last files, temp logging and data channels do not. Clicking a check box stores its
    // flipped value, so OpenLastFiles and EnableMouseEdit start on and go to 0.
    for (const auto& c : cases) {
        SettingsTestRoot caseRoot;
        ProgramStarted();
        // Every case starts from the default document settings, with mouse editing on so that
        // clicking its box turns it off.
        app.settings = ReadDefaultDocumentSettings();
        app.settings.mouseEdit = 1;
        Open(kRecord);
        // Pages other than the record page are reached through their tabs, as a user would reach
        // them.
        HWND page = c.page == kRecord ? PageWindow() : ClickTab(c.page);
        if (c.control == IDC_ENV_CHANNELS || c.control == IDC_ENV_BIT_DEPTH)
            Choose(page, c.control, c.control == IDC_ENV_CHANNELS ? 1 : 0);
        else
            Click(page, c.control);
        ASSERT_TRUE(PressOK()) << c.key;
        EXPECT_EQ(sheet->SaveValues(), c.report) << c.key;
        EXPECT_EQ(Stored(c.key), c.stored) << c.key;
    }
    EXPECT_EQ(host.arranged, 0);
    EXPECT_EQ(host.created, 1); // by the one run that showed the temporary files page

    Open(kView);
    // The pane reset goes through the host, counted as one arrangement, and asks for no repaint.
    Click(PageWindow(), IDC_ENV_RESET_PANES);
    ASSERT_TRUE(PressOK());
    EXPECT_EQ(sheet->SaveValues(), 0);
    EXPECT_EQ(host.arranged, 1);
}

TEST_F(EnvSheetTest, TheSameTemporaryFolderInAnotherFormNeedsNoRestart)
{
    // The long name lets GetShortPathNameA give another spelling of the same folder, and the
    // uppercase copy gives a third.
    std::string folder = temp.File("A Long Folder Name For Data");
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    char shortForm[MAX_PATH] = "";
    ASSERT_TRUE(::GetShortPathNameA(folder.c_str(), shortForm, MAX_PATH));
    std::string upper = folder;
    for (char& ch : upper)
        ch = (char)toupper((unsigned char)ch);
    const struct {
        std::string typed;
        bool restart;
    } cases[] = {
        {folder, false}, {folder + "\\", false}, {shortForm, false}, {upper, false}, {temp.Path(), true},
    };
    // No root per pass: each pass sets the host's folder to the long form with a trailing
    // backslash. Only a different folder, the scratch root, raises the restart box.
    for (const auto& c : cases) {
        host.folder = folder + "\\";
        boxes.messages.clear();
        HWND page = Open(kTemp) ? PageWindow() : nullptr;
        Type(page, IDC_ENV_TEMP_FOLDER, c.typed.c_str());
        ASSERT_TRUE(PressOK()) << c.typed;
        sheet->SaveValues();
        EXPECT_EQ(boxes.messages.size(), c.restart ? 1u : 0u) << c.typed;
        if (c.restart) {
            EXPECT_EQ(boxes.messages[0], "The temporary file path has been changed.\nFor the changes to take effect, "
                                         "you must exit and restart KorvaneSound.");
        }
        // The host takes the typed text in every case, even when it names the same folder.
        EXPECT_EQ(host.folder, c.typed);
    }

    // An empty folder keeps the user on the page.
    boxes.messages.clear();
    // Open returns the sheet window, so a failed Open types into no page.
    Type(Open(kTemp) ? PageWindow() : nullptr, IDC_ENV_TEMP_FOLDER, "");
    // The empty folder is refused when leaving the page.
    ClickTab(kEdit);
    EXPECT_EQ(ActivePage(), kTemp);
    EXPECT_EQ(boxes.messages, std::vector<std::string>{"Please locate the folder."});
}

// A folder typed without its drive would be found from whatever folder is current when the
// program makes its files there: the page keeps the user and the old folder stays.
TEST_F(EnvSheetTest, ATemporaryFolderTypedWithoutItsDriveIsRefused)
{
    // Static so the handler, a lambda with no captures, can reach it.
    static std::vector<std::string> core;
    core.clear();
    SetCoreMessageHandler([](UINT, const char* text, UINT) {
        core.push_back(text);
        return IDOK;
    });
    char before[MAX_PATH] = "";
    ASSERT_TRUE(::GetCurrentDirectoryA(MAX_PATH, before));
    // The current folder is the scratch one, so a relative name would land there if the sheet made
    // it.
    ASSERT_TRUE(::SetCurrentDirectoryA(temp.Path().c_str()));
    HWND page = Open(kTemp) ? PageWindow() : nullptr;
    Type(page, IDC_ENV_TEMP_FOLDER, "kvtemp");
    EXPECT_FALSE(PressOK());
    EXPECT_EQ(ActivePage(), kTemp);
    EXPECT_EQ(core, std::vector<std::string>{"Invalid folder name."});
    // No folder was made from the relative name.
    EXPECT_FALSE(IsExistingFolder(temp.Path() + "kvtemp"));
    ::RemoveDirectoryA("kvtemp");
    ::SetCurrentDirectoryA(before);
    SetCoreMessageHandler(nullptr);
}

// A folder typed with a name ending in a space or a dot would be made without them, and the
// program's files named below the typed one would not be found there: refused, nothing made.
TEST_F(EnvSheetTest, ATemporaryFolderWhoseNameEndsInASpaceOrDotIsRefused)
{
    static std::vector<std::string> core;
    SetCoreMessageHandler([](UINT, const char* text, UINT) {
        core.push_back(text);
        return IDOK;
    });
    // One name ends in a space and the other has a dot ending an inner component, both under the
    // scratch folder.
    for (const char* typed : {"kvtemp \\", "kvtemp.\\sub"}) {
        SCOPED_TRACE(typed);
        core.clear();
        HWND page = Open(kTemp) ? PageWindow() : nullptr;
        Type(page, IDC_ENV_TEMP_FOLDER, (temp.Path() + typed).c_str());
        EXPECT_FALSE(PressOK());
        EXPECT_EQ(ActivePage(), kTemp);
        EXPECT_EQ(core, std::vector<std::string>{"Invalid folder name."});
        // Neither case made the "kvtemp" folder.
        EXPECT_FALSE(IsExistingFolder(temp.Path() + "kvtemp"));
    }
    SetCoreMessageHandler(nullptr);
}

TEST_F(EnvSheetTest, DeleteTemporaryFilesRemovesOldUnusedFilesAndKeepsAnOpenDocuments)
{
    ComRef<IMtTempStore> store;
    // A real temp store pointed at the scratch folder, where the two files are made.
    ASSERT_EQ(MtEngine::CreateTempStore(store), S_OK);
    ComRef<IMtTempSettings> storeSettings = QueryCom<IMtTempSettings>(store.Get());
    ASSERT_TRUE(storeSettings);
    ASSERT_EQ(storeSettings->SetFolder(temp.Path().c_str()), S_OK);
    // Files from an earlier session; a document of this one was opened from the second.
    std::string unused = temp.File("NY1A.tmp"), opened = temp.File("NY2B.tmp");
    // Both files get the same past time for creation, access and write. Only the open document's
    // use of the second file then tells them apart.
    for (const std::string& path : {unused, opened}) {
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        FILETIME old{};
        SYSTEMTIME when{2020, 1, 3, 1, 12, 0, 0, 0};
        ::SystemTimeToFileTime(&when, &old);
        ::SetFileTime(file, &old, &old, &old);
        ::CloseHandle(file);
    }
    // The document template needs an application object. The template and document are handed to
    // it and closed at the end by CloseAllDocuments.
    CWinApp program("SettingsTest");
    auto* docTemplate =
        new CMultiDocTemplate(403, RUNTIME_CLASS(CNyMultiTrackDoc), nullptr, RUNTIME_CLASS(CNyMultiTrackView));
    program.AddDocTemplate(docTemplate);
    auto* document = new CNyMultiTrackDoc;
    // The document's path is the second file, which puts that file in use.
    document->SetPathName(opened.c_str(), FALSE);
    docTemplate->AddDocument(document);

    // Without the application's store the error box tells the user.
    HWND page = Open(kTemp) ? PageWindow() : nullptr;
    Click(page, IDC_ENV_DELETE_TEMP);
    // app.shown records each error passed to the application. The store failure arrives as E_FAIL,
    // and the file stays.
    EXPECT_EQ(app.shown, std::vector<HRESULT>{E_FAIL});
    EXPECT_EQ(::GetFileAttributesA(unused.c_str()) != INVALID_FILE_ATTRIBUTES, true);

    host.store = store;
    Click(page, IDC_ENV_DELETE_TEMP);
    // The second click raises no error and removes only the unused file.
    EXPECT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(::GetFileAttributesA(unused.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesA(opened.c_str()), INVALID_FILE_ATTRIBUTES);
    // The sheet is closed before the documents are.
    Close();
    program.CloseAllDocuments(TRUE);
}

TEST_F(EnvSheetTest, TheCommandSavesOnOKWritesNothingOnCancelAndKeepsTheLastPage)
{
    // No per-pass root: Cancel runs first, so its checks for -1 see a registry nothing has written
    // yet, and OK's values then land in it.
    for (int button : {IDCANCEL, IDOK}) {
        app.settings.samplesPerSec = 22050;
        ModalScript script([&]() {
            HWND sheetWindow = ::GetActiveWindow();
            HWND page = (HWND)::SendMessageA(sheetWindow, PSM_GETCURRENTPAGEHWND, 0, 0);
            // The script waits until the active window shows a page whose first child has a
            // nonzero id, and that page is the data page.
            if (!page || ::GetDlgCtrlID(::GetWindow(page, GW_CHILD)) == 0)
                return false;
            if (!::GetDlgItem(page, IDC_ENV_SAMPLE_RATE))
                return false; // not yet on the start page
            // It opens in the middle of the work area.
            ExpectInMiddleOfWorkArea(sheetWindow);
            Type(page, IDC_ENV_SAMPLE_RATE, "32,000Hz");
            ::SendMessageA(sheetWindow, PSM_SETCURSEL, kView, 0);
            page = (HWND)::SendMessageA(sheetWindow, PSM_GETCURRENTPAGEHWND, 0, 0);
            Click(page, IDC_ENV_CHECK);
            Press(sheetWindow, button);
            return true;
        });
        // The sheet starts on the data page. lastPage reports the page active when it closed,
        // which is Display for both buttons.
        SettingsSheetRun run = RunSettingsSheet(nullptr, kData);
        EXPECT_EQ(run.accepted, button == IDOK);
        EXPECT_EQ(run.lastPage, kView);
        EXPECT_EQ(Stored("DefaultSamplesPerSec"), button == IDOK ? 32000 : -1);
        EXPECT_EQ(Stored("OpenLastFiles"), button == IDOK ? 0 : -1);
        EXPECT_EQ(app.settings.samplesPerSec, button == IDOK ? 32000u : 22050u);
        // The next new document takes the rate.
        CNyMultiTrackDoc document;
        // The document lives on the stack, so MFC must not delete it itself.
        document.m_bAutoDelete = FALSE;
        ASSERT_TRUE(document.OnNewDocument());
        // A new document takes its rate from the application's field, which OK changed and Cancel
        // left at 22050.
        EXPECT_EQ(document.GetSamplesPerSec(), button == IDOK ? 32000u : 22050u);
    }
}
