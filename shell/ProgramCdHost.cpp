// What the CD dialogs ask of the application, answered by the application object.
#include "BurnCdDialog.h"
#include "CdHost.h"
#include "ExtractCdDialog.h"
#include "OpenDlg.h"
#include "ProgressDlg.h"
#include "MainFrameWiring.h"
#include "MultiTrackDoc.h"
#include "NyApp.h"

namespace {

// Each answer looks up the current CWinApp as a CNyApp on every call. When the application is not
// a CNyApp, getters return null or 0 and setters do nothing, so the CD dialogs can call any method
// without checking first.
class ProgramCdHost : public CdHost {
public:
    CNyMultiTrackDoc* NewDocument() override
    {
        CNyApp* app = App();
        // The new document is cast down, so a created document that is not a multitrack document
        // comes back as null.
        return app ? dynamic_cast<CNyMultiTrackDoc*>(app->CreateNewDocument()) : nullptr;
    }
    CNyMultiTrackDoc* ActiveDocument() override { return dynamic_cast<CNyMultiTrackDoc*>(GetActiveFrameDocument()); }
    void SetFileTypeHint(int type) override
    {
        // The type is stored in the application's m_openAsFileType, where the application's next
        // open can read it.
        if (CNyApp* app = App())
            app->m_openAsFileType = type;
    }
    int ChannelSplit() override { return App() ? App()->m_splitChannels : 0; }
    void SetChannelSplit(int split) override
    {
        if (CNyApp* app = App())
            app->m_splitChannels = split;
    }
    IKvSKsFIO* FileModule() override { return App() ? App()->FileModule() : nullptr; }
    void ShowErrorBox(HRESULT code) override
    {
        if (CNyApp* app = App())
            app->ShowErrorBox(code, nullptr, nullptr, MB_ICONSTOP);
    }
    void UpdateAllDocuments() override
    {
        if (CNyApp* app = App())
            app->UpdateAllDocuments();
    }

    CWnd* OpenProgress(CWnd* owner) override
    {
        CNyApp* app = App();
        // The progress dialog is handed back only when opening it succeeded; no application or a
        // failed open gives null.
        if (!app || !app->OpenProgressDialog(owner))
            return nullptr;
        return app->GetProgressDialog();
    }
    bool LoadCancelled() override
    {
        CNyApp* app = App();
        CProgressDlg* progress = app ? app->GetProgressDialog() : nullptr;
        // With no progress dialog open, the load counts as not cancelled.
        return progress && progress->IsCancelled();
    }
    bool ChooseSoundFiles(CWnd* parent, const char* filter, const char* folder, int count,
                          const FileFormatEntry* formats, std::vector<std::string>* paths) override
    {
        // Several files can be picked, each file and folder must exist, and the read-only check
        // box is hidden.
        constexpr DWORD kFlags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
        CString title;
        title.LoadString(20442);
        COpenDlg dialog(TRUE, nullptr, nullptr, kFlags, filter, parent, title, 1105);
        // A null or empty folder leaves the dialog's own starting folder.
        if (folder && *folder)
            dialog.m_ofn.lpstrInitialDir = folder;
        dialog.SetFormatTable(FileModule(), count, formats, nullptr);
        // Cancel returns false and leaves the paths vector untouched.
        if (dialog.DoModal() != IDOK)
            return false;
        dialog.GetSelectedPaths(*paths);
        return true;
    }

private:
    static CNyApp* App() { return dynamic_cast<CNyApp*>(AfxGetApp()); }
};

} // namespace

namespace frame_wiring {

void RunExtractCdDialog()
{
    // The host lives on this stack frame and is destroyed when the function returns, so the dialog
    // must not keep a reference to it past DoModal.
    ProgramCdHost host;
    CExtractCdDialog dialog(AfxGetMainWnd(), host);
    dialog.DoModal();
}

void RunBurnCdDialog(CView* source)
{
    ProgramCdHost host;
    CBurnCdDialog dialog(AfxGetMainWnd(), host);
    // Without a source view, the dialog opens with no view set.
    if (source)
        dialog.SetSourceView(source);
    dialog.DoModal();
}

} // namespace frame_wiring
