#include "formats/address_format.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace formats {

using namespace address;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void AppendField(std::string& out, int32_t value) {
  char field[kFieldWidth];
  EncodeField(value, field);
  out.append(field, kFieldWidth);
}

AddressIndex Refused(AddressIndex index, AddressIndex::Defect defect, int invariant, int32_t at = 0) {
  index.defect = defect;
  index.invariant = invariant;
  index.at = at;
  return index;
}

}  // namespace

std::optional<int32_t> address::DecodeField(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  if (i == field.size()) return std::nullopt;
  int32_t value = 0;
  for (; i < field.size(); ++i) {
    if (!IsDigit(field[i])) return std::nullopt;
    value = value * 10 + (field[i] - '0');
  }
  return value;
}

std::optional<EntryLine> address::LineAt(std::string_view bytes, int32_t position) {
  EntryLine line{position, position, {}};
  if (position < 0 || size_t(position) >= bytes.size()) return line;
  const size_t available = std::min(kLineRead, bytes.size() - size_t(position));
  const char* begin = bytes.data() + position;
  const void* cr = std::memchr(begin, '\r', available);
  if (cr == nullptr) return std::nullopt;
  const size_t length = size_t(static_cast<const char*>(cr) - begin);
  line.text = std::string_view(begin, length);
  line.next = position + int32_t(length) + 2;
  return line;
}

SplitLine address::SplitIdentifier(std::string_view line) {
  SplitLine split;
  size_t end = line.size();
  while (end > 0 && IsDigit(line[end - 1])) --end;
  if (end == line.size()) {
    split.status = SplitLine::Status::kNoIdentifier;
    return split;
  }
  int64_t value = 0;
  for (size_t i = end; i < line.size(); ++i) {
    value = value * 10 + (line[i] - '0');
    if (value > std::numeric_limits<int32_t>::max()) {
      split.status = SplitLine::Status::kIdentifierTooLarge;
      return split;
    }
  }
  split.text = line.substr(0, end);
  split.identifier = int32_t(value);
  return split;
}

bool address::InScope(std::string_view text) {
  if (text.empty()) return false;
  auto c = uint8_t(text[0]);
  return c >= kFirstCharacter && c <= kLastCharacter;
}

bool address::StorableText(std::string_view text) {
  return text.size() <= kMaxEntryText && text.find('\r') == std::string_view::npos &&
         (text.empty() || !IsDigit(text.back()));
}

namespace {

// Enough to tell a whole copy from the bytes of one cut off, which a kill leaves shorter. Eight
// bytes at a time in four lanes, as a change's copy may be most of a large file.
uint32_t CheckSum(std::string_view bytes, uint32_t seed = 0) {
  constexpr uint64_t kPrime = 0x100000001b3ULL;
  uint64_t lanes[4] = {0xcbf29ce484222325ULL ^ seed, 0x9e3779b97f4a7c15ULL, 0xc2b2ae3d27d4eb4fULL, 0x165667b19e3779f9ULL};
  auto mix = [](uint64_t lane, uint64_t word) {
    lane = (lane ^ word) * kPrime;
    return lane ^ (lane >> 29);
  };
  auto word = [&](size_t at) {  // little-endian, whatever the host
    uint64_t value = 0;
    for (size_t k = 0; k < 8; ++k) value |= uint64_t(uint8_t(bytes[at + k])) << (8 * k);
    return value;
  };
  size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32)
    for (size_t lane = 0; lane < 4; ++lane) lanes[lane] = mix(lanes[lane], word(i + 8 * lane));
  for (; i < bytes.size(); ++i) lanes[0] = mix(lanes[0], uint8_t(bytes[i]));
  uint64_t sum = bytes.size();
  for (uint64_t lane : lanes) sum = mix(sum, lane);
  return uint32_t(sum ^ (sum >> 32));
}

void AppendHex(std::string& out, uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 15u];
}

}  // namespace

