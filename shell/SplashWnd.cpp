/*
 * Shows at most one splash window, a popup holding the skin's SPLASH image, created already
 * centred on its owner. EnableSplashScreen must come first, or ShowSplashScreen does nothing. The
 * window hides itself after ten seconds, or two seconds after ShowOnTop raises it, and ShowOnTop
 * with a nonzero argument hides it at once. The object is made with new and deletes itself when
 * its window is destroyed, and its destructor clears the pointer that Current returns.
 */
#include "SplashWnd.h"

#include "MemoryDC.h"
#include "SkinImage.h"

namespace {

constexpr UINT_PTR kHideTimer = 1;
BOOL g_splashEnabled = FALSE;
// Cleared by the destructor, so null here means no splash is up and ShowSplashScreen may make a
// new one.
SplashWnd* g_splash = nullptr;

} // namespace

BEGIN_MESSAGE_MAP(SplashWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

void SplashWnd::EnableSplashScreen(BOOL enable)
{
    g_splashEnabled = enable;
}

SplashWnd* SplashWnd::Current()
{
    return g_splash;
}

void SplashWnd::ShowSplashScreen(CWnd* parent)
{
    if (!g_splashEnabled || g_splash)
        return;
    g_splash = new SplashWnd;
    if (!g_splash->Create(parent)) {
        // The destructor clears g_splash, since it points at this object.
        delete g_splash;
        return;
    }
    g_splash->UpdateWindow();
}

void SplashWnd::ShowOnTop(int hide)
{
    if (!g_splash || !g_splash->m_hWnd)
        return;
    if (hide) {
        g_splash->HideSplash();
        return;
    }
    ::SetWindowPos(g_splash->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::RedrawWindow(g_splash->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    // Same ID as the ten-second timer set in OnCreate, so this replaces it.
    g_splash->SetTimer(kHideTimer, 2000);
}

SplashWnd::~SplashWnd()
{
    if (g_splash == this)
        g_splash = nullptr;
}

BOOL SplashWnd::Create(CWnd* parent)
{
    CString name = GetImagesFolder() + "SPLASH";
    m_image = std::make_unique<SkinImage>(name);
    // Without the image there is nothing to show, and FALSE makes ShowSplashScreen delete this
    // object.
    if (!m_image->IsLoaded())
        return FALSE;
    const CSize size = m_image->GetSize();
    const char* windowClass = AfxRegisterWndClass(0, AfxArrowCursor());
    // Made in its centred place: made in the corner and centred, it was moved once more before
    // it showed, a top-level move Wine makes dear.
    HWND owner = parent ? parent->m_hWnd : nullptr;
    const CPoint at = CenteredPosition(owner, size);
    return CreateEx(WS_EX_TOOLWINDOW, windowClass, nullptr, WS_POPUP | WS_VISIBLE, at.x, at.y, size.cx, size.cy, owner,
                    nullptr);
}

int SplashWnd::OnCreate(LPCREATESTRUCTA create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    SetTimer(kHideTimer, 10000);
    return 0;
}

void SplashWnd::OnPaint()
{
    CPaintDC paint(m_hWnd);
    CRect client;
    GetClientRect(&client);
    MemoryDC buffer;
    if (CDC* dc = buffer.Create(&paint, client)) {
        m_image->Draw(dc, 0, 0);
        paint.BitBlt(0, 0, client.Width(), client.Height(), dc, 0, 0, SRCCOPY);
    }
}

void SplashWnd::OnTimer(UINT_PTR id)
{
    if (id == kHideTimer)
        HideSplash();
}

void SplashWnd::HideSplash()
{
    // DestroyWindow ends in PostNcDestroy, which deletes this object, so no member may be used
    // after it.
    DestroyWindow();
    if (CWnd* main = AfxGetMainWnd())
        if (main->m_hWnd)
            main->UpdateWindow();
}

void SplashWnd::PostNcDestroy()
{
    delete this;
}
