// The jobs the worker's commands run on its thread: preview, apply in place (one or two
// passes), render to a new document, render to temporary files for new tracks, and render the
// source to the chain's own end. Each connects the chain anew, runs the graph and disconnects
// it; failures inside are thrown and caught at the end of the job.
#include "RenderWorker.h"

#include "EffectModuleTable.h"
#include "FileNames.h"
#include "IEffectEnvironment.h"
#include "IKsDShowSource.h"
#include "ITracksWriterOutput.h"
#include "KsMultiTrack.h"
#include "KsMultiTrackLoader.h"
#include "KvSENorm.h"
#include "KvSEOfst.h"
#include "KvSSException.h"
#include "ModuleObjects.h"
#include "TempFilePaths.h"
#include "TrackMarks.h"

#include <mmreg.h>
#include <uuids.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned kRowDcOffset = 1;
constexpr unsigned kRowNormalize = 2;
constexpr unsigned kRowChannelNormalize = 30;

// Compares a class ID with the class of the given row of the effect module table.
bool IsRow(const CLSID& id, unsigned row)
{
    return id == GetEffectModuleEntry(row)->classId;
}

// A failed GetLength gives 0, which the callers treat as an empty track and skip.
LONGLONG TrackLength(IMtTrack* track)
{
    LONGLONG length = 0;
    track->GetLength(&length);
    return length;
}

// Separators are trimmed first, so exactly one backslash joins the folder and the rest of the
// path.
std::string NoiseProfileFile()
{
    TempFilePaths temp;
    std::string folder = temp.GetFolder();
    folder = WithoutTrailingSeparators(folder);
    return folder + "\\KvSSpectralSubtraction\\setting.ini";
}

} // namespace

// Only the three measuring kinds are touched, each through its own settings interface. Filters
// whose class ID cannot be read are skipped.
void CRenderWorker::SetMeasuringMode(int mode)
{
    for (ChainEntry& entry : chain) {
        CLSID id;
        if (FAILED(entry.filter->GetClassID(&id)))
            continue;
        if (IsRow(id, kRowDcOffset)) {
            ComRef<IDcOffsetSettings> settings;
            if (SUCCEEDED(entry.filter->QueryInterface(__uuidof(IDcOffsetSettings), settings.OutVoid())))
                settings->SetMeasuringMode(mode);
        } else if (IsRow(id, kRowNormalize)) {
            ComRef<INormalizeSettings> settings;
            if (SUCCEEDED(entry.filter->QueryInterface(__uuidof(INormalizeSettings), settings.OutVoid())))
                settings->SetMeasuringMode(mode);
        } else if (IsRow(id, kRowChannelNormalize)) {
            ComRef<IEffectChannelLayout2> settings;
            if (SUCCEEDED(entry.filter->QueryInterface(__uuidof(IEffectChannelLayout2), settings.OutVoid())))
                settings->SetMeasuringMode(mode);
        }
    }
}

// One run of the chain into the null renderer with the measuring filters measuring; they are
// left applying what they measured.
void CRenderWorker::MeasurePass()
{
    SetMeasuringMode(1);
    UseNullRenderer();
    ThrowIfFailed(BuildChain(FALSE));
    HRESULT hr = RunGraph();
    DisconnectChain();
    // The sink is cleared before the run's result is checked, so a failed pass does not leave the
    // null renderer in place.
    ReplaceSink(nullptr);
    ThrowIfFailed(hr);
    // Reached only after a successful run; a failure throws with the filters still in mode 1.
    SetMeasuringMode(2);
}

// A preview plays the chain's output at the output device; a two-pass preview
// measures the range first.
HRESULT CRenderWorker::RunPreview(bool twoPass)
{
    if (!engine)
        return E_FAIL;
    // Every path after the engine check reaches SetShuttleStart(0) below, since failures are
    // caught inside.
    engine->SetShuttleStart(1);
    HRESULT hr = S_OK;
    try {
        if (twoPass) {
            AttachSource(1, 0);
            MeasurePass();
            // Stopped as the measuring pass ended: the output is not even opened.
            if (StopRequested())
                throw CKvSSException(kRenderCancelled);
        }
        AttachSource(1, 1);
        UseAudioRenderer();
        // Passing TRUE makes InsertConverter bring a 32-bit engine down to 16 bits.
        hr = BuildChain(TRUE);
        // The client looks at the result as soon as it is told the preview runs.
        result = hr;
        ::SetEvent(doneEvent);
        if (SUCCEEDED(hr))
            hr = RunGraph();
    } catch (const CKvSSException& e) {
        hr = e.m_hr;
        result = hr;
        ::SetEvent(doneEvent);
    }
    DisconnectChain();
    engine->SetShuttleStart(0);
    return hr;
}

