// Path helpers for folders the user types: splitting a path, checking each component,
// and creating a missing folder with the user's consent.
#pragma once
#include "CoreMessageBox.h"

#include <windows.h>

#include <string>

// Where the last \ or / of a path (before byte `end`) is, or npos. A double-byte character of
// the code page is read whole: in Japanese names its second byte may be the byte of '\'.
size_t LastPathSeparator(const std::string& path, size_t end = std::string::npos, UINT codePage = CP_ACP);
// Where the first of the characters in `set` is in a name, or npos; double-byte characters
// are read whole as above.
size_t FindCharacterOf(const std::string& name, const char* set, UINT codePage = CP_ACP);
// True when the path's last character is \ or /, double-byte characters read whole as above.
bool EndsWithPathSeparator(const std::string& path, UINT codePage = CP_ACP);
// The folder with one \ at its end, unless it is empty or already ends in a separator;
// double-byte characters are read whole as above.
std::string WithTrailingSeparator(const std::string& folder, UINT codePage = CP_ACP);
// The folder without the separators at its end, read the same way.
std::string WithoutTrailingSeparators(const std::string& folder, UINT codePage = CP_ACP);
// The path as the system compares names: / as \, and A-Z as a-z outside double-byte characters,
// whose second byte may be one of those letters (ア and ヂ differ only there).
std::string FoldedPath(const std::string& path, UINT codePage = CP_ACP);

// File name and extension of a path ("C:\a\b.txt" -> "b.txt").
std::string SplitFileName(const std::string& path);
// Drive and directory of a path ("C:\a\b.txt" -> "C:\a\"); withoutTrailing drops the
// closing backslash.
std::string SplitDirectory(const std::string& path, bool withoutTrailing);
// 1 when the path exists and is a directory.
int IsExistingFolder(const std::string& path);
// 1 when no component (split at \ and /) holds : , ; * ? " < > | or "..", and none is a
// device's name (IsDeviceFileName); a leading drive is left alone.
int ValidateFileName(const std::string& path);
// True when a file name opens one of the system's devices instead of a file: CON, PRN, AUX,
// NUL, COM1-COM9 or LPT1-LPT9 in any case, alone or before an extension, with any trailing
// blanks or dots.
bool IsDeviceFileName(const std::string& name);

// The full path of a path, also past MAX_PATH, where the system's ANSI call gives none; empty
// when no full path can be made.
std::string FullPathName(const std::string& path);
// The path for the system's wide calls: as it is below MAX_PATH, else its full path in the
// long form (\\?\), which those calls take at any length.
std::wstring LongPathName(const std::string& path);

// True when a component (split at \ and /; not "." or "..") ends in a space or a dot: the
// system makes such a folder without them, so the folder made is not the one named, and a file
// named below the typed one is not found in it.
bool HasNameCutWhenMade(const std::string& path);

// 1 when the folder exists at the end: refuses invalid names with a message, asks before
// creating a missing folder and creates each missing level (messages: CoreMessageBox.h).
int CreateDirectoryPath(const std::string& folder);
