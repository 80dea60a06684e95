// The names of files dropped from the shell.
#pragma once
#include <windows.h>

#include <shellapi.h>

#include <string>

// The whole name of the dropped file at `index`, however long: read into a buffer of the path
// limit, a longer name came back cut and could name another file.
inline std::string DroppedFileName(HDROP drop, UINT index)
{
    std::string path(::DragQueryFileA(drop, index, nullptr, 0), '\0');
    if (!path.empty() && !::DragQueryFileA(drop, index, &path[0], static_cast<UINT>(path.size() + 1)))
        path.clear();
    return path;
}