// Applies the chain to each marked, non-empty track in turn, writing each through the tracks
// writer and adding its file to items.
HRESULT CRenderWorker::RunApply(IMtItemList* items, BOOL* lengthened, bool twoPass)
{
    *lengthened = FALSE;
    try {
        ComRef<IMtSelection> selection = SelectionOf(engine.Get());
        TrackMarks marks(engine.Get(), selection.Get());
        std::vector<LONG> collected;
        bool anyMono = false;
        for (LONG t : marks.Marked()) {
            ComRef<IMtTrack> track;
            if (FAILED(engine->GetTrack(t, track.Out())) || TrackLength(track.Get()) == 0)
                continue;
            WORD channels = 0;
            track->GetChannels(&channels);
            anyMono = anyMono || channels == 1;
            collected.push_back(t);
        }
        // Refused before anything is written, for the stereo tracks too.
        if (!twoPass && anyMono && ChainNeedsTwoChannels())
            throw CKvSSException(kRenderStereoOnly);
        const bool learner = !twoPass && GraphHasNoiseProfileLearner();
        // One bar over every track's runs, not a bar filled anew by each.
        struct JobRuns {
            LONG& count;
            LONG& done;
            ~JobRuns() { count = 1, done = 0; }
        } runs{runsInJob, runsDone};
        // One bar position per run: tracks times passes, at least 1. For example, 3 tracks in two
        // passes give 6. JobRuns's destructor puts both counters back to 1 and 0 on every exit,
        // throws included.
        runs.count = std::max<LONG>(LONG(collected.size()) * (twoPass ? 2 : 1), 1);
        runs.done = 0;
        LONGLONG largest = 0;
        for (LONG t : collected) {
            ComRef<IMtTrack> track;
            ThrowIfFailed(engine->GetTrack(t, track.Out()));
            LONG trackId = -1;
            track->GetTrackId(&trackId);
            // Only this track is selected, so the source reads it alone.
            marks.SelectOnly(t);
            if (twoPass) {
                // Each track is measured anew: its own peak or offset, not the last track's.
                AttachSource(0, 0);
                MeasurePass();
            }
            // Set after MeasurePass, which leaves no sink.
            UseTracksWriter();
            AttachSource(0, 0);
            ThrowIfFailed(BuildChain(FALSE));
            if (!twoPass)
                *lengthened = GraphHasLengtheningEffect() ? TRUE : FALSE;
            HRESULT hr = RunGraph();
            if (FAILED(hr)) {
                // Only this run's files are deleted here. Files of earlier tracks are already in
                // items and are dropped when CompleteOnMainThread clears the list.
                DeleteWrittenFiles();
                DisconnectChain();
                if (learner)
                    ::DeleteFileA(NoiseProfileFile().c_str());
                throw CKvSSException(hr);
            }
            if (learner) {
                // A learning run keeps no audio. Its profile file is deleted only when a run
                // fails.
                DeleteWrittenFiles();
            } else {
                AddWrittenFile(items, trackId);
                ComRef<ITracksWriterOutput> output;
                LONGLONG written = 0;
                if (SUCCEEDED(sink->QueryInterface(__uuidof(ITracksWriterOutput), output.OutVoid())))
                    output->GetWrittenLength(&written);
                largest = std::max(largest, written);
            }
            DisconnectChain();
        }
        // 0 when lengthened; otherwise the longest length any track wrote.
        renderedLength = *lengthened ? 0 : largest;
        return S_OK;
    } catch (const CKvSSException& e) {
        DisconnectChain();
        return e.m_hr;
    }
}

