// Copies of the program started as a user would start them, and what they show.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace kvtest {

// Removes the program's settings and its instance information, so a start begins as the
// first after installation.
void ClearProgramKey();

class ProgramProcess {
public:
    // exe: full path of the program; arguments after its quoted name; folder: its working folder.
    ProgramProcess(const std::string& exe, const std::string& arguments = "", const std::string& folder = "");
    // Started from the host's shell under a host locale ("ja_JP.UTF-8", its data made in the
    // temporary folder), as on a system of that language: the
    // program's code page is the locale's. file: a file to open, or empty. Once its main frame
    // shows it is this object's process; Started() is false when none came.
    struct HostLocale {
        std::string name;
    };
    ProgramProcess(const std::string& exe, const std::string& file, const HostLocale& locale);
    ~ProgramProcess(); // ends a copy still running
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Started() const { return m_info.hProcess != nullptr; }
    DWORD Id() const { return m_info.dwProcessId; }
    // The visible main frame, waited for up to ms; null when none came.
    HWND WaitForFrame(DWORD ms = 15000) const;
    // The first visible box (dialog class) of the process, waited for up to ms.
    HWND WaitForBox(DWORD ms = 15000) const;
    std::vector<HWND> Boxes() const;
    // True when the process ended within ms; its exit code then.
    bool WaitForExit(DWORD ms, DWORD* code = nullptr) const;
    // Whether it ever had a visible top-level window of the frame class (checked by polling).
    HWND Frame() const;
    // For a failure's message: the process's top-level windows (class, title, shown) and where
    // each of its threads is (module and offset, then return addresses found on its stack).
    std::string Describe() const;

private:
    PROCESS_INFORMATION m_info = {};
};

// The longest static text of a box: its message.
std::string BoxText(HWND box);
// The first window below the top-level one whose title contains text, or null.
HWND ChildTitled(HWND top, const std::string& text);
// True when a window below the top-level one has a title containing text.
inline bool HasChildTitled(HWND top, const std::string& text)
{
    return ChildTitled(top, text) != nullptr;
}
// The shown windows the main window owns: the panes and any tool window of the program.
std::vector<HWND> ShownPanes(HWND frame);
// The text of a status bar part in the program's document window whose title holds `title`
// (empty when there is none), read through a buffer in the program's memory.
std::string DocumentStatusPart(const ProgramProcess& program, HWND frame, const std::string& title, int part);

} // namespace kvtest
