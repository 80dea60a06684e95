// The open and save dialogs driven on the system's file dialogs: names typed and offered with
// OK, the refusal box read and closed, then the dialog cancelled.
#include "DialogScript.h"
#include "ErrorText.h"
#include "FwDocTemplate.h"
#include "FileDialogIds.h"
#include "FioKit.h"
#include "KsMultiTrackLoader.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "OpenDlg.h"
#include "ResourceModule.h"
#include "SaveDlg.h"
#include "Settings.h"
#include "SettingsTestRoot.h"

#include <dlgs.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

using namespace fiotest;
using namespace kvtest;

namespace {

std::string Text(UINT id)
{
    char text[512] = {};
    LoadStringA(GetResourceModule(), id, text, sizeof(text));
    return text;
}

// Offers each name with OK and collects the text of the box that answers it (empty when the
// dialog took the name); then cancels.
template <class Dialog>
std::vector<std::string> OfferNames(Dialog& dialog, const std::vector<std::string>& names)
{
    std::vector<std::string> answers;
    size_t next = 0;
    int waiting = 0;
    TimerScript script([&] {
        if (!dialog.m_hWnd)
            return false;
        HWND explorer = dialog.GetExplorerWindow();
        if (HWND box = FindBox(explorer)) {
            char text[1024] = {};
            GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
            answers.back() = text;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            waiting = 0;
            return false;
        }
        if (waiting && ++waiting < 4)
            return false; // give a box time to come up
        if (next == names.size()) {
            PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        SetWindowTextA(NameBox(explorer), names[next++].c_str());
        answers.emplace_back();
        waiting = 1;
        PostMessageA(explorer, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(explorer, IDOK));
        return false;
    });
    dialog.DoModal();
    return answers;
}

// The two formats of the save tests: a project, then a wave file of two extensions.
std::vector<FileFormatEntry> ProjectAndWaveFormats()
{
    std::vector<FileFormatEntry> formats(2);
    formats[0].type = 1;
    std::strcpy(formats[0].description, "Project");
    std::strcpy(formats[0].extensions, "kvs");
    formats[1].type = 3;
    std::strcpy(formats[1].description, "Wave");
    std::strcpy(formats[1].extensions, "wav;wave");
    return formats;
}

class FileDialogTest : public ::testing::Test {
protected:
    std::string Wav(const std::string& name, const WavForm& form, uint16_t channels)
    {
        WavSpec wav;
        wav.form = form;
        wav.channels = channels;
        wav.data = TestFrames(form, channels, 1000, 1);
        std::string path = scratch_.File(name);
        EXPECT_TRUE(WriteBytes(path, BuildWav(wav).b));
        return path;
    }

    SettingsTestRoot root_;
    kvtest::ScratchFolder scratch_;
};

const WavForm kPcm16{"pcm16", 1, 16, 16, false};

TEST_F(FileDialogTest, SaveDialogRefusesBadNamesAndOtherDocumentsFilesAndRenamesOnFilterChange)
{
    CMultiDocTemplate docTemplate(403, RUNTIME_CLASS(CNyMultiTrackDoc), nullptr, nullptr);
    CNyMultiTrackDoc doc, other;
    doc.m_bAutoDelete = other.m_bAutoDelete = FALSE;
    docTemplate.AddDocument(&doc);
    docTemplate.AddDocument(&other);
    std::string otherPath = scratch_.File("Other.kvs");
    ASSERT_TRUE(WriteBytes(otherPath, {1}));
    other.SetPathName(otherPath.c_str(), FALSE);

    const std::vector<FileFormatEntry> formats = ProjectAndWaveFormats();
    {
        CSaveDlg dialog(1, &doc, "Project (*.kvs)|*.kvs|Wave (*.wav)|*.wav;*.wave||", scratch_.File("x.kvs").c_str());
        dialog.SetFormats(nullptr, formats, 1);
        std::string lower = otherPath;
        for (char& c : lower)
            c = char(tolower(static_cast<unsigned char>(c)));
        // A path too long for the system is refused in the program's words, and the dialog
        // stays up for the next name.
        const std::string tooLong = std::string(MAX_PATH - scratch_.Path().size(), 'n') + ".wav";
        // A device's name is no file: refused before any question about replacing it.
        std::vector<std::string> answers =
            OfferNames(dialog, {"a|b.wav", lower, tooLong, "c|d.wav", "CON.wav", "nul", "Com1.kvs", "aux .wav"});
        ASSERT_EQ(8u, answers.size());
        EXPECT_EQ(Text(20251), answers[0]);
        EXPECT_EQ(Text(20252), answers[1]);
        EXPECT_EQ(Text(20400), answers[2]);
        for (size_t i = 3; i < answers.size(); ++i)
            EXPECT_EQ(Text(20251), answers[i]) << i;
    }
    {
        // A filter change turns the name's extension into the new filter's first one.
        CSaveDlg dialog(0, &doc, "Project (*.kvs)|*.kvs|Wave (*.wav)|*.wav;*.wave||", nullptr);
        dialog.SetFormats(nullptr, formats, 2);
        std::string renamed;
        int step = 0;
        TimerScript script([&] {
            if (!dialog.m_hWnd)
                return false;
            HWND explorer = dialog.GetExplorerWindow();
            HWND types = GetDlgItem(explorer, cmb1);
            if (step == 0) {
                SetWindowTextA(NameBox(explorer), "name.wav");
                SendMessageA(types, CB_SETCURSEL, 0, 0);
                SendMessageA(explorer, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), (LPARAM)types);
                SendMessageA(explorer, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), (LPARAM)types);
                ++step;
                return false;
            }
            char text[MAX_PATH] = {};
            GetWindowTextA(NameBox(explorer), text, sizeof(text));
            renamed = text;
            PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
            return true;
        });
        dialog.DoModal();
        EXPECT_EQ("name.kvs", renamed);
    }
    docTemplate.RemoveDocument(&doc);
    docTemplate.RemoveDocument(&other);
}

