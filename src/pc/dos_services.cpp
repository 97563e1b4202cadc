// The DOS services (interrupt 21h) the programs use: drives and directories (on the machine's
// drive table), disk space, standard output, the date, and starting a program through the
// command interpreter.
#include <algorithm>
#include <cerrno>

#include "pc/cp437.h"
#include "pc/dos_services.h"

namespace pc {
namespace {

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

}  // namespace

DosServices::DosServices(Memory& memory, DosFiles& files, Host& host, Clock& clock, Front& front,
                         TextSink standardOutput, TextSink screen)
    : memory_(memory), files_(files), host_(host), clock_(clock), front_(front),
      standardOutput_(std::move(standardOutput)), screen_(std::move(screen)) {}

uint8_t DosServices::DayOfWeek(CalendarDate d) const {
  // Sakamoto's method: 0 = Sunday, as DOS counts.
  static constexpr int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  int y = d.year - (d.month < 3 ? 1 : 0);
  return uint8_t((y + y / 4 - y / 100 + y / 400 + t[(d.month + 11) % 12] + d.day) % 7);
}

uint8_t DosServices::SelectDrive(uint8_t drive) {
  files_.SelectDrive(char('A' + drive));
  // As DOS: the number of drive letters, at least five.
  char highest = files_.HighestDrive();
  return uint8_t(std::max(5, highest == 0 ? 0 : highest - 'A' + 1));
}

std::optional<DosServices::DiskFigures> DosServices::DiskFree(uint8_t drive) const {
  std::optional<DiskSpace> space = files_.Space(drive == 0 ? char(0) : char('A' + drive - 1));
  if (!space) return std::nullopt;
  // As few sectors per cluster as keep the cluster counts within 16 bits.
  uint32_t sectorsPerCluster = 1;
  while (sectorsPerCluster < 64 && space->totalBytes / (512u * sectorsPerCluster) > 0xFFFF) sectorsPerCluster *= 2;
  uint64_t clusterBytes = 512u * sectorsPerCluster;
  DiskFigures figures;
  figures.sectorsPerCluster = uint16_t(sectorsPerCluster);
  figures.freeClusters = uint16_t(std::min<uint64_t>(space->freeBytes / clusterBytes, 0xFFFF));
  figures.totalClusters = uint16_t(std::min<uint64_t>(space->totalBytes / clusterBytes, 0xFFFF));
  return figures;
}

void DosServices::Service(Registers& r) {
  auto fail = [&r](uint16_t code) {
    r.ax = code;
    r.set_carry(true);
  };
  r.set_carry(false);
  switch (r.ah()) {
    case 0x02: standardOutput_(std::string(1, char(r.dl()))); break;
    case 0x09: {
      std::string text;
      for (uint16_t i = 0; i < 0xFFFF; ++i) {
        char c = char(memory_.Byte(r.ds, uint16_t(r.dx + i)));
        if (c == '$') break;
        text += c;
      }
      standardOutput_(text);
      break;
    }
    case 0x0E: r.set_al(SelectDrive(r.dl())); break;
    case 0x19: r.set_al(uint8_t(files_.CurrentDrive() - 'A')); break;
    case 0x2A: {
      CalendarDate today = clock_.Today();
      r.cx = today.year;
      r.set_dh(today.month);
      r.set_dl(today.day);
      r.set_al(DayOfWeek(today));
      break;
    }
    case 0x36: {
      std::optional<DiskFigures> figures = DiskFree(r.dl());
      if (!figures) {
        // An invalid drive: DOS answers AX = FFFFh; the other registers hold nothing usable,
        // so a caller that multiplies them anyway gets 0.
        r.ax = 0xFFFF;
        r.bx = r.cx = r.dx = 0;
        break;
      }
      r.ax = figures->sectorsPerCluster;
      r.bx = figures->freeClusters;
      r.cx = figures->bytesPerSector;
      r.dx = figures->totalClusters;
      break;
    }
    case 0x39:
    case 0x3B: {
      std::string path = ReadAsciiz(memory_, r.ds, r.dx);
      int error = r.ah() == 0x39 ? files_.MakeDirectory(path) : files_.ChangeDirectory(path);
      if (error != 0) return fail(uint16_t(error));
      break;
    }
    case 0x40: {
      if (r.bx != 1 && r.bx != 2) return fail(6);
      std::string text(r.cx, '\0');
      for (uint16_t i = 0; i < r.cx; ++i) text[i] = char(memory_.Byte(r.ds, uint16_t(r.dx + i)));
      standardOutput_(text);
      r.ax = r.cx;
      break;
    }
    case 0x47: {
      std::optional<std::string> current =
          files_.CurrentDirectoryOf(r.dl() == 0 ? char(0) : char('A' + r.dl() - 1));
      if (!current) return fail(0x0F);
      std::string text = current->substr(0, 63);
      for (size_t i = 0; i <= text.size(); ++i)
        memory_.Byte(r.ds, uint16_t(r.si + i)) = i < text.size() ? uint8_t(text[i]) : 0;
      r.ax = 0x0100;
      break;
    }
    case 0x4B: {
      if (r.al() != 0) return fail(1);
      std::string program = ReadAsciiz(memory_, r.ds, r.dx);
      uint16_t tailOffset = memory_.Word(r.es, uint16_t(r.bx + 2));
      uint16_t tailSegment = memory_.Word(r.es, uint16_t(r.bx + 4));
      uint8_t length = memory_.Byte(tailSegment, tailOffset);
      std::string tail;
      for (uint8_t i = 0; i < length; ++i) tail += char(memory_.Byte(tailSegment, uint16_t(tailOffset + 1 + i)));
      if (!tail.empty() && tail.back() == '\r') tail.pop_back();
      uint16_t error = RunProgram(program, tail);
      if (error != 0) return fail(error);
      break;
    }
    case 0x4D: r.ax = childExitCode_; break;
    default: break;
  }
}

// Starts the program (the command interpreter when the name is empty) and waits for it. The
// system's " /c command" line becomes "-c" and the same command text. What the program writes
// to standard error is shown on the screen afterwards, as DOS would have shown it.
uint16_t DosServices::RunProgram(const std::string& name, const std::string& tail) {
  std::string program = name;
  if (program.empty()) program = host_.Environment("COMSPEC").value_or("");
  if (program.empty()) program = "/bin/sh";
  std::vector<std::string> arguments{program};
  size_t start = tail.find_first_not_of(' ');
  if (start != std::string::npos && tail.size() >= start + 2 && tail[start] == '/' &&
      (tail[start + 1] == 'c' || tail[start + 1] == 'C') && (tail.size() == start + 2 || tail[start + 2] == ' ')) {
    arguments.push_back("-c");
    arguments.push_back(tail.size() > start + 3 ? tail.substr(start + 3) : "");
  } else {
    while (start != std::string::npos) {
      size_t end = tail.find(' ', start);
      arguments.push_back(tail.substr(start, end == std::string::npos ? std::string::npos : end - start));
      start = end == std::string::npos ? end : tail.find_first_not_of(' ', end);
    }
  }
  front_.Suspend();
  ChildOutcome outcome = host_.RunChild(arguments);
  front_.Resume();
  if (outcome.startError != 0) return ExecError(outcome.startError);
  childExitCode_ = uint8_t(outcome.exitCode);
  std::string shown;
  for (char c : Utf8ToCp437(outcome.errors)) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  screen_(shown);
  return 0;
}

}  // namespace pc
