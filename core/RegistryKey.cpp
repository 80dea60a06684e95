/*
 * Wraps one settings section as a pair of registry handles: the user key, opened or created with
 * full access, and the machine key, opened read-only by Machine() the first time a read misses in
 * the user key or an enumeration asks for it. Open and Create both Close any keys already held and
 * build the path under one process-wide settings root through BuildSectionPath, so one object can
 * be reused for another section. Reads try the user key, then the machine key. Writes and
 * deletions need the user key and return ERROR_INVALID_HANDLE without it.
 */
#include "RegistryKey.h"

#include <cstring>
#include <vector>

namespace {

// A function-local static, so the root takes the default at first use and every SetSettingsRoot
// replaces this one shared string.
std::string& SettingsRoot()
{
    static std::string root = kDefaultSettingsRoot;
    return root;
}

// The limit counts characters without the end zero: a path of 259 characters passes, one of 260
// fails.
constexpr size_t kMaxSectionPath = 260;

} // namespace

void SetSettingsRoot(const char* root)
{
    SettingsRoot() = root ? root : kDefaultSettingsRoot;
}

const std::string& GetSettingsRoot()
{
    return SettingsRoot();
}

bool BuildSectionPath(const char* section, std::string* path)
{
    *path = SettingsRoot();
    // A null or empty section leaves the path as the root itself.
    if (section && *section) {
        *path += '\\';
        *path += section;
    }
    return path->size() < kMaxSectionPath;
}

LONG RegistryKey::Open(const char* section)
{
    Close();
    // Clearing m_path on a path that is too long keeps Machine() from trying the machine hive for
    // it.
    if (!BuildSectionPath(section, &m_path)) {
        m_path.clear();
        return ERROR_FILENAME_EXCED_RANGE;
    }
    LONG userResult = ::RegOpenKeyExA(HKEY_CURRENT_USER, m_path.c_str(), 0, KEY_ALL_ACCESS, &m_user);
    if (userResult == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    // Open can succeed with only the machine key when the user section is missing; reads still
    // work then, but every write and delete answers ERROR_INVALID_HANDLE.
    m_user = nullptr;
    return Machine() ? ERROR_SUCCESS : userResult;
}

LONG RegistryKey::Create(const char* section, DWORD* disposition)
{
    Close();
    if (!BuildSectionPath(section, &m_path)) {
        m_path.clear();
        return ERROR_FILENAME_EXCED_RANGE;
    }
    // Create leaves the machine key alone; Machine() opens it later, at the first read that misses
    // in the user key.
    DWORD created = 0;
    LONG result = ::RegCreateKeyExA(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &m_user, &created);
    if (result != ERROR_SUCCESS) {
        m_user = nullptr;
        return result;
    }
    if (disposition)
        *disposition = created;
    return ERROR_SUCCESS;
}

void RegistryKey::Close()
{
    if (m_user)
        ::RegCloseKey(m_user);
    if (m_machine)
        ::RegCloseKey(m_machine);
    m_user = nullptr;
    m_machine = nullptr;
    // Clearing the flag lets the next Open or Create try the machine hive again for its own path.
    m_machineTried = false;
    m_path.clear();
}

HKEY RegistryKey::Machine()
{
    // The attempt is made once per opened section: a failed open is remembered through
    // m_machineTried, and m_machine stays null until Close.
    if (!m_machineTried && !m_path.empty()) {
        m_machineTried = true;
        if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, KEY_READ, &m_machine) != ERROR_SUCCESS)
            m_machine = nullptr;
    }
    return m_machine;
}

