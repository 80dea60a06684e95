// What the main frame does as a window of the desktop: files dropped on it, its close
// prompts, its commands' availability (as tables of states and through the real menus), the
// recording mixer, and the private clipboard format.
#include "ClipboardCommands.h"
#include "ErrorText.h"
#include "FileNames.h"
#include "MainFrameCommandState.h"
#include "MainFrameFixture.h"
#include "MainFrameIds.h"
#include "MultiTrackDoc.h"
#include "ResourceModule.h"
#include "Settings.h"
#include "SettingsTestKit.h"
#include "TestSupport.h"
#include "WavFile.h"
#include "resource.h"

#include <shlobj.h>

#include <cstring>

using namespace kvtest;

namespace {

// A drop handle as the shell makes it: DROPFILES followed by the ANSI paths.
HDROP MakeDrop(const std::vector<std::string>& paths)
{
    // The block holds the header, each path with its terminator, and one more zero byte that ends
    // the list; for the paths "a" and "bc" that is sizeof(DROPFILES) + 2 + 3 + 1 bytes.
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& path : paths)
        bytes += path.size() + 1;
    // GMEM_ZEROINIT leaves fWide at zero, so the names read as ANSI, and it supplies the final
    // zero byte that the copy loop never writes.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* files = static_cast<DROPFILES*>(::GlobalLock(block));
    // pFiles is the offset from the start of the block to the first name, which follows the header
    // directly.
    files->pFiles = sizeof(DROPFILES);
    char* text = reinterpret_cast<char*>(files + 1);
    for (const std::string& path : paths) {
        std::memcpy(text, path.c_str(), path.size() + 1);
        text += path.size() + 1;
    }
    ::GlobalUnlock(block);
    return static_cast<HDROP>(block);
}

// DragFinish frees the drop handle, and GlobalSize reports 0 for a freed block, so a true result
// means the frame gave the handle back.
bool Finished(HDROP drop)
{
    return ::GlobalSize(drop) == 0;
}

// Reads a menu item's text by position into 128 bytes; a separator, an item without text or a
// position past the end gives an empty string.
std::string ItemText(HMENU menu, UINT position)
{
    char text[128] = {};
    ::GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

} // namespace

// Adds a scratch folder whose files live as long as the test.
class MainFrameDropTest : public MainFrameTest {
protected:
    // Writes a mono file of 441 samples at 44100 Hz (10 ms) for each name and returns the full
    // paths in the same order; a failed write is not checked here.
    std::vector<std::string> Files(const std::vector<std::string>& names)
    {
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            paths.push_back(folder_.File(name));
            WriteWav16(paths.back(), 1, 44100, std::vector<int16_t>(441, 1000));
        }
        return paths;
    }
    ScratchFolder folder_;
};

TEST_F(MainFrameDropTest, DroppedFilesOpenInOrderAndOneThatFailsShowsItsTextOnly)
{
    // The fixture's application fails to open b.wav. a.wav and c.wav still open after it, in drop
    // order, and the failure text is the only box shown.
    app_.failing = {"b.wav"};
    HDROP drop = MakeDrop(Files({"a.wav", "b.wav", "c.wav"}));
    frame_->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(drop));
    EXPECT_EQ(app_.opened, (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(boxes_, std::vector<std::string>{"Cannot open b.wav"});
    EXPECT_EQ(DocumentCount(), 2);
    EXPECT_TRUE(Finished(drop));
    EXPECT_FALSE(frame_->InModalState());
    EXPECT_TRUE(frame_->IsWindowEnabled());
}

// A drop that cannot be taken now is ignored, and its handle is still given back.
TEST_F(MainFrameDropTest, ADropWhileBusyIsIgnoredAndFinished)
{
    struct Case {
        const char* busy;
        int transportState;
        bool nested;
    };
    // Each case makes the frame busy in its own way: a transport state set on the frame, or a drop
    // that arrives while another drop's open is still running.
    const Case cases[] = {{"playing", 2, false}, {"recording", 3, false}, {"another drop", 0, true}};
    ASSERT_NE(frame_->EnsurePane(PaneKind::Controller), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busy);
        app_.opened.clear();
        frame_->transportState = c.transportState;
        HDROP second = MakeDrop(Files({"second.wav"}));
        HDROP first = MakeDrop(Files({"first.wav"}));
        // In the nested case the second drop is sent from inside the application's open of
        // first.wav, so it reaches the frame while the first drop is still being handled.
        if (c.nested)
            app_.duringOpen = [&] { frame_->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(second)); };
        else
            frame_->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(second));
        if (c.nested)
            frame_->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(first));
        // In every case the second handle must come back freed, and second.wav must never be
        // opened.
        EXPECT_TRUE(Finished(second));
        EXPECT_EQ(std::count(app_.opened.begin(), app_.opened.end(), "second.wav"), 0);
        // Only the nested case hands the first handle to the frame; in the other cases it was
        // never sent and is freed here.
        if (c.nested) {
            EXPECT_TRUE(Finished(first));
        } else {
            ::GlobalFree(first);
        }
    }
}

