// One copy of the program per logon session: a second start hands its file to the first and
// ends; a copy of another user (its mutex and the block naming its user) refuses the start.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include "FwResource.h"
#include "ProgramProcess.h"
#include "TestSupport.h"
#include "WavFile.h"

#include <algorithm>
#include <string>
#include <vector>

using kvtest::ProgramProcess;

namespace {

std::string Program()
{
    return kvtest::BinFolder() + "KvSound5EU.exe";
}

std::vector<std::string> SessionFiles(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "KVC*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

std::string ReadSetting(const char* name)
{
    char text[64] = {};
    DWORD size = sizeof text, type = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, "Software\\Korvane\\KorvaneSound5 Tarn US\\Settings", name, RRF_RT_ANY, &type,
                     text, &size) != ERROR_SUCCESS)
        return "";
    if (type == REG_DWORD)
        return std::to_string(*reinterpret_cast<DWORD*>(text));
    return text;
}

// A window's class and title, for a failure's message.
std::string WindowName(HWND window)
{
    char name[64] = {}, title[64] = {};
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, title, sizeof title);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return std::string(name) + " \"" + title + "\" of process " + std::to_string(process);
}

// Whether the running copy shows a window titled name within ten seconds.
bool OpensWindow(HWND frame, const std::string& name)
{
    for (int i = 0; i < 200; ++i, Sleep(50))
        if (kvtest::HasChildTitled(frame, name))
            return true;
    return false;
}

} // namespace

TEST(ProgramInstance, ASecondStartHandsItsFileToTheFirstAndACleanCloseLeavesNothing)
{
    kvtest::ClearProgramKey();
    kvtest::ScratchFolder scratch;
    const std::string file = scratch.File("a file with spaces.wav");
    ASSERT_TRUE(kvtest::WriteWav16(file, 2, 44100, std::vector<int16_t>(2 * 4410, 1000)));

    ProgramProcess first(Program());
    HWND frame = first.WaitForFrame();
    ASSERT_NE(frame, nullptr) << "the first copy shows no main frame";
    // The shell opens the program's documents by the same DDE command.
    char value[64] = {};
    DWORD size = sizeof value;
    RegGetValueA(HKEY_CURRENT_USER, "Software\\Classes\\KorvaneSound.MultiTrack\\shell\\open\\ddeexec\\Application",
                 nullptr, RRF_RT_REG_SZ, nullptr, value, &size);
    EXPECT_STREQ(value, "KvSound");
    size = sizeof value;
    RegGetValueA(HKEY_CURRENT_USER, "Software\\Classes\\KorvaneSound.MultiTrack\\shell\\open\\ddeexec\\Topic", nullptr,
                 RRF_RT_REG_SZ, nullptr, value, &size);
    EXPECT_STREQ(value, "System");

    {
        ProgramProcess second(Program(), "\"" + file + "\"");
        bool shown = false, ended = false;
        for (int i = 0; i < 1000 && !ended; ++i) {
            shown = shown || second.Frame() != nullptr || !second.Boxes().empty();
            ended = second.WaitForExit(20);
        }
        ASSERT_TRUE(ended) << "the second copy did not end";
        EXPECT_FALSE(shown) << "the second copy showed a window";
    }
    EXPECT_TRUE(OpensWindow(frame, "a file with spaces")) << "the first copy did not open the file handed over";

    {
        // Without a file the second start only activates the first.
        ProgramProcess third(Program());
        ASSERT_TRUE(third.WaitForExit(20000)) << "the third copy did not end";
    }
    EXPECT_TRUE(first.Boxes().empty()) << kvtest::BoxText(first.Boxes().front());

    PostMessageA(frame, WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(first.WaitForExit(20000, &code)) << "the program did not end";
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ReadSetting("DefaultSamplesPerSec"), "44100") << "settings were not saved";
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    EXPECT_TRUE(SessionFiles(std::string(temp) + "kv5eu\\").empty());
}

