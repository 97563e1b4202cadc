// A change cut off by a failing write, a full disk or a kill must leave a file that the next Init
// either opens with every change that returned, or refuses by the marker; never one that opens and
// is wrong.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "address_file_testing.h"
#include "addresses/address_file.h"
#include "pc/dos_files.h"
#include "pc/pc.h"
#include "test_support.h"

namespace addresses {
namespace {

using testing::BuildAddressFile;
using testing::CheckInvariants;
using testing::EntriesOf;
using Entries = std::map<CustomerNumber, std::string>;

// After an interrupted change: consistent and one of the allowed contents, at once or after the
// repair of a file refused with 13. A refused file the repair cannot take back is allowed only
// where the process may have died inside a write (`mayStayRefused`, a real kill).
void ExpectRecoverable(testing_support::TestDisk& disk, const std::string& name, const std::vector<Entries>& allowed,
                       const std::string& what, bool mayStayRefused = false) {
  disk.faults().NoFault();
  AddressFile reopened(disk.Files(), name);
  if (!reopened.Init()) {
    ASSERT_EQ(reopened.LastError(), kFileInconsistency) << what;
    const std::string refused = disk.Read(name);
    if (!reopened.RepairInterruptedChange("ADRESSE.DEF")) {
      EXPECT_TRUE(mayStayRefused) << what << ": the repair failed";
      EXPECT_EQ(disk.Read(name), refused) << what << ": a failed repair changes nothing";
      return;
    }
    EXPECT_EQ(disk.Read("ADRESSE.DEF"), refused) << what << ": the refused file is kept";
  }
  const std::string bytes = disk.Read(name);
  ASSERT_EQ(CheckInvariants(bytes), "") << what;
  Entries found = EntriesOf(bytes);
  EXPECT_NE(std::find(allowed.begin(), allowed.end(), found), allowed.end()) << what;
}

struct Change {
  const char* name;
  std::vector<std::string> fixture;
  std::function<void(AddressFile&)> run;
};

std::vector<std::string> Fixture() {
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) texts.push_back(std::string(1, char('A' + i % 26)) + "name" + std::to_string(i) + ", ");
  return texts;
}

void Add(AddressFile& f, std::string text) {
  FileEntry entry{std::move(text), 0};
  ASSERT_TRUE(f.AddEntry(entry));
}

// A failing write, a full disk and a kill at every write of every change, on the disk in memory
// and on the real one.
class AddressFileFaultTest : public ::testing::TestWithParam<testing_support::DiskKind> {};

INSTANTIATE_TEST_SUITE_P(Disks, AddressFileFaultTest,
                         ::testing::Values(testing_support::DiskKind::Memory, testing_support::DiskKind::Real),
                         [](const auto& test) { return testing_support::NameOf(test.param); });

constexpr int kKill = -1;

TEST_P(AddressFileFaultTest, AFailingWriteAFullDiskOrAKillAtEveryWriteOfEveryChange) {
  testing_support::TestDisk disk(GetParam());
  const std::string name = "ADRESSE.DAT";
  const std::vector<Change> changes = {
      {"add, growing the index", Fixture(), [](AddressFile& f) { Add(f, "Mitte, "); }},
      {"add into a free identifier", Fixture(),
       [](AddressFile& f) {
         ASSERT_TRUE(f.DeleteEntry(7));
         Add(f, "Anfang, ");
       }},
      {"modify towards the end", Fixture(), [](AddressFile& f) { ASSERT_TRUE(f.ModifyEntry({"Zuletzt, ", 1})); }},
      {"modify towards the start", Fixture(), [](AddressFile& f) { ASSERT_TRUE(f.ModifyEntry({"Aaa, ", 26})); }},
      {"modify in place, longer", Fixture(), [](AddressFile& f) { ASSERT_TRUE(f.ModifyEntry({"Mname12, x, ", 13})); }},
      {"delete in the middle", Fixture(), [](AddressFile& f) { ASSERT_TRUE(f.DeleteEntry(20)); }},
      {"delete the top identifier", Fixture(), [](AddressFile& f) { ASSERT_TRUE(f.DeleteEntry(40)); }},
  };
  for (const Change& change : changes) {
    const std::string fixture = BuildAddressFile(change.fixture);
    // The change without a fault: its result and the number of writes and flushes it makes.
    disk.Write(name, fixture);
    Entries before = EntriesOf(fixture);
    int writes = 0;
    {
      AddressFile f(disk.Files(), name);
      ASSERT_TRUE(f.Init());
      const int start = disk.faults().Writes();
      change.run(f);
      writes = disk.faults().Writes() - start;
    }
    const Entries after = EntriesOf(disk.Read(name));
    ASSERT_GT(writes, 0);
    std::vector<Entries> allowed = {before, after};
    if (std::string(change.name) == "add into a free identifier") {
      // The deletion before the insertion is a change of its own that may have returned.
      Entries deleted = before;
      deleted.erase(7);
      allowed.push_back(deleted);
    }
    for (int fault : {EIO, ENOSPC, kKill}) {
      for (int n = 1; n <= writes + 1; ++n) {
        const std::string what = std::string(change.name) + ", " +
                                 (fault == EIO ? "EIO" : fault == ENOSPC ? "ENOSPC" : "kill") + " at write " +
                                 std::to_string(n) + " of " + std::to_string(writes);
        disk.Write(name, fixture);
        AddressFile f(disk.Files(), name, pc::EndWith);  // as the program ends on a failure
        ASSERT_TRUE(f.Init());
        if (fault == kKill) disk.faults().KillAtWrite(n);
        else disk.faults().FailWrite(n, fault);
        bool returned = true;
        try {
          change.run(f);
        } catch (const pc::ProgramExit& exit) {
          returned = false;
          EXPECT_NE(fault, kKill) << what;
          EXPECT_EQ(exit.code, pc::kDiskWriteError) << what;
          EXPECT_EQ(exit.message.substr(0, 17), "Runtime error 101") << what;
        } catch (const pc::testing::Killed&) {
          returned = false;
          EXPECT_EQ(fault, kKill) << what;
        }
        disk.faults().NoFault();
        EXPECT_EQ(returned, n > writes) << what;
        ExpectRecoverable(disk, name, returned ? std::vector<Entries>{after} : allowed, what);
      }
    }
  }
}

// A write the disk refuses is taken back to the file of before, byte for byte; a kill leaves a file
// the repair takes back. Also for the changes that write only a part of the indexes or lines:
// a line of the same length moved, a change near the end that leaves most offsets as they were.
TEST_P(AddressFileFaultTest, ARefusedWriteLeavesTheFileOfBeforeByteForByte) {
  testing_support::TestDisk disk(GetParam());
  const std::string name = "ADRESSE.DAT";
  const std::vector<Change> changes = {
      {"add, growing the index", Fixture(), [](AddressFile& f) { Add(f, "Mitte, "); }},
      {"same length, towards the end", Fixture(), [](AddressFile& f) { ASSERT_TRUE(f.ModifyEntry({"Xname0, ", 1})); }},
      {"same length, towards the start", Fixture(), [](AddressFile& f) { ASSERT_TRUE(f.ModifyEntry({"Bname25, ", 26})); }},
      {"add near the end", Fixture(), [](AddressFile& f) { Add(f, "Zz, "); }},
      {"delete the top identifier", Fixture(), [](AddressFile& f) { ASSERT_TRUE(f.DeleteEntry(40)); }},
  };
  for (const Change& change : changes) {
    const std::string fixture = BuildAddressFile(change.fixture);
    disk.Write(name, fixture);
    int writes = 0;
    {
      AddressFile f(disk.Files(), name);
      ASSERT_TRUE(f.Init());
      const int start = disk.faults().Writes();
      change.run(f);
      writes = disk.faults().Writes() - start;
    }
    const std::string after = disk.Read(name);
    ASSERT_EQ(CheckInvariants(after), "") << change.name;
    for (int fault : {EIO, kKill}) {
      for (int n = 1; n <= writes; ++n) {
        const std::string what = std::string(change.name) + (fault == EIO ? ", EIO" : ", kill") + " at write " +
                                 std::to_string(n) + " of " + std::to_string(writes);
        disk.Write(name, fixture);
        AddressFile f(disk.Files(), name, pc::EndWith);
        ASSERT_TRUE(f.Init());
        if (fault == kKill) disk.faults().KillAtWrite(n);
        else disk.faults().FailWrite(n, fault);
        try {
          change.run(f);
          ADD_FAILURE() << what << ": the change returned";
        } catch (const pc::ProgramExit&) {
        } catch (const pc::testing::Killed&) {
        }
        disk.faults().NoFault();
        if (fault == EIO) EXPECT_EQ(disk.Read(name), fixture) << what;
        else ExpectRecoverable(disk, name, {EntriesOf(fixture), EntriesOf(after)}, what);
      }
    }
  }
}

// A kill inside a write: the kernel stops a large write between two pages, so any first part of a
// change's write may be on the disk. At every byte of every write of each kind of change, the file
// comes back as the one of before or of after the change, at once or by the repair; never torn. A write
// of the first field alone (the marker, its removal) lies within the first page, which a kill does
// not cut.
TEST(AddressFileTornWriteTest, AKillInsideAWriteAtEveryByteOfEveryChange) {
  testing_support::TestDisk disk(testing_support::DiskKind::Memory);
  const std::string name = "ADRESSE.DAT";
  // Identifier 4 is free: an add takes it, so only an add to the full file grows the index.
  const Entries gapped = {{1, "Bach, "}, {2, "Dorn, Dora, "}, {3, "Ertl, "}, {5, "Fink, Franz, "},
                          {6, "Gans, "}, {7, "Horn, "}, {8, "Igel, Ida, "}};
  Entries full = gapped;
  full[4] = "Falk, ";
  struct Kind {
    const char* name;
    const Entries& start;
    std::function<void(AddressFile&)> run;
  };
  const std::vector<Kind> kinds = {
      {"add, growing the index", full, [](AddressFile& f) { Add(f, "Cramer, "); }},
      {"add into a free identifier", gapped, [](AddressFile& f) { Add(f, "Gold, "); }},
      {"add before the first line", gapped, [](AddressFile& f) { Add(f, "Aal, "); }},
      {"modify in place, longer", gapped, [](AddressFile& f) { ASSERT_TRUE(f.ModifyEntry({"Ertl, Emil, ", 3})); }},
      {"modify in place, shorter", gapped, [](AddressFile& f) { ASSERT_TRUE(f.ModifyEntry({"Fink, ", 5})); }},
      {"modify in place, same length", gapped, [](AddressFile& f) { ASSERT_TRUE(f.ModifyEntry({"Fink, Frida, ", 5})); }},
      {"modify the first line", gapped, [](AddressFile& f) { ASSERT_TRUE(f.ModifyEntry({"Baum, ", 1})); }},
      {"modify towards the end, same length", gapped, [](AddressFile& f) { ASSERT_TRUE(f.ModifyEntry({"Hahn, ", 6})); }},
      {"modify towards the start, longer", gapped, [](AddressFile& f) { ASSERT_TRUE(f.ModifyEntry({"Cramer, ", 7})); }},
      {"delete in the middle", gapped, [](AddressFile& f) { ASSERT_TRUE(f.DeleteEntry(3)); }},
      {"delete the first line", gapped, [](AddressFile& f) { ASSERT_TRUE(f.DeleteEntry(1)); }},
      {"delete the top identifier", gapped, [](AddressFile& f) { ASSERT_TRUE(f.DeleteEntry(8)); }},
  };
  for (const Kind& kind : kinds) {
    const std::string fixture = testing::BuildAddressFileWithIdentifiers(kind.start);
    ASSERT_EQ(CheckInvariants(fixture), "") << kind.name;
    disk.Write(name, fixture);
    std::vector<size_t> sizes;
    {
      AddressFile f(disk.Files(), name);
      ASSERT_TRUE(f.Init());
      const size_t start = disk.faults().WriteSizes().size();
      kind.run(f);
      sizes.assign(disk.faults().WriteSizes().begin() + std::ptrdiff_t(start), disk.faults().WriteSizes().end());
    }
    const std::vector<Entries> allowed = {kind.start, EntriesOf(disk.Read(name))};
    ASSERT_NE(allowed[0], allowed[1]) << kind.name;
    for (size_t n = 1; n <= sizes.size(); ++n) {
      if (sizes[n - 1] <= size_t(kFieldWidth)) continue;
      for (size_t bytes = 1; bytes < sizes[n - 1]; ++bytes) {
        const std::string what = std::string(kind.name) + ", kill after " + std::to_string(bytes) + " of the " +
                                 std::to_string(sizes[n - 1]) + " bytes of write " + std::to_string(n);
        disk.Write(name, fixture);
        AddressFile f(disk.Files(), name, pc::EndWith);
        ASSERT_TRUE(f.Init());
        disk.faults().KillInWrite(int(n), bytes);
        bool killed = false;
        try {
          kind.run(f);
        } catch (const pc::testing::Killed&) {
          killed = true;
        }
        ASSERT_TRUE(killed) << what;
        ExpectRecoverable(disk, name, allowed, what);
        if (::testing::Test::HasFailure()) return;  // one torn case tells it; the rest would repeat it
      }
    }
  }
}

TEST_P(AddressFileFaultTest, AReadErrorInInitEndsWithRuntimeError100NamingTheFile) {
  testing_support::TestDisk disk(GetParam());
  disk.Write("ADRESSE.DAT", BuildAddressFile(Fixture()));
  AddressFile f(disk.Files(), "ADRESSE.DAT", pc::EndWith);
  disk.faults().FailRead(1, EIO);
  try {
    f.Init();
    ADD_FAILURE() << "Init read past the error";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.code, pc::kDiskReadError);
    EXPECT_EQ(exit.message.rfind("Runtime error 100 during read of ", 0), 0u) << exit.message;
    EXPECT_NE(exit.message.find("ADRESSE.DAT"), std::string::npos) << exit.message;
  }
  disk.faults().NoFault();
  EXPECT_EQ(disk.Read("ADRESSE.DAT"), BuildAddressFile(Fixture())) << "nothing written";
}

