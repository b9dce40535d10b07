// The frame benchmark on the generated data, one frame per measured key: its report names the
// renderer's thread count, the cores it may use and the start-up time and has one line per registered
// scene, the empty frame and the reference scene, with figures that fit together; bad switches, an
// unknown scene key, a pictures folder it cannot make and a folder without the data are refused
// before any window opens; its pictures are the program's own frame, written opaque, its digests
// those of the window as read back, and a picture it cannot write fails the run.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/png_file.h"
#include "framework/main_demo.h"
#include "program/demo_scenes.h"
#include "support/run_program.h"
#include "support/scratch_files.h"
#include "support/scene_checks.h"
#include "support/scene_harness.h"

namespace {

// Bounds on two cores each shared with a busy process (./check's test machine under load; the report's
// run has one of them), about four times the worst measured there. A run that measures or draws
// frames (42 s at worst, the report of every scene):
constexpr int kBenchRunTimeoutMs = 180000;
// A run refused before any window opens (under a second each):
constexpr int kRefusalTimeoutMs = 20000;

ProgramLaunch benchLaunch(std::vector<std::string> arguments, const std::string& folder) {
  ProgramLaunch launch;
  launch.path = std::string(VELMORA_BIN_DIR) + "/velmora_bench";
  launch.arguments = std::move(arguments);
  launch.workingDirectory = folder;
  launch.environment = {"SDL_AUDIODRIVER=dummy", "LP_NUM_THREADS=2"};
  return launch;
}

struct Row {
  double medianMs = 0, p90Ms = 0, fps = 0;
  std::vector<std::string> shares;  // glow, blur, normal, composite, rest: numbers or "-"
};

// The rows of the table that follows the line starting with "scene ", by key.
std::map<std::string, Row> tableOf(const std::string& out) {
  std::map<std::string, Row> rows;
  std::istringstream lines(out);
  std::string line;
  bool inTable = false;
  while (std::getline(lines, line)) {
    if (!inTable) {
      inTable = line.rfind("scene ", 0) == 0;
      continue;
    }
    std::istringstream fields(line);
    std::string key, span;
    Row row;
    if (!(fields >> key >> span >> row.medianMs >> row.p90Ms >> row.fps)) continue;  // other output
    for (std::string share; fields >> share;) row.shares.push_back(share);
    rows[key] = row;
  }
  return rows;
}

// While it lives, the calling thread (and every program it starts) may use one core fewer than
// before, as under taskset. With one usable core there is none to take away and it keeps its core.
class OneCoreFewer {
 public:
  OneCoreFewer() {
    CPU_ZERO(&before_);
    if (sched_getaffinity(0, sizeof before_, &before_) != 0) {
      ADD_FAILURE() << "sched_getaffinity: " << std::strerror(errno);
      return;
    }
    cores_ = CPU_COUNT(&before_);
    if (cores_ < 2) return;
    cpu_set_t fewer = before_;
    int last = CPU_SETSIZE - 1;
    while (!CPU_ISSET(last, &fewer)) --last;
    CPU_CLR(last, &fewer);
    if (sched_setaffinity(0, sizeof fewer, &fewer) != 0) {
      ADD_FAILURE() << "sched_setaffinity: " << std::strerror(errno);
      return;
    }
    narrowed_ = true;
    // What the programs started from here inherit.
    cpu_set_t now;
    CPU_ZERO(&now);
    EXPECT_EQ(sched_getaffinity(0, sizeof now, &now), 0) << std::strerror(errno);
    EXPECT_TRUE(CPU_EQUAL(&now, &fewer));
    cores_ = CPU_COUNT(&now);
  }
  ~OneCoreFewer() {
    if (narrowed_) {
      EXPECT_EQ(sched_setaffinity(0, sizeof before_, &before_), 0) << std::strerror(errno);
    }
  }
  OneCoreFewer(const OneCoreFewer&) = delete;
  OneCoreFewer& operator=(const OneCoreFewer&) = delete;
  int cores() const { return cores_; }

 private:
  cpu_set_t before_;
  bool narrowed_ = false;
  int cores_ = 0;
};

}  // namespace

