// Save As and Export as the user meets them in the save dialog: the form a new document is
// offered, and a WAV written through Advanced Settings with the file's information entries.
#include "DialogScript.h"
#include "FileDialogIds.h"
#include "FioKit.h"
#include "FormatSettingsIds.h"
#include "KsMultiTrackLoader.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "SaveDlg.h"
#include "SettingsIds.h"
#include "SettingsTestRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

using namespace fiotest;
using namespace kvtest;

namespace {

// This thread's visible dialog that holds a control of that id, or null.
HWND DialogWith(int controlId)
{
    struct Search {
        int id;
        HWND found;
    } search{controlId, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND wnd, LPARAM lp) {
            auto* s = reinterpret_cast<Search*>(lp);
            char cls[16] = {};
            GetClassNameA(wnd, cls, sizeof cls);
            if (lstrcmpA(cls, "#32770") != 0 || !IsWindowVisible(wnd))
                return TRUE;
            // The control may sit in a child dialog (the save panel, a format's page).
            EnumChildWindows(
                wnd,
                [](HWND child, LPARAM inner) {
                    auto* t = reinterpret_cast<Search*>(inner);
                    if (GetDlgCtrlID(child) == t->id && IsWindowVisible(child)) {
                        t->found = child;
                        return FALSE;
                    }
                    return TRUE;
                },
                lp);
            return s->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What the control's own click or choice sends its parent.
void Click(HWND button)
{
    PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), LPARAM(button));
}
void Choose(HWND combo, int index)
{
    SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), LPARAM(combo));
}
void Type(HWND edit, const char* text)
{
    SendMessageA(edit, WM_SETTEXT, 0, LPARAM(text));
    SendMessageA(edit, EM_SETMODIFY, TRUE, 0);
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text of a RIFF INFO item of a WAV file ("" when it has none).
std::string InfoItem(const std::string& wav, const char* id)
{
    size_t at = wav.find(id);
    if (at == std::string::npos || at + 8 > wav.size())
        return "";
    uint32_t size = 0;
    std::memcpy(&size, wav.data() + at + 4, 4);
    return std::string(wav.c_str() + at + 8, strnlen(wav.c_str() + at + 8, size));
}

// A sound file opened as the program opens it: a document with its view, named after the file.
struct OpenedSong {
    explicit OpenedSong(const std::string& path)
    {
        doc.m_bAutoDelete = FALSE;
        doc.AddView(&view);
        opened = doc.OnOpenDocument(path.c_str());
        if (opened)
            doc.SetPathName(path.c_str(), FALSE);
    }
    CNyMultiTrackDoc doc;
    CNyMultiTrackView view;
    BOOL opened = FALSE;
};

class SaveFormatsTest : public ::testing::Test {
protected:
    std::string Wav(const std::string& name, const WavForm& form, uint16_t channels, size_t frames)
    {
        WavSpec wav;
        wav.form = form;
        wav.channels = channels;
        wav.data = TestFrames(form, channels, frames, 3);
        std::string path = scratch_.File(name);
        EXPECT_TRUE(WriteBytes(path, BuildWav(wav).b));
        return path;
    }
    // Runs the save dialog of a mode with the script; the filter shown first is recorded.
    BOOL RunDialog(CNyMultiTrackDoc& doc, int mode, SaveAsChoice* choice, std::function<bool(HWND)> script)
    {
        TimerScript timer([&] {
            HWND explorer = DialogWith(cmb1) ? GetParent(DialogWith(cmb1)) : nullptr;
            if (!explorer)
                return false;
            if (shownFilter_.empty()) {
                char text[512] = {};
                GetWindowTextA(GetDlgItem(explorer, cmb1), text, sizeof text);
                shownFilter_ = text;
            }
            return script(explorer);
        });
        return RunSaveAsDialog(&doc, mode, choice);
    }

    // Export to path through Advanced Settings and its Copyright Info dialog, where edit fills
    // the entries (given the dialog's list); the "different format" question is answered No.
    void ExportWithInformation(CNyMultiTrackDoc& doc, const std::string& path, std::function<void(HWND)> edit)
    {
        SaveAsChoice choice;
        int step = 0;
        ASSERT_TRUE(RunDialog(doc, 0, &choice, [&](HWND explorer) {
            switch (step) {
            case 0:
                SetWindowTextA(NameBox(explorer), path.c_str());
                if (HWND advanced = DialogWith(IDC_SAVE_ADVANCED); advanced && IsWindowEnabled(advanced)) {
                    Click(advanced);
                    ++step;
                }
                return false;
            case 1:
                if (HWND copyright = DialogWith(IDC_ADV_COPYRIGHT)) {
                    Click(copyright);
                    ++step;
                }
                return false;
            case 2:
                if (HWND list = DialogWith(IDC_INFO_LIST)) {
                    edit(list);
                    Click(GetDlgItem(GetParent(list), IDOK));
                    ++step;
                }
                return false;
            case 3:
                if (!DialogWith(IDC_INFO_LIST) && DialogWith(IDC_ADV_MIX)) {
                    Click(GetDlgItem(GetParent(DialogWith(IDC_ADV_MIX)), IDOK));
                    ++step;
                }
                return false;
            case 4:
                if (DialogWith(IDC_ADV_MIX))
                    return false;
                PostMessageA(explorer, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(explorer, IDOK)));
                ++step;
                return false;
            default: // a file that is there already is replaced
                if (HWND box = FindBox(explorer)) {
                    PostMessageA(box, WM_COMMAND, IDYES, 0);
                    return true;
                }
                return false;
            }
        }));
        TimerScript answer([&] {
            HWND box = FindBox(nullptr);
            if (!box)
                return false;
            PostMessageA(box, WM_COMMAND, IDNO, 0);
            return true;
        });
        ASSERT_TRUE(doc.SaveAsChosen(0, choice));
    }

    SettingsTestRoot root_;
    kvtest::ScratchFolder scratch_;
    std::string shownFilter_;
};

