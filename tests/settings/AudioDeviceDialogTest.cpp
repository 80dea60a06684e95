// The audio device settings dialog, opened as the user sees it (modeless, and once modal), its
// controls set through window messages, OK pressed and the settings read back.
#include "AudioDeviceDialog.h"
#include "AudioDeviceIds.h"
#include "SettingsCommands.h"
#include "Settings.h"
#include "SettingsTestKit.h"
#include "SettingsTestRoot.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Device lists served from three vectors the tests fill in. PlaybackNames gives the waveOut names
// for kind 0 and the DirectSound names for every other kind. Each call returns its own copy of the
// vector.
struct TableDevices : AudioDeviceLists {
    std::vector<std::string> waveOut, directSound, waveIn;
    std::vector<std::string> PlaybackNames(LONG kind) const override { return kind == 0 ? waveOut : directSound; }
    std::vector<std::string> RecordingNames() const override { return waveIn; }
};

using settingstest::ComboItems;
using settingstest::Text;

std::string SettingText(const char* entry, const char* missing = "<none>")
{
    std::string text;
    GetSettingString(kSettingsSection, entry, missing, &text);
    return text;
}

// Reads one number. -12345 is the sentinel the tests compare with to prove an entry was never
// written; it lies outside every range the dialog accepts.
int Setting(const char* entry)
{
    return GetSettingInt(kSettingsSection, entry, -12345);
}

// IsWindowVisible is also false when any ancestor is hidden, which is why Open shows the dialog
// before anything is checked. A control that does not exist gives a null handle and so counts as
// hidden.
bool Visible(HWND panel, int id)
{
    return ::IsWindowVisible(::GetDlgItem(panel, id)) != FALSE;
}

class AudioDeviceDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every message box the dialog raises is recorded and answered with OK instead of being
        // shown. Validation failures then never block a test, and their texts can be compared.
        AfxSetMessageBoxHook([this](const char* text, const char*, UINT) {
            messages.push_back(text);
            return IDOK;
        });
        // There are two waveOut names but only one DirectSound name, so the mode-switch test can
        // tell the lists apart by the combo's items.
        devices.waveOut = {"Speakers (Card A)", "Line Out (Card B)"};
        devices.directSound = {"Speakers (Card A)"};
        devices.waveIn = {"Microphone (Card A)", "Monitor of Null Output"};
    }
    void TearDown() override
    {
        AfxSetMessageBoxHook(nullptr);
        // A dialog closed by an accepted OK already has a null m_hWnd, so only one that is still
        // open is destroyed here.
        if (dialog && dialog->m_hWnd)
            dialog->DestroyWindow();
        dialog.reset();
    }

    // Opens and shows the dialog modeless; the panel's window.
    HWND Open()
    {
        // Replacing the pointer deletes any earlier dialog object. Loops destroy its window first,
        // and a case that ended with an accepted OK has no window left.
        dialog = std::make_unique<AudioDeviceDialog>(nullptr, devices);
        EXPECT_TRUE(dialog->Create(IDD_AUDIO_DEVICE));
        // Shown so that the visibility checks and the focus check see the controls as a user
        // would.
        dialog->ShowWindow(SW_SHOW);
        EXPECT_NE(dialog->WavePanel(), nullptr);
        // Returns null instead of dereferencing a missing panel; the EXPECT above has already
        // recorded that failure.
        return dialog->WavePanel() ? dialog->WavePanel()->m_hWnd : nullptr;
    }
    // Writes straight into the settings held by the active SettingsTestRoot. The dialog reads them
    // when Open creates it, so Store must be called first.
    void Store(const std::map<std::string, int>& numbers, const std::map<std::string, std::string>& texts = {})
    {
        for (const auto& n : numbers)
            SetSettingInt(kSettingsSection, n.first.c_str(), n.second);
        for (const auto& t : texts)
            SetSettingString(kSettingsSection, t.first.c_str(), t.second.c_str());
    }
    // BM_CLICK makes the control act as on a real click, so a radio button's notification reaches
    // the panel just as the user's would.
    void Click(HWND panel, int id) { ::SendMessageA(::GetDlgItem(panel, id), BM_CLICK, 0, 0); }
    // OK as the button sends it; true when the dialog closed.
    bool PressOK()
    {
        // Sends the same WM_COMMAND the OK button would. A refused OK leaves the window and m_hWnd
        // as they were. An accepted one destroys the window, after which MFC leaves m_hWnd null.
        HWND hwnd = dialog->m_hWnd;
        ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)::GetDlgItem(hwnd, IDOK));
        return dialog->m_hWnd == nullptr;
    }

    // The test's own settings; a SettingsTestRoot made inside a loop empties them for one case.
    SettingsTestRoot root;
    TableDevices devices;
    std::unique_ptr<AudioDeviceDialog> dialog;
    std::vector<std::string> messages;
};

} // namespace

