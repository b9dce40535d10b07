// A looking tool, not a check: with VELMORA_GALLERY set to "key:t1,t2,..." (demo seconds), renders
// that scene as the program shows it (velmora.scr applied, frames 20 ms apart from the span start)
// and writes gallery_<key>_<t>.png into the test-picture folder. Skipped without the variable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "hold_display.h"
#include "support/scene_checks.h"
#include "support/scene_harness.h"

TEST(SceneGallery, WritePictures) {
  const char* gallery = std::getenv("VELMORA_GALLERY");
  if (!gallery) GTEST_SKIP() << "set VELMORA_GALLERY=key:t1,t2,... to write pictures";
  const std::string request = gallery;
  const std::string key = request.substr(0, request.find(':'));
  std::vector<double> times;
  std::stringstream list(request.substr(request.find(':') + 1));
  for (std::string item; std::getline(list, item, ',');) times.push_back(std::stod(item));

  SceneHarness h(key);
  std::printf("%s", h.useScript().c_str());
  const SpanMs span = demoSpanOf(key);
  int t = span.startMs;
  h.frame(t, 20);
  for (double seconds : times) {
    const int target = static_cast<int>(seconds * 1000);
    // Large steps until near the target, then ordinary frames.
    while (t + 500 < target) {
      t += 500;
      h.frame(t, 500);
    }
    while (t < target) {
      t += 20;
      h.frame(t, 20);
    }
    std::ostringstream name;
    name << "gallery_" << key << "_" << seconds;
    writtenBand(h, name.str());  // opaque, as the screen shows it
  }
}
