/*
 * Loads the named modules on a thread the constructor starts, keeping each handle that loads; Wait
 * joins that thread once and returns the handles, and the destructor waits likewise before freeing
 * them.
 */
#include "ModulePreload.h"

ModulePreload::ModulePreload(std::vector<std::string> modules) : m_modules(std::move(modules))
{
    m_thread = ::CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

ModulePreload::~ModulePreload()
{
    for (HMODULE module : Wait())
        ::FreeLibrary(module);
}

const std::vector<HMODULE>& ModulePreload::Wait()
{
    if (m_thread) {
        ::WaitForSingleObject(m_thread, INFINITE);
        ::CloseHandle(m_thread);
        m_thread = nullptr;
    }
    return m_loaded;
}

DWORD WINAPI ModulePreload::Run(void* self)
{
    auto* preload = static_cast<ModulePreload*>(self);
    // A missing module is reported, if at all, by the code that needs it, not here.
    ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, nullptr);
    for (const std::string& name : preload->m_modules) {
        // A slash or backslash marks a path, whose own folder is then searched first for its
        // imports.
        const bool path = name.find_first_of("\\/") != std::string::npos;
        if (HMODULE module = ::LoadLibraryExA(name.c_str(), nullptr, path ? LOAD_WITH_ALTERED_SEARCH_PATH : 0))
            preload->m_loaded.push_back(module);
    }
    return 0;
}
