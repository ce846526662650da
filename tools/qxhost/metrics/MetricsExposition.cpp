/*
 * Gathers samples into families, kept in the order of their first use, and renders them as
 * exposition text. Add and Append both go through Family, which finds or makes a family by name,
 * so samples added at different times end up under one HELP and TYPE header. Text walks the
 * families and passes help texts, label values and numbers through the functions below. Metric and
 * label names are written as they are given, so callers must pass valid ones.
 */
#include "tools/qxhost/metrics/MetricsExposition.h"

#include <charconv>
#include <cmath>

namespace qxhost {

MetricFamily& MetricsExposition::Family(const std::string& name, const std::string& help, const std::string& type) {
  for (MetricFamily& family : families_) {
    // The first caller's help and type stand: a later call with the same name gets the existing
    // family, whatever help or type it passes.
    if (family.name == name) return family;
  }
  families_.push_back({name, help, type, {}});
  // The reference points into families_, so it is good only until another family is added, which
  // may move the elements.
  return families_.back();
}

void MetricsExposition::Add(const std::string& name, const std::string& help, double value, MetricLabels labels) {
  Family(name, help).samples.push_back({std::move(labels), value});
}

void MetricsExposition::Append(const MetricsExposition& other) {
  for (const MetricFamily& family : other.families_) {
    std::vector<MetricSample>& samples = Family(family.name, family.help, family.type).samples;
    samples.insert(samples.end(), family.samples.begin(), family.samples.end());
  }
}

std::string MetricsExposition::Text() const {
  std::string text;
  for (const MetricFamily& family : families_) {
    if (family.samples.empty()) continue;
    text += "# HELP " + family.name + " " + EscapeHelp(family.help) + "\n";
    text += "# TYPE " + family.name + " " + family.type + "\n";
    for (const MetricSample& sample : family.samples) {
      text += family.name;
      if (!sample.labels.empty()) {
        text += '{';
        for (std::size_t i = 0; i < sample.labels.size(); ++i) {
          if (i > 0) text += ',';
          text += sample.labels[i].first + "=\"" + EscapeLabelValue(sample.labels[i].second) + '"';
        }
        text += '}';
      }
      text += ' ' + MetricValueText(sample.value) + '\n';
    }
  }
  return text;
}

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned long code = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 only codes past U+10FFFF,
  // so no branch takes them.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  // E0 80 80 decodes to 0, below 0x800, and is overlong; ED A0 80 decodes to 0xD800, a surrogate.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string EscapeLabelValue(const std::string& value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (std::size_t at = 0; at < value.size();) {
    const std::size_t length = Utf8Length(value, at);
    // A reader refuses the whole exposition for one label that is not UTF-8.
    if (length == 0) {
      escaped += "\xEF\xBF\xBD";
      // Skipping a single byte keeps a good character that follows a broken one: C3 41 becomes the
      // replacement character and then A.
      ++at;
      continue;
    }
    if (length > 1) {
      escaped.append(value, at, length);
      at += length;
      continue;
    }
    const char c = value[at++];
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '"') {
      escaped += "\\\"";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string EscapeHelp(const std::string& help) {
  std::string escaped;
  escaped.reserve(help.size());
  for (char c : help) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string MetricValueText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char text[32];
  // A double's shortest form needs at most 24 characters, so the buffer cannot run out. to_chars
  // writes no terminating zero, hence the end taken from result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace qxhost
