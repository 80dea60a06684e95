// The generator worker's two commands on its thread (preview, render into files per selected
// track) and the insertion of the rendered files on the main thread.
#include "GeneratorRenderWorker.h"

#include "CommandDocument.h"
#include "CommandInterfaces.h"
#include "CommandSupport.h"
#include "FileCommands.h"
#include "GeneratorSlots.h"
#include "GraphHelpers.h"
#include "KsMultiTrack.h"
#include "KsMultiTrackLoader.h"
#include "KvSSException.h"
#include "MarkCommands.h"

#include <uuids.h>

#include <string>
#include <utility>

namespace {

constexpr UINT kIdsEffect = 21017; // "Effect"

} // namespace

CGeneratorRenderWorker::~CGeneratorRenderWorker()
{
    // The worker thread is ended first, so no job still uses the graph while the generator and the
    // sink are taken out of it.
    EndThread();
    if (graph) {
        if (source)
            graph->RemoveFilter(source.Get());
        if (sink)
            graph->RemoveFilter(sink.Get());
    }
    pendingItems.Reset();
}

HRESULT CGeneratorRenderWorker::BuildGraph()
{
    // Runs on the worker thread from Run, after CoInitialize; a failure here ends that thread once
    // the start signal is sent.
    return ::CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                              IID_IGraphBuilder, graph.OutVoid());
}

HRESULT CGeneratorRenderWorker::SetGenerator(IBaseFilter* generator)
{
    if (!graph || !generator)
        return E_FAIL;
    HRESULT hr = graph->AddFilter(generator, nullptr);
    if (SUCCEEDED(hr))
        source = ComRef<IBaseFilter>::Share(generator);
    return hr;
}

void CGeneratorRenderWorker::RunCommand(LONG code)
{
    switch (code) {
    case kGenPreview:
        // result and finishedCommand are stored before doneEvent is set, so the main thread
        // waiting on that event reads this command's outcome.
        result = Preview();
        finishedCommand = code;
        ::SetEvent(doneEvent);
        return;
    case kGenRender: {
        ComRef<IMtItemList> items;
        pendingItems.Reset();
        result = MtEngine::CreateItemList(items);
        if (SUCCEEDED(result))
            result = RenderToTracks(items.Get());
        // The list is handed over even after a failure, so CompleteOnMainThread can clear the
        // files already in it.
        pendingItems = items;
        finishedCommand = code;
        ::SetEvent(doneEvent);
        return;
    }
    default:
        return;
    }
}

HRESULT CGeneratorRenderWorker::ConnectGeneratorToSink()
{
    ComRef<IPin> out, in;
    HRESULT hr = FindPinByDirection(source.Get(), PINDIR_OUTPUT, out.Out());
    if (SUCCEEDED(hr))
        hr = FindPinByDirection(sink.Get(), PINDIR_INPUT, in.Out());
    if (SUCCEEDED(hr))
        hr = graph->ConnectDirect(out.Get(), in.Get(), nullptr);
    return hr;
}

void CGeneratorRenderWorker::DisconnectGenerator()
{
    ComRef<IPin> out, other;
    if (!graph || !source || FAILED(FindPinByDirection(source.Get(), PINDIR_OUTPUT, out.Out())))
        return;
    if (SUCCEEDED(out->ConnectedTo(other.Out())) && other) {
        // Each pin keeps its own end of the connection, so both ends are disconnected.
        out->Disconnect();
        other->Disconnect();
    }
}

// The result is kept: a preview stopped from the dialog ends with the cancel code, one whose
// output cannot be made with that failure.
HRESULT CGeneratorRenderWorker::Preview()
{
    // Whether UseAudioRenderer or the connection throws, or RunGraph returns, the generator is
    // disconnected before returning so the next command can connect it again.
    try {
        UseAudioRenderer();
        ThrowIfFailed(ConnectGeneratorToSink());
        const HRESULT hr = RunGraph();
        DisconnectGenerator();
        return hr;
    } catch (const CKvSSException& e) {
        DisconnectGenerator();
        return e.m_hr;
    }
}