TEST_F(AudioDeviceDialogTest, OpensWithTheAsioSwitchGoneAndThePanelInItsPlace)
{
    HWND panel = Open();
    HWND hwnd = dialog->m_hWnd;
    EXPECT_FALSE(Visible(hwnd, IDC_USE_ASIO));
    EXPECT_TRUE(::IsWindowVisible(panel));
    RECT check{}, panelRect{}, ok{};
    ::GetWindowRect(::GetDlgItem(hwnd, IDC_USE_ASIO), &check);
    ::GetWindowRect(panel, &panelRect);
    ::GetWindowRect(::GetDlgItem(hwnd, IDOK), &ok);
    EXPECT_EQ(panelRect.top, check.top); // moved up into the switch's place
    EXPECT_GT(ok.top, panelRect.bottom);
    // The client rectangle is turned into screen coordinates, the same ones GetWindowRect gives,
    // so the buttons' bottom edge can be compared with it. The difference must be positive, which
    // leaves a margin below the buttons.
    RECT client{};
    ::GetClientRect(hwnd, &client);
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_LE(ok.bottom, client.bottom); // the dialog shrank no further than its buttons
    EXPECT_GT(client.bottom - ok.bottom, 0);
    // The extensible-format rows are hidden; the recording group sits right under playback.
    for (int id : {IDC_PLAYBACK_EXTENSIBLE, IDC_RECORDING_EXTENSIBLE, IDC_PLAYBACK_BITS, IDC_RECORDING_BITS,
                   IDC_PLAYBACK_BITS_LABEL, IDC_RECORDING_BITS_LABEL})
        EXPECT_FALSE(Visible(panel, id)) << id;
    // The bits combo is filled even though it is hidden, and with the single entry "16 bit".
    EXPECT_EQ(ComboItems(::GetDlgItem(panel, IDC_PLAYBACK_BITS)), std::vector<std::string>{"16 bit"});
    RECT playback{}, recording{}, count{};
    ::GetWindowRect(::GetDlgItem(panel, IDC_PLAYBACK_GROUP), &playback);
    ::GetWindowRect(::GetDlgItem(panel, IDC_RECORDING_GROUP), &recording);
    ::GetWindowRect(::GetDlgItem(panel, IDC_BUFFER_COUNT), &count);
    // The buffer-count box's height serves as the yardstick of one row. Each gap checked here must
    // be smaller than one row, so no hidden row leaves its band behind.
    EXPECT_LT(playback.bottom - count.bottom, count.bottom - count.top);
    EXPECT_LT(recording.top - playback.bottom, count.bottom - count.top);
    // The buttons close up under the recording group: no empty band where the rows were.
    EXPECT_GT(ok.top, recording.bottom);
    EXPECT_LT(ok.top - recording.bottom, count.bottom - count.top);
    // Focus starts on the waveOut radio button, even though that button lives in the panel and not
    // in the dialog itself.
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(panel, IDC_WAVEOUT_MODE));
}

