// Sample type conversion, Mix Tracks to New and the one-track mixdown; the render of the
// marked tracks through the tracks reader and writer filters.
#include "MultiTrackDoc.h"

#include "ClipCommands.h"
#include "DeleteTrackCommand.h"
#include "DocCommandIds.h"
#include "DocCommandSupport.h"
#include "DocMixdown.h"
#include "DocWiring.h"
#include "FileCommands.h"
#include "FormatConverter.h"
#include "FwApp.h"
#include "FwDocTemplate.h"
#include "FwView.h"
#include "GraphHelpers.h"
#include "ITracksReaderSetup.h"
#include "ITracksWriterOutput.h"
#include "KsMultiTrackLoader.h"
#include "MarkCommands.h"
#include "ModuleObjects.h"
#include "OffsetTrackCommand.h"
#include "ResampleCommand.h"
#include "SelectionModel.h"
#include "TrackCommands.h"
#include "TransactionCommand.h"
#include "ViewGeometry.h"

#include <control.h>
#include <evcode.h>
#include <uuids.h>

#include <cmath>
#include <cstring>

using namespace doccmd;

LONG MixdownProgressPercent(LONGLONG position, LONGLONG duration)
{
    if (duration <= 0 || position <= 0)
        return 0;
    // Rounds to the nearest percent and caps at 100. For example, 2999 of 4000 gives 74.975 + 0.5
    // = 75.475, so 75; 3999 of 4000 gives 100.475, which is capped to 100.
    double percent = static_cast<double>(position) / static_cast<double>(duration) * 100.0 + 0.5;
    return percent >= 100.0 ? 100 : static_cast<LONG>(percent);
}

// Replaces the track at index with a fresh track of the given channel count. Each step runs and is
// appended to the transaction, so the whole swap undoes as one. The track's labels are captured
// first and put back on the new track. The old start offset is applied last. When carryMixing is
// set, the old track's mixing properties are copied over.
void ReplaceTrackCarrying(CNyMultiTrackDoc* document, IEditCommand* transaction, int index, WORD channels,
                          IUnknown* item, bool carryMixing)
{
    CommandDocument* doc = document;
    std::vector<LabelRecord> labels;
    // The labels are gathered by index while the old track still stands at it.
    document->GetLabels().FindInRange(index, labels, -1, -1, -1);
    // Read before the delete, since the track is gone after it.
    const int64_t offset = document->GetTrackExtent(index, -1);
    ComRef<IMtTrack> old(document->GetTrack(index));
    // The extra reference keeps the old track usable after DeleteTrackCommand, for InitFromSource
    // below.
    if (old)
        old->AddRef();
    RunAndAppend(transaction, MakeCommand<DeleteTrackCommand>(nullptr, doc, index).Get());
    // The old track's labels go with it; those that belong on the new one come back below.
    for (const LabelRecord& label : labels)
        RunAndAppend(transaction, MakeCommand<DelMarkCommand>(nullptr, doc, label.id).Get());
    RunAndAppend(transaction, MakeCommand<InsertTrackCommand>(nullptr, doc, channels, index).Get());
    // With no item the new track stays empty.
    if (item)
        RunAndAppend(transaction, MakeCommand<OpenFileCommand>(doc, index, 0, 0, item).Get());
    for (LabelRecord label : labels) {
        if ((label.kind & 0xFF) == kLabelTrack) {
            LabelRecord fresh{};
            // Only the name of the new track's own label is overwritten. The copy takes the whole
            // buffer, and the last byte is forced to zero so the name stays terminated.
            if (document->GetLabels().GetTrackLabel(index, &fresh)) {
                std::memcpy(fresh.name, label.name, sizeof fresh.name);
                fresh.name[sizeof fresh.name - 1] = 0;
                RunAndAppend(transaction, MakeCommand<ModMarkCommand>(nullptr, doc, fresh).Get());
            }
        } else if (label.kind & 7) {
            // The trackId is looked up anew, because the inserted track has its own id; the
            // label's id is cleared before the add.
            label.trackId = document->GetLabels().TrackIndexToId(index);
            label.id = 0;
            RunAndAppend(transaction, MakeCommand<AddMarkInfoCommand>(nullptr, doc, label).Get());
        }
    }
    if (carryMixing && old) {
        // Made as the concrete type so InitFromSource can copy the old track's settings onto the
        // new index before it runs.
        TrackPropertyCommand* properties = ComObject<IEditCommand>::Create<TrackPropertyCommand>(doc);
        ComRef<IEditCommand> command(properties);
        if (!properties)
            throw CKvSSException(E_OUTOFMEMORY);
        ThrowIfFailed(properties->InitFromSource(index, old.Get()));
        RunAndAppend(transaction, command.Get());
    }
    RunAndAppend(transaction, MakeCommand<OffsetTrackCommand>(nullptr, doc, index, offset).Get());
}