TEST(FrameBench, ReportsEveryRegisteredSceneTheEmptyFrameAndTheReference) {
  const OneCoreFewer pinned;
  ASSERT_FALSE(HasFailure());
  ProgramResult result = runCommand(
      benchLaunch({"--warmup", "0", "--frames", "2", "--probe-frames", "1", "--reference"}, VELMORA_RUN_DIR),
      kBenchRunTimeoutMs);
  ASSERT_FALSE(result.timedOut);
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("LP_NUM_THREADS: 2\n"), std::string::npos) << result.out;
  // The cores it may use, not the machine's.
  const long machineCores = sysconf(_SC_NPROCESSORS_ONLN);
  const std::string cores = "machine:        " + std::to_string(pinned.cores()) + " of " +
                            std::to_string(machineCores) + " cores usable, ";
  EXPECT_NE(result.out.find(cores), std::string::npos) << cores << "\n" << result.out;
  EXPECT_NE(result.out.find("framebuffer objects off"), std::string::npos) << result.out;
  std::istringstream startup(result.out.substr(result.out.find("startup:") + 8));
  double startupMs = 0;
  EXPECT_TRUE(startup >> startupMs && startupMs > 0) << result.out;

  std::vector<std::string> keys = {"empty", "reference"};
  for (const DemoSceneEntry& entry : kDemoScenes) {
    if (entry.create) keys.push_back(entry.key);
  }
  const std::map<std::string, Row> rows = tableOf(result.out);
  EXPECT_EQ(rows.size(), keys.size()) << result.out;
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    auto found = rows.find(key);
    ASSERT_NE(found, rows.end()) << result.out;
    const Row& row = found->second;
    EXPECT_GT(row.medianMs, 0);
    EXPECT_GE(row.p90Ms, row.medianMs);
    EXPECT_NEAR(row.fps, 1000 / row.medianMs, 0.1 + row.fps * 0.01);
    ASSERT_EQ(row.shares.size(), 5u);
    if (key == "empty") {
      EXPECT_EQ(row.shares, std::vector<std::string>(5, "-"));  // no scene, no passes
      continue;
    }
    // A scene's four passes and the rest of its frame share the whole frame.
    double sum = 0;
    for (size_t i = 0; i < 4; ++i) {
      const double share = std::stod(row.shares[i]);
      EXPECT_GE(share, 0) << row.shares[i];
      sum += share;
    }
    EXPECT_GT(sum, 0);
    EXPECT_NEAR(sum + std::stod(row.shares[4]), 100, 0.3);
  }
  if (pinned.cores() == machineCores) {
    GTEST_SKIP() << "one core, the machine's only one: the cores line cannot show whether it counts the "
                    "cores the benchmark may use or the machine's";
  }
}

