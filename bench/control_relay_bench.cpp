// A relay flip on the Control screen, timed from the owner's release of the switch to the
// compose sheet open with the command, beside the least the same job needs: one atomic rewrite of a
// settings.json of the same size (temp file, fsync, rename, fsync of the directory). The flip
// should take at most 1.2x the bare rewrite.
//
// Flushes to disk vary a lot from one moment to the next, so the figure to read is the `ratio`
// counter of the *AgainstBareRewrite benchmarks, which run the job and the bare rewrite turn about
// in one loop. The store's own write of the key is measured the same way, to tell the screen's
// share of the flip from the store's.

#include "bench/bench_directory.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "app/startup.h"
#include "base/console.h"
#include "engines/headless/stack.h"
#include "runtime/runtime.h"
#include "state/myapp.h"
#include "store/settings_store.h"
#include "toolkit/switch.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace veyrol;


// The app on the Control screen, with the numbers set as after some use.
class ControlOnScreen {
 public:
  ControlOnScreen() {
    store::SettingsStore seed{store::KeyValueFileStore(dir_.path())};
    seed.writeValue("iotSimNo", "+4915112345678");
    seed.writeValue("parkingUpdateNo", "+4917612344321");
    seed.writeValue("locationSosNo", "+4915187654321");
    headless::HeadlessConfig config;
    config.documentsDirectory = dir_.path();
    config.assetDirectory = dir_.path();
    config.clockAtLaunch = {10, 0, 0};
    stack_ = std::make_unique<headless::Stack>(config);
    app_ = std::make_unique<App>(stack_->runtime);
    app_->start();
    stack_->advance(1750);
    appState().showScreen2();
    stack_->advance(300);
    auto* sw = dynamic_cast<display::Switch*>(stack_->driver.find("#onOffSwitchR2"));
    if (!sw) throw std::runtime_error("no R2 switch on the Control screen");
    x_ = sw->contentX();
    y_ = sw->contentY();
  }
  ~ControlOnScreen() {
    app_.reset();
    stack_.reset();
  }

  // One tap on the switch; answers the time from the release to the sheet open (the release's
  // handler stores the state and opens the sheet before it returns).
  Clock::duration flip() {
    stack_->runtime.touch(display::TouchEvent::Phase::Began, x_, y_);
    const Clock::time_point released = Clock::now();
    stack_->runtime.touch(display::TouchEvent::Phase::Ended, x_, y_);
    const Clock::time_point shown = Clock::now();
    const platform::AlertContent* sheet = stack_->runtime.alerts().top();
    if (!sheet || !sheet->sheet) throw std::runtime_error("the flip opened no compose sheet");
    return shown - released;
  }
  // Time passes between two flips by hand: the sheet is cancelled, the knob's animation ends.
  void pause() {
    stack_->engine.alerts().press("Cancel");
    stack_->advance(250);
  }
  std::filesystem::path settingsPath() const { return dir_.path() / "settings.json"; }

 private:
  BenchDirectory dir_;
  std::unique_ptr<headless::Stack> stack_;
  std::unique_ptr<App> app_;
  double x_ = 0, y_ = 0;
};

void BM_RelayFlipReleaseToHandOver(benchmark::State& state) {
  ControlOnScreen screen;
  for (auto _ : state) {
    state.SetIterationTime(std::chrono::duration<double>(screen.flip()).count());
    screen.pause();
  }
  state.counters["fileBytes"] = static_cast<double>(std::filesystem::file_size(screen.settingsPath()));
}
BENCHMARK(BM_RelayFlipReleaseToHandOver)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What settings.json holds once a relay has been flipped.
std::string settingsAfterAFlip() {
  ControlOnScreen screen;
  screen.flip();
  std::ifstream in(screen.settingsPath(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool fsyncPath(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The least a lasting write of settings.json needs: a new file beside it, flushed, renamed over
// it, and the directory flushed.
class BareRewrite {
 public:
  explicit BareRewrite(std::string bytes) : bytes_(std::move(bytes)) {}
  // Answers the time taken, or a negative time when the disk refused.
  double operator()() {
    const Clock::time_point start = Clock::now();
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    const bool written = ::write(fd, bytes_.data(), bytes_.size()) == static_cast<ssize_t>(bytes_.size()) &&
                         ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temp_.c_str(), target_.c_str()) != 0 ||
        !fsyncPath(dir_.path(), O_RDONLY | O_DIRECTORY))
      return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
  BenchDirectory dir_;
  std::filesystem::path target_ = dir_.path() / "settings.json";
  std::filesystem::path temp_ = dir_.path() / ".settings.json.tmp";
};

void BM_BareAtomicRewrite(benchmark::State& state) {
  BareRewrite rewrite(settingsAfterAFlip());
  for (auto _ : state) {
    const double t = rewrite();
    if (t < 0) {
      state.SkipWithError("the disk refused the rewrite");
      break;
    }
    state.SetIterationTime(t);
  }
  state.counters["fileBytes"] = static_cast<double>(rewrite.size());
}
BENCHMARK(BM_BareAtomicRewrite)->UseManualTime()->Unit(benchmark::kMicrosecond);

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The job and the bare rewrite in one loop, taking turns which goes first, so that both meet the
// same disk: a flush that is slow for one is slow for the other. The job's time is the
// benchmark's; the counters give the medians of both and their ratio, which the goal is about.
template <typename Job, typename Between>
void againstBareRewrite(benchmark::State& state, BareRewrite& rewrite, Job job, Between between) {
  std::vector<double> jobs, bares;
  bool jobFirst = true;
  for (auto _ : state) {
    double t = 0, bare = 0;
    if (jobFirst) {
      t = job();
      bare = rewrite();
    } else {
      bare = rewrite();
      t = job();
    }
    jobFirst = !jobFirst;
    if (bare < 0) {
      state.SkipWithError("the disk refused the rewrite");
      break;
    }
    state.SetIterationTime(t);
    jobs.push_back(t);
    bares.push_back(bare);
    between();
  }
  const double jobMedian = median(jobs), bareMedian = median(bares);
  state.counters["median_us"] = jobMedian * 1e6;
  state.counters["bare_median_us"] = bareMedian * 1e6;
  state.counters["ratio"] = bareMedian > 0 ? jobMedian / bareMedian : 0;
}

// Each app run sends its console lines to its own engine; the sizing run must be over before the
// measured one starts.
void BM_RelayFlipAgainstBareRewrite(benchmark::State& state) {
  BareRewrite rewrite(settingsAfterAFlip());
  ControlOnScreen screen;
  againstBareRewrite(
      state, rewrite, [&] { return std::chrono::duration<double>(screen.flip()).count(); }, [&] { screen.pause(); });
}
BENCHMARK(BM_RelayFlipAgainstBareRewrite)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The store's share: the same write of the relay's key, without the screen.
void BM_StoreWriteAgainstBareRewrite(benchmark::State& state) {
  BareRewrite rewrite(settingsAfterAFlip());
  ControlOnScreen screen;
  store::SettingsStore settings{store::KeyValueFileStore(screen.settingsPath().parent_path())};
  bool on = true;
  againstBareRewrite(
      state, rewrite,
      [&] {
        const Clock::time_point start = Clock::now();
        settings.writeValue("r2", on);
        on = !on;
        return std::chrono::duration<double>(Clock::now() - start).count();
      },
      [] {});
}
BENCHMARK(BM_StoreWriteAgainstBareRewrite)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

