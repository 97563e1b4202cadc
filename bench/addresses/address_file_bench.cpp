// The address file against SQLite 3 doing the same job (one table of the same entry texts, an index
// on the text, WAL, synchronous NORMAL), and each change against the plain I/O it cannot avoid: the
// bytes behind the changed line read and written once, the line, both indexes, the marker and the
// flush. Like the engine, which keeps its file open for the whole run and takes no locks, SQLite
// holds its database in exclusive locking mode: a lookup makes no lock calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "addresses/address_file.h"
#include "pc/dos_files.h"
#include "pc/pc.h"
#include "address_file_testing.h"

namespace {

using addresses::AddressFile;
using addresses::CustomerNumber;
using addresses::FileEntry;

const char* const kSurnames[] = {"M\x81ller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner",
                                 "Becker", "Schulz", "Hoffmann", "Koch", "Richter", "Klein", "Wolf",
                                 "Neumann", "Schwarz", "Braun", "Zimmermann", "Kr\x81ger", "Hartmann",
                                 "Lange", "Werner", "Krause", "Lehmann", "Schmitz", "Peters", "Frank",
                                 "Albrecht", "Vogel", "Jung", "Otto", "Ernst", "Ivanov", "\x99zdemir",
                                 "Dietrich", "Graf", "Yilmaz", "Nowak", "Engel", "Ulrich"};

// Short packed addresses, so that 20,000 of them stay within the six-digit offsets.
std::vector<std::string> Texts(int count) {
  std::mt19937 random(1997);
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    std::string surname = kSurnames[random() % std::size(kSurnames)];
    surname += char('a' + random() % 26);
    surname += char('a' + random() % 26);
    texts.push_back(surname + ", " + char('A' + random() % 26) + "., , , , , , , , , , " +
                    char('1' + random() % 4) + ", ");
  }
  return texts;
}

// The scratch directory of the run, removed with everything in it when the program ends.
struct ScratchDirectory {
  std::string path;
  ScratchDirectory() : path((std::filesystem::temp_directory_path() / "dobrana-bench-XXXXXX").string()) {
    if (::mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp");
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::string& Directory() {
  static const ScratchDirectory directory;
  return directory.path;
}

// An address file of `count` entries made through AddEntry's own placement, built once per size.
std::string AddressFileOf(int count) {
  static std::map<int, std::string> made;
  if (auto it = made.find(count); it != made.end()) return it->second;
  const std::string path = Directory() + "/ADR" + std::to_string(count) + ".DAT";
  const std::vector<std::string> texts = Texts(count);
  // What adding the texts one by one would leave, without a flush per entry.
  const std::string file = addresses::testing::BuildAddressFile(texts);
  if (file.size() > 999999) throw std::runtime_error("fixture beyond six digits");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, file.data(), file.size()) != ssize_t(file.size())) throw std::runtime_error("write");
  ::close(fd);
  made[count] = path;
  return path;
}

std::string CopyOf(const std::string& path, const std::string& name) {
  std::string copy = Directory() + "/" + name;
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
  return copy;
}

// The benchmark's directory as drive C: of a PC's file table.
pc::DosFiles& Files() {
  static pc::PosixHost host;
  static pc::DosFiles files = [] {
    pc::HardwareProfile profile;
    profile.drives['C'] = Directory();
    return pc::DosFiles(host, profile);
  }();
  return files;
}

std::unique_ptr<AddressFile> Open(const std::string& path) {
  auto file = std::make_unique<AddressFile>(Files(), path.substr(path.rfind('/') + 1));
  if (!file->Init()) throw std::runtime_error("Init failed");
  return file;
}

struct Sqlite {
  sqlite3* db = nullptr;
  // `synchronous` as the pragma takes it: NORMAL for the lookups, FULL where a commit is compared
  // with a change of the address file, which reaches the disk before it returns.
  explicit Sqlite(int count, const char* synchronous = "NORMAL") {
    std::string path = Directory() + "/entries" + std::to_string(count) + ".sqlite";
    std::filesystem::remove(path);
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite open");
    // Before the journal mode: in exclusive mode the WAL index lives in the process, not in a
    // shared memory file, and the first access takes the lock for good.
    Exec("PRAGMA locking_mode=EXCLUSIVE");
    Exec("PRAGMA journal_mode=WAL");
    Exec((std::string("PRAGMA synchronous=") + synchronous).c_str());
    Exec("CREATE TABLE entries (id INTEGER PRIMARY KEY, text TEXT NOT NULL)");
    Exec("CREATE INDEX entries_text ON entries(text)");
    Exec("BEGIN");
    sqlite3_stmt* insert = Prepare("INSERT INTO entries (id, text) VALUES (?, ?)");
    std::vector<std::string> texts = Texts(count);
    for (int i = 0; i < count; ++i) {
      sqlite3_bind_int(insert, 1, i + 1);
      sqlite3_bind_text(insert, 2, texts[size_t(i)].data(), int(texts[size_t(i)].size()), SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec("COMMIT");
  }
  ~Sqlite() { sqlite3_close(db); }
  void Exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    return statement;
  }
};

std::vector<CustomerNumber> RandomIdentifiers(int count) {
  std::mt19937 random(42);
  std::vector<CustomerNumber> ids(4096);
  for (auto& id : ids) id = CustomerNumber(1 + random() % unsigned(count));
  return ids;
}

// Keys as a user types them: the first four letters of a surname that is in the file.
std::vector<std::string> RandomKeys(int count) {
  std::vector<std::string> texts = Texts(count);
  std::mt19937 random(43);
  std::vector<std::string> keys(4096);
  for (auto& key : keys) key = texts[random() % texts.size()].substr(0, 4);
  return keys;
}

void BM_LoadDynamic(benchmark::State& state) {
  auto file = Open(AddressFileOf(int(state.range(0))));
  auto ids = RandomIdentifiers(int(state.range(0)));
  size_t i = 0;
  FileEntry entry;
  for (auto _ : state) {
    entry.identifier = ids[i++ % ids.size()];
    if (!file->LoadDynamic(entry)) state.SkipWithError("LoadDynamic failed");
    benchmark::DoNotOptimize(entry.text.data());
  }
}

void BM_SqliteLookupById(benchmark::State& state) {
  Sqlite sql(int(state.range(0)));
  sqlite3_stmt* select = sql.Prepare("SELECT text FROM entries WHERE id = ?");
  auto ids = RandomIdentifiers(int(state.range(0)));
  size_t i = 0;
  std::string text;
  for (auto _ : state) {
    sqlite3_bind_int(select, 1, ids[i++ % ids.size()]);
    if (sqlite3_step(select) != SQLITE_ROW) state.SkipWithError("no row");
    text.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)), size_t(sqlite3_column_bytes(select, 0)));
    sqlite3_reset(select);
    benchmark::DoNotOptimize(text.data());
  }
  sqlite3_finalize(select);
}