TEST_F(AudioDeviceDialogTest, StoredValuesAreShownInSecondsForTheStoredMode)
{
    // Each case gives the entries stored before opening, the mode radio that must be checked, and
    // the texts expected in the buffer, count, recording buffer and offset boxes. A null count
    // means the count box must be hidden.
    const struct {
        std::map<std::string, int> stored;
        int radio;
        const char *buffer, *range, *count, *recordingBuffer, *offset;
    } cases[] = {
        {{}, IDC_WAVEOUT_MODE, "0.2", "Sec (0.1 to 0.5)", "5", "2", "0"},
        {{{"WaveOutBufferLength", 250}, {"WaveOutBufferCount", 8}, {"WaveInBufferCount", 25}, {"WaveInOffset", 120}},
         IDC_WAVEOUT_MODE,
         "0.2",
         "Sec (0.1 to 0.5)",
         "8",
         "2.5",
         "120"},
        {{{"DirectSoundUse", 1}, {"DirectSoundBufferLength", 1299}, {"WaveInBufferCount", 5}},
         IDC_DIRECTSOUND_MODE,
         "1.2",
         "Sec (0.1 to 2.0)",
         nullptr,
         "0.5",
         "0"},
    };
    // Lengths are stored in milliseconds and recording buffers in tenths of a second. Both are
    // shown as seconds with one decimal, the rest cut off: 250 gives "0.2", 1299 gives "1.2", and
    // a recording count of 25 gives "2.5". With nothing stored, the defaults show as 0.2, 5, 2 and
    // 0.
    for (const auto& c : cases) {
        // A root made per case starts each run with empty settings, so no case's entries reach the
        // next.
        SettingsTestRoot caseRoot;
        Store(c.stored);
        HWND panel = Open();
        EXPECT_EQ(::IsDlgButtonChecked(panel, c.radio), BST_CHECKED) << c.buffer;
        EXPECT_EQ(Text(panel, IDC_PLAYBACK_BUFFER), c.buffer);
        EXPECT_EQ(Text(panel, IDC_PLAYBACK_BUFFER_RANGE), c.range);
        // In DirectSound mode the count box is hidden, yet its range text still reads "(3-20)" in
        // every case.
        EXPECT_EQ(Visible(panel, IDC_BUFFER_COUNT), c.count != nullptr) << c.buffer;
        if (c.count) {
            EXPECT_EQ(Text(panel, IDC_BUFFER_COUNT), c.count);
        }
        EXPECT_EQ(Text(panel, IDC_BUFFER_COUNT_RANGE), "(3-20)");
        EXPECT_EQ(Text(panel, IDC_RECORDING_BUFFER), c.recordingBuffer);
        EXPECT_EQ(Text(panel, IDC_RECORDING_BUFFER_RANGE), "Sec (0.5 to 5.0)");
        EXPECT_EQ(Text(panel, IDC_RECORDING_OFFSET), c.offset);
        // The window is destroyed before the next Open replaces the object, since no OK closes it
        // here.
        dialog->DestroyWindow();
    }
}

TEST_F(AudioDeviceDialogTest, TypedSecondsAreStoredInTheirUnitsOnOK)
{
    // Each case gives the mode and the texts typed into the four boxes; the count is left alone
    // when null. It also gives the numbers OK must store: the playback length in milliseconds and
    // the recording buffer in tenths.
    const struct {
        bool directSound;
        const char *buffer, *count, *recordingBuffer, *offset;
        int storedBuffer, storedRecording;
    } cases[] = {
        {false, "0.35", "3", "2.5", "0", 350, 25},      {false, "0.1", "20", "0.5", "1000", 100, 5},
        {false, " 0.5 ", "7", "4.99", "15", 500, 50}, // tenths of a second, to the nearest
        {true, "1.001", nullptr, "2.3", "0", 1001, 23}, {true, "2", nullptr, "5", "0", 2000, 50},
        {true, "1.003", nullptr, "0.7", "0", 1003, 7}, // both a hair below in binary
        {false, "0.3", "4", "4.36", "0", 300, 44},
    };
    // Worked numbers: "0.35" stores 350 and "2.5" stores 25. "4.99" gives 50 and "4.36" gives 44,
    // so tenths are rounded to the nearest. "1.003" gives 1003, so milliseconds are rounded rather
    // than cut off. Surrounding spaces, as in " 0.5 ", are accepted.
    for (const auto& c : cases) {
        SettingsTestRoot caseRoot;
        // The bool mode converts to 0 or 1 in the map. Both format flags are set to 1 so their
        // values can be followed through OK.
        Store({{"DirectSoundUse", c.directSound}, {"WaveOutEnableExTensible", 1}, {"WaveInUseExTensible", 1}});
        HWND panel = Open();
        ::SetDlgItemTextA(panel, IDC_PLAYBACK_BUFFER, c.buffer);
        if (c.count)
            ::SetDlgItemTextA(panel, IDC_BUFFER_COUNT, c.count);
        ::SetDlgItemTextA(panel, IDC_RECORDING_BUFFER, c.recordingBuffer);
        ::SetDlgItemTextA(panel, IDC_RECORDING_OFFSET, c.offset);
        // ASSERT stops the case when the dialog stays open. The stream adds the last box's text,
        // which names the rule the refused field broke.
        ASSERT_TRUE(PressOK()) << c.buffer << (messages.empty() ? "" : messages.back());
        EXPECT_EQ(Setting("DirectSoundUse"), c.directSound ? 1 : 0);
        EXPECT_EQ(Setting(c.directSound ? "DirectSoundBufferLength" : "WaveOutBufferLength"), c.storedBuffer);
        // The inactive mode's length is written too, from the default it was read with: 200 for
        // waveOut and 500 for DirectSound.
        EXPECT_EQ(Setting(c.directSound ? "WaveOutBufferLength" : "DirectSoundBufferLength"),
                  c.directSound ? 200 : 500);
        // When no count is typed, the default count 5 is stored.
        EXPECT_EQ(Setting("WaveOutBufferCount"), c.count ? atoi(c.count) : 5);
        EXPECT_EQ(Setting("WaveInBufferCount"), c.storedRecording) << c.recordingBuffer;
        EXPECT_EQ(Setting("WaveInOffset"), atoi(c.offset));
        // The hidden format flags go back as they were read.
        EXPECT_EQ(Setting("WaveOutEnableExTensible"), 1);
        // This entry is never stored in the test, so OK writes back the default it read, 0.
        EXPECT_EQ(Setting("DirectSoundEnableExTensible"), 0);
        EXPECT_EQ(Setting("WaveInUseExTensible"), 1);
    }
    // No box was raised in any of the cases.
    EXPECT_TRUE(messages.empty());
}

