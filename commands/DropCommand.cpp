/*
 * Moves the selected tracks of one document into another at a position by building a group of
 * child commands. For each selected source track it copies the selected range, appends a target
 * track or opens an envelope gap and shifts later marks, copies track properties onto an empty
 * track, and inserts the clip. The format question is asked after all children are built and
 * before any of them runs; CommandGroup::Do then runs them. RunGroupEdge drops the children when
 * anything fails.
 */
#include "ClipboardCommands.h"

#include "ClipCommands.h"
#include "CommandSupport.h"
#include "EnvelopeCommands.h"
#include "MarkCommands.h"
#include "OperationEdge.h"
#include "TrackCommands.h"

DropCommand::DropCommand(CommandDocument* source, CommandDocument* target, int firstTarget, int64_t position)
    : m_source(source), m_target(target), m_firstTarget(firstTarget), m_position(position)
{
}

HRESULT DropCommand::Do()
{
    if (!m_source || !m_target)
        return E_POINTER;
    return RunGroupEdge(this, [&] {
        m_source->GetOrderedSelection(&m_range.start, &m_range.end);
        DWORD sourceRate = m_source->GetSamplesPerSec(), targetRate = m_target->GetSamplesPerSec();
        int sourceCount = m_source->GetTrackCount();
        int targetCount = m_target->GetTrackCount();
        IMtTrackSet* sourceSet = m_source->GetTrackSet();
        if (!sourceSet)
            throw CKvSSException(E_POINTER);
        // Target indexes keep the gaps between selected source tracks. Example: source tracks 1
        // and 3 selected with firstTarget 0 land on targets 0 and 2.
        int target = m_firstTarget;
        bool started = false;
        for (int i = 0; i < sourceCount; ++i) {
            if (started)
                ++target;
            if (!m_source->IsTrackSelectedAt(i))
                continue;
            started = true;
            ComRef<IMtTrack> track;
            ThrowIfFailed(sourceSet->GetTrack(i, track.Out()));
            WORD channels = 1;
            ThrowIfFailed(track->GetChannels(&channels));
            // Sound with three or more channels goes only into a multichannel target.
            if (channels >= 3 && !m_target->IsMultichannel())
                throw CKvSSException(kErrTooManyChannels);
            LONGLONG trackStart = 0, trackLength = 0;
            ThrowIfFailed(track->GetStartOffset(&trackStart));
            ThrowIfFailed(track->GetLength(&trackLength));
            SampleRange copied = m_range;
            SampleRange overlap = m_range.Intersect(SampleRange{trackStart, trackStart + trackLength});
            // Unless the intersection is the empty range at 0, the copied range is cut at the
            // track's end. Example: range 100..500 on a track spanning 0..300 becomes 100..300.
            if (overlap.end != overlap.start || overlap.start != 0)
                copied.end = std::min<int64_t>(copied.end, trackStart + trackLength);
            ComRef<IMtClip> copy;
            ThrowIfFailed(track->CopyRange(copy.Out(), copied.start, std::max<int64_t>(0, copied.end - copied.start)));
            // What follows on the target track, its envelopes and its marks, moves by the sound
            // that goes in there: a range past the source track's end brings only what the track
            // holds, converted to the target's rate.
            LONGLONG clipLength = 0;
            ThrowIfFailed(copy->GetLength(&clipLength));
            // Example: 100 frames from 44100 to 48000 take 109 frames in the target.
            int64_t placed = sourceRate == targetRate ? clipLength : ConvertFrames(clipLength, sourceRate, targetRate);
            bool copyProperties = true;
            if (target >= targetCount) {
                AddChild(this, NewCommand<InsertTrackCommand>(nullptr, m_target, channels, -1));
                // The new track takes the old count as its index; the count grows, so the next
                // source track past the end appends another track.
                target = targetCount++;
            } else {
                int64_t spanStart = 0, spanEnd = 0;
                int64_t held = m_target->GetTrackSpan(target, &spanStart, &spanEnd);
                if (held > 0 && channels > m_target->GetTrackChannels(target))
                    throw CKvSSException(kErrTooManyChannels);
                // Properties are copied only onto a target track that holds nothing yet.
                copyProperties = held <= 0;
                int64_t at = m_position < 0 ? 0 : m_position;
                // A negative position opens the gap at 0, widened by the part before 0. Example:
                // position -50 with 200 placed frames opens 250 frames at 0.
                int64_t gap = m_position < 0 ? placed - m_position : placed;
                AddChild(this, NewCommand<InsertEnvelopeRangeCommand>(nullptr, m_target, target, at, gap));
                std::vector<LabelRecord> labels;
                m_target->FindLabelsInRange(target, labels, m_position, -1, -1);
                for (LabelRecord& label : labels) {
                    int kind = label.kind & 0xFF;
                    // Only cue and section marks, by the low byte of their kind, that start after
                    // the position move by the placed length.
                    if ((kind != kLabelCue && kind != kLabelSection) || label.start <= m_position)
                        continue;
                    label.start += placed;
                    label.end += placed;
                    Add(ComRef<IEditCommand>(NewCommand<ModMarkCommand>(nullptr, m_target, label)).Get());
                }
            }
            if (copyProperties) {
                ComRef<TrackPropertyCommand> property(NewCommand<TrackPropertyCommand>(m_target));
                ThrowIfFailed(property->InitFromSource(target, copy.Get(), m_source == m_target));
                ThrowIfFailed(Add(property.Get()));
            }
            AddChild(this, NewCommand<InsertClipCommand>(nullptr, m_target, target, m_position, 0, copy.Get()));
        }
        if (m_source->GetBitsPerSample() != m_target->GetBitsPerSample() ||
            m_source->GetSamplesPerSec() != m_target->GetSamplesPerSec()) {
            // Answering No throws a cancel before any child has run; RunGroupEdge then clears the
            // children, so nothing changes.
            if (!AskConvertFormat())
                throw CKvSSException(kErrCancelled);
        }
        m_target->SetTrackSelected(-1, FALSE);
        ThrowIfFailed(CommandGroup::Do());
        // Every target track is deselected before the children run, and the selection collapses to
        // the drop position afterwards; Redo and Undo repeat the same order.
        m_target->SetSelectionRange(m_position, m_position, FALSE);
        return S_OK;
    });
}

HRESULT DropCommand::Redo()
{
    return RunAtEdge([&] {
        m_target->SetTrackSelected(-1, FALSE);
        ThrowIfFailed(CommandGroup::Redo());
        m_target->SetSelectionRange(m_position, m_position, FALSE);
        return S_OK;
    });
}

HRESULT DropCommand::Undo()
{
    return RunAtEdge([&] {
        m_target->SetTrackSelected(-1, FALSE);
        ThrowIfFailed(CommandGroup::Undo());
        m_target->SetSelectionRange(m_position, m_position, FALSE);
        return S_OK;
    });
}
