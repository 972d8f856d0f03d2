#pragma once
// The data folder both engines keep the owner's files in: made private when the app makes it,
// and held by one running app at a time.

#include <filesystem>
#include <string>

namespace veyrol {

// A folder chosen by the XDG Base Directory rules, or why none could be.
struct ChosenFolder {
  std::filesystem::path path;  // empty with a problem
  std::string problem;         // a line for the console
};

// The user's home: HOME when it is an absolute path, else the password database's home of the
// effective user when that is one; else empty. A relative or empty HOME would put the owner's
// files wherever the app was started from.
std::filesystem::path homeFolder();

// <base>/Veyrol where <base> is the variable's value when that is an absolute path (the XDG
// rules say a relative one is ignored), else <home>/<fallback> (".local/share", ".cache").
ChosenFolder xdgAppFolder(const char* variable, const char* fallback);

// The data folder when no --data-dir is given: $XDG_DATA_HOME/Veyrol or ~/.local/share/Veyrol.
ChosenFolder defaultDataFolder();

// The exit status of an app that found its data folder held by another one.
constexpr int kExitFolderInUse = 3;

// What makes the path unusable as a data folder before anything is tried (a name over 255 bytes,
// a path over 4095), as a line for the console; empty when nothing does.
std::string dataFolderPathProblem(const std::filesystem::path& dir);

// Makes a missing data folder (and any missing parents) readable by the owner alone; an existing
// folder keeps its mode, since the owner or an administrator chose it. Answers whether the path
// is a folder now.
bool prepareDataFolder(const std::filesystem::path& dir);

// An flock on the data folder itself, held for as long as this object lives. A file in the
// folder could be deleted or have its mode taken away while the app runs, and the next start
// would then lock a file of its own; the folder cannot go while it holds the owner's files. The
// kernel lets the lock go when the process ends, however it ends. The lock file beside the
// store files only tells a second start which process holds the folder.
class DataFolderLock {
 public:
  enum class State {
    Held,        // this process holds the folder
    HeldByOther, // another running app holds it
    Refused,     // the folder cannot be locked, or its lock file is a link or a folder: not starting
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
  int folderFd_ = -1;
  State state_ = State::Refused;
  long holder_ = 0;
  std::string refusal_;  // with Refused: the whole line saying what is wrong
};

}  // namespace veyrol