TEST(FrameBench, RefusesBadSwitchesAndAFolderWithoutData) {
  const std::string noData = scratchFilePath("no-data");
  mkdir(noData.c_str(), 0755);
  const std::string notAFolder = scratchFilePath("not-a-folder");
  ASSERT_TRUE(writeBytes(notAFolder, {}));
  std::string keys = " empty";
  for (const DemoSceneEntry& entry : kDemoScenes) {
    if (entry.create) keys += std::string(" ") + entry.key;
  }
  keys += " reference\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string folder, message;
  };
  const Case cases[] = {
      {{"--frames", "0"}, VELMORA_RUN_DIR, "usage: velmora_bench"},
      {{"--frames"}, VELMORA_RUN_DIR, "usage: velmora_bench"},
      {{"--fast"}, VELMORA_RUN_DIR, "usage: velmora_bench"},
      {{"--pictures", ""}, VELMORA_RUN_DIR, "usage: velmora_bench"},
      {{"--scene", "performe", "--scene", "bogus"}, VELMORA_RUN_DIR,
       "velmora_bench: no scene \"bogus\" to measure; the keys are:" + keys},
      {{"--pictures", notAFolder + "/shots"}, VELMORA_RUN_DIR,
       "velmora_bench: cannot make or write in the pictures folder " + notAFolder + "/shots: Not a directory\n"},
      {{}, noData, "run it from the run folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + " in " + c.folder);
    ProgramResult result = runCommand(benchLaunch(c.arguments, c.folder), kRefusalTimeoutMs);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

// Digest lines: "digest KEY TIME ms HEX", in run order.
static std::vector<std::string> digestLinesOf(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("digest ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// How many pixels of an RGBA picture are not opaque.
static int translucentPixels(const std::vector<uint8_t>& rgba) {
  int n = 0;
  for (size_t alpha = 3; alpha < rgba.size(); alpha += 4) n += rgba[alpha] != 255;
  return n;
}

// The digests that prove a change keeps every picture: one line per frame and key, no timing table,
// and the same digests from a second run with another renderer thread count and no pictures written.
// The first run writes its pictures, opaque as the screen shows them: the empty frame's too, whose
// window alpha is next to 0 everywhere.
TEST(FrameBench, DigestsAreOneLinePerFrameAndTheSameOnEveryRun) {
  std::vector<std::string> arguments = {"--digests", "2", "--scene", "empty"};
  std::vector<std::string> keys = {"empty"};
  for (const DemoSceneEntry& entry : kDemoScenes) {
    if (!entry.create) continue;
    arguments.insert(arguments.end(), {"--scene", entry.key});
    keys.push_back(entry.key);
    break;  // one scene is enough to show the accumulated particle drift is reproduced
  }
  const std::string pictures = scratchFilePath("digest-pictures");
  std::vector<std::vector<std::string>> runs;
  for (const char* threads : {"LP_NUM_THREADS=2", "LP_NUM_THREADS=1"}) {
    std::vector<std::string> runArguments = arguments;
    if (runs.empty()) runArguments.insert(runArguments.end(), {"--pictures", pictures});
    ProgramLaunch launch = benchLaunch(runArguments, VELMORA_RUN_DIR);
    launch.environment.back() = threads;
    ProgramResult result = runCommand(launch, kBenchRunTimeoutMs);
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find("median ms"), std::string::npos) << result.out;
    runs.push_back(digestLinesOf(result.out));
  }
  ASSERT_EQ(runs[0].size(), 2 * keys.size()) << ::testing::PrintToString(runs[0]);
  for (size_t i = 0; i < runs[0].size(); ++i) {
    std::istringstream fields(runs[0][i]);
    std::string word, key, ms, hex;
    int time = 0;
    ASSERT_TRUE(fields >> word >> key >> time >> ms >> hex) << runs[0][i];
    EXPECT_EQ(key, keys[i / 2]);
    EXPECT_EQ(hex.size(), 16u);
    std::vector<uint8_t> picture;
    int width = 0, height = 0;
    const std::string path = pictures + "/" + key + "-" + std::to_string(time) + ".png";
    ASSERT_EQ(readPng(path, picture, width, height), 0) << path;
    EXPECT_EQ(width * height, 800 * 600);
    EXPECT_EQ(translucentPixels(picture), 0) << path;
  }
  EXPECT_EQ(runs[0], runs[1]);
}

// The benchmark's frame is the program's: its picture of a scene has, pixel for pixel, the colours of
// the frame the program's session draws at the same demo time with the same clocks (here through the
// scene harness, velmora.scr read), opaque as the screen shows it, and its digest is that of the
// window as read back, alpha included (so writing pictures opaque left every digest as it was): the
// opening scene, whose camera zoom and glow blur the script sets (the frame without the script
// differs), and Rollin, whose beat pulses come from the script. The pictures folder is made with the
// folders above it.
TEST(FrameBench, PicturesAreTheProgramsFrame) {
  const std::string folder = scratchFilePath("bench-pictures") + "/made/here";
  const std::vector<std::string> keys = {"performe", "bordersRolin"};
  std::vector<std::string> arguments = {"--digests", "1", "--pictures", folder};
  for (const std::string& key : keys) arguments.insert(arguments.end(), {"--scene", key});
  ProgramResult result = runCommand(benchLaunch(arguments, VELMORA_RUN_DIR), kBenchRunTimeoutMs);
  ASSERT_FALSE(result.timedOut);
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::vector<std::string> lines = digestLinesOf(result.out);
  ASSERT_EQ(lines.size(), keys.size()) << result.out;

  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    std::istringstream fields(lines[i]);
    std::string word, key, ms, digest;
    int timeMs = 0;
    ASSERT_TRUE(fields >> word >> key >> timeMs >> ms >> digest) << lines[i];
    ASSERT_EQ(key, keys[i]);
    const SpanMs span = demoSpanOf(key);
    EXPECT_EQ(timeMs, span.startMs + (span.endMs - span.startMs) / 2);  // the middle of its span

    TestImage bench;
    int width = 0, height = 0;
    ASSERT_EQ(readPng(folder + "/" + key + "-" + std::to_string(timeMs) + ".png", bench.rgba, width, height), 0);
    bench.width = width;
    bench.height = height;

    // The benchmark's frames: the first at demo time 0 with no step, then this one 16 ms after the
    // frame before, the scene's clock as a straight run from its span's start gives it.
    auto programFrame = [&](bool script) {
      SceneHarness h(key);
      if (script) h.useScript();
      h.straightRunFrame(0, 0);
      h.straightRunFrame(timeMs, 16);
      return h.window();
    };
    const TestImage program = programFrame(true);
    writePngFile(std::string(VELMORA_TEST_OUTPUT_DIR) + "/bench_frame_" + key + ".png", bench.width,
                 bench.height, 4, bench.rgba);
    ASSERT_EQ(bench.width, program.width);
    ASSERT_EQ(bench.height, program.height);
    EXPECT_EQ(differingPixels(bench, program), 0);
    EXPECT_EQ(translucentPixels(bench.rgba), 0);
    EXPECT_GT(translucentPixels(program.rgba), 0);  // the window's alpha is not the screen's
    EXPECT_EQ(digest, pictureDigest(program));
    if (key == "performe") {
      EXPECT_GT(differingPixels(bench, programFrame(false)), 10000);
    }
  }
}

// A picture that cannot be written (a folder stands at its path) ends the run with 1, named.
TEST(FrameBench, APictureItCannotWriteFailsTheRun) {
  const std::string folder = scratchFilePath("bench-blocked-pictures");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((folder + "/empty.png").c_str(), 0755), 0);
  ProgramResult result = runCommand(
      benchLaunch({"--scene", "empty", "--warmup", "0", "--frames", "1", "--probe-frames", "0", "--pictures", folder},
                  VELMORA_RUN_DIR),
      kBenchRunTimeoutMs);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1) << result.out;
  EXPECT_EQ(result.err, "velmora_bench: cannot write " + folder + "/empty.png\n");
}
