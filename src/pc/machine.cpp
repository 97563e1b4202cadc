// The machine's core: memory, interrupt dispatch, I/O ports, the keyboard ring and the waiting
// for input that lets the front end present the screen.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "pc/keys.h"
#include "pc/machine_state.h"

namespace pc {

using std::chrono::milliseconds;

Memory::Memory() : bytes_(static_cast<uint8_t*>(std::calloc(kSize, 1))) {
  if (!bytes_) throw std::bad_alloc();
}

void Memory::Release::operator()(uint8_t* bytes) const { std::free(bytes); }

uint16_t Memory::Word(uint16_t segment, uint16_t offset) const {
  return uint16_t(Byte(segment, offset) | (Byte(segment, uint16_t(offset + 1)) << 8));
}

void Memory::SetWord(uint16_t segment, uint16_t offset, uint16_t value) {
  Byte(segment, offset) = uint8_t(value);
  Byte(segment, uint16_t(offset + 1)) = uint8_t(value >> 8);
}

void Memory::Read(FarPtr at, void* out, size_t size) const {
  auto* to = static_cast<uint8_t*>(out);
  if (at.offset + size <= 0x10000 && at.Linear() + size <= kSize) {
    std::memcpy(to, &bytes_[at.Linear()], size);
    return;
  }
  for (size_t i = 0; i < size; ++i) to[i] = Byte(at.segment, uint16_t(at.offset + i));
}

void Memory::Write(FarPtr at, const void* bytes, size_t size) {
  const auto* from = static_cast<const uint8_t*>(bytes);
  if (at.offset + size <= 0x10000 && at.Linear() + size <= kSize) {
    std::memcpy(&bytes_[at.Linear()], from, size);
    return;
  }
  for (size_t i = 0; i < size; ++i) Byte(at.segment, uint16_t(at.offset + i)) = from[i];
}

FarPtr Memory::Vector(uint8_t n) const {
  return FarPtr{Word(0, uint16_t(n * 4 + 2)), Word(0, uint16_t(n * 4))};
}

void Memory::SetVector(uint8_t n, FarPtr handler) {
  SetWord(0, uint16_t(n * 4), handler.offset);
  SetWord(0, uint16_t(n * 4 + 2), handler.segment);
}

namespace {

constexpr uint16_t kRoutineSegment = 0xF000;  // the ROM: where the PC's and the program's routines live
constexpr uint16_t kPrinterPortAddresses[4] = {0x378, 0x278, 0x3BC, 0x2BC};
constexpr milliseconds kBusyPresentInterval{50};

// Services a program calls over and over while it waits for input: they do not end the idle run.
bool IsIdleService(uint8_t n, const Registers& r) {
  if (n == 0x16) return r.ah() == 0x01 || r.ah() == 0x11 || r.ah() == 0x02 || r.ah() == 0x12;
  if (n == 0x33) return true;
  if (n == 0x10) {
    uint8_t f = r.ah();
    return f == 0x03 || f == 0x08 || f == 0x0F || f == 0x1A || f == 0x12;
  }
  return false;
}

}  // namespace

Machine::Machine(HardwareProfile profile, Front& front, Clock& clock, Host& host)
    : state_(std::make_unique<State>(*this, std::move(profile), front, clock, host)) {
  State& s = *state_;
  Memory& m = s.memory;
  const uint16_t b = address::kBiosDataSegment;

  if (s.profile.printers.size() > 4) s.profile.printers.resize(4);
  if (s.profile.displays.size() > 2) s.profile.displays.resize(2);  // as the video BIOS sees them

  int printers = 0;
  for (size_t i = 0; i < s.profile.printers.size(); ++i) {
    if (!s.profile.printers[i].present) continue;
    m.SetWord(b, uint16_t(address::kPrinterPorts + 2 * i), kPrinterPortAddresses[i]);
    ++printers;
  }

  // Equipment word: printers in bits 14-15, diskette drives in bits 0 and 6-7; the video bits
  // follow the mode the video BIOS has set.
  uint16_t equipment = uint16_t((printers << 14) | (m.Word(b, address::kEquipmentWord) & 0x30));
  int diskettes = int(s.profile.drives.count('A')) + int(s.profile.drives.count('B'));
  if (diskettes > 0) equipment |= uint16_t(1 | ((diskettes - 1) << 6));
  if (s.profile.mouseButtons > 0) equipment |= 0x04;
  m.SetWord(b, address::kEquipmentWord, equipment);

  m.SetVector(0x10, InstallHandler([&s](Registers& r) { s.video.Service(r); }));
  m.SetVector(0x16, InstallHandler([&s](Registers& r) { s.keyboard.Service(r); }));
  m.SetVector(0x17, InstallHandler([&s](Registers& r) { s.printers.Service(r); }));
  m.SetVector(0x21, InstallHandler([&s](Registers& r) { s.dos.Service(r); }));
  m.SetVector(0x2F, InstallHandler([&s](Registers& r) { s.xms.Multiplex(r, s.xmsEntry); }));
  if (s.profile.mouseButtons > 0) m.SetVector(0x33, InstallHandler([&s](Registers& r) { s.mouse.Service(r); }));
  if (s.profile.xmsKilobytes > 0) {
    s.xmsEntry = InstallHandler([&s](Registers& r) { s.xms.Service(r); });
  }
}

Machine::~Machine() { state_->printers.EndAllJobs(); }

Memory& Machine::memory() { return state_->memory; }
const Memory& Machine::memory() const { return state_->memory; }
const HardwareProfile& Machine::profile() const { return state_->profile; }
Clock& Machine::clock() { return state_->clock; }
Front& Machine::front() { return state_->front; }
Host& Machine::host() { return state_->host; }
DosFiles& Machine::files() { return state_->files; }
const DosFiles& Machine::files() const { return state_->files; }

void Machine::Interrupt(uint8_t n, Registers& regs) {
  if (!IsIdleService(n, regs)) state_->idlePolls = 0;
  // A program that is busy for a while (printing, copying) is seen at work, as on a real screen;
  // the front end sends only what changed.
  if (state_->clock.Now() - state_->lastPresent >= kBusyPresentInterval) Present();
  FarPtr vector = state_->memory.Vector(n);
  if (vector.IsNull()) return;
  CallFar(vector, regs);
}

FarPtr Machine::InstallHandler(Handler handler) {
  State& s = *state_;
  if (s.nextRoutine >= 0xFFF0) throw std::length_error("Internal error InstallHandler: no room for routines");
  FarPtr at{kRoutineSegment, s.nextRoutine};
  s.nextRoutine = uint16_t(s.nextRoutine + 4);
  s.routines[at.Linear()] = std::move(handler);
  return at;
}

void Machine::CallFar(FarPtr entry, Registers& regs) {
  auto it = state_->routines.find(entry.Linear());
  if (it == state_->routines.end())
    throw std::logic_error("Internal error CallFar: no routine at " + std::to_string(entry.segment) + ":" +
                           std::to_string(entry.offset));
  // Routines are only ever added, at new addresses, and the map's entries stay where they are:
  // a routine may install others while it runs.
  it->second(regs);
}

// ---- I/O ports

uint8_t Machine::In(uint16_t port) { return state_->video.In(port); }
void Machine::Out(uint16_t port, uint8_t value) { state_->video.Out(port, value); }

// ---- Standard output, the screen, the speaker

void Machine::WriteStandardOutput(std::string_view cp437) {
  if (!state_->front.TakeStandardOutputNow(cp437)) state_->standardOutput.append(cp437);
  for (char c : cp437) state_->video.Teletype(uint8_t(c));
}

std::string Machine::TakeStandardOutput() {
  std::string text;
  text.swap(state_->standardOutput);
  return text;
}

uint16_t Machine::VideoSegment() const { return state_->video.Segment(); }
uint8_t Machine::ActivePage() const { return state_->video.ActivePage(); }
uint8_t Machine::BorderColour() const { return state_->video.Border(); }

ScreenImage Machine::Screen() const {
  const State& s = *state_;
  const uint16_t b = address::kBiosDataSegment;
  ScreenImage image;
  image.cells = s.memory.Linear(s.video.PageAddress(s.video.ActivePage()));
  image.columns = 80;
  image.rows = 25;
  uint16_t cursor = s.memory.Word(b, uint16_t(bda::kCursorPositions + 2 * (s.video.ActivePage() & 7)));
  image.cursorX = cursor & 0xFF;
  image.cursorY = cursor >> 8;
  image.cursorVisible = (s.memory.Byte(b, bda::kCursorShape + 1) & 0x20) == 0 && image.cursorX < 80 &&
                        image.cursorY < 25;
  image.blink = s.video.Blink();
  return image;
}

void Machine::Present() {
  state_->lastPresent = state_->clock.Now();
  state_->front.Present(Screen());
}

void Machine::Tone(unsigned hertz, unsigned duration) {
  state_->front.Tone(hertz, duration);
  state_->clock.Sleep(std::chrono::milliseconds(duration));
}

// ---- Input

milliseconds Machine::State::IdleTimeout() const {
  // The first polls return at once (the program may have more to do); a program that keeps
  // polling is waiting, and then the front end may block until input comes.
  if (idlePolls < 2) return milliseconds(0);
  if (idlePolls < 10) return milliseconds(10);
  return Front::kWaiting;
}

void Machine::State::WaitForInput(milliseconds timeout) {
  if (int signal = front.EndRequest()) throw EndRequested{signal};
  // A print job ends when the program waits for a key with nothing left to print.
  if (timeout >= Front::kWaiting) printers.EndJobs();
  machine.Present();
  std::optional<InputEvent> event = front.Poll(timeout);
  if (int signal = front.EndRequest()) throw EndRequested{signal};
  if (event) {
    idlePolls = 0;
    Apply(*event);
  } else {
    ++idlePolls;
  }
}

void Machine::State::Apply(const InputEvent& event) {
  if (event.kind == InputEvent::Kind::Key) {
    if (!machine.PushKey(event.key)) machine.Tone(440, 50);  // the BIOS beeps at a full buffer
    return;
  }
  mouse.Report(event.mouse);
}

bool Machine::PushKey(KeyPress key) { return state_->keyboard.Push(key); }

}  // namespace pc
