// The host seam: everything of Linux the PC needs besides the terminal (Front) and the time
// (Clock). Files and directories, free space, child processes, printer sinks and the environment
// are reached only through a Host; PosixHost is the real one, the tests also have one that keeps
// its disk in memory (pc/testing_host.h).
//
// Paths here are host paths ("/home/anna/dobrana/ADRESSEN.DAT"). Nothing above src/pc sees them
// except in messages: programs name files by DOS path through Machine::files() (pc/dos_files.h).
// Every failure is a host errno value; the PC turns it into the DOS code.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace house {
class HouseLock;
}

namespace pc {

enum class OpenMode {
  Read,
  ReadWrite,
  Create,     // truncated or made, read-write
  CreateNew,  // made, and refused (EEXIST) when anything of that name exists; read-write
  Append,     // made when missing, every write at the end
};

// An open file of the host.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to `count` bytes at `offset`; the number read (short at the end), or -errno.
  virtual long ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
  // Writes all `count` bytes at `offset` (at the end for OpenMode::Append); 0 or errno. A write
  // that fails may have written a part.
  virtual int WriteAt(uint64_t offset, const void* buffer, size_t count) = 0;
  virtual int Truncate(uint64_t size) = 0;
  virtual int Flush() = 0;  // to the disk
  virtual std::optional<uint64_t> Size() = 0;
};

struct HostEntry {
  bool directory = false;
  bool regular = false;
  uint64_t size = 0;
};

struct DiskSpace {
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;
};

// How a child program ended: started (startError 0) and its exit code, and what it wrote to
// standard error.
struct ChildOutcome {
  int startError = 0;  // errno of a start that failed
  int exitCode = 0;    // 128 + the signal for a child a signal ended
  std::string errors;
};

// Where a printer port's bytes go: a file or device (appended) or a shell command (piped).
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // Writes all bytes; 0 or errno (ETIMEDOUT when the destination took nothing for a while, as a
  // printer that is not ready).
  virtual int Write(std::string_view bytes) = 0;
  // A command that has ended by itself takes no more bytes: true once it has, with `failed` set
  // when it ended with an error. A file never ends.
  virtual bool Ended(bool& failed) = 0;
  // Closes the file or the pipe and waits for the command. 0 when every byte written reached the
  // destination and the command ended well; otherwise the first write's errno, EIO for a command
  // that failed, or ETIMEDOUT for one that did not end in time (it is stopped). Once closed, 0.
  virtual int Close() = 0;
  // Closes the input and waits a little (PrinterTimeLimits::finishing): true once nothing is left
  // to wait for (a file at once, a command once it has ended). Close then waits no more.
  virtual bool Finish() = 0;
  // The job is given up: Close then stops a command that still runs at once and reports ECANCELED
  // unless something else went wrong before.
  virtual void Abandon() = 0;
};

