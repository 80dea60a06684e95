#include <gtest/gtest.h>

#include "FileNames.h"
#include "TestSupport.h"

#include <cstring>
#include <string>
#include <vector>

TEST(FileNames, SplitsPathsIntoDirectoryAndName)
{
    struct Case {
        const char* path;
        const char* name;
        const char* directory;
        const char* bare;
    };
    const Case cases[] = {
        {"C:\\a\\b.txt", "b.txt", "C:\\a\\", "C:\\a"},
        {"C:\\a\\", "", "C:\\a\\", "C:\\a"},
        {"C:b.txt", "b.txt", "C:", "C:"},
        {"b.txt", "b.txt", "", ""},
        {"\\\\server\\share\\x.kvs", "x.kvs", "\\\\server\\share\\", "\\\\server\\share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SplitFileName(c.path), c.name);
        EXPECT_EQ(SplitDirectory(c.path, false), c.directory);
        EXPECT_EQ(SplitDirectory(c.path, true), c.bare);
    }
}

// Japanese (code page 932) names: the second byte of many characters is the byte of '\\'
// (\x5c, as in 表 ソ 能) or of '|' (\x7c, as in ポ). Read whole, they split nowhere.
TEST(FileNames, DoubleByteCharactersAreReadWholeWhenSplittingPaths)
{
    const std::string folder = "C:\\\x95\x5c\x8e\xa6";          // C:\表示
    const std::string file = folder + "\\\x83\x5c\x94\x5c.wav"; // C:\表示\ソ能.wav
    struct Case {
        std::string path;
        size_t end;
        UINT codePage;
        size_t separator;
    };
    const Case cases[] = {
        {file, std::string::npos, 932, folder.size()},
        {file, folder.size(), 932, 2},
        {folder, std::string::npos, 932, 2}, // ends in a trail byte, not in a separator
        {folder + "\\", std::string::npos, 932, folder.size()},
        {"C:/a/\x83\x5c", std::string::npos, 932, 4},
        {"C:\\a\x83", std::string::npos, 932, 2}, // a lead byte without its trail
        {"\x83\x5c", std::string::npos, 932, std::string::npos},
        {file, std::string::npos, 1252, file.size() - 5}, // single-byte: every \x5c separates
        {"C:\\a\\b", std::string::npos, 1252, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " end " + std::to_string(c.end) + " page " + std::to_string(c.codePage));
        EXPECT_EQ(LastPathSeparator(c.path, c.end, c.codePage), c.separator);
    }
    EXPECT_EQ(FindCharacterOf("\x83\x7c\x83\x5c.wav", "\\/:*?\"<>|", 932), std::string::npos); // ポソ.wav
    EXPECT_EQ(FindCharacterOf("\x83\x7c|b", "|", 932), 2u);
    EXPECT_EQ(FindCharacterOf("\x83\x7c", "|", 1252), 1u);
    EXPECT_EQ(FindCharacterOf("abc", "", 932), std::string::npos);
    // A folder ending in 表 takes a separator, and keeps its last byte when separators are cut.
    const std::string list = "C:\\\x95\x5c"; // C:\表
    EXPECT_EQ(WithTrailingSeparator(list, 932), list + "\\");
    EXPECT_EQ(WithTrailingSeparator(list + "\\", 932), list + "\\");
    EXPECT_EQ(WithTrailingSeparator(list, 1252), list);
    EXPECT_EQ(WithTrailingSeparator("", 932), "");
    EXPECT_EQ(WithoutTrailingSeparators(list + "\\/", 932), list);
    EXPECT_EQ(WithoutTrailingSeparators(list, 932), list);
    EXPECT_EQ(WithoutTrailingSeparators(list, 1252), "C:\\\x95");
    // ア (\x83\x41) and ヂ (\x83\x61) differ only in a trail byte in the range of A-Z.
    EXPECT_EQ(FoldedPath("C:/Ab/\x83\x41.WAV", 932), "c:\\ab\\\x83\x41.wav");
    EXPECT_NE(FoldedPath("\x83\x41.wav", 932), FoldedPath("\x83\x61.wav", 932));
    EXPECT_EQ(FoldedPath("\x83\x41.wav", 1252), "\x83\x61.wav");
}

TEST(FileNames, ValidateRefusesForbiddenCharactersAndDeviceNames)
{
    for (const char* bad : {"C:\\data\\con.txt", "C:\\data\\Aux", "C:\\a,b", "C:\\a\\..\\b", "C:\\a*b\\c",
                            "C:\\x\\NUL.", "C:\\x\"y", "prn", "C:\\a<b>"})
        EXPECT_FALSE(ValidateFileName(bad)) << bad;
    for (const char* good : {"C:\\data\\console", "C:\\data\\nul1", "C:\\", "D:\\Work\\", "C:\\a.b\\c d", "C:"})
        EXPECT_TRUE(ValidateFileName(good)) << good;
}

// Names the system opens as a device, whatever follows the first dot, so a save to them
// writes no file.
TEST(FileNames, DeviceFileNamesAreTheSystemsDevicesBeforeAnyExtension)
{
    for (const char* device : {"CON", "con.wav", "Nul.kvs", "aux .wav", "PRN..", "com1.wav", "LPT9", "nul.tar.gz"})
        EXPECT_TRUE(IsDeviceFileName(device)) << device;
    for (const char* file :
         {"console.wav", "com10.wav", "com0", "lpt.wav", "nul1.kvs", "a con.wav", "", ".con", "song.wav", "CONIN"})
        EXPECT_FALSE(IsDeviceFileName(file)) << file;
}

// The platform takes a slash as a separator as well, so a typed "C:/Work/Temp" names folders
// like its backslash form; each of its components is checked all the same.
TEST(FileNames, ValidateTakesSlashesAsSeparators)
{
    for (const char* good : {"C:/data/console", "D:/Work/", "C:\\a/b\\c", "C:/"})
        EXPECT_TRUE(ValidateFileName(good)) << good;
    for (const char* bad : {"C:/data/con.txt", "C:/a/../b", "C:/x/NUL", "C:/a,b/c"})
        EXPECT_FALSE(ValidateFileName(bad)) << bad;
}

namespace {

std::vector<UINT> g_shown;
int g_answer = IDOK;

int RecordMessage(UINT id, const char* text, UINT)
{
    EXPECT_NE(std::strlen(text), 0u);
    g_shown.push_back(id);
    return g_answer;
}

// Records the messages CreateDirectoryPath shows instead of showing them.
class CreateDirectoryPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_shown.clear();
        g_answer = IDOK;
        SetCoreMessageHandler(&RecordMessage);
    }
    void TearDown() override { SetCoreMessageHandler(nullptr); }
    kvtest::ScratchFolder m_scratch;
};

} // namespace

