/*
 * Runs a template as an SDL 1.2 window. runDialogWindow opens video, window and font, then run
 * sends kInitDialog and loops until the base Dialog reports ended(): redraw when dirty_, wait for
 * one event, handle it. Each redraw sends kPaint with a face-coloured CanvasTarget as the paint
 * target, copies that canvas to the screen and draws the controls and any open combo list over it.
 * Focus, the held button, the open list, its scroll position and the hovered row live only here;
 * presses and choices go through the base class's pressControl, chooseItem, pressEnter and
 * pressEscape.
 */
#include "platform/dialog_window.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "platform/dialog_font.h"
#include "platform/dialog_painter.h"
#include "platform/stop_request.h"
#include "platform/window_centring.h"

namespace dialog {

Rect ComboGeometry::row(int visibleRow) const {
  // Rows fill the list inside its 1 px frame, narrowed by the scroll bar when there is one.
  const int width = list.width - 2 - (scrollBar ? kScrollBarWidth : 0);
  return {list.x + 1, list.y + 1 + visibleRow * kListItemHeight, width, kListItemHeight};
}

Rect ComboGeometry::thumb(int topItem, int itemCount) const {
  if (!scrollBar || itemCount <= 0) return {};
  const int hidden = itemCount - visibleRows;
  // The thumb's length is the visible share of the track, at least 8 px and at most the track: 5
  // of 20 items in a 40 px track give 10 px.
  const int length = std::min(track.height, std::max(8, track.height * visibleRows / itemCount));
  const int travel = track.height - length;
  // The thumb's offset is topItem's share of the hidden items: with 15 hidden and topItem 15 it
  // sits at the bottom of its travel.
  return {track.x, track.y + (hidden > 0 ? travel * std::clamp(topItem, 0, hidden) / hidden : 0), track.width,
          length};
}

ComboGeometry comboGeometry(const Rect& control, int itemCount) {
  ComboGeometry g;
  g.field = {control.x, control.y, control.width, kComboFieldHeight};
  // The arrow button lies inside the field's frame, clear of its right, top and bottom lines.
  g.arrowButton = {g.field.x + g.field.width - 1 - kScrollBarWidth, g.field.y + 1, kScrollBarWidth,
                   g.field.height - 2};
  // The height below the field limits the open list's rows; there is always at least one row, and
  // never more rows than items except the single row of an empty list.
  const int fitting = std::max(1, (control.height - kComboFieldHeight - 2) / kListItemHeight);
  g.visibleRows = std::max(1, std::min(itemCount, fitting));
  g.scrollBar = itemCount > g.visibleRows;
  g.list = {control.x, g.field.y + g.field.height, control.width, g.visibleRows * kListItemHeight + 2};
  if (g.scrollBar) {
    const int barX = g.list.x + g.list.width - 1 - kScrollBarWidth, barTop = g.list.y + 1;
    const int barHeight = g.list.height - 2;
    // Each arrow button is square unless the bar is shorter than two of them; the track takes the
    // height between them.
    const int arrow = std::min(kScrollBarWidth, barHeight / 2);
    g.upArrow = {barX, barTop, kScrollBarWidth, arrow};
    g.downArrow = {barX, barTop + barHeight - arrow, kScrollBarWidth, arrow};
    g.track = {barX, barTop + arrow, kScrollBarWidth, barHeight - 2 * arrow};
  }
  return g;
}

namespace {

constexpr int kTextInset = 3;

enum class Wait { Event, Stop, Lost };

// Waits for the next event as SDL_WaitEvent does (pump, take one, else sleep 10 ms), but gives up as
// soon as a stop has been requested.
Wait waitForEvent(SDL_Event* event) {
  for (;;) {
    if (stopRequested()) return Wait::Stop;
    SDL_PumpEvents();
    const int taken = SDL_PeepEvents(event, 1, SDL_GETEVENT, SDL_ALLEVENTS);
    // A negative count is an SDL error; run then ends the dialog with -1.
    if (taken < 0) return Wait::Lost;
    if (taken > 0) return Wait::Event;
    SDL_Delay(10);
  }
}

class WindowDialog : public Dialog {
 public:
  WindowDialog(const DialogTemplate& dialogTemplate, Procedure procedure, const WindowOptions& options)
      : Dialog(dialogTemplate, procedure), options_(options) {}
  ~WindowDialog() override { close(); }