// A name typed without an extension is the chosen format's file: the first filter's, another
// filter's after a type change, and an existing file of that name is asked about first.
TEST_F(FileDialogTest, ANameTypedWithoutExtensionTakesTheChosenFormats)
{
    CNyMultiTrackDoc doc;
    doc.m_bAutoDelete = FALSE;
    const std::vector<FileFormatEntry> formats = ProjectAndWaveFormats();
    const char* filter = "Project (*.kvs)|*.kvs|Wave (*.wav)|*.wav;*.wave||";
    ASSERT_TRUE(WriteBytes(scratch_.File("old.wav"), {1}));
    const struct {
        int filterIndex;  // the filter the dialog opens with
        int chosenFilter; // 0, or the filter chosen before the name is typed
        const char* typed;
        const char* saved;
        bool asked; // an overwrite question came up (and was answered Yes)
    } cases[] = {
        {2, 0, "song", "song.wav", false}, {1, 0, "song", "song.kvs", false},       {1, 2, "song", "song.wav", false},
        {2, 0, "old", "old.wav", true},    {2, 0, "song.wave", "song.wave", false},
    };
    for (const auto& c : cases) {
        CSaveDlg dialog(0, &doc, filter, scratch_.File("start").c_str());
        dialog.SetFormats(nullptr, formats, c.filterIndex);
        int step = 0;
        bool asked = false;
        TimerScript script([&] {
            if (!dialog.m_hWnd)
                return false;
            HWND explorer = dialog.GetExplorerWindow();
            if (step == 0) {
                if (c.chosenFilter) {
                    HWND types = GetDlgItem(explorer, cmb1);
                    SendMessageA(types, CB_SETCURSEL, WPARAM(c.chosenFilter - 1), 0);
                    SendMessageA(explorer, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), (LPARAM)types);
                    SendMessageA(explorer, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), (LPARAM)types);
                }
                SetWindowTextA(NameBox(explorer), c.typed);
                PostMessageA(explorer, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(explorer, IDOK));
                ++step;
                return false;
            }
            if (HWND box = FindBox(explorer)) {
                asked = true;
                PostMessageA(box, WM_COMMAND, IDYES, 0);
                return false;
            }
            if (++step > 40) {
                PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
                return true;
            }
            return false;
        });
        EXPECT_EQ(IDOK, dialog.DoModal()) << c.typed;
        EXPECT_EQ(scratch_.File(c.saved), std::string(dialog.GetPathName())) << c.typed;
        EXPECT_EQ(c.asked, asked) << c.typed;
    }
}

