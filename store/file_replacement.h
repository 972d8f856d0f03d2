#pragma once
// Whole-file reads and crash-safe whole-file replacement for the store files. POSIX only; no
// function here throws.
//
// A replacement goes through a temp file in the same directory (".<name>.tmp-<pid>-<n>"), which
// is written, flushed to disk, and renamed over the old file, after which the directory itself is
// flushed. A crash at any moment leaves the old file or the new one, never a mix; a temp file
// that a crash leaves behind is removed by the next run's first change of the same file.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veyrol::store {

// Larger files are not read at all: they cannot be a store file the app wrote, and reading one
// whole could exhaust memory. They are treated as undecodable (and so kept, set aside).
inline constexpr std::size_t kMaxStoreFileBytes = std::size_t{256} << 20;

// Which file a path named when it was looked at: a rename over it, or an edit in place, changes it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modifiedNs = 0;
  long long changedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identityOf(const std::filesystem::path& path);

struct FileContent {
  enum class Outcome {
    Missing,     // no such file: a store file that was never written
    Read,        // `bytes` holds the whole file
    TooLarge,    // a regular file over kMaxStoreFileBytes; `bytes` is empty
    Unreadable,  // there is something there we cannot read (no permission, a directory, a device)
  };
  Outcome outcome = Outcome::Missing;
  std::string bytes;
  int error = 0;  // with Unreadable: the system's error number, when it gave one
  std::optional<FileIdentity> identity;  // with Read: the file read
};

FileContent readWholeFile(const std::filesystem::path& path, std::size_t maxBytes = kMaxStoreFileBytes);

// What became of a replacement: done, or not, and then why in the system's words ("No space
// left on device"), or "<name> is read-only" when the file's own mode keeps it.
struct Replacement {
  bool done = false;
  std::string reason;
};

// How a replacement reaches the disk: flushed (the file before the rename, the directory after
// it), or left to the system's own write-back, for a new file whose loss in a crash costs
// nothing.
enum class Flush { Always, Never };

// Replaces `directory`/`name` with `bytes` (mode 0600), as described above. With `setAsideOld`,
// the current file is first kept beside it under "<name>.corrupt-<UTC time>[-<n>]" (0600, as it
// holds what the file held), never overwriting an earlier one (its name goes to `setAsideName`
// when given); if that fails, nothing is replaced. A read-only file (see isReadOnly) is not
// replaced either, and nothing is written.
Replacement replaceFile(const std::filesystem::path& directory, const std::string& name,
                        std::string_view bytes, bool setAsideOld, std::string* setAsideName = nullptr,
                        Flush flush = Flush::Always);

// Whether the file is there and must be kept as it is: its owner took its write bit away (which
// holds for root too, who could write it anyway), or this process may not write it. When it is,
// `reason` (if given) gets the text replaceFile would give.
bool isReadOnly(const std::filesystem::path& path, std::string* reason = nullptr);

// Removes temp files of `name` left by a process that no longer runs (or by this one).
void removeStaleTempFiles(const std::filesystem::path& directory, const std::string& name);

// The name every temp file of `name` starts with.
std::string tempFilePrefix(const std::string& name);

// The name every set-aside copy of `name` starts with.
std::string setAsidePrefix(const std::string& name);

}  // namespace veyrol::store
