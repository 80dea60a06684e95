// Extract Audio from CD in the running program, over a disc image in a drive of the prefix:
// the menu command opens the dialog, its lists show the disc, its buttons import.
//   KV_SHOW_SECONDS=n with --gtest_also_run_disabled_tests runs the Showcase for a screenshot.
#include "ExtractProgramFixture.h"
#include "KvSSException.h"
#include "RealInput.h"
#include "SoundFile.h"

#include <commctrl.h>

#include <cstdlib>

using namespace cdtest;

namespace {

bool Ticked(HWND list, int row)
{
    return (SendMessageA(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) ==
           INDEXTOSTATEIMAGEMASK(2);
}

int SelectedRow(HWND list)
{
    return int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

// A click of the mouse at a client point of the list, apart from the click before.
void ClickList(HWND list, int x, int y)
{
    Sleep(GetDoubleClickTime() + 50);
    kvtest::Click(kvtest::ScreenPoint(list, x, y));
}
} // namespace

TEST_F(ExtractProgram, ListsTheDiscsAudioTracksAndImportsThemAsOneTrackIntoOneWindowWithAMarkAtTheJoin)
{
    HWND dialog = OpenDialog();
    ASSERT_NE(nullptr, dialog);
    HWND combo = GetDlgItem(dialog, IDC_CD_DRIVE);
    ASSERT_GE(SendMessageA(combo, CB_GETCOUNT, 0, 0), 1);
    const int selected = int(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    // The letter and the name the drive gives ("KVIMAGE  Disc Image       1.00").
    EXPECT_EQ(LRESULT(strlen("R: KVIMAGE  Disc Image       1.00")), SendMessageA(combo, CB_GETLBTEXTLEN, selected, 0));

    HWND list = GetDlgItem(dialog, IDC_CD_TRACKS);
    ASSERT_EQ(2, SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); // the data track is not listed
    EXPECT_EQ("01", RemoteListText(list, 0, 0));
    EXPECT_EQ("Track01", RemoteListText(list, 0, 1));
    EXPECT_EQ("0:10", RemoteListText(list, 0, 2));
    EXPECT_EQ("Track02", RemoteListText(list, 1, 1));
    EXPECT_EQ("0:08", RemoteListText(list, 1, 2));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_NEW)));

    Click(dialog, IDC_CD_SELECT_ALL);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_CD_AS_ONE)) != FALSE; }, 5000));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_NEW)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_ACTIVE))); // no document yet
    Click(dialog, IDC_CD_AS_ONE);
    ASSERT_TRUE(ImportIntoNewWindows(dialog));
    const std::vector<std::string> titles = MdiTitles(m_frame);
    ASSERT_EQ(1u, titles.size());
    EXPECT_NE(std::string::npos, titles[0].find("Track01")) << titles[0];

    Click(dialog, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));

    // The window, exported as a WAV, holds the disc's two tracks one after the other, sample
    // for sample, with a mark where the second begins.
    kvtest::ScratchFolder scratch;
    const std::string saved = scratch.File("disc.wav");
    SoundFile sound;
    std::vector<int16_t> samples;
    ASSERT_TRUE(ExportActiveWindow(saved, &sound, &samples));
    ASSERT_EQ(2, sound.format.channels);
    ASSERT_EQ(16, sound.format.containerBits);
    ASSERT_EQ(44100u, sound.format.rate);
    constexpr uint32_t kAudioSectors = 750 + 600, kFramesPerSector = 588;
    ASSERT_EQ(uint64_t(kAudioSectors) * kFramesPerSector, sound.frames);
    size_t wrong = 0, first = samples.size();
    for (uint32_t lba = 0; lba < kAudioSectors; ++lba)
        for (uint32_t pair = 0; pair < 2 * kFramesPerSector; ++pair) {
            const size_t at = size_t(lba) * 2 * kFramesPerSector + pair;
            if (samples[at] != cdkit::PatternSample(lba, pair) && wrong++ == 0)
                first = at;
        }
    EXPECT_EQ(0u, wrong) << "first at sample " << first;
    ASSERT_EQ(1u, sound.marks.size());
    EXPECT_EQ(750 * kFramesPerSector, sound.marks[0].start);
}

