// The DOS services (interrupt 21h) the programs use: drives and directories on the host's file
// system, disk space, standard output, the date, and starting a program through the command
// interpreter.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "pc/cp437.h"
#include "pc/machine_state.h"

extern char** environ;

namespace pc {
namespace {

// A working directory that cannot be read, or is longer than the buffer, counts as "/", so
// InitialiseDos still has an absolute path to compare with the drive's root.
std::string CurrentHostDirectory() {
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
  return buffer.data();
}

std::string Join(std::string directory, std::string_view name) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  directory += name;
  return directory;
}

// The entry of `directory` named `name` in any letter case; an exact match wins.
std::string FindEntry(const std::string& directory, const std::string& name) {
  std::string exact = Join(directory, name);
  struct stat st {};
  // lstat does not follow links, so a link that leads nowhere still counts as the exact match.
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  DIR* d = ::opendir(directory.c_str());
  if (d == nullptr) return exact;
  // Without a match the name stays as written, so a file or directory about to be made gets the
  // caller's spelling.
  std::string found = exact;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = Join(directory, e->d_name);
      break;
    }
  }
  ::closedir(d);
  return found;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The offset wraps at 64 KB within the segment, and `limit` ends the reading of a text that has no
// zero byte.
std::string ReadAsciiz(const Memory& m, uint16_t segment, uint16_t offset, size_t limit = 256) {
  std::string text;
  for (size_t i = 0; i < limit; ++i) {
    char c = char(m.Byte(segment, uint16_t(offset + i)));
    if (c == 0) break;
    text += c;
  }
  return text;
}

// The DOS code of a failed program start.
uint16_t ExecError(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case ENOMEM:
    case E2BIG: return 8;
    case ENOEXEC:
    case ELIBBAD: return 11;
    default: return 5;
  }
}

uint8_t DayOfWeek(CalendarDate d) {
  // Sakamoto's method: 0 = Sunday, as DOS counts.
  static constexpr int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, which puts the leap day at the end of the
  // counted year. For 5 March 1997: 1997 + 499 - 19 + 4 + 2 + 5 = 2488, and 2488 % 7 = 3, a
  // Wednesday.
  int y = d.year - (d.month < 3 ? 1 : 0);
  return uint8_t((y + y / 4 - y / 100 + y / 400 + t[(d.month + 11) % 12] + d.day) % 7);
}

}  // namespace

// Drives are host directories. The current drive's current directory is always the process's
// working directory, so the programs' relative file names mean what DOS meant by them.
void Machine::State::InitialiseDos() {
  for (const auto& [letter, root] : profile.drives) drives[char(std::toupper(letter))] = DosDrive{root, ""};
  currentDrive = char(std::toupper(profile.currentDrive));
  std::string cwd = CurrentHostDirectory();
  // operator[] makes the entry when the profile names a current drive that is not in its list; its
  // empty root then becomes "/".
  DosDrive& current = drives[currentDrive];
  if (current.root.empty()) current.root = "/";
  std::string root = current.root;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::string below;
  if (cwd == root) {
    below = "";
  } else if (root == "/") {
    below = cwd.substr(1);
  } else if (cwd.rfind(root + "/", 0) == 0) {
    // With root /home/d, the directory /home/d/DATA/OLD becomes DATA\OLD. The slash in the
    // comparison keeps /home/d2 from passing as a directory below /home/d.
    below = cwd.substr(root.size() + 1);
  } else {
    ::chdir(root.c_str());
  }
  for (char& c : below)
    if (c == '/') c = '\\';
  // Empty means the root itself. That is also the case after the chdir above, when the program was
  // started outside the drive.
  current.current = below;
}

