// Reading the script file word by word.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <iostream>
#include <unordered_set>

#include "editor/editor_window.h"
#include "editor/editor_window_set.h"
#include "editor/flow_chart.h"
#include "editor/script_file.h"
#include "editor/script_words.h"
#include "framework/demo_app.h"
#include "editor/editor_host.h"
#include "framework/scene.h"

namespace {

bool contains(const std::string& word, const char* part) { return word.find(part) != std::string::npos; }
bool startsWith(const std::string& word, const char* prefix) { return word.rfind(prefix, 0) == 0; }

// A number as a PULSE number: truncated toward zero, or false when an int cannot hold it.
bool pulseNumberOf(float value, int& number) {
  if (!(value > static_cast<float>(INT_MIN) && value < static_cast<float>(INT_MAX))) return false;
  number = static_cast<int>(value);
  return true;
}

// At most this many refusal lines per file; one more line then says how many further were refused.
constexpr size_t kMaxRefusalLines = 100;
// A word echoed in a refusal shows at most this many characters.
constexpr size_t kMaxShownWordLength = 60;

// A word as a refusal shows it: bytes outside printable ASCII (and the backslash) as \xHH, cut
// after kMaxShownWordLength characters with "..." and the word's full length.
std::string shown(const std::string& word) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < word.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    const bool printable = c >= 0x20 && c < 0x7f && c != '\\';
    const size_t width = printable ? 1 : 4;
    if (text.size() + width > kMaxShownWordLength) {
      text += "... (" + std::to_string(word.size()) + " bytes)";
      break;
    }
    if (printable) {
      text.push_back(static_cast<char>(c));
    } else {
      text += "\\x";
      text.push_back(kHex[c >> 4]);
      text.push_back(kHex[c & 15]);
    }
  }
  return text;
}

SceneParameter* findSceneParameter(const std::string& id) {
  if (!currentApp) return nullptr;
  const size_t dot = id.find('.');
  if (dot == std::string::npos) return nullptr;
  Scene* scene = currentApp->findScene(id.substr(0, dot));
  return scene ? scene->findParameter(id.substr(dot + 1)) : nullptr;
}

class ScriptReader {
 public:
  ScriptReader(std::istream& in, const std::string& path, ScriptLoadResult& result)
      : words_(in), path_(path), result_(result) {}

  void readSections();
  // After reading: the line on further refusals, the line on a section heading that the file ended
  // without, and the line on a read error, when there are any.
  void finish();

 private:
  enum class State {
    kBefore, kDefaultsName, kDefaultsOpen, kDefaultsValue,
    kPulsesIdle, kPulsesIndex, kPulsesOpen, kPulsesValues, kCharts, kDone
  };

  // One argument list being read. A chart's expression is read with a stack of them, so that a
  // chart as deep as kMaxChartDepth costs no call depth.
  struct OpenList {
    FlowChartBlock* owner = nullptr;  // the block its arguments are linked into; null: none
    bool skip = false;                // nothing is made or linked in it
    bool ownSkip = false;             // the next argument's list is read without making anything
    std::string pendingName;          // the block name that the next "(" opens
    int pendingPulse = 0;
    bool pendingPulseValid = true;
    bool pulseMode = false;           // after "[": a number is a PULSE number
    bool openedWithBracket = false;   // the "(" word that opened it also held "]"
    bool marksOpenPulse = false;      // its owner is a PULSE whose inputs are read here
  };

  void report(const std::string& text) {
    std::cout << text << "\n" << std::flush;
    result_.refusals.push_back(text);
  }
  void refuse(int line, const std::string& what) {
    if (refusalCount_++ < kMaxRefusalLines) report(path_ + ":" + std::to_string(line) + ": " + what);
  }

  // The next word of the file: every word the reader uses is taken here.
  bool nextWord(std::string& word, int& line, bool& reachedEnd) { return words_.next(word, line, reachedEnd); }

  // The heading of the section after those of `state`, the state it opens, and what becomes of the
  // words after the heading before it when it is missing; null in the charts.
  struct NextHeading {
    const char* heading;
    State opens;
    const char* missingConsequence;
  };
  static const NextHeading* nextHeading(State state);