// Files dragged onto the program while one of its dialogs is up (the main window disabled under
// it): the drop used to go in, so a document changed behind the dialog and the dialog's OK then
// worked on what the drop had made: a gain set up for one track went onto the dropped file's
// track, and a file dropped on the main window closed the untouched new document a generator
// dialog was open for, whose OK then crashed the program. Neither the document's window nor the
// main window takes such a drop; the shell still gets each handle back, and once the dialog is
// closed the same drops go in.
TEST_F(MainFrameDropTest, FilesDroppedWhileADialogIsUpAreNotTaken)
{
    // A new empty document, whose length of 0 is what a drop taken by its view would change.
    CMDIChildWnd* child = FileNew();
    ASSERT_NE(child, nullptr);
    auto* document = dynamic_cast<CNyMultiTrackDoc*>(child->GetActiveDocument());
    CView* view = child->GetActiveView();
    ASSERT_TRUE(document && view);
    ASSERT_EQ(document->GetLength(), 0);
    const int documents = DocumentCount();
    HDROP onView = MakeDrop(Files({"onview.wav"}));
    HDROP onFrame = MakeDrop(Files({"onframe.wav"}));
    bool posted = false, frameDisabled = false;
    // The desktop posts a drop; the dialog's own message loop hands it to the window.
    settingstest::ModalScript script([&] {
        // Any active window other than the frame is taken as the settings sheet; until one is up,
        // the script does nothing and returns false to be run again.
        HWND sheet = ::GetActiveWindow();
        if (!sheet || sheet == frame_->m_hWnd)
            return false;
        // On the first pass the script notes whether the frame is disabled and posts one drop to
        // the view and one to the frame, which the sheet's own message loop then dispatches. On
        // the next pass it presses Cancel and returns true to finish.
        if (!posted) {
            frameDisabled = !frame_->IsWindowEnabled();
            view->PostMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(onView));
            frame_->PostMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(onFrame));
            posted = true;
            return false;
        }
        settingstest::Press(sheet, IDCANCEL);
        return true;
    });
    // The sheet runs modally inside this SendMessage, so the script above has done its work before
    // the call returns.
    frame_->SendMessage(WM_COMMAND, ID_SETTINGS, 0);
    ASSERT_TRUE(posted) << "the settings sheet did not open";
    EXPECT_TRUE(frameDisabled) << "the sheet holds the main window";
    EXPECT_TRUE(Finished(onView));
    EXPECT_TRUE(Finished(onFrame));
    EXPECT_EQ(document->GetLength(), 0) << "the document changed behind the dialog";
    EXPECT_TRUE(app_.opened.empty()) << app_.opened.front();
    EXPECT_EQ(DocumentCount(), documents);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();

    // The same drops sent once the sheet is closed go in: the one on the view adds the file's 441
    // samples to the empty document, and the one on the frame opens a new document.
    view->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(Files({"onview.wav"}))));
    EXPECT_EQ(document->GetLength(), 441);
    frame_->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(Files({"onframe.wav"}))));
    EXPECT_EQ(app_.opened, std::vector<std::string>{"onframe.wav"});
    EXPECT_EQ(DocumentCount(), documents + 1);
}

