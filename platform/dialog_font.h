// Finding the dialog window's font: the font file that fontconfig, the system's font configuration,
// names for a family, with a fixed path as the last resort.
#pragma once

#include <string>

typedef struct _TTF_Font TTF_Font;

namespace dialog {

// The file of the font that fontconfig matches best to `family` under the configuration it reads
// now (FONTCONFIG_FILE and the rest of its environment are read anew on every call); "" when it
// knows no font at all or cannot be set up. The best match may be of another family when the system
// lacks this one, as for every program that asks fontconfig.
std::string findFontFile(const std::string& family);

// Opens the font of `family` at `pixels` per em with SDL_ttf (which must be initialised): the file
// fontconfig names, or else the one at `fallbackPath` ("" for none). Null when neither opens;
// `error` then says which file was tried last and why ("<path> not loaded: <reason>"), or
// "<family> not found" when there was no file to try.
TTF_Font* openDialogFont(const std::string& family, const std::string& fallbackPath, int pixels, std::string* error);

}  // namespace dialog
