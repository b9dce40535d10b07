#include "platform/dialog_font.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

namespace dialog {

std::string findFontFile(const std::string& family) {
  // A configuration of its own, loaded now and released after the question, so that the answer
  // follows the environment of this moment and nothing of fontconfig stays behind.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return "";
  std::string file;
  FcPattern* pattern = FcPatternCreate();
  if (pattern && FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str())) &&
      FcConfigSubstitute(config, pattern, FcMatchPattern)) {
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* path = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        file = reinterpret_cast<const char*>(path);
      }
      FcPatternDestroy(match);
    }
  }
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return file;
}

TTF_Font* openDialogFont(const std::string& family, const std::string& fallbackPath, int pixels, std::string* error) {
  *error = family + " not found";
  for (const std::string& path : {findFontFile(family), fallbackPath}) {
    if (path.empty()) continue;
    if (TTF_Font* font = TTF_OpenFont(path.c_str(), pixels)) return font;
    *error = path + " not loaded: " + TTF_GetError();
  }
  return nullptr;
}

}  // namespace dialog