void BM_FindFirst(benchmark::State& state) {
  auto file = Open(AddressFileOf(int(state.range(0))));
  auto keys = RandomKeys(int(state.range(0)));
  size_t i = 0;
  FileEntry entry;
  for (auto _ : state) {
    if (!file->FindFirst(keys[i++ % keys.size()], entry)) state.SkipWithError("FindFirst failed");
    benchmark::DoNotOptimize(entry.text.data());
  }
}

void BM_SqlitePrefixRange(benchmark::State& state) {
  Sqlite sql(int(state.range(0)));
  sqlite3_stmt* select =
      sql.Prepare("SELECT id, text FROM entries WHERE text >= ?1 AND text < ?2 ORDER BY text LIMIT 1");
  auto keys = RandomKeys(int(state.range(0)));
  size_t i = 0;
  std::string text;
  for (auto _ : state) {
    const std::string& key = keys[i++ % keys.size()];
    std::string end = key;
    end.back() = char(uint8_t(end.back()) + 1);
    sqlite3_bind_text(select, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(select, 2, end.data(), int(end.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(select) != SQLITE_ROW) state.SkipWithError("no row");
    text.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)), size_t(sqlite3_column_bytes(select, 1)));
    sqlite3_reset(select);
    benchmark::DoNotOptimize(text.data());
  }
  sqlite3_finalize(select);
}

void BM_RewindAndScan(benchmark::State& state) {
  auto file = Open(AddressFileOf(int(state.range(0))));
  FileEntry entry;
  for (auto _ : state) {
    file->Rewind();
    int n = 0;
    while (file->NextEntry(entry)) ++n;
    if (n != state.range(0)) state.SkipWithError("scan incomplete");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SqliteTableScan(benchmark::State& state) {
  Sqlite sql(int(state.range(0)));
  sqlite3_stmt* select = sql.Prepare("SELECT id, text FROM entries");
  std::string text;
  for (auto _ : state) {
    int n = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      text.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)), size_t(sqlite3_column_bytes(select, 1)));
      benchmark::DoNotOptimize(sqlite3_column_int(select, 0));
      ++n;
    }
    sqlite3_reset(select);
    if (n != state.range(0)) state.SkipWithError("scan incomplete");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- Changes at 1,000, 5,000 and 20,000 entries. The identifier in the middle is kept
// free, so a change moves the lines behind it but not the whole entry area.

constexpr int kChangeEntries = 5000;
const std::string kNewText = "Meier, Hans, , , , , , , , , , 1, ";

