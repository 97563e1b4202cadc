/*
 * Keeps a whole disk in one sorted map from normalized absolute path to node, and wraps a disk so
 * that a chosen read or write fails. Open files share their node's bytes, so a write shows at once
 * to every other file open on them and to FileContents. Limits and fault counters live in the
 * host, not in the file, so they span all files opened through it; a file must not outlive its
 * host. Printer jobs opened through the fault wrapper go straight to the wrapped disk and bypass
 * its count.
 */
#include "pc/testing_host.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc::testing {

// ---- MemoryHost

class MemoryFile final : public HostFile {
 public:
  MemoryFile(MemoryHost& host, std::shared_ptr<std::string> bytes, bool writable, bool append)
      : host_(host), bytes_(std::move(bytes)), writable_(writable), append_(append) {}

  // Reads short at the end and returns 0 from there on: 5 bytes asked at offset 8 of a 10-byte
  // file give 2.
  long ReadAt(uint64_t offset, void* buffer, size_t count) override {
    if (offset >= bytes_->size()) return 0;
    size_t n = std::min(count, bytes_->size() - size_t(offset));
    std::memcpy(buffer, bytes_->data() + offset, n);
    return long(n);
  }

  // Only growth uses up free space; overwriting is free. With 5 bytes free, 10 bytes written at
  // offset 8 of a 10-byte file need 8 more, so 3 are cut: 7 are written, the file ends at 15, and
  // the result is ENOSPC.
  int WriteAt(uint64_t offset, const void* buffer, size_t count) override {
    if (!writable_) return EBADF;
    // Append mode ignores the caller's offset; FileAppender relies on this.
    if (append_) offset = bytes_->size();
    size_t end = size_t(offset) + count;
    size_t growth = end > bytes_->size() ? end - bytes_->size() : 0;
    size_t fits = count;
    int error = 0;
    if (host_.capacity_) {
      uint64_t used = host_.UsedBytes();
      uint64_t free = *host_.capacity_ > used ? *host_.capacity_ - used : 0;
      if (growth > free) {
        fits = count - size_t(growth - free);
        error = ENOSPC;
      }
    }
    // Resize before taking data(), since growing may move the bytes. A gap between the old end and
    // the offset reads as zeros.
    if (size_t(offset) + fits > bytes_->size()) bytes_->resize(size_t(offset) + fits, '\0');
    std::memcpy(bytes_->data() + offset, buffer, fits);
    return error;
  }

  // Can lengthen the file too, with zero bytes; the capacity is not consulted here.
  int Truncate(uint64_t size) override {
    if (!writable_) return EBADF;
    bytes_->resize(size_t(size), '\0');
    return 0;
  }
  int Flush() override { return 0; }
  std::optional<uint64_t> Size() override { return uint64_t(bytes_->size()); }

 private:
  MemoryHost& host_;
  // Shared with the node: after the host removes or replaces the file, this handle still reads and
  // writes the old bytes.
  std::shared_ptr<std::string> bytes_;
  bool writable_, append_;
};

namespace {

class CommandRecorder final : public PrinterSink {
 public:
  explicit CommandRecorder(std::string& bytes) : bytes_(bytes) {}
  int Write(std::string_view bytes) override {
    bytes_.append(bytes);
    return 0;
  }
  bool Ended(bool& failed) override {
    failed = false;
    return false;
  }
  int Close() override { return 0; }
  bool Finish() override { return true; }
  void Abandon() override {}

 private:
  std::string& bytes_;
};

// A printer job written to a file. The offset 0 it passes has no effect because OpenPrinter and
// OpenPdfPrinter open the file in Append mode.
class FileAppender final : public PrinterSink {
 public:
  explicit FileAppender(std::unique_ptr<HostFile> file) : file_(std::move(file)) {}
  int Write(std::string_view bytes) override { return file_->WriteAt(0, bytes.data(), bytes.size()); }
  bool Ended(bool& failed) override {
    failed = false;
    return false;
  }
  int Close() override { return 0; }
  bool Finish() override { return true; }
  void Abandon() override {}

 private:
  std::unique_ptr<HostFile> file_;
};

}  // namespace

