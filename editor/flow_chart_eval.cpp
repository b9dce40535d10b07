// Evaluating the flow charts into the scene parameters.
#include <climits>
#include <cmath>
#include <unordered_map>

#include "editor/editor_window.h"
#include "editor/flow_chart.h"
#include "engine/fade.h"

namespace {

float firstValue(const std::vector<float>& values) { return values.empty() ? 0.0f : values.front(); }

// One chart evaluation. A block that feeds several consumers (a shared PULSE) gives the same value
// to each of them within one evaluation, so its value is kept after the first use: a chart that
// shares blocks through many levels then costs one visit per block instead of one per path.
struct Evaluation {
  std::unordered_map<const FlowChartBlock*, float> shared;

  float value(const FlowChartBlock* block, int depth) {
    if (depth > kMaxChartDepth) return 0.0f;
    const bool isShared = block->outputs.size() > 1;
    if (isShared) {
      auto known = shared.find(block);
      if (known != shared.end()) return known->second;
    }
    std::vector<float> values;
    values.reserve(block->inputs.size());
    for (const FlowChartBlock* input : block->inputs) values.push_back(value(input, depth + 1));
    float result;
    if (block->maxOutputs == 0) {
      result = firstValue(values);
    } else if (block->evaluate) {
      result = block->evaluate(values, *block);
    } else if (block->window && block->window->value) {
      result = *block->window->value;
    } else {
      result = block->constant;
    }
    if (isShared) shared[block] = result;
    return result;
  }
};

}  // namespace

float evaluateBlock(const FlowChartBlock* block) {
  Evaluation evaluation;
  return evaluation.value(block, 0);
}

void evaluateParameterSinks() {
  for (const FlowChartBlock* sink : parameterSinks) {
    // A sink without input leaves its parameter as it is.
    if (sink->inputs.empty() || !sink->window || !sink->window->value) continue;
    *sink->window->value = evaluateBlock(sink);
  }
}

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