// Freezes on construction and thaws on destruction, so returns and throws both thaw. ownViewsOnly
// picks this document's view alone rather than every view.
FreezeScope::FreezeScope(CNyMultiTrackDoc* d, bool ownViewsOnly) : document(d), own(ownViewsOnly)
{
    if (own)
        DocWiring::FreezeView(document, TRUE);
    else
        document->FreezeAllViews(TRUE);
}

FreezeScope::~FreezeScope()
{
    if (own)
        DocWiring::FreezeView(document, FALSE);
    else
        document->FreezeAllViews(FALSE);
}

LRESULT SendProgress(WPARAM kind, LONG value, ProgressRecord* out)
{
    // Sent synchronously, so whatever the progress window writes into the record, such as a
    // cancel, is seen in out. With no window the result is 0 and out holds the record as built,
    // with cancel zero.
    HWND window = DocWiring::ProgressWindow();
    ProgressRecord record;
    std::memset(&record, 0, sizeof record);
    record.value = value;
    std::string title = LoadResourceText(20346);
    // The record was zeroed and the copy stops one byte short, so the text stays terminated even
    // for a long title.
    std::strncpy(record.text, title.c_str(), sizeof record.text - 1);
    LRESULT result = window ? ::SendMessageA(window, kProgressMessage, kind, reinterpret_cast<LPARAM>(&record)) : 0;
    if (out)
        *out = record;
    return result;
}

// selection stays null when the track set has no IMtSelection; users must check it.
MarksKeeper::MarksKeeper(CNyMultiTrackDoc* d) : document(d), selection(QueryCom<IMtSelection>(d->GetTrackSet())) {}

MarksKeeper::~MarksKeeper()
{
    // The engine's track marks are rebuilt from the document's selection model. A temporary
    // one-track marking for a render is therefore undone on every exit path.
    if (!selection)
        return;
    selection->SetAllTracks(0);
    for (int i = 0, n = document->GetTrackCount(); i < n; ++i)
        if (document->GetSelection()->IsTrackSelectedAt(i))
            selection->SelectTrack(i, 1);
}

namespace {

void SendViewCommand(CNyMultiTrackDoc* document, UINT id)
{
    if (CView* view = dynamic_cast<CView*>(document->GetMultiTrackView()))
        if (view->m_hWnd)
            view->SendMessage(WM_COMMAND, id, 0);
}

} // namespace

BOOL CNyMultiTrackDoc::FreezeAllViews(BOOL freeze)
{
    CWinApp* app = AfxGetApp();
    POSITION pos = app ? app->GetFirstDocTemplatePosition() : nullptr;
    CDocTemplate* first = pos ? app->GetNextDocTemplate(pos) : nullptr;
    // With no template, only this document's view is frozen, and FALSE tells the caller so.
    if (!first) {
        DocWiring::FreezeView(this, freeze); // a document outside the program's templates
        return FALSE;
    }
    // Only documents of the first template that have a multitrack view are frozen or thawed.
    for (POSITION doc = first->GetFirstDocPosition(); doc;)
        if (auto* document = dynamic_cast<CNyMultiTrackDoc*>(first->GetNextDoc(doc)))
            if (document->GetMultiTrackView())
                DocWiring::FreezeView(document, freeze);
    return TRUE;
}

