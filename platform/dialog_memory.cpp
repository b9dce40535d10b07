/*
 * Implements the test dialog over a CanvasTarget of the client size. beginPaint hands that target
 * to the procedure, the counters and request list record paint and bitmap calls, and bitmaps come
 * only from addBitmap's map.
 */
#include "platform/dialog_memory.h"

namespace dialog {

MemoryDialog::MemoryDialog(const DialogTemplate& dialogTemplate, Procedure procedure)
    : Dialog(dialogTemplate, procedure) {
  const Rect client = clientPixels(dialogTemplate);
  target_ = std::make_unique<CanvasTarget>(client.width, client.height, 0, 0, 0);
}

void MemoryDialog::addBitmap(int resourceId, const Bitmap& bitmap) { bitmaps_[resourceId] = bitmap; }

bool MemoryDialog::initialise() { return send(kInitDialog); }

bool MemoryDialog::paint(uint8_t red, uint8_t green, uint8_t blue) {
  const Rect client = clientPixels(dialogTemplate());
  // Replaced before kPaint is sent, so canvas() holds only this paint over the new background.
  target_ = std::make_unique<CanvasTarget>(client.width, client.height, red, green, blue);
  return send(kPaint);
}

const Bitmap& MemoryDialog::canvas() const { return target_->canvas(); }

long long MemoryDialog::pixelsCopied() const { return target_->pixelsCopied(); }

PaintTarget* MemoryDialog::beginPaint() {
  ++paintsBegun_;
  return target_.get();
}

void MemoryDialog::endPaint(PaintTarget*) { ++paintsEnded_; }

std::unique_ptr<Bitmap> MemoryDialog::loadBitmap(int resourceId) {
  // Recorded before the lookup, so requests for unknown ids are listed too; a found bitmap is
  // handed out as a copy.
  bitmapsRequested_.push_back(resourceId);
  auto found = bitmaps_.find(resourceId);
  if (found == bitmaps_.end()) return nullptr;
  return std::make_unique<Bitmap>(found->second);
}

}  // namespace dialog
