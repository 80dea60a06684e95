/*
 * Tests the registry-backed settings: one-call reads and writes by section and entry, the
 * RegistryKey wrapper, the entry table with defaults, SettingsReader and SettingsTestRoot itself.
 * Each test builds a SettingsTestRoot first, so its writes land under this process's own key in
 * both hives and go away with the root. A read takes the user's value, else the machine's, else
 * the caller's or the table's default. A value of the wrong type counts as missing.
 */
#include <gtest/gtest.h>

#include "RegistryKey.h"
#include "Settings.h"
#include "SettingsTestRoot.h"

#include <cstring>
#include <iterator>
#include <string>

TEST(Settings, MissingEntriesYieldTheCallersDefault)
{
    SettingsTestRoot root;
    std::string text = "previous";
    // The return is the length of the text; a null default gives empty text and 0.
    EXPECT_EQ(GetSettingString("Settings", "Nothing", nullptr, &text), 0);
    EXPECT_EQ(text, "");
    // 8 is the length of "fallback".
    EXPECT_EQ(GetSettingString("NoSection", "Nothing", "fallback", &text), 8);
    EXPECT_EQ(text, "fallback");
    EXPECT_EQ(GetSettingInt("NoSection", "Nothing", -7), -7);
    // Deleting an entry from, or deleting, a section that does not exist returns 0.
    EXPECT_EQ(SetSettingString("NoSection", "Nothing", nullptr), 0) << "deleting from a missing section";
    EXPECT_EQ(SetSettingString("NoSection", nullptr, nullptr), 0);
    SetSettingInt("", "AtTheRoot", 1);
    EXPECT_EQ(SetSettingString("", nullptr, nullptr), 0) << "the root itself is never deleted";
    EXPECT_EQ(GetSettingInt("", "AtTheRoot", 0), 1);
}

TEST(Settings, WrittenValuesReadBack)
{
    SettingsTestRoot root;
    // A write returns 1 on success, and an int entry keeps its sign when read back.
    ASSERT_EQ(SetSettingInt("Settings", "Unit", -5), 1);
    EXPECT_EQ(GetSettingInt("Settings", "Unit", 0), -5);
    ASSERT_EQ(SetSettingString("Settings", "LastSaveDir", "C:\\Work"), 1);
    std::string text;
    EXPECT_EQ(GetSettingString("Settings", "LastSaveDir", "", &text), 7);
    EXPECT_EQ(text, "C:\\Work");
    ASSERT_EQ(SetSettingString("Settings", "Empty", ""), 1);
    // Stored empty text wins over the default and reads as length 0.
    EXPECT_EQ(GetSettingString("Settings", "Empty", "default", &text), 0) << "a stored empty text is a value";
}

TEST(Settings, StringsReadBackWithTheirExactLength)
{
    SettingsTestRoot root;
    ASSERT_EQ(SetSettingString("Settings", "Position", "1:2:3"), 1);
    std::string text;
    EXPECT_EQ(GetSettingString("Settings", "Position", "", &text), 5);
    EXPECT_EQ(text, "1:2:3");
    // A value stored with its end mark and trailing bytes is cut at the first zero.
    RegistryKey key;
    ASSERT_EQ(key.Open("Settings"), ERROR_SUCCESS);
    // Six bytes: a, b, a zero, c, d and the literal's own end zero.
    ASSERT_EQ(RegSetValueExA(key.UserKey(), "Padded", 0, REG_SZ, reinterpret_cast<const BYTE*>("ab\0cd"), 6),
              ERROR_SUCCESS);
    ASSERT_EQ(key.QueryString("Padded", &text), ERROR_SUCCESS);
    EXPECT_EQ(text, "ab");
}

// Texts longer than a usual value, around the length read at the first ask, come back whole
// from the user's key and from the machine's.
TEST(Settings, LongTextsReadBackWhole)
{
    SettingsTestRoot root;
    for (size_t length : {255u, 256u, 257u, 1000u}) {
        const std::string name = "Long" + std::to_string(length);
        const std::string user(length, 'u');
        const std::string machine(length, 'm');
        ASSERT_EQ(SetSettingString("Settings", name.c_str(), user.c_str()), 1);
        // The machine value's size counts the end zero, as REG_SZ data does.
        ASSERT_TRUE(root.SetMachineValue("Machine", name.c_str(), REG_SZ, machine.c_str(), DWORD(length + 1)));
        std::string text;
        EXPECT_EQ(GetSettingString("Settings", name.c_str(), "", &text), int(length));
        EXPECT_EQ(text, user) << length;
        EXPECT_EQ(GetSettingString("Machine", name.c_str(), "", &text), int(length));
        EXPECT_EQ(text, machine) << length;
    }
}

