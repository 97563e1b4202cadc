// The disk as the euro conversion writes it: every call that changes something is one of these, so
// a test can cut the conversion off at any of them (a killed process, a full disk) and look at
// what is left.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace euro {

class Disk {
 public:
  virtual ~Disk() = default;

  // The whole file; none with `error` set (ENOENT when there is no such file).
  virtual std::optional<std::string> Read(const std::string& path, int& error) = 0;
  // The names in a directory (without "." and ".."); none when it cannot be read.
  virtual std::optional<std::vector<std::string>> Names(const std::string& directory) = 0;
  // The permission bits of a file, none when it cannot be looked at.
  virtual std::optional<unsigned> Mode(const std::string& path) = 0;

  // A new file of this name, created exclusively (never one that exists); a handle >= 0, or
  // -errno.
  virtual int Create(const std::string& path, unsigned mode) = 0;
  // All of `bytes`, or errno.
  virtual int Write(int handle, std::string_view bytes) = 0;
  // Onto the disk (fsync), or errno.
  virtual int Sync(int handle) = 0;
  virtual int Close(int handle) = 0;
  // Puts `from` in the place of `to` in one step, or errno.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // 0 also when there was no such file.
  virtual int Remove(const std::string& path) = 0;
  // The directory's entries onto the disk, so renames before it outlast a power cut.
  virtual int SyncDirectory(const std::string& directory) = 0;
};

// The host's file system.
class PosixDisk : public Disk {
 public:
  std::optional<std::string> Read(const std::string& path, int& error) override;
  std::optional<std::vector<std::string>> Names(const std::string& directory) override;
  std::optional<unsigned> Mode(const std::string& path) override;
  int Create(const std::string& path, unsigned mode) override;
  int Write(int handle, std::string_view bytes) override;
  int Sync(int handle) override;
  int Close(int handle) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  int SyncDirectory(const std::string& directory) override;
};

// Writes `bytes` as `path` whole: a new file of an unguessable name beside it (created exclusively,
// written, flushed), renamed into its place, the directory flushed. On any failure the new file is
// removed again and `path` is as it was; 0 or the errno of the failed step, and in `step` which
// one it was ("anlegen", "schreiben", "ersetzen").
int WriteWhole(Disk& disk, const std::string& directory, const std::string& name, std::string_view bytes,
               const char** step);

// Whether `name` is a new file WriteWhole left behind for `target` when it was cut off.
bool IsLeftoverOf(std::string_view name, std::string_view target);

}  // namespace euro