// A dropped name past the path limit was cut to the first 259 characters: where a file of the
// cut name lay beside it, that other file opened without a word.
TEST_F(MainFrameDropTest, ANameDroppedPastThePathLimitIsRefusedNotCutToAnotherFile)
{
    // The count of 'n's is chosen so that, with the three characters of ".wa" and the folder path
    // that File() puts in front, the whole path is MAX_PATH - 1, that is 259 characters, as the
    // next line asserts.
    const std::string cut = folder_.File(std::string(MAX_PATH - 1 - folder_.Path().size() - 3, 'n') + ".wa");
    ASSERT_EQ(cut.size(), size_t(MAX_PATH - 1));
    WriteWav16(cut, 1, 44100, std::vector<int16_t>(441, 1000));
    const int documents = DocumentCount();
    // The added "v" makes the dropped name 260 characters, one past the limit, while its first 259
    // characters name the real .wa file beside it.
    HDROP drop = MakeDrop({cut + "v"});
    frame_->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(drop));
    ASSERT_EQ(app_.opened.size(), 1u);
    // The open is asked for with the whole name ending in ".wav" and is refused with the too-long
    // text, instead of opening the shorter file.
    EXPECT_EQ(app_.opened[0], SplitFileName(cut) + "v") << "the whole name is asked for";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("The path name is too long."), std::string::npos) << boxes_[0];
    EXPECT_EQ(DocumentCount(), documents);
    EXPECT_TRUE(Finished(drop));
}

TEST_F(MainFrameDropTest, CloseAsksAboutEachModifiedDocumentAndCancelKeepsAllOpen)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(FileNew(), nullptr);
    POSITION pos = app_.GetFirstDocTemplatePosition();
    CDocTemplate* docs = app_.GetNextDocTemplate(pos);
    int index = 0;
    // Of the three new documents, the first and third are marked modified and the second is not.
    for (POSITION d = docs->GetFirstDocPosition(); d; ++index)
        docs->GetNextDoc(d)->SetModifiedFlag(index != 1);

    // answers_ answers the fixture's message boxes in order: No for the first modified document,
    // Cancel for the second. Two boxes show that the unmodified document is not asked about, and
    // Cancel keeps all three documents open and the frame alive.
    answers_ = {IDNO, IDCANCEL};
    frame_->SendMessage(WM_CLOSE);
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(DocumentCount(), 3);
    ASSERT_TRUE(::IsWindow(frame_->m_hWnd));

    boxes_.clear();
    // With No for both, the frame closes and takes every document with it.
    answers_ = {IDNO, IDNO};
    HWND wnd = frame_->m_hWnd;
    frame_->SendMessage(WM_CLOSE);
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_FALSE(::IsWindow(wnd));
    EXPECT_EQ(DocumentCount(), 0);
}