// Resolves in two steps: the path is first reduced to a list of components, beginning with the
// drive's current directory when it is relative, and FindEntry then looks each one up on the host.
// The last component need not exist, so the result also serves for making a directory. Only an
// unknown drive gives nullopt.
std::optional<std::string> Machine::HostPath(std::string_view dosPath) const {
  const State& s = *state_;
  char letter = s.currentDrive;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    letter = char(std::toupper(uint8_t(dosPath[0])));
    dosPath.remove_prefix(2);
  }
  auto drive = s.drives.find(letter);
  if (drive == s.drives.end()) return std::nullopt;
  std::vector<std::string> parts;
  auto split = [&parts](std::string_view text) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find_first_of("\\/", start);
      if (end == std::string_view::npos) end = text.size();
      std::string part(text.substr(start, end - start));
      if (part == "..") {
        // At the root ".." has nothing to take away and is dropped: with DATA as current
        // directory, "..\..\X" leaves just X.
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
  };
  bool absolute = !dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/');
  if (!absolute) split(drive->second.current);
  split(dosPath);
  std::string path = drive->second.root;
  if (path.empty()) path = "/";
  // Each component is searched in the directory found so far, so the path is built from the real
  // spelling of every level that exists.
  for (const std::string& part : parts) path = FindEntry(path, part);
  return path;
}

