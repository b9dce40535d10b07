// Writing the script file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <unordered_set>

#include "editor/editor_window.h"
#include "editor/flow_chart.h"
#include "editor/script_file.h"
#include "framework/demo_app.h"
#include "editor/editor_host.h"
#include "framework/scene.h"

namespace {

// False when a block deeper than kMaxChartDepth was left out where the reader takes the blocks in:
// `read` is off in the argument list of a PULSE whose number is in `pulsesWritten` already, as the
// reader takes a PULSE's inputs at its first use and skips the list of every later use.
bool writeLevel(std::ostream& out, const FlowChartBlock* block, int depth, std::unordered_set<int>& pulsesWritten,
                bool read) {
  if (depth > kMaxChartDepth) return !read;
  bool whole = true;
  const bool sink = block->maxOutputs == 0;
  bool readInputs = read;
  if (!sink) {
    if (block->typeName == "pulse") {
      out << "pulse" << "[ " << block->window->index << " ]";
      // The reader notes a PULSE's number wherever it stands, also inside a list it skips.
      readInputs = pulsesWritten.insert(block->window->index).second && read;
    } else {
      out << block->typeName;
    }
    out << " ( ";
  }
  if (!block->inputs.empty()) {
    for (size_t i = 0; i < block->inputs.size(); ++i) {
      if (i > 0) out << ", ";
      whole = writeLevel(out, block->inputs[i], depth + 1, pulsesWritten, readInputs) && whole;
    }
  } else if (block->typeName == "float") {
    out << block->window->title;
  }
  if (!sink) out << " ) ";
  return whole;
}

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

bool writeExpression(std::ostream& out, const FlowChartBlock* block, std::unordered_set<int>* pulsesWritten) {
  std::unordered_set<int> alone;
  return writeLevel(out, block, 0, pulsesWritten ? *pulsesWritten : alone, true);
}

std::string scriptText(std::vector<std::string>* cutSinks) {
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
  std::unordered_set<int> pulsesWritten;
  for (const FlowChartBlock* sink : parameterSinks) {
    // A sink without input would leave an empty expression, which would take the next entry's words.
    if (sink->inputs.empty()) continue;
    out << " " << sink->typeName << " = ";
    if (!writeExpression(out, sink, &pulsesWritten) && cutSinks) cutSinks->push_back(sink->typeName);
    out << " \n";
  }
  out << "}\n";
  return out.str();
}

bool saveScript(const std::string& path) {
  std::vector<std::string> cutSinks;
  const std::string text = scriptText(&cutSinks);
  for (const std::string& sinkId : cutSinks) {
    std::cout << path << ": " << sinkId << ": " << nestedTooDeepText() << "; the deeper part is not written\n"
              << std::flush;
  }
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
