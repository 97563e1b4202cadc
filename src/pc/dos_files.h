// Files as the programs reach them: by DOS path, through the machine (Machine::files()).
//
//   "ADRESSEN.DAT"      the current directory of the current drive
//   "SUB\\TEXT.TXT"     below it;  "..\\TEXT.TXT"  above it
//   "C:\\TEXT.TXT"      from the root of drive C:;  "A:X"  the current directory of A:
//
// A drive is a host directory (DOBRANA_DRIVE_x); an absent drive has no files. Every component of
// a path is looked up in any letter case (an exact match wins), so data copied from a FAT medium
// is found; a name that does not exist yet is made as the program writes it. There is one current
// drive and one current directory per drive, here; the process's own working directory is read
// once at the start and never changed.
//
// What the screens use:
//   Read(path)                the whole file            ReadIfPresent(path)  nothing when missing
//   Replace(path, bytes)      the whole file, safely: a new file beside it, flushed, renamed over it
//   Append(path, bytes)       at the end, made when missing; all or nothing (a failed write is
//                             cut back to the old length)
//   Exists(path) / Size(path) a regular file (Exists: longer than 0 bytes)
//   FreeBytes(drive)          free space of a drive ('\0' the current one)
//   Open(path, mode)          a File for reading and writing in place (the address file)
// The whole-file calls end the program with the run-time error of a failure ("Runtime error 101
// during write of /home/anna/LISTEN.DAT", exit code 101), as the system's file routines do; the
// Try forms return the DOS code instead.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pc/host.h"

namespace pc {

struct HardwareProfile;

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

// Writes "Runtime error N" with the operation and the file name to standard output and ends the
// program with exit code N (through ProgramExit).
[[noreturn]] void RuntimeError(int code, std::string_view operation, std::string_view file);

// The DOS code of a host errno value.
int DosErrorOf(int hostErrno);

// An open file. Every operation returns false (and sets error()) instead of throwing, so the
// caller decides whether a failure is a run-time error or a message.
class File {
 public:
  enum class Mode { Read, ReadWrite, Create /* truncate or make, read-write */ };

  File() = default;
  File(std::unique_ptr<HostFile> file, std::string hostPath, int dosError);
  File(File&& other) noexcept = default;
  File& operator=(File&& other) noexcept = default;

  void Close() { file_.reset(); }
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }  // the host's name, for messages
  int error() const { return error_; }                // DOS code of the last failure, 0 after success

  // Reads up to `count` bytes at `offset`; the number read, or nothing on failure.
  std::optional<size_t> ReadAt(uint64_t offset, void* buffer, size_t count);
  bool ReadExactAt(uint64_t offset, void* buffer, size_t count);  // false also on a short read
  bool WriteAt(uint64_t offset, const void* buffer, size_t count);
  bool Truncate(uint64_t size);
  bool Flush();  // to the disk
  std::optional<uint64_t> Size();

 private:
  bool Failed(int dosError);
  std::unique_ptr<HostFile> file_;
  std::string path_;
  int error_ = 0;
};

// The drive table, the current drive and directory, and the files on them.
class DosFiles {
 public:
  DosFiles(Host& host, const HardwareProfile& profile);

  // ---- Where a DOS path leads
  // The host path, or nothing for an absent drive.
  std::optional<std::string> HostPath(std::string_view dosPath) const;
  // The host path for messages: the host path, or the DOS path itself on an absent drive.
  std::string NameForMessages(std::string_view dosPath) const;
  char CurrentDrive() const { return current_; }
  // The current directory of the current drive as the host names it, ending in "/".
  std::string CurrentDirectory() const;
  // The current directory of a drive in DOS form, without drive and leading "\"; nothing for an
  // absent drive.
  std::optional<std::string> CurrentDirectoryOf(char drive) const;
  char HighestDrive() const;  // 0 without drives
  bool SelectDrive(char drive);
  int ChangeDirectory(std::string_view dosPath);  // 0 or the DOS code
  int MakeDirectory(std::string_view dosPath);    // 0 or the DOS code
  std::optional<DiskSpace> Space(char drive) const;  // '\0': the current drive
  std::optional<uint64_t> FreeBytes(char drive) const;

  // ---- Files
  File Open(std::string_view dosPath, File::Mode mode);
  std::optional<uint64_t> Size(std::string_view dosPath) const;  // a regular file
  bool Exists(std::string_view dosPath) const;                   // ... longer than 0 bytes
  std::string Read(std::string_view dosPath);
  std::optional<std::string> ReadIfPresent(std::string_view dosPath);  // nothing for 2 and 3
  void Replace(std::string_view dosPath, std::string_view bytes);
  void Append(std::string_view dosPath, std::string_view bytes);
  int TryRead(std::string_view dosPath, std::string& bytes, std::string_view* failedOperation = nullptr);
  int TryReplace(std::string_view dosPath, std::string_view bytes);
  // Replace with what `write` puts into the new file (0 or the DOS code it failed with); the old
  // file stays whole until the new one is complete. What killed runs left beside the file goes.
  int TryReplaceWith(std::string_view dosPath, const std::function<int(File& file)>& write);
  int TryAppend(std::string_view dosPath, std::string_view bytes);

  // ---- Screen copies: in the run's own directory, in a place of the user alone
  // The directory (made on first use, removed at the end of the run); empty when none can be
  // made safely.
  std::string ScratchDirectory() { return host_.ScratchDirectory(); }
  // Made exclusively: refused when anything of that name is there, a link included.
  File CreateScratchFile(const std::string& directory, std::string_view name);
  void RemoveScratch(const std::string& hostPath);

  // ---- One writer per house
  // Takes the lock of a data directory (DOS path; "" the current directory) for `program` and
  // holds it to the end of the run. Empty when the program may write there; otherwise the refusal
  // as code page 437 lines ending in CR LF, to end the program with (exit code house::kExitHouseInUse).
  std::string LockHouse(std::string_view dosDirectory, std::string_view program);

  Host& host() { return host_; }

 private:
  struct Drive {
    std::string root;     // host directory the drive's root stands for
    std::string current;  // below the root, DOS form without "\" in front
  };
  const Drive* DriveOf(char letter) const;
  // The entry of `directory` named `name` in any letter case; an exact match wins.
  // `exactMissing`: the exact name is known not to be there.
  std::string FindEntry(const std::string& directory, const std::string& name, bool exactMissing = false) const;
  // The host path as the DOS path is written, and its components below the drive's root; nothing
  // for an absent drive.
  std::optional<std::string> AsWritten(std::string_view dosPath, std::vector<std::string>& parts) const;
  // The host path of a path that is not there as written (`parts` from AsWritten, not empty):
  // each component looked up in any letter case.
  std::string Search(std::string_view dosPath, const std::vector<std::string>& parts) const;
  std::optional<std::string> BelowRoot(const Drive& drive, const std::string& hostPath) const;
  // The file a replace of `target` writes first: made exclusively beside it, under a random name.
  std::unique_ptr<HostFile> CreateBeside(const std::string& target, std::string& temporary, int& error);

  Host& host_;
  // Paths not there as written, by the host path as written, and the name each was found by.
  mutable std::unordered_map<std::string, std::string> found_;
  std::map<char, Drive> drives_;
  char current_ = 'C';
};

}  // namespace pc
