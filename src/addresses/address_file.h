// The engine of the address file (layout and invariants in formats/address_format.h): it keeps the
// file's bytes in memory, answers lookups from both indexes and changes the file in place. Every
// change rewrites the bytes behind the changed line and both indexes; while it is under way the
// first static field carries the marker "FIEFiI", so a change cut off by a crash is found by the
// next Init.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/address_format.h"
#include "pc/dos_files.h"
#include "pc/failure.h"

namespace addresses {

using CustomerNumber = int32_t;

// What callers exchange with the engine: the packed entry text (at most 255 characters, without the
// identifier digits) and the identifier.
struct FileEntry {
  std::string text;
  CustomerNumber identifier = 0;
};

// Codes kept for LastError; ErrorText gives their texts.
enum AddressFileError : uint16_t {
  kStaticOutOfScope = 1,
  kNoSuchIdentifier = 2,
  kStaticInconsistent = 3,
  kNoNextEntry = 4,
  kEntryWithoutIndex = 5,
  kNoMatchingEntry = 6,
  kDynamicInconsistent = 7,
  kIllegalOffset = 8,
  kNoPreviousEntry = 9,
  kIndexIdMismatch = 10,
  kOrderViolated = 11,
  kEntryCountsDiffer = 12,
  kFileInconsistency = 13,
  kFileFull = 14,          // the change would need an offset beyond six digits
  kEntryNotStorable = 15,  // longer than 250 characters, a CR, or a trailing digit
};
inline constexpr int kLastErrorCode = kEntryNotStorable;
// A file operation failed or a line broke the engine's rules; no text: Failure() tells what.
inline constexpr int kEngineFailed = 16;

// The text of an error code; empty for a code without one.
std::string_view ErrorText(int code);

// The layout and its invariants are the format's; the engine keeps them while it changes the file.
using formats::address::kCountOffset;
using formats::address::kEmptyFileSize;
using formats::address::kFieldWidth;
using formats::address::kFirstCharacter;
using formats::address::kInconsistencyMarker;
using formats::address::kLastCharacter;
using formats::address::kMaxEntryText;
using formats::address::kMaxFieldValue;
using formats::address::kStaticFields;
using formats::NewAddressFileBytes;

// The open address file and what the engine remembers of it, from Init to the end of the run. A
// failure returns false and keeps its code for LastError; a refused operation changes nothing. A
// file operation that fails, or a line the engine cannot read, is a failure of the engine
// (kEngineFailed): it is handed to the handler the program gave (which ends the program with its
// run-time error), and when that returns the operation returns false with the failure kept in
// Failure(). The engine then refuses every further operation the same way: it no longer knows
// what the disk holds.
class AddressFile {
 public:
  // The file of that DOS name on the machine's drives.
  AddressFile(pc::DosFiles& files, std::string fileName, pc::FailureHandler onFailure = {})
      : files_(files), fileName_(std::move(fileName)), onFailure_(std::move(onFailure)) {}

  // Opens the file (making a new one when there is none) and reads both indexes; false with 3, 7
  // or 13 for a file that cannot be trusted.
  bool Init();
  // For a file Init refused with 13: the change that was cut off is repaired (see
  // formats::RepairMarkedAddressFile), the refused bytes kept as `copyName` beside it, and the file
  // opened again. False with 13, the file untouched, when the repair does not pass every check.
  bool RepairInterruptedChange(std::string_view copyName);
  bool LoadDynamic(FileEntry& entry);                       // by entry.identifier
  bool FindFirst(std::string_view key, FileEntry& entry);  // first entry beginning with the key
  void Rewind();
  bool NextEntry(FileEntry& entry);
  bool PreviousEntry(FileEntry& entry);
  bool StepBack();                            // the cursor to the line before it
  bool AddEntry(FileEntry& entry);            // stores the new identifier into the entry
  bool DeleteEntry(CustomerNumber identifier);
  bool ModifyEntry(const FileEntry& entry);   // new text, same identifier
  int32_t EntryCount() const;
  int32_t EntryOrdinal(CustomerNumber identifier) const;  // 1-based place in the file, -1 if none
  // The entry at a 1-based place in the file, the cursor behind it: what EntryOrdinal counts, read
  // the other way, so a screen can show any part of a long file at once. Fails with 4 beyond the
  // last entry and 9 before the first.
  bool EntryAtOrdinal(int32_t ordinal, FileEntry& entry);
  uint16_t LastError() const { return lastError_; }
  // What made the engine fail (kEngineFailed); none before.
  const std::optional<pc::Failure>& Failure() const { return failure_; }