TEST_F(AudioDeviceDialogTest, OutOfRangeValuesKeepTheDialogOpenAndWriteNothing)
{
    // Each case gives the mode, the control that receives a bad text, and the exact box text
    // expected.
    const struct {
        bool directSound;
        int id;
        const char *text, *message;
    } cases[] = {
        {false, IDC_PLAYBACK_BUFFER, "0.7", "Please enter a number between 0.1 and 0.5."},
        {false, IDC_PLAYBACK_BUFFER, "0.09", "Please enter a number between 0.1 and 0.5."},
        {true, IDC_PLAYBACK_BUFFER, "2.01", "Please enter a number between 0.1 and 2."},
        {false, IDC_PLAYBACK_BUFFER, "fast", "Please enter a number."},
        {false, IDC_BUFFER_COUNT, "2", "Please enter an integer between 3 and 20."},
        {false, IDC_BUFFER_COUNT, "21", "Please enter an integer between 3 and 20."},
        {false, IDC_RECORDING_BUFFER, "0.4", "Please enter a number between 0.5 and 5."},
        {true, IDC_RECORDING_BUFFER, "5.1", "Please enter a number between 0.5 and 5."},
        {false, IDC_RECORDING_OFFSET, "1001", "Please enter an integer between 0 and 1000."},
    };
    // Ranges covered: playback 0.1 to 0.5 s for waveOut and 0.1 to 2 s for DirectSound, counts 3
    // to 20, recording 0.5 to 5 s, and offset 0 to 1000. A text that is not a number gets its own
    // message.
    for (const auto& c : cases) {
        SettingsTestRoot caseRoot;
        if (c.directSound)
            Store({{"DirectSoundUse", 1}});
        HWND panel = Open();
        ::SetDlgItemTextA(panel, c.id, c.text);
        // Cleared after Open, so only the box raised by this OK is counted.
        messages.clear();
        EXPECT_FALSE(PressOK()) << c.text;
        ASSERT_EQ(messages.size(), 1u) << c.text;
        EXPECT_EQ(messages[0], c.message);
        // The refused text stays in its box, and focus moves to that control so the user can
        // correct it in place.
        EXPECT_EQ(Text(panel, c.id), c.text);
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(panel, c.id));
        // None of these entries is written, including those of fields other than the refused one,
        // so OK writes nothing when any field is refused.
        for (const char* entry : {"WaveOutBufferLength", "WaveInDevice", "WaveInOffset"})
            EXPECT_EQ(Setting(entry), -12345) << entry;
        dialog->DestroyWindow();
    }
}