// How long a printer destination may keep the program waiting before it counts as not ready.
struct PrinterTimeLimits {
  // A write during which the destination takes no byte at all.
  std::chrono::milliseconds noProgress{10'000};
  // The command, its input closed, until it ends; then it is stopped.
  std::chrono::milliseconds commandEnd{10'000};
  // The command, its input closed, until a program that can ask the user counts the printer as
  // not ready.
  std::chrono::milliseconds finishing{3'000};
};

class Host {
 public:
  virtual ~Host() = default;

  // ---- Files and directories
  // A file that an open makes is never readable or writable by more users than every regular file
  // already beside it is (the umask applies as well).
  virtual std::unique_ptr<HostFile> Open(const std::string& path, OpenMode mode, int& error) = 0;
  // The entry a path names (links followed); nothing when there is none.
  virtual std::optional<HostEntry> Stat(const std::string& path) = 0;
  // The names in a directory, without "." and ".."; empty when it cannot be read.
  virtual std::vector<std::string> List(const std::string& directory) = 0;
  virtual int MakeDirectory(const std::string& path, bool privateToUser = false) = 0;  // 0 or errno
  // Replaces `to` by `from` in one step; 0 or errno. The rename reaches the disk with the
  // directory (SyncDirectory).
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;  // a file or an empty directory
  // The file a path stands for, links followed: the path itself when it is no link (or names
  // nothing yet); ENOENT for a link that leads nowhere. 0 or errno.
  virtual int ResolveLinks(const std::string& path, std::string& resolved) = 0;
  // Gives `to` the mode of `from`, and its owner and group where this user may set them.
  virtual void CopyPermissions(const std::string& from, const std::string& to) = 0;
  virtual void SyncDirectory(const std::string& directory) = 0;
  virtual std::optional<DiskSpace> Space(const std::string& path) = 0;

  // ---- The process: read once at the start, never changed by the PC
  virtual std::string WorkingDirectory() = 0;  // absolute, without "/" at the end (except "/")
  // The directory of the running program's file, links resolved; empty when it is not known.
  virtual std::string ProgramDirectory() { return ""; }
  virtual std::optional<std::string> Environment(const std::string& name) = 0;
  // A directory of this run alone, for its screen copies, in a place of this user alone (mode
  // 0700, owned by the user, not a link): made on the first call, removed with the files in it
  // when the host ends. Empty when none can be made safely.
  virtual std::string ScratchDirectory() = 0;

  // ---- Child processes and printer sinks
  // Runs argv[0] (a path) with the arguments and waits; it inherits the terminal.
  virtual ChildOutcome RunChild(const std::vector<std::string>& argv) = 0;
  // Opens a printer destination: "|command" or a path; nothing (with errno) when it cannot.
  virtual std::unique_ptr<PrinterSink> OpenPrinter(const std::string& destination, int& error) = 0;
  // Opens a printer whose job becomes a PDF file of its own in `folder` (made when missing), named
  // by the local date and time and `title` (PrintoutFileName), never replacing a file: `created`
  // is its path. Closing the sink reports an error, and leaves no file, when the PDF could not be
  // made; an abandoned job leaves none either. A host without PDF printing refuses (ENOTSUP).
  virtual std::unique_ptr<PrinterSink> OpenPdfPrinter(const std::string& folder, const std::string& title,
                                                      std::string& created, int& error) {
    error = ENOTSUP;
    return nullptr;
  }

  // ---- One writer per house
  // Takes the lock of the data directory `directory` for `program` (house/house_lock.h) and holds it
  // until the host ends, across child programs too (they do not inherit it). Empty when it is held
  // or not needed (nobody may write there); otherwise the refusal as German lines in UTF-8, naming
  // the other holder.
  virtual std::string LockHouse(const std::string& directory, std::string_view program) = 0;
};

// A printout's title as a part of a file name: letters folded to ASCII ("Müller" → "Mueller"),
// digits and '-' kept, every other run of characters one '_', at most 30 characters; code page
// 437 in. "Ausdruck" when nothing is left.
std::string FoldPrintoutTitle(std::string_view cp437Title);
// "2027-01-04_1012_Rechnung_Mueller.pdf"; the n-th of that name (n > 1) "..._Mueller-2.pdf".
std::string PrintoutFileName(int year, int month, int day, int hour, int minute, std::string_view foldedTitle,
                             int n);

class RunDirectory;

// The host of this Linux process.
class PosixHost final : public Host {
 public:
  PosixHost();
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  std::unique_ptr<HostFile> Open(const std::string& path, OpenMode mode, int& error) override;
  std::optional<HostEntry> Stat(const std::string& path) override;
  std::vector<std::string> List(const std::string& directory) override;
  int MakeDirectory(const std::string& path, bool privateToUser) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  int ResolveLinks(const std::string& path, std::string& resolved) override;
  void CopyPermissions(const std::string& from, const std::string& to) override;
  void SyncDirectory(const std::string& directory) override;
  std::optional<DiskSpace> Space(const std::string& path) override;
  std::string WorkingDirectory() override;
  std::string ProgramDirectory() override;
  std::optional<std::string> Environment(const std::string& name) override;
  std::string ScratchDirectory() override;
  ChildOutcome RunChild(const std::vector<std::string>& argv) override;
  std::unique_ptr<PrinterSink> OpenPrinter(const std::string& destination, int& error) override;
  // The PDF is rendered by dobrana-pdf, run without a shell: the one beside the running program,
  // else the first on the PATH. It gets no argument (no name can reach a command line): its
  // standard input is the job, its standard output the new file.
  std::unique_ptr<PrinterSink> OpenPdfPrinter(const std::string& folder, const std::string& title,
                                              std::string& created, int& error) override;
  std::string LockHouse(const std::string& directory, std::string_view program) override;

  PrinterTimeLimits printerTimeLimits;

 private:
  std::unique_ptr<RunDirectory> runDirectory_;  // pc/run_directory.h
  std::vector<house::HouseLock> houseLocks_;    // held until the host ends
};

// "dir" + "/" + "name", without a doubled "/".
std::string JoinHostPath(std::string_view directory, std::string_view name);
// The directory part of a host path ("/" for "/x", "" for "x").
std::string HostDirectoryOf(std::string_view path);

}  // namespace pc
