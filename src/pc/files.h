// Files of the programs on the host's file system, as DOS gave them to the programs: names in
// upper-case 8.3 form that also find an existing file whose letter case differs, run-time errors
// with the DOS codes, and writes that reach the disk when the program says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The DOS error codes a failed file operation reports.
enum RuntimeErrorCode : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotOpen = 103,
};

// The path of `name` in `directory` ("" is the current directory): the existing entry whose name
// equals `name` ignoring letter case when there is one (an exact match wins), else `name` itself.
std::string ResolveFileName(std::string_view name, std::string_view directory = "");

bool FileExists(std::string_view path);           // exists and is longer than 0 bytes
std::optional<uint64_t> FileSize(std::string_view path);

// Writes "Runtime error N" with the operation and the file name to standard output and ends the
// program with exit code N (through ProgramExit).
[[noreturn]] void RuntimeError(int code, std::string_view operation, std::string_view file);

// A directory of this user alone (mode 0700, owned by the user, not a link), made when missing:
// where screen buffer files are created (exclusively) instead of a shared place. Under
// $XDG_RUNTIME_DIR when there is one, else in the temporary directory; empty when none can be
// made safely.
std::string PrivateScratchDirectory();

// The DOS code of a host errno value.
int DosErrorOf(int hostErrno);

// An open file. Every operation returns false (and sets error()) instead of throwing, so the
// caller decides whether a failure is a run-time error or a message.
class File {
 public:
  enum class Mode { Read, ReadWrite, Create /* truncate or make, read-write */ };

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Open(std::string_view path, Mode mode);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  int error() const { return error_; }  // DOS code of the last failure, 0 after success

  // Reads up to `count` bytes at `offset`; the number read, or nothing on failure.
  std::optional<size_t> ReadAt(uint64_t offset, void* buffer, size_t count);
  bool ReadExactAt(uint64_t offset, void* buffer, size_t count);  // false also on a short read
  bool WriteAt(uint64_t offset, const void* buffer, size_t count);
  bool Truncate(uint64_t size);
  bool Flush();  // to the disk (fsync)
  std::optional<uint64_t> Size();

 private:
  int fd_ = -1;
  int error_ = 0;
  std::string path_;
};

// Writes `bytes` to `path` so that a crash or a full disk leaves either the old file or the new
// one, never a mixture: a new file beside the old one, flushed, then renamed over it.
bool ReplaceFileContents(std::string_view path, std::string_view bytes, int* dosError = nullptr);

// Fault injection for the fault tests of every file writer: the n-th write from now (1 = the next)
// fails with the host error given (EIO for a failing write, ENOSPC for a full disk); after it the
// writes succeed again. 0 switches the fault off.
void InjectWriteFault(int nthWrite, int hostErrno);
int WritesSoFar();  // counts every WriteAt and Flush, so a test can inject at each in turn

}  // namespace pc