std::string address::EncodeChangeCopy(std::string_view after, int32_t from, int32_t to) {
  std::string copy(after.substr(size_t(from), size_t(to - from)));
  copy.reserve(copy.size() + kChangeCopyRecord);
  const size_t record = copy.size();
  copy += kInconsistencyMarker;
  AppendField(copy, from);
  AppendField(copy, to);
  AppendField(copy, int32_t(after.size()));
  AppendHex(copy, CheckSum(std::string_view(copy).substr(record + kFieldWidth), CheckSum(std::string_view(copy).substr(0, record))));
  return copy;
}

std::optional<ChangeCopy> address::FindChangeCopy(std::string_view file) {
  if (file.size() < kChangeCopyRecord) return std::nullopt;
  std::string_view record = file.substr(file.size() - kChangeCopyRecord);
  if (record.substr(0, kFieldWidth) != kInconsistencyMarker) return std::nullopt;
  auto from = DecodeField(record.substr(6, 6)), to = DecodeField(record.substr(12, 6)), size = DecodeField(record.substr(18, 6));
  if (!from || !to || !size || *from < kFieldWidth || *from > *to || *to > *size) return std::nullopt;
  const size_t length = size_t(*to - *from);
  // The copy stands behind the end of the file of after the change.
  if (file.size() < kChangeCopyRecord + length || file.size() - kChangeCopyRecord - length < size_t(*size))
    return std::nullopt;
  std::string_view bytes = file.substr(file.size() - kChangeCopyRecord - length, length);
  std::string sum;
  AppendHex(sum, CheckSum(record.substr(kFieldWidth, 3 * kFieldWidth), CheckSum(bytes)));
  if (record.substr(4 * kFieldWidth) != sum) return std::nullopt;
  return ChangeCopy{*from, *to, *size, bytes};
}