TEST_F(ExtractProgram, DISABLED_Showcase)
{
    HWND dialog = OpenDialog();
    ASSERT_NE(nullptr, dialog);
    SendMessageA(GetDlgItem(dialog, IDC_CD_TRACKS), LVM_SETITEMSTATE, 0, 0);
    Click(dialog, IDC_CD_SELECT_ALL);
    const char* seconds = std::getenv("KV_SHOW_SECONDS");
    Pump(1000u * (seconds ? DWORD(std::atoi(seconds)) : 8u));
    Click(dialog, IDCANCEL);
}

// Each track imported into a window of its own is shown whole: the new windows opened on the
// first 15 ms of their 10 and 8 seconds.
TEST_F(ExtractProgram, TracksImportedIntoNewWindowsAreShownWhole)
{
    HWND dialog = OpenDialog();
    ASSERT_NE(nullptr, dialog);
    Click(dialog, IDC_CD_SELECT_ALL);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_NEW)) != FALSE; }, 5000));
    ASSERT_TRUE(ImportIntoNewWindows(dialog));
    Click(dialog, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));

    const std::vector<std::string> titles = MdiTitles(m_frame);
    ASSERT_EQ(2u, titles.size());
    for (const std::string& title : titles) {
        // The zoom part reads " x<samples per pixel>": 1 in a window not fitted to its sound;
        // seconds of sound across a window narrower than the screen take hundreds.
        const std::string zoom = kvtest::DocumentStatusPart(*m_program, m_frame, title, 2);
        ASSERT_NE(std::string::npos, zoom.find('x')) << title << ": " << zoom;
        EXPECT_GT(std::atoi(zoom.c_str() + zoom.find('x') + 1), 100) << title << ": " << zoom;
    }
}

// Cancel is there only while an import runs: the engine's reports enable it, and it stayed
// enabled after the last track, where a press stopped nothing.
TEST_F(ExtractProgram, CancelIsUnavailableOnceTheImportHasEnded)
{
    HWND dialog = OpenDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CD_CANCEL)));
    Click(dialog, IDC_CD_SELECT_ALL);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_CD_AS_ONE)) != FALSE; }, 5000));
    // As one track: the second is read through the file module, whose reports reach the dialog.
    Click(dialog, IDC_CD_AS_ONE);
    ASSERT_TRUE(ImportIntoNewWindows(dialog));
    EXPECT_EQ(1u, MdiTitles(m_frame).size());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CD_CANCEL)));
    Click(dialog, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
}

// Only the box ticks a track: a click on its number, name or length selects the row (for
// Preview). A click on the name or the length ticked the row and selected nothing.
TEST_F(ExtractProgram, AClickOnATracksTextSelectsItAndOnlyTheBoxTicksIt)
{
    HWND dialog = OpenDialog();
    ASSERT_NE(nullptr, dialog);
    HWND list = GetDlgItem(dialog, IDC_CD_TRACKS);
    ASSERT_EQ(2, SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    SetForegroundWindow(dialog);
    for (int column : {0, 1, 2}) {
        const int row = column == 1 ? 0 : 1;
        const RECT cell = RemoteCellRect(list, row, column, column ? LVIR_BOUNDS : LVIR_LABEL);
        ClickList(list, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        EXPECT_TRUE(WaitFor([&] { return SelectedRow(list) == row; }, 5000)) << "column " << column;
        EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_CD_PREVIEW)) != FALSE; }, 5000));
        Pump(200);
        EXPECT_FALSE(Ticked(list, 0)) << "column " << column;
        EXPECT_FALSE(Ticked(list, 1)) << "column " << column;
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_NEW))) << "column " << column;
    }

    // The box of the first row, left of its number: ticked, the selection stays where it was.
    const RECT icon = RemoteCellRect(list, 0, 0, LVIR_ICON);
    ClickList(list, icon.left - 8, (icon.top + icon.bottom) / 2);
    EXPECT_TRUE(WaitFor([&] { return Ticked(list, 0); }, 5000));
    EXPECT_FALSE(Ticked(list, 1));
    EXPECT_EQ(1, SelectedRow(list));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_NEW)));

    Click(dialog, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
}

