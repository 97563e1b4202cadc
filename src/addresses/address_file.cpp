#include "addresses/address_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include "pc/pc.h"

namespace addresses {
namespace {

constexpr std::array<std::string_view, kLastErrorCode> kErrorTexts = {
    "static index is out of scope",
    "no such identifier (dynamic)",
    "init-error: static adress info is inconsistent",
    "no next entry",
    "entry without index encountered",
    "no matching entry (static)",
    "init-error: dynamic adress info is inconsistent",
    "identifier references illegal offset (dynamic)",
    "no previous entry",
    "index/id mismatch (cc)",
    "alphabetic order of file violated (cc)",
    "number of detected entries differ from dynamic to static (cc)",
    "file inconsistency detected (cc)",
    "address file full: offset beyond six digits",
    "entry text cannot be stored (too long, CR or trailing digit)",
};

using formats::address::InScope;

// Thrown by Fail, caught by Guard: the operation under way is given up.
struct Abandoned {};

// 1 when two neighbouring lines stand out of byte order; a missing neighbour never does.
int32_t Break(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  return a && b && a->compare(*b) > 0 ? 1 : 0;
}

}  // namespace

std::string_view ErrorText(int code) {
  if (code < 1 || code > kLastErrorCode) return {};
  return kErrorTexts[size_t(code - 1)];
}

// ---------------------------------------------------------------------------------------------
// Opening

bool AddressFile::Init() {
  return Guard([&]() -> bool {
    file_.Close();
    image_.clear();
    changing_ = false;
    undo_.clear();
    static_.fill(0);
    dynamic_.assign(1, 0);
    writtenDynamic_.clear();
    lineStarts_.clear();
    orderBreaks_ = 0;
    cursor_ = -1;

    file_ = files_.Open(fileName_, pc::File::Mode::ReadWrite);
    path_ = file_.path();
    if (!file_.IsOpen()) {
      // Only a missing file is made anew; one that exists but cannot be opened is never touched.
      if (file_.error() != pc::kFileNotFound) FailFile(file_.error(), "open", path_);
      if (int error = files_.TryReplace(fileName_, NewAddressFileBytes()); error != 0)
        FailFile(error, "create", path_);
      file_ = files_.Open(fileName_, pc::File::Mode::ReadWrite);
      if (!file_.IsOpen()) FailFile(file_.error(), "open", path_);
    }
    auto size = file_.Size();
    if (!size) FailFile(file_.error(), "read", path_);
    if (*size > uint64_t(std::numeric_limits<int32_t>::max())) {
      lastError_ = kStaticInconsistent;
      return false;
    }
    image_.resize(size_t(*size));
    if (!file_.ReadExactAt(0, image_.data(), image_.size())) FailFile(file_.error(), "read", path_);
    fileSize_ = int64_t(*size);

    if (!ReadIndexes()) return false;
    Rewind();
    return true;
  });
}

bool AddressFile::ReadIndexes() {
  using Defect = formats::AddressIndex::Defect;
  formats::AddressIndex index = formats::DecodeAddressFile(image_);
  switch (index.defect) {
    case Defect::kNone: lastError_ = 0; break;
    case Defect::kStaticIndex: lastError_ = kStaticInconsistent; break;
    case Defect::kDynamicIndex: lastError_ = kDynamicInconsistent; break;
    case Defect::kMarked: lastError_ = kFileInconsistency; break;
    // A line the reader cannot take back, or digits beyond any identifier: a damaged file like
    // the others, refused before anything reads a line of it.
    case Defect::kLineWithoutEnd:
    case Defect::kIdentifierTooLarge: lastError_ = kDynamicInconsistent; break;
  }
  static_ = index.statics;
  dynamic_ = std::move(index.dynamic);
  lineStarts_ = std::move(index.lineStarts);
  if (lastError_ != 0) return false;
  writtenDynamic_ = dynamic_;
  // A field the file holds otherwise than we write it ("000556") is formatted again by the next change.
  for (size_t i = 0; i < writtenDynamic_.size(); ++i) {
    char written[kFieldWidth];
    formats::address::EncodeField(dynamic_[i], written);
    if (image_.compare(size_t(kCountOffset) + i * kFieldWidth, kFieldWidth, written, kFieldWidth) != 0)
      writtenDynamic_[i] = -1;
  }
  std::optional<std::string_view> previous;
  for (int32_t start : lineStarts_) {
    std::string_view text = ReadEntryLine(start).text;
    orderBreaks_ += Break(previous, text);
    previous = text;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

AddressFile::Line AddressFile::ReadEntryLine(int32_t position) const {
  std::optional<Line> line = formats::address::LineAt(image_, position);
  if (!line) EndAtLineWithoutEnd(position);
  return *line;
}

void AddressFile::EndAtLineWithoutEnd(int32_t position) const {
  const size_t available = std::min(formats::address::kLineRead, image_.size() - size_t(position));
  std::string message = "s=" + image_.substr(size_t(position), available) + " i=" + std::to_string(available) +
                        " fp=" + std::to_string(position) + "\r\n";
  Fail(pc::Failure::InternalError(1, message));
}

void AddressFile::EndAtOverlongNumber() const {
  Fail(pc::Failure::InternalError(1, "Internal fatal error in CutNumber !\r\n"));
}

void AddressFile::Fail(pc::Failure failure) const {
  failure_ = failure;
  if (onFailure_) onFailure_(failure);
  throw Abandoned{};
}

template <typename Body>
bool AddressFile::Guard(Body body) {
  if (!failure_) {
    try {
      return body();
    } catch (const Abandoned&) {
    }
  }
  lastError_ = kEngineFailed;
  return false;
}

bool AddressFile::CutNumber(std::string_view line, FileEntry& entry) {
  formats::address::SplitLine split = formats::address::SplitIdentifier(line);
  if (split.status == formats::address::SplitLine::Status::kIdentifierTooLarge) EndAtOverlongNumber();
  if (split.status == formats::address::SplitLine::Status::kNoIdentifier) {
    entry.text.clear();
    lastError_ = kEntryWithoutIndex;
    return false;
  }
  entry.text.assign(split.text);
  entry.identifier = split.identifier;
  return true;
}

bool AddressFile::Refuse(uint16_t code) {
  lastError_ = code;
  return false;
}

bool AddressFile::ValidIdentifier(CustomerNumber identifier) const {
  return identifier > 0 && identifier <= SlotCount() && dynamic_[size_t(identifier)] != 0;
}

int32_t AddressFile::After(const Line& line) const { return line.next >= ImageSize() ? -1 : line.next; }

void AddressFile::Rewind() {
  cursor_ = static_[0] == ImageSize() ? -1 : static_[0];
}

bool AddressFile::NextEntry(FileEntry& entry) {
  return Guard([&]() -> bool {
    if (cursor_ == -1) {
      entry.text.clear();
      return Refuse(kNoNextEntry);
    }
    Line line = ReadEntryLine(cursor_);
    if (!CutNumber(line.text, entry)) return false;
    cursor_ = After(line);
    return true;
  });
}

bool AddressFile::StepBack() {
  return Guard([&]() -> bool {
    lastError_ = kNoPreviousEntry;
    int32_t limit = cursor_ == -1 ? std::numeric_limits<int32_t>::max() : cursor_;
    // The slot values are the line starts; the largest one below the cursor.
    auto below = std::lower_bound(lineStarts_.begin(), lineStarts_.end(), limit);
    if (below == lineStarts_.begin() || *(below - 1) <= 0) return false;
    cursor_ = *(below - 1);
    return true;
  });
}

bool AddressFile::PreviousEntry(FileEntry& entry) {
  return Guard([&]() -> bool {
    entry.text.clear();
    const int32_t remembered = cursor_;
    if (!StepBack()) return false;
    if (!StepBack()) {
      cursor_ = remembered;
      return false;
    }
    Line line = ReadEntryLine(cursor_);
    lastError_ = kEntryWithoutIndex;
    if (!CutNumber(line.text, entry)) return false;
    cursor_ = After(line);
    return true;
  });
}

bool AddressFile::LoadDynamic(FileEntry& entry) {
  return Guard([&]() -> bool {
    entry.text.clear();
    cursor_ = -1;
    if (!ValidIdentifier(entry.identifier)) return Refuse(kNoSuchIdentifier);
    int32_t offset = dynamic_[size_t(entry.identifier)];
    if (offset > ImageSize() || offset < static_[0]) return Refuse(kIllegalOffset);
    Line line = ReadEntryLine(offset);
    if (!CutNumber(line.text, entry)) return false;
    cursor_ = After(line);
    return true;
  });
}

size_t AddressFile::FirstLineAtOrAfter(int32_t offset) const {
  return size_t(std::lower_bound(lineStarts_.begin(), lineStarts_.end(), offset) - lineStarts_.begin());
}

std::optional<std::string_view> AddressFile::LineText(size_t index) const {
  if (index >= lineStarts_.size()) return std::nullopt;
  return ReadEntryLine(lineStarts_[index]).text;
}

int32_t AddressFile::OffsetOfLine(size_t index) const {
  return index < lineStarts_.size() ? lineStarts_[index] : ImageSize();
}

// The first line, reading forward from the block of the first character, for which `stop` holds.
// Lines of later blocks always stop the search; while every line stands in byte order the answer
// is found by halving, otherwise line by line as the file is read.
template <typename Stop>
size_t AddressFile::FirstLineWhere(uint8_t firstCharacter, Stop stop) const {
  const size_t begin = FirstLineAtOrAfter(static_[firstCharacter - kFirstCharacter]);
  auto text = [&](size_t i) { return ReadEntryLine(lineStarts_[i]).text; };
  if (orderBreaks_ == 0) {
    const size_t end = firstCharacter == kLastCharacter
                           ? lineStarts_.size()
                           : FirstLineAtOrAfter(static_[firstCharacter + 1 - kFirstCharacter]);
    size_t low = begin, high = end;
    while (low < high) {
      size_t middle = low + (high - low) / 2;
      if (stop(text(middle))) high = middle;
      else low = middle + 1;
    }
    return low;
  }
  size_t i = begin;
  while (i < lineStarts_.size() && !stop(text(i))) ++i;
  return i;
}

bool AddressFile::FindFirst(std::string_view key, FileEntry& entry) {
  return Guard([&]() -> bool {
    cursor_ = -1;
    if (key.empty()) {
      // Every entry begins with the empty key: the first one of the file.
      if (lineStarts_.empty()) {
        entry.text.clear();
        return Refuse(kNoMatchingEntry);
      }
      Line line = ReadEntryLine(lineStarts_.front());
      if (!CutNumber(line.text, entry)) return false;
      cursor_ = After(line);
      return true;
    }
    if (!InScope(key)) {
      entry.text.clear();
      return Refuse(kStaticOutOfScope);
    }
    size_t found = FirstLineWhere(uint8_t(key[0]), [&](std::string_view text) {
      return text.substr(0, key.size()).compare(key) >= 0;
    });
    if (found == lineStarts_.size() || ReadEntryLine(lineStarts_[found]).text.substr(0, key.size()) != key) {
      entry.text.clear();
      return Refuse(kNoMatchingEntry);
    }
    Line line = ReadEntryLine(lineStarts_[found]);
    if (!CutNumber(line.text, entry)) return false;
    cursor_ = After(line);
    return true;
  });
}

int32_t AddressFile::FindInsertPosition(std::string_view text) const {
  return OffsetOfLine(FirstLineWhere(uint8_t(text[0]), [&](std::string_view line) {
    return line.substr(0, text.size()).compare(text) >= 0;
  }));
}

int32_t AddressFile::FindAddPosition(std::string_view newLine) const {
  return OffsetOfLine(FirstLineWhere(uint8_t(newLine[0]), [&](std::string_view line) {
    return line.compare(newLine) > 0;
  }));
}

int32_t AddressFile::EntryCount() const {
  // Every identifier in use has its line and every line its identifier: the lines are counted.
  return int32_t(lineStarts_.size());
}

int32_t AddressFile::EntryOrdinal(CustomerNumber identifier) const {
  // Reading the file from the start counts the lines before the identifier's own line.
  if (!ValidIdentifier(identifier)) return -1;
  return int32_t(FirstLineAtOrAfter(dynamic_[size_t(identifier)])) + 1;
}

bool AddressFile::EntryAtOrdinal(int32_t ordinal, FileEntry& entry) {
  return Guard([&]() -> bool {
    entry.text.clear();
    if (ordinal < 1) return Refuse(kNoPreviousEntry);
    if (size_t(ordinal) > lineStarts_.size()) return Refuse(kNoNextEntry);
    Line line = ReadEntryLine(lineStarts_[size_t(ordinal) - 1]);
    if (!CutNumber(line.text, entry)) return false;
    cursor_ = After(line);
    return true;
  });
}

// ---------------------------------------------------------------------------------------------
// Changing

int32_t AddressFile::FreeIdentifier() const {
  for (int32_t i = 1; i < SlotCount(); ++i)
    if (dynamic_[size_t(i)] == 0) return i;
  return SlotCount() + 1;
}

CustomerNumber AddressFile::NewIdentifier() {
  CustomerNumber identifier = FreeIdentifier();
  if (identifier > SlotCount()) {
    dynamic_.push_back(0);
    dynamic_[0] = identifier;
  }
  return identifier;
}

// Every change keeps the invariants of the format: the checks come before anything is changed
// (5: the first character, 11: a text the file can take back, 10: offsets of six digits).
bool AddressFile::AddEntry(FileEntry& entry) {
  return Guard([&]() -> bool {
    if (!InScope(entry.text)) return Refuse(kStaticOutOfScope);
    if (!formats::address::StorableText(entry.text)) return Refuse(kEntryNotStorable);
    const CustomerNumber identifier = FreeIdentifier();
    const std::string line = entry.text + std::to_string(identifier);
    const int32_t length = int32_t(line.size()) + 2;
    const int32_t grown = identifier > SlotCount() ? kFieldWidth : 0;
    if (int64_t(ImageSize()) + length + grown > kMaxFieldValue) return Refuse(kFileFull);

    entry.identifier = NewIdentifier();
    const uint8_t first = uint8_t(line[0]);
    const int32_t position = FindAddPosition(line);
    const size_t index = FirstLineAtOrAfter(position);
    auto before = index > 0 ? LineText(index - 1) : std::nullopt;
    orderBreaks_ += Break(before, line) + Break(line, LineText(index)) - Break(before, LineText(index));

    for (int32_t i = 1; i <= SlotCount(); ++i)
      if (dynamic_[size_t(i)] >= position) dynamic_[size_t(i)] += length;
    dynamic_[size_t(entry.identifier)] = position;
    for (int c = first + 1; c <= kLastCharacter; ++c) Static(uint8_t(c)) += length;
    for (size_t i = index; i < lineStarts_.size(); ++i) lineStarts_[i] += length;
    lineStarts_.insert(lineStarts_.begin() + std::ptrdiff_t(index), position);

    BeginChange();
    const int32_t size = ImageSize();
    MoveFileBlock(position, position + length, size - position);
    WriteRaw(position, line + "\r\n");
    cursor_ = position + length == ImageSize() ? -1 : position + length;
    const bool resized = WriteIdxDynamic();
    WriteStatic();
    EndChange(position, -1, resized);
    return true;
  });
}

bool AddressFile::DeleteEntry(CustomerNumber identifier) {
  return Guard([&]() -> bool {
    if (!ValidIdentifier(identifier)) return Refuse(kNoSuchIdentifier);
    const int32_t position = dynamic_[size_t(identifier)];
    const Line line = ReadEntryLine(position);
    const int32_t length = int32_t(line.text.size()) + 2;
    const uint8_t first = uint8_t(line.text[0]);
    const size_t index = FirstLineAtOrAfter(position);
    auto before = index > 0 ? LineText(index - 1) : std::nullopt;
    orderBreaks_ += Break(before, LineText(index + 1)) - Break(before, line.text) - Break(line.text, LineText(index + 1));

    for (int32_t i = 1; i <= SlotCount(); ++i)
      if (dynamic_[size_t(i)] > position) dynamic_[size_t(i)] -= length;
    if (identifier == SlotCount()) {
      // Invariant 4: N shrinks past every free slot on top.
      int32_t count = SlotCount() - 1;
      while (count > 0 && dynamic_[size_t(count)] == 0) --count;
      dynamic_.resize(size_t(count) + 1);
      dynamic_[0] = count;
    } else {
      dynamic_[size_t(identifier)] = 0;
    }
    for (int c = first + 1; c <= kLastCharacter; ++c) Static(uint8_t(c)) -= length;
    lineStarts_.erase(lineStarts_.begin() + std::ptrdiff_t(index));
    for (size_t i = index; i < lineStarts_.size(); ++i) lineStarts_[i] -= length;

    BeginChange();
    const int32_t size = ImageSize();
    MoveFileBlock(line.next, position, size - line.next);
    CutImage(size - length);
    cursor_ = position == ImageSize() ? -1 : position;
    const bool resized = WriteIdxDynamic();
    WriteStatic();
    EndChange(position, -1, resized);
    return true;
  });
}

bool AddressFile::ModifyEntry(const FileEntry& entry) {
  return Guard([&]() -> bool {
    if (!InScope(entry.text)) return Refuse(kStaticOutOfScope);
    if (!ValidIdentifier(entry.identifier)) return Refuse(kNoSuchIdentifier);
    if (!formats::address::StorableText(entry.text)) return Refuse(kEntryNotStorable);
    const CustomerNumber identifier = entry.identifier;
    const int32_t oldPosition = dynamic_[size_t(identifier)];
    const Line oldLine = ReadEntryLine(oldPosition);
    const int32_t oldLength = int32_t(oldLine.text.size()) + 2;
    const std::string line = entry.text + std::to_string(identifier);
    const int32_t length = int32_t(line.size()) + 2;
    if (int64_t(ImageSize()) - oldLength + length > kMaxFieldValue) return Refuse(kFileFull);

    const int32_t position = FindInsertPosition(entry.text);
    const uint8_t oldFirst = uint8_t(oldLine.text[0]);
    const uint8_t first = uint8_t(line[0]);

    // The order of neighbours: take the old line out, then put the new one in at its place.
    const size_t oldIndex = FirstLineAtOrAfter(oldPosition);
    const size_t newIndex = FirstLineAtOrAfter(position);
    auto oldBefore = oldIndex > 0 ? LineText(oldIndex - 1) : std::nullopt;
    auto oldAfter = LineText(oldIndex + 1);
    orderBreaks_ += Break(oldBefore, oldAfter) - Break(oldBefore, oldLine.text) - Break(oldLine.text, oldAfter);
    size_t beforeIndex = newIndex == oldIndex + 1 ? oldIndex : newIndex;  // skips the old line
    auto newBefore = beforeIndex > 0 ? LineText(beforeIndex - 1) : std::nullopt;
    auto newAfter = LineText(newIndex == oldIndex ? oldIndex + 1 : newIndex);
    orderBreaks_ += Break(newBefore, line) + Break(line, newAfter) - Break(newBefore, newAfter);

    auto moved = [&](int32_t v) {
      return v - (v > oldPosition ? oldLength : 0) + (v >= position ? length : 0);
    };
    for (int32_t i = 1; i <= SlotCount(); ++i)
      if (dynamic_[size_t(i)] != 0) dynamic_[size_t(i)] = moved(dynamic_[size_t(i)]);
    const int32_t newPosition = position - (oldPosition < position ? oldLength : 0);
    dynamic_[size_t(identifier)] = newPosition;
    for (int c = oldFirst + 1; c <= kLastCharacter; ++c) Static(uint8_t(c)) -= oldLength;
    for (int c = first + 1; c <= kLastCharacter; ++c) Static(uint8_t(c)) += length;
    lineStarts_.erase(lineStarts_.begin() + std::ptrdiff_t(oldIndex));
    for (int32_t& v : lineStarts_) v = moved(v);
    lineStarts_.insert(lineStarts_.begin() + std::ptrdiff_t(newIndex > oldIndex ? newIndex - 1 : newIndex),
                       newPosition);

    BeginChange();
    const int32_t size = ImageSize();
    if (position > oldPosition) {
      MoveFileBlock(oldPosition + oldLength, oldPosition, position - (oldPosition + oldLength));
      MoveFileBlock(position, position - oldLength + length, size - position);
      CutImage(size - oldLength + length);
    } else {
      MoveFileBlock(oldPosition + oldLength, oldPosition + length, size - (oldPosition + oldLength));
      CutImage(size - oldLength + length);
      MoveFileBlock(position, position + length, oldPosition - position);
    }
    WriteRaw(newPosition, line + "\r\n");
    cursor_ = newPosition + length == ImageSize() ? -1 : newPosition + length;
    const bool resized = WriteIdxDynamic();
    WriteStatic();
    // A line of its old length moves only the lines between its two places; behind them nothing changes.
    EndChange(std::min(position, oldPosition), length == oldLength ? std::max(position, oldPosition + oldLength) : -1,
              resized);
    return true;
  });
}

// Each step of the change keeps what it writes over, so that a change the disk refuses can be
// taken back.
void AddressFile::BeginChange() {
  changing_ = true;
  undo_.clear();
  indexChangedTo_ = 0;
}

void AddressFile::Save(int32_t at, int32_t count) {
  Undo step;
  step.size = image_.size();
  step.savedAt = at;
  if (size_t(at) < image_.size())
    step.saved.assign(image_, size_t(at), std::min(size_t(count), image_.size() - size_t(at)));
  undo_.push_back(std::move(step));
}

void AddressFile::MoveFileBlock(int32_t from, int32_t to, int32_t count) {
  if (count <= 0 || from == to) return;
  // The block itself stays in the image at its new place; lost are only the bytes of its new
  // place that it did not cover before.
  const int32_t lostFrom = to > from ? std::max(to, from + count) : to;
  const int32_t lostTo = to > from ? to + count : std::min(from, to + count);
  Save(lostFrom, lostTo - lostFrom);
  undo_.back().from = from;
  undo_.back().to = to;
  undo_.back().count = count;
  if (size_t(to) + size_t(count) > image_.size()) image_.resize(size_t(to) + size_t(count));
  std::memmove(image_.data() + to, image_.data() + from, size_t(count));
}

void AddressFile::WriteRaw(int32_t position, std::string_view bytes) {
  Save(position, int32_t(bytes.size()));
  if (size_t(position) + bytes.size() > image_.size()) image_.resize(size_t(position) + bytes.size());
  std::memcpy(image_.data() + position, bytes.data(), bytes.size());
}

void AddressFile::CutImage(int32_t size) {
  if (size >= ImageSize()) return;
  Save(size, ImageSize() - size);
  image_.resize(size_t(size));
}

void AddressFile::TakeBackChange() {
  for (auto step = undo_.rbegin(); step != undo_.rend(); ++step) {
    if (step->count > 0) {
      const size_t needed = size_t(std::max(step->from, step->to)) + size_t(step->count);
      if (image_.size() < needed) image_.resize(needed);
      std::memmove(image_.data() + step->from, image_.data() + step->to, size_t(step->count));
    }
    if (image_.size() < size_t(step->savedAt) + step->saved.size()) image_.resize(size_t(step->savedAt) + step->saved.size());
    std::memcpy(image_.data() + step->savedAt, step->saved.data(), step->saved.size());
    image_.resize(step->size);
  }
  undo_.clear();
}

bool AddressFile::WriteIdxDynamic() {
  auto stored = formats::address::DecodeField(std::string_view(image_).substr(kCountOffset, kFieldWidth));
  if (!stored) Fail(pc::Failure::InternalError(1, "Fatal error in WriteIdxDynamic !\r\n"));
  const int32_t difference = SlotCount() - *stored;
  if (difference != 0) {
    const int32_t oldEntries = kEmptyFileSize + kFieldWidth * *stored;
    const int32_t shift = kFieldWidth * difference;
    MoveFileBlock(oldEntries, oldEntries + shift, ImageSize() - oldEntries);
    if (difference < 0) CutImage(ImageSize() + shift);
    for (int32_t& v : static_) v += shift;
    for (int32_t i = 1; i <= SlotCount(); ++i)
      if (dynamic_[size_t(i)] != 0) dynamic_[size_t(i)] += shift;
    for (int32_t& v : lineStarts_) v += shift;
    if (cursor_ != -1) cursor_ += shift;
  }
  // Only the fields whose value changed are formatted again; the rest of the image holds them.
  const size_t end = size_t(kCountOffset) + size_t(SlotCount() + 1) * kFieldWidth;
  const size_t count = dynamic_.size();
  writtenDynamic_.resize(count, -1);
  const int32_t* values = dynamic_.data();
  int32_t* written = writtenDynamic_.data();
  size_t firstChanged = 0;
  while (firstChanged < count && written[firstChanged] == values[firstChanged]) ++firstChanged;
  if (firstChanged < count) {
    size_t lastChanged = count - 1;
    while (written[lastChanged] == values[lastChanged]) --lastChanged;
    Save(int32_t(kCountOffset + firstChanged * kFieldWidth), int32_t((lastChanged - firstChanged + 1) * kFieldWidth));
    if (image_.size() < end) image_.resize(end);
    char* fields = image_.data() + kCountOffset;
    // The changed fields lie scattered among the others: eight compared at once, then only the
    // changed ones of them formatted, so the loop does not guess at every field.
    for (size_t group = firstChanged; group <= lastChanged; group += 8) {
      const size_t width = std::min<size_t>(8, lastChanged + 1 - group);
      unsigned changed = 0;
      for (size_t k = 0; k < width; ++k) changed |= unsigned(written[group + k] != values[group + k]) << k;
      while (changed != 0) {
        const size_t i = group + size_t(std::countr_zero(changed));
        formats::address::EncodeField(values[i], fields + i * kFieldWidth);
        written[i] = values[i];
        changed &= changed - 1;
      }
    }
    indexChangedTo_ = int32_t(kCountOffset + (lastChanged + 1) * kFieldWidth);
  }
  if (image_.size() < end + 2 || image_.compare(end, 2, "\r\n") != 0) WriteRaw(int32_t(end), "\r\n");
  return difference != 0;
}

void AddressFile::WriteStatic() {
  char fields[kStaticFields * kFieldWidth];
  for (int k = 0; k < kStaticFields; ++k) formats::address::EncodeField(static_[size_t(k)], fields + k * kFieldWidth);
  WriteRaw(0, std::string_view(fields, sizeof fields));
}

// The change reaches the file behind the marker, which its first write puts in place. Lines and
// indexes are a function of the lines alone, so at every point a program may end the file is
// repaired for certain (formats::RepairMarkedAddressFile): the indexes are written first, with the
// marker, in one write that leaves the lines of before the change; the lines behind `changedFrom`
// follow in the second, leaving the file of after the change (its old last bytes beyond its end
// until the cut). A change that resizes the dynamic index moves every line and writes the file in
// one. A kill may cut a large write between two pages, leaving lines torn apart that may still
// read as lines; so before anything writes over lines, a copy of what it writes goes behind the end
// of the file, and the cut takes it off again once the lines are written.
// The marker and the copy are flushed before anything moves: the disk may write back the pages of
// one flush in any order, and a power failure in the middle of it must not leave moved bytes
// without the marker, or pages of lines torn apart without the copy.
// The second flush keeps the marker's removal from reaching the disk ahead of the change's bytes;
// the removal itself needs none, as a marker that stays only asks for the repair.
// Nothing is written that the change left as it was: the indexes up to the last field formatted
// again, the lines from the first changed byte to the last.
void AddressFile::EndChange(int32_t changedFrom, int32_t changedTo, bool indexResized) {
  const size_t linesStart = size_t(kEmptyFileSize) + size_t(kFieldWidth) * size_t(SlotCount());
  const size_t size = image_.size();
  const size_t from = std::min(size_t(changedFrom), size);
  const size_t to = changedTo < 0 ? size : std::min(size_t(changedTo), size);
  const size_t indexEnd = std::max(size_t(kStaticFields * kFieldWidth), size_t(indexChangedTo_));
  const size_t first = indexResized || from <= linesStart ? size : std::min(linesStart, indexEnd);
  const size_t linesFrom = std::max(from, first);
  // What writes over lines: the whole file but its first field, or the lines behind the indexes.
  const size_t copyFrom = first == size ? size_t(kFieldWidth) : linesFrom;
  const size_t copyTo = first == size ? size : to;
  if (!file_.WriteAt(0, kInconsistencyMarker.data(), kInconsistencyMarker.size())) FailChange("write");
  int64_t written = fileSize_;  // what the file holds, the copy with it
  if (copyFrom < copyTo) {
    const std::string copy = formats::address::EncodeChangeCopy(image_, int32_t(copyFrom), int32_t(copyTo));
    const int64_t at = std::max<int64_t>(fileSize_, int64_t(size));
    if (!file_.WriteAt(uint64_t(at), copy.data(), copy.size())) FailChange("write");
    written = at + int64_t(copy.size());
  }
  if (!file_.Flush()) FailChange("write");
  std::array<char, kFieldWidth> field;
  std::memcpy(field.data(), image_.data(), field.size());
  std::memcpy(image_.data(), kInconsistencyMarker.data(), field.size());
  const bool marked = file_.WriteAt(0, image_.data(), first);
  std::memcpy(image_.data(), field.data(), field.size());
  if (!marked) FailChange("write");
  if (first < size && from < to && !file_.WriteAt(linesFrom, image_.data() + linesFrom, to - linesFrom))
    FailChange("write");
  if (int64_t(size) < written && !file_.Truncate(size)) FailChange("truncate");
  fileSize_ = ImageSize();
  if (!file_.Flush()) FailChange("write");
  if (!file_.WriteAt(0, image_.data(), kFieldWidth)) FailChange("write");
  changing_ = false;
  undo_.clear();
}

// A change the disk refused ends the program. What had reached the disk is taken back to the file
// of before the change, which needs no more room than it had (the cut takes off the change's copy
// too); when even that fails, the marker stays and the next Init refuses the file.
void AddressFile::FailChange(std::string_view operation) {
  const int code = file_.error();
  if (changing_) TakeBackChange();
  const std::string& before = image_;
  bool restored = changing_ && before.size() >= size_t(kFieldWidth) &&
                  file_.WriteAt(kFieldWidth, before.data() + kFieldWidth, before.size() - size_t(kFieldWidth)) &&
                  file_.Truncate(before.size()) && file_.Flush();
  changing_ = false;
  if (!restored) (void)file_.WriteAt(0, kInconsistencyMarker.data(), kInconsistencyMarker.size());
  else (void)file_.WriteAt(0, before.data(), kFieldWidth);
  (void)file_.Flush();
  FailFile(code, operation, path_);
}

bool AddressFile::RepairInterruptedChange(std::string_view copyName) {
  return Guard([&]() -> bool {
    file_.Close();
    std::string bytes;
    if (int code = files_.TryRead(fileName_, bytes); code != 0) FailFile(code, "read", path_);
    std::optional<std::string> repaired = formats::RepairMarkedAddressFile(bytes);
    if (!repaired) return Refuse(kFileInconsistency);
    if (int code = files_.TryReplace(copyName, bytes); code != 0)
      FailFile(code, "write", files_.NameForMessages(copyName));
    if (int code = files_.TryReplace(fileName_, *repaired); code != 0) FailFile(code, "write", path_);
    return Init();
  });
}

}  // namespace addresses
