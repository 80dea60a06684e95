// Stopping Extract Audio from CD half way: the tracks are read on the dialog's own thread, and
// Cancel and Close, pressed meanwhile, must still reach it.
#include "ExtractProgramFixture.h"
#include "KvSSException.h"
#include "RealInput.h"
#include "SoundFile.h"

#include <commctrl.h>

#include <algorithm>

using namespace cdtest;

namespace {

constexpr uint32_t kTrackSectors = 4 * 60 * 75, kTracks = 5, kFramesPerSector = 588;

// Five tracks of four minutes: long enough to press a button while the second is read.
class ExtractLongDisc : public ExtractProgram {
protected:
    std::vector<cdkit::ImageTrack> Disc() const override
    {
        return std::vector<cdkit::ImageTrack>(kTracks, cdkit::ImageTrack{kTrackSectors});
    }
};

} // namespace

// Cancel stops the import with the track being read, Close stops it too and then closes the
// dialog. Both were taken only once every track was in: the whole disc was imported.
TEST_F(ExtractLongDisc, CancelOrClosePressedWhileTracksAreReadStopsTheImport)
{
    struct Case {
        const char* what;
        int button;
        bool dialogStays;
    } const cases[] = {{"Cancel", IDC_CD_CANCEL, true}, {"Close", IDCANCEL, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND dialog = OpenDialog();
        ASSERT_NE(nullptr, dialog);
        ASSERT_EQ(LRESULT(kTracks), SendMessageA(GetDlgItem(dialog, IDC_CD_TRACKS), LVM_GETITEMCOUNT, 0, 0));
        Click(dialog, IDC_CD_SELECT_ALL);
        ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_CD_AS_ONE)) != FALSE; }, 5000));
        Click(dialog, IDC_CD_AS_ONE);
        SetForegroundWindow(dialog);
        PostMessageA(GetDlgItem(dialog, IDC_CD_IMPORT_NEW), BM_CLICK, 0, 0);
        // The second track is read through the file module, whose reports enable Cancel.
        ASSERT_TRUE(WaitFor(
            [&] {
                return DialogText(dialog, IDC_CD_STATUS) == "2/5" &&
                       IsWindowEnabled(GetDlgItem(dialog, IDC_CD_CANCEL)) != FALSE;
            },
            60000))
            << DialogText(dialog, IDC_CD_STATUS);
        RECT button{};
        GetWindowRect(GetDlgItem(dialog, c.button), &button);
        kvtest::Click(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});

        if (c.dialogStays) {
            ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_NEW)) != FALSE; }, 60000))
                << Diagnose();
            EXPECT_NE("5/5", DialogText(dialog, IDC_CD_STATUS));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CD_CANCEL)));
            Click(dialog, IDCANCEL);
        }
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 60000)) << Diagnose();

        // The new window holds the tracks read before the press, whole and sample for sample,
        // with a mark at each join: not the disc's last.
        kvtest::ScratchFolder scratch;
        const std::string saved = scratch.File("part.wav");
        SoundFile sound;
        std::vector<int16_t> samples;
        ASSERT_TRUE(ExportActiveWindow(saved, &sound, &samples));
        const uint64_t trackFrames = uint64_t(kTrackSectors) * kFramesPerSector;
        ASSERT_EQ(0u, sound.frames % trackFrames) << sound.frames;
        const uint32_t tracks = uint32_t(sound.frames / trackFrames);
        EXPECT_GE(tracks, 1u);
        EXPECT_LT(tracks, kTracks);
        EXPECT_EQ(size_t(tracks > 0 ? tracks - 1 : 0), sound.marks.size());
        size_t wrong = 0;
        for (size_t at = 0; at < samples.size(); ++at)
            wrong += samples[at] != cdkit::PatternSample(uint32_t(at / 1176), uint32_t(at % 1176));
        EXPECT_EQ(0u, wrong);
    }
}

namespace {

// The Cancel button of the program's progress box, once it shows one.
HWND ProgressCancel(const kvtest::ProgramProcess& program, HWND extractDialog)
{
    for (HWND box : program.Boxes()) {
        HWND cancel = GetDlgItem(box, IDCANCEL);
        if (box != extractDialog && cancel && IsWindowVisible(cancel) && IsWindowEnabled(cancel))
            return cancel;
    }
    return nullptr;
}

} // namespace

// Tracks imported each into a window of its own are read under the program's progress box:
// its Cancel ends the import. It ended only the track being read, and the next went on.
TEST_F(ExtractLongDisc, CancelInTheProgressBoxEndsTheImportOfTracksIntoTheirOwnWindows)
{
    HWND dialog = OpenDialog();
    ASSERT_NE(nullptr, dialog);
    Click(dialog, IDC_CD_SELECT_ALL);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_NEW)) != FALSE; }, 5000));
    PostMessageA(GetDlgItem(dialog, IDC_CD_IMPORT_NEW), BM_CLICK, 0, 0);
    HWND cancel = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (cancel = ProgressCancel(*m_program, dialog)) != nullptr; }, 60000))
        << DialogText(dialog, IDC_CD_STATUS);
    RECT button{};
    GetWindowRect(cancel, &button);
    kvtest::Click(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_NEW)) != FALSE; }, 60000))
        << Diagnose();
    const std::string status = DialogText(dialog, IDC_CD_STATUS);
    ASSERT_TRUE(status == "1/5" || status == "2/5") << status;
    // One window for each track read before; none left empty for the track cancelled.
    EXPECT_EQ(size_t(status[0] - '1'), MdiTitles(m_frame).size());
    Click(dialog, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
}

