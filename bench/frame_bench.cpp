// The frame-time benchmark: starts the demo through the program's own session (in an 800 x 600
// window, velmora.scr read), times the start-up from launch to the first frame with every scene built
// and every file loaded, then holds the clock and draws every scene on the timeline at fixed demo
// times spread over its span, with a fixed frame delta, as the program's frame (grain, flow charts,
// frame composition, grain overlay, keys, buffer swap), and prints per scene the median and
// 90th-percentile milliseconds per frame and the shares of its passes. Run it from the run folder
// (bench/run does).
//
//   velmora_bench [--frames N] [--warmup N] [--probe-frames N] [--delta MS] [--fbo] [--reference]
//                 [--scene KEY]... [--pictures DIR] [--digests N]
#include <GL/glew.h>
#include <SDL.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <string>
#include <system_error>
#include <vector>

#include "bench/count_argument.h"
#include "bench/reference_scene.h"
#include "engine/capabilities.h"
#include "engine/png_file.h"
#include "engine/standard_descriptors.h"
#include "framework/main_demo.h"
#include "framework/scene.h"
#include "framework/startup_settings.h"
#include "program/demo_scenes.h"
#include "program/demo_session.h"
#include "scenes/scene_pass_probe.h"

namespace {

using Clock = std::chrono::steady_clock;

// Taken while the program's static data is set up, before main runs.
const Clock::time_point launchTime = Clock::now();

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct Options {
  int warmup = 10;
  int frames = 60;
  int probeFrames = 20;
  int deltaMs = 16;
  bool framebuffers = false;
  bool reference = false;
  std::vector<std::string> only;  // keys to measure; empty: all
  std::string pictureDir;         // where to write one picture per line; empty: none
  int digests = 0;                // frames per line whose digests are printed instead of timing
};

const char* const kUsage =
    "usage: velmora_bench [--frames N] [--warmup N] [--probe-frames N] [--delta MS] [--fbo]\n"
    "                     [--reference] [--scene KEY]... [--pictures DIR] [--digests N]\n"
    "  --frames N        timed frames per scene (default 60)\n"
    "  --warmup N        untimed frames per scene before them (default 10)\n"
    "  --probe-frames N  frames per scene timed pass by pass for the shares (default 20, 0: none)\n"
    "  --delta MS        demo time step of every frame (default 16)\n"
    "  --fbo             render targets in framebuffer objects (the program runs without)\n"
    "  --reference       also measure the benchmark's own fixed reference scene\n"
    "  --scene KEY       measure only this key (\"empty\", a scene key, \"reference\"); repeatable\n"
    "  --pictures DIR    write the frame at the middle of each span to DIR/KEY.png (with --digests:\n"
    "                    every digested frame to DIR/KEY-MS.png); DIR is made when missing\n"
    "  --digests N       no timing: print a digest of N frames spread over each span\n"
    "Run it from the run folder (images/, models/, music/, velmora.scr).\n";

bool parseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--fbo") {
      options->framebuffers = true;
    } else if (arg == "--reference") {
      options->reference = true;
    } else if (arg == "--scene" && hasValue) {
      options->only.push_back(argv[++i]);
      if (options->only.back() == "reference") options->reference = true;
    } else if (arg == "--pictures" && hasValue) {
      options->pictureDir = argv[++i];
      if (options->pictureDir.empty()) return false;  // empty stands for no pictures
    } else if (arg == "--digests" && hasValue) {
      if (!parseCount(argv[++i], 1, &options->digests)) return false;
    } else if (arg == "--frames" && hasValue) {
      if (!parseCount(argv[++i], 1, &options->frames)) return false;
    } else if (arg == "--warmup" && hasValue) {
      if (!parseCount(argv[++i], 0, &options->warmup)) return false;
    } else if (arg == "--probe-frames" && hasValue) {
      if (!parseCount(argv[++i], 0, &options->probeFrames)) return false;
    } else if (arg == "--delta" && hasValue) {
      if (!parseCount(argv[++i], 1, &options->deltaMs)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// ---- pass probe ---------------------------------------------------------------------------------

// The four passes whose shares are printed, each measured from the end of the pass before it.
constexpr ScenePass kSharedPasses[] = {ScenePass::GlowPass, ScenePass::Blur, ScenePass::NormalPass,
                                       ScenePass::Composite};
constexpr int kSharedPassCount = 4;

struct PassMark {
  ScenePass pass;
  Clock::time_point at;
};
std::vector<PassMark> passMarks;

void recordPass(ScenePass pass) {
  glFinish();
  passMarks.push_back({pass, Clock::now()});
}

// Milliseconds of each shared pass in the marks of one frame; false when a mark is missing.
bool passDurations(const std::vector<PassMark>& marks, double* ms) {
  auto find = [&](ScenePass pass, Clock::time_point* at) {
    for (const PassMark& mark : marks) {
      if (mark.pass == pass) {
        *at = mark.at;
        return true;
      }
    }
    return false;
  };
  Clock::time_point previous;
  if (!find(ScenePass::Animation, &previous)) return false;
  for (int i = 0; i < kSharedPassCount; ++i) {
    Clock::time_point at;
    if (!find(kSharedPasses[i], &at)) return false;
    ms[i] = msBetween(previous, at);
    previous = at;
  }
  return true;
}

// ---- frames -----------------------------------------------------------------------------------

// The window's back buffer, top row first.
void readWindow(const MainDemo& demo, std::vector<uint8_t>* picture) {
  const int w = demo.windowWidth, h = demo.windowHeight;
  std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  picture->resize(rows.size());
  const size_t stride = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    std::copy_n(rows.data() + (h - 1 - y) * stride, stride, picture->data() + y * stride);
  }
}

// The frame at demo time t, `deltaMs` after the one before it, drawn as the program draws it and
// finished with glFinish; returns its milliseconds. Every scene's own clock is set to what a run from
// its span's start would give, so its time-driven overlays show as they would there. With `picture`
// the window is read back before the swap (top row first).
double drawFrameAt(DemoSession& session, int t, int deltaMs, std::vector<uint8_t>* picture = nullptr) {
  MainDemo& demo = session.demo();
  session.setHeldClock(t, deltaMs, true);
  glFinish();
  const Clock::time_point start = Clock::now();
  session.drawFrame();
  if (picture) readWindow(demo, picture);
  if (session.finishFrame() == FrameEnd::Exit) std::exit(0);  // the window was closed
  glFinish();
  const double ms = msBetween(start, Clock::now());
  if (demo.timeMs != t) {
    std::fprintf(stderr, "velmora_bench: the demo clock read %d ms instead of %d ms\n", demo.timeMs, t);
    std::exit(1);
  }
  return ms;
}

// Writes the picture as the screen shows it, opaque: the window's alpha is only what the passes left
// there (0 in the letterbox bars, next to 0 in an empty frame), which a display ignores but an image
// viewer would blend with its background. False, saying so, when the picture cannot be written.
bool writePicture(DemoSession& session, const std::string& path, const std::vector<uint8_t>& picture) {
  std::vector<uint8_t> opaque = picture;
  for (size_t alpha = 3; alpha < opaque.size(); alpha += 4) opaque[alpha] = 255;
  if (writePngRgba(path, session.demo().windowWidth, session.demo().windowHeight, opaque.data()) != 0) {
    std::fprintf(stderr, "velmora_bench: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// ---- measuring one line -----------------------------------------------------------------------

struct Line {
  std::string key;
  int startMs = 0, endMs = 0;
};

struct Figures {
  double medianMs = 0, p90Ms = 0;
  bool shares = false;
  double sharePercent[kSharedPassCount] = {};
  double restPercent = 0;
};

// Frame i of n spread evenly over [start, end), `phase` (0 .. 1) into its share of the span; never
// closer to the start than one frame delta, so the delta stays the same.
int sampleTime(const Line& line, int i, int n, double phase, int deltaMs) {
  const double span = line.endMs - line.startMs;
  int t = line.startMs + static_cast<int>(span * (i + phase) / n);
  return std::clamp(t, line.startMs + deltaMs, std::max(line.startMs + deltaMs, line.endMs - 1));
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  size_t rank = static_cast<size_t>(fraction * values.size() + 0.999999);
  rank = std::clamp<size_t>(rank, 1, values.size());
  return values[rank - 1];
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

Figures measure(DemoSession& session, const Line& line, const Options& o) {
  auto frameAt = [&](int t) { return drawFrameAt(session, t, o.deltaMs); };
  for (int i = 0; i < o.warmup; ++i) frameAt(sampleTime(line, i, o.warmup, 0.25, o.deltaMs));

  std::vector<double> frames;
  for (int i = 0; i < o.frames; ++i) frames.push_back(frameAt(sampleTime(line, i, o.frames, 0.5, o.deltaMs)));
  Figures figures;
  figures.medianMs = median(frames);
  figures.p90Ms = percentile(frames, 0.9);

  // The shares come from frames of their own: finishing the command stream after every pass keeps
  // the renderer's threads from overlapping the next pass, which the timed frames must not pay for.
  double passTotal[kSharedPassCount] = {};
  double frameTotal = 0;
  int probed = 0;
  scenePassProbe = recordPass;
  for (int i = 0; i < o.probeFrames; ++i) {
    passMarks.clear();
    const double ms = frameAt(sampleTime(line, i, o.probeFrames, 0.5, o.deltaMs));
    double pass[kSharedPassCount];
    if (!passDurations(passMarks, pass)) continue;
    for (int k = 0; k < kSharedPassCount; ++k) passTotal[k] += pass[k];
    frameTotal += ms;
    ++probed;
  }
  scenePassProbe = nullptr;

  if (probed > 0 && frameTotal > 0) {
    figures.shares = true;
    figures.restPercent = 100;
    for (int k = 0; k < kSharedPassCount; ++k) {
      figures.sharePercent[k] = 100 * passTotal[k] / frameTotal;
      figures.restPercent -= figures.sharePercent[k];
    }
  }
  return figures;
}

// Draws the frame at the middle of the line's span and writes it to the pictures folder.
bool writeMiddlePicture(DemoSession& session, const Line& line, const Options& o) {
  std::vector<uint8_t> picture;
  drawFrameAt(session, sampleTime(line, 0, 1, 0.5, o.deltaMs), o.deltaMs, &picture);
  return writePicture(session, o.pictureDir + "/" + line.key + ".png", picture);
}

// A 64-bit FNV-1a digest of a picture's bytes.
unsigned long long pictureDigest(const std::vector<uint8_t>& picture) {
  unsigned long long h = 1469598103934665603ull;
  for (uint8_t byte : picture) {
    h ^= byte;
    h *= 1099511628211ull;
  }
  return h;
}

// Draws `o.digests` frames spread over the line's span, one after another as the timed frames are
// drawn, and prints the digest of each whole window as read back, alpha included (the written
// picture is opaque): the same build and switches print the same digests, so a change that keeps
// every picture keeps every line. False when a picture cannot be written.
bool printDigests(DemoSession& session, const Line& line, const Options& o) {
  std::vector<uint8_t> picture;
  for (int i = 0; i < o.digests; ++i) {
    const int t = sampleTime(line, i, o.digests, 0.5, o.deltaMs);
    drawFrameAt(session, t, o.deltaMs, &picture);
    std::printf("digest %-18s %7d ms  %016llx\n", line.key.c_str(), t, pictureDigest(picture));
    std::fflush(stdout);
    if (!o.pictureDir.empty() &&
        !writePicture(session, o.pictureDir + "/" + line.key + "-" + std::to_string(t) + ".png", picture)) {
      return false;
    }
  }
  return true;
}

void printTableHead() {
  std::printf("%-18s %-13s %9s %8s %7s %6s %6s %7s %6s %6s\n", "scene", "span s", "median ms",
              "p90 ms", "fps", "glow%", "blur%", "normal%", "comp%", "rest%");
}

void printLine(const Line& line, const Figures& f) {
  char span[32];
  std::snprintf(span, sizeof span, "%.1f-%.1f", line.startMs / 1000.0, line.endMs / 1000.0);
  std::printf("%-18s %-13s %9.2f %8.2f %7.1f", line.key.c_str(), span, f.medianMs, f.p90Ms,
              f.medianMs > 0 ? 1000.0 / f.medianMs : 0.0);
  if (f.shares) {
    std::printf(" %6.1f %6.1f %7.1f %6.1f %6.1f\n", f.sharePercent[0], f.sharePercent[1],
                f.sharePercent[2], f.sharePercent[3], f.restPercent);
  } else {
    std::printf(" %6s %6s %7s %6s %6s\n", "-", "-", "-", "-", "-");
  }
  std::fflush(stdout);
}

// Measures the line, prints its row and writes its picture when asked; false when the picture cannot
// be written.
bool measureLine(DemoSession& session, const Line& line, const Options& o) {
  printLine(line, measure(session, line, o));
  return o.pictureDir.empty() || writeMiddlePicture(session, line, o);
}

bool wanted(const Options& o, const std::string& key) {
  return o.only.empty() || std::find(o.only.begin(), o.only.end(), key) != o.only.end();
}

// What --scene may name: the empty frame, every scene of the demo and the reference scene.
std::vector<std::string> measurableKeys() {
  std::vector<std::string> keys = {"empty"};
  for (const DemoSceneEntry& entry : kDemoScenes) {
    if (entry.create) keys.push_back(entry.key);
  }
  keys.push_back("reference");
  return keys;
}

// False, naming it and the keys there are, when a --scene key names nothing to measure.
bool knownKeys(const Options& o) {
  const std::vector<std::string> keys = measurableKeys();
  for (const std::string& key : o.only) {
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    std::string known;
    for (const std::string& k : keys) known += " " + k;
    std::fprintf(stderr, "velmora_bench: no scene \"%s\" to measure; the keys are:%s\n", key.c_str(),
                 known.c_str());
    return false;
  }
  return true;
}

// Makes the pictures folder, and the folders above it, where missing; false, saying why, when it
// cannot be made or written in.
bool pictureFolderReady(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error && access(folder.c_str(), W_OK | X_OK) != 0) error.assign(errno, std::generic_category());
  if (error) {
    std::fprintf(stderr, "velmora_bench: cannot make or write in the pictures folder %s: %s\n", folder.c_str(),
                 error.message().c_str());
    return false;
  }
  return true;
}

// The one-minute load average, as /proc/loadavg gives it ("?" when unreadable), and a line end.
std::string loadAverage() {
  char text[64] = "?";
  if (FILE* file = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(file, "%63s", text) != 1) std::strcpy(text, "?");
    std::fclose(file);
  }
  return std::string(text) + " (other work on the machine slows every figure)\n";
}

// The cores this process may run on: fewer than the machine's under taskset or a narrowed cpuset.
int usableCores() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) return CPU_COUNT(&cores);
  return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

const char* glString(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text ? reinterpret_cast<const char*>(text) : "?";
}

}  // namespace

int main(int argc, char** argv) {
  openClosedStandardDescriptors();
  Options options;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!parseOptions(argc, argv, &options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!knownKeys(options)) return 2;
  if (access("images", F_OK) != 0 || access("models", F_OK) != 0) {
    std::fputs("velmora_bench: no images/ or models/ here: run it from the run folder.\n", stderr);
    return 2;
  }
  if (!options.pictureDir.empty() && !pictureFolderReady(options.pictureDir)) return 2;

  // Start-up as the program takes it, in a window.
  applyStartupDefaults();
  useFramebufferObjects = options.framebuffers;
  SessionSettings settings = programSessionSettings();
  settings.width = kWidth;
  settings.height = kHeight;
  settings.fullscreen = false;
  DemoSession session(settings);
  session.startPlayback(kScriptPath);
  MainDemo& demo = session.demo();
  // The first frame at demo time 0 with no step, so that what the scenes accumulate from frame steps
  // (the particles' drift) does not depend on how long the start-up took.
  session.holdClock();
  drawFrameAt(session, 0, 0);
  const Clock::time_point firstFrame = Clock::now();

  // The reference scene is not part of the demo: it joins the registry only for this run, built
  // before the report so that its start-up lines come before it.
  ReferenceScene* reference = nullptr;
  if (options.reference && wanted(options, "reference")) {
    reference = new ReferenceScene(&demo);
    demo.addScene(reference);
  }

  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf("\nvelmora frame benchmark\n");
  std::printf("renderer:       %s, OpenGL %s\n", glString(GL_RENDERER), glString(GL_VERSION));
  std::printf("LP_NUM_THREADS: %s\n", threads && *threads ? threads : "default (one per core)");
  std::printf("machine:        %d of %ld cores usable, load average %s", usableCores(),
              sysconf(_SC_NPROCESSORS_ONLN), loadAverage().c_str());
  std::printf("window:         %dx%d, letterbox, framebuffer objects %s, clock %s\n", kWidth, kHeight,
              useFramebufferObjects ? "on" : "off", demo.musicLoaded ? "music" : "milliseconds");
  std::printf("frames:         %d warm-up, %d timed, %d pass-timed per scene, spread over its span, "
              "delta %d ms\n", options.warmup, options.frames, options.probeFrames, options.deltaMs);
  std::printf("startup:        %.1f ms from launch to the first frame (window %.1f, loading screen "
              "%.1f, init %.1f, first frame %.1f)\n\n",
              msBetween(launchTime, firstFrame), msBetween(launchTime, session.windowOpened),
              msBetween(session.windowOpened, session.loadingShown),
              msBetween(session.loadingShown, session.initDone), msBetween(session.initDone, firstFrame));
  if (options.digests > 0) {
    int lastEnd = 0;
    for (const SceneSpan& span : demo.spans) lastEnd = std::max(lastEnd, span.endMs);
    const Line empty{"empty", lastEnd, kDemoEndMs};
    if (wanted(options, empty.key) && !printDigests(session, empty, options)) return 1;
    const std::list<SceneSpan> spans = demo.spans;
    for (const SceneSpan& span : spans) {
      const Line line{span.scene->name, span.startMs, span.endMs};
      if (wanted(options, line.key) && !printDigests(session, line, options)) return 1;
    }
    if (reference) {
      const Line line{"reference", empty.startMs, empty.endMs};
      demo.scheduleScene(demo.sceneId(reference), line.startMs, line.endMs);
      if (!printDigests(session, line, options)) return 1;
    }
    return 0;
  }
  printTableHead();

  // The empty frame: the composition and grain alone, after the last span ends (a held clock has no
  // end-of-demo rewind, which a running one starts before this time).
  int lastEnd = 0;
  for (const SceneSpan& span : demo.spans) lastEnd = std::max(lastEnd, span.endMs);
  const Line empty{"empty", lastEnd, kDemoEndMs};
  if (wanted(options, empty.key) && empty.endMs - empty.startMs > options.deltaMs &&
      !measureLine(session, empty, options)) {
    return 1;
  }

  const std::list<SceneSpan> spans = demo.spans;
  for (const SceneSpan& span : spans) {
    const Line line{span.scene->name, span.startMs, span.endMs};
    if (wanted(options, line.key) && !measureLine(session, line, options)) return 1;
  }

  if (reference) {
    // Scheduled in the empty time only now that the empty frame is measured.
    const Line line{"reference", empty.startMs, empty.endMs};
    demo.scheduleScene(demo.sceneId(reference), line.startMs, line.endMs);
    if (!measureLine(session, line, options)) return 1;
  }
  return 0;
}