HRESULT CNyMultiTrackDoc::RenderMixdown(IMtItemList** list, WAVEFORMATEX* format, int flag)
{
    // Builds a graph from the tracks reader to the writer and runs it until it completes, aborts
    // with an error, or is cancelled. It then hands back the written file as the single item of a
    // new list. The views stay frozen for the whole call, thrown errors included.
    FreezeScope freeze(this);
    ComRef<IGraphBuilder> graph;
    ComRef<IBaseFilter> reader, writer;
    ComRef<ITracksReaderSetup> setup;
    ComRef<ITracksWriterOutput> output;
    ComRef<IPin> out, in;
    ComRef<IMediaControl> control;
    ComRef<IMediaEvent> events;
    ComRef<IMediaSeeking> seeking;
    try {
        if (!m_engine)
            throw CKvSSException(E_UNEXPECTED);
        // No message thread of its own: the graph makes no filter itself and ours have no
        // windows, and starting and ending that thread cost ten milliseconds a mix.
        ThrowIfFailed(CoCreateInstance(CLSID_FilterGraphNoThread, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                       IID_IGraphBuilder, graph.OutVoid()));
        HMODULE readerModule = nullptr, writerModule = nullptr;
        ThrowIfFailed(
            CreateModuleObject("KsTrksRd.dll", CLSID_KsTrksRd, IID_IBaseFilter, reader.OutVoid(), &readerModule));
        // The modules stay loaded after this function, so code the filters still run keeps its
        // DLL.
        KeepModuleLoaded(readerModule);
        ThrowIfFailed(
            CreateModuleObject("KsTrksWt.dll", CLSID_KsTrksWt, IID_IBaseFilter, writer.OutVoid(), &writerModule));
        KeepModuleLoaded(writerModule);
        ThrowIfFailed(graph->AddFilter(reader.Get(), nullptr));
        ThrowIfFailed(graph->AddFilter(writer.Get(), nullptr));
        ThrowIfFailed(reader->QueryInterface(__uuidof(ITracksReaderSetup), setup.OutVoid()));
        ThrowIfFailed(writer->QueryInterface(__uuidof(ITracksWriterOutput), output.OutVoid()));
        // A failed read leaves automation at 0, which is passed to the reader as is.
        LONG automation = 0;
        m_engine->GetReadAutomation(&automation);
        setup->SetTrackSet(m_engine.Get());
        // A documentType of 1 renders six output channels; any other type renders two.
        setup->SetOutputChannels(m_settings.documentType == 1 ? 6 : 2);
        setup->SetSwitch7(flag);
        setup->SetSwitch8(flag);
        setup->SetSwitch9(flag);
        setup->SetSwitch18(0);
        setup->SetReadAutomation(automation);
        ThrowIfFailed(FindPinByDirection(reader.Get(), PINDIR_OUTPUT, out.Out()));
        ThrowIfFailed(FindPinByDirection(writer.Get(), PINDIR_INPUT, in.Out()));
        // A null media type leaves the format to the two pins.
        ThrowIfFailed(graph->ConnectDirect(out.Get(), in.Get(), nullptr));

        // No clock: the render goes as fast as the filters allow.
        ComRef<IMediaFilter> timing;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaFilter, timing.OutVoid())))
            timing->SetSyncSource(nullptr);

        // Progress kind 1 opens at 0, kind 2 reports each pass, and kind 4 at 100 or kind 6 at 0
        // closes.
        SendProgress(1, 0);
        ThrowIfFailed(graph->QueryInterface(IID_IMediaControl, control.OutVoid()));
        ThrowIfFailed(graph->QueryInterface(IID_IMediaEvent, events.OutVoid()));
        ThrowIfFailed(writer->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()));
        const HRESULT started = control->Run();
        if (FAILED(started)) {
            // The reader started though the writer could not: it stops here, not never.
            StopEveryFilter(graph.Get());
            throw CKvSSException(started);
        }
        LONGLONG duration = 0;
        // If GetDuration fails, duration stays 0 and the progress reads 0 throughout.
        seeking->GetDuration(&duration);

        HRESULT result = S_OK;
        bool complete = false;
        for (;;) {
            long code = 0;
            LONG_PTR p1 = 0, p2 = 0;
            // A 500 ms wait, so a timeout (E_ABORT) serves as a polling tick for progress and
            // cancel.
            HRESULT hr = events->GetEvent(&code, &p1, &p2, 500);
            if (SUCCEEDED(hr))
                events->FreeEventParams(code, p1, p2);
            if (SUCCEEDED(hr) && code == EC_COMPLETE) {
                control->StopWhenReady();
                complete = true;
                break;
            }
            if (SUCCEEDED(hr) && code == EC_ERRORABORT) {
                control->Stop();
                // EC_ERRORABORT carries the failing HRESULT in its first parameter.
                result = static_cast<HRESULT>(p1);
                break;
            }
            bool aborted = SUCCEEDED(hr) && code == EC_USERABORT;
            // On a timeout, a graph found already stopped counts as aborted.
            if (hr == E_ABORT) {
                OAFilterState state = State_Running;
                aborted = control->GetState(10, &state) == S_OK && state == State_Stopped;
            }
            if (!aborted) {
                LONGLONG position = 0;
                seeking->GetCurrentPosition(&position);
                ProgressRecord answer;
                SendProgress(2, MixdownProgressPercent(position, duration), &answer);
                // A cancel set by the progress window ends the render with kConversionCancelled.
                aborted = answer.cancel != 0;
            }
            if (aborted) {
                control->Stop();
                result = kConversionCancelled;
                break;
            }
        }
        SendProgress(complete ? 4 : 6, complete ? 100 : 0);
        // Both filters are polled every 10 ms until they report stopped, before the leftover
        // events are drained and the pins disconnected.
        for (IBaseFilter* filter : {reader.Get(), writer.Get()}) {
            FILTER_STATE state = State_Running;
            while (SUCCEEDED(filter->GetState(100, &state)) && state != State_Stopped)
                ::Sleep(10);
        }
        long code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        while (SUCCEEDED(events->GetEvent(&code, &p1, &p2, 0)))
            events->FreeEventParams(code, p1, p2);
        ComRef<IPin> connected;
        if (SUCCEEDED(out->ConnectedTo(connected.Out())))
            graph->Disconnect(out.Get());
        // The result is thrown only after cleanup, so errors and cancels still stop, drain and
        // disconnect.
        ThrowIfFailed(result);

        MtFileItemRecord record;
        std::memset(&record, 0, sizeof record);
        char peak[MAX_PATH] = {};
        WAVEFORMATEX written;
        std::memset(&written, 0, sizeof written);
        ThrowIfFailed(output->GetDataFileName(record.path));
        ThrowIfFailed(output->GetPeakFileName(peak));
        ThrowIfFailed(output->GetWaveFormat(&written));
        if (format)
            *format = written;
        // The record takes the format the writer actually produced, not the document's.
        record.channels = written.nChannels;
        record.bitsPerSample = written.wBitsPerSample;
        record.samplesPerSec = written.nSamplesPerSec;
        ComRef<IMtItemList> items;
        HRESULT created = MtEngine::CreateItemList(items);
        // With a null list only the creation result is returned and nothing is added.
        if (!list)
            return created;
        ThrowIfFailed(created);
        ThrowIfFailed(items->AddFileItem(&record, record.path, peak, 0));
        *list = items.Detach();
        return S_OK;
    } catch (const CKvSSException& e) {
        // The graph is stopped here only if control was obtained; FreezeScope thaws on unwind.
        if (control.Get())
            control->Stop();
        return e.m_hr;
    }
}