std::unique_ptr<AddressFile> OpenForChanges(const char* name, int entries = kChangeEntries) {
  auto file = Open(CopyOf(AddressFileOf(entries), name));
  if (!file->DeleteEntry(entries / 2)) throw std::runtime_error("DeleteEntry failed");
  return file;
}

// What one change writes (the bytes handed to write calls, from /proc/self/io) beside what it
// changes (the bytes of the file that differ after it, and those it gained or lost), taken on one
// change before the timing.
int64_t WrittenSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return 0;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int64_t ChangedBytes(const std::string& before, const std::string& after) {
  int64_t changed = int64_t(std::max(before.size(), after.size()) - std::min(before.size(), after.size()));
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) changed += before[i] != after[i];
  return changed;
}

template <typename Change>
void CountBytes(benchmark::State& state, const std::string& path, Change change) {
  const std::string before = Bytes(path);
  const int64_t written = WrittenSoFar();
  change();
  state.counters["written_bytes"] = double(WrittenSoFar() - written);
  state.counters["changed_bytes"] = double(ChangedBytes(before, Bytes(path)));
}

void BM_AddEntry(benchmark::State& state) {
  auto file = OpenForChanges("ADD.DAT", int(state.range(0)));
  FileEntry probe{kNewText, 0};
  CountBytes(state, file->path(), [&] { file->AddEntry(probe); });
  file->DeleteEntry(probe.identifier);
  for (auto _ : state) {
    FileEntry entry{kNewText, 0};
    if (!file->AddEntry(entry)) state.SkipWithError("AddEntry failed");
    state.PauseTiming();
    file->DeleteEntry(entry.identifier);
    state.ResumeTiming();
  }
}

void BM_DeleteEntry(benchmark::State& state) {
  auto file = OpenForChanges("DELETE.DAT", int(state.range(0)));
  FileEntry entry{kNewText, 0};
  file->AddEntry(entry);
  CountBytes(state, file->path(), [&] { file->DeleteEntry(entry.identifier); });
  entry.text = kNewText;
  file->AddEntry(entry);
  for (auto _ : state) {
    if (!file->DeleteEntry(entry.identifier)) state.SkipWithError("DeleteEntry failed");
    state.PauseTiming();
    entry.text = kNewText;
    file->AddEntry(entry);
    state.ResumeTiming();
  }
}

void BM_ModifyEntry(benchmark::State& state) {
  auto file = OpenForChanges("MODIFY.DAT", int(state.range(0)));
  FileEntry entry{kNewText, 0};
  file->AddEntry(entry);
  const std::string longer = "Meier, Hans, Weg 1, , , , , , , , , 1, ";
  bool toggle = false;
  CountBytes(state, file->path(), [&] {
    entry.text = longer;
    file->ModifyEntry(entry);
  });
  for (auto _ : state) {
    entry.text = (toggle = !toggle) ? kNewText : longer;
    if (!file->ModifyEntry(entry)) state.SkipWithError("ModifyEntry failed");
  }
}

// The same change as one SQLite commit of one row: WAL, synchronous=FULL, so that the commit has
// reached the disk when it returns, as a change of the address file has.
void BM_SqliteUpdateCommit(benchmark::State& state) {
  Sqlite sql(int(state.range(0)), "FULL");
  sqlite3_stmt* update = sql.Prepare("UPDATE entries SET text = ? WHERE id = ?");
  const std::string longer = "Meier, Hans, Weg 1, , , , , , , , , 1, ";
  bool toggle = false;
  for (auto _ : state) {
    const std::string& text = (toggle = !toggle) ? longer : kNewText;
    sqlite3_bind_text(update, 1, text.data(), int(text.size()), SQLITE_STATIC);
    sqlite3_bind_int(update, 2, int(state.range(0)) / 2);
    if (sqlite3_step(update) != SQLITE_DONE) state.SkipWithError("update failed");
    sqlite3_reset(update);
  }
  sqlite3_finalize(update);
}

// The floor: what any writer of this format must do for the same change, with plain pread/pwrite
// and the same two flushes.
struct Floor {
  int fd = -1;
  int32_t position = 0;  // where the changed line starts
  int32_t size = 0;      // the file's size without the line
  int32_t slots = 0;
  std::string tail, line, header, marker = "FIEFiI";