// The name checks without the dialog: a folder that cannot be written, a read-only file.
TEST_F(FileDialogTest, SaveTargetChecks)
{
    std::string blocker = scratch_.File("blocker");
    ASSERT_TRUE(WriteBytes(blocker, {1}));
    std::string readOnly = scratch_.File("ro.wav");
    ASSERT_TRUE(WriteBytes(readOnly, {1}));
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    const struct {
        std::string path;
        UINT refusal;
    } cases[] = {
        {scratch_.File("fine.wav"), 0},     {blocker + "\\in.wav", 20455}, {readOnly, 20249},
        {scratch_.File("song.w?v"), 20251}, {scratch_.Path(), 20251},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.refusal, CSaveDlg::CheckTarget(c.path.c_str(), nullptr)) << c.path;
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ("song.kvs", CSaveDlg::ReplaceExtension("C:\\x\\song.wav", "kvs;kv"));
}

// Files added to a document: 1 + 2 + 6 channels pass the six a document holds; a 12-bit file
// is a format the program cannot hold.
TEST_F(FileDialogTest, OpenDialogRefusesTooManyChannelsAndUnusableFormats)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    std::string stereo = Wav("stereo.wav", kPcm16, 2), six = Wav("six.wav", kPcm16, 6);
    // A plain header that says 12 bits.
    Bytes fmt, body, riff;
    fmt.u16(1).u16(1).u32(44100).u32(88200).u16(2).u16(12);
    body.id("WAVE").chunk("fmt ", fmt).chunk("data", Bytes().raw(std::vector<uint8_t>(2000, 0)));
    riff.chunk("RIFF", body);
    std::string odd = scratch_.File("twelve.wav");
    ASSERT_TRUE(WriteBytes(odd, riff.b));
    ComRef<IMtTrackSet> set;
    ASSERT_EQ(S_OK, MtEngine::CreateTrackSet(set));
    set->SetFormat(16, 44100);
    set->SetChannelLimit(6);
    Engine engine(16, 44100);
    ASSERT_EQ(S_OK, engine.AddRawTrack(std::vector<uint8_t>(2000, 1), 1));

    FileFormatEntry types[1] = {};
    types[0].type = 3;
    std::strcpy(types[0].extensions, "wav");
    ErrorText errors(GetResourceModule());
    const std::string tooMany = errors.GetText(static_cast<HRESULT>(0x83E807D5));
    const std::string format = errors.GetText(static_cast<HRESULT>(0x83E804B4));
    COpenDlg dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                    "Wave (*.wav)|*.wav|All (*.*)|*.*||", nullptr, "Import", 1000);
    dialog.SetFormatTable(fio.Get(), 1, types, engine.Set());
    dialog.m_ofn.lpstrInitialDir = scratch_.Path().c_str();
    // A file whose path is past what the system takes is refused in the program's words, not
    // as a file that does not exist.
    const std::string tooLong = std::string(MAX_PATH - scratch_.Path().size(), 'n') + ".wav";
    Wav(tooLong, kPcm16, 1);
    std::vector<std::string> answers =
        OfferNames(dialog, {"\"stereo.wav\" \"six.wav\"", odd, tooLong, "\"stereo.wav\""});
    ASSERT_EQ(4u, answers.size());
    EXPECT_EQ(tooMany, answers[0]);
    EXPECT_EQ(format, answers[1]);
    EXPECT_EQ(Text(20400), answers[2]);
    EXPECT_EQ("", answers[3]); // one stereo file fits
    EXPECT_EQ(S_OK, COpenDlg::CheckSelection(fio.Get(), engine.Set(), {stereo}, -1));
    EXPECT_EQ(static_cast<HRESULT>(0x83E807D5), COpenDlg::CheckSelection(fio.Get(), engine.Set(), {stereo, six}, -1));
}

