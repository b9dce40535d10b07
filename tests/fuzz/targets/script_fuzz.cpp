// The script reader on arbitrary text, with the demo's eleven scenes registered (each with the
// fifteen camera and glow parameters) and the editor's window set built, as at start-up. Every
// load replaces the charts of the one before; whatever it made is then written back out as text.
#include <cstdint>
#include <string>

#include "editor/script_file.h"
#include "fuzz_support.h"
#include "support/editor_scenes.h"

// Built once before the first input and kept for the whole run, as the program keeps its own. One
// script is read before fuzzing starts, so that the first input is not charged with what any first
// reading costs (the allocator filling its pools, the editor's first blocks).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static EditorTestWorld* world = new EditorTestWorld(demoSceneKeys());
  (void)world;
  static const char kWarmUp[] =
      "parameter_defaults {\n performe.cameraZoom = ( 0.5 )\n}\n"
      "pulses {\n pulse[ 0 ] = ( 0.1, 0.2, 0.3, 0, 4, 0.5 )\n}\n"
      "parameters {\n in.performe.cameraFOV = sum ( float ( 75 ) , mul ( pulse[ 0 ] ( demotime (  )  ) ,"
      " sin ( out.performe.cameraZoom (  )  )  )  )\n}\n";
  loadScript(inputAsFile(reinterpret_cast<const uint8_t*>(kWarmUp), sizeof kWarmUp - 1));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ScriptLoadResult result = loadScript(inputAsFile(data, size));
  require(result.opened, "the script file was not opened");
  const std::string text = scriptText();
  require(text.find("parameter_defaults {") == 0, "the written script does not start with its defaults");
  return 0;
}