LONG RegistryKey::QueryString(const char* name, std::string* text)
{
    // Asked once with room for a usual value; only a longer one is asked again for its size.
    char small[256];
    HKEY key = m_user;
    DWORD type = 0;
    DWORD bytes = sizeof small;
    LONG result = key ? ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(small), &bytes)
                      : ERROR_FILE_NOT_FOUND;
    // ERROR_MORE_DATA means the user value exists but is longer than 256 bytes, so it is not
    // replaced by the machine's; key remembers which hive answered, for the second, sized query.
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA && Machine()) {
        key = m_machine;
        bytes = sizeof small;
        result = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(small), &bytes);
    }
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA)
        return result;
    if (type != REG_SZ)
        return ERROR_INVALID_DATATYPE;
    if (result == ERROR_SUCCESS) {
        // The stored bytes need not end with a zero (SetString writes none), so the length is
        // bounded by the byte count: a value "abc" of 3 bytes gives "abc".
        text->assign(small, strnlen(small, bytes));
        return ERROR_SUCCESS;
    }
    // The extra zero-filled byte keeps the text ended even when the value's bytes hold no zero.
    std::vector<char> data(bytes + 1, '\0');
    result = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
    if (result != ERROR_SUCCESS)
        return result;
    if (type != REG_SZ)
        return ERROR_INVALID_DATATYPE;
    text->assign(data.data(), strnlen(data.data(), bytes));
    return ERROR_SUCCESS;
}

LONG RegistryKey::QueryValue(const char* name, void* buffer, DWORD* bytes)
{
    // The buffer size is kept because a failed user query may overwrite *bytes before the machine
    // key is asked.
    DWORD capacity = *bytes;
    LONG result = m_user ? ::RegQueryValueExA(m_user, name, nullptr, nullptr, static_cast<BYTE*>(buffer), bytes)
                         : ERROR_FILE_NOT_FOUND;
    // A user value that does not fit is the user's: the caller learns its size rather than
    // getting the machine's value in its place.
    if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA && Machine()) {
        *bytes = capacity;
        result = ::RegQueryValueExA(m_machine, name, nullptr, nullptr, static_cast<BYTE*>(buffer), bytes);
    }
    return result;
}

LONG RegistryKey::QueryDword(const char* name, DWORD* value)
{
    auto query = [&](HKEY key) {
        DWORD type = 0;
        DWORD number = 0;
        DWORD bytes = sizeof(number);
        LONG result = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &bytes);
        // A value of another type, or one that is not exactly 4 bytes, counts as a failure, so the
        // machine's value is tried next.
        if (result == ERROR_SUCCESS && (type != REG_DWORD || bytes != sizeof(number)))
            result = ERROR_INVALID_DATATYPE;
        if (result == ERROR_SUCCESS)
            *value = number;
        return result;
    };
    LONG result = m_user ? query(m_user) : ERROR_FILE_NOT_FOUND;
    // Unlike QueryValue, any user failure falls back, ERROR_MORE_DATA included: a user value of 8
    // bytes yields the machine's number when there is one.
    if (result != ERROR_SUCCESS && Machine())
        result = query(m_machine);
    return result;
}

LONG RegistryKey::SetString(const char* name, const char* text)
{
    if (!m_user)
        return ERROR_INVALID_HANDLE;
    if (!text)
        text = "";
    // The count leaves out the end zero, so "abc" is stored as 3 bytes, which QueryString reads
    // back through its byte bound.
    return ::RegSetValueExA(m_user, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                            static_cast<DWORD>(strlen(text)));
}

LONG RegistryKey::SetDword(const char* name, DWORD value)
{
    if (!m_user)
        return ERROR_INVALID_HANDLE;
    return ::RegSetValueExA(m_user, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LONG RegistryKey::DeleteValue(const char* name)
{
    if (!m_user)
        return ERROR_INVALID_HANDLE;
    return ::RegDeleteValueA(m_user, name);
}

LONG RegistryKey::EnumValue(bool fromMachine, DWORD index, char* name, DWORD* nameLength, DWORD* type)
{
    // Enumerating the machine key opens it when no read has done so yet.
    HKEY key = fromMachine ? Machine() : m_user;
    if (!key)
        return ERROR_INVALID_HANDLE;
    return ::RegEnumValueA(key, index, name, nameLength, nullptr, type, nullptr, nullptr);
}

LONG RegistryKey::DeleteSubKey(const char* section)
{
    if (!m_user)
        return ERROR_INVALID_HANDLE;
    std::string path;
    if (!BuildSectionPath(section, &path))
        return ERROR_FILENAME_EXCED_RANGE;
    // The path is resolved from HKEY_CURRENT_USER, not from m_user, so the section is named
    // relative to the settings root whatever section this object holds. An empty section names the
    // root itself.
    return ::RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
}