// A stored name is found without regard to case: "line out (card b)" shows item 2. It is also
// found by prefix: "Line Out" shows and stores "Line Out (Card B)". An unknown name falls back to
// item 0 and is stored as empty, and with no devices the combo is disabled. Choosing item 0 stores
// empty text whatever was stored before.
TEST_F(AudioDeviceDialogTest, DeviceListsFindTheStoredNameExactlyThenByPrefixAndStoreTheChoice)
{
    // Each case: devices listed, the stored name, the item shown, and what OK stores (after
    // choosing item `choose` when it is not -1).
    const struct {
        std::vector<std::string> names;
        const char* stored;
        // Index of the selected combo item; 0 is the fixed entry placed before the devices.
        int shown;
        // False only in the cases whose list has no devices.
        bool enabled;
        int choose;
        const char* storedBack;
    } cases[] = {
        {{}, "", 0, false, -1, ""},
        {{}, "Speakers (Card A)", 0, false, -1, ""},                       // gone: the mapper
        {{"Speakers (Card A)", "Line Out (Card B)"}, "", 0, true, -1, ""}, // empty: the mapper, not item 1
        {{"Speakers (Card A)", "Line Out (Card B)"}, "Line Out", 2, true, -1, "Line Out (Card B)"},
        {{"Speakers (Card A)", "Line Out (Card B)"}, "line out (card b)", 2, true, -1, "Line Out (Card B)"},
        {{"Speakers (Card A)", "Line Out (Card B)"}, "Headphones", 0, true, -1, ""},
        {{"Speakers (Card A)", "Line Out (Card B)"}, "Line Out (Card B)", 2, true, 0, ""},
        {{"Speakers (Card A)", "Line Out (Card B)"}, "", 0, true, 1, "Speakers (Card A)"},
        // The very name before a longer one it begins.
        {{"Line Out 2 (USB)", "Line Out"}, "Line Out", 2, true, -1, "Line Out"},
    };
    // The same cases run against the waveOut and DirectSound playback lists and the recording
    // list. DirectSoundUse is stored for the second list, since the playback combo holds the
    // DirectSound names only in that mode.
    const struct {
        const char* modeKey;
        int kind;
        int combo;
        const char* key;
        const char* first;
    } lists[] = {
        {nullptr, 0, IDC_PLAYBACK_DEVICE, "WaveOutDevice", "Wave Mapper"},
        {"DirectSoundUse", 1, IDC_PLAYBACK_DEVICE, "DirectSoundDevice", "Primary Sound Driver"},
        {nullptr, 2, IDC_RECORDING_DEVICE, "WaveInDevice", "Wave Mapper"},
    };
    for (const auto& list : lists) {
        for (const auto& c : cases) {
            SettingsTestRoot caseRoot;
            // Only the list under test gets names. The others are emptied so the combo cannot show
            // a name from them.
            devices.waveOut = list.kind == 0 ? c.names : std::vector<std::string>{};
            devices.directSound = list.kind == 1 ? c.names : std::vector<std::string>{};
            devices.waveIn = list.kind == 2 ? c.names : std::vector<std::string>{};
            Store(list.modeKey ? std::map<std::string, int>{{list.modeKey, 1}} : std::map<std::string, int>{},
                  {{list.key, c.stored}});
            HWND panel = Open();
            HWND combo = ::GetDlgItem(panel, list.combo);
            // Expected items: the fixed first entry, followed by the device names in their given
            // order.
            std::vector<std::string> items{list.first};
            items.insert(items.end(), c.names.begin(), c.names.end());
            std::string label = std::string(list.key) + " '" + c.stored + "'";
            EXPECT_EQ(ComboItems(combo), items) << label;
            EXPECT_EQ(::SendMessageA(combo, CB_GETCURSEL, 0, 0), c.shown) << label;
            EXPECT_EQ(::IsWindowEnabled(combo) != FALSE, c.enabled) << label;
            // CB_SETCURSEL sends no selection-change notification, so the stored result shows the
            // choice is read from the combo itself at OK.
            if (c.choose >= 0)
                ::SendMessageA(combo, CB_SETCURSEL, (WPARAM)c.choose, 0);
            ASSERT_TRUE(PressOK()) << label;
            EXPECT_EQ(SettingText(list.key), c.storedBack) << label;
        }
    }
}