HRESULT CNyMultiTrackDoc::ConvertSampleType(DWORD rate, WORD bits, DWORD precision)
{
    if (!m_engine || !m_history)
        return E_UNEXPECTED;
    // S_FALSE when rate and bits already match, so nothing is converted or recorded.
    if (rate == GetSamplesPerSec() && bits == m_fileInfo.bitsPerSample)
        return S_FALSE;
    ComRef<IMtItemList> items;
    HRESULT hr = MtEngine::CreateItemList(items);
    if (FAILED(hr))
        return hr;
    {
        FreezeScope freeze(this);
        FormatConverter converter;
        // Depths above 16 are passed as 32: for example, 24 converts as 32, while
        // ApplyConvertedFiles still receives the 24.
        hr = ConvertFileFormat(converter, m_engine.Get(), rate, bits > 16 ? 32 : bits, DocWiring::ProgressWindow(),
                               precision, items.Get());
    }
    // The inner scope ends the freeze before the converted files are applied.
    if (FAILED(hr))
        return hr;
    return ApplyConvertedFiles(items.Get(), rate, bits);
}

// One transaction holds a ResampleCommand and then, for each converted file, a clip over its
// track's current start and length. It is recorded as one history entry, and any throw takes back
// what already ran.
HRESULT CNyMultiTrackDoc::ApplyConvertedFiles(IMtItemList* items, DWORD rate, WORD bits)
{
    if (!items || !m_history)
        return E_POINTER;
    ComRef<IEditCommand> transaction = MakeCommand<TransactionCommand>(LoadResourceText(IDS_CMD_RESAMPLING).c_str());
    try {
        if (!transaction)
            throw CKvSSException(E_OUTOFMEMORY);
        RunAndAppend(transaction.Get(), MakeCommand<ResampleCommand>(nullptr, this, bits, rate).Get());
        items->ResetItems(0);
        ComRef<IUnknown> item;
        LONG trackId = -1;
        // Any result other than S_OK ends the loop. item is reset before the next Out so each
        // item's reference is released.
        while (items->NextItem(item.Out(), &trackId) == S_OK) {
            // Each converted file names the track it was made from.
            const int i = GetTrackIndex(trackId);
            IMtTrack* track = GetTrack(i);
            LONGLONG start = 0, length = 0;
            // A missing track, or one whose offset or length cannot be read, stops the whole apply
            // with kMtErrNoTrack.
            if (!track || FAILED(track->GetStartOffset(&start)) || FAILED(track->GetLength(&length)))
                throw CKvSSException(kMtErrNoTrack);
            RunAndAppend(transaction.Get(),
                         MakeCommand<CreateClipCommand>(nullptr, this, i, start, length, item.Get()).Get());
            item.Reset();
        }
        ThrowIfFailed(m_history->Add(transaction.Get(), TRUE));
    } catch (const CKvSSException& e) {
        // Nothing half converted stays behind without an entry to take it back.
        TakeBackUnlessRecorded(m_history.Get(), transaction.Get());
        return e.m_hr;
    }
    SyncModifiedWithHistory();
    return S_OK;
}

