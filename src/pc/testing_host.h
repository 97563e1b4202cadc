// Hosts for the tests: a disk kept in memory, and faults of a disk (a failing write, a full disk,
// a program killed in the middle of a write) as a property of the disk under test, for the
// in-memory disk and the real one alike.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pc/host.h"

namespace pc::testing {

// Thrown by a disk whose program is killed in the middle of a write: what reached the disk stays,
// nothing after it happens. Not a std::exception, so that no handler of the programs takes it.
struct Killed {};

// Files and directories in memory, with absolute paths; "/" exists. A limit on the free space makes
// it a disk that fills up: a write takes what fits and fails with ENOSPC.
class MemoryHost final : public Host {
 public:
  MemoryHost();

  // From now on `bytes` are free (nothing: 1 GiB, never full).
  void SetFreeBytes(std::optional<uint64_t> bytes);
  void MakeDirectories(const std::string& path);  // with every directory above it
  void PutFile(const std::string& path, std::string_view bytes);
  std::optional<std::string> FileContents(const std::string& path) const;
  std::vector<std::string> Paths() const;  // every file and directory, sorted

  void SetWorkingDirectory(std::string path) { workingDirectory_ = std::move(path); }
  void SetProgramDirectory(std::string path) { programDirectory_ = std::move(path); }
  void SetEnvironment(const std::string& name, std::string value) { environment_[name] = std::move(value); }
  // What a child program does; without it every start fails with ENOENT.
  std::function<ChildOutcome(const std::vector<std::string>&)> runChild;
  // Commands a printer port piped to, with the bytes each job received, in order.
  std::vector<std::pair<std::string, std::string>> printedToCommands;
  // The local time a PDF printer's file is named by. Its jobs' files hold the job's printer bytes
  // (no renderer runs here).
  struct {
    int year = 2027, month = 1, day = 4, hour = 10, minute = 12;
  } printoutTime;
  // Data directories another program writes, with the refusal LockHouse gives for each.
  std::map<std::string, std::string> housesInUse;
  // The data directories locked, in order, as "directory program"; held until the host ends.
  std::vector<std::string> lockedHouses;

  std::unique_ptr<HostFile> Open(const std::string& path, OpenMode mode, int& error) override;
  std::optional<HostEntry> Stat(const std::string& path) override;
  std::vector<std::string> List(const std::string& directory) override;
  int MakeDirectory(const std::string& path, bool privateToUser) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  // The disk in memory has no links and no modes.
  int ResolveLinks(const std::string& path, std::string& resolved) override {
    resolved = path;
    return 0;
  }
  void CopyPermissions(const std::string&, const std::string&) override {}
  void SyncDirectory(const std::string& directory) override {}
  std::optional<DiskSpace> Space(const std::string& path) override;
  std::string WorkingDirectory() override { return workingDirectory_; }
  std::string ProgramDirectory() override { return programDirectory_; }
  std::optional<std::string> Environment(const std::string& name) override;
  std::string ScratchDirectory() override;
  ChildOutcome RunChild(const std::vector<std::string>& argv) override;
  std::unique_ptr<PrinterSink> OpenPrinter(const std::string& destination, int& error) override;
  std::unique_ptr<PrinterSink> OpenPdfPrinter(const std::string& folder, const std::string& title,
                                              std::string& created, int& error) override;
  std::string LockHouse(const std::string& directory, std::string_view program) override;

 private:
  friend class MemoryFile;
  struct Node {
    bool directory = false;
    std::shared_ptr<std::string> bytes;  // shared with the open files
  };
  static std::string Normal(const std::string& path);
  bool ParentIsDirectory(const std::string& path) const;
  uint64_t UsedBytes() const;