  // Whether `word` is the heading of the section after the current one; `opened` is that section.
  // Each heading counts only there: words before the defaults heading are not read, "pulses" opens
  // the PULSE settings only from the defaults, "parameters" the charts only from the PULSE settings.
  bool opensSection(const std::string& word, State& opened) const {
    const NextHeading* next = nextHeading(state_);
    if (!next || !contains(word, next->heading)) return false;
    opened = next->opens;
    return true;
  }

  void numberWord(float value, int line);
  void otherWord(const std::string& word, const std::string& previous, int line);
  void endPulseEntry();
  void readChart(const std::string& sinkId, int line);
  // Reads the expression after a sink's "=" into `sink` (null: read without making anything).
  void readExpression(FlowChartBlock* sink);
  // One word of an expression, for the innermost open list.
  void expressionWord(const std::string& word, int line);
  void openList(const std::string& word, int line);
  void closeList();
  // Makes or finds the block named `name` for linking into the innermost open list's owner, or
  // refuses it; null when nothing may be linked.
  FlowChartBlock* blockFor(const std::string& name, int pulseNumber, bool pulseNumberValid, int line);
  FlowChartBlock* pulseNumbered(int number) const;

  ScriptWords words_;
  std::string path_;
  ScriptLoadResult& result_;
  State state_ = State::kBefore;
  // The section the file ends in, once readSections is done.
  State endSection_ = State::kBefore;
  SceneParameter* parameter_ = nullptr;
  std::vector<float> pulseValues_;
  int pulseCount_ = 0;
  int pulseEntryLine_ = 0;
  // The line of the last word the section reader took from the file (0: the file held no word).
  int lastLine_ = 0;
  // No word is left: the file has ended, reading failed or a stop was requested (ScriptWords::next).
  bool noWordsLeft_ = false;
  size_t refusalCount_ = 0;
  // The PULSE numbers of loadedPulseIndices, for looking them up.
  std::unordered_set<int> loadedPulses_;
  // The argument lists open in the chart being read, innermost last.
  std::vector<OpenList> lists_;
  // Argument lists open beyond kMaxChartDepth, which are skipped whole.
  long tooDeepLists_ = 0;
  bool tooDeepOpenedWithBracket_ = false;
  // The PULSE blocks whose argument list has been opened during this load: a PULSE's inputs are
  // read in its first list only, and any later list of it (a later use, or the same use's list
  // opened again by a second "(") is skipped.
  std::unordered_set<const FlowChartBlock*> pulsesWithInputs_;
  // The PULSE blocks whose inputs are being read (owners of open lists that link). Linking a block
  // into an open list can close a cycle only when the block is one of these: a new block has no
  // inputs yet, and the owners of the open lists feed nothing but one another down to the sink,
  // since each is new or a PULSE in its first list, whose other uses come later (inside its own
  // list they are refused).
  std::unordered_set<const FlowChartBlock*> openPulses_;
};

void ScriptReader::readSections() {
  std::string word, previous;
  int line = 0;
  bool reachedEnd = false;
  bool lastWordUnprocessed = false;
  while (state_ != State::kDone && !noWordsLeft_) {
    previous.swap(word);
    if (!nextWord(word, line, reachedEnd)) break;
    lastLine_ = line;
    if (reachedEnd) {
      lastWordUnprocessed = true;
      break;
    }
    float value;
    if (parseNumberWord(word, value)) {
      numberWord(value, line);
    } else {
      otherWord(word, previous, line);
    }
  }
  if (state_ == State::kPulsesValues) endPulseEntry();
  // A heading that is the unprocessed last word is in the file all the same, and nothing after it
  // can be lost: the file ends in the section it opens, as it would with a line end after it.
  endSection_ = state_;
  State opened;
  float value;
  if (lastWordUnprocessed && !parseNumberWord(word, value) && opensSection(word, opened)) endSection_ = opened;
}

