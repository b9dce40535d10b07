// Two layers of 15 x 15 thin sticks drifting in the noise field before a backdrop, with no ring;
// the greetings text scrolls upwards through the glow pass only, so it reaches the picture blurred,
// and the scene fades to black in its last second.
#pragma once

#include <string>

#include "scenes/scene_recipe.h"

class SceneBordersWiththem : public RecipeScene {
 public:
  SceneBordersWiththem(DemoApp* app, const std::string& key);
  ~SceneBordersWiththem() override;

  // The greetings: a greeting and the names of 28 groups, one entry to a line or two, each followed
  // by a blank line.
  static const char* const kGreetings;

  // The fade to black at the shifted scene time u = S + 16 (on which the light, the grid ramps, the
  // particles, the text and the fade run): 0 until u = 34, black from u = 35.
  static float fadeToBlack(float u);

 protected:
  void animateCamera() override;
  void animateGrid() override;
  void drawIntoGlowPass() override;
  void drawOverlays() override;
};