// A second start puts the running copy in front: its frame, or the dialog it has open (its
// last active pop-up) when there is one.
TEST(ProgramInstance, ASecondStartPutsTheRunningCopysFrameOrOpenDialogInFront)
{
    kvtest::ClearProgramKey();
    ProgramProcess first(Program());
    HWND frame = first.WaitForFrame();
    ASSERT_NE(frame, nullptr) << "the first copy shows no main frame";
    for (bool withDialog : {false, true}) {
        SCOPED_TRACE(withDialog ? "a dialog open" : "no dialog");
        HWND front = frame;
        if (withDialog) {
            PostMessageA(frame, WM_COMMAND, ID_APP_ABOUT, 0);
            front = first.WaitForBox();
            ASSERT_NE(front, nullptr) << "no About box";
        }
        // Something else in front before the second start.
        SetForegroundWindow(GetDesktopWindow());
        ProgramProcess second(Program());
        ASSERT_TRUE(second.WaitForExit(20000)) << "the second copy did not end";
        // The running copy takes its activation, sent ahead of this message, when its thread
        // next looks at its messages.
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
        HWND foreground = GetForegroundWindow();
        EXPECT_EQ(foreground, front) << "in front: " << WindowName(foreground) << "; the frame's last pop-up: "
                                     << WindowName(GetLastActivePopup(frame));
        if (withDialog)
            PostMessageA(front, WM_COMMAND, IDCANCEL, 0);
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(first.WaitForExit(20000));
}

// Two starts at once, the second naming a file: whichever copy comes second waits for the
// first to stand, hands over and ends; the file is open in the one that stays.
TEST(ProgramInstance, AStartDuringTheFirstOnesStartUpStillHandsItsFileOver)
{
    kvtest::ClearProgramKey();
    kvtest::ScratchFolder scratch;
    const std::string file = scratch.File("started early.wav");
    ASSERT_TRUE(kvtest::WriteWav16(file, 1, 22050, std::vector<int16_t>(2205, 0)));
    ProgramProcess first(Program());
    ProgramProcess second(Program(), "\"" + file + "\"");
    // One of the two ends by itself.
    bool firstEnded = false, secondEnded = false;
    for (int i = 0; i < 400 && !firstEnded && !secondEnded; ++i) {
        firstEnded = first.WaitForExit(0);
        secondEnded = second.WaitForExit(0);
        Sleep(50);
    }
    ASSERT_TRUE(firstEnded != secondEnded) << "exactly one copy must stay";
    const ProgramProcess& stays = firstEnded ? second : first;
    HWND frame = stays.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(OpensWindow(frame, "started early")) << "the file was lost between the two copies";
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(stays.WaitForExit(20000));
}

// The program on a system where copies of several users meet: Wine reports that version to
// the program alone while the object lives.
class SystemWithUserSessions {
public:
    SystemWithUserSessions() { RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "Version", REG_SZ, "win10", 6); }
    ~SystemWithUserSessions() { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }

private:
    static constexpr const char* kKey = "Software\\Wine\\AppDefaults\\KvSound5EU.exe";
};