// A selection longer than the name buffer is not lost as a cancel: the buffer grows.
TEST_F(FileDialogTest, OpenDialogKeepsALargeMultipleSelection)
{
    std::string typed;
    std::vector<std::string> expected;
    for (int i = 0; i < 70; ++i) {
        std::string name =
            "a_long_file_name_for_the_selection_" + std::string(100, char('a' + i % 26)) + std::to_string(i) + ".wav";
        ASSERT_TRUE(WriteBytes(scratch_.File(name), {1}));
        typed += "\"" + name + "\" ";
        expected.push_back(scratch_.File(name));
    }
    COpenDlg dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                    "All (*.*)|*.*||", nullptr, "Open", 57601);
    dialog.m_ofn.lpstrInitialDir = scratch_.Path().c_str();
    std::vector<std::string> answers = OfferNames(dialog, {typed});
    std::vector<std::string> paths;
    dialog.GetSelectedPaths(paths);
    std::sort(paths.begin(), paths.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, paths);
}

// A stand-in for the system dialog's answers to CDM_GETSPEC and CDM_GETFOLDERPATH as it gives
// them under a double-byte code page: the length counted in characters, and an answer longer
// than the buffer cut at its end without an end mark.
struct DialogAnswers {
    std::string folder;
    std::string typed;
    UINT codePage;
};

LRESULT CALLBACK AnsweringProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* answers = reinterpret_cast<DialogAnswers*>(::GetWindowLongPtrA(wnd, GWLP_USERDATA));
    if (!answers || (msg != CDM_GETSPEC && msg != CDM_GETFOLDERPATH))
        return ::DefWindowProcA(wnd, msg, wp, lp);
    const std::string& text = msg == CDM_GETSPEC ? answers->typed : answers->folder;
    LRESULT characters = 1;
    for (size_t i = 0; i < text.size(); ++i, ++characters)
        if (::IsDBCSLeadByteEx(answers->codePage, BYTE(text[i])))
            ++i;
    if (lp) {
        const std::string withEnd = text + '\0';
        std::memcpy(reinterpret_cast<char*>(lp), withEnd.data(), std::min<size_t>(withEnd.size(), wp));
    }
    return characters;
}

// Japanese (code page 932) names: 表 is \x95\x5c, its second byte that of '\\'; ソ能 and 予定表
// take two bytes a character.
TEST_F(FileDialogTest, ASelectionInAJapaneseFolderIsReadWhole)
{
    const std::string folder = "C:\\\x8e\x91\x97\xbf\x95\x5c"; // C:\資料表
    const std::string so = "\x83\x5c\x94\x5c.wav", plan = "\x97\x5c\x92\xe8\x95\x5c.wav";
    struct Case {
        std::string folder, typed;
        UINT codePage;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {folder, "abc.wav", 932, {folder + "\\abc.wav"}},
        {folder,
         "\"abc.wav\" \"" + so + "\" \"" + plan + "\"",
         932,
         {folder + "\\abc.wav", folder + "\\" + so, folder + "\\" + plan}},
        {folder + "\\", "\"" + so + "\" \"D:\\x.wav\"", 932, {folder + "\\" + so, "D:\\x.wav"}},
        {"C:\\a\x95\x5c",
         "abc.wav",
         1252,
         {"C:\\a\x95\x5c"
          "abc.wav"}}, // single-byte: it ends in '\\'
        {"C:\\a", "\"b.wav\" \"c.wav\"", 1252, {"C:\\a\\b.wav", "C:\\a\\c.wav"}},
    };
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = AnsweringProc;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "KvTestDialogAnswers";
    ::RegisterClassA(&windowClass);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " | " + c.typed + " | " + std::to_string(c.codePage));
        DialogAnswers answers{c.folder, c.typed, c.codePage};
        HWND explorer = ::CreateWindowA("KvTestDialogAnswers", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        windowClass.hInstance, nullptr);
        ASSERT_NE(explorer, nullptr);
        ::SetWindowLongPtrA(explorer, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&answers));
        EXPECT_EQ(COpenDlg::ReadSelection(explorer, c.codePage), c.paths);
        ::DestroyWindow(explorer);
    }
}