MemoryHost::MemoryHost() { nodes_["/"] = Node{true, nullptr}; }

// Stores a total, not a remainder, so that deleting files frees room: with 300 bytes used and 100
// free the capacity is 400, and removing a 50-byte file leaves 150 free.
void MemoryHost::SetFreeBytes(std::optional<uint64_t> bytes) {
  capacity_ = bytes ? std::optional<uint64_t>(UsedBytes() + *bytes) : std::nullopt;
}

// The one form of a map key: "a/b/" becomes "/a/b" and an empty path "/". Relative paths start at
// the root, not at the working directory, and "." or ".." are not resolved.
std::string MemoryHost::Normal(const std::string& path) {
  std::string normal = path.empty() || path[0] != '/' ? "/" + path : path;
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

bool MemoryHost::ParentIsDirectory(const std::string& path) const {
  auto it = nodes_.find(HostDirectoryOf(path));
  return it != nodes_.end() && it->second.directory;
}

// Summed afresh from the nodes on each call, so a removed file stops counting even while a handle
// still holds its bytes.
uint64_t MemoryHost::UsedBytes() const {
  uint64_t used = 0;
  for (const auto& [path, node] : nodes_)
    if (node.bytes) used += node.bytes->size();
  return used;
}

void MemoryHost::MakeDirectories(const std::string& path) {
  std::string normal = Normal(path);
  // Starts at 1, the length of the root, not the position of a slash: "/a/b" yields "/", then
  // "/a", and the line after the loop adds "/a/b". Nodes already there stay as they are.
  for (size_t slash = 1; slash != std::string::npos; slash = normal.find('/', slash + 1))
    nodes_.try_emplace(normal.substr(0, slash), Node{true, nullptr});
  nodes_.try_emplace(normal, Node{true, nullptr});
}

void MemoryHost::PutFile(const std::string& path, std::string_view bytes) {
  std::string normal = Normal(path);
  MakeDirectories(HostDirectoryOf(normal));
  // A file node always has bytes and a directory node none; FileContents and Open dereference them
  // on that strength. Handles open on a replaced file keep the old bytes.
  nodes_[normal] = Node{false, std::make_shared<std::string>(bytes)};
}

std::optional<std::string> MemoryHost::FileContents(const std::string& path) const {
  auto it = nodes_.find(Normal(path));
  if (it == nodes_.end() || it->second.directory) return std::nullopt;
  return *it->second.bytes;
}

std::vector<std::string> MemoryHost::Paths() const {
  std::vector<std::string> paths;
  for (const auto& [path, node] : nodes_) paths.push_back(path);
  return paths;
}

std::unique_ptr<HostFile> MemoryHost::Open(const std::string& path, OpenMode mode, int& error) {
  std::string normal = Normal(path);
  auto it = nodes_.find(normal);
  error = 0;
  if (it != nodes_.end() && it->second.directory) {
    error = EISDIR;
    return nullptr;
  }
  // An existing file enters this branch only for CreateNew, which is what the EEXIST below
  // answers.
  if (it == nodes_.end() || mode == OpenMode::CreateNew) {
    if (mode == OpenMode::Read || mode == OpenMode::ReadWrite) {
      // Tells a missing file in an existing directory (ENOENT) from a path whose directory is
      // missing (ENOTDIR).
      error = ParentIsDirectory(normal) ? ENOENT : ENOTDIR;
      return nullptr;
    }
    if (it != nodes_.end()) {
      error = EEXIST;
      return nullptr;
    }
    if (!ParentIsDirectory(normal)) {
      error = ENOENT;
      return nullptr;
    }
    it = nodes_.emplace(normal, Node{false, std::make_shared<std::string>()}).first;
  }
  // Empties the shared bytes in place, so handles already open on the file see it empty too.
  if (mode == OpenMode::Create) it->second.bytes->clear();
  return std::make_unique<MemoryFile>(*this, it->second.bytes, mode != OpenMode::Read, mode == OpenMode::Append);
}

std::optional<HostEntry> MemoryHost::Stat(const std::string& path) {
  auto it = nodes_.find(Normal(path));
  if (it == nodes_.end()) return std::nullopt;
  const Node& node = it->second;
  return HostEntry{node.directory, !node.directory, node.bytes ? uint64_t(node.bytes->size()) : 0};
}

// Scans all nodes for direct children: "/a" lists "b" for "/a/b" but nothing for "/a/b/c". Names
// come sorted from the map; a missing directory gives an empty list, not an error.
std::vector<std::string> MemoryHost::List(const std::string& directory) {
  std::string normal = Normal(directory);
  std::vector<std::string> names;
  for (const auto& [path, node] : nodes_)
    if (path != "/" && HostDirectoryOf(path) == normal) names.push_back(path.substr(path.rfind('/') + 1));
  return names;
}

// Makes one level only, unlike MakeDirectories; the privacy flag has no effect here.
int MemoryHost::MakeDirectory(const std::string& path, bool) {
  std::string normal = Normal(path);
  if (nodes_.count(normal)) return EEXIST;
  if (!ParentIsDirectory(normal)) return ENOENT;
  nodes_[normal] = Node{true, nullptr};
  return 0;
}

int MemoryHost::Rename(const std::string& from, const std::string& to) {
  auto it = nodes_.find(Normal(from));
  if (it == nodes_.end()) return ENOENT;
  if (it->second.directory) return EPERM;  // no test needs directories moved
  if (!ParentIsDirectory(Normal(to))) return ENOENT;
  // Copied before the erase, which destroys the original. The copy shares the bytes, so open
  // handles follow the file to its new name.
  Node node = it->second;
  nodes_.erase(it);
  nodes_[Normal(to)] = node;
  return 0;
}

int MemoryHost::Remove(const std::string& path) {
  std::string normal = Normal(path);
  auto it = nodes_.find(normal);
  if (it == nodes_.end()) return ENOENT;
  if (it->second.directory && !List(normal).empty()) return ENOTEMPTY;
  nodes_.erase(it);
  return 0;
}

std::optional<DiskSpace> MemoryHost::Space(const std::string& path) {
  if (!Stat(path)) return std::nullopt;
  uint64_t used = UsedBytes();
  // PutFile and Truncate can exceed the capacity; the comparison then reports 0 free, where an
  // unsigned subtraction would wrap to a huge number.
  uint64_t free = capacity_ ? (*capacity_ > used ? *capacity_ - used : 0) : (uint64_t(1) << 30);
  return DiskSpace{used + free, free};
}

std::optional<std::string> MemoryHost::Environment(const std::string& name) {
  auto it = environment_.find(name);
  if (it == environment_.end()) return std::nullopt;
  return it->second;
}

// An empty result means locked. Refusals come only from housesInUse, which locking does not add
// to.
std::string MemoryHost::LockHouse(const std::string& directory, std::string_view program) {
  if (auto other = housesInUse.find(Normal(directory)); other != housesInUse.end()) return other->second;
  lockedHouses.push_back(Normal(directory) + " " + std::string(program));
  return "";
}

std::string MemoryHost::ScratchDirectory() {
  MakeDirectories("/private/run");
  return "/private/run";
}

ChildOutcome MemoryHost::RunChild(const std::vector<std::string>& argv) {
  if (runChild) return runChild(argv);
  ChildOutcome outcome;
  outcome.startError = ENOENT;
  return outcome;
}

// A destination starting with '|' is recorded without the bar and nothing is run; the entry exists
// from the opening on, even if the job writes nothing.
std::unique_ptr<PrinterSink> MemoryHost::OpenPrinter(const std::string& destination, int& error) {
  error = 0;
  if (!destination.empty() && destination[0] == '|') {
    printedToCommands.emplace_back(destination.substr(1), "");
    return std::make_unique<CommandRecorder>(printedToCommands.back().second);
  }
  std::unique_ptr<HostFile> file = Open(destination, OpenMode::Append, error);
  if (!file) return nullptr;
  return std::make_unique<FileAppender>(std::move(file));
}

std::unique_ptr<PrinterSink> MemoryHost::OpenPdfPrinter(const std::string& folder, const std::string& title,
                                                        std::string& created, int& error) {
  error = 0;
  MakeDirectories(folder);
  const auto& t = printoutTime;
  // Takes the first number whose name is free. A failed Open ends the search, since its error is
  // not about a taken name.
  for (int n = 1; n <= 1000; ++n) {
    created = JoinHostPath(folder, PrintoutFileName(t.year, t.month, t.day, t.hour, t.minute, title, n));
    if (Stat(created)) continue;
    std::unique_ptr<HostFile> file = Open(created, OpenMode::Append, error);
    if (!file) break;
    return std::make_unique<FileAppender>(std::move(file));
  }
  // The error is still 0 only when all 1000 names were taken.
  if (error == 0) error = EEXIST;
  created.clear();
  return nullptr;
}

// ---- FaultyHost

class FaultyFile final : public HostFile {
 public:
  FaultyFile(FaultyHost& host, std::unique_ptr<HostFile> file) : host_(host), file_(std::move(file)) {}

  long ReadAt(uint64_t offset, void* buffer, size_t count) override {
    ++host_.reads_;
    if (host_.readFaultAt_ != 0 && host_.reads_ == host_.readFaultAt_) {
      // Cleared before reporting, so a retry of the read succeeds.
      host_.readFaultAt_ = 0;
      return -long(host_.readErrno_);
    }
    return file_->ReadAt(offset, buffer, count);
  }
  // Count decides first: 0 passes the write on, -1 kills, anything else is the errno to report. A
  // failing write of 5 bytes leaves 2 on the disk, one of 1 byte leaves none.
  int WriteAt(uint64_t offset, const void* buffer, size_t count) override {
    int fault = host_.Count(count);
    if (fault == 0) return file_->WriteAt(offset, buffer, count);
    // A process killed between two system calls: the writes before it are on the disk, this
    // one is not, or only its first bytes when the kill came inside it.
    if (fault < 0) {
      if (size_t part = std::min(count, host_.killAfterBytes_); part > 0) file_->WriteAt(offset, buffer, part);
      throw Killed{};
    }
    // A full disk takes what fits before it refuses; a failing write may leave part of it too.
    if (count > 1) file_->WriteAt(offset, buffer, count / 2);
    return fault;
  }
  // A fault strikes before the truncation, so the file keeps its size.
  int Truncate(uint64_t size) override {
    int fault = host_.Count();
    if (fault < 0) throw Killed{};
    return fault != 0 ? fault : file_->Truncate(size);
  }
  int Flush() override {
    int fault = host_.Count();
    if (fault < 0) throw Killed{};
    return fault != 0 ? fault : file_->Flush();
  }
  std::optional<uint64_t> Size() override { return file_->Size(); }

 private:
  FaultyHost& host_;
  std::unique_ptr<HostFile> file_;
};

void FaultyHost::FailWrite(int nth, int hostErrno) {
  // Counts from now: after 7 writes, nth 1 hits the 8th. Zero or less disarms the fault.
  faultAt_ = nth > 0 ? writes_ + nth : 0;
  faultErrno_ = hostErrno;
  killAfterBytes_ = 0;
}

void FaultyHost::KillAtWrite(int nth) { KillInWrite(nth, 0); }

void FaultyHost::KillInWrite(int nth, size_t bytes) {
  // The -1 in place of an errno marks a kill. FailWrite resets the byte count, so it must run
  // before the next line sets it.
  FailWrite(nth, -1);
  killAfterBytes_ = bytes;
}

int FaultyHost::Count(size_t bytes) {
  ++writes_;
  writeSizes_.push_back(bytes);
  if (faultAt_ == 0 || writes_ != faultAt_) return 0;
  // Each fault strikes once; the counter runs on, so a test can arm the next one.
  faultAt_ = 0;
  return faultErrno_;
}

// Opening is not counted, even when it creates or empties a file; only operations on the returned
// file are.
std::unique_ptr<HostFile> FaultyHost::Open(const std::string& path, OpenMode mode, int& error) {
  std::unique_ptr<HostFile> file = disk_.Open(path, mode, error);
  if (!file) return nullptr;
  return std::make_unique<FaultyFile>(*this, std::move(file));
}

}  // namespace pc::testing