TEST(ProgramInstance, AnotherUsersCopyRefusesTheStartNamingItsUser)
{
    SystemWithUserSessions system;
    struct Case {
        const char* what;
        std::vector<unsigned char> block;
        std::string expected;
    };
    std::vector<unsigned char> someone(4096, 0), empty(4096, 0), unterminated(4096, 'A');
    const DWORD someoneWord = 9, emptyWord = 2;
    memcpy(someone.data(), &someoneWord, 4);
    memcpy(someone.data() + 4, "someone", 7);
    memcpy(empty.data(), &emptyWord, 4);
    const Case cases[] = {
        {"a named user", someone, "KorvaneSound is in use by someone and couldn't be started."},
        {"an empty block", empty, "KorvaneSound is in use by another user and couldn't be started."},
        {"4 KB without an end", unterminated,
         "KorvaneSound is in use by " + std::string(255, 'A') + " and couldn't be started."},
    };
    for (const Case& c : cases) {
        kvtest::ClearProgramKey();
        // What another user's copy holds: the global mutex and the block.
        HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\KorvaneSound.MutexBlockGlobal");
        HANDLE mapping =
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Global\\KvSoundMap");
        ASSERT_NE(mutex, nullptr);
        ASSERT_NE(mapping, nullptr);
        void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
        ASSERT_NE(view, nullptr);
        memcpy(view, c.block.data(), c.block.size());
        UnmapViewOfFile(view);

        ProgramProcess start(Program());
        HWND box = start.WaitForBox();
        ASSERT_NE(box, nullptr) << c.what;
        EXPECT_EQ(kvtest::BoxText(box), c.expected) << c.what;
        EXPECT_EQ(start.Frame(), nullptr) << c.what;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(start.WaitForExit(15000)) << c.what;
        CloseHandle(mapping);
        CloseHandle(mutex);
    }
}

// A second start naming a file the first copy cannot open: the running copy tells the user
// which file and why, where the user is looking.
TEST(ProgramInstance, ASecondStartWithAFileThatCannotOpenHasTheRunningCopySayWhy)
{
    kvtest::ClearProgramKey();
    kvtest::ScratchFolder scratch;
    const std::string noise = scratch.File("noise.wav");
    {
        FILE* f = fopen(noise.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs("not a sound file at all, only these words", f);
        fclose(f);
    }
    // A working folder (at most 248 characters) whose files' full names pass the limit.
    const std::string deep = scratch.Path() + std::string(247 - scratch.Path().size(), 'w');
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
    struct Case {
        std::string path, name, reason, folder;
    };
    const Case cases[] = {
        // The system's own words: "...cannot find the file..." or "File not found."
        {scratch.File("nowhere.wav"), "nowhere.wav", "not f"},
        {scratch.File("bad<name>.wav"), "bad<name>.wav", "name"},
        {noise, "noise.wav", "Invalid file format."},
        // A device's name read the device and hung the running copy.
        {scratch.File("aux.wav"), "aux.wav", "An invalid file name was specified."},
        {scratch.File("Com1 .kvs"), "Com1 .kvs", "An invalid file name was specified."},
        // Cut to the first 259 characters, it named another file.
        {scratch.File(std::string(240, 'd') + "\\long.wav"), "long.wav", "The path name is too long."},
        // Handed over as typed, it named a file in the running copy's folder.
        {"relative_long.wav", "relative_long.wav", "The path name is too long.", deep},
        // Wildcards, typed or left of letters the system's code page lacks (a Japanese name
        // comes as "??.wav"), named the first file they matched: "ab.wav" opened in its place.
        {scratch.File("??.wav"), "??.wav", "name"},
        {scratch.File("*.wav"), "*.wav", "name"},
    };
    ASSERT_TRUE(kvtest::WriteWav16(scratch.File("ab.wav"), 1, 44100, std::vector<int16_t>(4410, 1000)));
    ProgramProcess first(Program());
    HWND frame = first.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProcess second(Program(), "\"" + c.path + "\"", c.folder);
        HWND box = first.WaitForBox();
        ASSERT_NE(box, nullptr) << "the running copy said nothing";
        const std::string text = kvtest::BoxText(box);
        EXPECT_NE(text.find(c.name), std::string::npos) << text;
        // The reason follows the line that names the file.
        const std::string reason = text.substr(text.find(c.name) + c.name.size());
        EXPECT_NE(reason.find(c.reason), std::string::npos) << text;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(second.WaitForExit(20000)) << "the second copy did not end";
        for (int i = 0; i < 100 && !first.Boxes().empty(); ++i)
            Sleep(50);
    }
    // None of them opened anything, nor another file in their place.
    EXPECT_EQ(GetWindow(FindWindowExA(frame, nullptr, "MDIClient", nullptr), GW_CHILD), nullptr);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(first.WaitForExit(20000));
}