// Without a handler the engine hands its failure back: the operation returns false, Failure()
// tells what, and the engine refuses everything after it, the file left recoverable.
TEST_P(AddressFileFaultTest, WithoutAHandlerTheFailureIsAValueAndTheEngineStops) {
  testing_support::TestDisk disk(GetParam());
  const std::string fixture = BuildAddressFile(Fixture());
  disk.Write("ADRESSE.DAT", fixture);
  {
    AddressFile f(disk.Files(), "ADRESSE.DAT");
    disk.faults().FailRead(1, EIO);
    EXPECT_FALSE(f.Init());
    EXPECT_EQ(f.LastError(), kEngineFailed);
    ASSERT_TRUE(f.Failure());
    EXPECT_EQ(f.Failure()->code, pc::kDiskReadError);
    EXPECT_EQ(f.Failure()->operation, "read");
    EXPECT_NE(f.Failure()->file.find("ADRESSE.DAT"), std::string::npos) << f.Failure()->file;
    disk.faults().NoFault();
    EXPECT_FALSE(f.Init()) << "refused after the failure";
  }
  AddressFile f(disk.Files(), "ADRESSE.DAT");
  ASSERT_TRUE(f.Init());
  disk.faults().FailWrite(1, ENOSPC);
  FileEntry entry{"Neumann, Nora, ", 0};
  EXPECT_FALSE(f.AddEntry(entry));
  EXPECT_EQ(f.LastError(), kEngineFailed);
  ASSERT_TRUE(f.Failure());
  EXPECT_EQ(*f.Failure(), pc::Failure::FileOperation(pc::kDiskWriteError, "write", f.path()));
  disk.faults().NoFault();
  FileEntry first;
  EXPECT_FALSE(f.LoadDynamic(first));
  EXPECT_EQ(f.LastError(), kEngineFailed);
  EXPECT_EQ(disk.Read("ADRESSE.DAT"), fixture) << "the change taken back";
}