void CNyMultiTrackDoc::OnSampleType()
{
    if (!IsViewIdle())
        return;
    DWORD rate = GetSamplesPerSec(), precision = 0;
    WORD bits = m_fileInfo.bitsPerSample;
    // Command 2018 is marked active while the dialog runs and cleared afterwards, with the palette
    // updated both times.
    SetActiveCommand(2018);
    DocWiring::UpdateEffectPalette();
    if (DocWiring::RunSampleTypeDialog(this, &rate, &bits, &precision)) {
        HRESULT hr = ConvertSampleType(rate, bits, precision);
        if (FAILED(hr))
            ShowError(hr); // the host shows nothing for a cancel
        // Only S_OK clears the selection and refreshes; S_FALSE (no change) and failures leave
        // things as they are.
        if (hr == S_OK) {
            m_selection->SetSelection(0, 0, FALSE);
            m_selection->InvalidateSelection();
            DocWiring::RefreshAfterEdit(this, 2018);
        }
    }
    SetActiveCommand(0);
    DocWiring::UpdateEffectPalette();
}

void CNyMultiTrackDoc::OnMixTracksToNew()
{
    if (!CheckWholeTracksWarn(IDS_CMD_MIXING))
        return;
    if (!GetViewOption(kCmdViewVolumeEnvelopes))
        SendViewCommand(this, kCmdViewVolumeEnvelopes);
    try {
        ComRef<IMtItemList> items;
        WAVEFORMATEX format{};
        ThrowIfFailed(RenderMixdown(items.Out(), &format, 1));
        // The defaults take this document's type before the new document is made, so the new one
        // starts with the same type.
        GetDocumentHost().DefaultSettings().documentType = m_settings.documentType;
        CNyMultiTrackDoc* target = DocWiring::CreateNewDocument();
        if (!target)
            return;
        ComRef<IEditCommand> transaction = MakeCommand<TransactionCommand>(LoadResourceText(IDS_CMD_MIXING).c_str());
        if (!transaction || !target->GetHistory())
            throw CKvSSException(E_OUTOFMEMORY);
        // Falls back to GetBitsPerSample when the file info has no depth.
        WORD bits = m_fileInfo.bitsPerSample ? m_fileInfo.bitsPerSample : GetBitsPerSample();
        CommandDocument* into = target;
        Append(transaction.Get(), MakeCommand<ResampleCommand>(nullptr, into, bits, format.nSamplesPerSec).Get());
        Append(transaction.Get(), MakeCommand<InsertFileCommand>(into, 0, 0, items.Get()).Get());
        ThrowIfFailed(target->GetHistory()->Do(transaction.Get(), TRUE));
        CLabelTable& labels = target->GetLabels();
        // The target's labels are cleared, then each track without a track label is given a
        // default one.
        labels.RemoveAll();
        for (int i = 0, n = target->GetTrackCount(); i < n; ++i) {
            LabelRecord label{};
            if (!labels.GetTrackLabel(i, &label))
                labels.SetTrackLabel(label);
        }
        target->GetSelection()->SetSelection(0, 0, FALSE);
        target->SyncModifiedWithHistory();
        target->UpdateAllViews(nullptr, 0, nullptr);
        // The new window shows the whole mix, as an opened file does.
        SendViewCommand(target, kCmdViewFitToWindow);
    } catch (const CKvSSException& e) {
        ShowError(e.m_hr);
    }
}