  bool open();
  int run();

  PaintTarget* beginPaint() override { return painting_; }
  void endPaint(PaintTarget*) override {}
  std::unique_ptr<Bitmap> loadBitmap(int resourceId) override;

 private:
  void close();
  void redraw();
  void drawControl(Painter& p, const ControlState& s);
  void drawList(Painter& p, const ControlState& s);
  void handle(const SDL_Event& event);
  void mouseDown(int x, int y);
  void mouseUp(int x, int y);
  void key(const SDL_keysym& keysym);
  void moveFocus(int step);
  void stepSelection(ControlState& combo, int step);
  void openList(ControlState& combo);
  void scrollList(int rows);
  void keepSelectionVisible();
  ControlState* focused();
  ControlState* openCombo() { return openListId_ ? state(openListId_) : nullptr; }
  // The control that takes input at (x, y): the last one in template order (a combo box only by
  // its field).
  ControlState* inputControlAt(int x, int y);
  ComboGeometry geometry(const ControlState& combo) const {
    return comboGeometry(unitsToPixels(combo.control->units), static_cast<int>(combo.items.size()));
  }

  WindowOptions options_;
  SDL_Surface* screen_ = nullptr;
  TTF_Font* font_ = nullptr;
  bool ttfStarted_ = false;
  CanvasTarget* painting_ = nullptr;
  std::map<int, std::unique_ptr<Bitmap>> bitmaps_;  // loaded files; null for the ones that failed
  int focusId_ = 0;
  int pressedId_ = 0;        // a button held down with the mouse
  bool pressedInside_ = false;
  int openListId_ = 0;       // the combo box whose list is open
  int topItem_ = 0;          // first item shown in the open list
  int hoverRow_ = -1;        // visible row under the pointer
  bool dirty_ = true;
};

bool WindowDialog::open() {
  // SDL 1.2 has only one video surface per process, so the dialog cannot open while video is
  // already in use.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    std::cerr << "Error: Unable to open the dialog window: a video window is already open" << std::endl;
    return false;
  }
  // An X server that is still closing an earlier connection of this process (the display probe's)
  // can refuse a new one for a moment.
  bool started = false;
  for (int attempt = 0; attempt < 4 && !started; ++attempt) {
    if (attempt > 0) SDL_Delay(50);
    started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (!started) {
    std::cerr << "Error: Unable to open the dialog window: " << SDL_GetError() << std::endl;
    return false;
  }
  // Recorded for enumDisplayMode, which offers the screen's own size when SDL accepts any size.
  if (const SDL_VideoInfo* info = SDL_GetVideoInfo()) setScreenSize(info->current_w, info->current_h);
  const Rect client = clientPixels(dialogTemplate());
  // Depth 0 takes the current display depth; the software surface is drawn into directly and shown
  // with SDL_UpdateRect.
  screen_ = SDL_SetVideoMode(client.width, client.height, 0, SDL_SWSURFACE);
  if (!screen_) {
    std::cerr << "Error: Unable to open the dialog window: " << SDL_GetError() << std::endl;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (dialogTemplate().hasStyle("centre")) centreVideoWindow();
  SDL_WM_SetCaption(dialogTemplate().caption.c_str(), dialogTemplate().caption.c_str());
  SDL_ShowCursor(SDL_ENABLE);

  // close shuts TTF down only when this call started it, so a caller's own TTF_Init stays in
  // force.
  ttfStarted_ = !TTF_WasInit() && TTF_Init() == 0;
  std::string fontError;
  if (TTF_WasInit()) {
    font_ = openDialogFont(options_.fontFamily, options_.fontPath, options_.fontPixels, &fontError);
  } else {
    fontError = options_.fontFamily + " not loaded: " + TTF_GetError();
  }
  // A missing font is not fatal: Painter skips text when font_ is null.
  if (!font_) std::cout << "WARNING: Dialog font " << fontError << "; the dialog shows no text.\n" << std::flush;
  // The first tab stop has the focus.
  focusId_ = nextTabStop(dialogTemplate(), 0, 1);
  return true;
}

void WindowDialog::close() {
  if (font_) TTF_CloseFont(font_);
  font_ = nullptr;
  if (ttfStarted_) TTF_Quit();
  ttfStarted_ = false;
  // Only when open got as far as a screen; a failed SDL_SetVideoMode has already quit video.
  if (screen_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  screen_ = nullptr;
}

std::unique_ptr<Bitmap> WindowDialog::loadBitmap(int resourceId) {
  // Each id is read from disk at most once; a failure is cached as null, so its warning prints
  // once and later requests return null without retrying.
  auto found = bitmaps_.find(resourceId);
  if (found == bitmaps_.end()) {
    const std::string path = options_.bitmapFolder + "/bitmap" + std::to_string(resourceId) + ".bmp";
    std::string error;
    std::unique_ptr<Bitmap> loaded = loadBmpFile(path, &error);
    if (!loaded) {
      std::cout << "WARNING: Dialog bitmap " << path << " not loaded: " << error << "\n" << std::flush;
    }
    found = bitmaps_.emplace(resourceId, std::move(loaded)).first;
  }
  return found->second ? std::make_unique<Bitmap>(*found->second) : nullptr;
}

int WindowDialog::run() {
  send(kInitDialog);
  SDL_Event event;
  while (!ended()) {
    if (dirty_) redraw();
    const Wait wait = waitForEvent(&event);
    // A requested stop returns kDialogStopped at once, without the procedure's result.
    if (wait == Wait::Stop) return kDialogStopped;
    if (wait == Wait::Lost) {
      std::cerr << "Error: the dialog window lost its events: " << SDL_GetError() << std::endl;
      return -1;
    }
    handle(event);
  }
  return result();
}

void WindowDialog::redraw() {
  dirty_ = false;
  const Rect client = clientPixels(dialogTemplate());
  const Colour face = palette::kFace;
  // painting_ points at this canvas only while kPaint is sent, so beginPaint at any other time
  // returns null.
  CanvasTarget background(client.width, client.height, face.red, face.green, face.blue);
  painting_ = &background;
  send(kPaint);
  painting_ = nullptr;
  Painter p(screen_, font_);
  p.canvas(background.canvas());
  // Controls go over the procedure's picture in template order, and the open list last so it
  // covers what lies below its field.
  for (const ControlState& s : states()) drawControl(p, s);
  if (const ControlState* combo = openCombo()) drawList(p, *combo);
  // A zero rectangle updates the whole surface.
  SDL_UpdateRect(screen_, 0, 0, 0, 0);
}

void WindowDialog::drawControl(Painter& p, const ControlState& s) {
  const ControlTemplate& c = *s.control;
  const Rect r = unitsToPixels(c.units);
  const bool focus = c.id == focusId_;
  switch (c.kind) {
    case ControlKind::Static:
      // Without an image or text the control shows only its background.
      p.fill(r, palette::kFace);
      p.text(c.text, r, Align::Left, palette::kText);
      break;
    case ControlKind::GroupBox: {
      // The frame's top line runs through the middle of the (empty) title's line.
      const int titleMiddle = kListItemHeight / 2;
      p.frame({r.x, r.y + titleMiddle, r.width, r.height - titleMiddle}, palette::kShadow);
      p.text(c.text, {r.x + 8, r.y, r.width - 16, kListItemHeight}, Align::Left, palette::kText);
      break;
    }
    case ControlKind::PushButton: {
      // A held button looks pressed only while the pointer is inside it; its label then shifts one
      // pixel right and down.
      const bool down = c.id == pressedId_ && pressedInside_;
      p.fill(r, down ? palette::kFacePressed : palette::kFace);
      p.frame(r, palette::kFrame);
      Rect label = r;
      if (down) label.x += 1, label.y += 1;
      p.text(c.text, label, Align::Centre, palette::kText);
      if (focus) p.dottedFrame({r.x + 3, r.y + 3, r.width - 6, r.height - 6}, palette::kText);
      break;
    }
    case ControlKind::CheckBox: {
      p.fill(r, palette::kFace);
      const Rect box = {r.x, r.y + (r.height - kCheckBoxSize) / 2, kCheckBoxSize, kCheckBoxSize};
      const bool down = c.id == pressedId_ && pressedInside_;
      p.fill(box, down ? palette::kFace : palette::kWindow);
      p.frame(box, palette::kFrame);
      if (s.checked) p.checkMark(box, palette::kText);
      const Rect labelArea = {box.x + box.width, r.y, r.width - box.width, r.height};
      Rect label = p.text(c.text, labelArea, Align::Left, palette::kText, kTextInset);
      if (focus) {
        // With no text drawn the focus frame uses the empty label area, so focus still shows.
        if (label.width == 0) label = {labelArea.x + kTextInset, r.y + 1, labelArea.width - kTextInset, r.height - 2};
        // Around the label with a clear pixel on either side, inside the control.
        const int left = label.x - 2;
        // The cap keeps the frame inside the control when the label reaches its right edge.
        p.dottedFrame({left, r.y, std::min(label.width + 4, r.x + r.width - left), r.height}, palette::kText);
      }
      break;
    }
    case ControlKind::ComboBox: {
      const ComboGeometry g = geometry(s);
      p.fill(g.field, palette::kWindow);
      p.frame(g.field, palette::kFrame);
      p.fill(g.arrowButton, palette::kFace);
      p.frame({g.arrowButton.x - 1, g.arrowButton.y - 1, g.arrowButton.width + 1, g.arrowButton.height + 2},
              palette::kFrame);
      p.arrow(g.arrowButton, true, palette::kText);
      // The highlight and the focus frame fill the field inside a 2 px margin; the text starts where
      // the open list's items do, a clear pixel inside the frame.
      const Rect textArea = {g.field.x + 2, g.field.y + 2, g.arrowButton.x - g.field.x - 4, g.field.height - 4};
      // Lines field text up with the list's items: row(0).x is field.x + 1 and textArea.x is
      // field.x + 2, so the inset is kTextInset - 1 = 2.
      const int textInset = g.row(0).x + kTextInset - textArea.x;
      // While its list is open the field drops the highlight, leaving the list's lit row to show
      // the selection.
      if (focus && openListId_ != c.id) {
        p.fill(textArea, palette::kHighlight);
        p.text(controlText(c.id, 255), textArea, Align::Left, palette::kHighlightText, textInset);
        p.dottedFrame(textArea, palette::kHighlightText);
      } else {
        p.text(controlText(c.id, 255), textArea, Align::Left, palette::kText, textInset);
      }
      break;
    }
  }
}

void WindowDialog::drawList(Painter& p, const ControlState& s) {
  const ComboGeometry g = geometry(s);
  p.fill(g.list, palette::kWindow);
  p.frame(g.list, palette::kText);
  const int count = static_cast<int>(s.items.size());
  for (int row = 0; row < g.visibleRows && topItem_ + row < count; ++row) {
    const int item = topItem_ + row;
    const Rect r = g.row(row);
    // The hovered row takes the highlight; with no hover, the selected item does.
    const bool lit = hoverRow_ >= 0 ? row == hoverRow_ : item == s.selection;
    if (lit) p.fill(r, palette::kHighlight);
    p.text(s.items[static_cast<size_t>(item)], r, Align::Left, lit ? palette::kHighlightText : palette::kText,
           kTextInset);
  }
  if (!g.scrollBar) return;
  // One face-coloured strip covers arrows and track before the buttons and thumb are drawn on it.
  p.fill({g.upArrow.x, g.upArrow.y, g.upArrow.width, g.downArrow.y + g.downArrow.height - g.upArrow.y},
         palette::kFace);
  for (const Rect& button : {g.upArrow, g.downArrow}) p.frame(button, palette::kShadow);
  p.arrow(g.upArrow, false, palette::kText);
  p.arrow(g.downArrow, true, palette::kText);
  const Rect thumb = g.thumb(topItem_, count);
  p.fill(thumb, palette::kFacePressed);
  p.frame(thumb, palette::kFrame);
}

WindowDialog::ControlState* WindowDialog::focused() { return focusId_ ? state(focusId_) : nullptr; }

WindowDialog::ControlState* WindowDialog::inputControlAt(int x, int y) {
  ControlState* hit = nullptr;
  for (ControlState& s : states()) {
    if (!s.control->takesInput()) continue;
    const Rect r = s.control->kind == ControlKind::ComboBox ? geometry(s).field : unitsToPixels(s.control->units);
    if (r.contains(x, y)) hit = &s;
  }
  return hit;
}

void WindowDialog::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) mouseDown(event.button.x, event.button.y);
      // Wheel turns arrive as button presses in SDL 1.2; they scroll only an open list.
      if (event.button.button == SDL_BUTTON_WHEELUP) scrollList(-1);
      if (event.button.button == SDL_BUTTON_WHEELDOWN) scrollList(1);
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) mouseUp(event.button.x, event.button.y);
      break;
    case SDL_MOUSEMOTION:
      if (pressedId_) {
        // Follows the pointer in and out of a held button so it pops up while dragged away and
        // goes down again on return; only a change asks for a redraw.
        const bool inside = unitsToPixels(state(pressedId_)->control->units).contains(event.motion.x, event.motion.y);
        if (inside != pressedInside_) pressedInside_ = inside, dirty_ = true;
      }
      if (const ControlState* combo = openCombo()) {
        const ComboGeometry g = geometry(*combo);
        int row = -1;
        for (int i = 0; i < g.visibleRows; ++i) {
          if (g.row(i).contains(event.motion.x, event.motion.y)) row = i;
        }
        // Only a change of row marks the window dirty, so plain motion does not repaint.
        if (row != hoverRow_) hoverRow_ = row, dirty_ = true;
      }
      break;
    case SDL_KEYDOWN:
      key(event.key.keysym);
      break;
    case SDL_QUIT:
      // Closing the window first drops any open list, then acts as the Escape key.
      openListId_ = 0;
      pressEscape();
      dirty_ = true;
      break;
    case SDL_VIDEOEXPOSE:
    case SDL_ACTIVEEVENT:
      dirty_ = true;
      break;
    default:
      break;
  }
}

