// Evaluating the flow charts into the scene parameters.
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "editor/editor_window.h"
#include "editor/flow_chart.h"
#include "engine/fade.h"

namespace {

float firstValue(const std::vector<float>& values) { return values.empty() ? 0.0f : values.front(); }

// A sink without input leaves its parameter as it is.
bool writesItsParameter(const FlowChartBlock* sink) {
  return !sink->inputs.empty() && sink->window && sink->window->value;
}

// The float a block without a function of its own reads (a parameter source's, the demo time's);
// null for the others.
const float* readValue(const FlowChartBlock* block) {
  if (block->maxOutputs == 0 || block->evaluate || !block->window) return nullptr;
  return block->window->value;
}

float blockValue(const FlowChartBlock* block, const std::vector<float>& values) {
  if (block->maxOutputs == 0) return firstValue(values);
  if (block->evaluate) return block->evaluate(values, *block);
  if (const float* read = readValue(block)) return *read;
  return block->constant;
}

// One chart evaluated alone. A block that feeds several consumers (a shared PULSE) gives every one
// of them the value of its first use, so a chart sharing blocks through many levels costs one visit
// per block.
class ChartEvaluation {
 public:
  float value(const FlowChartBlock* block, int depth) {
    if (depth > kMaxChartDepth) return 0.0f;
    const bool isShared = block->outputs.size() > 1;
    if (isShared) {
      auto known = shared_.find(block);
      if (known != shared_.end()) return known->second;
    }
    std::vector<float> values;
    values.reserve(block->inputs.size());
    for (const FlowChartBlock* input : block->inputs) values.push_back(value(input, depth + 1));
    const float result = blockValue(block, values);
    if (isShared) shared_[block] = result;
    return result;
  }

 private:
  std::unordered_map<const FlowChartBlock*, float> shared_;
};

// One frame's charts, evaluated in turn. In a chart that reaches no deeper than kMaxChartDepth
// nothing is cut short, so a block's value does not depend on where the chart reaches it; a shared
// block that, with its upstream, reads nothing that a sink of the frame writes then has one value
// for every such chart of the frame, and is evaluated once (a PULSE shared by every chart: once per
// frame, not once per chart). A deeper chart, which only a cycle or a hostile script makes, is
// evaluated alone.
class FrameEvaluation {
 public:
  explicit FrameEvaluation(const std::vector<FlowChartBlock*>& sinks) {
    for (const FlowChartBlock* sink : sinks) {
      if (writesItsParameter(sink)) written_.insert(sink->window->value);
    }
  }

  float chartValue(const FlowChartBlock* sink) {
    if (survey(sink, 0).height < 0) return ChartEvaluation().value(sink, 0);
    ++chart_;
    return value(sink);
  }

  size_t surveyedBlocks() const { return surveyedBlocks_; }

 private:
  struct Shared {
    int height = -1;       // levels below the block (-1: no survey of its upstream has finished)
    // Reached this many levels below a sink or deeper, a chart reaches deeper than kMaxChartDepth
    // through the block: known from its height, or from the depth at which a survey was cut short.
    int tooDeepFrom = kMaxChartDepth + 1;
    bool steady = false;   // neither it nor its upstream reads what a sink of the frame writes
    bool walking = false;  // the survey is in its upstream
    unsigned chart = 0;    // the chart whose evaluation gave `value` (0: none yet)
    float value = 0;
  };
  struct Survey {
    int height;  // -1: a chart through the block reaches deeper than kMaxChartDepth
    bool steady;
  };

