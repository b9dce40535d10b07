#include "platform/sound_library_errors.h"

#include <dlfcn.h>

namespace music {
namespace {

// libasound's error handler type.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                              const char* format, ...);
using SetErrorHandler = int (*)(ErrorHandler);

void ignoreError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void muteSoundLibraryErrors() {
  static const bool muted = [] {
    // The same library instance that SDL uses, whether SDL is linked with it or loads it later. It
    // stays loaded: unloading it could drop the handler before SDL loads it again.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    auto setHandler = reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    return setHandler && setHandler(&ignoreError) == 0;
  }();
  static_cast<void>(muted);
}

}  // namespace music
