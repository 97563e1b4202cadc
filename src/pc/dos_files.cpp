#include "pc/dos_files.h"

#include <strings.h>

#include <cerrno>
#include <random>
#include <vector>

#include "formats/temporary_name_format.h"
#include "pc/cp437.h"
#include "pc/failure.h"
#include "pc/pc.h"

namespace pc {

int DosErrorOf(int hostErrno) {
  switch (hostErrno) {
    case 0: return 0;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR: return kAccessDenied;
    case EBADF: return kFileNotOpen;
    default: return kDiskWriteError;
  }
}

void RuntimeError(int code, std::string_view operation, std::string_view file) {
  // The file name is the host's (UTF-8); the message is code page 437 like every other output line.
  std::string line = "Runtime error " + std::to_string(code) + " during " + std::string(operation) +
                     " of " + Utf8ToCp437(file) + "\r\n";
  throw ProgramExit{code, line};
}

void EndWith(const Failure& failure) {
  if (failure.Internal()) throw ProgramExit{failure.code, failure.message};
  RuntimeError(failure.code, failure.operation, failure.file);
}

// ---- File

File::File(std::unique_ptr<HostFile> file, std::string hostPath, int dosError)
    : file_(std::move(file)), path_(std::move(hostPath)), error_(dosError) {}

bool File::Failed(int dosError) {
  error_ = dosError;
  return false;
}

std::optional<size_t> File::ReadAt(uint64_t offset, void* buffer, size_t count) {
  if (!file_) {
    Failed(kFileNotOpen);
    return std::nullopt;
  }
  long n = file_->ReadAt(offset, buffer, count);
  if (n < 0) {
    Failed(kDiskReadError);
    return std::nullopt;
  }
  error_ = 0;
  return size_t(n);
}

bool File::ReadExactAt(uint64_t offset, void* buffer, size_t count) {
  auto n = ReadAt(offset, buffer, count);
  if (n && *n != count) error_ = kDiskReadError;
  return n && *n == count;
}

bool File::WriteAt(uint64_t offset, const void* buffer, size_t count) {
  if (!file_) return Failed(kFileNotOpen);
  if (int e = file_->WriteAt(offset, buffer, count); e != 0) return Failed(DosErrorOf(e));
  error_ = 0;
  return true;
}

bool File::Truncate(uint64_t size) {
  if (!file_) return Failed(kFileNotOpen);
  if (int e = file_->Truncate(size); e != 0) return Failed(DosErrorOf(e));
  error_ = 0;
  return true;
}

bool File::Flush() {
  if (!file_) return Failed(kFileNotOpen);
  if (int e = file_->Flush(); e != 0) return Failed(DosErrorOf(e));
  error_ = 0;
  return true;
}

std::optional<uint64_t> File::Size() {
  if (!file_) {
    Failed(kFileNotOpen);
    return std::nullopt;
  }
  std::optional<uint64_t> size = file_->Size();
  error_ = size ? 0 : kDiskReadError;
  return size;
}

// ---- The drive table

namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path.empty() ? "/" : path;
}

// The components of a DOS path after the drive, "." and ".." applied to `parts`.
void ApplyComponents(std::string_view text, std::vector<std::string>& parts) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = text.size();
    std::string part(text.substr(start, end - start));
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
}

char DriveLetterOf(std::string_view& dosPath, char current) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    char letter = char(std::toupper(uint8_t(dosPath[0])));
    dosPath.remove_prefix(2);
    return letter;
  }
  return current;
}

}  // namespace

DosFiles::DosFiles(Host& host, const HardwareProfile& profile) : host_(host) {
  for (const auto& [letter, root] : profile.drives)
    drives_[char(std::toupper(uint8_t(letter)))] = Drive{WithoutTrailingSlash(root), ""};
  current_ = char(std::toupper(uint8_t(profile.currentDrive)));
  Drive& drive = drives_[current_];
  if (drive.root.empty()) drive.root = "/";
  // The current directory of the hard disk is where the program was started, when that lies on it.
  if (auto below = BelowRoot(drive, host_.WorkingDirectory())) drive.current = *below;
}

std::optional<std::string> DosFiles::BelowRoot(const Drive& drive, const std::string& hostPath) const {
  std::string path = WithoutTrailingSlash(hostPath);
  std::string below;
  if (path == drive.root) return std::string();
  if (drive.root == "/") below = path.substr(1);
  else if (path.rfind(drive.root + "/", 0) == 0) below = path.substr(drive.root.size() + 1);
  else return std::nullopt;
  for (char& c : below)
    if (c == '/') c = '\\';
  return below;
}