void CNyMultiTrackDoc::MixDownTrack(int track)
{
    // Nothing happens while the transport runs or when the track's extent is under 1.
    if (IsTransportBusy() || GetTrackExtent(track, 0) < 1)
        return;
    if (!GetViewOption(kCmdViewVolumeEnvelopes)) {
        SendViewCommand(this, kCmdViewVolumeEnvelopes);
        SendViewCommand(this, kCmdViewPanEnvelopes);
    }
    const int mixChannels = m_settings.documentType == 1 ? 6 : 2;
    ViewGeometry* view = GetMultiTrackView();
    int rows = view ? view->GetRowCount() : static_cast<int>(GetTotalChannels());
    // The view holds at most six rows. For example, 6 rows less a 2-channel track plus a 2-channel
    // mix stays at 6; a mono track in 6 rows would reach 7 and is refused.
    if (rows - GetTrackChannels(track) + mixChannels > 6) {
        ShowError(kDocErrNoMoreTracks);
        return;
    }
    ComRef<IEditCommand> transaction = MakeCommand<TransactionCommand>(LoadResourceText(IDS_CMD_MIXING).c_str());
    MarksKeeper marks(this); // the render holds this track alone
    try {
        if (!transaction)
            throw CKvSSException(E_OUTOFMEMORY);
        if (!marks.selection)
            throw CKvSSException(E_NOINTERFACE);
        ComRef<IMtItemList> items;
        WAVEFORMATEX format{};
        marks.selection->SetAllTracks(0);
        marks.selection->SelectTrack(track, 1);
        ThrowIfFailed(RenderMixdown(items.Out(), &format, 0));
        items->ResetItems(0);
        ComRef<IUnknown> item;
        // A render that yields no item fails with E_FAIL.
        ThrowIfFailed(items->NextItem(item.Out(), nullptr) == S_OK ? S_OK : E_FAIL);
        ReplaceTrackCarrying(this, transaction.Get(), track, format.nChannels, item.Get(), false);
        ThrowIfFailed(m_history->Add(transaction.Get(), TRUE));
    } catch (const CKvSSException& e) {
        ShowError(e.m_hr);
        // The error shows first, then anything already run is taken back; MarksKeeper restores the
        // marks as the function returns.
        TakeBackUnlessRecorded(m_history.Get(), transaction.Get());
        return;
    }
    SyncModifiedWithHistory();
    // The selection is cleared once the replacement is recorded.
    m_selection->SetSelection(0, 0, FALSE);
    m_selection->InvalidateSelection();
    DocWiring::RefreshAfterEdit(this, 0);
    DocWiring::UpdateAnalysisPane(0);
}
