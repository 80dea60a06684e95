// ModulePreload: loads modules on a thread of its own, so that their loading (mapping, imports,
// initialisation) overlaps the work of the thread that made it, which loads them itself later
// (its own LoadLibrary then only counts a reference). The modules keep the references their
// users take; the preload's own go when it does, after its thread has ended. A module that
// cannot be loaded is left out; without a thread nothing is loaded ahead.
//
//   ModulePreload preload({"gdiplus.dll", folder + "KsMultiTrack.dll"});
//   ... create windows; LoadLibrary("gdiplus.dll") now finds it loaded ...
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class ModulePreload {
public:
    // Full paths for the program's own modules (LoadLibraryEx with the module's folder first,
    // as CoLoadLibrary loads them); system modules by name.
    explicit ModulePreload(std::vector<std::string> modules);
    ~ModulePreload();
    ModulePreload(const ModulePreload&) = delete;
    ModulePreload& operator=(const ModulePreload&) = delete;

    // Waits until every module has been tried; the modules loaded then, in the order given.
    const std::vector<HMODULE>& Wait();

private:
    static DWORD WINAPI Run(void* self);

    std::vector<std::string> m_modules;
    std::vector<HMODULE> m_loaded;
    HANDLE m_thread = nullptr;
};
