/*
 * Tests how HelpLauncher finds its help folder and turns topic numbers into pages or addresses.
 * The folder comes from the "HelpPath" setting or sits beside the program's folder, and an index
 * file there, KvSound.dat, maps topic numbers in its [Help] section to pages and in its [URL]
 * section to addresses. RecordingLauncher overrides OpenPage so that nothing starts a browser and
 * each page is kept in order. MessageRecorder sends the launcher's messages into g_messages for as
 * long as it lives. Each launcher is made after the setting it should read has been written.
 */
#include <gtest/gtest.h>

#include "CoreMessageBox.h"
#include "HelpLauncher.h"
#include "Settings.h"
#include "SettingsTestRoot.h"
#include "TestSupport.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// Records the pages it would open instead of starting a browser.
class RecordingLauncher : public HelpLauncher {
public:
    // Returning TRUE lets ShowTopic take the page as opened; isAddress tells an [URL] address from
    // a [Help] page.
    BOOL OpenPage(const char* page, BOOL isAddress) override
    {
        opened.push_back(page);
        addresses.push_back(isAddress);
        return TRUE;
    }
    std::vector<std::string> opened;
    std::vector<BOOL> addresses;
};

// Shared by RecordMessage and MessageRecorder. Each recorder clears it, so it holds only what was
// shown while that recorder lived.
std::vector<std::string> g_messages;

int RecordMessage(UINT, const char* text, UINT)
{
    g_messages.push_back(text);
    return IDOK;
}

// Records the messages the launcher shows while it lives.
struct MessageRecorder {
    MessageRecorder()
    {
        g_messages.clear();
        SetCoreMessageHandler(&RecordMessage);
    }
    // Unsets the handler when the recorder leaves scope, so later tests don't write into
    // g_messages.
    ~MessageRecorder() { SetCoreMessageHandler(nullptr); }
};

} // namespace

TEST(HelpLauncher, HelpFolderIsBesideTheProgramsFolder)
{
    EXPECT_EQ(SiblingFolderOfProgram("C:\\A\\B\\prog.exe", "HELP"), "C:\\A\\HELP\\");
    EXPECT_EQ(SiblingFolderOfProgram("C:\\A\\B\\prog.exe", "AutoDemo"), "C:\\A\\AutoDemo\\");
    EXPECT_EQ(SiblingFolderOfProgram("C:\\prog.exe", "HELP"), "");
    EXPECT_EQ(SiblingFolderOfProgram("prog.exe", "HELP"), "");

    SettingsTestRoot root;
    std::string bin = kvtest::BinFolder(); // ...\bin\ .
    // For X:\build\bin\, starting at size - 2 skips the closing backslash, so the search finds the
    // one before "bin" and keeps it: X:\build\.
    std::string parent = bin.substr(0, bin.find_last_of('\\', bin.size() - 2) + 1);
    HelpLauncher launcher;
    EXPECT_EQ(std::string(launcher.HelpFolder()), parent + "HELP\\");
    char demo[MAX_PATH];
    // 9 is the length of "AutoDemo\", so the call returns the length of the whole folder text.
    EXPECT_EQ(launcher.GetDemoFolder(sizeof(demo), demo), static_cast<int>(parent.size() + 9));
    EXPECT_EQ(std::string(demo), parent + "AutoDemo\\");
}

TEST(HelpLauncher, SettingNamesTheFolderWithOneClosingBackslash)
{
    SettingsTestRoot root;
    char folder[MAX_PATH];
    for (const char* value : {"D:\\Help", "D:\\Help\\"}) {
        SetSettingString("Settings", "HelpPath", value);
        HelpLauncher launcher;
        // Both spellings give "D:\Help\", eight characters, with exactly one closing backslash.
        EXPECT_EQ(launcher.GetHelpFolder(sizeof(folder), folder), 8);
        EXPECT_STREQ(folder, "D:\\Help\\");
    }
    char small[4] = {'x', 'x', 'x', 'x'};
    HelpLauncher launcher;
    // Only the three bytes given are written, "D:\"; the fourth keeps its 'x'. The return value is
    // still the full length, 8.
    EXPECT_EQ(launcher.GetHelpFolder(3, small), 8) << "the length of the whole text";
    EXPECT_EQ(std::string(small, 4), "D:\\x");
}

