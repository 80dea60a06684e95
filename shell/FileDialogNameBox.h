#pragma once
// The name box of the system's file dialog, as the program's Open and Save dialogs read and
// watch it.

#include <windows.h>

#include <functional>
#include <string>

// The dialog's name box: the older dialog's edit, or the combo box of newer dialogs; null
// when the dialog has neither.
HWND FileNameBox(HWND explorer);
// Its control id, for CDM_SETCONTROLTEXT.
int FileNameBoxId(HWND explorer);
// The dialog's answer to CDM_GETFOLDERPATH or CDM_GETSPEC, whole. The system may count its
// length in characters, where a double-byte name takes two bytes each, and leaves a cut answer
// without an end mark.
std::string FileDialogText(HWND explorer, UINT message);
// What is typed into the name box now.
std::string TypedFileName(HWND explorer);
// A typed name as the path the dialog will use: joined to the dialog's folder unless it starts
// with a drive or a separator.
std::string TypedPathInFolder(HWND explorer, const std::string& typed);
// Watches the dialog's OK from now until the dialog ends: when refuse() answers true the OK is
// swallowed and the dialog stays up. The system's dialog answers some names with texts of its
// own before the program's OnFileNameOK could; a second call on one dialog changes nothing.
void WatchFileDialogOk(HWND explorer, std::function<bool()> refuse);
