// The emulated PC: everything above this header sees a real-mode PC and nothing of Linux.
//
// Programs address the 1 MiB memory with segment:offset, call services through Interrupt(n, regs)
// and read the CRT controller through In/Out. The terminal (Front), the time (Clock) and the rest
// of the host (Host: files, child processes, printer sinks, the environment) are the machine's
// three seams; programs reach files by DOS path through files() (pc/dos_files.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.h"
#include "pc/printer_jobs.h"

namespace pc {

class DosFiles;

struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;
  uint32_t Linear() const { return (uint32_t(segment) << 4) + offset; }
  bool IsNull() const { return segment == 0 && offset == 0; }
  friend bool operator==(const FarPtr&, const FarPtr&) = default;
};

// The registers a service reads and writes; flags bit 0 is the carry flag.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0, flags = 0;

  uint8_t al() const { return uint8_t(ax); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t bl() const { return uint8_t(bx); }
  uint8_t bh() const { return uint8_t(bx >> 8); }
  uint8_t cl() const { return uint8_t(cx); }
  uint8_t ch() const { return uint8_t(cx >> 8); }
  uint8_t dl() const { return uint8_t(dx); }
  uint8_t dh() const { return uint8_t(dx >> 8); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
  void set_cl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
  void set_ch(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
  void set_dl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
  void set_dh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
  bool carry() const { return flags & 1; }
  void set_carry(bool c) { flags = uint16_t(c ? (flags | 1) : (flags & ~1)); }
  bool zero() const { return flags & 0x40; }  // keyboard service 01h: set when no key waits
  void set_zero(bool z) { flags = uint16_t(z ? (flags | 0x40) : (flags & ~0x40)); }
};

// The BIOS data area at 0040:0000: every field the PC and the programs use, by offset.
namespace bda {
inline constexpr uint16_t kSegment = 0x0040;
inline constexpr uint16_t kPrinterPorts = 0x08;  // four words, 0 = no port
inline constexpr uint16_t kEquipmentWord = 0x10;
inline constexpr uint16_t kShiftFlags = 0x17;
inline constexpr uint16_t kKeyboardHead = 0x1A;       // offsets into this segment
inline constexpr uint16_t kKeyboardTail = 0x1C;
inline constexpr uint16_t kKeyboardRingStart = 0x1E;  // 16 slots up to 0x3C
inline constexpr uint16_t kKeyboardRingEnd = 0x3E;
inline constexpr uint16_t kVideoMode = 0x49;
inline constexpr uint16_t kColumns = 0x4A;
inline constexpr uint16_t kVideoBufferLength = 0x4C;
inline constexpr uint16_t kPageStart = 0x4E;
inline constexpr uint16_t kCursorPositions = 0x50;  // eight words: column low, row high
inline constexpr uint16_t kCursorShape = 0x60;      // end line low, start line high
inline constexpr uint16_t kActivePage = 0x62;
inline constexpr uint16_t kCrtPort = 0x63;
inline constexpr uint16_t kModeControl = 0x65;
inline constexpr uint16_t kBufferStart = 0x80;  // the bounds of the keyboard ring
inline constexpr uint16_t kBufferEnd = 0x82;
inline constexpr uint16_t kLastRow = 0x84;
inline constexpr uint16_t kCharHeight = 0x85;
}  // namespace bda

// Well-known addresses of the memory map; the BIOS data area's fields by their table above.
namespace address {
inline constexpr uint16_t kBiosDataSegment = bda::kSegment;
using bda::kCrtPort;
using bda::kEquipmentWord;
using bda::kKeyboardHead;
using bda::kKeyboardRingEnd;
using bda::kKeyboardRingStart;
using bda::kKeyboardTail;
using bda::kPrinterPorts;
using bda::kVideoBufferLength;
inline constexpr uint16_t kColourText = 0xB800;
inline constexpr uint16_t kMonoText = 0xB000;
inline constexpr FarPtr kPrinterStatus{0x0000, 0x01E4};
}  // namespace address

class Memory {
 public:
  static constexpr uint32_t kSize = 1u << 20;
  Memory();

  uint8_t& Byte(uint16_t segment, uint16_t offset) { return bytes_[Wrap(segment, offset)]; }
  uint8_t Byte(uint16_t segment, uint16_t offset) const { return bytes_[Wrap(segment, offset)]; }
  uint16_t Word(uint16_t segment, uint16_t offset) const;
  void SetWord(uint16_t segment, uint16_t offset, uint16_t value);
  // `size` bytes from segment:offset on, the offset wrapping inside the segment as the
  // processor's string instructions wrap it.
  void Read(FarPtr at, void* out, size_t size) const;
  void Write(FarPtr at, const void* bytes, size_t size);
  uint8_t* Linear(uint32_t address) { return &bytes_[address % kSize]; }
  const uint8_t* Linear(uint32_t address) const { return &bytes_[address % kSize]; }

  FarPtr Vector(uint8_t n) const;
  void SetVector(uint8_t n, FarPtr handler);

 private:
  static uint32_t Wrap(uint16_t s, uint16_t o) { return ((uint32_t(s) << 4) + o) % kSize; }
  struct Release {
    void operator()(uint8_t* bytes) const;
  };
  // Zero pages of the host, each made when it is first touched: a program uses a few dozen of
  // the 256, so a start writes no megabyte of zeros.
  std::unique_ptr<uint8_t[], Release> bytes_;
};

// ---- What the PC has: a value the programs build from the host and tests build by hand.

enum class Adapter : uint8_t { None = 0, Vga = 1, Ega = 2, Mda = 3, Hercules = 4, Cga = 5 };
enum class Monitor : uint8_t { None = 0, Mono = 1, Colour = 2, EgaColour = 3, AnalogMono = 4, AnalogColour = 5 };

struct DisplayAdapter {
  Adapter adapter = Adapter::Vga;
  Monitor monitor = Monitor::AnalogColour;
};

// One printer port. A destination that starts with '|' is a shell command the bytes are piped to,
// any other is a file or device path the bytes are appended to; an empty one captures the bytes in
// memory (tests read them back through PrinterJobs::Capture). A PDF port files every job as a
// PDF of its own in the folder `destination` (Host::OpenPdfPrinter).
struct PrinterPort {
  std::string destination;
  bool present = true;  // false: a gap in the port table (LPT2 configured without LPT1)
  bool pdf = false;
};

struct HardwareProfile {
  std::vector<DisplayAdapter> displays{DisplayAdapter{}};  // the active adapter first; at most two
  uint8_t videoMode = 3;                                   // 3 colour text, 7 monochrome text
  std::vector<PrinterPort> printers{PrinterPort{"LPT1.PRN"}};  // LPT1 .. LPT4
  uint8_t mouseButtons = 2;                                     // 0: no mouse driver
  uint32_t xmsKilobytes = 16384;                                // 0: no XMS driver
  std::map<char, std::string> drives;  // upper-case letter -> host directory
  char currentDrive = 'C';             // the drive of the current directory, the hard disk

  // The profile of this Linux host: DOBRANA_LPTn, DOBRANA_DRIVE_x, DOBRANA_XMS_KB.
  static HardwareProfile FromHost(Host& host);
};

// ---- The front end seam: the PC presents the active page and asks for input.

struct ScreenImage {
  const uint8_t* cells = nullptr;  // rows × columns × (character, attribute)
  int columns = 80, rows = 25;
  int cursorX = 0, cursorY = 0;
  bool cursorVisible = true;
  bool blink = true;  // attribute bit 7 blinks (true) or selects bright backgrounds
};

struct KeyPress {
  uint8_t character = 0;
  uint8_t scan = 0;
};

struct MouseReport {
  int column = 0, row = 0;  // cells
  uint8_t buttons = 0;      // bit 0 left, bit 1 right
};

struct InputEvent {
  enum class Kind { Key, Mouse } kind = Kind::Key;
  KeyPress key;
  MouseReport mouse;
};

class Front {
 public:
  // A poll with at least this timeout means the program is waiting for input and has nothing else
  // to do: the scripted front ends the run there when its queue is empty.
  static constexpr std::chrono::milliseconds kWaiting{100};

  virtual ~Front() = default;
  virtual void Present(const ScreenImage& screen) = 0;
  // Waits at most `timeout` for input; nothing when none came.
  virtual std::optional<InputEvent> Poll(std::chrono::milliseconds timeout) = 0;
  virtual void Tone(unsigned hertz, unsigned milliseconds) = 0;
  // A child program owns the terminal between these two.
  virtual void Suspend() {}
  virtual void Resume() {}
  // A front end without a screen in use takes standard output at once (true); the others leave
  // it to the machine, which keeps it for after the terminal is restored.
  virtual bool TakeStandardOutputNow(std::string_view cp437) { return false; }
  // The signal number of a request to end the program (Ctrl+C, a hang-up, a termination
  // signal), 0 while there is none.
  virtual int EndRequest() const { return 0; }
};

// ---- One clock for dates, delays and timeouts.

struct CalendarDate {
  uint16_t year = 0;
  uint8_t month = 0, day = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual CalendarDate Today() const = 0;
  virtual std::chrono::milliseconds Now() const = 0;  // monotonic
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// ---- Ending a program: every exit code leaves through this exception, so tests and fuzzers
// observe it and the entry point restores the terminal before the process ends.
struct ProgramExit {
  int code = 0;
  std::string message;  // code page 437 lines for standard output, each ending in "\r\n"
};

// The user or the system asked the program to end: thrown at the program's next wait for input,
// so it ends in order (a program that keeps data saves it first). Not a std::exception, so that
// no handler of the programs takes it by accident. The entry point ends with 128 + the signal.
struct EndRequested {
  int signal = 0;
};

// ---- The machine.

class Machine {
 public:
  using Handler = std::function<void(Registers&)>;

  Machine(HardwareProfile profile, Front& front, Clock& clock, Host& host);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory& memory();
  const Memory& memory() const;
  const HardwareProfile& profile() const;
  Clock& clock();
  Front& front();
  Host& host();
  // The drive table and the files on it: the one way above the PC to a file.
  DosFiles& files();
  const DosFiles& files() const;

  // Calls the handler the vector of n points at; a vector of 0 is "not in use" and does nothing.
  // Keyboard service 01h and mouse service 03h with nothing pending present the screen and poll
  // the front end (and throw EndRequested when the front end has a request to end): the first polls of a run return at once, a program that keeps polling is
  // waiting and the front end may block for up to Front::kWaiting. Any other service (except
  // the video BIOS's queries) ends such a run; keyboard service 00h blocks until a key comes.
  // A vector that points at no routine is a fault of the program (std::logic_error).
  void Interrupt(uint8_t n, Registers& regs);
  // Gives a routine of the program a far address that vectors and far calls can point at.
  FarPtr InstallHandler(Handler handler);
  // A far call to a routine of the PC or the program (the XMS driver's entry, for one).
  void CallFar(FarPtr entry, Registers& regs);

  // I/O ports: the CRT controllers (index 0x3D4/0x3B4, data +1) and their status ports.
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  // Text a program writes to standard output (code page 437). It is shown on the emulated screen
  // as DOS would; while the screen is in use TakeStandardOutput hands it over, for the entry
  // point to write to the real standard output after the terminal is restored. A front end
  // without a screen (no terminal) writes it out at once instead.
  void WriteStandardOutput(std::string_view cp437);
  std::string TakeStandardOutput();

  // The print jobs of the printer ports: their ends, titles and files, and the bytes a port in
  // memory has received.
  PrinterJobs& printerJobs();
  const PrinterJobs& printerJobs() const;

  // Presents the screen without waiting; waiting services do this themselves.
  void Present();

  // What the front end shows: the video segment of the selected display (by the CRT port in the
  // BIOS data area), the active page and its BIOS cursor.
  uint16_t VideoSegment() const;
  uint8_t ActivePage() const;
  ScreenImage Screen() const;
  uint8_t BorderColour() const;

  // The speaker: a tone of that pitch for that long (the clock waits for it).
  void Tone(unsigned hertz, unsigned duration);

  // Puts a key into the BIOS ring as the keyboard interrupt would; false when the ring is full.
  bool PushKey(KeyPress key);


 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pc