HRESULT CGeneratorRenderWorker::RenderToTracks(IMtItemList* list)
{
    if (!engine || !source)
        return E_FAIL;
    WORD bits = 16;
    DWORD rate = 44100;
    LONG count = 0;
    ComRef<IMtSelection> selection;
    HRESULT hr = engine->GetBitsPerSample(&bits);
    if (SUCCEEDED(hr))
        hr = engine->GetSamplesPerSec(&rate);
    if (SUCCEEDED(hr))
        hr = engine->GetTrackCount(&count);
    if (SUCCEEDED(hr))
        hr = engine->QueryInterface(__uuidof(IMtSelection), selection.OutVoid());
    if (FAILED(hr))
        return hr;
    // The generators stream 8, 16 or 24-bit PCM or float, not 20 bits; the engine keeps 20 bits
    // as floats, so a 20-bit document gets float.
    if (bits == 20)
        bits = 32;
    RunWithoutClock();
    for (LONG i = 0; i < count && SUCCEEDED(hr); ++i) {
        ComRef<IMtTrack> track;
        WORD channels = 1;
        // A track that cannot be fetched is skipped, not counted as a failure; the loop ends at
        // the first failed step.
        if (FAILED(engine->GetTrack(i, track.Out())) || !track)
            continue;
        track->GetChannels(&channels);
        // The format is set for every track before the mark test, so a refused format on an
        // unmarked track also ends the render: with tracks 0 to 2 and only 1 marked, the format is
        // still set for 0 and 2.
        hr = SetGeneratorFormat(generatorCommand, source.Get(), rate, bits, channels);
        if (FAILED(hr))
            break;
        LONG marked = 0;
        if (FAILED(selection->IsTrackMarked(i, &marked)) || !marked)
            continue;
        try {
            // Each marked track gets a new tracks writer, which replaces the previous one as the
            // sink, so each track writes its own files.
            UseTracksWriter();
            ThrowIfFailed(ConnectGeneratorToSink());
        } catch (const CKvSSException& e) {
            hr = e.m_hr;
            DisconnectGenerator();
            break;
        }
        // kRenderCancelled has its top bit set, so a cancel counts as a failure: this track's
        // files are deleted and the loop ends.
        hr = RunGraph();
        if (SUCCEEDED(hr)) {
            LONG trackId = 0;
            track->GetTrackId(&trackId);
            try {
                AddWrittenFile(list, trackId);
            } catch (const CKvSSException& e) {
                hr = e.m_hr;
                // Only this track's files are deleted here; earlier tracks' files stay in the list
                // until CompleteOnMainThread clears it.
                DeleteWrittenFiles();
            }
        } else {
            DeleteWrittenFiles();
        }
        DisconnectGenerator();
    }
    return hr;
}

HRESULT CGeneratorRenderWorker::CompleteOnMainThread()
{
    const LONG code = finishedCommand;
    // finishedCommand and pendingItems are taken and reset, so a second call only returns result.
    finishedCommand = 0;
    ComRef<IMtItemList> items = pendingItems;
    pendingItems.Reset();
    // After a preview, or without a list, only the stored result comes back.
    if (code != kGenRender || !items)
        return result;
    if (SUCCEEDED(result))
        result = InsertRenderedFiles(items.Get());
    // The list holds the only references to the rendered files: a failed render or insertion
    // keeps none of them, an earlier track's included.
    if (FAILED(result))
        items->Clear();
    return result;
}

HRESULT CGeneratorRenderWorker::InsertRenderedFiles(IMtItemList* list)
{
    // When no track was rendered the list is empty and this ends with S_FALSE, adding no step.
    if (list->IsEmpty())
        return S_FALSE;
    if (!document || !history || !engine)
        return E_FAIL;
    ComRef<IMtSelection> selection;
    HRESULT hr = engine->QueryInterface(__uuidof(IMtSelection), selection.OutVoid());
    if (FAILED(hr))
        return hr;
    LONGLONG start = 0, end = 0;
    selection->GetRange(&start, &end);
    // The selection may run backwards: a range from 500 to 200 becomes start 200 with length 300.
    if (end < start)
        std::swap(start, end);
    ComRef<IEditCommand> insert(
        static_cast<IEditCommand*>(NewCommand<InsertFileCommand>(document, start, end - start, list)));
    if (!insert)
        return E_OUTOFMEMORY;
    std::string name = LoadResourceText(kIdsEffect);
    // An empty resource string falls back to the literal step name.
    insert->SetName(name.empty() ? "Effect" : name.c_str());
    return history->Do(insert.Get(), FALSE);
}
