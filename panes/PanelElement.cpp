#include "PanelElement.h"

#include "GdiplusInclude.h"
#include "MemoryDC.h"
#include "SkinImage.h"
#include "SkinTables.h"

CPanelElement::CPanelElement() = default;
CPanelElement::~CPanelElement() = default;

void CPanelElement::SetFrameSize(CSize size, int frameCount)
{
    m_frameCount = frameCount;
    // The strip holds 2N frames side by side, so one frame is the width divided by 2N. For
    // example, 240 px with 4 frames gives 30 px. With N = 0 the whole image is a single frame.
    m_frameWidth = frameCount > 0 ? size.cx / (2 * frameCount) : size.cx;
    m_frameHeight = size.cy;
}

void CPanelElement::SetSkinImage(int imageId, int frameCount)
{
    m_imageId = imageId;
    SetFrameSize(GetSkinImageSize(imageId), frameCount);
}

bool CPanelElement::SetImageFile(const char* pathWithoutExtension, int frameCount)
{
    // If the file cannot be set, the image is dropped and the size becomes 0×0, so a later Place
    // gives an empty rectangle.
    m_ownImage = std::make_unique<SkinImage>();
    // Decoded when first drawn: a hidden pane's buttons cost nothing at start.
    if (!m_ownImage->SetFile(pathWithoutExtension))
        m_ownImage.reset();
    SetFrameSize(m_ownImage ? m_ownImage->GetSize() : CSize(0, 0), frameCount);
    return m_ownImage != nullptr;
}

void CPanelElement::Place(int elementId, int offsetX, int offsetY, int x, int y)
{
    m_elementId = elementId;
    SetOffset(offsetX, offsetY);
    // The rectangle takes its size from the frame size, so Place must come after SetSkinImage or
    // SetImageFile.
    SetRect(&m_rect, x, y, x + m_frameWidth, y + m_frameHeight);
}

void CPanelElement::SetOffset(int x, int y)
{
    CElementBase::SetOffset(x, y);
}

void CPanelElement::GetFrameRect(RECT* out)
{
    PlacedRect(out);
}

void CPanelElement::GetFocusRect(RECT* out)
{
    GetFrameRect(out);
    if (IsRectEmpty(out))
        return;
    // The mixer's small buttons draw their focus around them, the others inside.
    const int grow = (m_imageId >= 68 && m_imageId <= 73) ? 2 : -4;
    InflateRect(out, grow, grow);
}

void CPanelElement::DrawFrame(CDC* dc, int backgroundImageId, int frame)
{
    // A negative x offset hides the element, and nothing is drawn for it.
    if (m_offsetX < 0)
        return;
    DrawBuffered(m_owner, dc, backgroundImageId, [&](CDC* mem) {
        // The source column is the frame index times the frame width. For example, frame 6 at 30
        // px starts at x = 180.
        const int sourceX = frame * m_frameWidth;
        if (m_ownImage)
            m_ownImage->DrawPiece(mem, 0, 0, sourceX, 0, m_frameWidth, m_frameHeight);
        else if (m_imageId >= 0)
            DrawSkinImagePart(mem, m_imageId, 0, 0, sourceX, 0, m_frameWidth, m_frameHeight);
    });
}

void CPanelElement::Repaint()
{
    if (m_owner && m_owner->m_hWnd) {
        CRect r = ScreenRect();
        ::InvalidateRect(m_owner->m_hWnd, &r, FALSE);
    }
}

bool CPanelElement::OnKey(UINT key, UINT repeat)
{
    (void)repeat;
    // Only the space key is handled; any other key returns false so the caller can use it.
    if (key != VK_SPACE)
        return false;
    Repaint();
    return true;
}

void CPanelElement::OnLButtonDown(UINT flags, int x, int y)
{
    (void)flags, (void)x, (void)y;
    if (m_owner && m_owner->m_hWnd)
        ::SetCapture(m_owner->m_hWnd);
    Repaint();
}

void CPanelElement::OnLButtonUp(UINT flags, int x, int y)
{
    (void)flags, (void)x, (void)y;
    // Capture is released only when the owner holds it, so a capture taken by another window
    // stays.
    if (m_owner && m_owner->m_hWnd && ::GetCapture() == m_owner->m_hWnd)
        ::ReleaseCapture();
    Repaint();
}
