// The resources both programs carry: dialog templates compiled in from resources/, bitmaps read
// from the run folder's resources/ (made by the data generator).
#pragma once

// The text of dialog template `id` (see resources/settings_dialog.dlg), or null when there is none.
const char* dialogTemplateResource(int id);

// The folder of the bitmap resources, relative to the run folder: bitmap N is bitmapN.bmp in it.
constexpr const char* kBitmapResourceFolder = "./resources";
