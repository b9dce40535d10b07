// The application base: window and OpenGL context, capability checks, drawing-area and render-target
// sizes, the shared texture registry and default font, the demo clock, and (declared here, built in
// the timeline sources) the scene registry, timeline, cameras and per-frame composition.
//
// The demo clock is the music channel's position in ms when the music plays (`musicLoaded`), and the
// millisecond Timer `clock` otherwise; the source is chosen once, when the music is loaded or not.
// Exactly one demo object runs in a program. Everything is used on the main thread only.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "engine/timer.h"
#include "platform/gl_context.h"
#include "platform/music.h"

class BitmapFont;
class Camera;
class RenderTargetPool;
class Scene;
class TextureManager;

// The window's device context, taken at the end of the demo object's construction (null on this
// platform, see platform/gl_context.h).
extern glcontext::DeviceContext deviceContext;

// Exit code when the window with its OpenGL context cannot be opened (after initVideo's message).
constexpr int kExitNoVideo = 3;
// Exit code when the OpenGL driver lacks what the drawing cannot do without: ARB_multitexture,
// OpenGL 1.2 or ARB_vertex_buffer_object.
constexpr int kExitOpenGlLacking = 4;

// The effective drawing area and the power-of-two render-target size for a window.
struct RenderTargetSize {
  int areaWidth = 0, areaHeight = 0;
  int targetWidth = 1, targetHeight = 1;
  int targetHalfWidth = 0, targetHalfHeight = 0;
  bool stretchToWindow = false;
};

// With exact pixels the area stays as given and each target side is the smallest power of two not
// below it (1 for sizes of 1 or less); otherwise each target side is the largest power of two not
// above the area side (0 for 0) and the area shrinks to it. The picture is stretched whenever the area
// differs from the window. Sides are limited to 2^30.
RenderTargetSize computeRenderTargetSize(int areaWidth, int areaHeight, int windowWidth,
                                         int windowHeight, bool exactPixels);

// Clamps a seek target: above `lengthMs` (when it is not 0) to `lengthMs`, then below 0 to 0.
// `clamped` (optional) tells whether anything was changed.
int clampSeekTime(long long targetMs, int lengthMs, bool* clamped = nullptr);

// A scene registered under an id (real scenes 0 .. realSceneCount - 1, virtual ones after them).
struct SceneEntry {
  int id;
  Scene* scene;
};

// A scene's time span on the timeline: active at t when startMs <= t < endMs.
struct SceneSpan {
  Scene* scene;
  int startMs;
  int endMs;
};

// A compositing effect between scene slots ("fade", "fadeOn", "fadeOff" or "blur").
struct Effect {
  std::string name;
  std::list<float> params;
  int sceneA;
  int sceneB;
  int startMs;
  int endMs;
  int virtualSceneId;
  int extra;
};

class DemoApp {
 public:
  // Opens the window (see initVideo), checks the OpenGL extensions and writes the capability flags,
  // fixes the drawing area and render-target size and prints the size report. Ends the process
  // (fatalExit) with kExitOpenGlLacking when ARB_multitexture, OpenGL 1.2 or ARB_vertex_buffer_object is missing and
  // with kExitNoVideo when no window with an OpenGL context opens. A negative area size stops after storing the arguments (no window).
  DemoApp(const std::string& caption, int windowWidth, int windowHeight, int areaWidth, int areaHeight,
          bool exactPixels, int colorDepth, bool fullscreen, bool showCursor, bool musicEnabled);
  // Releases the sound system, deletes the scenes (real and virtual), the render-target pool (while
  // the GL context is still open), the cameras, the texture registry and the fonts and shuts SDL
  // down. In the program only the throw-away display probe is ever destroyed; the demo object that
  // plays lives until the process ends.
  virtual ~DemoApp();

  // Loads the demo's resources; the base version does nothing and returns 0.
  virtual int init();

  BitmapFont* currentFont();