// The child makes changes and reports on the pipe each one it is about to make ("P") and each one
// that returned ("D"), so the parent knows what the file must hold when it kills the child.
void RunChanges(testing_support::TestDisk& disk, const std::string& name, int pipe, unsigned seed) {
  AddressFile f(disk.Files(), name);
  if (!f.Init()) _exit(3);
  std::mt19937 random(seed);
  auto report = [&](const std::string& line) {
    if (::write(pipe, line.data(), line.size()) != ssize_t(line.size())) _exit(4);
  };
  Entries entries = EntriesOf(disk.Read(name));
  for (int step = 0; step < 100000; ++step) {
    std::string text = std::string(1, char('A' + random() % 26)) + "kill" + std::to_string(random() % 1000) + ", " +
                       std::string(random() % 80, 'x') + ", ";
    int op = entries.empty() ? 0 : int(random() % 3);
    CustomerNumber id = 0;
    if (op != 0) {
      auto it = entries.begin();
      std::advance(it, random() % entries.size());
      id = it->first;
    }
    report("P\t" + std::to_string(op) + "\t" + std::to_string(id) + "\t" + text + "\n");
    if (op == 0) {
      FileEntry entry{text, 0};
      if (!f.AddEntry(entry)) _exit(5);
      id = entry.identifier;
      entries[id] = text;
    } else if (op == 1) {
      if (!f.ModifyEntry({text, id})) _exit(5);
      entries[id] = text;
    } else {
      if (!f.DeleteEntry(id)) _exit(5);
      entries.erase(id);
    }
    report("D\t" + std::to_string(id) + "\n");
  }
  _exit(0);
}

