// A scoped output data file in the engine's temporary folder, deleted unless kept. Failures
// throw CKvSSException.
#pragma once
#include "FileHandle.h"
#include "ItemData.h"
#include "KvSSException.h"

#include <string>

class TempDataFile {
public:
    TempDataFile()
    {
        std::string folder = GetEngineTempFolder();
        char name[MAX_PATH];
        // GetTempFileNameA creates the file; CreateFileA then reopens it for writing with no
        // sharing, and the name is deleted if that open fails.
        if (!GetTempFileNameA(folder.c_str(), "KMT", 0, name))
            throw CKvSSException(HRESULT_FROM_WIN32(GetLastError()));
        m_path = name;
        m_file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_file == INVALID_HANDLE_VALUE) {
            DeleteFileA(name);
            throw CKvSSException(HRESULT_FROM_WIN32(GetLastError()));
        }
    }
    // Unless Keep was called, the file is deleted even after successful writes, so a caller keeps
    // it only once the result has been taken up.
    ~TempDataFile()
    {
        Close();
        if (!m_kept)
            DeleteFileA(m_path.c_str());
    }
    TempDataFile(const TempDataFile&) = delete;
    TempDataFile& operator=(const TempDataFile&) = delete;

    void Write(const void* data, size_t bytes)
    {
        if (!WriteWhole(m_file, data, static_cast<DWORD>(bytes)))
            throw CKvSSException(LastErrorCode());
    }
    // Can run more than once, since the handle is reset after closing; the destructor calls it
    // again.
    void Close()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    void Keep() { m_kept = true; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    bool m_kept = false;
};