const DosFiles::Drive* DosFiles::DriveOf(char letter) const {
  auto it = drives_.find(letter == 0 ? current_ : char(std::toupper(uint8_t(letter))));
  return it == drives_.end() ? nullptr : &it->second;
}

std::string DosFiles::FindEntry(const std::string& directory, const std::string& name, bool exactMissing) const {
  std::string exact = JoinHostPath(directory, name);
  if (!exactMissing && host_.Stat(exact)) return exact;
  std::string found;
  for (const std::string& entry : host_.List(directory)) {
    if (entry == name) return exact;  // a link that leads nowhere is still this name
    if (found.empty() && ::strcasecmp(entry.c_str(), name.c_str()) == 0) found = entry;
  }
  return found.empty() ? exact : JoinHostPath(directory, found);
}

std::optional<std::string> DosFiles::AsWritten(std::string_view dosPath, std::vector<std::string>& parts) const {
  const Drive* drive = DriveOf(DriveLetterOf(dosPath, current_));
  if (drive == nullptr) return std::nullopt;
  bool absolute = !dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/');
  if (!absolute) ApplyComponents(drive->current, parts);
  ApplyComponents(dosPath, parts);
  std::string path = drive->root;
  for (const std::string& part : parts) path = JoinHostPath(path, part);
  return path;
}

std::string DosFiles::Search(std::string_view dosPath, const std::vector<std::string>& parts) const {
  const Drive* drive = DriveOf(DriveLetterOf(dosPath, current_));
  auto prefix = [&](size_t count) {
    std::string path = drive->root;
    for (size_t i = 0; i < count; ++i) path = JoinHostPath(path, parts[i]);
    return path;
  };
  // The name found last time is still an answer while it is there and nothing has the name as
  // written (an exact match wins, a link that leads nowhere included).
  const std::string asWritten = prefix(parts.size());
  if (auto it = found_.find(asWritten); it != found_.end()) {
    std::string target;
    if (host_.ResolveLinks(asWritten, target) == 0 && host_.Stat(it->second))
      return it->second;
    found_.erase(it);
  }
  // The deepest directory on the path that is there as written: every component up to it is its
  // own exact match, so only those after it are looked for in the directories' lists.
  size_t there = parts.size() - 1;
  std::string path = prefix(there);
  while (there > 0 && !host_.Stat(path)) path = prefix(--there);
  path = FindEntry(path, parts[there], true);
  for (size_t i = there + 1; i < parts.size(); ++i) path = FindEntry(path, parts[i]);
  if (path != asWritten) {
    if (found_.size() >= 256) found_.clear();
    found_.emplace(asWritten, path);
  }
  return path;
}

std::optional<std::string> DosFiles::HostPath(std::string_view dosPath) const {
  std::vector<std::string> parts;
  std::optional<std::string> path = AsWritten(dosPath, parts);
  // A path that is there as it is written needs no search: every directory on it is there too.
  if (!path || parts.empty() || host_.Stat(*path)) return path;
  return Search(dosPath, parts);
}

std::string DosFiles::NameForMessages(std::string_view dosPath) const {
  return HostPath(dosPath).value_or(std::string(dosPath));
}

std::string DosFiles::CurrentDirectory() const {
  std::string directory = HostPath(std::string(1, current_) + ":").value_or("/");
  if (directory.back() != '/') directory += '/';
  return directory;
}

std::optional<std::string> DosFiles::CurrentDirectoryOf(char drive) const {
  const Drive* d = DriveOf(drive);
  if (d == nullptr) return std::nullopt;
  return d->current;
}

char DosFiles::HighestDrive() const { return drives_.empty() ? char(0) : drives_.rbegin()->first; }

bool DosFiles::SelectDrive(char drive) {
  const Drive* d = DriveOf(drive);
  if (d == nullptr) return false;
  auto entry = host_.Stat(d->root);
  if (!entry || !entry->directory) return false;
  current_ = char(std::toupper(uint8_t(drive)));
  return true;
}

int DosFiles::ChangeDirectory(std::string_view dosPath) {
  std::string_view rest = dosPath;
  char letter = DriveLetterOf(rest, current_);
  std::optional<std::string> host = HostPath(dosPath);
  if (!host) return kPathNotFound;
  auto entry = host_.Stat(*host);
  if (!entry || !entry->directory) return kPathNotFound;
  Drive& drive = drives_[letter];
  std::optional<std::string> below = BelowRoot(drive, *host);
  if (!below) return kPathNotFound;
  drive.current = *below;
  return 0;
}