namespace {

// The document window (a child of the MDI client) whose caption starts with name.
HWND DocumentWindow(HWND frame, const std::string& name)
{
    HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char title[256] = {};
        GetWindowTextA(child, title, sizeof title);
        if (std::string(title).rfind(name, 0) == 0)
            return child;
    }
    return nullptr;
}

} // namespace

// A file handed over while the running copy's document window is maximized comes up
// maximized, in front, with the other window behind it no longer maximized.
TEST(ProgramInstance, AFileHandedOverWhileTheDocumentWindowIsMaximizedComesUpMaximized)
{
    kvtest::ClearProgramKey();
    kvtest::ScratchFolder scratch;
    const std::string first = scratch.File("first.wav"), second = scratch.File("second.wav");
    ASSERT_TRUE(kvtest::WriteWav16(first, 1, 44100, std::vector<int16_t>(4410, 1000)));
    ASSERT_TRUE(kvtest::WriteWav16(second, 1, 44100, std::vector<int16_t>(4410, -1000)));
    ProgramProcess running(Program(), "\"" + first + "\"");
    HWND frame = running.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    HWND firstWindow = nullptr;
    for (int i = 0; i < 200 && !(firstWindow && IsWindowVisible(firstWindow)); ++i, Sleep(50))
        firstWindow = DocumentWindow(frame, "first");
    ASSERT_NE(firstWindow, nullptr) << "the first file did not open";
    SendMessageA(GetParent(firstWindow), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(firstWindow), 0);
    ASSERT_TRUE(IsZoomed(firstWindow));

    ProgramProcess handing(Program(), "\"" + second + "\"");
    ASSERT_TRUE(handing.WaitForExit(20000)) << "the second copy did not end";
    HWND secondWindow = nullptr;
    for (int i = 0; i < 200 && !(secondWindow && IsWindowVisible(secondWindow)); ++i, Sleep(50))
        secondWindow = DocumentWindow(frame, "second");
    ASSERT_NE(secondWindow, nullptr) << "the file handed over did not open";
    // Its open has ended once the running copy answers.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    EXPECT_TRUE(IsZoomed(secondWindow));
    EXPECT_FALSE(IsZoomed(firstWindow));
    EXPECT_EQ(GetWindow(GetParent(secondWindow), GW_CHILD), secondWindow) << "not in front";
    EXPECT_TRUE(running.Boxes().empty());

    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(running.WaitForExit(20000));
}