  std::map<std::string, Node> nodes_;
  std::optional<uint64_t> capacity_;
  std::string workingDirectory_ = "/";
  std::string programDirectory_;
  std::map<std::string, std::string> environment_;
};

// Another host with faults. Every file write, truncation and flush counts; the n-th from the moment a
// fault is set is the one it hits. Reads count apart: a read fault makes the n-th read fail. A failing write (EIO) or a full disk (ENOSPC) lets half the
// bytes of a write reach the disk and reports the error; the writes after it succeed again. A
// kill ends the program before that write (a process dies between two system calls) by throwing
// Killed; a kill inside a write lets its first bytes reach the disk before (the kernel stops a
// large write between two pages, and a page boundary may fall at any byte of a line).
class FaultyHost final : public Host {
 public:
  explicit FaultyHost(Host& disk) : disk_(disk) {}

  void FailWrite(int nth, int hostErrno);
  void KillAtWrite(int nth);
  // The n-th write puts its first `bytes` on the disk (all of them when it has fewer), then the
  // program is killed; a truncation or flush met as the n-th is killed before it.
  void KillInWrite(int nth, size_t bytes);
  void FailRead(int nth, int hostErrno) {
    readFaultAt_ = nth > 0 ? reads_ + nth : 0;
    readErrno_ = hostErrno;
  }
  void NoFault() { faultAt_ = readFaultAt_ = 0; }
  int Writes() const { return writes_; }
  // The bytes of every write, truncation and flush counted so far, in order (0 for the last two).
  const std::vector<size_t>& WriteSizes() const { return writeSizes_; }

  std::unique_ptr<HostFile> Open(const std::string& path, OpenMode mode, int& error) override;
  std::optional<HostEntry> Stat(const std::string& path) override { return disk_.Stat(path); }
  std::vector<std::string> List(const std::string& directory) override { return disk_.List(directory); }
  int MakeDirectory(const std::string& path, bool privateToUser) override {
    return disk_.MakeDirectory(path, privateToUser);
  }
  int Rename(const std::string& from, const std::string& to) override { return disk_.Rename(from, to); }
  int Remove(const std::string& path) override { return disk_.Remove(path); }
  int ResolveLinks(const std::string& path, std::string& resolved) override { return disk_.ResolveLinks(path, resolved); }
  void CopyPermissions(const std::string& from, const std::string& to) override { disk_.CopyPermissions(from, to); }
  void SyncDirectory(const std::string& directory) override { disk_.SyncDirectory(directory); }
  std::optional<DiskSpace> Space(const std::string& path) override { return disk_.Space(path); }
  std::string WorkingDirectory() override { return disk_.WorkingDirectory(); }
  std::string ProgramDirectory() override { return disk_.ProgramDirectory(); }
  std::optional<std::string> Environment(const std::string& name) override { return disk_.Environment(name); }
  std::string ScratchDirectory() override { return disk_.ScratchDirectory(); }
  ChildOutcome RunChild(const std::vector<std::string>& argv) override { return disk_.RunChild(argv); }
  std::unique_ptr<PrinterSink> OpenPrinter(const std::string& destination, int& error) override {
    return disk_.OpenPrinter(destination, error);
  }
  std::unique_ptr<PrinterSink> OpenPdfPrinter(const std::string& folder, const std::string& title,
                                              std::string& created, int& error) override {
    return disk_.OpenPdfPrinter(folder, title, created, error);
  }
  std::string LockHouse(const std::string& directory, std::string_view program) override {
    return disk_.LockHouse(directory, program);
  }

 private:
  friend class FaultyFile;
  // 0, or the errno of the fault this write meets (-1 for a kill). `bytes`: what it writes.
  int Count(size_t bytes = 0);

  Host& disk_;
  int writes_ = 0;
  int faultAt_ = 0;
  int faultErrno_ = 0;
  size_t killAfterBytes_ = 0;  // of a kill inside the write
  std::vector<size_t> writeSizes_;
  int reads_ = 0;
  int readFaultAt_ = 0;
  int readErrno_ = 0;
};

}  // namespace pc::testing