TEST_F(AudioDeviceDialogTest, ModeSwitchTakesTheValuesOfTheModeItLeaves)
{
    // Opened with nothing stored, so waveOut mode and its defaults are in place.
    HWND panel = Open();
    // 0.7 s is too long for waveOut: the switch is refused and waveOut stays checked.
    ::SetDlgItemTextA(panel, IDC_PLAYBACK_BUFFER, "0.7");
    Click(panel, IDC_DIRECTSOUND_MODE);
    ASSERT_EQ(messages, std::vector<std::string>{"Please enter a number between 0.1 and 0.5."});
    EXPECT_EQ(::IsDlgButtonChecked(panel, IDC_WAVEOUT_MODE), BST_CHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(panel, IDC_DIRECTSOUND_MODE), BST_UNCHECKED);
    // The panel's own mode follows the radio buttons, so a refused switch also leaves it at
    // waveOut.
    EXPECT_EQ(dialog->WavePanel()->CurrentMode(), WaveDeviceSettingsPanel::kWaveOut);

    ::SetDlgItemTextA(panel, IDC_PLAYBACK_BUFFER, "0.3");
    ::SendDlgItemMessageA(panel, IDC_PLAYBACK_DEVICE, CB_SETCURSEL, 2, 0);
    // The switch is accepted now that 0.3 s is in range. Item 2, "Line Out (Card B)", was chosen
    // just before so its return can be checked later.
    Click(panel, IDC_DIRECTSOUND_MODE);
    EXPECT_EQ(dialog->WavePanel()->CurrentMode(), WaveDeviceSettingsPanel::kDirectSound);
    EXPECT_EQ(ComboItems(::GetDlgItem(panel, IDC_PLAYBACK_DEVICE)),
              (std::vector<std::string>{"Primary Sound Driver", "Speakers (Card A)"}));
    // The box shows DirectSound's default, 0.5 s, not the waveOut text it replaced.
    EXPECT_EQ(Text(panel, IDC_PLAYBACK_BUFFER), "0.5");
    EXPECT_EQ(Text(panel, IDC_PLAYBACK_BUFFER_RANGE), "Sec (0.1 to 2.0)");
    for (int id : {IDC_BUFFER_COUNT_LABEL, IDC_BUFFER_COUNT, IDC_BUFFER_COUNT_RANGE})
        EXPECT_FALSE(Visible(panel, id));
    ::SetDlgItemTextA(panel, IDC_PLAYBACK_BUFFER, "1.5");

    // Back to waveOut: its values were kept; forward again, DirectSound's too.
    Click(panel, IDC_WAVEOUT_MODE);
    // Each mode keeps its own buffer text and device choice while the other mode is shown.
    EXPECT_EQ(Text(panel, IDC_PLAYBACK_BUFFER), "0.3");
    EXPECT_EQ(::SendDlgItemMessageA(panel, IDC_PLAYBACK_DEVICE, CB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(Visible(panel, IDC_BUFFER_COUNT));
    Click(panel, IDC_DIRECTSOUND_MODE);
    EXPECT_EQ(Text(panel, IDC_PLAYBACK_BUFFER), "1.5");

    ASSERT_TRUE(PressOK());
    // The single box is still the one from the refused switch; OK raised none.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Setting("DirectSoundUse"), 1);
    EXPECT_EQ(Setting("DirectSoundBufferLength"), 1500);
    // DirectSound kept its first entry, which is stored as empty text. WaveOut's values are stored
    // as well, even though the dialog closed in DirectSound mode.
    EXPECT_EQ(SettingText("DirectSoundDevice"), "");
    EXPECT_EQ(Setting("WaveOutBufferLength"), 300);
    EXPECT_EQ(SettingText("WaveOutDevice"), "Line Out (Card B)");
}

using settingstest::ModalScript;

TEST_F(AudioDeviceDialogTest, ModalRunEndsWithOKAfterSavingAndCancelWritesNothing)
{
    // Each case gives the button the script presses, the result DoModal must return, and the
    // offset then stored; the sentinel means nothing was written.
    const struct {
        int button;
        int result;
        int storedOffset;
    } cases[] = {
        {IDOK, IDOK, 250},
        {IDCANCEL, IDCANCEL, -12345},
    };
    for (const auto& c : cases) {
        SettingsTestRoot caseRoot;
        AudioDeviceDialog modal(nullptr, devices);
        // The script returns false while the dialog is not yet visible with its panel. It returns
        // true once it has typed the offset and pressed the button.
        ModalScript script([&]() {
            HWND hwnd = modal.m_hWnd;
            if (!hwnd || !::IsWindowVisible(hwnd) || !modal.WavePanel())
                return false;
            // Closed up under its panel, it still stands in the middle of the work area.
            settingstest::ExpectInMiddleOfWorkArea(hwnd);
            ::SetDlgItemTextA(modal.WavePanel()->m_hWnd, IDC_RECORDING_OFFSET, "250");
            ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), (LPARAM)::GetDlgItem(hwnd, c.button));
            return true;
        });
        // DoModal returns the id of the button that was pressed.
        EXPECT_EQ(modal.DoModal(), c.result);
        EXPECT_EQ(Setting("WaveInOffset"), c.storedOffset);
        // OK writes every field, so even the untouched waveOut length is stored at its default of
        // 200. Cancel writes none.
        EXPECT_EQ(Setting("WaveOutBufferLength"), c.button == IDOK ? 200 : -12345);
    }
}