  Floor(const char* name, int entries) {
    auto file = OpenForChanges(name, entries);
    FileEntry entry{kNewText, 0};
    file->AddEntry(entry);
    file->LoadDynamic(entry);
    line = kNewText + std::to_string(entry.identifier) + "\r\n";
    position = file->Cursor() - int32_t(line.size());
    file->DeleteEntry(entry.identifier);
    std::string path = file->path();
    file.reset();
    fd = ::open(path.c_str(), O_RDWR);
    size = int32_t(std::filesystem::file_size(path));
    slots = entries;
    header.assign(540 + 2 + 6 * size_t(slots + 1) + 2, ' ');
    tail.resize(size_t(size - position) + line.size());
  }
  ~Floor() { ::close(fd); }
  void Flush() { ::fdatasync(fd); }
  // The marker on the disk before anything else moves, then the indexes with it, ahead of the lines.
  void Mark() {
    ::pwrite(fd, marker.data(), marker.size(), 0);
    Flush();
    header.replace(0, 6, marker);
    ::pwrite(fd, header.data(), header.size(), 0);
  }
  // The marker's removal needs no flush of its own: a marker left by a power failure is repaired.
  void Unmark() {
    Flush();
    ::pwrite(fd, "   550", 6, 0);
  }
  // Opens room for the line at `position` and writes it; the file grows by the line.
  void Insert() {
    Mark();
    ::pread(fd, tail.data(), size_t(size - position), position);
    ::pwrite(fd, tail.data(), size_t(size - position), position + off_t(line.size()));
    ::pwrite(fd, line.data(), line.size(), position);
    Unmark();
  }
  // Closes the line's place again and cuts the file.
  void Remove() {
    Mark();
    ::pread(fd, tail.data(), size_t(size - position), position + off_t(line.size()));
    ::pwrite(fd, tail.data(), size_t(size - position), position);
    ::ftruncate(fd, size);
    Unmark();
  }
};

void BM_AddFloor(benchmark::State& state) {
  Floor floor("ADDFLOOR.DAT", int(state.range(0)));
  const int64_t written = WrittenSoFar();
  floor.Insert();
  state.counters["written_bytes"] = double(WrittenSoFar() - written);
  ::ftruncate(floor.fd, floor.size);
  floor.Flush();
  for (auto _ : state) {
    floor.Insert();
    state.PauseTiming();
    ::ftruncate(floor.fd, floor.size);
    floor.Flush();  // as the engine's DeleteEntry does, so the next change finds nothing to flush
    state.ResumeTiming();
  }
}

void BM_DeleteFloor(benchmark::State& state) {
  Floor floor("DELFLOOR.DAT", int(state.range(0)));
  bool counted = false;
  for (auto _ : state) {
    state.PauseTiming();
    ::pwrite(floor.fd, floor.line.data(), floor.line.size(), floor.size);
    floor.Flush();  // as the engine's AddEntry does
    if (!counted) {
      counted = true;
      const int64_t written = WrittenSoFar();
      floor.Remove();
      state.counters["written_bytes"] = double(WrittenSoFar() - written);
      ::pwrite(floor.fd, floor.line.data(), floor.line.size(), floor.size);
      floor.Flush();
    }
    state.ResumeTiming();
    floor.Remove();
  }
}

// A rewrite in place by a few bytes more or less: the lines behind it move either way.
void BM_ModifyFloor(benchmark::State& state) {
  Floor floor("MODFLOOR.DAT", int(state.range(0)));
  floor.Insert();
  floor.line = "Meier, Hans, Weg 1, , , , , , , , , 1, " + std::to_string(state.range(0) / 2) + "\r\n";
  const size_t shorter = kNewText.size() + std::to_string(state.range(0) / 2).size() + 2;
  const size_t delta = floor.line.size() - shorter;
  bool toggle = false;
  const off_t after = floor.position + off_t(shorter);
  const size_t rest = size_t(floor.size - floor.position);
  auto change = [&] {
    floor.Mark();
    if ((toggle = !toggle)) {
      ::pread(floor.fd, floor.tail.data(), rest, after);
      ::pwrite(floor.fd, floor.tail.data(), rest, after + off_t(delta));
    } else {
      ::pread(floor.fd, floor.tail.data(), rest, after + off_t(delta));
      ::pwrite(floor.fd, floor.tail.data(), rest, after);
      ::ftruncate(floor.fd, floor.size + off_t(shorter));
    }
    ::pwrite(floor.fd, floor.line.data(), toggle ? floor.line.size() : shorter, floor.position);
    floor.Unmark();
  };
  const int64_t written = WrittenSoFar();
  change();
  state.counters["written_bytes"] = double(WrittenSoFar() - written);
  for (auto _ : state) change();
}

}  // namespace

BENCHMARK(BM_LoadDynamic)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_SqliteLookupById)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_FindFirst)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_SqlitePrefixRange)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_RewindAndScan)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_SqliteTableScan)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_AddEntry)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_AddFloor)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_DeleteEntry)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_DeleteFloor)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_ModifyEntry)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_SqliteUpdateCommit)->Arg(1000)->Arg(5000)->Arg(20000);
BENCHMARK(BM_ModifyFloor)->Arg(1000)->Arg(5000)->Arg(20000);