  int32_t Cursor() const { return cursor_; }
  void SetCursor(int32_t cursor) { cursor_ = cursor; }  // the address screen puts it back
  const std::string& path() const { return path_; }  // the host's name of the file

 private:
  using Line = formats::address::EntryLine;

  int32_t SlotCount() const { return dynamic_[0]; }
  int32_t& Static(uint8_t character) { return static_[character - kFirstCharacter]; }
  int32_t ImageSize() const { return int32_t(image_.size()); }
  bool Refuse(uint16_t code);
  bool ValidIdentifier(CustomerNumber identifier) const;
  int32_t After(const Line& line) const;  // the cursor behind a line, -1 at the end of the file

  // Reading, from the image of the file kept in memory.
  Line ReadEntryLine(int32_t position) const;
  bool CutNumber(std::string_view line, FileEntry& entry);
  // A line without CR within reach and trailing digits beyond 32 bits fail the engine.
  [[noreturn]] void EndAtLineWithoutEnd(int32_t position) const;
  [[noreturn]] void EndAtOverlongNumber() const;

  // The failure handed on and kept; the operation under way is given up (Guard returns false).
  [[noreturn]] void Fail(pc::Failure failure) const;
  [[noreturn]] void FailFile(int code, std::string_view operation, std::string path) const {
    Fail(pc::Failure::FileOperation(code, operation, std::move(path)));
  }
  // Runs a public operation: false, with kEngineFailed, when it failed or the engine had failed.
  template <typename Body>
  bool Guard(Body body);
  bool ReadIndexes();  // both indexes, and every line checked against them

  // Searching within the block of a first character.
  size_t FirstLineAtOrAfter(int32_t offset) const;
  template <typename Stop>
  size_t FirstLineWhere(uint8_t firstCharacter, Stop stop) const;
  int32_t OffsetOfLine(size_t index) const;
  std::optional<std::string_view> LineText(size_t index) const;  // none past the last line
  int32_t FindInsertPosition(std::string_view text) const;
  int32_t FindAddPosition(std::string_view line) const;

  // Changing: the indexes and the image first, the file in EndChange.
  int32_t FreeIdentifier() const;
  CustomerNumber NewIdentifier();
  void BeginChange();
  void MoveFileBlock(int32_t from, int32_t to, int32_t count);
  void WriteRaw(int32_t position, std::string_view bytes);
  void CutImage(int32_t size);
  bool WriteIdxDynamic();  // true when N changed, moving every line
  void WriteStatic();
  // The line bytes from `changedFrom` up to `changedTo` changed (the file's end: -1).
  void EndChange(int32_t changedFrom, int32_t changedTo, bool indexResized);
  [[noreturn]] void FailChange(std::string_view operation);
  // What a change did to the image, step by step, with the bytes each step wrote over: a change
  // the disk refuses is taken back from it, so no copy of the whole image is made before.
  struct Undo {
    size_t size = 0;          // the image's size before the step
    int32_t from = 0, to = 0, count = 0;  // a block moved from `from` to `to`
    int32_t savedAt = 0;      // where `saved` stood
    std::string saved;        // the bytes the step wrote over
  };
  void Save(int32_t at, int32_t count);  // a step that writes over these bytes
  void TakeBackChange();                 // the image as it was before the change

  pc::DosFiles& files_;
  std::string fileName_;
  pc::FailureHandler onFailure_;
  mutable std::optional<pc::Failure> failure_;
  std::string path_;  // the host's name, for messages
  pc::File file_;
  std::string image_;                  // the file's bytes; the file is ours alone for the run
  int64_t fileSize_ = 0;               // what the file on the disk holds
  bool changing_ = false;               // a change under way
  std::vector<Undo> undo_;               // its steps
  int32_t indexChangedTo_ = 0;           // the end of the last index field it formatted again
  std::array<int32_t, kStaticFields> static_{};
  std::vector<int32_t> dynamic_{0};    // element 0 is N, 1..N the slots
  std::vector<int32_t> writtenDynamic_;  // the values the image's dynamic index holds
  std::vector<int32_t> lineStarts_;    // every line's offset, in file order
  int32_t orderBreaks_ = 0;            // neighbouring lines out of byte order
  int32_t cursor_ = -1;
  uint16_t lastError_ = 0;
};

}  // namespace addresses