TEST(Settings, MachineValueServesUntilTheUserWritesOne)
{
    SettingsTestRoot root;
    DWORD machineNumber = 48000;
    // The section exists only in the machine hive; the DWORD is 4 bytes and "Machine" is 8 with
    // its end zero.
    ASSERT_TRUE(root.SetMachineValue("Settings", "DefaultSamplesPerSec", REG_DWORD, &machineNumber, 4));
    ASSERT_TRUE(root.SetMachineValue("Settings", "WaveOutDevice", REG_SZ, "Machine", 8));
    std::string text;
    EXPECT_EQ(GetSettingInt("Settings", "DefaultSamplesPerSec", 44100), 48000) << "section only under the machine";
    GetSettingString("Settings", "WaveOutDevice", "", &text);
    EXPECT_EQ(text, "Machine");

    ASSERT_EQ(SetSettingInt("Settings", "DefaultSamplesPerSec", 96000), 1);
    EXPECT_EQ(GetSettingInt("Settings", "DefaultSamplesPerSec", 44100), 96000);
    // A null value deletes just that user entry, returning 1, and the machine's value shows
    // through again.
    ASSERT_EQ(SetSettingString("Settings", "DefaultSamplesPerSec", nullptr), 1) << "user value deleted";
    EXPECT_EQ(GetSettingInt("Settings", "DefaultSamplesPerSec", 44100), 48000) << "machine value again";
}