TEST(HelpLauncher, TopicsOpenPagesOfTheIndexOrAddresses)
{
    SettingsTestRoot root;
    kvtest::ScratchFolder scratch;
    {
        std::ofstream index(scratch.File("KvSound.dat"));
        // Page paths are relative to the help folder, which the setting names.
        index << "[Help]\n1=index.html\n305=dialogs\\ruler.html\n[URL]\n1=http://www.example.invalid/\n";
        std::ofstream(scratch.File("index.html")) << "<html></html>";
        ::CreateDirectoryA(scratch.File("dialogs").c_str(), nullptr);
        std::ofstream(scratch.File("dialogs\\ruler.html")) << "<html></html>";
    }
    MessageRecorder messages;
    SetSettingString("Settings", "HelpPath", scratch.Path().c_str());
    RecordingLauncher launcher;
    EXPECT_TRUE(launcher.ShowTopic(kTopicContents, 0));
    EXPECT_TRUE(launcher.ShowTopic(kTopicRulerUnits, 0));
    EXPECT_TRUE(launcher.ShowTopic(kTopicMakerWebPage, 0));
    // Neither topic opens anything, and neither shows a message.
    EXPECT_FALSE(launcher.ShowTopic(2, 0)) << "missing key";
    EXPECT_FALSE(launcher.ShowTopic(0x80000002, 0));
    EXPECT_EQ(launcher.opened,
              (std::vector<std::string>{scratch.Path() + "index.html", scratch.Path() + "dialogs\\ruler.html",
                                        "http://www.example.invalid/"}));
    EXPECT_EQ(launcher.addresses, (std::vector<BOOL>{FALSE, FALSE, TRUE}));
    EXPECT_TRUE(g_messages.empty()) << "a missing key is the caller's to handle: " << g_messages.front();
}

TEST(HelpLauncher, MissingIndexOrOverlongPathsOpenNothing)
{
    SettingsTestRoot root;
    MessageRecorder messages;
    kvtest::ScratchFolder scratch;
    SetSettingString("Settings", "HelpPath", scratch.Path().c_str());
    {
        RecordingLauncher launcher;
        EXPECT_FALSE(launcher.ShowTopic(kTopicContents, 0)) << "no index file";
    }
    {
        std::ofstream index(scratch.File("KvSound.dat"));
        // A page name of MAX_PATH - 10 characters, joined to the scratch folder, runs past
        // MAX_PATH.
        index << "[Help]\n1=" << std::string(MAX_PATH - 10, 'p') << "\n";
    }
    {
        RecordingLauncher launcher;
        EXPECT_FALSE(launcher.ShowTopic(kTopicContents, 0)) << "page path too long";
    }
    // "C:\" and 250 characters, plus a backslash and "KvSound.dat", run past MAX_PATH.
    SetSettingString("Settings", "HelpPath", (std::string("C:\\") + std::string(MAX_PATH - 10, 'h')).c_str());
    RecordingLauncher launcher;
    EXPECT_FALSE(launcher.ShowTopic(kTopicContents, 0)) << "index path too long";
    EXPECT_TRUE(launcher.opened.empty());
}

// A setting of 259 characters becomes a folder of 260 with its backslash: too long to keep.
// The launcher must hold no unterminated text and open nothing.
TEST(HelpLauncher, FolderThatFillsThePathBufferIsDropped)
{
    SettingsTestRoot root;
    // 3 + 256 = 259 characters. The added backslash makes 260, leaving no room for the terminator
    // in a MAX_PATH buffer.
    const std::string value = "D:\\" + std::string(MAX_PATH - 4, 'h');
    ASSERT_EQ(value.size(), static_cast<size_t>(MAX_PATH - 1));
    ASSERT_EQ(SetSettingString("Settings", "HelpPath", value.c_str()), 1);
    MessageRecorder messages;
    RecordingLauncher launcher;
    EXPECT_LT(strnlen(launcher.HelpFolder(), MAX_PATH), static_cast<size_t>(MAX_PATH));
    EXPECT_EQ(std::string(launcher.HelpFolder()), "");
    EXPECT_FALSE(launcher.ShowTopic(kTopicContents, 0));
    EXPECT_TRUE(launcher.opened.empty());
}

// A help folder, index or page that is not there is told in one message naming the folder,
// however many topics the caller tries after the first; nothing is opened.
TEST(HelpLauncher, HelpThatIsNotThereIsToldOnceNamingTheFolder)
{
    SettingsTestRoot root;
    kvtest::ScratchFolder scratch;
    const std::string present = scratch.Path();
    {
        std::ofstream index(scratch.File("KvSound.dat"));
        index << "[Help]\n1=gone.html\n2=gone.html\n";
    }
    const std::string missing = present + "not-here\\";
    struct Case {
        const char* what;
        std::string folder;
    } cases[] = {{"no help folder", missing}, {"no page", present}};
    for (const Case& c : cases) {
        SetSettingString("Settings", "HelpPath", c.folder.c_str());
        MessageRecorder messages;
        RecordingLauncher launcher;
        EXPECT_FALSE(launcher.ShowTopic(kTopicContents, 0)) << c.what;
        EXPECT_FALSE(launcher.ShowTopic(2, 0)) << c.what;
        EXPECT_FALSE(launcher.ShowTopic(kTopicMakerWebPage, 0)) << c.what;
        EXPECT_TRUE(launcher.opened.empty()) << c.what;
        // Three failed topics, yet only one message is shown.
        ASSERT_EQ(g_messages.size(), 1u) << c.what;
        EXPECT_EQ(g_messages[0], "The help pages could not be found.\nThey belong in the folder \"" + c.folder + "\".")
            << c.what;
    }
}
