// Finding the dialog's font through fontconfig, under configurations of the test's own: a copy of
// DejaVu Sans under another name in a folder of its own, DejaVu Serif elsewhere, and no fonts at
// all; the fixed path as the last resort.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <string>

#include "platform/dialog_font.h"
#include "support/font_config.h"
#include "support/scoped_environment.h"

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

// A font file other than the fixed path's, under another path, tells which of the two was opened.
TEST(DialogFont, OpensWhatFontconfigNamesElseTheFixedPath) {
  TtfSession ttf;
  const std::string copied = writeFontConfig("open-copy", {{kSystemDejaVuSans, kCopy}});
  const std::string serif = writeFontConfig("open-serif", {{kSystemDejaVuSerif, "another/Face.ttf"}});
  const std::string empty = writeFontConfig("open-empty", {});
  const struct {
    const char* name;
    const std::string& config;
    std::string fallback;
    const char* family;  // of the font opened, null for none
    std::string error;
  } cases[] = {
      {"fontconfig's file", copied, "/nonexistent/DejaVuSans.ttf", "DejaVu Sans", ""},
      {"fontconfig's file before the fixed path", serif, kSystemDejaVuSans, "DejaVu Serif", ""},
      {"the fixed path when fontconfig has none", empty, kSystemDejaVuSans, "DejaVu Sans", ""},
      {"neither", empty, "/nonexistent/DejaVuSans.ttf", nullptr, "/nonexistent/DejaVuSans.ttf not loaded: "},
      {"no file to try", empty, "", nullptr, "DejaVu Sans not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment config("FONTCONFIG_FILE", c.config);
    std::string error;
    TTF_Font* font = dialog::openDialogFont("DejaVu Sans", c.fallback, 10, &error);
    EXPECT_STREQ(font ? TTF_FontFaceFamilyName(font) : nullptr, c.family);
    if (font) {
      TTF_CloseFont(font);
    } else {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
}
