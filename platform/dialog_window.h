// The window implementation of the dialog layer: an SDL software window (no OpenGL) of the dialog's
// size, captioned and centred on the screen when the template says so, that shows the background
// the procedure paints and draws the controls over it with text in DejaVu Sans.
//
// Input: the mouse presses buttons and check boxes (on release inside the control) and opens the
// combo box's drop-down list, whose items are chosen by a click (the wheel, the scroll bar's arrows
// and its track scroll a long list; a click outside closes it); a click also gives a control the
// focus. Tab and Shift+Tab move the focus over the tab stops alone (nextTabStop in
// platform/dialog_template.h); Space presses the focused button or check box and opens or closes
// the drop-down list; Up and Down choose the previous or next item of a focused combo box, open or
// not. Enter, Escape and the close request go to the procedure (see platform/dialog.h); with the
// list open, Enter and Escape only close it.
//
// SDL 1.2 has one video surface per process: the window cannot open while SDL video is initialised,
// and closing it shuts SDL's video down again, so an OpenGL window can open afterwards.
#pragma once

#include <string>

#include "platform/dialog.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace dialog {

struct WindowOptions {
  // The font is found through fontconfig (platform/dialog_font.h); the file at fontPath is the last
  // resort.
  std::string fontFamily = "DejaVu Sans";
  std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  int fontPixels = 10;  // the em of DejaVu Sans whose lines match the 13 px of the base units
  // Bitmap resource N is the file <bitmapFolder>/bitmapN.bmp.
  std::string bitmapFolder = "./resources";
};

// Fixed metrics of the controls, in pixels.
constexpr int kComboFieldHeight = 21;  // the closed combo box
constexpr int kListItemHeight = 15;    // one item of the drop-down list
constexpr int kScrollBarWidth = 16;    // scroll bar and the field's arrow button
constexpr int kCheckBoxSize = 13;      // the check box's square

// Where the parts of a combo box are, for a control rectangle and an item count (pixels, client
// coordinates). The list shows as many whole items as fit below the field inside the control's
// height (at least one); a scroll bar appears when there are more items than that.
struct ComboGeometry {
  Rect field;
  Rect arrowButton;
  Rect list;
  int visibleRows = 0;
  bool scrollBar = false;
  Rect upArrow;
  Rect downArrow;
  Rect track;
  Rect row(int visibleRow) const;
  // The scroll bar's thumb when the list shows items from `topItem` on: its length is the visible
  // share of the items (at least 8 px), its place the first item shown. Empty without a scroll bar.
  Rect thumb(int topItem, int itemCount) const;
};
ComboGeometry comboGeometry(const Rect& control, int itemCount);

// The result of a dialog window that a stop request (platform/stop_request.h) ended first.
constexpr int kDialogStopped = -2;

// Shows a modal dialog window for `dialogTemplate` with `procedure` and returns the result the
// procedure ended it with, or -1 when the window cannot be made (no display, SDL video already in
// use; the reason then goes to standard error), or kDialogStopped as soon as a stop is requested. A
// font or bitmap that cannot be loaded is reported on standard output ("WARNING: Dialog font ...",
// "WARNING: Dialog bitmap ...") and the dialog works without it (no text, or the plain face colour).
int runDialogWindow(const DialogTemplate& dialogTemplate, Procedure procedure, const WindowOptions& options);

}  // namespace dialog
