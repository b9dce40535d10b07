// Writing the script file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/editor_window.h"
#include "editor/flow_chart.h"
#include "editor/script_file.h"
#include "framework/demo_app.h"
#include "editor/editor_host.h"
#include "framework/scene.h"

namespace {

// False when a block deeper than kMaxChartDepth was left out where the reader takes the blocks in:
// `read` is off in the argument list of a PULSE whose number the reader has met already, as it
// takes a PULSE's inputs at its first use and skips the list of every later use.
bool writeLevel(std::ostream& out, const FlowChartBlock* block, int depth, PulsesWritten& pulses, bool read) {
  if (depth > kMaxChartDepth) return !read;
  const bool sink = block->maxOutputs == 0;
  const bool pulse = !sink && block->typeName == "pulse";
  bool readInputs = read;
  if (!sink) {
    if (pulse) {
      out << "pulse" << "[ " << block->window->index << " ]";
      // The reader notes a PULSE's number wherever it stands, also inside a list it skips.
      readInputs = pulses.numbersMet.insert(block->window->index).second && read;
    } else {
      out << block->typeName;
    }
    out << " ( ";
  }
  bool inputsWhole = true;
  if (!block->inputs.empty()) {
    for (size_t i = 0; i < block->inputs.size(); ++i) {
      if (i > 0) out << ", ";
      inputsWhole = writeLevel(out, block->inputs[i], depth + 1, pulses, readInputs) && inputsWhole;
    }
  } else if (block->typeName == "float") {
    out << block->window->title;
  }
  if (!sink) out << " ) ";
  if (pulse && readInputs) pulses.inputsTaken[block] = inputsWhole;
  return inputsWhole;
}

// Whether the reader gives `block`, a PULSE with inputs, back without all of them: the file has no
// list of it that the reader takes, or that list was cut at the depth limit.
bool readsBackWithoutInputs(const FlowChartBlock* block, const PulsesWritten& pulses) {
  if (block->typeName != "pulse" || block->maxOutputs == 0 || block->inputs.empty()) return false;
  const auto taken = pulses.inputsTaken.find(block);
  return taken == pulses.inputsTaken.end() || !taken->second;
}

// For each block met, the first PULSE in its upstream (itself included) that reads back without
// all its inputs, or null. Every block is walked once, however many charts share it; a cycle made
// behind the editor's checks ends the walk where it closes.
class IncompletePulses {
 public:
  explicit IncompletePulses(const PulsesWritten& pulses) : pulses_(pulses) {}

  const FlowChartBlock* above(const FlowChartBlock* start) {
    if (const auto known = found_.find(start); known != found_.end()) return known->second;
    std::vector<std::pair<const FlowChartBlock*, size_t>> path{{start, 0}};
    found_[start] = nullptr;
    while (!path.empty()) {
      auto& [block, next] = path.back();
      if (next == block->inputs.size()) {
        const FlowChartBlock* found = readsBackWithoutInputs(block, pulses_) ? block : nullptr;
        for (size_t i = 0; i < block->inputs.size() && !found; ++i) found = found_[block->inputs[i]];
        found_[block] = found;
        path.pop_back();
        continue;
      }
      const FlowChartBlock* input = block->inputs[next++];
      // The entry made here is the walk's mark: a block met again is done, or on the path (a cycle).
      if (found_.emplace(input, nullptr).second) path.emplace_back(input, 0);
    }
    return found_[start];
  }

 private:
  const PulsesWritten& pulses_;
  std::unordered_map<const FlowChartBlock*, const FlowChartBlock*> found_;
};

// Writes all of `text` to `fd`; false on any failure.
bool writeAll(int fd, const std::string& text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

bool failed(const std::string& path, const std::string& why) {
  std::cout << "ERROR: script file " << path << " not saved: " << why << "\n" << std::flush;
  return false;
}

}  // namespace

std::string nestedTooDeepText() {
  return "expression nested deeper than " + std::to_string(kMaxChartDepth) + " levels";
}

bool writeExpression(std::ostream& out, const FlowChartBlock* block, PulsesWritten* pulsesWritten) {
  PulsesWritten alone;
  return writeLevel(out, block, 0, pulsesWritten ? *pulsesWritten : alone, true);
}

std::string scriptText(std::vector<std::string>* lostCharts) {
  std::ostringstream out;
  out << "parameter_defaults {\n";
  if (currentApp) {
    for (Scene* scene : currentApp->allScenes()) {
      for (const SceneParameter& p : scene->parameters) {
        const float value = p.target ? *p.target : p.defaultValue;
        out << " " << scene->name << "." << p.name << " = ( " << static_cast<double>(value) << " )" << "\n";
      }
    }
  }
  out << "}\n" << "pulses {\n";
  int index = 0;
  for (const FlowChartBlock* pulse : pulseBlocks) {
    out << " pulse[ " << index++ << " ] = ( ";
    for (size_t i = 0; i < pulse->params.size(); ++i) {
      if (i > 0) out << ", ";
      out << static_cast<double>(pulse->params[i]);
    }
    out << " )\n";
  }
  out << "}\n" << "parameters {\n";
  // PULSE numbers count for the whole file, as the reader's do.
  PulsesWritten pulses;
  // The sinks written, each with whether the reader takes in all of its own expression.
  std::vector<std::pair<const FlowChartBlock*, bool>> written;
  for (const FlowChartBlock* sink : parameterSinks) {
    // A sink without input would leave an empty expression, which would take the next entry's words.
    if (sink->inputs.empty()) continue;
    out << " " << sink->typeName << " = ";
    written.emplace_back(sink, writeExpression(out, sink, &pulses));
    out << " \n";
  }
  out << "}\n";
  if (lostCharts) {
    // Only once the whole file is written is it known which PULSEs the reader takes whole; a chart
    // that uses one it does not loses blocks too, wherever in the file the chart stands.
    IncompletePulses incomplete(pulses);
    for (const auto& [sink, whole] : written) {
      if (!whole) {
        lostCharts->push_back(sink->typeName + ": " + nestedTooDeepText() + "; the deeper part is not written");
      } else if (const FlowChartBlock* pulse = incomplete.above(sink)) {
        lostCharts->push_back(sink->typeName + ": PULSE " + std::to_string(pulse->window->index) +
                              " reads back without all its inputs (its first use is cut at the depth limit"
                              " or in a list the reader skips)");
      }
    }
  }
  return out.str();
}

bool saveScript(const std::string& path) {
  std::vector<std::string> lostCharts;
  const std::string text = scriptText(&lostCharts);
  for (const std::string& line : lostCharts) std::cout << path << ": " << line << "\n" << std::flush;
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(&temporary[0]);
  if (fd < 0) return failed(path, std::string("cannot create a file beside it: ") + std::strerror(errno));
  struct stat old;
  const mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  bool ok = fchmod(fd, mode) == 0 && writeAll(fd, text) && fsync(fd) == 0;
  const int error = errno;
  if (close(fd) != 0 && ok) ok = false;
  if (!ok) {
    unlink(temporary.c_str());
    return failed(path, std::string("writing failed: ") + std::strerror(error));
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int renameError = errno;
    unlink(temporary.c_str());
    return failed(path, std::string("cannot replace it: ") + std::strerror(renameError));
  }
  return true;
}