// The function number is in AH; arguments and results travel in the other registers. A failure
// sets carry and puts the DOS error code in AX, and the cases leave through `return fail(...)` so
// that nothing after it overwrites that code.
void Machine::State::Dos(Registers& r) {
  auto fail = [&r](uint16_t code) {
    r.ax = code;
    r.set_carry(true);
  };
  auto driveOf = [&](uint8_t number) -> DosDrive* {  // 0 = the current drive, 1 = A
    char letter = number == 0 ? currentDrive : char('A' + number - 1);
    auto it = drives.find(letter);
    return it == drives.end() ? nullptr : &it->second;
  };
  // The DOS form of a host directory below the drive's root, when it is below it.
  auto dosForm = [](const DosDrive& drive, const std::string& host) -> std::optional<std::string> {
    std::string root = drive.root;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::string below;
    if (host == root) return std::string();
    if (root == "/") below = host.substr(1);
    else if (host.rfind(root + "/", 0) == 0) below = host.substr(root.size() + 1);
    else return std::nullopt;
    while (!below.empty() && below.back() == '/') below.pop_back();
    for (char& c : below)
      if (c == '/') c = '\\';
    return below;
  };
  // Cleared first, so a service reports success unless it goes through `fail`. A function number
  // without a case also returns with carry clear and its other registers untouched.
  r.set_carry(false);
  switch (r.ah()) {
    case 0x02: machine.WriteStandardOutput(std::string(1, char(r.dl()))); break;
    case 0x09: {
      std::string text;
      // The text ends at '$', not at a zero byte; the bound ends the loop when a segment holds no
      // '$'.
      for (uint16_t i = 0; i < 0xFFFF; ++i) {
        char c = char(memory.Byte(r.ds, uint16_t(r.dx + i)));
        if (c == '$') break;
        text += c;
      }
      machine.WriteStandardOutput(text);
      break;
    }
    case 0x0E: {
      char letter = char('A' + r.dl());
      auto it = drives.find(letter);
      if (it != drives.end()) {
        std::string host = it->second.root + "/" + it->second.current;
        for (char& c : host)
          if (c == '\\') c = '/';
        // The drive is selected only after the process has moved to a directory on it. An absent
        // drive changes nothing, and the caller still gets the count below.
        if (::chdir(host.c_str()) == 0 || ::chdir(it->second.root.c_str()) == 0) currentDrive = letter;
      }
      // As DOS: the number of drive letters, at least five.
      int highest = drives.empty() ? 0 : drives.rbegin()->first - 'A' + 1;
      // The count goes by the highest letter, not by how many drives are set up: with A and C it
      // is 3 and the answer 5, with F it is 6.
      r.set_al(uint8_t(std::max(5, highest)));
      break;
    }
    case 0x19: r.set_al(uint8_t(currentDrive - 'A')); break;
    case 0x2A: {
      CalendarDate today = clock.Today();
      r.cx = today.year;
      r.set_dh(today.month);
      r.set_dl(today.day);
      r.set_al(DayOfWeek(today));
      break;
    }
    case 0x36: {
      DosDrive* drive = driveOf(r.dl());
      struct statvfs fs {};
      if (drive == nullptr || ::statvfs(drive->root.c_str(), &fs) != 0) {
        // An invalid drive: DOS answers AX = FFFFh; the other registers hold nothing usable,
        // so a caller that multiplies them anyway gets 0.
        r.ax = 0xFFFF;
        r.bx = r.cx = r.dx = 0;
        break;
      }
      // The figures as a FAT disk of at most 2 GB reports them: 512-byte sectors, as few sectors
      // per cluster as keep the cluster counts within 16 bits.
      uint64_t freeBytes = uint64_t(fs.f_bavail) * fs.f_frsize;
      uint64_t totalBytes = uint64_t(fs.f_blocks) * fs.f_frsize;
      // Doubled until the total fits: a disk of 524,288,000 bytes ends at 16 sectors, 8,192 bytes
      // per cluster and 64,000 clusters.
      uint32_t sectorsPerCluster = 1;
      while (sectorsPerCluster < 64 && totalBytes / (512u * sectorsPerCluster) > 0xFFFF) sectorsPerCluster *= 2;
      uint64_t clusterBytes = 512u * sectorsPerCluster;
      r.ax = uint16_t(sectorsPerCluster);
      // Larger disks stop at 64 sectors and are capped at 65,535 clusters, so the product of the
      // figures is at most 2,147,450,880 bytes and fits a signed 32-bit number.
      r.bx = uint16_t(std::min<uint64_t>(freeBytes / clusterBytes, 0xFFFF));
      r.cx = 512;
      r.dx = uint16_t(std::min<uint64_t>(totalBytes / clusterBytes, 0xFFFF));
      break;
    }
    case 0x39:
    case 0x3B: {
      std::string path = ReadAsciiz(memory, r.ds, r.dx);
      std::optional<std::string> host = machine.HostPath(path);
      if (!host) return fail(3);
      if (r.ah() == 0x39) {
        if (::mkdir(host->c_str(), 0755) != 0) return fail(errno == ENOENT || errno == ENOTDIR ? 3 : 5);
        break;
      }
      if (!IsDirectory(*host)) return fail(3);
      char letter = path.size() >= 2 && path[1] == ':' ? char(std::toupper(uint8_t(path[0]))) : currentDrive;
      DosDrive& drive = drives[letter];
      std::optional<std::string> below = dosForm(drive, *host);
      if (!below) return fail(3);
      // Only the current drive's directory moves the process. Another drive just remembers its own
      // until function 0Eh selects it.
      if (letter == currentDrive && ::chdir(host->c_str()) != 0) return fail(errno == EACCES ? 5 : 3);
      // Stored after the chdir has succeeded, so a failure leaves the old directory in force for
      // both DOS and the host.
      drive.current = *below;
      break;
    }
    case 0x40: {
      // Handles 1 and 2, standard output and standard error, go to the same output; any other is
      // answered with 6, invalid handle.
      if (r.bx != 1 && r.bx != 2) return fail(6);
      std::string text(r.cx, '\0');
      for (uint16_t i = 0; i < r.cx; ++i) text[i] = char(memory.Byte(r.ds, uint16_t(r.dx + i)));
      machine.WriteStandardOutput(text);
      r.ax = r.cx;
      break;
    }
    case 0x47: {
      DosDrive* drive = driveOf(r.dl());
      if (drive == nullptr) return fail(0x0F);
      std::string text = drive->current.substr(0, 63);
      // The loop runs one step past the text to write the closing zero; 63 characters and that
      // zero fill the 64 bytes DOS callers provide.
      for (size_t i = 0; i <= text.size(); ++i)
        memory.Byte(r.ds, uint16_t(r.si + i)) = i < text.size() ? uint8_t(text[i]) : 0;
      r.ax = 0x0100;
      break;
    }
    case 0x4B: {
      if (r.al() != 0) return fail(1);
      std::string program = ReadAsciiz(memory, r.ds, r.dx);
      // ES:BX points to the parameter block, which holds the far address of the command tail,
      // offset first. The tail is a length byte followed by that many characters.
      uint16_t tailOffset = memory.Word(r.es, uint16_t(r.bx + 2));
      uint16_t tailSegment = memory.Word(r.es, uint16_t(r.bx + 4));
      uint8_t length = memory.Byte(tailSegment, tailOffset);
      std::string tail;
      for (uint8_t i = 0; i < length; ++i) tail += char(memory.Byte(tailSegment, uint16_t(tailOffset + 1 + i)));
      if (!tail.empty() && tail.back() == '\r') tail.pop_back();
      uint16_t error = RunProgram(program, tail);
      if (error != 0) return fail(error);
      break;
    }
    // Set by RunProgram when a child has ended. A failed start leaves the code of the previous
    // child, and reading it does not clear it.
    case 0x4D: r.ax = childExitCode; break;
    default: break;
  }
}

