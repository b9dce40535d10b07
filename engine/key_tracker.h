// How long each of a fixed set of keys has been held or released, in milliseconds.
//
// `update` is called once per frame; it reads the keyboard state and, for each watched key, counts
// the time since the previous update up (held) or down (released). An entry is positive while the key
// is held (for that many ms), negative while released (for minus that many ms), and 0 on the update
// at which the key changed state (or before anything was recorded). Keys outside the watched set
// always read 0.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/timer.h"

class KeyTracker {
 public:
  // Returns the keyboard state indexed by SDL 1.2 key symbol (non-zero = pressed); it must cover
  // symbols up to 306. The default pumps SDL's events and returns SDL_GetKeyState(NULL).
  using KeyStateSource = const uint8_t* (*)();

  static constexpr int kSymbolCount = 1323;
  // The watched keys, in update order: Up, Down, Left, Right, left Shift, z, x, s, l, p, r, F1..F10,
  // Delete, left Ctrl.
  static const int kWatchedKeys[23];

  // Starts the tracker's own timer. `source` may be nullptr for the SDL keyboard state.
  explicit KeyTracker(KeyStateSource source = nullptr);
  ~KeyTracker();

  // One refresh: dt := timer reading - lastUpdateMs; each watched key's entry moves by dt up or down,
  // or to 0 when the key has just changed state.
  void update();
  // The entry for `keySymbol` (0 .. kSymbolCount - 1; anything else reads 0).
  int keyDuration(int keySymbol) const;

  Timer timer;
  int lastUpdateMs;
  int updateMs;
  std::vector<int> durations;  // kSymbolCount entries

 private:
  KeyStateSource keyState;
};