// Renders only the first marked track, with the selection range set to that track's span. For
// example, start 1000 and length 500 give 1000–1500. The old range is put back on success and on
// failure alike.
HRESULT CRenderWorker::RenderToTempFiles(IMtItemList* items)
{
    firstSelectedTrack = -1;
    try {
        ComRef<IMtSelection> selection = SelectionOf(engine.Get());
        TrackMarks marks(engine.Get(), selection.Get());
        if (marks.Marked().empty())
            throw CKvSSException(E_FAIL); // nothing to render: no engine call changes anything
        const LONG t = marks.Marked().front();
        ComRef<IMtTrack> track;
        ThrowIfFailed(engine->GetTrack(t, track.Out()));
        LONGLONG start = 0;
        track->GetStartOffset(&start);
        const LONGLONG end = start + TrackLength(track.Get());
        LONGLONG oldStart = 0, oldEnd = 0;
        selection->GetRange(&oldStart, &oldEnd);
        selection->SetRange(start, end);
        HRESULT hr = S_OK;
        try {
            marks.SelectOnly(t);
            UseTracksWriter();
            AttachSource(0, 0);
            ThrowIfFailed(BuildChain(FALSE));
            hr = RunGraph();
            DisconnectChain();
            if (SUCCEEDED(hr)) {
                LONG trackId = -1;
                track->GetTrackId(&trackId);
                AddWrittenFile(items, trackId);
                ComRef<ITracksWriterOutput> output;
                LONGLONG written = 0;
                if (SUCCEEDED(sink->QueryInterface(__uuidof(ITracksWriterOutput), output.OutVoid())))
                    output->GetWrittenLength(&written);
                renderedLength = written;
                firstSelectedTrack = t;
            } else {
                // A failed run keeps none of its files and records no track.
                DeleteWrittenFiles();
            }
        } catch (const CKvSSException& e) {
            hr = e.m_hr;
            DisconnectChain();
            DeleteWrittenFiles();
        }
        // Reached after both the success path and the inner handler.
        selection->SetRange(oldStart, oldEnd);
        return hr;
    } catch (const CKvSSException& e) {
        return e.m_hr;
    }
}

HRESULT CRenderWorker::RunToNewDocument(bool twoPass)
{
    try {
        ComRef<IMtSelection> selection = SelectionOf(engine.Get());
        TrackMarks marks(engine.Get(), selection.Get());
        LONGLONG rangeStart = 0, rangeEnd = 0;
        selection->GetRange(&rangeStart, &rangeEnd);
        // The span's absolute size: start 500 and end 200 give 300.
        LONGLONG length = rangeEnd > rangeStart ? rangeEnd - rangeStart : rangeStart - rangeEnd;
        std::vector<LONG> kept;
        LONGLONG largest = 0;
        for (LONG t : marks.Marked()) {
            ComRef<IMtTrack> track;
            if (FAILED(engine->GetTrack(t, track.Out())))
                continue;
            const LONGLONG trackLength = TrackLength(track.Get());
            if (trackLength == 0)
                continue;
            kept.push_back(t);
            largest = std::max(largest, trackLength);
        }
        marks.Restore(kept);
        // An empty range falls back to the longest kept track.
        if (length == 0)
            length = largest;
        AttachSource(1, 0);
        if (twoPass)
            MeasurePass();
        UseTracksWriter();
        ThrowIfFailed(BuildChain(FALSE));
        const bool lengthening = !twoPass && GraphHasLengtheningEffect();
        HRESULT hr = RunGraph();
        if (SUCCEEDED(hr)) {
            ComRef<ITracksWriterOutput> output;
            LONGLONG written = 0;
            if (SUCCEEDED(sink->QueryInterface(__uuidof(ITracksWriterOutput), output.OutVoid())))
                output->GetWrittenLength(&written);
            // A lengthening chain reports the selection's length instead of the writer's count.
            renderedLength = lengthening ? length : written;
        }
        DisconnectChain();
        return hr;
    } catch (const CKvSSException& e) {
        DisconnectChain();
        return e.m_hr;
    }
}

HRESULT CRenderWorker::RunRender()
{
    try {
        AttachSource(1, 0);
        ComRef<IKsDShowSource> api;
        ThrowIfFailed(source->QueryInterface(__uuidof(IKsDShowSource), api.OutVoid()));
        LONG automation = 0;
        // The engine's read-automation setting is copied to the source before the chain is built.
        engine->GetReadAutomation(&automation);
        api->SetReadAutomation(automation);
        // A build failure is returned, not thrown, and the chain is still disconnected.
        HRESULT hr = BuildChain(FALSE);
        if (SUCCEEDED(hr))
            hr = RunGraph();
        DisconnectChain();
        return hr;
    } catch (const CKvSSException& e) {
        DisconnectChain();
        return e.m_hr;
    }
}
