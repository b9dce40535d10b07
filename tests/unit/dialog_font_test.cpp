// Finding the dialog's font through fontconfig, under configurations of the test's own: a copy of
// DejaVu Sans under another name in a folder of its own, and no fonts at all; the fixed path as the
// last resort.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <string>

#include "platform/dialog_font.h"
#include "platform/scoped_environment.h"
#include "support/font_config.h"

namespace {

const std::string kCopy = "elsewhere/Face of the dialog.ttf";

struct TtfSession {
  TtfSession() { EXPECT_EQ(TTF_Init(), 0) << TTF_GetError(); }
  ~TtfSession() { TTF_Quit(); }
};

}  // namespace

TEST(DialogFont, FontconfigNamesTheFileWhereverItLives) {
  const std::string copied = writeFontConfig("copy", {{kSystemDejaVuSans, kCopy}});
  const std::string empty = writeFontConfig("empty", {});
  {
    ScopedEnvironment config("FONTCONFIG_FILE", copied);
    EXPECT_EQ(dialog::findFontFile("DejaVu Sans"), fontConfigFolder("copy") + "/" + kCopy);
    // The one font there is the best match for any family.
    EXPECT_EQ(dialog::findFontFile("MS Sans Serif"), fontConfigFolder("copy") + "/" + kCopy);
  }
  {
    ScopedEnvironment config("FONTCONFIG_FILE", empty);
    EXPECT_EQ(dialog::findFontFile("DejaVu Sans"), "");
  }
  // Each call reads the configuration anew.
  ScopedEnvironment config("FONTCONFIG_FILE", copied);
  EXPECT_EQ(dialog::findFontFile("DejaVu Sans"), fontConfigFolder("copy") + "/" + kCopy);
}

TEST(DialogFont, OpensWhatFontconfigNamesElseTheFixedPath) {
  TtfSession ttf;
  const std::string copied = writeFontConfig("open-copy", {{kSystemDejaVuSans, kCopy}});
  const std::string empty = writeFontConfig("open-empty", {});
  const struct {
    const char* name;
    const std::string& config;
    std::string fallback;
    bool opens;
    std::string error;
  } cases[] = {
      {"fontconfig's file", copied, "/nonexistent/DejaVuSans.ttf", true, ""},
      {"the fixed path when fontconfig has none", empty, kSystemDejaVuSans, true, ""},
      {"neither", empty, "/nonexistent/DejaVuSans.ttf", false, "/nonexistent/DejaVuSans.ttf not loaded: "},
      {"no file to try", empty, "", false, "DejaVu Sans not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment config("FONTCONFIG_FILE", c.config);
    std::string error;
    TTF_Font* font = dialog::openDialogFont("DejaVu Sans", c.fallback, 10, &error);
    EXPECT_EQ(font != nullptr, c.opens);
    if (font) {
      EXPECT_STREQ(TTF_FontFaceFamilyName(font), "DejaVu Sans");
      TTF_CloseFont(font);
    } else {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
}