// Preview on a system without a sound device says so instead of doing nothing.
TEST_F(FileDialogTest, PreviewWithoutASoundDeviceSaysSo)
{
    std::string wav = Wav("tone.wav", kPcm16, 1);
    COpenDlg dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "All (*.*)|*.*||", nullptr, "Open",
                    57601);
    dialog.m_ofn.lpstrInitialDir = scratch_.Path().c_str();
    IKvSKsFIO* player = GetDocumentHost().FileModule();
    ASSERT_NE(player, nullptr);
    dialog.SetFormatTable(player, 0, nullptr, nullptr);
    std::string shown;
    bool pressed = false;
    int ticks = 0;
    TimerScript script([&] {
        if (!dialog.m_hWnd)
            return false;
        HWND explorer = dialog.GetExplorerWindow();
        if (++ticks > 100) { // no box came: the test fails below
            PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        if (HWND box = FindBox(explorer)) {
            char text[1024] = {};
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            shown = text;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        if (!pressed) {
            SetWindowTextA(NameBox(explorer), wav.c_str());
            PostMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_OPEN_PREVIEW, BN_CLICKED),
                         LPARAM(GetDlgItem(dialog.m_hWnd, IDC_OPEN_PREVIEW)));
            pressed = true;
        }
        return false;
    });
    dialog.DoModal();
    EXPECT_EQ(shown, std::string(ErrorText(GetResourceModule()).GetText(static_cast<HRESULT>(0x83E80450))));
}

// Save As offers the project formats of the file module's table and remembers the folder.
TEST_F(FileDialogTest, SaveAsDialogOffersProjectFormatsAndRemembersTheFolder)
{
    CNyMultiTrackDoc doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.CreateEngine());
    SaveAsChoice choice;
    std::vector<std::string> filters;
    TimerScript script([&] {
        HWND explorer = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND wnd, LPARAM lp) {
                char cls[16] = {};
                GetClassNameA(wnd, cls, sizeof(cls));
                if (lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(wnd) && GetDlgItem(wnd, cmb1)) {
                    *reinterpret_cast<HWND*>(lp) = wnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&explorer));
        if (!explorer)
            return false;
        HWND types = GetDlgItem(explorer, cmb1);
        for (LRESULT i = 0, n = SendMessageA(types, CB_GETCOUNT, 0, 0); i < n; ++i) {
            char text[512] = {};
            SendMessageA(types, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            filters.push_back(text);
        }
        SetWindowTextA(NameBox(explorer), scratch_.File("chosen").c_str());
        PostMessageA(explorer, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(explorer, IDOK));
        return true;
    });
    ASSERT_TRUE(RunSaveAsDialog(&doc, 1, &choice));
    EXPECT_EQ(3u, filters.size());
    EXPECT_TRUE(choice.type == 0 || choice.type == 1 || choice.type == 20);
    EXPECT_EQ(0u, choice.path.find(scratch_.File("chosen")));
    std::string folder;
    GetSettingString("Settings", "LastSaveDir", "", &folder);
    EXPECT_EQ(scratch_.Path(), folder + "\\");
}