std::string DosFiles::LockHouse(std::string_view dosDirectory, std::string_view program) {
  std::optional<std::string> directory = dosDirectory.empty() ? CurrentDirectory() : HostPath(dosDirectory);
  if (!directory) return "";  // an absent drive: nothing can be written there
  if (directory->size() > 1 && directory->back() == '/') directory->pop_back();
  const std::string refusal = host_.LockHouse(*directory, program);
  std::string lines;
  for (char c : Utf8ToCp437(refusal)) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

int DosFiles::MakeDirectory(std::string_view dosPath) {
  std::optional<std::string> host = HostPath(dosPath);
  if (!host) return kPathNotFound;
  int e = host_.MakeDirectory(*host);
  if (e == 0) return 0;
  return e == ENOENT || e == ENOTDIR ? kPathNotFound : kAccessDenied;
}

std::optional<DiskSpace> DosFiles::Space(char drive) const {
  const Drive* d = DriveOf(drive);
  if (d == nullptr) return std::nullopt;
  return host_.Space(d->root);
}

std::optional<uint64_t> DosFiles::FreeBytes(char drive) const {
  std::optional<DiskSpace> space = Space(drive);
  if (!space) return std::nullopt;
  return space->freeBytes;
}

// ---- Files

File DosFiles::Open(std::string_view dosPath, File::Mode mode) {
  std::vector<std::string> parts;
  std::optional<std::string> host = AsWritten(dosPath, parts);
  if (!host) return File(nullptr, std::string(dosPath), kPathNotFound);
  OpenMode hostMode = mode == File::Mode::Read        ? OpenMode::Read
                      : mode == File::Mode::ReadWrite ? OpenMode::ReadWrite
                                                      : OpenMode::Create;
  int error = 0;
  std::unique_ptr<HostFile> file;
  if (mode == File::Mode::Create) {
    // A file is made only once no other letter case of its name is there.
    if (!parts.empty() && !host_.Stat(*host)) host = Search(dosPath, parts);
    file = host_.Open(*host, hostMode, error);
  } else {
    // A file that is there as written is opened straight away: no look-up before, no search.
    file = host_.Open(*host, hostMode, error);
    if (!file && (error == ENOENT || error == ENOTDIR) && !parts.empty()) {
      std::string found = Search(dosPath, parts);
      if (found != *host) {
        host = std::move(found);
        file = host_.Open(*host, hostMode, error);
      }
    }
  }
  // A link that leads nowhere (a stick not mounted) is no missing file that may be made anew.
  std::string target;
  if (error == ENOENT && host_.ResolveLinks(*host, target) != 0) return File(nullptr, *host, kPathNotFound);
  return File(std::move(file), *host, DosErrorOf(error));
}

std::optional<uint64_t> DosFiles::Size(std::string_view dosPath) const {
  std::optional<std::string> host = HostPath(dosPath);
  if (!host) return std::nullopt;
  std::optional<HostEntry> entry = host_.Stat(*host);
  if (!entry || !entry->regular) return std::nullopt;
  return entry->size;
}

bool DosFiles::Exists(std::string_view dosPath) const {
  std::optional<uint64_t> size = Size(dosPath);
  return size && *size > 0;
}

int DosFiles::TryRead(std::string_view dosPath, std::string& bytes, std::string_view* failedOperation) {
  auto failed = [&](std::string_view operation, int code) {
    if (failedOperation) *failedOperation = operation;
    return code;
  };
  File file = Open(dosPath, File::Mode::Read);
  if (!file.IsOpen()) return failed("open", file.error());
  std::optional<uint64_t> size = file.Size();
  if (!size) return failed("read", file.error());
  bytes.assign(size_t(*size), '\0');
  std::optional<size_t> read = file.ReadAt(0, bytes.data(), bytes.size());
  if (!read) return failed("read", file.error());
  // The file may have shrunk since its size was looked up.
  bytes.resize(*read);
  return 0;
}

std::string DosFiles::Read(std::string_view dosPath) {
  std::string bytes;
  std::string_view operation;
  if (int code = TryRead(dosPath, bytes, &operation); code != 0) RuntimeError(code, operation, NameForMessages(dosPath));
  return bytes;
}

std::optional<std::string> DosFiles::ReadIfPresent(std::string_view dosPath) {
  std::string bytes;
  std::string_view operation;
  int code = TryRead(dosPath, bytes, &operation);
  if (code == kFileNotFound || code == kPathNotFound) return std::nullopt;
  if (code != 0) RuntimeError(code, operation, NameForMessages(dosPath));
  return bytes;
}

int DosFiles::TryReplace(std::string_view dosPath, std::string_view bytes) {
  return TryReplaceWith(dosPath, [&](File& file) {
    if (file.WriteAt(0, bytes.data(), bytes.size())) return 0;
    return file.error();
  });
}

int DosFiles::TryReplaceWith(std::string_view dosPath, const std::function<int(File& file)>& write) {
  std::optional<std::string> name = HostPath(dosPath);
  if (!name) return kPathNotFound;
  // A link is kept: the file it leads to is replaced. One that leads nowhere (a stick not
  // mounted) is an error, never a reason to put a new file in its place.
  std::string target;
  if (int e = host_.ResolveLinks(*name, target); e != 0) return e == ENOENT ? kPathNotFound : DosErrorOf(e);
  // A crash or a full disk leaves either the old file or the new one, never a mixture. The new
  // file takes the old one's mode, owner and group before it holds a byte, so nothing becomes
  // readable that was not.
  std::string temporary;
  int error = 0;
  std::unique_ptr<HostFile> made = CreateBeside(target, temporary, error);
  if (!made) return DosErrorOf(error);
  host_.CopyPermissions(target, temporary);
  File file(std::move(made), temporary, 0);
  int code = write(file);
  if (code == 0 && !file.Flush()) code = file.error();
  file.Close();
  if (code == 0) code = DosErrorOf(host_.Rename(temporary, target));
  if (code != 0) {
    host_.Remove(temporary);
    return code;
  }
  host_.SyncDirectory(HostDirectoryOf(target));
  return 0;
}

std::unique_ptr<HostFile> DosFiles::CreateBeside(const std::string& target, std::string& temporary, int& error) {
  const std::string directory = HostDirectoryOf(target);
  const std::string name = target.substr(target.find_last_of('/') + 1);
  // What a killed run left beside this file goes first; the names of other files stay.
  for (const std::string& entry : host_.List(directory)) {
    if (formats::IsLeftoverTemporary(entry, name)) host_.Remove(JoinHostPath(directory, entry));
  }
  // Made where nothing is, under a name nobody knows beforehand: a file or a link put there is
  // never written through, only a reason to draw another name.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const uint64_t drawn = uint64_t(random()) << 32 | uint64_t(random());
    temporary = JoinHostPath(directory, formats::TemporaryNameBeside(name, drawn));
    std::unique_ptr<HostFile> file = host_.Open(temporary, OpenMode::CreateNew, error);
    if (file || error != EEXIST) return file;
  }
  return nullptr;
}

