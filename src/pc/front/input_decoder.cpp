#include "pc/front/input_decoder.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "pc/cp437.h"
#include "pc/keys.h"

namespace pc {
namespace {

constexpr size_t kLongestSequence = 32;

// The key of "CSI n ~".
uint8_t TildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return keys::kHome;
    case 2: return keys::kInsert;
    case 3: return keys::kDelete;
    case 4:
    case 8: return keys::kEnd;
    case 5: return keys::kPageUp;
    case 6: return keys::kPageDown;
    case 11: return keys::kF1;
    case 12: return keys::kF2;
    case 13: return keys::kF3;
    case 14: return keys::kF4;
    case 15: return keys::kF5;
    case 17: return keys::kF6;
    case 18: return keys::kF7;
    case 19: return keys::kF8;
    case 20: return keys::kF9;
    case 21: return keys::kF10;
    default: return 0;
  }
}

// The key of a final letter after CSI or SS3.
uint8_t LetterKey(char c) {
  switch (c) {
    case 'A': return keys::kUp;
    case 'B': return keys::kDown;
    case 'C': return keys::kRight;
    case 'D': return keys::kLeft;
    case 'H': return keys::kHome;
    case 'F': return keys::kEnd;
    case 'P': return keys::kF1;
    case 'Q': return keys::kF2;
    case 'R': return keys::kF3;
    case 'S': return keys::kF4;
    case 'Z': return keys::kShiftTab;
    default: return 0;
  }
}

std::vector<int> Parameters(std::string_view text) {
  std::vector<int> values;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    values.push_back(std::atoi(std::string(text.substr(start, end - start)).c_str()));
    start = end + 1;
  }
  return values;
}

}  // namespace

void InputDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  while (!pending_.empty() && DecodeOne()) {
  }
}

void InputDecoder::Flush() {
  if (pending_.empty()) return;
  if (pending_[0] == '\x1b') {
    if (pending_.size() == 1) Key(keys::kEscape, 0x01);
    pending_.clear();  // a sequence cut short gives no key
    return;
  }
  pending_.clear();  // the end of a UTF-8 character that never came
}

InputEvent InputDecoder::Take() {
  InputEvent e = events_.front();
  events_.pop_front();
  return e;
}

void InputDecoder::Key(uint8_t character, uint8_t scan) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = KeyPress{character, scan};
  events_.push_back(e);
}

void InputDecoder::MouseEvent(int button, int column, int row, bool release, bool motion) {
  if (button >= 64) return;  // the wheel is no button of the driver
  if (!motion) {
    uint8_t bit = button == 0 ? 1 : button == 2 ? 2 : button == 1 ? 4 : 0;
    if (release || button == 3) {
      buttons_ = bit && button != 3 ? uint8_t(buttons_ & ~bit) : 0;
    } else {
      buttons_ |= bit;
    }
  }
  InputEvent e;
  e.kind = InputEvent::Kind::Mouse;
  e.mouse = MouseReport{std::max(column, 0), std::max(row, 0), uint8_t(buttons_ & 3)};
  events_.push_back(e);
}

size_t InputDecoder::Csi(size_t from) {
  for (size_t i = from; i < pending_.size(); ++i) {
    uint8_t c = uint8_t(pending_[i]);
    if (c >= 0x40 && c <= 0x7E) return i + 1;
    if (c < 0x20 || c > 0x7E) return std::string::npos;  // not a sequence after all
  }
  return 0;
}

bool InputDecoder::DecodeOne() {
  uint8_t first = uint8_t(pending_[0]);
  if (first != 0x1B) {
    if (first < 0x80) {
      pending_.erase(0, 1);
      switch (first) {
        case 13:
        case 10: Key(keys::kEnter, 0x1C); break;
        case 9: Key(keys::kTab, 0x0F); break;
        case 8:
        case 127: Key(keys::kBackspace, 0x0E); break;
        case 0: break;
        default: Key(first, keys::ScanCodeOf(first)); break;
      }
      return true;
    }
    size_t pos = 0;
    std::optional<char32_t> c = DecodeUtf8(pending_, pos);
    if (!c) return false;  // the rest of the character is still on its way
    pending_.erase(0, pos);
    std::optional<uint8_t> byte = UnicodeToCp437(*c);
    if (byte && *byte >= 0x20) Key(*byte, 0);  // characters outside the code page are ignored
    return true;
  }

  if (pending_.size() < 2) return false;
  char second = pending_[1];
  if (second == 'O') {  // SS3
    if (pending_.size() < 3) return false;
    char final = pending_[2];
    pending_.erase(0, 3);
    if (final == 'M') Key(keys::kEnter, 0x1C);
    else if (uint8_t scan = LetterKey(final)) Key(0, scan);
    return true;
  }
  if (std::isalpha(uint8_t(second))) {
    // ESC and a letter within the escape delay is how a terminal sends Alt and that letter,
    // which the BIOS gives as character 0 with the letter key's scan code.
    pending_.erase(0, 2);
    Key(0, keys::ScanCodeOf(uint8_t(second)));
    return true;
  }
  if (second != '[') {
    // ESC and then another key: the Esc key, and the next one on its own.
    pending_.erase(0, 1);
    Key(keys::kEscape, 0x01);
    return true;
  }
  if (pending_.size() >= 3 && pending_[2] == 'M') {  // X10 mouse: three bytes follow
    if (pending_.size() < 6) return false;
    int b = uint8_t(pending_[3]) - 32, x = uint8_t(pending_[4]) - 32, y = uint8_t(pending_[5]) - 32;
    pending_.erase(0, 6);
    MouseEvent(b & ~(4 | 8 | 16 | 32), x - 1, y - 1, (b & 3) == 3, b & 32);
    return true;
  }
  if (pending_.size() >= 3 && pending_[2] == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
    if (pending_.size() < 4) return false;
    char final = pending_[3];
    pending_.erase(0, 4);
    if (final >= 'A' && final <= 'E') Key(0, uint8_t(keys::kF1 + (final - 'A')));
    return true;
  }
  size_t end = Csi(2);
  if (end == 0) {
    if (pending_.size() > kLongestSequence) pending_.clear();
    return false;
  }
  if (end == std::string::npos) {  // garbage after CSI: dropped up to the offending byte
    size_t bad = 2;
    while (bad < pending_.size() && uint8_t(pending_[bad]) >= 0x20 && uint8_t(pending_[bad]) <= 0x7E) ++bad;
    pending_.erase(0, bad);
    return true;
  }
  std::string_view body(pending_.data() + 2, end - 3);
  char final = pending_[end - 1];
  if (!body.empty() && body[0] == '<' && (final == 'M' || final == 'm')) {  // SGR mouse
    std::vector<int> p = Parameters(body.substr(1));
    if (p.size() == 3) MouseEvent(p[0] & ~(4 | 8 | 16 | 32), p[1] - 1, p[2] - 1, final == 'm', p[0] & 32);
  } else if (final == '~') {
    std::vector<int> p = Parameters(body);
    if (uint8_t scan = TildeKey(p.empty() ? 0 : p[0])) Key(0, scan);
  } else if (body.empty() || (body[0] >= '0' && body[0] <= '9')) {
    // "CSI A" and with modifiers "CSI 1;5A": the key without them.
    if (uint8_t scan = LetterKey(final)) Key(0, scan);
  }
  pending_.erase(0, end);
  return true;
}

}  // namespace pc
