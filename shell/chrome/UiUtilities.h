// Small helpers over the child controls of a dialog, placing a window at the mouse, and sizing
// a centred dialog about its middle.
#pragma once
#include "Framework.h"

// Enables or disables every child window whose window rectangle lies wholly inside the screen
// rectangle (grown by one pixel on each side); an empty rectangle means the window's own.
// EnableChildrenInRect and ShowChildrenInRect leave the standard dialog buttons (ids 1 to 9)
// alone; EnableChildrenInRectAlt includes them.
void EnableChildrenInRect(CWnd* window, BOOL enable, int left, int top, int right, int bottom);
void EnableChildrenInRectAlt(CWnd* window, BOOL enable, int left, int top, int right, int bottom);
void ShowChildrenInRect(CWnd* window, BOOL show, int left, int top, int right, int bottom);

// A window the system hid with its minimised owner (WM_SHOWWINDOW with SW_PARENTCLOSING) is
// still the user's shown window: the owner's restore brings it back. NoteOwnerHide goes in the
// window's WM_SHOWWINDOW handler after the default handling, whose own hide comes in between.
void NoteOwnerHide(HWND window, BOOL show, UINT status);
// Shown, or hidden only with its minimised owner.
BOOL IsShownWithOwner(HWND window);

// Puts the window's top-left corner at the cursor, kept inside the work area.
void MoveWindowNearCursor(CWnd* window);
// Where MoveWindowNearCursor puts a window of this size for this cursor and work area: pushed
// left and up to end at the right and bottom edges, then right and down to start inside.
POINT PlaceWindowNear(POINT cursor, SIZE window, const RECT& workArea);

// The lowest bottom edge, in screen coordinates, of the parent's child windows that have their
// own WS_VISIBLE flag (all of them with shownOnly false); the flag is read rather than
// IsWindowVisible, so that it also answers for a dialog not shown yet. fallback without such a
// child.
LONG LowestChildBottom(HWND parent, bool shownOnly, LONG fallback);
// Gives the window a new size about its middle, where its template's DS_CENTER put it, kept
// inside the work area at the top and left.
void ResizeAboutMiddle(CWnd* window, int width, int height);
