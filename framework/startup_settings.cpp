/*
 * Holds the start-up settings as globals with their defaults; applyStartupDefaults writes the same
 * values again, so both lists must change together.
 */
#include "framework/startup_settings.h"

bool startupFullscreen = true;
bool startupMusic = true;
bool startupExactPixels = true;
int startupColorDepth = 32;
int startupWidth = 800;
int startupHeight = 600;
bool startupWideDisplay = false;
bool startupLetterbox = true;

void applyStartupDefaults() {
  startupFullscreen = true;
  startupMusic = true;
  startupExactPixels = true;
  startupColorDepth = 32;
  startupWidth = 800;
  startupHeight = 600;
  startupWideDisplay = false;
  startupLetterbox = true;
}
