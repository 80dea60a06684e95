/*
 * Shows a core message by string id. The text comes from the resource module's string table or,
 * failing that, from a built-in English text, and the handler in g_handler shows it. The handler
 * is held atomically and loaded once for each message. Setting a null handler brings back the
 * message box.
 */
#include "CoreMessageBox.h"

#include "ResourceModule.h"

#include <atomic>
#include <cstdio>

namespace {

const char* BuiltInText(UINT id)
{
    switch (id) {
    case kIdsNoDefaultBrowser:
        return "Default browser is not defined.\nPlease set the default browser.";
    case kIdsHelpMissing:
        return "The help pages could not be found.\nThey belong in the folder \"%s\".";
    case kIdsCreateFolderAsk:
        return "The specified folder does not exist. Create a new folder?";
    case kIdsCreateFolderFailed:
        return "Failed to create new folder.";
    case kIdsInvalidFolder:
        return "Invalid folder name.";
    case kIdsInvalidFolderChars:
        return "Specified folder name is invalid.\nThe folder name can not  contain \n\\, /, :, ,, ;, *, ?, \\,\",\", "
               "<, >, or |,\nnor can it be  AUX, PRN, CON, or NUL.";
    default:
        // An id not listed gives an empty text.
        return "";
    }
}

int ShowMessageBox(UINT, const char* text, UINT type)
{
    // The message box's owner is the calling thread's active window.
    return ::MessageBoxA(::GetActiveWindow(), text, "KorvaneSound5 Tarn", type);
}

std::atomic<CoreMessageHandler> g_handler{&ShowMessageBox};

} // namespace

void SetCoreMessageHandler(CoreMessageHandler handler)
{
    g_handler = handler ? handler : &ShowMessageBox;
}

namespace {

// The message's text: from the current resource module's string table, else built in.
void LoadCoreText(UINT stringId, char (&text)[512])
{
    // LoadStringA cuts the text to the 512-byte buffer and returns 0 when the id is not in the
    // table. The built-in text is cut to the same size.
    if (::LoadStringA(GetResourceModule(), stringId, text, sizeof(text)) <= 0)
        lstrcpynA(text, BuiltInText(stringId), sizeof(text));
}

} // namespace

int ShowCoreMessage(UINT stringId, UINT type)
{
    char text[512];
    LoadCoreText(stringId, text);
    return g_handler.load()(stringId, text, type);
}

int ShowCoreMessage(UINT stringId, const char* insert, UINT type)
{
    char format[512];
    LoadCoreText(stringId, format);
    char text[1024];
    // A null insert puts an empty text in the %s, and a format without %s ignores insert. The
    // result is cut to 1023 bytes and an end mark.
    std::snprintf(text, sizeof(text), format, insert ? insert : "");
    return g_handler.load()(stringId, text, type);
}
