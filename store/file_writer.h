#pragma once
// Hands finished file bytes to the disk. A small file is written at once, before the change
// that made it returns. A large one, once the engine lets writes run behind (runBehind), is
// written on a thread of the writer's own while the window goes on: at most one write is in
// flight, and of the writes of a file that come meanwhile only the newest waits (the others are
// superseded by it). Each outcome comes back on the owner's thread, through the engine's post.
// The replacement itself is replaceFile's (temp file, flush, rename), so a crash at any moment
// leaves the old file or the new one.

#include "store/file_replacement.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veyrol::store {


struct WriteRequest {
  std::string name;
  std::shared_ptr<const std::string> bytes;
  bool setAsideOld = false;
  Flush flush = Flush::Always;
};

struct WriteOutcome {
  Replacement replaced;
  std::string asideName;                 // the set-aside copy, when one was made
  std::optional<FileIdentity> identity;  // the file written, when it landed
};

class FileWriter {
 public:
  // Queues a call on the owner's thread; called from the writer's thread.
  using Post = std::function<void(std::function<void()>)>;
  // What the owner does with an outcome that came later (on its own thread).
  using Landed = std::function<void(const WriteOutcome&)>;
  // The replacement; tests hold it to see writes in flight.
  using Replace = std::function<WriteOutcome(const std::filesystem::path& directory, const WriteRequest&)>;

  explicit FileWriter(std::filesystem::path directory, Replace replace = {});
  ~FileWriter();  // drains
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  const std::filesystem::path& directory() const noexcept { return directory_; }

  // From now on a write of at least `fromBytes` bytes, or of a file with a write still waiting or
  // in flight, runs behind; its outcome reaches its `landed` through `post`.
  void runBehind(Post post, std::size_t fromBytes);

  // Writes at once and answers the outcome, or queues the write and answers nothing.
  std::optional<WriteOutcome> write(WriteRequest request, Landed landed);

  // Owner's thread: whether a write of `name` was queued and its outcome is not delivered yet.
  bool unsettled(std::string_view name) const;

  // Owner's thread: waits for the write in flight, writes every waiting one, and delivers every
  // outcome; afterwards writes run at once again. Before the app ends, so nothing is lost.
  void drain();

  // The plain replacement, as the writer makes it by default.
  static WriteOutcome replaceNow(const std::filesystem::path& directory, const WriteRequest& request);

 private:
  struct Shared;
  void deliver();

  std::filesystem::path directory_;
  Replace replace_;
  std::shared_ptr<Shared> shared_;
  std::map<std::string, int, std::less<>> unsettled_;
};

}  // namespace veyrol::store