void ScriptReader::finish() {
  if (refusalCount_ > kMaxRefusalLines) {
    report(path_ + ": " + std::to_string(refusalCount_ - kMaxRefusalLines) + " further refusals not listed");
  }
  // The section order is the format: a misspelt heading leaves the rest of the file to the section
  // before it, where its entries are refused or ignored. One line names the heading to look for.
  const NextHeading* missing = nextHeading(endSection_);
  if (missing && lastLine_ > 0 && words_.reachedFileEnd()) {
    report(path_ + ":" + std::to_string(lastLine_) + ": the file ends without the section heading " +
           missing->heading + "; " + missing->missingConsequence);
  }
  if (words_.readFailed()) {
    result_.readError = "ERROR: script file " + path_ + " not read past line " + std::to_string(words_.line()) +
                        ": " + words_.failure() + "; what was read before it is used";
    std::cout << result_.readError << "\n" << std::flush;
  }
}

const ScriptReader::NextHeading* ScriptReader::nextHeading(State state) {
  static const NextHeading kDefaults = {"parameter_defaults", State::kDefaultsName, "nothing in it is used"};
  static const NextHeading kPulses = {"pulses", State::kPulsesIdle,
                                      "all after parameter_defaults is read as parameter defaults"};
  static const NextHeading kCharts = {"parameters", State::kCharts, "all after pulses is read as PULSE settings"};
  switch (state) {
    case State::kBefore:
      return &kDefaults;
    case State::kDefaultsName:
    case State::kDefaultsOpen:
    case State::kDefaultsValue:
      return &kPulses;
    case State::kPulsesIdle:
    case State::kPulsesIndex:
    case State::kPulsesOpen:
    case State::kPulsesValues:
      return &kCharts;
    case State::kCharts:
    case State::kDone:
      return nullptr;
  }
  return nullptr;
}

void ScriptReader::numberWord(float value, int line) {
  switch (state_) {
    case State::kDefaultsValue:
      if (parameter_) {
        if (parameter_->target) *parameter_->target = value;
        parameter_->defaultValue = value;
      }
      break;
    case State::kPulsesIndex:
      pulseValues_.clear();
      pulseEntryLine_ = line;
      state_ = State::kPulsesOpen;
      break;
    case State::kPulsesValues:
      pulseValues_.push_back(value);
      if (++pulseCount_ == 6) {
        pulseLoadValues = &pulseValues_;
        if (createPulseBlock() != 0) refuse(line, "no PULSE template; the PULSE entry makes no block");
        pulseLoadValues = nullptr;
      }
      break;
    default:
      break;
  }
}

void ScriptReader::endPulseEntry() {
  if (pulseCount_ < 6) {
    refuse(pulseEntryLine_, "PULSE entry with " + std::to_string(pulseCount_) +
                                " of its six numbers makes no block; later PULSE numbers move up by one");
  } else if (pulseCount_ > 6) {
    refuse(pulseEntryLine_, "PULSE entry with more than six numbers: the numbers after the sixth are ignored");
  }
}

void ScriptReader::otherWord(const std::string& word, const std::string& previous, int line) {
  State opened;
  if (opensSection(word, opened)) {
    if (state_ == State::kPulsesValues) endPulseEntry();
    parameter_ = nullptr;
    state_ = opened;
    return;
  }
  switch (state_) {
    case State::kDefaultsName:
      if (contains(word, "{") || contains(word, "}")) return;
      parameter_ = findSceneParameter(word);
      if (!parameter_) refuse(line, "no parameter " + shown(word) + "; its default is ignored");
      state_ = State::kDefaultsOpen;
      return;
    case State::kDefaultsOpen:
      if (contains(word, "(")) state_ = State::kDefaultsValue;
      return;
    case State::kDefaultsValue:
      if (contains(word, ")")) state_ = State::kDefaultsName;
      return;
    case State::kPulsesIdle:
      if (contains(word, "pulse[")) state_ = State::kPulsesIndex;
      return;
    case State::kPulsesOpen:
      if (contains(word, "(")) {
        pulseCount_ = 0;
        state_ = State::kPulsesValues;
      }
      return;
    case State::kPulsesValues:
      // A lone "," is no value: the six numbers must all be in the file.
      if (contains(word, ")")) {
        endPulseEntry();
        state_ = State::kPulsesIdle;
      }
      return;
    case State::kCharts:
      if (contains(word, "=")) {
        readChart(previous, line);
        if (contains(word, "}")) state_ = State::kDone;
      } else if (contains(word, "}")) {
        state_ = State::kDone;
      }
      return;
    default:
      return;
  }
}

