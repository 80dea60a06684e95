// DocumentHost: what the multitrack document asks of the program around it (the application
// object, its main frame and the controller and mixer panes). The program installs its own at
// start-up; without one the built-in host answers as a program without panes would: the
// default settings record read from "Settings" on first use, no ASIO driver, no transport,
// no mixer, failures shown in a plain message box.
#pragma once
#include "DocumentRecords.h"

#include "ComRef.h"

#include <windows.h>
#include <mmreg.h>

#include <string>
#include <vector>

struct IKvSKsFIO;
class CNyMultiTrackDoc;

// What the save dialog gives back: the path, the chosen file type and whether the document
// holds what that type cannot store (it is then written as a mixdown). For a sound-file
// format also the format's texts, what its settings chose and the attribute object whose
// information entries the file carries.
struct SaveAsChoice {
    std::string path;
    int type = -1;
    BOOL formatLoss = FALSE;
    std::string description;
    std::string extensions;
    LONG formatValue = 0;
    WAVEFORMATEX waveFormat{}; // format tag 0: the document's own samples
    LONG options = 0;          // the format's option word
    BOOL mixAll = FALSE;       // every track mixed with the mixer's settings
    ComRef<IUnknown> attributes;
};

class DocumentHost {
public:
    // The program-wide default settings record; new documents copy it, and the envelope
    // display switches (view-option bits 7 and 8) live only here.
    virtual DocumentSettings& DefaultSettings() = 0;
    // Playback and recording run through an ASIO driver: several tracks may be armed.
    virtual BOOL IsAsioInUse() = 0;
    // Shows the text of a result code in a plain message box (record arming refusals).
    virtual void ShowErrorText(HRESULT code) = 0;
    // The common error box (nothing for a cancel).
    virtual void ShowErrorBox(HRESULT code, UINT style) = 0;
    // A colour of the skin (index 1: the colour of a track that has none yet).
    virtual COLORREF SkinColorAt(int index) = 0;

    // The controller: plays or records; records while playing; (re)starts input monitoring
    // for the armed tracks; stops the transport; re-checks its format, monitoring and display.
    virtual BOOL IsTransportBusy() = 0;
    virtual BOOL IsRecordWhilePlaying() = 0;
    virtual HRESULT SetupMonitoring() = 0;
    virtual HRESULT StopTransport() = 0;
    virtual void RefreshController() = 0;
    // The mixer: repaints its strips, or discards and rebuilds them; refreshes the master.
    virtual void RefreshMixer(BOOL rebuild) = 0;
    virtual void UpdateMasterVolume() = 0;
    // The error box of a load that failed on a file: the file's path above the code's text,
    // the caption "Open" (nothing for a cancel).
    virtual void ShowLoadError(HRESULT code, const char* /*path*/) { ShowErrorBox(code, MB_ICONEXCLAMATION); }
    // The error box of a save that failed to write its sound file, captioned "Save As".
    virtual void ShowSaveError(HRESULT code) { ShowErrorBox(code, MB_ICONEXCLAMATION); }
    // A text in a message box of these buttons and icon; the button pressed (IDOK, IDYES ...).
    virtual int ShowMessageText(const char* text, UINT style);
    // The file module the program holds; the built-in host makes one from "KvSKsFIO.dll" on
    // first use. Null when it cannot be made.
    virtual IKvSKsFIO* FileModule();
    // The file type the open or save dialog chose for the next load (-1: detect it).
    virtual LONG FileTypeHint() { return -1; }
    // The next loads detect their file types (the dialog's choice was the first file's).
    virtual void ClearFileTypeHint() {}
    // The "ChannelSplit" setting: every sound file opens as one mono track per channel.
    virtual BOOL IsChannelSplitOn();
    // The "CommandLogging" switch: documents keep an edit journal for recovery.
    virtual BOOL IsCommandLoggingOn();
    // The window that owns the file module's progress and questions (the main frame).
    virtual HWND OwnerWindow() { return nullptr; }
    // Runs the save dialog of a mode (0 export, 1 save as, 2 save of a sound-file document)
    // for the document; FALSE when cancelled. The built-in host has no dialog.
    virtual BOOL RunSaveDialog(CNyMultiTrackDoc* document, int mode, SaveAsChoice* choice);
    // The open dialog of a video file ("Open Video File"), starting at path; FALSE when cancelled.
    virtual BOOL RunOpenVideoDialog(std::string* path);
    // Runs the open dialog in import mode for the document: the chosen paths; FALSE when
    // cancelled. The built-in host has no dialog.
    virtual BOOL RunImportDialog(CNyMultiTrackDoc* document, std::vector<std::string>* paths);
    // The kind of the document that opens next: 0 standard, 1 multichannel.
    virtual uint32_t CurrentDocumentType() { return DefaultSettings().documentType; }
    // The document is closed and its file opened again, read as its file type, once the
    // command running now has ended. The built-in host does nothing.
    virtual void RequestReopen(CNyMultiTrackDoc*) {}
    // Opens a file as a further document, read as fileType, of the document kind given.
    virtual void OpenFurtherDocument(const char*, int /*fileType*/, uint32_t /*documentType*/) {}

protected:
    ~DocumentHost() = default;
};

// Null puts the built-in host back.
void SetDocumentHost(DocumentHost* host);
DocumentHost& GetDocumentHost();