void DosFiles::Replace(std::string_view dosPath, std::string_view bytes) {
  if (int code = TryReplace(dosPath, bytes); code != 0) RuntimeError(code, "write", NameForMessages(dosPath));
}

int DosFiles::TryAppend(std::string_view dosPath, std::string_view bytes) {
  std::optional<std::string> host = HostPath(dosPath);
  if (!host) return kPathNotFound;
  int error = 0;
  std::unique_ptr<HostFile> file = host_.Open(*host, OpenMode::Append, error);
  if (!file) return DosErrorOf(error);
  // All or nothing: a write that failed half way (a full disk) is cut back to the old length, so
  // no piece of the bytes is left for the next append to follow.
  const std::optional<uint64_t> before = file->Size();
  if (!before) return kDiskReadError;
  error = file->WriteAt(0, bytes.data(), bytes.size());
  if (error == 0) error = file->Flush();
  if (error != 0 && file->Truncate(*before) == 0) file->Flush();
  return DosErrorOf(error);
}

void DosFiles::Append(std::string_view dosPath, std::string_view bytes) {
  if (int code = TryAppend(dosPath, bytes); code != 0) RuntimeError(code, "write", NameForMessages(dosPath));
}

// ---- Screen copies

File DosFiles::CreateScratchFile(const std::string& directory, std::string_view name) {
  std::string path = JoinHostPath(directory, name);
  int error = 0;
  std::unique_ptr<HostFile> file = host_.Open(path, OpenMode::CreateNew, error);
  return File(std::move(file), path, DosErrorOf(error));
}

void DosFiles::RemoveScratch(const std::string& hostPath) { host_.Remove(hostPath); }

}  // namespace pc
