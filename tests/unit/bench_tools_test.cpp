// The benchmark scripts and the script-load benchmark refuse a wrong command line with code 2 before
// they set anything up, build or measure, and bench/trace names a recording, a replay or a run of our
// own that fails. The scripts run from a tree of their own whose bench/ links to the real scripts;
// ./setup, cmake, the virtual display, apitrace and the frame benchmark there are stand-ins that
// note what they were asked, so nothing is installed, built or rendered.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/count_argument.h"
#include "support/run_program.h"
#include "support/scratch_files.h"

namespace {

// A script's run with its stand-ins, or a refusal of the script-load benchmark: under 2 s at worst on
// two cores each shared with a busy process.
constexpr int kRunTimeoutMs = 20000;

void writeScript(const std::string& path, const std::string& text) {
  std::ofstream(path) << "#!/bin/sh\n" << text;
  chmod(path.c_str(), 0755);
}

std::string fileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class BenchTools : public ::testing::Test {
 protected:
  // The stand-ins: ./setup exits with STAND_IN_SETUP_CODE (97 when unset, so that a script that goes
  // on to set up is seen); the frame benchmark prints a table with one row, performe at 12.50 ms,
  // refuses everything with STAND_IN_FAILS=refuse and fails its timed runs (the ones with 5 warm-up
  // frames) with STAND_IN_FAILS=timed; apitrace fails to record with STAND_IN_FAILS=trace and to
  // replay with STAND_IN_FAILS=replay, and otherwise replays 1 frame in 1.0 s and 11 in 1.5 s.
  static void SetUpTestSuite() {
    tree_ = scratchFilePath("bench-tree");
    standIns_ = scratchFilePath("bench-stand-ins");
    for (const std::string& folder : {tree_ + "/bench/script_load", tree_ + "/build/run", tree_ + "/build/bin",
                                      standIns_, scratchFilePath("elsewhere")}) {
      std::filesystem::create_directories(folder);
    }
    for (const char* script :
         {"bench/run", "bench/trace", "bench/figures", "bench/digests", "bench/digests.txt", "bench/arguments.bash",
          "bench/script_load/run"}) {
      ASSERT_EQ(symlink((std::string(VELMORA_SOURCE_DIR) + "/" + script).c_str(), (tree_ + "/" + script).c_str()), 0)
          << script;
    }
    writeScript(tree_ + "/setup", "echo \"setup $*\" >>\"$STAND_IN_LOG\"\nexit \"${STAND_IN_SETUP_CODE:-97}\"\n");
    writeScript(tree_ + "/build/bin/velmora_bench",
                "echo \"bench LP_NUM_THREADS=$LP_NUM_THREADS $*\" >>\"$STAND_IN_LOG\"\n"
                "case \"$STAND_IN_FAILS $*\" in\n"
                "  refuse*) echo 'velmora_bench: refused' >&2; exit 2 ;;\n"
                "  timed*'--warmup 5'*) exit 1 ;;\n"
                "esac\n"
                "printf 'scene span s median ms\\nperforme 0.0-1.0 12.50 13.00 80.0 - - - - -\\n'\n");
    writeScript(standIns_ + "/cmake", "echo \"cmake $*\" >>\"$STAND_IN_LOG\"\n");
    writeScript(standIns_ + "/xvfb-run", "shift 3\nexec \"$@\"\n");
    writeScript(standIns_ + "/apitrace",
                "echo \"apitrace $*\" >>\"$STAND_IN_LOG\"\n"
                "case \"$1 $STAND_IN_FAILS\" in\n"
                "  'trace trace') echo 'apitrace: could not trace' >&2; exit 1 ;;\n"
                "  trace*) echo frames >\"$3\" ;;\n"
                "  'replay replay') echo 'apitrace: could not replay' >&2; exit 3 ;;\n"
                "  replay*) case \"$3\" in\n"
                "      *-1.trace) echo 'Rendered 1 frames in 1.0 secs, average of 1.0 fps' ;;\n"
                "      *) echo 'Rendered 11 frames in 1.5 secs, average of 7.3 fps' ;;\n"
                "    esac ;;\n"
                "esac\n");
  }

  // Runs a script of the tree with the stand-ins first on PATH; `log` is what they were asked.
  ProgramResult run(const std::string& script, std::vector<std::string> arguments,
                    std::vector<std::string> environment = {}, const std::string& folder = "") {
    const std::string logPath = freshScratchFilePath("stand-ins.log");
    ProgramLaunch launch;
    launch.path = tree_ + "/" + script;
    launch.arguments = std::move(arguments);
    launch.workingDirectory = folder;
    const char* path = std::getenv("PATH");
    launch.environment = {"PATH=" + standIns_ + ":" + (path ? path : "/usr/bin:/bin"), "STAND_IN_LOG=" + logPath,
                          "STAND_IN_SETUP_CODE", "STAND_IN_FAILS"};
    launch.environment.insert(launch.environment.end(), environment.begin(), environment.end());
    ProgramResult result = runCommand(launch, kRunTimeoutMs);
    log = fileText(logPath);
    return result;
  }

  static std::string tree_, standIns_;
  std::string log;
};

std::string BenchTools::tree_, BenchTools::standIns_;

TEST_F(BenchTools, ScriptsRefuseAWrongCommandLineBeforeTheSetUp) {
  struct Case {
    std::string script;
    std::vector<std::string> arguments;
    std::string message;  // empty: accepted, so the script goes on to ./setup
    int acceptedCode = 97;  // of an accepted line: ./setup's, or 1 where the script then names a failed run
  };
  const Case cases[] = {
      {"bench/run", {"--threads", "abc"}, "run: --threads takes llvmpipe thread counts, whole numbers of 0 or more, not 'abc'"},
      {"bench/run", {"--threads", "8 -2"}, "not '-2'"},
      {"bench/run", {"--threads", "08"}, "not '08'"},
      {"bench/run", {"--threads=2,x"}, "not 'x'"},
      {"bench/run", {"--threads", ""}, "run: --threads needs a list of llvmpipe thread counts"},
      {"bench/run", {"--scene", "performe", "--threads"}, "run: --threads needs a value\nusage: bench/run"},
      {"bench/run", {"--frames", "abc"}, "run: --frames takes a whole number from 1 to 100000, not 'abc'\n"},
      {"bench/run", {"--frames", "0"}, "run: --frames takes a whole number from 1 to 100000, not '0'\n"},
      {"bench/run", {"--frames", "100001"}, "run: --frames takes a whole number from 1 to 100000, not '100001'\n"},
      {"bench/run", {"--digests", "-1"}, "run: --digests takes a whole number from 1 to 100000, not '-1'\n"},
      {"bench/run", {"--delta", "16ms"}, "run: --delta takes a whole number from 1 to 100000, not '16ms'\n"},
      {"bench/run", {"--warmup", "-1"}, "run: --warmup takes a whole number from 0 to 100000, not '-1'\n"},
      {"bench/run", {"--probe-frames", "00"}, "run: --probe-frames takes a whole number from 0 to 100000, not '00'\n"},
      {"bench/run", {"--bogus"}, "run: unknown argument '--bogus'\nusage: bench/run"},
      {"bench/run", {"--frames=5"}, "run: unknown argument '--frames=5'"},
      {"bench/run", {"--threads", "8", "performe"}, "run: unknown argument 'performe'"},
      {"bench/run", {"--scene"}, "run: --scene needs a value"},
      {"bench/run", {"--fbo", "--pictures"}, "run: --pictures needs a value"},
      {"bench/run", {"--pictures", ""}, "run: --pictures needs a folder, not ''"},
      {"bench/run", {"--help", "--fbo"}, "run: --help goes with no other benchmark switch"},
      {"bench/run", {"--threads", "8,2", "--scene", "bogus"}, ""},  // only the benchmark knows its keys
      {"bench/run", {"--threads", "0"}, ""},
      {"bench/run", {"--threads", "8", "--help"}, ""},
      {"bench/run",
       {"--frames", "100000", "--warmup", "0", "--probe-frames", "0", "--delta", "1", "--digests", "1", "--fbo",
        "--reference", "--scene", "performe", "--pictures", "shots"},
       ""},
      {"bench/digests", {"--refesh"}, "digests: unknown argument '--refesh'; usage: bench/digests [--refresh]"},
      {"bench/digests", {"--bogus"}, "digests: unknown argument '--bogus'"},
      {"bench/digests", {"-h"}, "digests: unknown argument '-h'"},
      {"bench/digests", {""}, "digests: unknown argument ''"},
      {"bench/digests", {"--refresh", "extra"}, "digests: nothing goes after --refresh, not 'extra'"},
      {"bench/digests", {}, "", 1},
      {"bench/digests", {"--refresh"}, "", 1},
      {"bench/trace", {"--threads"}, "trace: --threads needs a value\nusage: bench/trace"},
      {"bench/trace", {"--threads", "two"}, "trace: --threads takes llvmpipe thread counts"},
      {"bench/trace", {"--scene"}, "trace: --scene needs a value"},
      {"bench/trace", {"--fast", "1"}, "trace: unknown argument '--fast'"},
      {"bench/trace", {"--bogus"}, "trace: unknown argument '--bogus'\nusage: bench/trace"},
      {"bench/trace", {"--frames", "0"}, "trace: --frames takes a whole number from 10 to 99999, not '0'"},
      {"bench/trace", {"--frames", "9"}, "not '9'"},
      {"bench/trace", {"--frames", "100000"}, "not '100000'"},
      {"bench/trace", {"--repeat", "0"}, "trace: --repeat takes a whole number from 1 to 100000, not '0'"},
      {"bench/trace", {"--repeat", "x"}, "not 'x'"},
      {"bench/trace", {"--frames", "10", "--repeat", "1", "--threads", "2,8"}, ""},
      {"bench/figures", {"--frames"}, "figures: --frames needs a value\nusage: bench/figures"},
      {"bench/figures", {"--scene", "performe"}, "figures: unknown argument '--scene'"},
      {"bench/figures", {"--frames", "abc"}, "figures: --frames takes a whole number from 1 to 100000, not 'abc'"},
      {"bench/figures", {"--repeat", "0"}, "figures: --repeat takes a whole number from 1 to 100000, not '0'"},
      {"bench/figures", {"--frames", "100001"}, "not '100001'"},
      {"bench/figures", {"--frames", "100000", "--repeat", "1"}, ""},
      {"bench/script_load/run", {"--charts", "-5"}, "run: --charts takes a whole number from 1 to 100000, not '-5'\nusage: bench/script_load/run"},
      {"bench/script_load/run", {"--charts", "abc"}, "not 'abc'"},
      {"bench/script_load/run", {"--charts", "0"}, "not '0'"},
      {"bench/script_load/run", {"--charts", "100001"}, "not '100001'"},
      {"bench/script_load/run", {"--repeat", "0"}, "run: --repeat takes a whole number from 1 to 100000, not '0'"},
      {"bench/script_load/run", {"--charts", "5", "--repeat"}, "run: --repeat needs a value"},
      {"bench/script_load/run", {"--charts", "5", "--fast", "1"}, "run: unknown argument '--fast'"},
      {"bench/script_load/run", {"--charts", "100000", "--repeat", "1"}, ""},
      {"bench/script_load/run", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script + " " + ::testing::PrintToString(c.arguments));
    const ProgramResult result = run(c.script, c.arguments);
    ASSERT_FALSE(result.timedOut);
    if (c.message.empty()) {
      EXPECT_EQ(result.exitCode, c.acceptedCode) << result.err;
      EXPECT_EQ(log.rfind("setup", 0), 0u) << log;
    } else {
      EXPECT_EQ(result.exitCode, 2) << result.err;
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
      EXPECT_EQ(log, "");  // neither set up nor built nor run
    }
  }
}

// bench/run starts the benchmark in the run folder: a relative pictures folder is taken from where
// bench/run was started; a refusal of the benchmark ends the run at the first thread count.
TEST_F(BenchTools, RunPassesThePicturesFolderFromWhereItStartsAndStopsAtTheFirstFailure) {
  const std::string elsewhere = scratchFilePath("elsewhere");
  ProgramResult result = run("bench/run", {"--threads", "8,2", "--pictures", "shots", "--scene", "performe"},
                             {"STAND_IN_SETUP_CODE=0"}, elsewhere);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(log.find("bench LP_NUM_THREADS=8 --pictures " + elsewhere + "/shots --scene performe\n"),
            std::string::npos) << log;
  EXPECT_NE(log.find("bench LP_NUM_THREADS=2 --pictures " + elsewhere + "/shots --scene performe\n"),
            std::string::npos) << log;
  result = run("bench/run", {"--pictures", "/abs/shots"}, {"STAND_IN_SETUP_CODE=0"}, elsewhere);
  EXPECT_NE(log.find("bench LP_NUM_THREADS=8 --pictures /abs/shots\n"), std::string::npos) << log;

  result = run("bench/run", {"--threads", "8 2", "--scene", "bogus"}, {"STAND_IN_SETUP_CODE=0", "STAND_IN_FAILS=refuse"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(countOccurrences(result.err, "velmora_bench: refused"), 1) << result.err;
  EXPECT_EQ(countOccurrences(log, "bench LP_NUM_THREADS="), 1) << log;
}

// A benchmark run that fails is named as such, not taken for pictures that differ from the reference.
TEST_F(BenchTools, DigestsNameAFailedRun) {
  const ProgramResult result = run("bench/digests", {}, {"STAND_IN_SETUP_CODE=0", "STAND_IN_FAILS=refuse"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("digests: 8 threads: the benchmark failed (its messages above); nothing compared"),
            std::string::npos) << result.err;
  EXPECT_NE(result.err.find("digests: 2 threads: the benchmark failed"), std::string::npos) << result.err;
  EXPECT_EQ(result.out.find("pictures differ"), std::string::npos) << result.out;
}

// What fails is named, the rows of what did not fail stay, and the run ends with 1; a key the
// benchmark refuses ends it with the benchmark's 2 before anything is recorded.
TEST_F(BenchTools, TraceNamesWhatFailed) {
  struct Case {
    std::string fails, message;
    int exitCode;
  };
  const Case cases[] = {
      {"", "", 0},
      {"trace", "trace: performe: recording its benchmark frames (1 timed) with apitrace failed", 1},
      {"replay", "trace: performe, 8 threads: a replay of its traces gave no time (apitrace replay failed)", 1},
      {"timed", "trace: performe, 8 threads: our own run of the benchmark gave no time", 1},
      {"refuse", "velmora_bench: refused", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fails);
    const ProgramResult result =
        run("bench/trace", {"--threads", "8", "--scene", "performe"}, {"STAND_IN_SETUP_CODE=0", "STAND_IN_FAILS=" + c.fails});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    const bool measured = result.out.find("\nperforme               8        12.50        50.00     0.25\n") !=
                          std::string::npos;
    EXPECT_EQ(measured, c.fails.empty()) << result.out;
    if (c.fails.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    if (c.fails == "trace") {
      EXPECT_NE(result.err.find("apitrace: could not trace"), std::string::npos) << result.err;
    }
    if (c.fails == "refuse") {
      EXPECT_EQ(log.find("apitrace"), std::string::npos) << log;
    }
  }
}

// The two rules for a count, the scripts' (bench/arguments.bash) and the benchmarks' own
// (bench/count_argument.h), take the same texts: whole numbers from 1 to 100,000.
TEST(BenchCounts, BothRulesTakeWholeNumbersFrom1To100000) {
  struct Case {
    std::string text;
    bool count;
  };
  const Case cases[] = {{"1", true},      {"99999", true}, {"100000", true}, {"100001", false},
                        {"1000000", false}, {"0", false},    {"-5", false},    {"abc", false},
                        {"3x", false},      {"", false},     {"99999999999999999999", false},
                        {"+5", false},      {" 5", false},   {"\t7", false},    {"007", false},
                        {"5 ", false}};
  std::string script = "source '" + std::string(VELMORA_SOURCE_DIR) + "/bench/arguments.bash'\n";
  for (const Case& c : cases) script += "if isCount '" + c.text + "'; then echo yes; else echo no; fi\n";
  ProgramLaunch launch;
  launch.path = "/bin/bash";
  launch.arguments = {"-c", script};
  const ProgramResult result = runCommand(launch, kRunTimeoutMs);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::istringstream scriptAnswers(result.out);
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    std::string answer;
    ASSERT_TRUE(std::getline(scriptAnswers, answer)) << result.out;
    EXPECT_EQ(answer, c.count ? "yes" : "no");
    int value = -1;
    EXPECT_EQ(parseCount(c.text.c_str(), 1, &value), c.count);
    EXPECT_EQ(value, c.count ? std::atoi(c.text.c_str()) : -1);  // a refused text leaves it as it was
  }
  int warmup = -1;
  EXPECT_TRUE(parseCount("0", 0, &warmup));  // where 0 is allowed: --warmup, --probe-frames
  EXPECT_EQ(warmup, 0);
  for (const char* text : {"00", "-0", "+0"}) EXPECT_FALSE(parseCount(text, 0, &warmup)) << text;
}

TEST(ScriptLoadBench, RefusesAWrongCommandLine) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--charts", "-5"}, {"--charts", "abc"}, {"--charts", "0"}, {"--charts", "100001"},
           {"--charts", "5x"}, {"--repeat", "0"}, {"--repeat"}, {"--charts", "5", "--fast", "1"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    ProgramLaunch launch;
    launch.path = std::string(VELMORA_BIN_DIR) + "/velmora_script_bench";
    launch.arguments = arguments;
    const ProgramResult result = runCommand(launch, kRunTimeoutMs);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "usage: velmora_script_bench [--charts N] [--repeat R] (N, R: 1 to 100000)\n");
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