CustomerNumber NextIdentifier(const Entries& entries) {
  CustomerNumber top = entries.empty() ? 0 : entries.rbegin()->first;
  for (CustomerNumber i = 1; i < top; ++i)
    if (!entries.count(i)) return i;
  return top + 1;
}

// A process killed at random moments: on the real disk only, where the process is real.
TEST(AddressFileKillTest, KilledInTheMiddleOfALongRunOfChanges) {
  testing_support::TestDisk disk(testing_support::DiskKind::Real);
  const std::string name = "ADRESSEN.DAT";
  std::mt19937 random(4711);
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) texts.push_back(std::string(1, char('A' + i % 26)) + "start" + std::to_string(i) + ", ");
  int refused = 0, opened = 0;
  for (int round = 0; round < 40; ++round) {
    disk.Write(name, BuildAddressFile(texts));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      RunChanges(disk, name, fds[1], unsigned(round));
    }
    ::close(fds[1]);
    ::usleep(useconds_t(2000 + random() % 60000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);

    std::string reports;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) reports.append(buffer, size_t(n));
    ::close(fds[0]);

    Entries entries = EntriesOf(BuildAddressFile(texts));
    std::string pendingOp, pendingText;
    CustomerNumber pendingId = 0;
    bool pending = false;
    std::istringstream lines(reports);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string kind;
      std::getline(fields, kind, '\t');
      if (kind == "P") {
        std::string id;
        std::getline(fields, pendingOp, '\t');
        std::getline(fields, id, '\t');
        std::getline(fields, pendingText);
        pendingId = std::stoi(id);
        pending = true;
      } else if (kind == "D") {
        CustomerNumber id = std::stoi(line.substr(2));
        if (pendingOp == "2") entries.erase(id);
        else entries[id] = pendingText;
        pending = false;
      }
    }
    std::vector<Entries> allowed = {entries};
    if (pending) {
      Entries next = entries;
      if (pendingOp == "0") next[NextIdentifier(entries)] = pendingText;
      else if (pendingOp == "1") next[pendingId] = pendingText;
      else next.erase(pendingId);
      allowed.push_back(next);
    }
    AddressFile reopened(disk.Files(), name);
    if (reopened.Init()) ++opened;
    else ++refused;
    ExpectRecoverable(disk, name, allowed, "round " + std::to_string(round), true);
  }
  // A run that never cuts a change tests nothing. The marker stands for nearly the whole of a
  // change (from its first write to its last), so most kills find it.
  EXPECT_GT(refused, 0) << opened << " opened";
}

}  // namespace
}  // namespace addresses