  // The block's upstream, reached `depth` levels below a sink. A shared block whose survey was cut
  // short is surveyed again only where a later chart reaches it less deep than that survey did.
  Survey survey(const FlowChartBlock* block, int depth) {
    ++surveyedBlocks_;
    if (depth > kMaxChartDepth) return {-1, false};
    Shared* shared = nullptr;
    if (block->outputs.size() > 1) {
      shared = &shared_[block];
      if (shared->walking || depth >= shared->tooDeepFrom) return {-1, false};
      if (shared->height >= 0) return {shared->height, shared->steady};
      shared->walking = true;
    }
    Survey result{0, true};
    for (const FlowChartBlock* input : block->inputs) {
      const Survey below = survey(input, depth + 1);
      if (below.height < 0) {
        if (shared) {
          shared->walking = false;
          shared->tooDeepFrom = depth;
        }
        return below;
      }
      result.height = std::max(result.height, below.height + 1);
      result.steady = result.steady && below.steady;
    }
    if (const float* read = readValue(block)) result.steady = result.steady && written_.count(read) == 0;
    if (shared) {
      shared->walking = false;
      shared->height = result.height;
      shared->tooDeepFrom = kMaxChartDepth - result.height + 1;
      shared->steady = result.steady;
    }
    return result;
  }

  float value(const FlowChartBlock* block) {
    Shared* shared = nullptr;
    if (block->outputs.size() > 1) {
      shared = &shared_[block];
      if (shared->chart == chart_ || (shared->steady && shared->chart != 0)) return shared->value;
    }
    std::vector<float> values;
    values.reserve(block->inputs.size());
    for (const FlowChartBlock* input : block->inputs) values.push_back(value(input));
    const float result = blockValue(block, values);
    if (shared) {
      shared->chart = chart_;
      shared->value = result;
    }
    return result;
  }

  std::unordered_set<const float*> written_;
  std::unordered_map<const FlowChartBlock*, Shared> shared_;
  unsigned chart_ = 0;
  size_t surveyedBlocks_ = 0;
};

size_t lastFrameSurveyedBlocks = 0;

}  // namespace

float evaluateBlock(const FlowChartBlock* block) { return ChartEvaluation().value(block, 0); }

void evaluateParameterSinks() {
  FrameEvaluation frame(parameterSinks);
  for (const FlowChartBlock* sink : parameterSinks) {
    if (writesItsParameter(sink)) *sink->window->value = frame.chartValue(sink);
  }
  lastFrameSurveyedBlocks = frame.surveyedBlocks();
}

size_t surveyedBlocksOfLastFrame() { return lastFrameSurveyedBlocks; }

float evalSin(const std::vector<float>& values, const FlowChartBlock&) { return std::sin(firstValue(values)); }

float evalMul(const std::vector<float>& values, const FlowChartBlock&) {
  float product = 1.0f;
  for (float v : values) product *= v;
  return product;
}

float evalSum(const std::vector<float>& values, const FlowChartBlock&) {
  float sum = 0.0f;
  for (float v : values) sum += v;
  return sum;
}

float evalPulse(const std::vector<float>& values, const FlowChartBlock& block) {
  if (block.params.size() < 6) return 0.0f;
  const float x = firstValue(values);
  const float r = block.params[kPulseRaise], u = block.params[kPulseUp], l = block.params[kPulseLower];
  const float s = block.params[kPulseStart], repeats = block.params[kPulseRepeats];
  const float d = block.params[kPulseDelta];
  for (float v : {x, r, u, l, s, repeats, d}) {
    if (!std::isfinite(v)) return 0.0f;
  }
  const float period = r + u + l > d ? r + u + l : d;
  if (d == 0.0f || !(period > 0.0f) || !std::isfinite(period)) return 0.0f;
  // A count that an int cannot hold is out of range.
  if (!(repeats > static_cast<float>(INT_MIN) && repeats < static_cast<float>(INT_MAX))) return 0.0f;
  const float inv = 1.0f / period;
  const float phase = (x - s) * inv;

  Fade envelope;
  envelope.start = 0.0f;
  envelope.outStart = (r + u) * inv;
  envelope.length = r * inv;
  envelope.outLength = l * inv;
  envelope.lengthScale = 1.0f;

  const int n = static_cast<int>(repeats);
  if (n != 0 && (x < s || x > s + static_cast<float>(n) * d)) return 0.0f;
  if (!std::isfinite(phase)) return 0.0f;
  const float result = std::sqrt(envelope.smoothInOut(phase - std::trunc(phase), 1.0f, 1.0f));
  return std::isfinite(result) ? result : 0.0f;
}