// The frame's own update handlers, asked through its routing, in states a test can set up.
TEST_F(MainFrameTest, CommandAvailabilityByState)
{
    // Each row is compared with what the update handler recorded through CRecordingCmdUI.
    struct Expect {
        UINT id;
        int enabled;
        int checked; // -1: the handler does not check
    };
    struct Case {
        const char* state;
        std::function<void()> setUp;
        std::vector<Expect> expects;
    };
    // The cases run in order on one frame, so each starts from the state the cases before it left:
    // the controller hidden by its command is the one shown in the case above, and the marker list
    // shown by its command is the one created hidden.
    const Case cases[] = {
        {"no panes",
         [] {},
         {{ID_VIEW_CONTROLLER, 1, 0},
          {ID_VIEW_MIXER, 1, 0},
          {ID_VIEW_FREQUENCY_ANALYSIS, 0, -1},
          {ID_AUTO_DEMO, 0, -1},
          {ID_SETTINGS, 1, -1},
          {ID_AUDIO_DEVICE_SETTINGS, 1, -1},
          {ID_EXTRACT_CD, 1, -1},
          {ID_BURN_CD_WINDOW, 0, -1},
          {ID_BURN_CD_FILES, 1, -1}, // the drive access module lies beside the tests
          {ID_VIEW_VOLUME_ENVELOPES, 0, -1},
          {ID_OPEN_MULTICHANNEL, -1, 0}}},
        {"controller shown",
         [this] { frame_->EnsurePane(PaneKind::Controller); },
         {{ID_VIEW_CONTROLLER, 1, 1}, {ID_VIEW_SELECTION_CONTROL, 1, 0}}},
        {"controller hidden by its command",
         [this] { frame_->SendMessage(WM_COMMAND, ID_VIEW_CONTROLLER); },
         {{ID_VIEW_CONTROLLER, 1, 0}}},
        {"marker list created hidden",
         [this] { frame_->EnsurePane(PaneKind::MarkerList); },
         {{ID_VIEW_MARKER_LIST, 1, 0}}},
        {"marker list shown by its command",
         [this] { frame_->SendMessage(WM_COMMAND, ID_VIEW_MARKER_LIST); },
         {{ID_VIEW_MARKER_LIST, 1, 1}}},
        {"recording", [this] { frame_->recording = TRUE; }, {{ID_SETTINGS, 0, -1}, {ID_AUDIO_DEVICE_SETTINGS, 0, -1}}},
        {"multichannel by default",
         [] { SetSettingInt(kSettingsSection, "DefaultDocumentType", 1); },
         {{ID_OPEN_MULTICHANNEL, -1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        c.setUp();
        for (const Expect& e : c.expects) {
            SCOPED_TRACE(e.id);
            // DoUpdate routes the update through the frame; its FALSE argument keeps the framework
            // from disabling an id that has no handler, so what is recorded comes from the
            // handlers.
            CRecordingCmdUI state(e.id);
            state.DoUpdate(frame_, FALSE);
            EXPECT_EQ(state.enabled, e.enabled);
            EXPECT_EQ(state.checked, e.checked);
        }
    }
}

TEST_F(MainFrameTest, DefaultDocumentTypeTwiceComesBack)
{
    // Each ID_OPEN_MULTICHANNEL flips DefaultDocumentType, so two sends read back 1 and then 0;
    // the -1 default would show a setting that was never written.
    for (int expected : {1, 0}) {
        frame_->SendMessage(WM_COMMAND, ID_OPEN_MULTICHANNEL);
        EXPECT_EQ(GetSettingInt(kSettingsSection, "DefaultDocumentType", -1), expected);
    }
}

TEST(MainFrameCommandState, BurnCdItemsAndTheirPopup)
{
    struct Case {
        const char* state;
        bool writer, document, idle;
        int64_t length;
        BOOL window, files;
        BurnCdState::Popup popup;
    };
    // Read by row: the window item needs a writer, a document, an idle state and a length above 0.
    // The files item needs a writer and no busy document, so an empty or absent document still
    // allows it. The popup goes grey with no writer or with a busy document.
    const Case cases[] = {
        {"no writer", false, true, true, 100, FALSE, FALSE, BurnCdState::kPopupGrey},
        {"no document", true, false, false, 0, FALSE, TRUE, BurnCdState::kPopupEnabled},
        {"busy document", true, true, false, 100, FALSE, FALSE, BurnCdState::kPopupGrey},
        {"empty document", true, true, true, 0, FALSE, TRUE, BurnCdState::kPopupEnabled},
        {"document", true, true, true, 100, TRUE, TRUE, BurnCdState::kPopupEnabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        BurnCdState window = BurnCdItemState(ID_BURN_CD_WINDOW, c.writer, c.document, c.idle, c.length);
        BurnCdState files = BurnCdItemState(ID_BURN_CD_FILES, c.writer, c.document, c.idle, c.length);
        EXPECT_EQ(window.enabled, c.window);
        EXPECT_EQ(files.enabled, c.files);
        EXPECT_EQ(window.popup, c.popup);
    }
    // Extraction is refused only when the first argument is true and the second false, and
    // settings are allowed only when both arguments are FALSE.
    EXPECT_TRUE(ExtractCdEnabled(false, false));
    EXPECT_TRUE(ExtractCdEnabled(true, true));
    EXPECT_FALSE(ExtractCdEnabled(true, false));
    EXPECT_TRUE(SettingsEnabled(FALSE, FALSE));
    EXPECT_FALSE(SettingsEnabled(TRUE, FALSE));
    EXPECT_FALSE(SettingsEnabled(FALSE, TRUE));
}

TEST(MainFrameCommandState, TransportItemsOfTheControlMenuByControllerState)
{
    struct Case {
        const char* state;
        TransportSnapshot snapshot;
        std::vector<ControlMenuItem> first;
    };
    // The five booleans of each snapshot follow the field order of TransportSnapshot; the case
    // names say what state each row stands for.
    const Case cases[] = {
        {"recording and paused",
         {true, true, true, false, false},
         {{ID_TRANSPORT_RECORD, IDS_TRANSPORT_START_RECORDING},
          {ID_TRANSPORT_PAUSE, IDS_TRANSPORT_STOP_RECORDING_SHIFT}}},
        {"recording", {true, true, false, false, false}, {{ID_TRANSPORT_RECORD, IDS_TRANSPORT_STOP_RECORDING}}},
        {"paused",
         {true, false, true, true, false},
         {{ID_TRANSPORT_PLAY, IDS_TRANSPORT_STOP_PLAYING}, {ID_TRANSPORT_PAUSE, IDS_TRANSPORT_RESUME}}},
        {"playing",
         {true, false, false, true, false},
         {{ID_TRANSPORT_PLAY, IDS_TRANSPORT_STOP_PLAYING}, {ID_TRANSPORT_PAUSE, IDS_TRANSPORT_PAUSE}}},
        {"idle with a start position",
         {true, false, false, false, true},
         {{ID_TRANSPORT_PLAY, IDS_TRANSPORT_PLAY},
          {ID_TRANSPORT_GO_TO_PLAY_START, IDS_GO_TO_PLAY_START},
          {ID_TRANSPORT_RECORD, IDS_TRANSPORT_RECORD}}},
        {"no controller",
         {false, true, true, true, false},
         {{ID_TRANSPORT_PLAY, IDS_TRANSPORT_PLAY}, {ID_TRANSPORT_RECORD, IDS_TRANSPORT_RECORD}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        std::vector<ControlMenuItem> items = ControlMenuItems(c.snapshot);
        // Eleven more items follow the leading transport items of each case: the first of them is
        // a separator, and the last is another separator before Recording Control.
        ASSERT_EQ(items.size(), c.first.size() + 11);
        for (size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(items[i].id, c.first[i].id);
            EXPECT_EQ(items[i].stringId, c.first[i].stringId);
        }
        EXPECT_EQ(items[c.first.size()].id, 0u) << "a separator follows the transport items";
        EXPECT_EQ(items.back().id, 0u) << "a separator before Recording Control";
    }
}

TEST(MainFrameCommandState, CdExtractionPercent)
{
    struct Case {
        WPARAM done;
        LPARAM total;
        UINT percent;
    };
    // The percent is the whole part of done * 100 / total, so 1 of 3 gives 33 and 2 of 3 gives 66.
    // The last two rows take done past 0x7FFFFFFF, where done * 100 does not fit in 32 bits, and
    // show there is no cap at 100: 0xFFFFFFFF over 0x7FFFFFFF gives 200.
    const Case cases[] = {
        {0, 7, 0}, {1, 3, 33}, {2, 3, 66}, {7, 7, 100}, {0x80000000u, 0x7FFFFFFF, 100}, {0xFFFFFFFFu, 0x7FFFFFFF, 200}};
    for (const Case& c : cases)
        EXPECT_EQ(CdExtractPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST(MainFrameCommandState, RecordingMixerProgramByRecordDevice)
{
    struct Case {
        const char* name;
        bool usb;
    };
    // A record device name counts as USB when it holds "usb" in any case; "US" alone and the empty
    // name do not.
    const Case names[] = {{"usb audio", true}, {"USB Mic", true}, {"Line In", false}, {"US", false}, {"", false}};
    for (const Case& c : names)
        EXPECT_EQ(IsUsbRecordDeviceName(c.name), c.usb) << c.name;
    // Device indexes -1 and 3 both choose sndvol32.exe with "/r", while index 0 chooses the "-R"
    // parameters.
    EXPECT_STREQ(ChooseRecordingMixer(-1).file, "sndvol32.exe");
    EXPECT_STREQ(ChooseRecordingMixer(-1).parameters, "/r");
    EXPECT_STREQ(ChooseRecordingMixer(3).file, "sndvol32.exe");
    EXPECT_STREQ(ChooseRecordingMixer(0).parameters, "-R");
}

// One pass through the menus the user sees: each popup opened as the user would open it.
TEST_F(MainFrameTest, TheRealMenusOpenWithTheirItemsAvailableAsTheStateAllows)
{
    HMENU bar = ::GetMenu(frame_->m_hWnd);
    ASSERT_NE(bar, nullptr);
    const int popups = ::GetMenuItemCount(bar);
    // Each popup, then the popups inside it, as the user would open them.
    std::function<void(HMENU)> open = [&](HMENU menu) {
        // Each popup gets WM_INITMENUPOPUP with its own position before the popups inside it, as a
        // user opening them in turn would cause, so every item's update handler has run before any
        // state is read.
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
            if (HMENU sub = ::GetSubMenu(menu, i)) {
                frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), i);
                open(sub);
            }
    };
    open(bar);
    struct Expect {
        UINT id;
        bool grey;
    };
    const Expect expects[] = {
        {ID_FILE_NEW, false},           {ID_APP_EXIT, false},
        {ID_VIEW_CONTROLLER, false},    {ID_VIEW_MIXER, false},
        {ID_VIEW_MARKER_LIST, false},   {ID_VIEW_SELECTION_CONTROL, false},
        {ID_VIEW_VIDEO_PREVIEW, false}, {ID_VIEW_EFFECT_LAUNCHER, false},
        {ID_SETTINGS, false},           {ID_AUDIO_DEVICE_SETTINGS, false},
        {ID_EXTRACT_CD, false},         {ID_BURN_CD_WINDOW, true},
        {ID_BURN_CD_FILES, false},      {ID_RECORDING_CONTROL, false},
        {ID_HELP_CONTENTS, false},      {ID_HELP_ONLINE, false},
    };
    for (const Expect& e : expects) {
        // GetMenuState by command also searches the popups inside the bar, and it returns -1 for
        // an id found nowhere.
        UINT state = ::GetMenuState(bar, e.id, MF_BYCOMMAND);
        ASSERT_NE(state, static_cast<UINT>(-1)) << "no item " << e.id;
        EXPECT_EQ((state & MF_GRAYED) != 0, e.grey) << e.id;
    }
    // With the drive access module beside the tests the "&Burn CD" entry is available.
    HMENU tools = nullptr;
    // The Tools popup is found by its text, and Burn CD by its text inside Tools, not by a fixed
    // position.
    for (int i = 0; i < popups && !tools; ++i)
        if (ItemText(bar, i) == "&Tools")
            tools = ::GetSubMenu(bar, i);
    ASSERT_NE(tools, nullptr);
    for (int i = 0; i < ::GetMenuItemCount(tools); ++i)
        if (ItemText(tools, i) == "&Burn CD") {
            EXPECT_FALSE(::GetMenuState(tools, i, MF_BYPOSITION) & MF_GRAYED);
        }
    // With no document open the "&Control" menu holds only Recording Control.
    HMENU control = ::GetSubMenu(bar, popups - 2);
    // The Control popup is taken as the second-last popup in the bar, and this assertion on its
    // text checks that.
    ASSERT_EQ(ItemText(bar, popups - 2), "&Control");
    EXPECT_EQ(::GetMenuItemCount(control), 1);
}

TEST_F(MainFrameTest, TheControlMenuOfADocumentFollowsTheController)
{
    ASSERT_NE(FileNew(), nullptr);
    // A fresh copy of the menu resource, not the frame's bar, so the items the handler puts in are
    // the only change to it.
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    HMENU control = nullptr;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
        if (ItemText(menu, i) == "&Control")
            control = ::GetSubMenu(menu, i);
    ASSERT_NE(control, nullptr);
    struct Case {
        BOOL recording, paused, playing;
        std::vector<std::string> first;
    };
    const Case cases[] = {
        {FALSE, FALSE, FALSE, {"&Play\bSpace", "&Record\bCtrl+Space"}},
        {TRUE, TRUE, FALSE, {"&Start Recording\bCtrl+Space", "S&top Recording\bShift+Space"}},
        {FALSE, FALSE, TRUE, {"S&top Playing\bSpace", "Pau&se\bShift+Space"}},
    };
    for (const Case& c : cases) {
        frame_->recording = c.recording;
        frame_->paused = c.paused;
        frame_->playing = c.playing;
        // The handler rebuilds the popup from the flags: the two leading transport items, the
        // eleven that follow them and Recording Control make 14 items, with Recording Control last
        // at position 13.
        frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(control), 3);
        SCOPED_TRACE(c.first[0]);
        ASSERT_EQ(::GetMenuItemCount(control), 14);
        EXPECT_EQ(ItemText(control, 0), c.first[0]);
        EXPECT_EQ(ItemText(control, 1), c.first[1]);
        EXPECT_EQ(ItemText(control, 13), "Recording &Control...");
        // Position 3 is the first item after the two transport items and their separator.
        EXPECT_EQ(::GetMenuItemID(control, 3), static_cast<UINT>(ID_GO_TO_PREVIOUS_MARKER));
    }
    ::DestroyMenu(menu);
}

// This platform may have no recording mixer program: the failure shows its text and nothing else.
TEST_F(MainFrameTest, RecordingControlWithoutTheProgramShowsItsErrorText)
{
    // With no mixer program to start, the command shows exactly one box, which holds the resource
    // text of KV_E_RECORDING_MIXER.
    frame_->SendMessage(WM_COMMAND, ID_RECORDING_CONTROL);
    ErrorText text(GetResourceModule());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], text.GetText(static_cast<HRESULT>(KV_E_RECORDING_MIXER)));
}

TEST_F(MainFrameTest, AnotherOwnerEmptyingTheClipboardReleasesThePendingCopies)
{
    ASSERT_NE(FileNew(), nullptr);
    auto* doc = dynamic_cast<CNyMultiTrackDoc*>(frame_->MDIGetActive()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    doc->SetSelectionRange(0, 100, TRUE);
    doc->SetTrackSelected(0, TRUE);
    // The copy makes the frame the clipboard owner and leaves one pending copy for the private
    // format.
    CopyCommand copy(doc);
    ASSERT_EQ(copy.Do(), S_OK);
    ASSERT_EQ(PendingCopyCount(), 1u);
    ASSERT_EQ(::GetClipboardOwner(), frame_->m_hWnd);

    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // Emptying the clipboard from another window sends WM_DESTROYCLIPBOARD to the frame as the old
    // owner, and the frame drops its pending copies when it gets it.
    ASSERT_TRUE(::OpenClipboard(other.m_hWnd));
    ::EmptyClipboard();
    ::CloseClipboard();
    EXPECT_EQ(PendingCopyCount(), 0u);
    other.DestroyWindow();
}

TEST_F(MainFrameTest, APrivateCopyLeftOnTheClipboardIsGoneWhenTheFrameStarts)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    ASSERT_TRUE(::OpenClipboard(owner.m_hWnd));
    ::EmptyClipboard();
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
    // Once SetClipboardData succeeds, the clipboard owns the 8-byte block, so the test neither
    // frees it nor keeps it.
    ASSERT_NE(::SetClipboardData(GetCopyClipboardFormat(), block), nullptr);
    ::CloseClipboard();
    ASSERT_TRUE(::IsClipboardFormatAvailable(GetCopyClipboardFormat()));

    // A second frame is made after the block is in place, and loading it must take the leftover
    // private copy off the clipboard. Its DestroyWindow below also frees the object, since an MFC
    // frame deletes itself when its window is destroyed.
    auto* second = new StandInMainFrame;
    ASSERT_TRUE(second->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    EXPECT_FALSE(::IsClipboardFormatAvailable(GetCopyClipboardFormat()));
    second->DestroyWindow();
    owner.DestroyWindow();
}

TEST_F(MainFrameTest, TheIdleTimerRunsExactlyWhileTheProgramIsActive)
{
    // The activations alternate, so the timer is seen to start twice and to stop twice.
    for (BOOL active : {FALSE, TRUE, FALSE, TRUE}) {
        frame_->SendMessage(WM_ACTIVATEAPP, active, 0);
        EXPECT_EQ(frame_->IsIdleTimerRunning(), active);
        EXPECT_EQ(frame_->IsApplicationActive(), active);
    }
    // A restart while the program is active starts the timer; a restart after deactivation leaves
    // it stopped.
    frame_->RestartIdleTimer();
    EXPECT_TRUE(frame_->IsIdleTimerRunning());
    frame_->SendMessage(WM_ACTIVATEAPP, FALSE, 0);
    frame_->RestartIdleTimer();
    EXPECT_FALSE(frame_->IsIdleTimerRunning()) << "a stopped timer stays stopped";
    EXPECT_TRUE(boxes_.empty());
}

namespace {
// An in-place edit host that reports its edit window only while open is set, and that counts the
// calls that end the edit.
class CountingEditHost : public IInPlaceEditHost {
public:
    CWnd* GetInPlaceEdit() override { return open ? &edit : nullptr; }
    void EndInPlaceEdit() override
    {
        ++ended;
        open = false;
    }
    void RestartInPlaceEdit() override {}
    CWnd edit;
    bool open = false;
    int ended = 0;
};
} // namespace

TEST_F(MainFrameTest, AClickOnTheMainFramesBorderEndsAnOpenInPlaceEdit)
{
    CountingEditHost host;
    // The frame asks this host while the test runs; the last line puts the application back before
    // host goes out of scope.
    SetInPlaceEditHost(&host);
    for (bool open : {false, true}) {
        host.open = open;
        host.ended = 0;
        // A click on the frame's non-client area ends nothing while the edit is closed, and ends
        // an open edit exactly once.
        frame_->SendMessage(WM_NCLBUTTONDOWN, HTNOWHERE, 0);
        EXPECT_EQ(host.ended, open ? 1 : 0);
    }
    SetInPlaceEditHost(&app_);
}

TEST_F(MainFrameTest, PanesBoundToAViewAreDisabledWithIt)
{
    CMDIChildWnd* child = FileNew();
    ASSERT_NE(child, nullptr);
    CView* view = child->GetActiveView();
    // The view the panes are bound to; a request that names another view, null here, is ignored.
    frame_->boundView = view;
    for (PaneKind kind : {PaneKind::Controller, PaneKind::Mixer, PaneKind::Selection, PaneKind::MarkerList})
        ASSERT_NE(frame_->EnsurePane(kind), nullptr);
    auto enabled = [this](PaneKind kind) { return frame_->HeldPane(kind)->IsWindowEnabled() != FALSE; };

    // The controller request covers the controller and mixer panes, and the selection request
    // covers the selection and marker list panes; TRUE disables them and FALSE enables them again.
    frame_->EnableControllerPanesForView(view, TRUE);
    EXPECT_FALSE(enabled(PaneKind::Controller));
    EXPECT_FALSE(enabled(PaneKind::Mixer));
    EXPECT_TRUE(enabled(PaneKind::Selection));
    frame_->EnableSelectionPanesForView(view, TRUE);
    EXPECT_FALSE(enabled(PaneKind::Selection));
    EXPECT_FALSE(enabled(PaneKind::MarkerList));
    // Another view's request leaves them alone.
    frame_->EnableControllerPanesForView(nullptr, FALSE);
    EXPECT_FALSE(enabled(PaneKind::Controller));
    frame_->EnableControllerPanesForView(view, FALSE);
    frame_->EnableSelectionPanesForView(view, FALSE);
    for (PaneKind kind : {PaneKind::Controller, PaneKind::Mixer, PaneKind::Selection, PaneKind::MarkerList})
        EXPECT_TRUE(enabled(kind));
}

TEST_F(MainFrameTest, ARefreshedMenuBarIsEveryChildsMenu)
{
    ASSERT_NE(FileNew(), nullptr);
    ASSERT_NE(FileNew(), nullptr);
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    // RefreshMenuBar puts the menu on the frame and makes it the shared menu of each MDI child.
    frame_->RefreshMenuBar(menu);
    EXPECT_EQ(::GetMenu(frame_->m_hWnd), menu);
    int children = 0;
    // Only windows that have a permanent MFC object which is an MDI child are checked; the two
    // documents made above give two.
    for (HWND wnd = ::GetWindow(frame_->m_hWndMDIClient, GW_CHILD); wnd; wnd = ::GetWindow(wnd, GW_HWNDNEXT))
        if (auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(wnd))) {
            EXPECT_EQ(child->m_hMenuShared, menu);
            ++children;
        }
    EXPECT_EQ(children, 2);
}