AddressIndex DecodeAddressFile(std::string_view bytes) {
  using Defect = AddressIndex::Defect;
  AddressIndex index;
  if (bytes.size() > size_t(std::numeric_limits<int32_t>::max())) return Refused(index, Defect::kStaticIndex, 10);
  const auto size = int32_t(bytes.size());

  // 1: the static fields.
  if (size < kCountOffset) return Refused(index, Defect::kStaticIndex, 1);
  for (size_t k = 0; k < size_t(kStaticFields); ++k) {
    std::string_view field = bytes.substr(k * kFieldWidth, kFieldWidth);
    if (field == kInconsistencyMarker) return Refused(index, Defect::kMarked, 1);
    auto value = DecodeField(field);
    if (!value) return Refused(index, Defect::kStaticIndex, 1);
    index.statics[k] = *value;
  }

  // 2: N and the slots, closed by an empty line.
  auto field = [&](int64_t offset) -> std::optional<int32_t> {
    if (offset + kFieldWidth > size) return std::nullopt;
    return DecodeField(bytes.substr(size_t(offset), kFieldWidth));
  };
  auto count = field(kCountOffset);
  if (!count) return Refused(index, Defect::kDynamicIndex, 2);
  std::vector<int32_t> dynamic(size_t(*count) + 1);
  dynamic[0] = *count;
  for (int32_t i = 1; i <= *count; ++i) {
    auto slot = field(kCountOffset + int64_t(i) * kFieldWidth);
    if (!slot) return Refused(index, Defect::kDynamicIndex, 2);
    dynamic[size_t(i)] = *slot;
  }
  index.dynamic = std::move(dynamic);
  const int32_t n = *count;
  const int32_t afterSlots = kCountOffset + (n + 1) * kFieldWidth;
  auto closing = LineAt(bytes, afterSlots);
  if (!closing) return Refused(index, Defect::kLineWithoutEnd, 2, afterSlots);
  if (!closing->text.empty()) return Refused(index, Defect::kDynamicIndex, 2);

  // 3 and 4: the bounds of the indexes. Both must describe the lines before anything may move
  // them, or the first change would damage the file further.
  const int32_t entries = kEmptyFileSize + kFieldWidth * n;
  const auto& statics = index.statics;
  if (statics[0] != entries || statics.back() > size) return Refused(index, Defect::kStaticIndex, 3);
  if (!std::is_sorted(statics.begin(), statics.end())) return Refused(index, Defect::kStaticIndex, 3);
  if (bytes.substr(size_t(entries) - 2, 2) != "\r\n") return Refused(index, Defect::kDynamicIndex, 2);
  if (n > 0 && index.dynamic[size_t(n)] == 0) return Refused(index, Defect::kDynamicIndex, 4);

  // 5 and 6: every line in its block and referenced by its own slot.
  for (int32_t position = entries; position < size;) {
    auto line = LineAt(bytes, position);
    if (!line) return Refused(index, Defect::kLineWithoutEnd, 5, position);
    if (line->next > size || bytes[size_t(line->next) - 1] != '\n') return Refused(index, Defect::kDynamicIndex, 5);
    if (!InScope(line->text)) return Refused(index, Defect::kDynamicIndex, 5);
    const auto first = uint8_t(line->text[0]);
    const int32_t blockEnd = first == kLastCharacter ? size : statics[size_t(first + 1 - kFirstCharacter)];
    if (position < statics[size_t(first - kFirstCharacter)] || position >= blockEnd)
      return Refused(index, Defect::kDynamicIndex, 5);
    SplitLine split = SplitIdentifier(line->text);
    if (split.status == SplitLine::Status::kIdentifierTooLarge)
      return Refused(index, Defect::kIdentifierTooLarge, 6, position);
    if (split.status == SplitLine::Status::kNoIdentifier || split.identifier <= 0 || split.identifier > n ||
        index.dynamic[size_t(split.identifier)] != position)
      return Refused(index, Defect::kDynamicIndex, 6);
    index.lineStarts.push_back(position);
    position = line->next;
  }
  auto used = std::count_if(index.dynamic.begin() + 1, index.dynamic.end(), [](int32_t v) { return v != 0; });
  if (size_t(used) != index.lineStarts.size()) return Refused(index, Defect::kDynamicIndex, 6);

  // 7: every block begins at a line or at the end of the file.
  for (int32_t value : statics)
    if (value != size && !std::binary_search(index.lineStarts.begin(), index.lineStarts.end(), value))
      return Refused(index, Defect::kStaticIndex, 7);
  return index;
}

std::string EncodeAddressFile(const std::map<int32_t, std::string>& entries) {
  std::vector<std::pair<std::string, int32_t>> lines;
  int32_t n = 0;
  for (const auto& [identifier, text] : entries) {
    if (identifier < 1) continue;  // no slot to hold it
    lines.emplace_back(text + std::to_string(identifier), identifier);
    n = identifier;
  }
  std::stable_sort(lines.begin(), lines.end());
  int32_t offset = kEmptyFileSize + kFieldWidth * n;
  std::vector<int32_t> slots(size_t(n) + 1, 0);
  std::array<int32_t, kStaticFields> statics;
  statics.fill(-1);
  std::string body;
  for (const auto& [line, identifier] : lines) {
    slots[size_t(identifier)] = offset;
    const int last = std::min<int>(uint8_t(line[0]), kLastCharacter);
    for (int c = kFirstCharacter; c <= last; ++c)
      if (statics[size_t(c - kFirstCharacter)] < 0) statics[size_t(c - kFirstCharacter)] = offset;
    body += line + "\r\n";
    offset += int32_t(line.size()) + 2;
  }
  std::string file;
  for (int32_t value : statics) AppendField(file, value < 0 ? offset : value);
  file += "\r\n";
  AppendField(file, n);
  for (int32_t i = 1; i <= n; ++i) AppendField(file, slots[size_t(i)]);
  return file + "\r\n" + body;
}

