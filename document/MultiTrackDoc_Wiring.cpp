// The document's wiring to what lies above it (DocWiring.h).
#include "DocWiring.h"

#include "DocCommandRules.h"
#include "DocumentHost.h"
#include "ErrorText.h"
#include "FwApp.h"
#include "FwDocTemplate.h"
#include "MultiTrackDoc.h"
#include "MuteJob.h"
#include "ReverseJob.h"

namespace DocWiring {

namespace {
// Takes precedence over the host and over the application's first document template in
// CreateNewDocument.
CNyMultiTrackDoc* (*g_newDocumentFactory)() = nullptr;
Host* g_host = nullptr;
EffectDialogs* g_effectDialogs = nullptr;
DocumentVideo* (*g_videoLookup)(CNyMultiTrackDoc*) = nullptr;
} // namespace

// Also reports to the document side whether the effect dialogs are available, so commands can
// follow a null setting.
void SetEffectDialogs(EffectDialogs* dialogs)
{
    g_effectDialogs = dialogs;
    SetEffectDialogsAvailable(dialogs != nullptr);
}

// Gives nullptr when no lookup is installed or the document is null; the video code checks for
// null at each use.
DocumentVideo* VideoOf(CNyMultiTrackDoc* document)
{
    return g_videoLookup && document ? g_videoLookup(document) : nullptr;
}

void SetVideoLookup(DocumentVideo* (*lookup)(CNyMultiTrackDoc*))
{
    g_videoLookup = lookup;
}

void SetHost(Host* host)
{
    g_host = host;
}

// Each forwarding function below does nothing, or returns FALSE or E_NOTIMPL, when the matching
// hook is not installed.
void RefreshMarkerList(int select)
{
    if (g_host)
        g_host->RefreshMarkerList(select);
}

void SelectLastMarker()
{
    if (g_host)
        g_host->SelectLastMarker();
}

void UpdateAnalysisPane(int64_t resetKey)
{
    if (g_host)
        g_host->UpdateAnalysisPane(resetKey);
}

void UpdateEffectPalette()
{
    if (g_effectDialogs)
        g_effectDialogs->UpdateEffectPalette();
}

BOOL IsInPlaceEditActive()
{
    return g_host ? g_host->IsInPlaceEditActive() : FALSE;
}

void EndInPlaceEdit()
{
    if (g_host)
        g_host->EndInPlaceEdit();
}

// Tries, in order, the installed factory, the host, and then the application's first document
// template. With no application or no template the result is nullptr, and so is a template
// document that is not a CNyMultiTrackDoc.
CNyMultiTrackDoc* CreateNewDocument()
{
    if (g_newDocumentFactory)
        return g_newDocumentFactory();
    if (g_host)
        return g_host->CreateNewDocument();
    CWinApp* app = AfxGetApp();
    if (!app)
        return nullptr;
    POSITION pos = app->GetFirstDocTemplatePosition();
    CDocTemplate* first = pos ? app->GetNextDocTemplate(pos) : nullptr;
    return first ? dynamic_cast<CNyMultiTrackDoc*>(first->OpenDocumentFile(nullptr)) : nullptr;
}

void SetNewDocumentFactory(CNyMultiTrackDoc* (*factory)())
{
    g_newDocumentFactory = factory;
}

HWND ProgressWindow()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

void RefreshAfterEdit(CNyMultiTrackDoc* document, UINT refreshId)
{
    // An edit that adds or removes tracks, or its Undo, can add or take away the only solo.
    document->ApplySolo();
    // Solo is applied before the views repaint, so they show the silenced state that the edit
    // leaves behind.
    document->UpdateAllViews(nullptr, refreshId, nullptr);
    if (g_host)
        g_host->RefreshViews(document, refreshId);
    document->UpdateMixer();
    document->RefreshController();
    // Cut, Delete, Trim, Paste and drops move or remove the marks after the edit point.
    RefreshMarkerList(-1);
}

HRESULT RunEffectDialog(CEffectDescriptor& descriptor, CNyMultiTrackDoc* document)
{
    return g_effectDialogs ? g_effectDialogs->RunEffectDialog(descriptor, document) : E_NOTIMPL;
}

HRESULT RunGeneratorDialog(EffectModuleEntry* row, CNyMultiTrackDoc* document)
{
    return g_effectDialogs ? g_effectDialogs->RunGeneratorDialog(row, document) : E_NOTIMPL;
}

HRESULT RunFftEqualizerDialog(EffectModuleEntry* row, CNyMultiTrackDoc* document)
{
    return g_effectDialogs ? g_effectDialogs->RunFftEqualizerDialog(row, document) : E_NOTIMPL;
}

// Command 2003 runs the reverse job and 2005 the mute job; any other id is rejected before a job
// runs. Both jobs are built on the stack, so the chosen one lives only for this call.
HRESULT RunEffectJob(int commandId, CNyMultiTrackDoc* document)
{
    CReverseJob reverse;
    CMuteJob mute;
    TrackRangeJob* job = commandId == 2003 ? static_cast<TrackRangeJob*>(&reverse) : &mute;
    if (commandId != 2003 && commandId != 2005)
        return E_INVALIDARG;
    job->SetEngine(document->GetTrackSet());
    job->SetHistory(document->GetHistory());
    job->SetDocument(document);
    const HRESULT hr = job->Run();
    // A cancelled job is returned without an error box.
    if (FAILED(hr) && hr != kKvErrorCancelled)
        GetDocumentHost().ShowErrorBox(hr, MB_ICONEXCLAMATION);
    return hr;
}

BOOL RunSampleTypeDialog(CNyMultiTrackDoc* document, DWORD* rate, WORD* bits, DWORD* precision)
{
    return g_effectDialogs ? g_effectDialogs->RunSampleTypeDialog(document, rate, bits, precision) : FALSE;
}

namespace {
void (*g_splitWizard)(CNyMultiTrackDoc*) = nullptr;
}

void SetSplitWizard(void (*wizard)(CNyMultiTrackDoc* document))
{
    g_splitWizard = wizard;
}

void RunSplitWizard(CNyMultiTrackDoc* document)
{
    if (g_splitWizard)
        g_splitWizard(document);
}

void RunFadeDialog(CNyMultiTrackDoc* document, bool crossfade)
{
    if (g_effectDialogs)
        g_effectDialogs->RunFadeDialog(document, crossfade);
}

void FreezeView(CNyMultiTrackDoc* document, BOOL freeze)
{
    if (g_host)
        g_host->FreezeViews(document, freeze);
}

} // namespace DocWiring