// A user value too large for the caller's buffer is reported as such; the machine's value of
// the same name must not stand in for it.
TEST(Settings, RawReadOfALargeUserValueDoesNotFallBackToTheMachine)
{
    SettingsTestRoot root;
    ASSERT_TRUE(root.SetMachineValue("Settings", "Raw", REG_BINARY, "mm", 2));
    RegistryKey key;
    char buffer[4] = {};
    DWORD bytes = sizeof(buffer);
    ASSERT_EQ(key.Open("Settings"), ERROR_SUCCESS);
    // With no user value yet, the machine's 2 bytes come back.
    EXPECT_EQ(key.QueryValue("Raw", buffer, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, 2u) << "only the machine holds it";

    // Create makes sure the user's section exists before the value is written through UserKey.
    ASSERT_EQ(key.Create("Settings"), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key.UserKey(), "Raw", 0, REG_BINARY, reinterpret_cast<const BYTE*>("userdata"), 8),
              ERROR_SUCCESS);
    bytes = sizeof(buffer);
    // 8 user bytes do not fit in 4, so the call answers ERROR_MORE_DATA with the size needed
    // rather than the machine's smaller value.
    EXPECT_EQ(key.QueryValue("Raw", buffer, &bytes), ERROR_MORE_DATA);
    EXPECT_EQ(bytes, 8u) << "the size the user's value needs";
    char large[16] = {};
    bytes = sizeof(large);
    EXPECT_EQ(key.QueryValue("Raw", large, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(std::string(large, bytes), "userdata");
}

TEST(Settings, EntriesOfAnotherTypeGiveTheDefault)
{
    SettingsTestRoot root;
    // An int stored where a text is read, and the text "12" where an int is read: neither is
    // converted.
    ASSERT_EQ(SetSettingInt("Settings", "TempPath", 12), 1);
    ASSERT_EQ(SetSettingString("Settings", "Unit", "12"), 1);
    std::string text = "previous";
    GetSettingString("Settings", "TempPath", "default", &text);
    EXPECT_EQ(text, "default");
    EXPECT_EQ(GetSettingInt("Settings", "Unit", 3), 3);
}

TEST(Settings, NullValueAndEntryDeleteTheUsersSection)
{
    SettingsTestRoot root;
    SetSettingInt("Effecters", "A", 1);
    // A null entry and value remove the user's whole section, so its entries read as default and
    // it can no longer be opened.
    EXPECT_EQ(SetSettingString("Effecters", nullptr, nullptr), 1);
    EXPECT_EQ(GetSettingInt("Effecters", "A", 9), 9);
    RegistryKey key;
    EXPECT_NE(key.Open("Effecters"), ERROR_SUCCESS);
}

TEST(Settings, EnumeratesValuesOfEachHive)
{
    SettingsTestRoot root;
    SetSettingString("Last File List", "File0", "a.kvs,0,0");
    SetSettingString("Last File List", "File1", "b.kvs,0,0");
    DWORD one = 1;
    ASSERT_TRUE(root.SetMachineValue("Last File List", "Machine", REG_DWORD, &one, 4));
    RegistryKey key;
    ASSERT_EQ(key.Open("Last File List"), ERROR_SUCCESS);
    // Counts names by index in one hive, stopping at the first failing call. length is set back to
    // the full 64 bytes before each further call.
    auto count = [&](bool machine) {
        int n = 0;
        char name[64];
        DWORD length = sizeof(name);
        DWORD type = 0;
        while (key.EnumValue(machine, n, name, &length, &type) == ERROR_SUCCESS) {
            ++n;
            length = sizeof(name);
        }
        return n;
    };
    // The user's two file entries and the machine's one are counted separately.
    EXPECT_EQ(count(false), 2);
    EXPECT_EQ(count(true), 1);
}

TEST(Settings, RawBufferIsBoundedAndAlwaysEnded)
{
    SettingsTestRoot root;
    SetSettingString("Settings", "HelpPath", "C:\\Help");
    char buffer[8];
    std::memset(buffer, 'x', sizeof(buffer));
    // 7 characters plus the end zero just fill 8 bytes.
    EXPECT_EQ(GetSettingBuffer("Settings", "HelpPath", "", buffer, sizeof(buffer)), 7);
    EXPECT_STREQ(buffer, "C:\\Help");
    char small[4];
    EXPECT_EQ(GetSettingBuffer("Settings", "HelpPath", "dflt", small, sizeof(small)), 3)
        << "a value that does not fit gives the default, cut to the buffer";
    EXPECT_STREQ(small, "dfl");
    // A null default writes empty text and returns 0.
    EXPECT_EQ(GetSettingBuffer("Settings", "Missing", nullptr, small, sizeof(small)), 0);
    EXPECT_STREQ(small, "");
}

TEST(Settings, TableKnowsEveryEntryWithItsDefault)
{
    SettingsTestRoot root;
    // The lower-case name is found as well.
    ASSERT_NE(FindSetting("unit"), nullptr);
    EXPECT_EQ(FindSetting("Unit")->number, 0x80101);
    EXPECT_EQ(FindSetting("Nonsense"), nullptr);
    EXPECT_EQ(GetSettingIntDefault("AnalizeAmpRangeLow"), -130);
    EXPECT_EQ(GetSettingIntDefault("PreBufferLength"), 131072);
    std::string text;
    GetSettingStringDefault("LabelWndHeaderWidth", &text);
    EXPECT_EQ(text, "150:60:50:50:50");
    // A stored value wins over the table's default.
    SetSettingString("Settings", "UnitFrames", "25.00");
    GetSettingStringDefault("UnitFrames", &text);
    EXPECT_EQ(text, "25.00");
}

// A reader holding the section open answers each entry as the one-call reads do: the
// user's value, else the machine's, else the default, decided entry by entry.
TEST(Settings, ReaderFallsBackFromUserToMachineEntryByEntry)
{
    struct Case {
        const char* name;
        const char* user;    // null: no user value
        const char* machine; // null: no machine value
        const char* expected;
    };
    const Case cases[] = {
        {"neither", nullptr, nullptr, "default"},
        {"user only", "u", nullptr, "u"},
        {"machine only", nullptr, "m", "m"},
        {"both", "u", "m", "u"},
    };
    SettingsTestRoot root;
    // Every case in the one section, so that the user's section exists for entries only the
    // machine holds: the fallback is per entry, not per section.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::string textEntry = std::string("Text") + std::to_string(i);
        std::string numberEntry = std::string("Number") + std::to_string(i);
        if (c.user) {
            ASSERT_EQ(SetSettingString("Section", textEntry.c_str(), c.user), 1);
            // The number entry stores the character code of the text's first letter, so a case's
            // number tells which hive answered.
            ASSERT_EQ(SetSettingInt("Section", numberEntry.c_str(), c.user[0]), 1);
        }
        if (c.machine) {
            DWORD number = static_cast<DWORD>(c.machine[0]);
            ASSERT_TRUE(root.SetMachineValue("Section", textEntry.c_str(), REG_SZ, c.machine, 2));
            ASSERT_TRUE(root.SetMachineValue("Section", numberEntry.c_str(), REG_DWORD, &number, 4));
        }
    }
    SettingsReader reader("Section");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::string textEntry = std::string("Text") + std::to_string(i);
        std::string numberEntry = std::string("Number") + std::to_string(i);
        std::string text = "previous";
        EXPECT_EQ(reader.String(textEntry.c_str(), "default", &text), static_cast<int>(strlen(c.expected))) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
        // The expected number is that character code, or -1 when neither hive holds the entry.
        int expectedNumber = strcmp(c.expected, "default") == 0 ? -1 : c.expected[0];
        EXPECT_EQ(reader.Int(numberEntry.c_str(), -1), expectedNumber) << c.name;
        // The one-call read must agree with the reader.
        EXPECT_EQ(GetSettingInt("Section", numberEntry.c_str(), -1), expectedNumber) << c.name;
        // Read as the wrong type, each entry gives the default; 7 is the length of "default".
        EXPECT_EQ(reader.String(numberEntry.c_str(), "default", &text), 7) << c.name << ": a number is no text";
        EXPECT_EQ(reader.Int(textEntry.c_str(), -1), -1) << c.name << ": a text is no number";
    }
}