TEST_F(CreateDirectoryPathTest, RefusesInvalidNamesWithTheirMessage)
{
    std::string file = m_scratch.File("file.txt");
    CloseHandle(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    struct Case {
        std::string path;
        UINT message;
    };
    const Case cases[] = {{"C:\\", kIdsInvalidFolder},
                          {"C:", kIdsInvalidFolder},
                          {"..", kIdsInvalidFolder},
                          {m_scratch.Path() + "con", kIdsInvalidFolderChars},
                          {m_scratch.Path() + "a;b", kIdsInvalidFolderChars},
                          {file, kIdsInvalidFolder},
                          // Made without the space or the dot: a folder the user never named.
                          {m_scratch.Path() + "Takes ", kIdsInvalidFolder},
                          {m_scratch.Path() + "Dot.", kIdsInvalidFolder},
                          {m_scratch.Path() + "Outer \\Inner", kIdsInvalidFolder},
                          {m_scratch.Path() + "there.\\", kIdsInvalidFolder}};
    CreateDirectoryA(m_scratch.File("there").c_str(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        g_shown.clear();
        EXPECT_EQ(CreateDirectoryPath(c.path), 0);
        EXPECT_EQ(g_shown, std::vector<UINT>{c.message});
    }
    for (const char* made : {"Takes", "Dot", "Outer"})
        EXPECT_FALSE(IsExistingFolder(m_scratch.File(made))) << made;
    RemoveDirectoryA(m_scratch.File("there").c_str());
    DeleteFileA(file.c_str());
}

// A folder named from the current folder is no place to keep anything: the current folder
// changes with every file dialog. Refused whether it exists there or not, and nothing made.
TEST_F(CreateDirectoryPathTest, RefusesFoldersNamedFromTheCurrentFolder)
{
    char before[MAX_PATH] = "";
    ASSERT_TRUE(GetCurrentDirectoryA(MAX_PATH, before));
    ASSERT_TRUE(SetCurrentDirectoryA(m_scratch.Path().c_str()));
    ASSERT_TRUE(CreateDirectoryA("there", nullptr));
    const char* const typed[] = {"kvtemp", "kvtemp\\sub", "there", "C:kvtemp", "\\kvtemp-rooted", "./kvtemp"};
    for (const char* path : typed) {
        SCOPED_TRACE(path);
        g_shown.clear();
        EXPECT_EQ(CreateDirectoryPath(path), 0);
        EXPECT_EQ(g_shown, std::vector<UINT>{kIdsInvalidFolder});
        EXPECT_FALSE(IsExistingFolder(m_scratch.Path() + "kvtemp"));
    }
    for (const char* made : {"kvtemp\\sub", "kvtemp", "C:kvtemp", "\\kvtemp-rooted"})
        RemoveDirectoryA(made);
    RemoveDirectoryA("there");
    SetCurrentDirectoryA(before);
}

TEST_F(CreateDirectoryPathTest, CreatesEveryMissingLevelAfterOneQuestion)
{
    const std::string deep = m_scratch.Path() + "a\\b\\c";
    EXPECT_EQ(CreateDirectoryPath(m_scratch.Path()), 1) << "an existing folder";
    EXPECT_TRUE(g_shown.empty());
    EXPECT_EQ(CreateDirectoryPath(deep), 1);
    EXPECT_EQ(g_shown, std::vector<UINT>{kIdsCreateFolderAsk});
    EXPECT_TRUE(IsExistingFolder(deep));
    RemoveDirectoryA(deep.c_str());
    RemoveDirectoryA((m_scratch.Path() + "a\\b").c_str());
    RemoveDirectoryA((m_scratch.Path() + "a").c_str());
}

TEST_F(CreateDirectoryPathTest, CreatesFoldersTypedWithSlashes)
{
    std::string base = m_scratch.Path();
    base.pop_back();
    for (const std::string& typed : {base + "/s/t/u", base + "/v/w/"}) {
        SCOPED_TRACE(typed);
        g_shown.clear();
        EXPECT_EQ(CreateDirectoryPath(typed), 1);
        EXPECT_EQ(g_shown, std::vector<UINT>{kIdsCreateFolderAsk});
        EXPECT_TRUE(IsExistingFolder(typed));
    }
}

TEST_F(CreateDirectoryPathTest, CancelOrAnImpossibleFolderCreatesNothing)
{
    g_answer = IDCANCEL;
    EXPECT_EQ(CreateDirectoryPath(m_scratch.Path() + "x\\y"), 0);
    EXPECT_EQ(g_shown, std::vector<UINT>{kIdsCreateFolderAsk});
    EXPECT_FALSE(IsExistingFolder(m_scratch.Path() + "x"));

    g_answer = IDOK;
    g_shown.clear();
    std::string file = m_scratch.File("plain");
    CloseHandle(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_EQ(CreateDirectoryPath(file + "\\sub"), 0);
    EXPECT_EQ(g_shown, (std::vector<UINT>{kIdsCreateFolderAsk, kIdsCreateFolderFailed}));
    DeleteFileA(file.c_str());
}

namespace {

std::string g_lastText;

int RecordText(UINT, const char* text, UINT)
{
    g_lastText = text;
    return IDOK;
}

} // namespace

// The folder and browser messages are texts of the program's string table, so that a
// resource module can translate them.
TEST(CoreMessages, TextsComeFromTheProgramsStringTable)
{
    struct Case {
        UINT id;
        const char* text;
    } cases[] = {
        {kIdsNoDefaultBrowser, "Default browser is not defined.\nPlease set the default browser."},
        {kIdsCreateFolderAsk, "The specified folder does not exist. Create a new folder?"},
        {kIdsCreateFolderFailed, "Failed to create new folder."},
        {kIdsInvalidFolder, "Invalid folder name."},
        {kIdsInvalidFolderChars,
         "Specified folder name is invalid.\nThe folder name can not  contain \n\\, /, :, ,, ;, "
         "*, ?, \\,\",\", <, >, or |,\nnor can it be  AUX, PRN, CON, or NUL."},
    };
    SetCoreMessageHandler(&RecordText);
    for (const Case& c : cases) {
        char loaded[512] = {};
        EXPECT_GT(LoadStringA(GetModuleHandleA(nullptr), c.id, loaded, sizeof(loaded)), 0) << c.id;
        EXPECT_STREQ(loaded, c.text) << c.id;
        ShowCoreMessage(c.id, MB_OK);
        EXPECT_EQ(g_lastText, c.text) << c.id;
    }
    SetCoreMessageHandler(nullptr);
}