  // The clock reading in ms (music position or `clock`), without the rewind offset; stored in timeMs.
  // While paused every call returns the same value.
  int currentTime();
  // Starts playback (music) or the clock; timeMs = previousTimeMs = the reading; result 0.
  int start();
  int pause();
  // timeMs = previousTimeMs = the reading (without `timeOffsetMs`), then continues; result 0.
  int resume();
  bool isPaused();
  bool isStarted();
  // Moves the clock by `deltaMs`, clamped to 0 .. lengthMs (0 = no upper bound); result 1. Paused
  // stays paused, and the clock reads the sought time at once, also while paused.
  int seek(int deltaMs);
  // Moves the clock to `ms` clamped as above; false when it had to be clamped.
  bool seekTo(int ms);
  // Opens `path` as the music stream, started paused at 0; the music becomes the clock and lengthMs
  // its length. False (and the millisecond clock stays) on any failure or when music is already
  // loaded; `result` (when given) then receives the music layer's result (Ok when music was loaded
  // already), which tells a missing file from one that cannot be played. When the music loads but
  // no sound device opened, the line "WARNING: The music plays silently: the sound device cannot be
  // opened (<why, usually SDL's message>)." goes to standard output.
  bool loadMusic(const std::string& path, ::music::Result* result = nullptr);
  // Creates the sound system (10 channels); false when it already exists.
  bool createSoundSystem();
  int getSpectrum(float* values, int count, int channelOffset, int windowType);
  TextureManager* textureManager();
  std::string getCaption();

  // Scene registry, timeline, cameras and frame composition (built in the timeline sources).
  int addScene(Scene* scene);
  int addVirtualScene(int idA, int idB);
  int addEffect(const std::string& name, int idA, int idB, int startMs, int endMs,
                const std::list<float>* params, int extra);
  int scheduleScene(int id, int startMs, int endMs);
  int scheduleSceneObject(Scene* scene, int startMs, int endMs);
  Scene* sceneById(int id);
  int sceneId(Scene* scene);
  Scene* findScene(const std::string& name);
  std::list<Scene*> allScenes();
  std::list<Scene*> activeScenes(int t);
  std::list<Scene*> activeRealScenes(int t);
  std::list<Scene*> activeVirtualScenes(int t);
  std::list<Effect*> activeEffects(int t);
  Camera* createCamera(const std::string& name, float fov, float nearPlane, float farPlane, float aspect);
  Camera* findCamera(const std::string& name);
  int cameraIndex(const std::string& name);
  Camera* cameraAt(int index);
  int renderFrame();

  std::string caption;
  int areaWidth, areaHeight;      // effective drawing area
  int windowWidth, windowHeight;
  TextureManager* textures;       // shared texture registry, owned
  std::vector<Camera*> cameras;   // every camera made by createCamera; owned
  int colorDepth;                 // stored only
  bool fullscreen, showCursor;
  bool stretchToWindow;           // area differs from the window: the final picture is stretched
  int targetWidth, targetHeight;  // render-target size, powers of two
  int targetHalfWidth, targetHalfHeight;
  int viewWidth, viewHeight;      // = area size
  int viewHalfWidth, viewHalfHeight;
  BitmapFont* font;               // default font, owned
  BitmapFont* altFont;            // never set
  bool useAltFont;
  RenderTargetPool* renderTargets;  // made by the concrete demo's init; owned
  bool soundSystemCreated;
  ::music::System* soundSystem;
  bool musicEnabled;              // music wanted; cleared by init when the music cannot be opened
  ::music::Sound* music;
  ::music::Channel* musicChannel;
  bool musicLoaded;               // the music plays and is the clock
  int lengthMs;                   // end of the demo in ms; 0 = no upper bound for seeking
  Timer clock;                    // the clock when musicLoaded is false
  bool started, paused;
  int timeMs, previousTimeMs, deltaMs;
  int timeOffsetMs;               // added to the clock by renderFrame (end-of-demo rewind)
  int realSceneCount, virtualSceneCount;
  bool letterbox, wideDisplay;
  std::list<SceneEntry> scenes;
  std::list<SceneSpan> spans;
  std::list<Effect> effects;

 private:
  // The clock reading without storing it.
  int readClock();
  // The latest raw clock reading (never includes `timeOffsetMs`): what an unreadable music position
  // gives, so a failed read during the rewind does not add the offset twice.
  int lastClockMs = 0;
  // Sets the clock (music position or `clock`) to `ms`; timeMs := ms.
  void setClock(int ms);
  // Constructor steps after the window is open.
  void checkExtensions();
  void fixSizes(bool exactPixels);
  // The texture registry and default font (built with the font code): the constructor makes them
  // after the size report, the destructor deletes them.
  void createTexturesAndDefaultFont();
  void deleteTexturesAndFonts();
};