std::string NewAddressFileBytes() { return EncodeAddressFile({}); }

namespace {

// The indexes a file's lines imply, N kept: by invariants 5, 6 and 7 the lines behind the index
// determine every field, so there is one index they pass with. Nothing for a line the index
// cannot describe.
std::optional<std::string> IndexedFromLines(std::string_view bytes, int32_t count) {
  const int32_t size = int32_t(bytes.size());
  const int32_t entries = kEmptyFileSize + kFieldWidth * count;
  std::vector<int32_t> slots(size_t(count) + 1, 0);
  std::array<int32_t, kStaticFields> statics;
  statics.fill(size);
  int next = kFirstCharacter;  // the first block whose start is not known yet
  for (int32_t position = entries; position < size;) {
    auto line = LineAt(bytes, position);
    if (!line || line->next > size || bytes[size_t(line->next) - 1] != '\n' || !InScope(line->text))
      return std::nullopt;
    SplitLine split = SplitIdentifier(line->text);
    // An identifier twice: lines of two states of the file, which no index describes.
    if (split.status != SplitLine::Status::kSplit || split.identifier < 1 || split.identifier > count ||
        slots[size_t(split.identifier)] != 0)
      return std::nullopt;
    slots[size_t(split.identifier)] = position;
    for (; next <= uint8_t(line->text[0]); ++next) statics[size_t(next - kFirstCharacter)] = position;
    position = line->next;
  }
  std::string file;
  for (int32_t value : statics) AppendField(file, value);
  file += "\r\n";
  AppendField(file, count);
  for (int32_t i = 1; i <= count; ++i) AppendField(file, slots[size_t(i)]);
  file += "\r\n";
  file.append(bytes.substr(size_t(entries)));
  return file;
}

bool Passes(const std::string& bytes) { return DecodeAddressFile(bytes).defect == AddressIndex::Defect::kNone; }

// A marked file without a copy of its change, or with the copy written over its lines.
std::optional<std::string> RepairLines(std::string_view bytes) {
  auto count = DecodeField(bytes.substr(kCountOffset, kFieldWidth));
  if (!count || int64_t(kEmptyFileSize) + int64_t(kFieldWidth) * *count > int64_t(bytes.size())) return std::nullopt;
  const int32_t entries = kEmptyFileSize + kFieldWidth * *count;
  // The end of the file: behind the line that stands last of all lines the slots refer to.
  int32_t end = entries;
  for (int32_t i = 1; i <= *count; ++i) {
    auto slot = DecodeField(bytes.substr(size_t(kCountOffset + i * kFieldWidth), kFieldWidth));
    if (!slot || *slot < entries || *slot >= int32_t(bytes.size())) continue;  // left to the check below
    auto line = LineAt(bytes, *slot);
    if (line && line->next > end) end = std::min(line->next, int32_t(bytes.size()));
  }
  std::string repaired(bytes.substr(0, size_t(end)));
  EncodeField(entries, repaired.data());
  if (Passes(repaired)) return repaired;
  // The index of the change written, its lines not yet (the lines are those of before it), or the
  // lines of after it under an index written in part.
  std::optional<std::string> indexed = IndexedFromLines(bytes, *count);
  if (indexed && Passes(*indexed)) return indexed;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> RepairMarkedAddressFile(std::string_view bytes) {
  if (bytes.size() < size_t(kEmptyFileSize) || bytes.substr(0, kFieldWidth) != kInconsistencyMarker) return std::nullopt;
  if (std::optional<ChangeCopy> copy = FindChangeCopy(bytes)) {
    std::string copied(bytes.substr(0, size_t(copy->size)));
    copied.replace(size_t(copy->from), copy->bytes.size(), copy->bytes);
    return RepairLines(copied);
  }
  return RepairLines(bytes);
}

}  // namespace formats