void ScriptReader::readChart(const std::string& sinkId, int line) {
  // A sink is made from whatever template window the id names ("in." and "out." ids alike: both
  // reach the parameter).
  wantedTemplateId = sinkId;
  if (createParameterSink() == 0) {
    readExpression(parameterSinks.back());
    return;
  }
  refuse(line, "no parameter sink " + shown(sinkId) + "; its chart is skipped");
  readExpression(nullptr);
}

void ScriptReader::readExpression(FlowChartBlock* sink) {
  lists_.clear();
  openPulses_.clear();
  tooDeepLists_ = 0;
  OpenList top;
  top.owner = sink;
  top.skip = top.ownSkip = !sink;
  lists_.push_back(top);
  std::string word;
  int line = 0;
  bool reachedEnd = false;
  // Unlike the section reader's, the expression's last word is used even when the file ends in it.
  while (!lists_.empty() && !noWordsLeft_) {
    if (!nextWord(word, line, reachedEnd)) {
      noWordsLeft_ = true;
      break;
    }
    if (reachedEnd) noWordsLeft_ = true;
    expressionWord(word, line);
  }
  lists_.clear();
  openPulses_.clear();
}

void ScriptReader::expressionWord(const std::string& word, int line) {
  float value;
  const bool number = parseNumberWord(word, value);
  if (tooDeepLists_ > 0) {
    if (number) return;
    if (contains(word, "(")) {
      ++tooDeepLists_;
    } else if ((contains(word, ")") || contains(word, "}")) && --tooDeepLists_ == 0) {
      OpenList& list = lists_.back();
      list.ownSkip = list.skip;
      if (tooDeepOpenedWithBracket_ && list.pulseMode) list.pendingName = "pulse";
    }
    return;
  }
  OpenList& list = lists_.back();
  if (number) {
    if (list.pulseMode) {
      list.pendingPulseValid = pulseNumberOf(value, list.pendingPulse);
      if (list.pendingPulseValid) {
        if (loadedPulses_.count(list.pendingPulse) != 0) {
          list.ownSkip = true;
        } else {
          loadedPulses_.insert(list.pendingPulse);
          loadedPulseIndices.push_back(list.pendingPulse);
        }
      }
    } else if (list.owner && list.owner->typeName == "float") {
      list.owner->constant = value;
      list.owner->window->title = floatText(value);
    }
  } else if (contains(word, "(")) {
    openList(word, line);
  } else if (contains(word, ",")) {
    if (contains(word, "]") && list.pulseMode) list.pendingName = "pulse";
  } else if (contains(word, ")") || contains(word, "}")) {
    closeList();
  } else if (contains(word, "]")) {
    if (list.pulseMode) list.pendingName = "pulse";
  } else if (contains(word, "[")) {
    list.pulseMode = true;
  } else {
    list.pulseMode = false;
    list.pendingName = word;
  }
}

void ScriptReader::openList(const std::string& word, int line) {
  // The list's own depth: the sink's input is at depth 1.
  const size_t depth = lists_.size();
  if (depth > static_cast<size_t>(kMaxChartDepth)) {
    refuse(line, nestedTooDeepText() + "; the deeper part is skipped");
    tooDeepLists_ = 1;
    tooDeepOpenedWithBracket_ = contains(word, "]");
    return;
  }
  const OpenList& parent = lists_.back();
  FlowChartBlock* block = nullptr;
  if (!parent.skip && parent.owner) {
    block = blockFor(parent.pendingName, parent.pendingPulse, parent.pendingPulseValid, line);
  }
  if (block) linkBlocks(block, parent.owner);
  OpenList list;
  list.owner = block;
  // The argument list of a block that was not linked is read without making anything.
  list.skip = list.ownSkip = parent.ownSkip || !block;
  list.openedWithBracket = contains(word, "]");
  if (block && block->typeName == "pulse") {
    if (!pulsesWithInputs_.insert(block).second) list.skip = list.ownSkip = true;
    if (!list.skip) list.marksOpenPulse = openPulses_.insert(block).second;
  }
  lists_.push_back(std::move(list));
}

