// The help the program ships: every topic of its index names a page that is there, the pages'
// links lead to pages that are there, Help > Contents opens the contents page in the user's
// browser, and a help folder that is not there is told, not passed over in silence.
#include "BrowserStandIn.h"
#include "HelpLauncher.h"
#include "MainFrameFixture.h"
#include "MainFrameIds.h"
#include "ProgramProcess.h"
#include "TestSupport.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

using namespace kvtest;

namespace {

std::string HelpFolder()
{
    HelpLauncher help;
    return help.HelpFolder();
}

bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(HelpPages, EveryTopicAndEveryLinkLeadsToAPageThatIsThere)
{
    const std::string folder = HelpFolder();
    ASSERT_TRUE(Exists(folder + kHelpIndexFile)) << folder;
    const std::string index = FileText(folder + kHelpIndexFile);
    std::set<std::string> pages;
    const std::regex entry(R"((\d+)=([\w.]+\.html))");
    for (auto it = std::sregex_iterator(index.begin(), index.end(), entry); it != std::sregex_iterator(); ++it)
        pages.insert((*it)[2]);
    // Contents, the open and save dialogs, the settings, Ruler Units, Properties.
    for (DWORD topic : {1, 100, 101, 102, 103, 104, 122, 123, 305, 306}) {
        char page[MAX_PATH] = {};
        ::GetPrivateProfileStringA("Help", std::to_string(topic).c_str(), "", page, sizeof page,
                                   (folder + kHelpIndexFile).c_str());
        EXPECT_TRUE(page[0] && Exists(folder + page)) << "topic " << topic;
    }
    const std::regex link(R"x(href="([\w.]+)")x");
    for (const std::string& page : pages) {
        ASSERT_TRUE(Exists(folder + page)) << page;
        const std::string text = FileText(folder + page);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
            EXPECT_TRUE(Exists(folder + std::string((*it)[1]))) << page << " links to " << (*it)[1];
        }
    }
    // The contents page is a menu of how to open, edit, play, record, apply effects, recover,
    // and of the keys.
    for (const char* page : {"open.html", "editing.html", "playing.html", "recording.html", "effects.html",
                             "recovery.html", "keys.html", "saving.html"})
        EXPECT_NE(FileText(folder + "index.html").find(std::string("href=\"") + page), std::string::npos) << page;
}

TEST_F(MainFrameTest, HelpContentsOpensTheContentsPageInTheUsersBrowser)
{
    BrowserStandIn browser;
    frame_->SendMessage(WM_COMMAND, ID_HELP_CONTENTS, 0);
    const std::string opened = browser.Opened();
    EXPECT_EQ(opened, HelpFolder() + "index.html");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST(HelpPages, AHelpFolderThatIsNotThereIsToldOnceForEachHelpCommand)
{
    const std::string missing = "C:\\KvNoHelpHere\\";
    ASSERT_EQ(::GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(::RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Korvane\\KorvaneSound5 Tarn US\\Settings", "HelpPath",
                                REG_SZ, missing.c_str(), DWORD(missing.size() + 1)),
              ERROR_SUCCESS);
    BrowserStandIn browser;
    ProgramProcess program(BinFolder() + "KvSound5EU.exe");
    const HWND frame = program.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    for (UINT command : {ID_HELP_CONTENTS, ID_HELP_ONLINE}) {
        ::PostMessageA(frame, WM_COMMAND, command, 0);
        const HWND box = program.WaitForBox(10000);
        ASSERT_NE(box, nullptr) << command << ": the help failed without a word";
        const std::string text = BoxText(box);
        EXPECT_NE(text.find("help pages could not be found"), std::string::npos) << text;
        EXPECT_NE(text.find(missing), std::string::npos) << text;
        ::PostMessageA(box, WM_COMMAND, IDOK, 0);
        for (int i = 0; i < 200 && !program.Boxes().empty(); ++i)
            ::Sleep(50);
        EXPECT_TRUE(program.Boxes().empty()) << command << ": one message, not more";
        // Answered once the command's handler is back in the message loop: whatever it opened
        // after the message, the shell has started by then.
        DWORD_PTR result = 0;
        EXPECT_NE(::SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result), 0);
    }
    EXPECT_FALSE(browser.Started()) << "a browser was started for " << (browser.Asked() ? browser.Opened() : "a page");
    EXPECT_TRUE(::IsWindow(frame));
}