// A disc taken out while its tracks are read: the import goes on to its end, each track that
// cannot be read told, and only then the list is read again (empty). The list and the drive's
// table were read again at once, under the import, which took its next rows from records no
// longer there.
TEST_F(ExtractLongDisc, ADiscTakenOutWhileTracksAreReadIsListedAgainOnceTheImportHasEnded)
{
    HWND dialog = OpenDialog();
    ASSERT_NE(nullptr, dialog);
    HWND list = GetDlgItem(dialog, IDC_CD_TRACKS);
    Click(dialog, IDC_CD_SELECT_ALL);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_NEW)) != FALSE; }, 5000));
    PostMessageA(GetDlgItem(dialog, IDC_CD_IMPORT_NEW), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return DialogText(dialog, IDC_CD_STATUS) == "2/5"; }, 60000)) << Diagnose();
    cdkit::OfferImage(kExtractLetter, m_image->Folder() + "gone.cue");
    SendVolumeChange(dialog, DBT_DEVICEREMOVECOMPLETE, kExtractLetter, DBTF_MEDIA);

    // Each track that cannot be read says so (the one being read as a broken file); the import
    // ends with the last row.
    std::vector<std::string> told;
    const bool ended = WaitFor(
        [&] {
            for (HWND box : m_program->Boxes())
                if (box != dialog && kvtest::BoxText(box).find("R:\\Track0") != std::string::npos) {
                    told.push_back(kvtest::BoxText(box).substr(0, kvtest::BoxText(box).find('\n')));
                    PostMessageA(box, WM_COMMAND, IDOK, 0);
                    WaitFor([&] { return !IsWindow(box); }, 5000);
                }
            return !m_program->WaitForExit(0) && told.size() >= 3 && SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 0 &&
                   m_program->Boxes().size() == 1;
        },
        90000);
    ASSERT_FALSE(m_program->WaitForExit(0)) << "the program ended";
    ASSERT_TRUE(ended) << told.size() << " told, " << Diagnose();
    // The rows after the one being read, each by its own track: the import took them from the
    // list read again without the disc, and told Track01 three times.
    ASSERT_GE(told.size(), 3u);
    const std::vector<std::string> last(told.end() - 3, told.end());
    EXPECT_EQ((std::vector<std::string>{"R:\\Track03.cda", "R:\\Track04.cda", "R:\\Track05.cda"}), last);
    const size_t windows = MdiTitles(m_frame).size();
    EXPECT_GE(windows, 1u);
    EXPECT_LE(windows, 2u);
    Click(dialog, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
}

// Another drive chosen while tracks are read: the import goes on with the tracks ticked on the
// first disc, and the list shows the other drive's disc once it has ended. The list was read at
// once, under the import, which took its next rows from the other disc's table: the first track
// three times more in place of tracks 3 to 5.
TEST_F(ExtractLongDisc, AnotherDriveChosenWhileTracksAreReadIsListedOnceTheImportHasEnded)
{
    ScopedImageDrive other('Q', StandardDisc());
    ASSERT_TRUE(other.IsCdRom());
    HWND dialog = OpenDialog();
    ASSERT_NE(nullptr, dialog);
    HWND combo = GetDlgItem(dialog, IDC_CD_DRIVE);
    HWND list = GetDlgItem(dialog, IDC_CD_TRACKS);
    int q = -1;
    for (int i = 0; i < int(SendMessageA(combo, CB_GETCOUNT, 0, 0)); ++i)
        if (char(SendMessageA(combo, CB_GETITEMDATA, i, 0)) == 'Q')
            q = i;
    ASSERT_GE(q, 0);
    ASSERT_EQ(LRESULT(kTracks), SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    Click(dialog, IDC_CD_SELECT_ALL);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_NEW)) != FALSE; }, 5000));
    PostMessageA(GetDlgItem(dialog, IDC_CD_IMPORT_NEW), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return DialogText(dialog, IDC_CD_STATUS) == "2/5"; }, 60000)) << Diagnose();
    SendMessageA(combo, CB_SETCURSEL, WPARAM(q), 0);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CD_DRIVE, CBN_SELCHANGE), LPARAM(combo));

    // Done: the other disc's two audio tracks listed, nothing ticked.
    ASSERT_TRUE(WaitFor(
        [&] {
            return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 2 && MdiTitles(m_frame).size() >= kTracks &&
                   !IsWindowEnabled(GetDlgItem(dialog, IDC_CD_CANCEL)) && m_program->Boxes().size() == 1;
        },
        90000))
        << DialogText(dialog, IDC_CD_STATUS) << " " << Diagnose();
    std::vector<std::string> titles = MdiTitles(m_frame);
    for (std::string& title : titles)
        title = title.substr(0, 7);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ((std::vector<std::string>{"Track01", "Track02", "Track03", "Track04", "Track05"}), titles);
    Click(dialog, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
}