// The user's way through the dialogs: a WAV with cues opened, a track added, saved as a
// project in the Save As dialog and opened again; exported in the Export dialog and opened.
TEST_F(FileDialogTest, OpenAddTrackSaveAsProjectExportAndReopen)
{
    WavSpec wav;
    wav.form = kPcm16;
    wav.data = TestFrames(kPcm16, 2, 3000, 5);
    wav.marks = {{100, 0, "cue"}};
    std::string source = scratch_.File("song.wav");
    ASSERT_TRUE(WriteBytes(source, BuildWav(wav).b));
    CNyMultiTrackDoc doc;
    doc.m_bAutoDelete = FALSE;
    CNyMultiTrackView view;
    doc.AddView(&view);
    ASSERT_TRUE(doc.OnOpenDocument(source.c_str()));
    ASSERT_EQ(2, doc.GetTrackCount());
    ComRef<IMtTrack> added;
    ASSERT_EQ(S_OK, doc.GetTrackSet()->InsertTrack(0, 1, added.Out(), -1));

    auto chooseIn = [&](int mode, const std::string& name, SaveAsChoice* choice) {
        bool typed = false;
        TimerScript script([&] {
            HWND explorer = nullptr;
            EnumThreadWindows(
                GetCurrentThreadId(),
                [](HWND wnd, LPARAM lp) {
                    char cls[16] = {};
                    GetClassNameA(wnd, cls, sizeof(cls));
                    if (lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(wnd) && GetDlgItem(wnd, cmb1)) {
                        *reinterpret_cast<HWND*>(lp) = wnd;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&explorer));
            if (!explorer)
                return false;
            if (HWND box = FindBox(explorer)) {
                char text[1024] = {};
                GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
                ADD_FAILURE() << "unexpected box: " << text;
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
                return true;
            }
            if (typed)
                return false;
            typed = true;
            SetWindowTextA(NameBox(explorer), name.c_str());
            PostMessageA(explorer, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(explorer, IDOK));
            return false;
        });
        return RunSaveAsDialog(&doc, mode, choice);
    };

    SaveAsChoice project;
    ASSERT_TRUE(chooseIn(1, scratch_.File("song.kvs"), &project));
    ASSERT_TRUE(doc.SaveAsChosen(1, project));
    EXPECT_EQ(project.type, doc.GetFileType());
    CNyMultiTrackDoc reopened;
    reopened.m_bAutoDelete = FALSE;
    CNyMultiTrackView reopenedView;
    reopened.AddView(&reopenedView);
    ASSERT_TRUE(reopened.OnOpenDocument(project.path.c_str()));
    EXPECT_EQ(3, reopened.GetTrackCount());
    std::vector<LabelRecord> cues;
    reopened.FindLabelsInRange(-1, cues, 0, -1, kLabelCue);
    ASSERT_EQ(1u, cues.size());
    EXPECT_STREQ("cue", cues[0].name);

    SaveAsChoice exported;
    ASSERT_TRUE(chooseIn(0, scratch_.File("mix.wav"), &exported));
    EXPECT_EQ(3, exported.type);
    // Three tracks written as a stereo mixdown: the document asks whether to open the file.
    std::string asked;
    {
        TimerScript answer([&] {
            HWND box = FindBox(nullptr);
            if (!box)
                return false;
            char text[1024] = {};
            GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
            asked = text;
            PostMessageA(box, WM_COMMAND, IDNO, 0);
            return true;
        });
        ASSERT_TRUE(doc.SaveAsChosen(0, exported));
    }
    EXPECT_EQ(Text(20246), asked);
    CNyMultiTrackDoc mix;
    mix.m_bAutoDelete = FALSE;
    CNyMultiTrackView mixView;
    mix.AddView(&mixView);
    ASSERT_TRUE(mix.OnOpenDocument(exported.path.c_str()));
    EXPECT_EQ(2, mix.GetTrackCount());
    EXPECT_EQ(3000, mix.GetLength());
}

// Each file chosen in the dialog's list: the panel names its format, length and time (none for a
// project, whose length the player does not know) and Preview is offered only for a sound the
// player can play; a project, a file of too many channels, an empty file and one of noise leave
// it off (the last two with an empty panel), and none of them hangs the dialog.
TEST_F(FileDialogTest, ChosenFilesAreDescribedAndOnlyPlayableSoundsOfferPreview)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    const std::string wav = Wav("tone.wav", kPcm16, 2);
    Wav("six.wav", kPcm16, 6);
    ASSERT_TRUE(WriteBytes(scratch_.File("empty.wav"), {}));
    std::vector<uint8_t> noise(5000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7919 >> 3);
    ASSERT_TRUE(WriteBytes(scratch_.File("noise.wav"), noise));
    // Files that describe a sound of no frames: nothing to preview.
    {
        WavSpec silent = Pcm16Spec(2, {});
        ASSERT_TRUE(WriteBytes(scratch_.File("silent.wav"), BuildWav(silent).b));
        Bytes avih, strh, strf, hdrl;
        avih.u32(22676).u32(176400).u32(0).u32(0x10).u32(0).u32(0).u32(1).u32(0).u32(0).u32(0);
        avih.u32(0).u32(0).u32(0).u32(0);
        strh.id("auds").u32(0).u32(0).u16(0).u16(0).u32(0).u32(4).u32(176400).u32(0).u32(0).u32(0).u32(0xFFFFFFFF);
        strh.u32(4).u16(0).u16(0).u16(0).u16(0);
        strf.u16(1).u16(2).u32(44100).u32(176400).u16(4).u16(16).u16(0);
        hdrl.id("hdrl").chunk("avih", avih).chunk("LIST", Bytes().id("strl").chunk("strh", strh).chunk("strf", strf));
        ASSERT_TRUE(WriteBytes(
            scratch_.File("silent.avi"),
            Bytes().chunk("RIFF", Bytes().id("AVI ").chunk("LIST", hdrl).chunk("LIST", Bytes().id("movi"))).b));
    }
    {
        CNyMultiTrackDoc doc;
        doc.m_bAutoDelete = FALSE;
        CNyMultiTrackView view;
        doc.AddView(&view);
        ASSERT_TRUE(doc.OnOpenDocument(wav.c_str()));
        SaveAsChoice project;
        project.path = scratch_.File("song.kvs");
        project.type = 1;
        ASSERT_TRUE(doc.SaveAsChosen(1, project));
    }

    struct Case {
        const char* name;
        const char* format;
        const char* samples;
        const char* time;
        bool preview;
    };
    const Case cases[] = {
        {"tone.wav", "Wave", "1,000", "00:00.022", true},
        {"six.wav", "Wave", "1,000", "00:00.022", false},
        {"song.kvs", "Project V2", "", "", false},
        {"empty.wav", "", "", "", false},
        {"noise.wav", "", "", "", false},
        {"silent.wav", "Wave", "0", "00:00.000", false},
        {"silent.avi", "AVI", "0", "00:00.000", false},
    };
    struct Seen {
        std::string format, samples, time;
        bool preview = false;
        bool chosen = false;
    };
    std::vector<Seen> seen(std::size(cases));
    COpenDlg dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "All (*.*)|*.*||", nullptr, "Open",
                    57601);
    dialog.m_ofn.lpstrInitialDir = scratch_.Path().c_str();
    dialog.SetFormatTable(fio.Get(), 0, nullptr, nullptr);
    size_t next = 0;
    int ticks = 0;
    bool waiting = false;
    TimerScript script([&] {
        if (!dialog.m_hWnd)
            return false;
        HWND explorer = dialog.GetExplorerWindow();
        HWND list = FileList(explorer);
        if (++ticks > 200 || next == seen.size()) { // 10 s, or every file seen
            PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        if (!list)
            return false;
        if (waiting) {
            // What the panel shows for the file chosen a tick ago.
            char text[256] = {};
            GetDlgItemTextA(dialog.m_hWnd, IDC_OPEN_FORMAT, text, sizeof text);
            seen[next].format = text;
            GetDlgItemTextA(dialog.m_hWnd, IDC_OPEN_SAMPLES, text, sizeof text);
            seen[next].samples = text;
            GetDlgItemTextA(dialog.m_hWnd, IDC_OPEN_TIME, text, sizeof text);
            seen[next].time = text;
            seen[next].preview = IsWindowEnabled(GetDlgItem(dialog.m_hWnd, IDC_OPEN_PREVIEW)) != FALSE;
            seen[next].chosen = true;
            ++next;
            waiting = false;
            return false;
        }
        // The next file chosen in the list as a click chooses it.
        if (!ChooseInFileList(list, cases[next].name))
            return false;
        waiting = true;
        return false;
    });
    dialog.DoModal();
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(seen[i].chosen) << "not found in the dialog's list";
        EXPECT_EQ(cases[i].format, seen[i].format);
        EXPECT_EQ(cases[i].samples, seen[i].samples);
        EXPECT_EQ(cases[i].time, seen[i].time);
        EXPECT_EQ(cases[i].preview, seen[i].preview);
    }
}

