/*
 * Sets up and tears down the document's state. The constructor makes the audio format and the
 * selection, fills the creator text and copies the program's default settings without program-wide
 * view options or automation switches. CreateEngine must run before the document is used. It
 * builds the engine's track set, then the command history with its journal linked to the engine,
 * then binds the labels and the selection. OnNewDocument runs it, fills the file record and adds a
 * first grouped, labelled track. The destructor stops the fade preview and closes the work files
 * before the engine and history are released.
 */
#include "MultiTrackDoc.h"

#include "AudioFormat.h"
#include "CommandHistory.h"
#include "DocWiring.h"
#include "DocumentHost.h"
#include "FwFrame.h"
#include "FwView.h"
#include "IKvSKsFIO.h"
#include "KsMultiTrackLoader.h"
#include "SelectionModel.h"
#include "ViewGeometry.h"

#include <cstdio>
#include <cstring>

IMPLEMENT_DYNCREATE(CNyMultiTrackDoc, CDocument)

CNyMultiTrackDoc::CNyMultiTrackDoc() : m_labels(this)
{
    m_audioFormat = std::make_unique<AudioFormat>();
    m_selection = std::make_unique<CSelectionModel>();
    // snprintf cuts the joined text to the 16 characters m_creatorText holds before its
    // terminator.
    snprintf(m_creatorText, sizeof(m_creatorText), "%s%s", kCreatorName, kCreatorVersion);
    m_settings = GetDocumentHost().DefaultSettings();
    // The cleared bits belong to the program as a whole, so the document's copy keeps only its own
    // view options.
    m_settings.viewOptions &= ~kViewOptionProgramWide;
    // The engine takes the program's automation switches; the document's copy keeps none.
    m_settings.readAutomation = 0;
    m_settings.writeAutomation = 0;
    // The file record stays zeroed until OnNewDocument or a load fills it.
    memset(&m_fileInfo, 0, sizeof(m_fileInfo));
}

CNyMultiTrackDoc::~CNyMultiTrackDoc()
{
    // The preview gives envelopes back to tracks in the engine, so it has to stop before m_engine
    // is reset below.
    StopFadePreview();
    // The journal is reached through the history, which is released last.
    CloseWorkFiles();
    m_documentAttributes.Reset();
    m_audioFormat.reset();
    m_handleEditors.reset();
    m_selection.reset();
    // Both blocks are locked global memory: each is unlocked, then freed and nulled.
    for (HGLOBAL* block : {&m_fileMarkerBlock, &m_fileLoopBlock}) {
        if (*block) {
            ::GlobalUnlock(*block);
            ::GlobalFree(*block);
            *block = nullptr;
        }
    }
    m_previewMap.clear();
    m_sourceAttributes.Reset();
    m_engine.Reset();
    m_history.Reset();
}

BOOL CNyMultiTrackDoc::CreateEngine()
{
    DocumentHost& host = GetDocumentHost();
    const DocumentSettings& program = host.DefaultSettings();
    if (FAILED(MtEngine::CreateTrackSet(m_engine)))
        return FALSE;
    // The format comes from the document's settings, but record channels and automation come from
    // the program's defaults, which the constructor cleared in the document's copy.
    if (FAILED(m_engine->SetFormat(m_settings.bitsPerSample, m_settings.samplesPerSec)))
        return FALSE;
    if (!SetEngineMode(host.CurrentDocumentType()))
        return FALSE;
    if (FAILED(m_engine->SetRecordChannels(program.recordChannels)) ||
        FAILED(m_engine->SetReadAutomation(static_cast<LONG>(program.readAutomation))) ||
        FAILED(m_engine->SetWriteAutomation(static_cast<LONG>(program.writeAutomation))))
        return FALSE;

    CommandHistory* created = ComObject<ICommandHistory>::Create<CommandHistory>(static_cast<CommandDocument*>(this));
    if (!created)
        return FALSE;
    m_history = ComRef<ICommandHistory>(static_cast<ICommandHistory*>(created));
    // Commands loaded from the journal take the document from its user value as a CommandDocument.
    ComRef<IJournalFile> journal = QueryCom<IJournalFile>(m_history.Get());
    // The journal needs the engine as its linked object and the document as its user value before
    // any command is replayed.
    if (!journal || FAILED(journal->SetLinkedObject(m_engine.Get())) ||
        FAILED(journal->SetUserValue(reinterpret_cast<UINT_PTR>(static_cast<CommandDocument*>(this)))))
        return FALSE;

    // GetMultiTrackView is null while no multitrack view exists.
    m_labels.SetView(GetMultiTrackView());
    if (FAILED(m_selection->Attach(this)))
        return FALSE;
    m_audioFormat->Set(GetSamplesPerSec(), GetBitsPerSample(), 1);
    return TRUE;
}