// Only the machine holds the section, or no one does.
TEST(Settings, ReaderOfASectionWithoutUserKeyReadsTheMachineOrDefaults)
{
    SettingsTestRoot root;
    DWORD rate = 48000;
    ASSERT_TRUE(root.SetMachineValue("Settings", "DefaultSamplesPerSec", REG_DWORD, &rate, 4));
    SettingsReader machineOnly("Settings");
    // IntDefault takes the machine's 48000 here, then the table's default for Unit; the table's
    // UnitFrames is "30.00", 5 characters.
    EXPECT_EQ(machineOnly.IntDefault("DefaultSamplesPerSec"), 48000);
    EXPECT_EQ(machineOnly.IntDefault("Unit"), 0x80101);
    std::string text;
    EXPECT_EQ(machineOnly.StringDefault("UnitFrames", &text), 5);
    EXPECT_EQ(text, "30.00");

    // A section neither hive holds still gives a reader that answers every entry with its default;
    // a null default gives empty text.
    SettingsReader missing("NoSection");
    EXPECT_EQ(missing.Int("Anything", 7), 7);
    EXPECT_EQ(missing.String("Anything", nullptr, &text), 0);
    EXPECT_EQ(text, "");
}

namespace {

// True when the key opens for reading; the handle is closed at once.
bool KeyExists(HKEY hive, const std::string& path)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// A process of this program that never runs a test: its id is taken until the handle closes.
PROCESS_INFORMATION StartSuspended()
{
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    // With --gtest_list_tests the child would only list the tests if it ever ran; it is created
    // suspended and only ever terminated.
    std::string line = std::string("\"") + self + "\" --gtest_list_tests";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(::CreateProcessA(self, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                                 &startup, &process));
    return process;
}

} // namespace

// A test process's key goes with its last root; the next root made removes the whole keys that
// ended processes left (as a killed test leaves them) and keeps those of running processes.
TEST(SettingsTestRoot, RemovesItsProcessKeyAndTheKeysOfEndedProcesses)
{
    // One child is ended now; the other stays suspended and so still counts as running.
    PROCESS_INFORMATION running = StartSuspended(), ended = StartSuspended();
    ASSERT_NE(nullptr, running.hProcess);
    ASSERT_NE(nullptr, ended.hProcess);
    ::TerminateProcess(ended.hProcess, 1);
    // Wait for the end, so the root below sees an ended process.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ended.hProcess, 10000));
    const HKEY hives[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
    const std::string runningKey = SettingsTestRoot::ProcessKey(running.dwProcessId),
                      endedKey = SettingsTestRoot::ProcessKey(ended.dwProcessId),
                      ownKey = SettingsTestRoot::ProcessKey(::GetCurrentProcessId());
    // Plant a nested section with a value under both children's keys in both hives, so the sweep
    // must remove whole keys, not single values.
    for (HKEY hive : hives)
        for (const std::string& key : {runningKey, endedKey}) {
            HKEY section = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(hive, (key + "\\Killed.Test\\Settings").c_str(), 0, nullptr, 0,
                                                       KEY_WRITE, nullptr, &section, nullptr));
            const DWORD value = 1;
            ::RegSetValueExA(section, "Left", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
            ::RegCloseKey(section);
        }

    {
        // Building the root removes the ended child's keys, keeps the running child's, and gives
        // this process its own key.
        SettingsTestRoot root;
        SetSettingInt("Settings", "Written", 7);
        for (HKEY hive : hives) {
            EXPECT_TRUE(KeyExists(hive, ownKey));
            EXPECT_TRUE(KeyExists(hive, runningKey));
            EXPECT_FALSE(KeyExists(hive, endedKey));
        }
    }
    // Destroying the root removes this process's key from both hives.
    for (HKEY hive : hives)
        EXPECT_FALSE(KeyExists(hive, ownKey));

    ::TerminateProcess(running.hProcess, 1);
    // Once the second child has ended too, a fresh root removes its keys as well.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(running.hProcess, 10000));
    { SettingsTestRoot root; }
    for (HKEY hive : hives)
        EXPECT_FALSE(KeyExists(hive, runningKey));
    // Closing the handles last releases both process ids.
    for (PROCESS_INFORMATION* p : {&running, &ended}) {
        ::CloseHandle(p->hThread);
        ::CloseHandle(p->hProcess);
    }
}
