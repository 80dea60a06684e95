/*
 * Answers the video track pane's questions about its multitrack view by forwarding each call to
 * the view, the view's time axis, its document or the view host's controller. Constructing a link
 * registers VideoOfDocument as the document layer's video lookup and hands WriteDecodedVideo to
 * SetVideoDecoder. VideoAnimationOff turns frame animation off when it is built and gives back the
 * earlier setting when it is destroyed.
 */
#include "VideoTrackLink.h"

#include "DecodedVideo.h"
#include "DocWiring.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "VideoForAviSave.h"
#include "ViewHost.h"

namespace {

DocWiring::DocumentVideo* VideoOfDocument(CNyMultiTrackDoc* document)
{
    // Null when the document's view is not a CNyMultiTrackView, so such a document has no video
    // pane.
    auto* view = dynamic_cast<CNyMultiTrackView*>(document->GetMultiTrackView());
    return view ? &view->GetVideoTrackPane() : nullptr;
}

} // namespace

VideoTrackLink::VideoTrackLink(CNyMultiTrackView* view) : m_view(view)
{
    DocWiring::SetVideoLookup(&VideoOfDocument);
    SetVideoDecoder(&WriteDecodedVideo);
}

double VideoTrackLink::TimeToPixelsExact(double time)
{
    return m_view->Axis().TimeToPixelsExact(time);
}

double VideoTrackLink::PixelsToTime(int pixels)
{
    return m_view->PixelsToTime(pixels);
}

double VideoTrackLink::VisibleStartTime()
{
    return m_view->SamplesToTime(m_view->GetFirstVisibleSample());
}

int VideoTrackLink::TimeAxisLeft()
{
    HWND area = m_view->GetTrackArea().m_hWnd;
    HWND pane = m_view->GetVideoTrackPane().m_hWnd;
    if (!area || !pane)
        return 0;
    RECT r;
    ::GetWindowRect(area, &r);
    POINT p{r.left, r.top};
    ::ScreenToClient(pane, &p);
    // The track area's left edge in the pane's client coordinates; an area starting left of the
    // pane gives 0.
    return p.x > 0 ? p.x : 0;
}

DWORD VideoTrackLink::SampleRate()
{
    CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc();
    return doc ? doc->GetSamplesPerSec() : 0;
}

bool VideoTrackLink::GetPlayState(int* state, int64_t* position)
{
    IViewController* controller = GetViewHost().GetController();
    if (!controller)
        return false;
    *state = controller->IsPaused() ? 3 : controller->IsPlaying() ? 2 : 0;
    *position = 0;
    // State codes: paused 3, playing 2, otherwise 0; a playing controller whose position cannot be
    // read is reported as state 0.
    if (*state == 2 && FAILED(controller->GetPlayPosition(position)))
        *state = 0;
    return true;
}

double VideoTrackLink::EditPositionTime()
{
    // Before the pointer or a click gave one, the status bar shows the selection's end.
    int64_t edit = m_view->GetEditPosition();
    if (edit < 0)
        edit = m_view->GetSelectionEnd();
    // -1.0 when there is neither an edit position nor a selection end.
    return edit >= 0 ? m_view->SamplesToTime(edit) : -1.0;
}

HWND VideoTrackLink::ViewWindow()
{
    return m_view->m_hWnd;
}

void VideoTrackLink::RelayoutView()
{
    if (!m_view->m_hWnd)
        return;
    // Layout comes first so the scroll bars are sized from the new child rectangles, then the view
    // repaints.
    m_view->RecalcLayout();
    m_view->UpdateScrollBars();
    m_view->Invalidate();
}

// m_was keeps what SetFrameAnimation returned while switching animation off, and the destructor
// passes it back.
VideoAnimationOff::VideoAnimationOff(CVideoTrackPane& pane) : m_pane(pane), m_was(pane.SetFrameAnimation(FALSE)) {}

VideoAnimationOff::~VideoAnimationOff()
{
    m_pane.SetFrameAnimation(m_was);
}
