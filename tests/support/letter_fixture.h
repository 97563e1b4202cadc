// A data directory with a customer, a stay, a printer configuration and templates, and a scripted
// PC started in it, for printing letters in the tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>
#include <chrono>

#include "addresses/address_file.h"
#include "addresses/address_record.h"
#include "formats/printer_configuration_format.h"
#include "formats/template_format.h"
#include "answering_front.h"
#include "letter_sample.h"
#include "pc/testing.h"
#include "test_support.h"
#include "reservations/reservation_record.h"
#include "toolkit/start.h"
#include "toolkit/toolkit.h"

namespace letters::testing {

using pc::testing::AnsweringFront;

// The PC of the letter tests: the test profile, today 5 March 1997.
struct LetterPc : pc::testing::BasicScriptedPc<AnsweringFront> {
  explicit LetterPc(pc::HardwareProfile profile = pc::testing::TestProfile()) : BasicScriptedPc(std::move(profile)) {}
};

class LetterTest : public ::testing::Test {
 protected:
  LetterTest() {
    directory_ = scratch_.path();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
    // The PC was started before; its current directory moves there too.
    EXPECT_EQ(pc.machine.files().ChangeDirectory(directory_), 0);
    FillSampleLetter(customer, stay, printers);
  }
  ~LetterTest() override {
    addressFile.reset();
    std::filesystem::current_path(previous_);
  }

  void SetUp() override { toolkit::InitialiseToolkit(tk); }

  formats::PrinterProfile& Profile() { return printers.profiles[0]; }

  // Writes the customer into a new address file (the stay points at it) and DRUCKER.KNF.
  void WriteFiles() {
    addressFile.emplace(pc.machine.files(), "ADRESSEN.DAT");
    ASSERT_TRUE(addressFile->Init());
    addresses::FileEntry entry;
    ASSERT_TRUE(addresses::PackAddress(customer, entry));
    ASSERT_TRUE(addressFile->AddEntry(entry));
    stay.customerNumber = std::to_string(entry.identifier);
    Write("DRUCKER.KNF", formats::EncodePrinterConfiguration(printers));
  }

  // A template whose body starts with `lines` (the others empty), with the formula lines given.
  static std::string TemplateBytes(std::initializer_list<std::string> lines,
                                   std::vector<formats::FormulaDefinition> formulas = {}) {
    formats::LetterTemplate t;
    size_t i = 0;
    for (const std::string& line : lines) t.body[i++] = line;
    t.formulaCountLine = std::to_string(formulas.size());
    for (const formats::FormulaDefinition& f : formulas) t.formulaLines.push_back(formats::EncodeFormulaDefinition(f));
    return formats::EncodeTemplate(t);
  }

  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  // Runs `body` on the PC; what ended the program, if it ended.
  std::optional<pc::ProgramExit> Run(const std::function<void()>& body) {
    try {
      body();
    } catch (const pc::ProgramExit& exit) {
      return exit;
    }
    return std::nullopt;
  }

  std::string Printed() { return pc.Printed(); }

  addresses::AddressRecord customer;
  reservations::ReservationRecord stay;
  formats::PrinterConfiguration printers;
  LetterPc pc;
  toolkit::Toolkit tk{pc.machine};
  std::optional<addresses::AddressFile> addressFile;

 private:
  testing_support::TemporaryDirectory scratch_;
  std::string directory_;
  std::filesystem::path previous_;
};

}  // namespace letters::testing