// Starts the program (the command interpreter when the name is empty) and waits for it. The
// system's " /c command" line becomes "-c" and the same command text. What the program writes
// to standard error is shown on the screen afterwards, as DOS would have shown it.
uint16_t Machine::State::RunProgram(const std::string& name, const std::string& tail) {
  std::string program = name;
  if (program.empty()) {
    const char* comspec = std::getenv("COMSPEC");
    program = comspec && *comspec ? comspec : "/bin/sh";
  }
  std::vector<std::string> arguments{program};
  size_t start = tail.find_first_not_of(' ');
  if (start != std::string::npos && tail.size() >= start + 2 && tail[start] == '/' &&
      (tail[start + 1] == 'c' || tail[start + 1] == 'C') && (tail.size() == start + 2 || tail[start + 2] == ' ')) {
    arguments.push_back("-c");
    // For " /c dir x" `start` is 1, so the text from position 4, "dir x", is passed as one
    // argument and the shell splits it. A bare "/c" gives an empty command.
    arguments.push_back(tail.size() > start + 3 ? tail.substr(start + 3) : "");
  } else {
    // Any other tail is split at spaces, runs of them counting as one; quotes have no special
    // meaning here.
    while (start != std::string::npos) {
      size_t end = tail.find(' ', start);
      arguments.push_back(tail.substr(start, end == std::string::npos ? std::string::npos : end - start));
      start = end == std::string::npos ? end : tail.find_first_not_of(' ', end);
    }
  }
  std::vector<char*> argv;
  // The pointers lead into the strings of `arguments`, which must not change or grow until the
  // child has been started.
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string errorsName = "/tmp/dobrana-stderr-" + std::string(6, 'X');  // mkostemp's template
  // Unlinked at once, the file lives only as long as its descriptors. Unlike a pipe it cannot fill
  // up and block the child while this side merely waits.
  int errors = ::mkostemp(errorsName.data(), O_CLOEXEC);
  if (errors < 0) return 8;
  ::unlink(errorsName.c_str());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy on descriptor 2 stays open in the child, while the close-on-exec original does not
  // reach it.
  posix_spawn_file_actions_adddup2(&actions, errors, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  // Ignored signals stay ignored across a program start, and SIGINT and SIGQUIT are ignored below
  // when the child is started. Resetting them lets Ctrl+C end the child. SIGKILL and SIGSTOP
  // cannot be changed, so they are left out.
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // Suspend and Resume must stay paired; Resume is therefore called before the error check, for a
  // failed start too.
  front.Suspend();
  // While the child owns the terminal, Ctrl+C is its business, as with system().
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  pid_t pid = -1;
  // The name is taken as a path: posix_spawn, unlike posix_spawnp, does not search PATH.
  int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  int status = 0;
  if (error == 0)
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  front.Resume();
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  if (error != 0) {
    ::close(errors);
    return ExecError(error);
  }
  // A child ended by a signal reports 128 + its number, as shells do: SIGINT, 2, gives 130.
  childExitCode = WIFEXITED(status) ? uint8_t(WEXITSTATUS(status)) : uint8_t(128 + WTERMSIG(status));

  // The child shares the file offset and leaves it behind what it wrote, so pread reads from
  // explicit positions, with the length collected so far as the next one.
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::pread(errors, buffer, sizeof buffer, off_t(text.size()))) > 0) text.append(buffer, size_t(n));
  ::close(errors);
  // Converted only once it is complete, so a UTF-8 character lying across two reads is not cut
  // apart.
  for (char c : Utf8ToCp437(text)) {
    if (c == '\n') Teletype('\r');
    Teletype(uint8_t(c));
  }
  return 0;
}

}  // namespace pc
