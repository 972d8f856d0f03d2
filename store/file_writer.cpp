#include "store/file_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace veyrol::store {

// What the owner's thread and the writer's thread share, under `lock`.
struct FileWriter::Shared {
  struct Job {
    WriteRequest request;
    Landed landed;
  };
  struct Done {
    Landed landed;
    WriteOutcome outcome;
    std::string name;
  };
  std::mutex lock;
  std::condition_variable wake;  // the writer's thread: a job waits, or it is to stop
  std::condition_variable idle;  // drain: nothing waits and nothing is in flight
  std::map<std::string, Job, std::less<>> waiting;
  std::deque<std::string> order;  // the names of `waiting`, oldest first
  bool inFlight = false;
  bool stop = false;
  std::vector<Done> done;
  Post post;
  std::size_t fromBytes = 0;
  std::thread thread;
};

FileWriter::FileWriter(std::filesystem::path directory, Replace replace)
    : directory_(std::move(directory)),
      replace_(replace ? std::move(replace) : Replace(&FileWriter::replaceNow)),
      shared_(std::make_shared<Shared>()) {}

FileWriter::~FileWriter() { drain(); }

WriteOutcome FileWriter::replaceNow(const std::filesystem::path& directory, const WriteRequest& request) {
  WriteOutcome outcome;
  outcome.replaced = replaceFile(directory, request.name, *request.bytes, request.setAsideOld,
                                 &outcome.asideName, request.flush);
  if (outcome.replaced.done) outcome.identity = identityOf(directory / request.name);
  return outcome;
}

void FileWriter::runBehind(Post post, std::size_t fromBytes) {
  std::lock_guard<std::mutex> hold(shared_->lock);
  shared_->post = std::move(post);
  shared_->fromBytes = fromBytes;
}

std::optional<WriteOutcome> FileWriter::write(WriteRequest request, Landed landed) {
  Shared& shared = *shared_;
  std::unique_lock<std::mutex> hold(shared.lock);
  const bool behind = shared.post && (request.bytes->size() >= shared.fromBytes || unsettled(request.name));
  if (!behind) {
    hold.unlock();
    return replace_(directory_, request);
  }
  const auto waiting = shared.waiting.find(request.name);
  if (waiting != shared.waiting.end()) {
    // Superseded: the newest bytes hold every change, and what the older write was to do
    // besides (set the damaged original aside, flush) is done with them.
    request.setAsideOld = request.setAsideOld || waiting->second.request.setAsideOld;
    if (waiting->second.request.flush == Flush::Always) request.flush = Flush::Always;
    waiting->second = Shared::Job{std::move(request), std::move(landed)};
    return std::nullopt;
  }
  const std::string name = request.name;
  shared.waiting.emplace(name, Shared::Job{std::move(request), std::move(landed)});
  shared.order.push_back(name);
  ++unsettled_[name];
  if (!shared.thread.joinable()) {
    std::weak_ptr<Shared> weak = shared_;
    Replace replace = replace_;
    std::filesystem::path directory = directory_;
    shared.thread = std::thread([this, weak, replace, directory] {
      const std::shared_ptr<Shared> owned = weak.lock();
      Shared& s = *owned;
      std::unique_lock<std::mutex> lock(s.lock);
      for (;;) {
        s.wake.wait(lock, [&] { return s.stop || !s.order.empty(); });
        if (s.order.empty()) break;
        const std::string name = std::move(s.order.front());
        s.order.pop_front();
        auto job = s.waiting.extract(name);
        s.inFlight = true;
        lock.unlock();
        WriteOutcome outcome = replace(directory, job.mapped().request);
        lock.lock();
        s.inFlight = false;
        s.done.push_back(Shared::Done{std::move(job.mapped().landed), std::move(outcome), name});
        job.mapped().request.bytes.reset();  // the bytes go as soon as they are on disk
        if (s.post) s.post([this, weak] {
          if (weak.lock()) deliver();
        });
        if (s.order.empty()) s.idle.notify_all();
      }
    });
  }
  shared.wake.notify_one();
  return std::nullopt;
}

bool FileWriter::unsettled(std::string_view name) const {
  const auto found = unsettled_.find(name);
  return found != unsettled_.end() && found->second > 0;
}

void FileWriter::deliver() {
  std::vector<Shared::Done> done;
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    done.swap(shared_->done);
  }
  for (Shared::Done& each : done) {
    const auto count = unsettled_.find(each.name);
    if (count != unsettled_.end() && --count->second <= 0) unsettled_.erase(count);
    if (each.landed) each.landed(each.outcome);
  }
}

void FileWriter::drain() {
  Shared& shared = *shared_;
  {
    std::unique_lock<std::mutex> hold(shared.lock);
    // Waiting for the disk is right here: the app ends only once its data is there.
    shared.idle.wait(hold, [&] { return shared.order.empty() && !shared.inFlight; });
    shared.stop = true;
    shared.post = {};
  }
  shared.wake.notify_all();
  if (shared.thread.joinable()) shared.thread.join();
  deliver();
  std::lock_guard<std::mutex> hold(shared.lock);
  shared.stop = false;
  shared.thread = std::thread();
}

}  // namespace veyrol::store