void WindowDialog::mouseDown(int x, int y) {
  dirty_ = true;
  if (ControlState* combo = openCombo()) {
    const ComboGeometry g = geometry(*combo);
    const int id = combo->control->id;
    // Clicks on the scroll bar scroll and leave the list open.
    if (g.scrollBar && g.upArrow.contains(x, y)) return scrollList(-1);
    if (g.scrollBar && g.downArrow.contains(x, y)) return scrollList(1);
    if (g.scrollBar && g.track.contains(x, y)) {
      // A click on the track beside the thumb turns a page.
      const Rect thumb = g.thumb(topItem_, static_cast<int>(combo->items.size()));
      // A page is visibleRows rows; a click on the thumb itself does nothing.
      if (y < thumb.y) return scrollList(-g.visibleRows);
      if (y >= thumb.y + thumb.height) return scrollList(g.visibleRows);
      return;
    }
    // A click on an item chooses it; any other click only closes the list.
    openListId_ = 0;
    hoverRow_ = -1;
    for (int row = 0; row < g.visibleRows; ++row) {
      // The list is already closed when chooseItem runs; a click outside every row chooses
      // nothing.
      if (g.row(row).contains(x, y)) chooseItem(id, topItem_ + row);
    }
    return;
  }
  // With no list open, a click focuses any input control; a combo box opens its list at once,
  // other controls are held and act only on release.
  ControlState* hit = inputControlAt(x, y);
  if (!hit) return;
  focusId_ = hit->control->id;
  if (hit->control->kind == ControlKind::ComboBox) {
    openList(*hit);
  } else {
    pressedId_ = hit->control->id;
    pressedInside_ = true;
  }
}