const WavForm kPcm16{"pcm16", 1, 16, 16, false};
const WavForm kPcm24{"pcm24", 1, 24, 24, false};

} // namespace

// A new document is offered the newest project form first, which keeps 24-bit sound and
// envelopes without a question.
TEST_F(SaveFormatsTest, ANewDocumentSavesAsTheNewestProjectWithItsBitsAndEnvelopes)
{
    CNyMultiTrackDoc doc;
    doc.m_bAutoDelete = FALSE;
    CNyMultiTrackView view;
    doc.AddView(&view);
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.ImportFiles({Wav("take.wav", kPcm24, 1, 4000)}));
    ASSERT_EQ(doc.GetStoredBits(), 24);
    ASSERT_EQ(S_OK, doc.GetTrackEditInterface(0, 0)->InsertPoint(1000, 0.5f));

    SaveAsChoice choice;
    const std::string path = scratch_.File("new.kvs");
    ASSERT_TRUE(RunDialog(doc, 1, &choice, [&](HWND explorer) {
        SetWindowTextA(NameBox(explorer), path.c_str());
        PostMessageA(explorer, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(explorer, IDOK)));
        return true;
    }));
    EXPECT_EQ(choice.type, kNewDocumentFileType);
    EXPECT_NE(shownFilter_.find(doc.GetFileInfo().formatName), std::string::npos) << shownFilter_;
    ASSERT_TRUE(doc.SaveAsChosen(1, choice));

    CNyMultiTrackDoc saved;
    saved.m_bAutoDelete = FALSE;
    CNyMultiTrackView savedView;
    saved.AddView(&savedView);
    ASSERT_TRUE(saved.OnOpenDocument(path.c_str()));
    EXPECT_EQ(saved.GetStoredBits(), 24);
    EXPECT_TRUE(saved.HasEnvelopeData(0));
}

