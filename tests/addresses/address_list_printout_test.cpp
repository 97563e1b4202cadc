// The address list printout: the question, the bytes the printer gets, an aborted printer.
#include "address_screen_fixture.h"
#include "addresses/address_screen.h"
#include "toolkit/printer.h"

namespace addresses::testing {
namespace {

class AddressListPrintoutTest : public AddressScreenFixture {
 protected:
  // The printout has to end with the keys a case has supplied, so these must be set up before the
  // call.
  void Print() {
    EXPECT_FALSE(Run([&] { PrintAddressList(tk, *file); })) << "waited for more input";
  }
  // A printer of the test's own on the BIOS printer service: it takes `room` characters and is
  // not ready after them.
  void PrinterWithRoomFor(size_t room) {
    // Vector 17h is the BIOS printer service: AH 00h prints the character in AL, 02h asks for the
    // status, and both return the status in AH. The variable ready is set before the character is
    // added, so the last one that fits is still answered as ready.
    pc.machine.memory().SetVector(0x17, pc.machine.InstallHandler([this, room](pc::Registers& r) {
      const bool ready = sent.size() < room;
      if (r.ah() == 0x02) r.set_ah(ready ? 0x90 : 0x08 | 0x10);
      if (r.ah() == 0x00) {
        if (ready) sent += char(r.al());
        r.set_ah(ready ? 0x90 : 0x08 | 0x10);
      }
    }));
  }
  std::string sent;
};

// Sets the telephone, fax, mail and web fields and the comment, so that the optional parts of a
// block appear.
AddressRecord Everything() {
  AddressRecord r = Customer("Eva", "Zander", "Ring 2", "10115 Berlin");
  r.telephonePrivate = "030/1";
  r.telephoneWork = "030/2";
  r.faxPrivate = "030/3";
  r.faxWork = "030/4";
  r.email = "eva@zander.de";
  r.www = "zander.de";
  r.comments = "Stammgast";
  return r;
}

TEST_F(AddressListPrintoutTest, EveryCustomerAsABlockOfLines) {
  AddressRecord onlyFax = Customer("Otto", "Meier", "Weg 3", "24103 Kiel");
  onlyFax.faxWork = "0431/9";
  AddressRecord onlyWww = Customer("Uta", "Paul", "", "");
  onlyWww.www = "paul.de";
  // Identifiers follow this list, but the printout follows the file, sorted by surname, so Paul
  // (4) comes before Zander (3).
  UseCustomers({Customer("Hans", "Adam", "Hauptstr. 1", "30159 Hannover"), onlyFax, Everything(), onlyWww});
  // The checks stand before the 'j', while the question is still unanswered and on the screen.
  Then([&] {
    EXPECT_EQ(pc.Row(21), RowOf({{11, "\xDA" + std::string(57, '\xC4') + "\xBF"}}));
    EXPECT_EQ(pc.Row(22), RowOf({{11, "\xB3"}, {13, "Sollen die Adressen wirklich ausgedruckt werden (j/n) ?"}, {69, "\xB3"}}));
    EXPECT_EQ(pc.CursorX(), 67);
    Key('j');
  });
  Print();
  // Contact parts without data are left out, but the address line keeps its separator even for
  // Paul, who has no address. A web address without an e-mail address starts its own line.
  EXPECT_EQ(pc.Printed(),
            "      Adam, Hans (1)\r\n"
            "      Hauptstr. 1   ;   30159 Hannover\r\n"
            "\r\n"
            "      Meier, Otto (2) ;  Fax (arbeit): 0431/9\r\n"
            "      Weg 3   ;   24103 Kiel\r\n"
            "\r\n"
            "      Paul, Uta (4)\r\n"
            "      www: paul.de\r\n"
            "         ;   \r\n"
            "\r\n"
            "      Zander, Eva (3) ;  Tel.(privat): 030/1 ;  Tel.(arbeit): 030/2 ;  Fax (privat): 030/3 ;  "
            "Fax (arbeit): 030/4\r\n"
            "      eMail: eva@zander.de      www: zander.de\r\n"
            "      Ring 2   ;   10115 Berlin\r\n"
            "      Kommentare: Stammgast\r\n"
            "\r\n");
  EXPECT_EQ(pc.Row(22), std::string(80, ' '));
  EXPECT_EQ(pc.CursorX(), 0);
  EXPECT_EQ(pc.CursorY(), 0);
}

TEST_F(AddressListPrintoutTest, NoPrintsNothingAndAnEmptyFileHasNothingToPrint) {
  UseCustomers({Customer("Hans", "Adam")});
  Key('N');
  Print();
  UseCustomers({});
  Key('j');
  Print();
  // One check after both runs is enough, since neither may print anything.
  EXPECT_EQ(pc.Printed(), "");
}

TEST_F(AddressListPrintoutTest, AnAbortedPrinterStopsAtTheNextCheck) {
  UseCustomers({Customer("Hans", "Adam", "Weg 1", "Ort"), Everything()});
  const std::string first = "      Adam, Hans (1)\r\n      Weg 1   ;   Ort\r\n\r\n";
  // The room ends exactly with the first block, so the first character of the second one finds the
  // printer not ready.
  PrinterWithRoomFor(first.size());
  Key('j');
  // The printer-not-ready handler reads Esc: abort.
  Then([&] { Key(toolkit::key::kEsc); });
  Print();
  EXPECT_EQ(sent, first);
  EXPECT_EQ(toolkit::PrinterStatus(tk), toolkit::kPrinterAborted);
  // The not-ready beep, then high, low, high for the lost line.
  ASSERT_EQ(pc.front.tones().size(), 4u);
  // Index 0 is the beep, so index 2 is the low tone of the three.
  EXPECT_EQ(pc.front.tones()[2].hertz, 250u);
}

}  // namespace
}  // namespace addresses::testing