TEST(AudioDeviceLists, EngineListsAreEmptyOnAMachineWithoutSoundDevices)
{
    // The engine's lists can be checked only where the system reports no wave devices at all.
    if (::waveOutGetNumDevs() || ::waveInGetNumDevs())
        GTEST_SKIP() << "this machine has sound devices";
    for (LONG kind : {0, 1})
        EXPECT_TRUE(EngineDeviceLists().PlaybackNames(kind).empty()) << kind;
    EXPECT_TRUE(EngineDeviceLists().RecordingNames().empty());
}

// For a look at the dialog on a display: KV_SHOW_DIALOG_SECONDS=n keeps it up for n seconds, with
// the machine's own device lists.
TEST(AudioDeviceDialogOnScreen, StaysUpWhenAsked)
{
    char value[16] = "";
    // GetEnvironmentVariableA returns 0 when the variable is not set, and the test is then
    // skipped.
    if (!::GetEnvironmentVariableA("KV_SHOW_DIALOG_SECONDS", value, (DWORD)sizeof value))
        GTEST_SKIP() << "KV_SHOW_DIALOG_SECONDS is not set";
    SettingsTestRoot root;
    AudioDeviceDialog dialog;
    // The deadline in milliseconds: a value of "3" gives the current tick count plus 3000.
    DWORD until = ::GetTickCount() + (DWORD)atoi(value) * 1000;
    ModalScript script(
        [&]() {
            // The script returns false until the deadline passes, which leaves the dialog up.
            if (!dialog.m_hWnd || ::GetTickCount() < until)
                return false;
            ::PostMessageA(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);
            return true;
        },
        atoi(value) * 50 + 250);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(AudioDeviceCommand, TheEngineIsSuspendedExactlyWhileTheDialogIsOpen)
{
    // Cancel runs before OK, but each pass makes its own root, so the stored AsioUse starts at 1
    // each time.
    for (int button : {IDCANCEL, IDOK}) {
        SettingsTestRoot root;
        SetSettingInt(kSettingsSection, "AsioUse", 1);
        std::vector<std::string> events;
        // Once the dialog, found by its title, is visible, the script records "shown" and presses
        // the button.
        ModalScript script([&]() {
            HWND dialog = ::FindWindowA(nullptr, "Audio Device Settings");
            if (!dialog || !::IsWindowVisible(dialog))
                return false;
            events.push_back("shown");
            settingstest::Press(dialog, button);
            return true;
        });
        // The callback is told whether to suspend or resume. It records whether the dialog's
        // window exists at that moment.
        AudioDeviceRun run = RunAudioDeviceSettings([&](LONG suspend) {
            bool open = ::FindWindowA(nullptr, "Audio Device Settings") != nullptr;
            events.push_back(std::string(suspend ? "suspend" : "resume") + (open ? " open" : " closed"));
        });
        // Suspend comes before the dialog window is created and resume after it is gone, with the
        // dialog shown in between.
        EXPECT_EQ(events, (std::vector<std::string>{"suspend closed", "shown", "resume closed"}));
        // run.result holds the button that closed the dialog.
        EXPECT_EQ(run.result, button);
        // A driver choice stored by another build: OK leaves it for the wave devices the dialog
        // offers (else the engine refuses them all), Cancel leaves it as it was.
        EXPECT_EQ(run.asioUse, 0);
        EXPECT_EQ(Setting("AsioUse"), button == IDOK ? 0 : 1);
    }
}