// Export with Advanced Settings: the format's page makes the file mono, the information
// dialog gives it a title and an artist; the file is written so and differs from the document.
TEST_F(SaveFormatsTest, AnExportThroughAdvancedSettingsWritesTheChosenChannelsAndInformation)
{
    const std::string song = Wav("song.wav", kPcm16, 2, 3000);
    OpenedSong opened(song);
    ASSERT_TRUE(opened.opened);
    CNyMultiTrackDoc& doc = opened.doc;
    const std::string path = scratch_.File("mono.wav");
    SaveAsChoice choice;
    int step = 0;
    std::string description;
    ASSERT_TRUE(RunDialog(doc, 0, &choice, [&](HWND explorer) {
        switch (step) {
        case 0: // Advanced Settings from the save dialog's panel
            SetWindowTextA(NameBox(explorer), path.c_str());
            if (HWND advanced = DialogWith(IDC_SAVE_ADVANCED); advanced && IsWindowEnabled(advanced)) {
                Click(advanced);
                ++step;
            }
            return false;
        case 1: // the format's page: mono; then the information entries
            if (HWND channels = DialogWith(IDC_WAVE_CHANNELS)) {
                Choose(channels, 0);
                Click(DialogWith(IDC_ADV_COPYRIGHT));
                ++step;
            }
            return false;
        case 2:
            if (HWND list = DialogWith(IDC_INFO_LIST)) {
                Type(DialogWith(IDC_INFO_TITLE), "Morning Song");
                int artist = int(SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Artist")));
                SendMessageA(list, LB_SETCURSEL, WPARAM(artist), 0);
                SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(IDC_INFO_LIST, LBN_SELCHANGE), LPARAM(list));
                Type(DialogWith(IDC_INFO_TEXT), "Ann Example");
                Click(GetDlgItem(GetParent(list), IDOK));
                ++step;
            }
            return false;
        case 3: // back in Advanced Settings
            if (!DialogWith(IDC_INFO_LIST) && DialogWith(IDC_ADV_MIX)) {
                Click(GetDlgItem(GetParent(DialogWith(IDC_ADV_MIX)), IDOK));
                ++step;
            }
            return false;
        default: // the description tells what the file will be; then OK
            if (DialogWith(IDC_ADV_MIX))
                return false;
            char text[512] = {};
            GetWindowTextA(DialogWith(IDC_SAVE_DESCRIPTION), text, sizeof text);
            description = text;
            PostMessageA(explorer, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(explorer, IDOK)));
            return true;
        }
    }));
    EXPECT_NE(description.find("Mono"), std::string::npos) << description;
    EXPECT_EQ(choice.waveFormat.nChannels, 1);
    std::string asked;
    {
        TimerScript answer([&] {
            HWND box = FindBox(nullptr);
            if (!box)
                return false;
            char text[1024] = {};
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            asked = text;
            PostMessageA(box, WM_COMMAND, IDNO, 0);
            return true;
        });
        ASSERT_TRUE(doc.SaveAsChosen(0, choice));
    }
    EXPECT_NE(asked.find("different format"), std::string::npos) << asked;

    const std::string written = FileText(path);
    uint16_t channels = 0;
    ASSERT_NE(written.find("fmt "), std::string::npos);
    std::memcpy(&channels, written.data() + written.find("fmt ") + 10, 2);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(InfoItem(written, "IART"), "Ann Example");
    EXPECT_EQ(InfoItem(written, "INAM"), "Morning Song"); // the title, where readers look for it
    // The document stays what it was: two channels, its own file.
    EXPECT_EQ(doc.GetTotalChannels(), 2u);
    EXPECT_NE(std::string(doc.GetPathName()).find("song.wav"), std::string::npos);
}

