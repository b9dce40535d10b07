// The in-memory implementation of the dialog layer, for tests: no window, the same control state
// and messages as the real window. A test sends messages or acts as the viewer (pressControl,
// chooseItem, pressEnter, pressEscape) and reads what the procedure did.
#pragma once

#include <map>
#include <vector>

#include "platform/dialog.h"

namespace dialog {

class MemoryDialog : public Dialog {
 public:
  MemoryDialog(const DialogTemplate& dialogTemplate, Procedure procedure);

  // Makes `bitmap` the bitmap resource `resourceId`.
  void addBitmap(int resourceId, const Bitmap& bitmap);

  // Sends kInitDialog and returns the procedure's answer.
  bool initialise();
  // Paints as the window does: a fresh canvas of the client size in `background`, then kPaint.
  // Returns the procedure's answer; the picture is in canvas().
  bool paint(uint8_t red = 0, uint8_t green = 0, uint8_t blue = 0);
  const Bitmap& canvas() const;
  long long pixelsCopied() const;

  // Bookkeeping of the paint calls.
  int paintsBegun() const { return paintsBegun_; }
  int paintsEnded() const { return paintsEnded_; }
  const std::vector<int>& bitmapsRequested() const { return bitmapsRequested_; }

  PaintTarget* beginPaint() override;
  void endPaint(PaintTarget* target) override;
  std::unique_ptr<Bitmap> loadBitmap(int resourceId) override;

 private:
  std::map<int, Bitmap> bitmaps_;
  std::unique_ptr<CanvasTarget> target_;
  int paintsBegun_ = 0;
  int paintsEnded_ = 0;
  std::vector<int> bitmapsRequested_;
};

}  // namespace dialog
