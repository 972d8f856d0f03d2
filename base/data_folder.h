#pragma once
// The data folder both engines keep the owner's files in: made private when the app makes it,
// and held by one running app at a time.

#include <filesystem>
#include <string>

namespace veyrol {

// The exit status of an app that found its data folder held by another one.
constexpr int kExitFolderInUse = 3;

// Makes a missing data folder (and any missing parents) readable by the owner alone; an existing
// folder keeps its mode, since the owner or an administrator chose it. Answers whether the path
// is a folder now.
bool prepareDataFolder(const std::filesystem::path& dir);

// An flock on a file in the data folder, held for as long as this object lives. The kernel lets
// it go when the process ends, however it ends, so a lock left by a process that has gone is
// simply taken again.
class DataFolderLock {
 public:
  enum class State {
    Held,        // this process holds the folder
    HeldByOther, // another running app holds it
    Refused,     // the lock file is not one we may lock (a symlink, a directory): not starting
    Unlockable,  // no lock file could be made (a read-only folder): run without one
  };

  static constexpr const char* kFileName = ".veyrol.lock";

  explicit DataFolderLock(const std::filesystem::path& dir);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  State state() const { return state_; }
  // The process id written by the holder, 0 if it could not be read.
  long holder() const { return holder_; }
  // Whether the app must not start on this folder (exit status kExitFolderInUse): another app
  // holds it, or its lock is something that cannot be taken.
  bool blocksStart() const { return state_ == State::HeldByOther || state_ == State::Refused; }
  // A line for the console saying who holds the folder, or why its lock cannot be taken.
  std::string heldMessage() const;
  // A line for the console once the app holding the folder was asked to come forward.
  std::string handedOverMessage() const;

 private:
  std::filesystem::path dir_;
  int fd_ = -1;
  State state_ = State::Unlockable;
  long holder_ = 0;
  std::string refusal_;  // with Refused: what is wrong with the lock file
};

}  // namespace veyrol
