// "Last File List" through the running application object: documents of one title keep
// distinct entries, and the list opens them again.
#include <gtest/gtest.h>
#include <windows.h>

#include "NyApp.h"
#include "ProgramProcess.h"
#include "TestSupport.h"
#include "WavFile.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Reads every value of the user's Last File List key into a map from value name to data; a missing
// key gives an empty map. The loop stops at the first index for which RegEnumValueA does not
// return success, which is the end of the list or a value too long for the buffers.
std::map<std::string, std::string> StoredList()
{
    std::map<std::string, std::string> values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Korvane\\KorvaneSound5 Tarn US\\Last File List", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; ++i) {
        char name[300] = {}, data[600] = {};
        DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLength) !=
            ERROR_SUCCESS)
            break;
        // strnlen stops at the stored terminator or at the byte count the call returned, whichever
        // comes first, so data without a terminator still gives a bounded string.
        values[name] = std::string(data, strnlen(data, dataLength));
    }
    RegCloseKey(key);
    return values;
}

// Counts the open documents of the first registered document template only; the application must
// have registered one, since the template pointer is used without a check.
int OpenDocuments(CWinApp& app)
{
    int count = 0;
    POSITION pos = app.GetFirstDocTemplatePosition();
    CDocTemplate* docTemplate = app.GetNextDocTemplate(pos);
    // GetNextDoc moves doc on, so the loop needs no other step and ends when doc becomes null.
    for (POSITION doc = docTemplate->GetFirstDocPosition(); doc; docTemplate->GetNextDoc(doc))
        ++count;
    return count;
}

} // namespace

TEST(LastFiles, DocumentsOfOneTitleKeepTheirOwnEntriesAndOpenAgain)
{
    // Clearing the program's registry key at the start and at the end keeps lists and settings
    // from other tests out of this one and out of the tests after it.
    kvtest::ClearProgramKey();
    kvtest::ScratchFolder scratch;
    CreateDirectoryA(scratch.File("one").c_str(), nullptr);
    CreateDirectoryA(scratch.File("two, with comma").c_str(), nullptr);
    // Both files are named same.wav, so their documents share one title, and the second folder
    // puts a comma inside a path that is stored in a comma-separated entry.
    const std::string first = scratch.File("one\\same.wav"), second = scratch.File("two, with comma\\same.wav");
    ASSERT_TRUE(kvtest::WriteWav16(first, 1, 22050, std::vector<int16_t>(100, 0)));
    ASSERT_TRUE(kvtest::WriteWav16(second, 1, 22050, std::vector<int16_t>(100, 0)));
    {
        CNyApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(app.OpenDocumentFile(first.c_str()), nullptr);
        ASSERT_NE(app.OpenDocumentFile(second.c_str()), nullptr);
        // A value left from before goes.
        RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Korvane\\KorvaneSound5 Tarn US\\Last File List", "old", REG_SZ,
                        "C:\\old.kvs,0,0", 15);
        // The value planted just before is gone afterwards: exactly the two open documents are
        // written, each under a value name of its own.
        app.SaveLastFiles();
        std::map<std::string, std::string> list = StoredList();
        ASSERT_EQ(list.size(), 2u);
        std::vector<std::string> paths;
        for (const auto& entry : list)
            paths.push_back(entry.second);
        // The map is ordered by value name, not by path, so the paths are sorted before they are
        // compared.
        std::sort(paths.begin(), paths.end());
        // A WAV is file type 3, and a standard document opens its channels split.
        EXPECT_EQ(paths, (std::vector<std::string>{first + ",3,1", second + ",3,1"}));

        app.CloseAllDocuments(FALSE);
        ASSERT_EQ(OpenDocuments(app), 0);
        // Bringing the count from 0 back to 2 needs the entries just written to be read back
        // correctly, comma and all.
        app.ReopenLastFiles(0);
        EXPECT_EQ(OpenDocuments(app), 2) << "the path with a comma did not open again";
        // Exit closes the main window; the quit message that follows is taken off the queue so
        // that it does not end a later message loop in this test process.
        app.m_pMainWnd->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
        MSG quit;
        PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    kvtest::ClearProgramKey();
}