// Eight centred tracks at unity hold more channels than a WAV file: the dialog asks for a change
// in Advanced Settings, and "Mix all tracks" there is that change. The stereo mix is written.
TEST_F(SaveFormatsTest, MixAllTracksInAdvancedSettingsLetsASessionOfMoreChannelsThanAFileBeExported)
{
    OpenedSong opened(Wav("t0.wav", kPcm16, 1, 3000));
    ASSERT_TRUE(opened.opened);
    CNyMultiTrackDoc& doc = opened.doc;
    std::vector<std::string> more;
    for (int t = 1; t < 8; ++t)
        more.push_back(Wav("t" + std::to_string(t) + ".wav", kPcm16, 1, 3000));
    ASSERT_TRUE(doc.ImportFiles(more));
    ASSERT_EQ(doc.GetTotalChannels(), 8u);
    const std::string path = scratch_.File("mix.wav");
    SaveAsChoice choice;
    int step = 0;
    std::string before, after, refusal;
    const BOOL saved = RunDialog(doc, 0, &choice, [&](HWND explorer) {
        char text[512] = {};
        switch (step) {
        case 0:
            SetWindowTextA(NameBox(explorer), path.c_str());
            if (HWND advanced = DialogWith(IDC_SAVE_ADVANCED); advanced && IsWindowEnabled(advanced)) {
                GetWindowTextA(DialogWith(IDC_SAVE_DESCRIPTION), text, sizeof text);
                before = text;
                Click(advanced);
                ++step;
            }
            return false;
        case 1: // the box ticked as its own click does, then OK
            if (HWND mix = DialogWith(IDC_ADV_MIX)) {
                SendMessageA(mix, BM_SETCHECK, BST_CHECKED, 0);
                SendMessageA(GetParent(mix), WM_COMMAND, MAKEWPARAM(IDC_ADV_MIX, BN_CLICKED), LPARAM(mix));
                Click(GetDlgItem(GetParent(DialogWith(IDC_ADV_MIX)), IDOK));
                ++step;
            }
            return false;
        case 2:
            if (DialogWith(IDC_ADV_MIX))
                return false;
            GetWindowTextA(DialogWith(IDC_SAVE_DESCRIPTION), text, sizeof text);
            after = text;
            PostMessageA(explorer, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(explorer, IDOK)));
            ++step;
            return false;
        default: // a refusal is read, closed, and the dialog cancelled
            if (HWND box = FindBox(explorer)) {
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                refusal = text;
                SendMessageA(box, WM_COMMAND, IDOK, 0);
                PostMessageA(explorer, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                return true;
            }
            return false;
        }
    });
    EXPECT_NE(before.find("could not be saved"), std::string::npos) << before;
    EXPECT_NE(after.find("Stereo"), std::string::npos) << after; // what is written
    EXPECT_NE(after.find("Mixdown ON"), std::string::npos) << after;
    ASSERT_TRUE(saved) << refusal;
    EXPECT_TRUE(choice.mixAll);
    {
        TimerScript answer([&] { // the "different format" question, if asked: No
            HWND box = FindBox(nullptr);
            if (!box)
                return false;
            PostMessageA(box, WM_COMMAND, IDNO, 0);
            return true;
        });
        ASSERT_TRUE(doc.SaveAsChosen(0, choice));
    }
    const std::string written = FileText(path);
    const size_t fmt = written.find("fmt "), data = written.find("data");
    ASSERT_NE(fmt, std::string::npos);
    ASSERT_NE(data, std::string::npos);
    uint16_t channels = 0;
    uint32_t bytes = 0;
    std::memcpy(&channels, written.data() + fmt + 10, 2);
    std::memcpy(&bytes, written.data() + data + 4, 4);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(bytes, 3000u * 2 * 2);
}

// AVI is written with the mix as its sound and has no settings of its own: choosing it in the
// export dialog says nothing of settings that cannot be saved, and Advanced Settings is off.
// Back on WAV the description is the file's again.
TEST_F(SaveFormatsTest, ChoosingAviToExportShowsNoSettingsFault)
{
    OpenedSong opened(Wav("clip.wav", kPcm16, 2, 3000));
    ASSERT_TRUE(opened.opened);
    SaveAsChoice choice;
    struct Shown {
        std::string type, description;
        BOOL advanced = TRUE;
    };
    std::vector<Shown> shown;
    int step = 0;
    const BOOL saved = RunDialog(opened.doc, 0, &choice, [&](HWND explorer) {
        HWND types = GetDlgItem(explorer, cmb1);
        HWND description = DialogWith(IDC_SAVE_DESCRIPTION);
        if (!types || !description)
            return false;
        if (step == 2) {
            PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        // The choice as the combo box's own selection sends it.
        const int index = int(SendMessageA(types, CB_FINDSTRING, WPARAM(-1), LPARAM(step == 0 ? "AVI" : "Wave")));
        if (index < 0)
            return false;
        SendMessageA(types, CB_SETCURSEL, WPARAM(index), 0);
        SendMessageA(explorer, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), LPARAM(types));
        SendMessageA(explorer, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), LPARAM(types));
        char text[512] = {}, type[128] = {};
        GetWindowTextA(description, text, sizeof text);
        GetWindowTextA(types, type, sizeof type);
        shown.push_back({type, text, IsWindowEnabled(DialogWith(IDC_SAVE_ADVANCED))});
        ++step;
        return false;
    });
    EXPECT_FALSE(saved);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].type.rfind("AVI", 0), 0u) << shown[0].type;
    EXPECT_EQ(shown[0].description, "");
    EXPECT_FALSE(shown[0].advanced);
    EXPECT_EQ(shown[1].type.rfind("Wave", 0), 0u) << shown[1].type;
    EXPECT_NE(shown[1].description.find("Stereo"), std::string::npos) << shown[1].description;
    EXPECT_TRUE(shown[1].advanced);
}