BOOL CNyMultiTrackDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    if (!CreateEngine())
        return FALSE;

    m_fileInfo.samplesPerSec = m_settings.samplesPerSec;
    // Valid bits win when nonzero: validBits 24 with bitsPerSample 32 gives 24, while validBits 0
    // gives 32.
    m_fileInfo.bitsPerSample = m_settings.validBits ? m_settings.validBits : m_settings.bitsPerSample;
    m_fileInfo.signedSamples = 1;
    // The file module makes it the record of a new project: its type and format name.
    if (IKvSKsFIO* fio = GetDocumentHost().FileModule())
        fio->QueryFileInfo(nullptr, nullptr, kNewDocumentFileType, 0, &m_fileInfo);

    ComRef<IMtTrack> track;
    if (FAILED(m_engine->InsertTrack(0, m_settings.dataChannels, track.Out(), -1)))
        return FALSE;
    SetTrackGroup(track.Get(), GetFreeGroupNumber());

    // Right after the first insert there is one track, so last is 0.
    int last = GetTrackCount() - 1;
    LabelRecord label;
    // A label is set only when the track has none, from the record as the failed lookup left it.
    if (!m_labels.GetTrackLabel(last, &label))
        m_labels.SetTrackLabel(label);
    if (GetDocumentHost().IsCommandLoggingOn())
        OpenWorkFiles("");
    return TRUE;
}

void CNyMultiTrackDoc::DeleteContents()
{
    DocumentHost& host = GetDocumentHost();
    // The transport is stopped before the framework clears the contents. A failed stop is shown,
    // but clearing goes on, and the controller is refreshed either way.
    if (host.IsTransportBusy()) {
        HRESULT hr = host.StopTransport();
        if (FAILED(hr))
            host.ShowErrorBox(hr, MB_ICONEXCLAMATION);
        host.RefreshController();
    }
    CDocument::DeleteContents();
}

HRESULT CNyMultiTrackDoc::SetTrackSelected(int trackIndex, BOOL selected)
{
    return m_selection->SetTrackSelected(trackIndex, selected);
}

// What can be undone decides some launcher rows; an edit may change the format a save writes
// by (a resample): the journal's name record follows.
void CNyMultiTrackDoc::OnHistoryChanged()
{
    DocWiring::UpdateEffectPalette();
    KeepJournalIdentity();
}

void CNyMultiTrackDoc::SetReadOnly(BOOL readOnly)
{
    // Normalising to 0 or 1 makes any nonzero BOOL compare equal to the stored state.
    int value = readOnly ? 1 : 0;
    if (value == m_readOnly)
        return;
    m_readOnly = value;
    // Only the first ViewGeometry view counts; the loop stops there whether or not it found a
    // frame. A view without a window yet is skipped for the lookup.
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* view = GetNextView(pos);
        if (!dynamic_cast<ViewGeometry*>(view))
            continue;
        if (CFrameWnd* frame = view->m_hWnd ? dynamic_cast<CFrameWnd*>(view->GetParent()) : nullptr)
            frame->OnUpdateFrameTitle(TRUE);
        break;
    }
}

void CNyMultiTrackDoc::SetHandleEditors(std::unique_ptr<std::vector<CFadeHandleEditor>> editors)
{
    // Ownership moves in, and any editors held before are destroyed.
    m_handleEditors = std::move(editors);
}

std::unique_ptr<std::vector<CFadeHandleEditor>> CNyMultiTrackDoc::TakeHandleEditors()
{
    // Moving out leaves m_handleEditors null, so a second call returns null.
    return std::move(m_handleEditors);
}
