/*
 * Reads and writes single setting values: each call opens a RegistryKey for the section, does one
 * query or write, and lets the key's destructor close it. Reads go through SettingsReader, which
 * puts the caller's default in place whenever the section did not open or the value is missing or
 * of another type. The ...Default readers take that default from a fixed table of the entries of
 * section "Settings". Writes create the section in the user hive, while deletions open it and need
 * the user key to exist there.
 */
#include "Settings.h"

#include "RegistryKey.h"

#include <cstring>

int SettingsReader::String(const char* entry, const char* defaultText, std::string* text)
{
    if (!text)
        return 0;
    // A failed QueryString leaves text unchanged, and the default then replaces whatever it held.
    if (!m_open || m_key.QueryString(entry, text) != ERROR_SUCCESS)
        *text = defaultText ? defaultText : "";
    return static_cast<int>(text->size());
}

int SettingsReader::Int(const char* entry, int defaultValue)
{
    DWORD value = 0;
    if (!m_open || m_key.QueryDword(entry, &value) != ERROR_SUCCESS)
        return defaultValue;
    // The DWORD is read back as signed, so a -1 written by SetSettingInt as 0xFFFFFFFF reads as
    // -1.
    return static_cast<int>(value);
}

int SettingsReader::IntDefault(const char* entry)
{
    const SettingInfo* info = FindSetting(entry);
    // An unknown entry, or one the table lists as text, reads with default 0.
    return Int(entry, info && info->isNumber ? info->number : 0);
}

int SettingsReader::StringDefault(const char* entry, std::string* text)
{
    const SettingInfo* info = FindSetting(entry);
    // An unknown entry, or one listed as a number, passes a null default, which String turns into
    // an empty text.
    return String(entry, info && !info->isNumber ? info->text : nullptr, text);
}

int GetSettingString(const char* section, const char* entry, const char* defaultText, std::string* text)
{
    // Checking text first avoids opening the section for a call that could not store its result.
    if (!text)
        return 0;
    return SettingsReader(section).String(entry, defaultText, text);
}

int GetSettingInt(const char* section, const char* entry, int defaultValue)
{
    return SettingsReader(section).Int(entry, defaultValue);
}

int SetSettingString(const char* section, const char* entry, const char* value)
{
    RegistryKey key;
    // A write creates the section when needed, in the user hive, even when only the machine's
    // section exists.
    if (value) {
        if (key.Create(section) != ERROR_SUCCESS)
            return 0;
        return key.SetString(entry, value) == ERROR_SUCCESS ? 1 : 0;
    }
    if (entry) {
        // Open may succeed through the machine key alone; DeleteValue then fails for lack of a
        // user key, and 0 is returned.
        if (key.Open(section) != ERROR_SUCCESS)
            return 0;
        return key.DeleteValue(entry) == ERROR_SUCCESS ? 1 : 0;
    }
    // Without a section name this would be the program's root itself.
    if (!section || !*section || key.Open(nullptr) != ERROR_SUCCESS)
        return 0;
    // The root is opened only to have a user key. DeleteSubKey builds the section's path from the
    // root itself, and RegDeleteKeyA does not delete a key that still has sub-keys.
    return key.DeleteSubKey(section) == ERROR_SUCCESS ? 1 : 0;
}

int SetSettingInt(const char* section, const char* entry, int value)
{
    RegistryKey key;
    if (key.Create(section) != ERROR_SUCCESS)
        return 0;
    // Negative values are stored as their 32-bit pattern, so -1 is stored as 0xFFFFFFFF.
    return key.SetDword(entry, static_cast<DWORD>(value)) == ERROR_SUCCESS ? 1 : 0;
}

