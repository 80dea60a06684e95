// The user's browser, stood in for by KvRecordOpen: while the object lives, the shell opens web
// pages with that program, which notes the page it was given. What was registered for pages
// comes back when the object goes.
#pragma once
#include "TestSupport.h"

#include <windows.h>

#include <tlhelp32.h>

#include <fstream>
#include <iterator>
#include <string>

namespace kvtest {

class BrowserStandIn {
public:
    BrowserStandIn()
    {
        // The association goes where the shell looks it up.
        char previous[256] = {};
        DWORD size = sizeof previous;
        m_hadHtml = ::RegGetValueA(HKEY_CLASSES_ROOT, ".html", nullptr, RRF_RT_REG_SZ, nullptr, previous, &size) ==
                    ERROR_SUCCESS;
        m_previous = previous;
        const std::string command = "\"" + BinFolder() + "KvRecordOpen.exe\" \"%1\"";
        ::RegSetKeyValueA(HKEY_CLASSES_ROOT, ".html", nullptr, REG_SZ, kClass, sizeof kClass);
        ::RegSetKeyValueA(HKEY_CLASSES_ROOT, "KvTest.HelpPage\\shell\\open\\command", nullptr, REG_SZ, command.c_str(),
                          DWORD(command.size() + 1));
        Forget();
    }
    ~BrowserStandIn()
    {
        ::RegDeleteTreeA(HKEY_CLASSES_ROOT, "KvTest.HelpPage");
        if (m_hadHtml)
            ::RegSetKeyValueA(HKEY_CLASSES_ROOT, ".html", nullptr, REG_SZ, m_previous.c_str(),
                              DWORD(m_previous.size() + 1));
        else
            ::RegDeleteTreeA(HKEY_CLASSES_ROOT, ".html");
        Forget();
    }
    BrowserStandIn(const BrowserStandIn&) = delete;
    BrowserStandIn& operator=(const BrowserStandIn&) = delete;

    // The page it was asked to open, waited for (empty when none came within ten seconds).
    std::string Opened() const
    {
        for (int i = 0; i < 200 && ::GetFileAttributesA(Record().c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
            ::Sleep(50);
        ::Sleep(100);
        std::ifstream in(Record(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Whether a page has been noted since the last Forget, without waiting.
    bool Asked() const { return ::GetFileAttributesA(Record().c_str()) != INVALID_FILE_ATTRIBUTES; }
    // Whether the shell started the stand-in since the last Forget, without waiting: it has
    // noted a page or runs still. ShellExecute returns once the process is made, so after the
    // call that would have opened a page this tells at once that none was opened.
    bool Started() const { return Asked() || Running(); }
    // Forgets the page opened last, before the next is asked for.
    void Forget() const { ::DeleteFileA(Record().c_str()); }

private:
    static constexpr char kClass[] = "KvTest.HelpPage";
    bool m_hadHtml = false;
    std::string m_previous;
    static bool Running()
    {
        HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            return true; // unknown: taken as started, so that the check fails rather than passes
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        bool found = false;
        for (BOOL more = ::Process32First(snapshot, &entry); more && !found; more = ::Process32Next(snapshot, &entry))
            found = ::lstrcmpiA(entry.szExeFile, "KvRecordOpen.exe") == 0;
        ::CloseHandle(snapshot);
        return found;
    }
    static std::string Record()
    {
        char temp[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, temp);
        return std::string(temp) + "kv_record_open.txt";
    }
};

} // namespace kvtest
