/*
 * Pure arithmetic for the video panes: each function takes sizes, times or rectangles and returns
 * a value without touching any window, so callers pass in client areas, work areas and the view's
 * time spans themselves.
 */
#include "VideoLayout.h"

#include <cmath>

int FramesPerStep(double spanTime, double frameDuration)
{
    if (frameDuration <= 0.0)
        return 0;
    // Example: a span of 1000 over frames of 400 gives 2.5, rounded up to 3; a span of 300 gives
    // 0.75, which still counts as 1 so a step never covers zero frames.
    const double f = spanTime / frameDuration;
    return f < 1.0 ? 1 : static_cast<int>(std::ceil(f));
}

RECT FitFrame(const RECT& picture, int width, int height)
{
    const int pw = picture.right - picture.left, ph = picture.bottom - picture.top;
    if (width <= 0 || height <= 0 || pw <= 0 || ph <= 0)
        return RECT{picture.left, picture.top, picture.left, picture.top};
    // Tries full height first, multiplying in 64 bits so large sizes cannot overflow: a 640 x 240
    // video in a 400 x 300 area gives w = 800, too wide, so w = 400 and h = 150, centred 75 pixels
    // down.
    int w = static_cast<int>(static_cast<long long>(width) * ph / height), h = ph;
    if (w > pw) {
        w = pw;
        h = static_cast<int>(static_cast<long long>(height) * pw / width);
    }
    const int x = picture.left + (pw - w) / 2, y = picture.top + (ph - h) / 2;
    return RECT{x, y, x + w, y + h};
}

UINT ZoomCheck(int W, int H, int w, int h)
{
    if (W <= 0 || H <= 0)
        return 0;
    // Only 25% and 400% accept a range of sizes, while 50% to 200% need an exact match: a 320 x
    // 240 video shown at 100 x 75 lies within 80..159 by 60..119 and checks 25%.
    if (W / 4 <= w && w < W / 2 && H / 4 <= h && h < H / 2)
        return 1087;
    if (w == W / 2 && h == H / 2)
        return 1088;
    if (w == W && h == H)
        return 1089;
    if (w == 2 * W && h == 2 * H)
        return 1090;
    if (2 * W < w && w <= 4 * W && 2 * H < h && h <= 4 * H)
        return 1091;
    return 0;
}

double ZoomScale(UINT command)
{
    switch (command) {
    case 1087:
        return 0.25;
    case 1088:
        return 0.5;
    case 1089:
        return 1.0;
    case 1090:
        return 2.0;
    case 1091:
        return 4.0;
    default:
        return 0.0;
    }
}

RECT KeepInsideWorkArea(RECT window, const RECT& work)
{
    // Example: a window whose right edge is at 1100 over a work area ending at 1024 moves 76
    // pixels left, keeping its width.
    if (window.right > work.right) {
        const int dx = window.right - work.right;
        window.left -= dx;
        window.right -= dx;
    }
    if (window.bottom > work.bottom) {
        const int dy = window.bottom - work.bottom;
        window.top -= dy;
        window.bottom -= dy;
    }
    // A window larger than the work area passes its right or bottom edge instead: its caption
    // stays where the mouse can reach it.
    if (window.left < work.left) {
        const int dx = work.left - window.left;
        window.left += dx;
        window.right += dx;
    }
    if (window.top < work.top) {
        const int dy = work.top - window.top;
        window.top += dy;
        window.bottom += dy;
    }
    return window;
}