void ScriptReader::closeList() {
  const OpenList closed = std::move(lists_.back());
  lists_.pop_back();
  if (closed.marksOpenPulse) openPulses_.erase(closed.owner);
  if (lists_.empty()) return;  // the sink's expression ended without a block
  OpenList& parent = lists_.back();
  parent.ownSkip = parent.skip;
  // The sink takes one block: its expression ends with that block's argument list.
  if (lists_.size() == 1) {
    lists_.clear();
    return;
  }
  if (closed.openedWithBracket && parent.pulseMode) parent.pendingName = "pulse";
}

FlowChartBlock* ScriptReader::pulseNumbered(int number) const {
  // PULSE numbers are list positions while a script is read; the search covers any other case.
  if (number >= 0 && static_cast<size_t>(number) < pulseBlocks.size() &&
      pulseBlocks[static_cast<size_t>(number)]->window->index == number) {
    return pulseBlocks[static_cast<size_t>(number)];
  }
  for (FlowChartBlock* b : pulseBlocks) {
    if (b->window->index == number) return b;
  }
  return nullptr;
}

FlowChartBlock* ScriptReader::blockFor(const std::string& name, int pulseNumber, bool pulseNumberValid, int line) {
  // Every block of an argument list becomes an input of the list's owner, however many inputs the
  // owner uses; only a link that would close a cycle is refused.
  if (name == "pulse") {
    FlowChartBlock* pulse = pulseNumberValid ? pulseNumbered(pulseNumber) : nullptr;
    if (!pulse) {
      refuse(line, pulseNumberValid ? "no PULSE number " + std::to_string(pulseNumber) + "; nothing is linked"
                                    : "PULSE number out of range; nothing is linked");
      return nullptr;
    }
    if (openPulses_.count(pulse) != 0) {
      refuse(line, "PULSE number " + std::to_string(pulseNumber) + " would feed itself; the link is refused");
      return nullptr;
    }
    return pulse;
  }
  struct Kind {
    const char* name;
    int (*create)();
    std::vector<FlowChartBlock*>* list;
  };
  static const Kind kKinds[] = {{"demotime", createDemoTimeBlock, &demoTimeBlocks},
                                {"sin", createSinBlock, &sinBlocks},
                                {"mul", createMulBlock, &mulBlocks},
                                {"sum", createSumBlock, &sumBlocks},
                                {"float", createFloatBlock, &floatBlocks}};
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds) {
    if (name == k.name) kind = &k;
  }
  const bool source = !kind && startsWith(name, "out.");
  if (!kind && !source) {
    refuse(line, name.empty() ? "an argument list without a block name is skipped"
                              : "unknown block " + shown(name) + "; it is skipped");
    return nullptr;
  }
  wantedTemplateId = name;
  if (source) {
    if (createParameterSource() != 0) {
      refuse(line, "no parameter source " + shown(name) + "; it is skipped");
      return nullptr;
    }
    return parameterSources.back();
  }
  const std::vector<float> zero{0.0f};
  if (kind->list == &floatBlocks) pulseLoadValues = &zero;
  const int made = kind->create();
  pulseLoadValues = nullptr;
  if (made != 0) {
    refuse(line, "no template for " + name + "; it is skipped");
    return nullptr;
  }
  return kind->list->back();
}

}  // namespace

ScriptLoadResult loadScript(const std::string& path) {
  ScriptLoadResult result;
  std::ifstream in;
  // Only a regular file is read: a named pipe or a device in its place would block the start-up.
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) in.open(path, std::ios::binary);
  result.opened = in.is_open();

  loadedPulseIndices.clear();
  wantedTemplateId = "pulse";
  deleteAllBlocks();
  pulseLoadValues = nullptr;

  if (result.opened) {
    BlockCreationBatch batch;
    ScriptReader reader(in, path, result);
    reader.readSections();
    reader.finish();
  }
  applyChartFilters();
  return result;
}