// A file chosen, then another folder opened by typing its name: the panel no longer describes
// the file left behind, and Preview, which could only play that file, is off.
TEST_F(FileDialogTest, OpeningAnotherFolderClearsTheChosenFilesPanel)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    Wav("tone.wav", kPcm16, 2);
    const std::string other = scratch_.File("other");
    ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr));
    COpenDlg dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "All (*.*)|*.*||", nullptr, "Open",
                    57601);
    dialog.m_ofn.lpstrInitialDir = scratch_.Path().c_str();
    dialog.SetFormatTable(fio.Get(), 0, nullptr, nullptr);
    struct Panel {
        std::string format, samples, time;
        bool preview = false;
    };
    auto read = [&] {
        Panel p;
        char text[256] = {};
        GetDlgItemTextA(dialog.m_hWnd, IDC_OPEN_FORMAT, text, sizeof text);
        p.format = text;
        GetDlgItemTextA(dialog.m_hWnd, IDC_OPEN_SAMPLES, text, sizeof text);
        p.samples = text;
        GetDlgItemTextA(dialog.m_hWnd, IDC_OPEN_TIME, text, sizeof text);
        p.time = text;
        p.preview = IsWindowEnabled(GetDlgItem(dialog.m_hWnd, IDC_OPEN_PREVIEW)) != FALSE;
        return p;
    };
    Panel chosen, moved;
    std::string folder;
    int step = 0, ticks = 0;
    TimerScript script([&] {
        if (!dialog.m_hWnd)
            return false;
        HWND explorer = dialog.GetExplorerWindow();
        HWND list = FileList(explorer);
        if (++ticks > 200) { // 10 s
            PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        if (!list)
            return false;
        if (step == 0) {
            // The file chosen in the list as a click chooses it.
            if (!ChooseInFileList(list, "tone.wav"))
                return false;
            ++step;
            return false;
        }
        if (step == 1) {
            chosen = read();
            // The folder's name typed and Open pressed.
            SetWindowTextA(NameBox(explorer), "other");
            PostMessageA(explorer, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(explorer, IDOK));
            ++step;
            return false;
        }
        char path[MAX_PATH] = {};
        SendMessageA(explorer, CDM_GETFOLDERPATH, sizeof path, reinterpret_cast<LPARAM>(path));
        folder = path;
        if (folder.size() < 6 || _stricmp(folder.c_str() + folder.size() - 6, "\\other") != 0)
            return false;
        if (++step < 5) // a few ticks for what the dialog does after the move
            return false;
        moved = read();
        PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    dialog.DoModal();
    // Before the move the panel described the file and offered Preview.
    EXPECT_EQ("Wave", chosen.format);
    EXPECT_EQ("1,000", chosen.samples);
    EXPECT_TRUE(chosen.preview);
    ASSERT_GE(step, 5) << "the dialog did not open the folder; it shows " << folder;
    EXPECT_EQ("", moved.format);
    EXPECT_EQ("", moved.samples);
    EXPECT_EQ("", moved.time);
    EXPECT_FALSE(moved.preview);
}

TEST_F(FileDialogTest, PanelTexts)
{
    EXPECT_EQ("999", COpenDlg::FormatSampleCount(999));
    EXPECT_EQ("1,234,567", COpenDlg::FormatSampleCount(1234567));
    // Counts past 32 bits show whole.
    EXPECT_EQ("4,294,967,296", COpenDlg::FormatSampleCount(int64_t(1) << 32));
    EXPECT_EQ("", COpenDlg::FormatSampleCount(-1));
    EXPECT_EQ("01:01.500", COpenDlg::FormatDuration(615000000));
}

} // namespace