void WindowDialog::mouseUp(int x, int y) {
  if (!pressedId_) return;
  const int id = pressedId_;
  // The press counts only if the button is released inside the control where it started.
  const bool inside = unitsToPixels(state(id)->control->units).contains(x, y);
  // Cleared before pressControl, so the button is drawn up on the next redraw whatever the press
  // leads to.
  pressedId_ = 0;
  pressedInside_ = false;
  dirty_ = true;
  if (inside) pressControl(id);
}

void WindowDialog::openList(ControlState& combo) {
  openListId_ = combo.control->id;
  hoverRow_ = -1;
  // Scrolled to the top, then moved just far enough to show the selection.
  topItem_ = 0;
  keepSelectionVisible();
}

void WindowDialog::scrollList(int rows) {
  ControlState* combo = openCombo();
  if (!combo) return;
  // hidden is the largest topItem_: 20 items in 8 visible rows allow 0 to 12.
  const int hidden = std::max(0, static_cast<int>(combo->items.size()) - geometry(*combo).visibleRows);
  topItem_ = std::clamp(topItem_ + rows, 0, hidden);
  hoverRow_ = -1;
  dirty_ = true;
}

void WindowDialog::keepSelectionVisible() {
  ControlState* combo = openCombo();
  if (!combo || combo->selection < 0) return;
  const int rows = geometry(*combo).visibleRows;
  if (combo->selection < topItem_) topItem_ = combo->selection;
  // A selection below the shown rows becomes the last row: selection 10 with 8 rows gives topItem
  // 3.
  if (combo->selection >= topItem_ + rows) topItem_ = combo->selection - rows + 1;
}

