/*
 * Answers the Controller for a document directly: positions convert at the document's sample rate,
 * loop and automation switches go to its track set, and Play/Stop, Go to Start and label jumps act
 * on the controller and the document's selection.
 */
#include "DocumentTransportLink.h"

#include "DocumentHost.h"
#include "MultiTrackDoc.h"
#include "NyControlView.h"
#include "SelectionModel.h"

int64_t DocumentTransportLink::SamplesToTime(int64_t frames)
{
    const DWORD rate = m_document ? m_document->GetSamplesPerSec() : 0;
    // No document or a rate of 0 gives 0; example: 88200 frames at 44100 Hz give 20000.
    return rate ? frames * 10000 / int64_t(rate) : 0;
}

bool DocumentTransportLink::IsSelectionPlayable()
{
    return m_document && m_document->GetLength() > 0;
}

void DocumentTransportLink::SetEngineLoop(bool on)
{
    if (m_document && m_document->GetTrackSet())
        m_document->GetTrackSet()->SetShuttleStart(on ? 1 : 0);
}

void DocumentTransportLink::SetAutomation(bool write, bool on)
{
    // The program-wide default changes even without a document; the document's track set then
    // follows.
    DocumentSettings& program = GetDocumentHost().DefaultSettings();
    (write ? program.writeAutomation : program.readAutomation) = on ? 1 : 0;
    if (IMtTrackSet* set = m_document ? m_document->GetTrackSet() : nullptr) {
        if (write)
            set->SetWriteAutomation(on ? 1 : 0);
        else
            set->SetReadAutomation(on ? 1 : 0);
    }
}

void DocumentTransportLink::SendCommand(UINT id)
{
    if (id == 1009) {
        ++m_fitCommands;
        return;
    }
    // 1009 is only counted; 1049 stops a playing, unpaused controller and otherwise, paused
    // included, calls Play; other ids do nothing.
    if (id != 1049 || !m_controller)
        return;
    if (m_controller->IsPlaying() && !m_controller->IsPaused())
        m_controller->Stop();
    else
        m_controller->Play();
}

void DocumentTransportLink::SendChar(char ch)
{
    if ((ch == 'H' || ch == 'h') && m_document)
        m_document->GetSelection()->SetSelection(0, 0, TRUE);
}

void DocumentTransportLink::GoToLabel(int labelId)
{
    LabelRecord record{};
    // An unknown label id changes nothing.
    if (!m_document || !m_document->GetLabels().FindById(labelId, &record))
        return;
    m_document->GetLabels().SetActiveId(labelId);
    m_document->GetSelection()->SetSelection(record.start, record.end, TRUE);
}

bool DocumentTransportLink::IsTransportIdle()
{
    return !m_controller || !m_controller->IsPlaying() || m_controller->GetPlayStatus() == 0;
}
