// ./play: the virtual screen it runs the demo on, and how a stop ends its set-up and build.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program/program.h"
#include "support/process_watch.h"
#include "support/run_program.h"
#include "support/scratch_files.h"

namespace {

constexpr int kTimeoutMs = 300000;
// Ending the steps takes a fraction of a second; the limit allows for a heavily loaded machine.
constexpr int kStopMs = 60000;

}  // namespace

// ./play runs the demo under a virtual X screen when there is no display. The demo always runs full
// screen, and SDL refuses a full-screen mode larger than the screen, so that screen must hold the
// window of every resolution code.
TEST(PlayScript, VirtualScreenHoldsEveryResolutionCode) {
  std::ifstream file(std::string(VELMORA_SOURCE_DIR) + "/play");
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  const std::string script = text.str();

  const std::string marker = "run_on_virtual_display ";
  size_t at = script.find(marker);
  ASSERT_NE(at, std::string::npos) << "play starts no virtual screen";
  int screenWidth = 0, screenHeight = 0;
  ASSERT_EQ(std::sscanf(script.c_str() + at + marker.size(), "%dx%d", &screenWidth, &screenHeight), 2);

  const int codes[] = {256,    320,    640,    800,    1024,    1280,    256144,  256192,   320240,
                       640360, 640400, 640480, 704480, 720480,  800450,  800500,  800600,   854480,
                       1024576, 1024640, 1024768, 1280720, 1280800, 12801024, 512, 999};
  for (int code : codes) {
    int width = 0, height = 0;
    resolutionSize(code, &width, &height);
    EXPECT_LE(width, screenWidth) << "-res:" << code;
    EXPECT_LE(height, screenHeight) << "-res:" << code;
  }
}

// ./play's set-up and build (./setup, cmake, make, the compilers) take seconds, minutes on a fresh
// clone: a stop signal then ends them, with everything they started, and ./play with 128 + the
// signal's number, also where the step it waits for would end normally afterwards. The steps are
// stood in for, and the real ./play runs them: a copy of it beside a stand-in ./setup, with a stand-in
// cmake first on PATH. The step that is held starts a process and waits, with it, for a file that the
// test makes only after ./play has ended, or once ./play has had a minute to end.
TEST(PlayScript, AStopDuringSetUpOrBuildEndsItWithAllItStarted) {
  const std::string hold =
      "echo held >\"$folder/held\"\n"
      "(while [ ! -e \"$folder/release\" ]; do sleep 0.05; done) &\n"
      "while [ ! -e \"$folder/release\" ]; do sleep 0.05; done\n"
      "wait\n";
  std::ifstream playFile(std::string(VELMORA_SOURCE_DIR) + "/play");
  std::stringstream play;
  play << playFile.rdbuf();
  const std::string playText = play.str();
  ASSERT_FALSE(playText.empty());

  for (const bool duringBuild : {false, true}) {
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(duringBuild ? "during the build" : "during set-up") + ", signal " +
                   std::to_string(signal));
      const std::string folder = freshScratchFilePath("play");
      mkdir(folder.c_str(), 0755);
      mkdir((folder + "/fake").c_str(), 0755);
      const auto writeScript = [](const std::string& path, const std::string& text) {
        writeBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
        chmod(path.c_str(), 0755);
      };
      writeScript(folder + "/play", playText);
      writeScript(folder + "/setup", "#!/bin/sh\nfolder=" + folder + "\n" + (duringBuild ? "" : hold));
      writeScript(folder + "/fake/cmake", "#!/bin/sh\nfolder=" + folder +
                                               "\ncase \"$*\" in\n"
                                               "  *--target\\ help*) echo '... velmora_data' ;;\n"
                                               "  *--build*) " + (duringBuild ? hold : "") + ";;\n"
                                               "esac\n");
      ProgramLaunch launch;
      launch.path = folder + "/play";
      const std::string mark = uniqueMarkEntry();
      launch.environment = {mark, "PATH=" + folder + "/fake:" + std::getenv("PATH"), "DISPLAY"};
      RunningProgram run(launch);
      const bool held = waitUntil([&] { return access((folder + "/held").c_str(), F_OK) == 0 || !run.running(); },
                                  kTimeoutMs);
      EXPECT_TRUE(held && run.running()) << run.outputSoFar();
      EXPECT_EQ(kill(run.pid(), signal), 0);
      const bool endedHeld = waitUntil([&] { return !run.running(); }, kStopMs);
      const std::vector<pid_t> left = processesCarrying(mark);
      writeBytes(folder + "/release", {});
      const ProgramResult result = run.wait(kTimeoutMs);
      EXPECT_TRUE(endedHeld) << "./play went on after the stop";
      EXPECT_EQ(result.exitCode, 128 + signal) << result.err;
      EXPECT_TRUE(left.empty()) << left.size() << " processes outlived ./play";
    }
  }
}
