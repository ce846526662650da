// qxhost watch [ITEM] [--interval S] [--count N]: re-reads the item's sensors.
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>
#include <limits>
#include <string>

#include "includes/hostkit/propbag/SystemAPIPropertyBagAccessor.h"
#include "qx/util/Utf8.h"
#include "tools/qxhost/commands/Command.h"
#include "tools/qxhost/commands/WholeNumberOption.h"
#include "tools/qxhost/output/HostFailure.h"
#include "tools/qxhost/properties/PropertyReader.h"
#include "tools/qxhost/session/ItemChoice.h"

namespace qxhost {

using System = hostkit::SystemAPIPropertyBagAccessor;

namespace {

// The type a signal handler may portably write while the main flow reads it. Nothing here sets it
// back to 0, so once a stop is requested it holds for the rest of the process.
volatile sig_atomic_t gStopRequested = 0;

// Does nothing but set the flag, because very few operations are allowed inside a signal handler.
// Pause and the loop in Run act on it.
void RequestStop(int) { gStopRequested = 1; }

// Ctrl-C or SIGTERM ends the watch between samples, so the plug-in is shut down
// in order. No SA_RESTART: the signal cuts the pause short.
class StopOnSignal {
 public:
  StopOnSignal() {
    // The empty braces zero sa_flags, and that is what leaves SA_RESTART off.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~StopOnSignal() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  // A copy would restore the old handlers when it is destroyed, while the watch may still be
  // running.
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

void Pause(double seconds) {
  // Splits the seconds for nanosleep: 2.5 becomes 2 s and 500000000 ns. The fmod keeps the second
  // part below one full second, as nanosleep requires.
  timespec left{static_cast<time_t>(seconds), static_cast<long>(std::fmod(seconds, 1.0) * 1e9)};
  // nanosleep writes the unslept time back into left, so after an unrelated signal the pause
  // continues with the remainder instead of starting over. A requested stop or any other error
  // ends it.
  while (!gStopRequested && nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  // The formatted time takes 20 characters and a terminator, which fits for four-digit years.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// The refusal text in SecondsInRange spells this limit out, so the two must change together.
constexpr double kLongestInterval = 86400.0;

// CLI11's own range check names neither the unit nor what was wrong with the text.
CLI::Validator SecondsInRange() {
  // CLI11 takes an empty return as acceptance and any other text as the error message.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::size_t used = 0;
        double seconds = -1.0;
        try {
          seconds = std::stod(text, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        // Requires the whole text to be used: for "2s", stod stops after one of two characters.
        // "nan" parses but fails both range comparisons, and text that made stod throw arrives
        // with used at 0.
        if (used == text.size() && used > 0 && seconds >= 0.0 && seconds <= kLongestInterval) return "";
        return "\"" + text + "\" is not a number of seconds from 0 to 86400 (such as 2 or 0.5)";
      },
      "SECONDS");
}

class WatchCommand final : public Command {
 public:
  const char* Name() const override { return "watch"; }
  const char* Description() const override {
    return "re-reads the item's sensors every --interval seconds (with --json: one JSON line per sample)";
  }

  void Configure(CLI::App& command) override {
    command.add_option("ITEM", item_, "item name (default: the only item)");
    // CLI11 writes straight into the members during parsing, so this object must outlive the
    // parse. capture_default_str shows the member's initial value in the help.
    command.add_option("--interval", interval_, "seconds between samples")
        ->capture_default_str()
        ->check(SecondsInRange());
    command.add_option("--count", count_, "number of samples; 0 watches until interrupted")
        ->capture_default_str()
        ->check(WholeNumberUpTo(std::numeric_limits<std::uint32_t>::max()));
  }

  qxtools::ExitCode Run(PluginSession& session, const Output& output) override {
    const std::string item = ChooseItem(session.Expert(), item_);
    output.Know("item", item);
    const std::wstring wideItem = qx::util::ToWide(item);
    // Installed after the item is chosen and kept until Run returns; before this line Ctrl-C still
    // acts as it did.
    StopOnSignal stop;
    for (std::uint32_t sample = 1; !gStopRequested && (count_ == 0 || sample <= count_); ++sample) {
      // Pauses only between samples: a count of 3 gives three samples and two pauses, with none
      // before the first or after the last.
      if (sample > 1) Pause(interval_);
      // The loop condition was tested before the pause, so without this second test a stop during
      // the pause would still produce one more sample.
      if (gStopRequested) break;
      ComPtr<ItqSysPropertyBag4> bag;
      Check(session.Expert()->GetItemProperties(wideItem.c_str(), bag.put()), "GetItemProperties");
      // Report dereferences the bag, so a successful call that delivers none must end here.
      if (!bag) throw HostFailure(E_POINTER, qxtools::ExitCode::kRefused, "GetItemProperties gave no bag");
      Report(output, item, sample, bag.get());
    }
    // An interrupted watch and one that reached its count both end as success.
    return qxtools::ExitCode::kOk;
  }

 private:
  static void Report(const Output& output, const std::string& item, std::uint32_t sample, ItqSysPropertyBag4* bag) {
    std::int32_t count = 0;
    const ULONG countTag = System::kSensorCount.base;
    // A bag without the count leaves it at 0, which is reported as "no sensors" and not as an
    // error.
    if (bag->Exists(countTag) == S_OK) Check(bag->GetInt(countTag, &count), "GetInt(sensor count)");
    nlohmann::json sensors = nlohmann::json::array();
    const std::string time = UtcNow();
    std::string text = time + "  " + item;
    // The count may exceed what a list can hold; never read past the last index.
    for (std::int32_t i = 0; i < count && i <= 4094; ++i) {
      const auto index = static_cast<std::uint32_t>(i);
      // The index is added to each base tag, so the sensor at index 2 has its name, reading and
      // state at the three bases plus 2.
      const Property name = ReadProperty(bag, System::kSensorName.base + index);
      const Property reading = ReadProperty(bag, System::kSensorReading.base + index);
      const Property state = ReadProperty(bag, System::kSensorState.base + index);
      sensors.push_back({{"index", index}, {"name", name.value}, {"reading", reading.value}, {"state", state.value}});
      // Asking a JSON value that is not a string for one would throw, so such a name falls back to
      // the reader's text.
      text += "  " + (name.value.is_string() ? name.value.get<std::string>() : name.text) + " " + reading.text +
              " (state " + state.text + ")";
    }
    if (count <= 0) text += "  no sensors";
    nlohmann::json body = Output::Envelope("watch");
    body["item"] = item;
    body["sample"] = sample;
    body["time"] = time;
    body["sensors"] = std::move(sensors);
    output.StreamedResult(body, text + "\n");
  }

  std::string item_;
  double interval_ = 2.0;
  std::uint32_t count_ = 0;
};

}  // namespace

std::unique_ptr<Command> MakeWatchCommand() { return std::make_unique<WatchCommand>(); }

}  // namespace qxhost