void WindowDialog::stepSelection(ControlState& combo, int step) {
  const int count = static_cast<int>(combo.items.size());
  if (count == 0) return;
  // With nothing selected any arrow selects the first item; otherwise the step stops at either end
  // without wrapping.
  const int next = combo.selection < 0 ? 0 : std::clamp(combo.selection + step, 0, count - 1);
  hoverRow_ = -1;
  chooseItem(combo.control->id, next);
  keepSelectionVisible();
}

void WindowDialog::moveFocus(int step) {
  // 0 means the dialog has no tab stop, and the focus stays where it is.
  if (const int next = nextTabStop(dialogTemplate(), focusId_, step)) focusId_ = next;
}

void WindowDialog::key(const SDL_keysym& keysym) {
  // Set first and cleared again in default, so an unhandled key causes no repaint.
  dirty_ = true;
  ControlState* combo = openCombo();
  ControlState* focus = focused();
  switch (keysym.sym) {
    case SDLK_TAB:
      openListId_ = 0;
      moveFocus(keysym.mod & KMOD_SHIFT ? -1 : 1);
      break;
    case SDLK_SPACE:
      // With a list open, Space, Enter and Escape only close it; items chosen with the arrows
      // while it was open stay chosen.
      if (combo) {
        openListId_ = 0;
      } else if (focus && focus->control->kind == ControlKind::ComboBox) {
        openList(*focus);
      } else if (focus) {
        pressControl(focus->control->id);
      }
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (combo) {
        openListId_ = 0;
      } else {
        pressEnter();
      }
      break;
    case SDLK_ESCAPE:
      if (combo) {
        openListId_ = 0;
      } else {
        pressEscape();
      }
      break;
    case SDLK_UP:
    case SDLK_DOWN:
      // Arrows also step a focused combo box whose list is closed, choosing each item as they go.
      if (!combo && focus && focus->control->kind == ControlKind::ComboBox) combo = focus;
      if (combo) stepSelection(*combo, keysym.sym == SDLK_UP ? -1 : 1);
      break;
    default:
      dirty_ = false;
      break;
  }
}

}  // namespace

int runDialogWindow(const DialogTemplate& dialogTemplate, Procedure procedure, const WindowOptions& options) {
  WindowDialog window(dialogTemplate, procedure, options);
  // -1 when the window cannot open; otherwise run's result, kDialogStopped or -1 for lost events.
  if (!window.open()) return -1;
  return window.run();
}

}  // namespace dialog