int GetSettingBuffer(const char* section, const char* entry, const char* defaultText, char* buffer, DWORD capacity)
{
    if (!buffer || capacity == 0)
        return 0;
    RegistryKey key;
    std::string text;
    bool found =
        key.Open(section) == ERROR_SUCCESS && key.QueryString(entry, &text) == ERROR_SUCCESS && text.size() < capacity;
    if (!found) {
        text = defaultText ? defaultText : "";
        // Only the default is cut, to capacity - 1 characters: with capacity 4, "abcdef" becomes
        // "abc".
        if (text.size() >= capacity)
            text.resize(capacity - 1);
    }
    // Copying size + 1 bytes carries the end zero from c_str, and it fits because size < capacity
    // on both paths.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

namespace {

// Entries of section "Settings" and the defaults their readers pass (0 / "" where each
// reader passes its own current value or the entry is only written).
const SettingInfo kSettings[] = {
    {"AnalizeAmpRange", true, 0, nullptr},
    {"AnalizeAmpRangeLow", true, -130, nullptr},
    {"AnalizeAutoUpdate", true, 1, nullptr},
    {"AnalizeAxis", true, 2, nullptr},
    {"AnalizeOverlapTapSize", true, 0, nullptr},
    {"AnalizeTapSize", true, 128, nullptr},
    {"AnalizeViewType", true, 1, nullptr},
    {"AnalizeWindowType", true, 0, nullptr},
    {"AsioClockSource", false, 0, ""},
    {"AsioDevice", false, 0, ""},
    {"AsioSamplesPerSec", true, 0, nullptr},
    {"AsioUse", true, 0, nullptr},
    {"AutoPlay", true, 0, nullptr},
    {"BlankTimeLength", true, 2000, nullptr},
    {"BlankTimeType", true, 0, nullptr},
    {"CDWriteDrive", false, 0, ""},
    {"CDWriteTestMode", true, 0, nullptr},
    {"ChannelSplit", true, 0, nullptr},
    {"CommandLogging", true, 1, nullptr},
    {"DefaultBitsPerSample", true, 16, nullptr},
    {"DefaultDataChannels", true, 1, nullptr},
    {"DefaultDocumentType", true, 0, nullptr},
    {"DefaultRecChannels", true, 1, nullptr},
    {"DefaultSamplesPerSec", true, 44100, nullptr},
    {"DirectSoundBufferLength", true, 500, nullptr},
    {"DirectSoundDevice", false, 0, ""},
    {"DirectSoundEnableExTensible", true, 0, nullptr},
    {"DirectSoundUse", true, 0, nullptr},
    {"DivideBasisType", true, 0, nullptr},
    {"DivideEquallyInfo", false, 0, ""},
    {"DivideSilenceInfo", false, 0, ""},
    {"EnableMouseEdit", true, 1, nullptr},
    {"FrameAnimation", true, 0, nullptr},
    {"FrameNumber", true, 1, nullptr},
    {"LabelWndHeaderWidth", false, 0, "150:60:50:50:50"},
    {"LastBitsPerSample", true, 16, nullptr},
    {"LastCalcPrecision", true, 8, nullptr},
    {"LastCdDrive", false, 0, ""},
    {"LastLoadDir", false, 0, ""},
    {"LastSamplesPerSec", true, 44100, nullptr},
    {"LastSaveDir", false, 0, ""},
    {"OpenFilterIndex", true, 0, nullptr},
    {"OpenFirstFiles", true, 1, nullptr},
    {"OpenLastFiles", true, 1, nullptr},
    {"PeakIndicate", true, 0, nullptr},
    {"Position", false, 0, ""},
    {"PreBufferLength", true, 131072, nullptr},
    {"PreviewLength", true, 3, nullptr},
    {"ReadAutomation", true, 1, nullptr},
    {"RecTimerOn", true, 0, nullptr},
    {"RecTimerValue", true, 0, nullptr},
    {"ShowPanEnvLR", true, 1, nullptr},
    {"ShowVolEnv", true, 1, nullptr},
    {"TempLogging", true, 0, nullptr},
    {"TempPath", false, 0, ""},
    {"Unit", true, 0x80101, nullptr},
    {"UnitFrames", false, 0, "30.00"},
    {"VSTPath", false, 0, ""},
    {"WaveInBitDepthPriority", true, 16, nullptr},
    {"WaveInBufferCount", true, 20, nullptr},
    {"WaveInDevice", false, 0, ""},
    {"WaveInOffset", true, 0, nullptr},
    {"WaveInUseExTensible", true, 0, nullptr},
    {"WaveOutBufferCount", true, 5, nullptr},
    {"WaveOutBufferLength", true, 200, nullptr},
    {"WaveOutDevice", false, 0, ""},
    {"WaveOutEnableExTensible", true, 0, nullptr},
    {"WaveShowMode", true, 0, nullptr},
    {"WriteAutomation", true, 1, nullptr},
};

} // namespace

const SettingInfo* FindSetting(const char* entry)
{
    if (!entry)
        return nullptr;
    // A linear scan that ignores case; if two rows shared a name, the first would answer.
    for (const SettingInfo& info : kSettings) {
        if (_stricmp(info.entry, entry) == 0)
            return &info;
    }
    return nullptr;
}

int GetSettingIntDefault(const char* entry)
{
    // A temporary reader opens section "Settings" for this one read and closes it at the end of
    // the statement.
    return SettingsReader(kSettingsSection).IntDefault(entry);
}

int GetSettingStringDefault(const char* entry, std::string* text)
{
    if (!text)
        return 0;
    return SettingsReader(kSettingsSection).StringDefault(entry, text);
}