// A window that a track was read into is unsaved, and says so in its title like any edit does.
// The title stayed without the mark, into a new window and into the active one alike.
TEST_F(ExtractProgram, AWindowATrackIsReadIntoIsMarkedUnsaved)
{
    HWND dialog = OpenDialog();
    ASSERT_NE(nullptr, dialog);
    HWND list = GetDlgItem(dialog, IDC_CD_TRACKS);
    auto importRow = [&](int row, int button) {
        SendMessageA(GetDlgItem(dialog, IDC_CD_DESELECT_ALL), BM_CLICK, 0, 0);
        const RECT icon = RemoteCellRect(list, row, 0, LVIR_ICON);
        SetForegroundWindow(dialog);
        ClickList(list, icon.left - 8, (icon.top + icon.bottom) / 2);
        if (!WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, button)) != FALSE; }, 5000))
            return false;
        PostMessageA(GetDlgItem(dialog, button), BM_CLICK, 0, 0);
        return WaitFor(
            [&] {
                return DialogText(dialog, IDC_CD_STATUS) == "1/1" &&
                       IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_NEW)) != FALSE;
            },
            60000);
    };
    ASSERT_TRUE(importRow(0, IDC_CD_IMPORT_NEW)) << Diagnose();
    std::vector<std::string> titles = MdiTitles(m_frame);
    ASSERT_EQ(1u, titles.size());
    EXPECT_EQ("Track01 *", titles[0]);
    ASSERT_TRUE(importRow(1, IDC_CD_IMPORT_ACTIVE)) << Diagnose();
    titles = MdiTitles(m_frame);
    ASSERT_EQ(1u, titles.size());
    EXPECT_EQ("Track01 *", titles[0]);
    Click(dialog, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
}

// A track that cannot be read, its disc gone from the drive, is told in the system's words and
// leaves no window: the window made for it stayed open and empty. As one track, the next track
// gets a window of its own in turn.
TEST_F(ExtractProgram, ATrackWhoseDiscIsGoneLeavesNoEmptyWindow)
{
    HWND dialog = OpenDialog();
    ASSERT_NE(nullptr, dialog);
    Click(dialog, IDC_CD_SELECT_ALL);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_CD_AS_ONE)) != FALSE; }, 5000));
    // The disc taken out after the list was read.
    cdkit::OfferImage(kExtractLetter, m_image->Folder() + "gone.cue");
    for (bool asOne : {false, true}) {
        SCOPED_TRACE(asOne ? "as one track" : "each in its window");
        if (asOne)
            Click(dialog, IDC_CD_AS_ONE);
        PostMessageA(GetDlgItem(dialog, IDC_CD_IMPORT_NEW), BM_CLICK, 0, 0);
        for (const char* track : {"R:\\Track01.cda", "R:\\Track02.cda"}) {
            HWND box = nullptr;
            ASSERT_TRUE(WaitFor(
                [&] {
                    for (HWND b : m_program->Boxes())
                        if (b != dialog && kvtest::BoxText(b).find(track) != std::string::npos)
                            box = b;
                    return box != nullptr;
                },
                30000))
                << track << ": " << Diagnose();
            EXPECT_NE(std::string::npos, kvtest::BoxText(box).find("cannot be opened")) << kvtest::BoxText(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }, 5000));
        }
        ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_NEW)) != FALSE; }, 30000))
            << Diagnose();
        EXPECT_EQ("2/2", DialogText(dialog, IDC_CD_STATUS));
        EXPECT_TRUE(MdiTitles(m_frame).empty());
    }
    Click(dialog, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
}

// Preview on a machine without a sound output says so, as the program's other previews do; it
// showed the wave device's "device ID out of range for your system".
TEST_F(ExtractProgram, PreviewWithoutASoundOutputSaysThereIsNone)
{
    HWND dialog = OpenDialog();
    ASSERT_NE(nullptr, dialog);
    HWND list = GetDlgItem(dialog, IDC_CD_TRACKS);
    SetForegroundWindow(dialog);
    const RECT label = RemoteCellRect(list, 0, 0, LVIR_LABEL);
    ClickList(list, (label.left + label.right) / 2, (label.top + label.bottom) / 2);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_CD_PREVIEW)) != FALSE; }, 5000));
    RECT button{};
    GetWindowRect(GetDlgItem(dialog, IDC_CD_PREVIEW), &button);
    kvtest::Click(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (HWND b : m_program->Boxes())
                if (b != dialog)
                    box = b;
            return box != nullptr;
        },
        10000));
    EXPECT_EQ(0u, kvtest::BoxText(box).find("No playback capable device could be found.")) << kvtest::BoxText(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }, 5000));
    EXPECT_EQ("&Preview", DialogText(dialog, IDC_CD_PREVIEW));
    Click(dialog, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
}