// The first start after installation opens the list the installer left for the machine;
// later starts open the user's own.
TEST(LastFiles, TheFirstStartOpensTheMachinesListAndLaterStartsTheUsers)
{
    kvtest::ScratchFolder scratch;
    const std::string machineFile = scratch.File("machine.wav"), userFile = scratch.File("user.wav");
    ASSERT_TRUE(kvtest::WriteWav16(machineFile, 1, 22050, std::vector<int16_t>(100, 0)));
    ASSERT_TRUE(kvtest::WriteWav16(userFile, 1, 22050, std::vector<int16_t>(100, 0)));
    // The same key path is written under the machine's hive and under the user's, and each holds
    // one entry that names its own file.
    const char* list = "Software\\Korvane\\KorvaneSound5 Tarn US\\Last File List";
    const std::string machineEntry = machineFile + ",0,0", userEntry = userFile + ",0,0";
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, list, "machine", REG_SZ, machineEntry.c_str(),
                              static_cast<DWORD>(machineEntry.size() + 1)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, list, "user", REG_SZ, userEntry.c_str(),
                              static_cast<DWORD>(userEntry.size() + 1)),
              ERROR_SUCCESS);
    std::vector<std::string> opened[2];
    // Two application runs in a row: the titles the first one opens on its own go into opened[0],
    // the second's into opened[1].
    for (auto& titles : opened) {
        CNyApp app;
        ASSERT_TRUE(app.InitInstance());
        POSITION pos = app.GetFirstDocTemplatePosition();
        CDocTemplate* docTemplate = app.GetNextDocTemplate(pos);
        for (POSITION doc = docTemplate->GetFirstDocPosition(); doc;)
            titles.push_back(static_cast<const char*>(docTemplate->GetNextDoc(doc)->GetTitle()));
        // The close writes the open documents as the user's list: the user's own file.
        app.CloseAllDocuments(FALSE);
        // Opening user.wav after closing everything makes it the only document when the run exits.
        ASSERT_NE(app.OpenDocumentFile(userFile.c_str()), nullptr);
        app.m_pMainWnd->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
        MSG quit;
        PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    // The machine's list is removed before the checks, so a failed expectation does not leave it
    // behind for other tests.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, list);
    EXPECT_EQ(opened[0], std::vector<std::string>{"machine.wav"});
    EXPECT_EQ(opened[1], std::vector<std::string>{"user.wav"});
}

// Two documents whose titles differ only in case, in a program closed from its frame: the
// registry takes value names without case, so each needs its own entry to come back.
TEST(LastFiles, TitlesDifferingOnlyInCaseBothComeBackAfterTheProgramCloses)
{
    kvtest::ClearProgramKey();
    kvtest::ScratchFolder scratch;
    CreateDirectoryA(scratch.File("a").c_str(), nullptr);
    CreateDirectoryA(scratch.File("b").c_str(), nullptr);
    // The titles Mix.wav and mix.wav differ only in case, and the separate folders let both files
    // exist.
    const std::string first = scratch.File("a\\Mix.wav"), second = scratch.File("b\\mix.wav");
    ASSERT_TRUE(kvtest::WriteWav16(first, 1, 22050, std::vector<int16_t>(100, 0)));
    ASSERT_TRUE(kvtest::WriteWav16(second, 1, 22050, std::vector<int16_t>(100, 0)));
    const std::string program = kvtest::BinFolder() + "KvSound5EU.exe";
    // Counts the document windows of another process as the children of its frame's MDIClient
    // window, so no application object is needed.
    auto documents = [](HWND frame) {
        int count = 0;
        HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
        for (HWND doc = client ? GetWindow(client, GW_CHILD) : nullptr; doc; doc = GetWindow(doc, GW_HWNDNEXT))
            ++count;
        return count;
    };
    // Polls every 50 ms for up to 200 tries, about ten seconds, then returns the last count it
    // saw, which can be below wanted.
    auto waitForDocuments = [&](HWND frame, int wanted) {
        for (int i = 0; i < 200 && documents(frame) < wanted; ++i)
            Sleep(50);
        return documents(frame);
    };
    {
        kvtest::ProgramProcess running(program, "\"" + first + "\"");
        HWND frame = running.WaitForFrame();
        ASSERT_NE(frame, nullptr) << running.Describe();
        {
            // A second start hands its file to the running copy and ends.
            kvtest::ProgramProcess handOver(program, "\"" + second + "\"");
            ASSERT_TRUE(handOver.WaitForExit(20000));
        }
        ASSERT_EQ(waitForDocuments(frame, 2), 2);
        // WM_CLOSE is posted so that the running copy closes from its frame and writes its list on
        // the way out.
        PostMessageA(frame, WM_CLOSE, 0, 0);
        ASSERT_TRUE(running.WaitForExit(20000));
    }
    std::vector<std::string> paths;
    for (const auto& entry : StoredList())
        paths.push_back(entry.second);
    std::sort(paths.begin(), paths.end());
    // Each document kept an entry of its own, even though their titles differ only in case.
    EXPECT_EQ(paths, (std::vector<std::string>{first + ",3,1", second + ",3,1"}));
    // Not the first start after installation, which opens the machine's list instead.
    DWORD later = 0;
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Korvane\\KorvaneSound5 Tarn US\\Settings", "OpenFirstFiles",
                    REG_DWORD, &later, sizeof later);
    {
        kvtest::ProgramProcess again(program);
        HWND frame = again.WaitForFrame();
        ASSERT_NE(frame, nullptr) << again.Describe();
        // Both documents come back from the user's list after the restart.
        EXPECT_EQ(waitForDocuments(frame, 2), 2);
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_TRUE(again.WaitForExit(20000));
    }
    kvtest::ClearProgramKey();
}