// A file whose name entry is a copy of its title, as this program writes it, is exported with a
// new title: the name follows, or readers would still show the old title. A name of its own, or
// one typed in the same dialog, stays as it is.
TEST_F(SaveFormatsTest, ANewTitleIsAlsoTheNameWhereTheNameWasTheOldTitle)
{
    struct Case {
        const char* nameInFile;
        const char* newTitle;
        const char* typedName; // null: the Name item is not touched
        const char* written;
    } cases[] = {
        {"Morning Song", "Evening Song", nullptr, "Evening Song"},
        {"Morning Song", "", nullptr, ""},
        {"Album Cut", "Evening Song", nullptr, "Album Cut"},
        {"Morning Song", "Evening Song", "Live Take", "Live Take"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nameInFile) + " -> " + c.newTitle);
        WavSpec wav = Pcm16Spec(1, TestFrames(kPcm16, 1, 2000, 5));
        wav.disp = "Morning Song";
        wav.info = {{"INAM", c.nameInFile}, {"IART", "Ann Example"}};
        const std::string song = scratch_.File("titled" + std::to_string(n) + ".wav");
        ASSERT_TRUE(WriteBytes(song, BuildWav(wav).b));
        const std::string path = scratch_.File("retitled" + std::to_string(n++) + ".wav");

        OpenedSong opened(song);
        ASSERT_TRUE(opened.opened);
        CNyMultiTrackDoc& doc = opened.doc;
        ExportWithInformation(doc, path, [&](HWND list) {
            Type(DialogWith(IDC_INFO_TITLE), c.newTitle);
            if (c.typedName) {
                int name = int(SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Name")));
                SendMessageA(list, LB_SETCURSEL, WPARAM(name), 0);
                SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(IDC_INFO_LIST, LBN_SELCHANGE), LPARAM(list));
                Type(DialogWith(IDC_INFO_TEXT), c.typedName);
            }
        });
        const std::string written = FileText(path);
        EXPECT_EQ(InfoItem(written, "INAM"), c.written);
        EXPECT_EQ(InfoItem(written, "IART"), "Ann Example");
    }
}

// The document's own file exported over with a new copyright, the offer to open it again
// declined: the next Save writes the file with the new copyright, not the one it was opened with.
TEST_F(SaveFormatsTest, ASaveAfterAnExportOverTheOwnFileKeepsTheNewCopyright)
{
    WavSpec wav = Pcm16Spec(1, TestFrames(kPcm16, 1, 2000, 7));
    wav.info = {{"ICOP", "(C) 2025 Old"}, {"IART", "Ann Example"}};
    const std::string song = scratch_.File("own.wav");
    ASSERT_TRUE(WriteBytes(song, BuildWav(wav).b));
    OpenedSong opened(song);
    ASSERT_TRUE(opened.opened);
    CNyMultiTrackDoc& doc = opened.doc;
    ExportWithInformation(doc, song, [](HWND) { Type(DialogWith(IDC_INFO_COPYRIGHT), "(C) 2026 New"); });
    ASSERT_EQ(InfoItem(FileText(song), "ICOP"), "(C) 2026 New");

    doc.SetModifiedFlag(TRUE);
    ASSERT_TRUE(doc.DoFileSave());
    const std::string saved = FileText(song);
    EXPECT_EQ(InfoItem(saved, "ICOP"), "(C) 2026 New");
    EXPECT_EQ(InfoItem(saved, "IART"), "Ann Example");
}
