#include "reservations/reservation_record.h"

#include <new>

namespace reservations {

// With the address sanitizer every record is a heap block of its own, so that a record used after
// its release is still found.
#if defined(__SANITIZE_ADDRESS__)

void* ReservationRecord::operator new(size_t size) { return ::operator new(size); }
void ReservationRecord::operator delete(void* record, size_t size) noexcept { ::operator delete(record); }

#else

namespace {

// Records in blocks of a thousand; a released record is the next one handed out. The blocks stay
// for the run: the list grows to its season's size and keeps about it.
class RecordPool {
 public:
  void* Take() {
    if (free_ != nullptr) {
      Free* record = free_;
      free_ = record->next;
      return record;
    }
    if (next_ == end_) {
      next_ = static_cast<char*>(::operator new(kBlock * sizeof(ReservationRecord)));
      end_ = next_ + kBlock * sizeof(ReservationRecord);
    }
    void* record = next_;
    next_ += sizeof(ReservationRecord);
    return record;
  }
  void Give(void* record) { free_ = new (record) Free{free_}; }

 private:
  static constexpr size_t kBlock = 1024;
  struct Free {
    Free* next;
  };
  Free* free_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

// Never destroyed: records of static objects may be released after the end of main.
RecordPool& Pool() {
  static RecordPool* const pool = new RecordPool;
  return *pool;
}

}  // namespace

void* ReservationRecord::operator new(size_t size) {
  return size == sizeof(ReservationRecord) ? Pool().Take() : ::operator new(size);
}

void ReservationRecord::operator delete(void* record, size_t size) noexcept {
  if (size == sizeof(ReservationRecord)) Pool().Give(record);
  else ::operator delete(record);
}

#endif

}  // namespace reservations