// A file handed over while the running copy has a dialog up waits for the dialog: the dialog's
// OK works on what it was opened for, and the file opens once it has gone.
TEST(ProgramInstance, AFileHandedOverWhileADialogIsUpOpensWhenTheDialogHasGone)
{
    kvtest::ClearProgramKey();
    kvtest::ScratchFolder scratch;
    const std::string file = scratch.File("behind a dialog.wav");
    ASSERT_TRUE(kvtest::WriteWav16(file, 1, 44100, std::vector<int16_t>(4410, 1000)));
    ProgramProcess running(Program());
    HWND frame = running.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    PostMessageA(frame, WM_COMMAND, ID_APP_ABOUT, 0);
    HWND about = running.WaitForBox();
    ASSERT_NE(about, nullptr) << "no About box";
    ASSERT_FALSE(IsWindowEnabled(frame));

    ProgramProcess handing(Program(), "\"" + file + "\"");
    ASSERT_TRUE(handing.WaitForExit(20000)) << "the second copy did not end";
    // The command has come once the running copy answers after the second copy has gone.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    Sleep(300);
    EXPECT_FALSE(kvtest::HasChildTitled(frame, "behind a dialog")) << "opened behind the dialog";
    EXPECT_TRUE(IsWindow(about));

    PostMessageA(about, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(OpensWindow(frame, "behind a dialog")) << "the file handed over was lost";
    EXPECT_TRUE(running.Boxes().empty());
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(running.WaitForExit(20000));
}

namespace {

// The running copy's panes on screen: the visible windows its frame owns.
// Opens a file as the desktop does on a double click: the shell's open verb for its type, run
// by a process of its own as the desktop's is. Run here, the shell's conversation with the
// program left a window in this process that takes part in every later start's hand-over and,
// unserved while a test waits, held it up.
bool ShellOpen(const std::string& file)
{
    std::string command = "cmd.exe /c start \"\" \"" + file + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        return false;
    DWORD code = 1;
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
}

} // namespace

// A file handed to a minimised copy, by a second start or from the shell, restores it as the
// system's Restore does: the panes that minimising hid come back with the frame.
TEST(ProgramInstance, AFileHandedToAMinimisedCopyBringsBackItsPanes)
{
    kvtest::ClearProgramKey();
    kvtest::ScratchFolder scratch;
    // The program goes by what a file holds: the shell opens ".kvs" files with it.
    const std::string started = scratch.File("by a second start.wav"), shell = scratch.File("from the shell.kvs");
    for (const std::string& file : {started, shell})
        ASSERT_TRUE(kvtest::WriteWav16(file, 1, 44100, std::vector<int16_t>(4410, 1000)));
    ProgramProcess running(Program());
    HWND frame = running.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    std::vector<HWND> panes;
    for (int i = 0; i < 200 && panes.empty(); ++i, Sleep(50))
        panes = kvtest::ShownPanes(frame);
    ASSERT_FALSE(panes.empty()) << "a first start shows no panes";

    for (bool fromShell : {false, true}) {
        SCOPED_TRACE(fromShell ? "from the shell" : "by a second start");
        // The caption's Minimize button.
        PostMessageA(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        for (int i = 0; i < 200 && !(IsIconic(frame) && kvtest::ShownPanes(frame).empty()); ++i)
            Sleep(50);
        ASSERT_TRUE(IsIconic(frame));
        ASSERT_TRUE(kvtest::ShownPanes(frame).empty()) << "minimising left panes on screen";

        if (fromShell) {
            ASSERT_TRUE(ShellOpen(shell));
        } else {
            ProgramProcess handing(Program(), "\"" + started + "\"");
            ASSERT_TRUE(handing.WaitForExit(20000)) << "the second copy did not end";
        }
        EXPECT_TRUE(OpensWindow(frame, fromShell ? "from the shell" : "by a second start"))
            << "the file handed over was lost";
        EXPECT_FALSE(IsIconic(frame));
        for (HWND pane : panes) {
            char title[64] = {};
            GetWindowTextA(pane, title, sizeof title);
            EXPECT_TRUE(IsWindowVisible(pane)) << "\"" << title << "\" stayed hidden";
        }
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(running.WaitForExit(20000));
}

// The program's projects open from the shell: handed to the running copy by DDE, or to a copy
// the shell starts for them.
TEST(ProgramInstance, AProjectOpenedFromTheShellOpensInTheRunningCopyOrStartsOne)
{
    kvtest::ClearProgramKey();
    // Registered afresh by the start below.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}) {
        const std::string base = root == HKEY_CURRENT_USER ? "Software\\Classes\\" : "";
        RegDeleteTreeA(root, (base + "KorvaneSound.MultiTrack").c_str());
        RegDeleteTreeA(root, (base + ".kvs").c_str());
    }
    kvtest::ScratchFolder scratch;
    // The program goes by what a file holds, whatever its name.
    const std::string running = scratch.File("to the running copy.kvs"), starting = scratch.File("starts a copy.kvs");
    for (const std::string& file : {running, starting})
        ASSERT_TRUE(kvtest::WriteWav16(file, 1, 44100, std::vector<int16_t>(4410, 1000)));

    {
        ProgramProcess first(Program());
        HWND frame = first.WaitForFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(ShellOpen(running)) << "the shell does not know the program's projects";
        EXPECT_TRUE(OpensWindow(frame, "to the running copy")) << "the running copy did not open the project";
        PostMessageA(frame, WM_CLOSE, 0, 0);
        ASSERT_TRUE(first.WaitForExit(20000));
    }

    ASSERT_TRUE(ShellOpen(starting)) << "the shell did not start the program for the project";
    HWND frame = nullptr;
    for (int i = 0; i < 400 && !(frame = FindWindowA("KorvaneSound FrameWnd", nullptr)); ++i)
        Sleep(50);
    ASSERT_NE(frame, nullptr) << "no copy came up";
    EXPECT_TRUE(OpensWindow(frame, "starts a copy")) << "the copy the shell started did not open the project";
    DWORD id = 0;
    GetWindowThreadProcessId(frame, &id);
    HANDLE started = OpenProcess(SYNCHRONIZE, FALSE, id);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(started, 20000), WAIT_OBJECT_0);
    CloseHandle(started);
}

// A start while the last copy is still closing (its window gone, its exit work not done) comes
// up once that copy has ended, with its file, rather than ending with nothing shown.
TEST(ProgramInstance, AStartWhileTheLastCopyIsClosingComesUpOnceItHasEnded)
{
    kvtest::ClearProgramKey();
    kvtest::ScratchFolder scratch;
    const std::string file = scratch.File("after the last.wav");
    ASSERT_TRUE(kvtest::WriteWav16(file, 1, 44100, std::vector<int16_t>(4410, 1000)));
    // The closing copy: its block held, no frame.
    HANDLE closing = CreateMutexA(nullptr, FALSE, "KorvaneSound.MutexBlock");
    ASSERT_NE(closing, nullptr);
    ProgramProcess next(Program(), "\"" + file + "\"");
    Sleep(1500);
    CloseHandle(closing);
    HWND frame = next.WaitForFrame(20000);
    ASSERT_NE(frame, nullptr) << (next.WaitForExit(0) ? "the start ended with nothing shown" : "no main frame");
    EXPECT_TRUE(OpensWindow(frame, "after the last")) << "the file was not opened";
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(next.WaitForExit(20000));
}

// A folder written by hand into the settings, too long for a temporary file's name in it
// (over 246 characters): the start takes the usual folder instead of ending in a fault.
TEST(ProgramInstance, AHandWrittenFolderTooLongForATemporaryNameIsReplacedAtStart)
{
    for (const char* value : {"TempPath", "LastSaveDir"}) {
        SCOPED_TRACE(value);
        kvtest::ClearProgramKey();
        kvtest::ScratchFolder scratch;
        std::string folder = scratch.File("");
        while (folder.size() < 250) {
            folder += std::string(std::min<size_t>(60, 257 - folder.size()), 'f');
            ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
            folder += '\\';
        }
        folder.pop_back();
        ASSERT_GT(folder.size(), size_t(MAX_PATH - 14));
        ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Korvane\\KorvaneSound5 Tarn US\\Settings", value,
                                  REG_SZ, folder.c_str(), static_cast<DWORD>(folder.size() + 1)),
                  ERROR_SUCCESS);
        {
            ProgramProcess program(Program());
            HWND frame = program.WaitForFrame();
            ASSERT_NE(frame, nullptr) << "the start ended";
            EXPECT_TRUE(program.Boxes().empty()) << kvtest::BoxText(program.Boxes().front());
            // The value now names a usable folder of the usual length.
            EXPECT_FALSE(ReadSetting(value).empty());
            PostMessageA(frame, WM_CLOSE, 0, 0);
            EXPECT_TRUE(program.WaitForExit(20000));
        }
        kvtest::ClearProgramKey();
    }
}
