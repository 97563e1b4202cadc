#include "letters/template_letter.h"

#include <cmath>
#include <optional>

#include "addresses/address_record.h"
#include "addresses/customer_search.h"
#include "pc/dos_files.h"
#include "toolkit/keyboard.h"
#include "toolkit/printer.h"
#include "toolkit/screen.h"

namespace letters {
namespace {

using namespace toolkit;
using formats::FormulaDefinition;

constexpr size_t kPrintableColumns = 79;  // margin included
constexpr size_t kFontAllowance = 10;     // more columns a font switch may take

bool IsFormulaCode(uint8_t c) { return c >= formats::kFirstFormulaCode && c <= formats::kLastFormulaCode; }
bool IsFontCode(uint8_t c) { return c >= kFirstFontCode && c <= kLastFontCode; }
bool IsTextPlaceholder(uint8_t c) { return (c >= 1 && c <= 7) || c == 9 || c == 22 || c == 23; }
bool IsNumericPlaceholder(uint8_t c) { return (c >= 10 && c <= 12) || (c >= 14 && c <= 21) || (c >= 24 && c <= 26); }
bool IsPlaceholder(uint8_t c) { return IsTextPlaceholder(c) || IsNumericPlaceholder(c); }

int DigitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

std::string RightAligned(std::string text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}


// One letter being printed: the template, the stay's values and the customer once it is read.
class LetterPrinter {
 public:
  LetterPrinter(Toolkit& tk, addresses::AddressFile& addressFile, const FilledTemplate& letter, const LetterData& data)
      : tk_(tk), addressFile_(addressFile), letter_(letter), data_(data),
        variables_(LetterVariables(data.reservation, data.today)) {
    evaluator_.beep = [this] { Beep(tk_); };
  }

  bool PrintPage() {
    const formats::PrinterProfile& profile = data_.profile;
    int allowance = 0;
    for (int i = 1; i <= int(profile.pageLength) + allowance; ++i) {
      // The body has 99 lines; a page asking for more ends with the last of them.
      if (i > int(formats::kTemplateBodyLines)) break;
      const std::string& line = letter_.lines[size_t(i - 1)];
      if (!line.empty() && IsFormulaCode(uint8_t(line[0])) && !ConditionHolds(uint8_t(line[0]))) {
        ++allowance;
        continue;
      }
      std::string out(profile.margin, ' ');
      size_t fontAllowance = 0;
      for (size_t j = 0; j < line.size(); ++j) {
        uint8_t c = uint8_t(line[j]);
        if (IsFontCode(c)) {
          out += profile.fonts[c - kFirstFontCode].command.Text();
          fontAllowance += kFontAllowance;
        } else if (IsPlaceholder(c) || (IsFormulaCode(c) && IsTextFormula(c))) {
          uint8_t width = 0, maxLength = 0;
          if (IsFormulaCode(c)) {
            const FormulaDefinition& f = Formula(c);
            width = f.width;
            maxLength = f.maxLength;
            c = uint8_t(f.text[0]);
          }
          if (c == 2) {
            bool printed = false;
            if (!SecondOpeningLine(printed)) return false;
            if (printed) --allowance;  // the page keeps its length
          }
          out += Cut(PlaceholderText(c, width, maxLength), kPlaceholderTextLimit);
        } else if (IsFormulaCode(c)) {
          if (j > 0) out += Cut(FormulaValueText(c), kPlaceholderTextLimit);
        } else if (c == kFillCharacter) {
          out += ' ';
        } else if (c != kNothingCharacter) {
          out += char(c);
        }
      }
      out = Cut(std::move(out), kPrintableColumns + fontAllowance);
      PrintLine(tk_, out, true);
      if (PrinterStatus(tk_) == kPrinterAborted) return false;
    }
    return true;
  }

 private:
  const FormulaDefinition& Formula(uint8_t code) const {
    static const FormulaDefinition kUndefined;
    size_t k = size_t(code - formats::kFirstFormulaCode);
    return k < letter_.formulas.size() ? letter_.formulas[k] : kUndefined;
  }

  bool IsTextFormula(uint8_t code) const {
    const FormulaDefinition& f = Formula(code);
    return !f.text.empty() && IsTextPlaceholder(uint8_t(f.text[0]));
  }

  bool ConditionHolds(uint8_t code) {
    auto condition = CompileCondition(Formula(code).text, ConditionVariableCodes());
    ConditionResult result = EvaluateCondition(evaluator_, condition.get(), variables_);
    if (!result.ok) throw pc::ProgramExit{1, "Internal Error no. 1\r\n"};
    return result.value;
  }

  const addresses::AddressRecord& Customer() {
    if (!customer_) {
      addresses::FileEntry entry;
      entry.identifier = addresses::CustomerNumberOf(data_.reservation.customerNumber);
      if (!addressFile_.LoadDynamic(entry)) {
        SetPage(tk_, 0);
        addresses::ReportLoadFailure(tk_, entry, "TexteAuslesen");
      }
      customer_.emplace();
      addresses::UnpackAddress(entry, *customer_);
    }
    return *customer_;
  }

  // The couple's first opening goes on a line of its own before the line with B; false when the
  // printer was aborted on it.
  bool SecondOpeningLine(bool& printed) {
    const addresses::AddressRecord& customer = Customer();
    std::string_view second = addresses::SecondOpening(customer.salutationCode);
    if (second.empty()) return true;
    printed = true;
    for (int k = 0; k < data_.profile.margin; ++k) PrintText(tk_, " ", false);
    PrintText(tk_, std::string(second) + " " + customer.surname + " !", true);
    return PrinterStatus(tk_) != kPrinterAborted;
  }

  std::string PlaceholderText(uint8_t code, uint8_t width, uint8_t maxLength) {
    const reservations::ReservationRecord& r = data_.reservation;
    // Every placeholder needs the customer, so a stay without one is found at the first of them.
    const addresses::AddressRecord& c = Customer();
    if (IsNumericPlaceholder(code)) {
      switch (code) {
        case 18: return std::to_string(r.price);  // amounts are unsigned 16-bit
        case 19: return std::to_string(r.extraAmount);
        case 20: return std::string(1, r.p);
        case 21: return std::string(1, r.flat);
        default: return std::to_string(int16_t(int32_t(variables_[code])));
      }
    }
    std::string text;
    if (code == 23) {
      int flat = reservations::FlatNumber(r);
      if (flat >= 1 && flat <= 9) text = data_.phones[size_t(flat - 1)].Text();
    } else {
      switch (code) {
        case 1: text = std::string(addresses::Salutation(c.salutationCode)); break;
        case 2: text = std::string(addresses::LetterOpening(c.salutationCode)) + " " + c.surname + " !"; break;
        case 3: text = c.firstName; break;
        case 4: text = c.surname; break;
        case 5: text = c.street; break;
        case 6: text = c.postcodeAndTown; break;
        case 7: text = c.telephonePrivate; break;
        case 9: text = c.faxPrivate; break;
        case 22: text = c.email; break;
        default: break;
      }
    }
    if (maxLength > 0 && maxLength < text.size()) text.resize(maxLength);
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
  }

  std::string FormulaValueText(uint8_t code) {
    const FormulaDefinition& f = Formula(code);
    auto formula = CompileFormula(f.text, ValueFormulaVariableCodes());
    FormulaResult result = EvaluateFormula(evaluator_, formula.get(), variables_);
    long double value = kFailedFormulaValue;
    if (result.ok) {
      value = std::trunc(result.value);
    } else {
      CriticalFormulaErrorDialog(tk_, code - formats::kFirstFormulaCode + 1);
    }
    // A sum beyond the 16-bit range is still a sum the letter must show; only what no column can
    // hold becomes asterisks.
    std::string text = std::fabs(value) <= 999999999.0L ? std::to_string(int64_t(value)) : std::string(10, '*');
    text = RightAligned(std::move(text), f.width);
    if (f.maxLength > 0 && text.size() > f.maxLength) text = std::string(f.maxLength, '*');
    return text;
  }

  Toolkit& tk_;
  addresses::AddressFile& addressFile_;
  const FilledTemplate& letter_;
  const LetterData& data_;
  FormulaVariables variables_;
  FormulaEvaluator evaluator_;
  std::optional<addresses::AddressRecord> customer_;
};

}  // namespace

FormulaVariables LetterVariables(const reservations::ReservationRecord& r, const toolkit::DateRecord& today) {
  FormulaVariables v{};
  v[10] = r.arrival.day;
  v[11] = r.arrival.month;
  v[12] = r.arrival.year;
  v[14] = r.departure.day;
  v[15] = r.departure.month;
  v[16] = r.departure.year;
  v[17] = DaysBetween(r.arrival, r.departure);
  v[18] = r.price;
  v[19] = r.extraAmount;
  v[20] = DigitValue(r.p);
  v[21] = DigitValue(r.flat);
  v[24] = today.day;
  v[25] = today.month;
  v[26] = today.year;
  return v;
}

FilledTemplate EmptyTemplate() {
  FilledTemplate t;
  t.lines.fill(std::string(kTemplateFill, char(kFillCharacter)));
  return t;
}

FilledTemplate ReadTemplate(std::string_view stem, std::string_view path, std::string_view bytes,
                            uint8_t width) {
  formats::TemplateDecoding decoded = formats::DecodeTemplate(bytes);
  switch (decoded.error) {
    case formats::TemplateError::kNone: break;
    case formats::TemplateError::kEndsEarly: pc::RuntimeError(pc::kDiskReadError, "read", path);
    case formats::TemplateError::kDamagedLine:
    case formats::TemplateError::kBadFormulaCount:
      throw pc::ProgramExit{1, "Error reading text file \"" + std::string(stem) + "\" !\r\n"};
  }
  // Lines are as long as the print width: what the stored line lacks keeps the fill up to column
  // 70 and is blank beyond it; a width over the 80 columns of a line is taken as 80.
  size_t w = std::min<size_t>(width, formats::kTemplateLineCapacity);
  FilledTemplate t;
  for (size_t i = 0; i < formats::kTemplateBodyLines; ++i) {
    std::string line = decoded.letterTemplate.body[i].substr(0, std::min(w, formats::kTemplateLineCapacity));
    for (size_t column = line.size(); column < w; ++column) line += column < kTemplateFill ? char(kFillCharacter) : ' ';
    t.lines[i] = std::move(line);
  }
  for (const std::string& formulaLine : decoded.letterTemplate.formulaLines) {
    FormulaDefinition d = formats::DecodeFormulaDefinition(formulaLine);
    if (d.text.size() > formats::kTemplateLineCapacity) d.text.resize(formats::kTemplateLineCapacity);
    t.formulas.push_back(std::move(d));
  }
  return t;
}

bool PrintFilledTemplate(Toolkit& tk, addresses::AddressFile& addressFile, const FilledTemplate& letter,
                         const LetterData& data) {
  LetterPrinter printer(tk, addressFile, letter, data);
  return printer.PrintPage();
}

formats::PrinterConfiguration ReadPrinterConfiguration(pc::DosFiles& files) {
  const std::string path = files.NameForMessages(kPrinterConfigurationFile);
  std::optional<std::string> bytes = files.ReadIfPresent(kPrinterConfigurationFile);
  if (!bytes) pc::RuntimeError(pc::kFileNotFound, "open", path);
  std::optional<formats::PrinterConfiguration> configuration = formats::DecodePrinterConfiguration(*bytes);
  if (!configuration) pc::RuntimeError(pc::kDiskReadError, "read", path);
  return *configuration;
}

bool FillAndPrintTemplate(Toolkit& tk, addresses::AddressFile& addressFile, std::string_view stem,
                          const reservations::ReservationRecord& reservation) {
  LetterData data;
  data.reservation = reservation;
  data.today = SystemDate(tk);
  formats::PrinterConfiguration configuration = ReadPrinterConfiguration(tk.machine.files());
  data.profile = formats::ActiveProfile(configuration);
  data.phones = configuration.phones;

  const std::string name = std::string(stem) + ".APT";
  const std::string path = tk.machine.files().NameForMessages(name);
  std::optional<std::string> bytes = tk.machine.files().ReadIfPresent(name);
  FilledTemplate letter = bytes ? ReadTemplate(stem, path, *bytes, data.profile.width) : EmptyTemplate();
  return PrintFilledTemplate(tk, addressFile, letter, data);
}

void CriticalFormulaErrorDialog(Toolkit& tk, int formula) {
  constexpr std::string_view kLine1 = "Bitte setzen Sie den Ausdruck durch Bet\x84tigen einer beliebigen Taste fort,";
  constexpr std::string_view kLine2 = "dann verwenden Sie den EDITOR um die fehlerhafte Formel zu korrigieren !";
  uint8_t attribute = GetAttribute(tk);
  uint8_t column = OpenCentredWindow(tk, uint8_t(LongerLength(kLine1, kLine2)), 9, 14, 2, ColourTable[kWhite],
                                     ColourTable[kRed], GetPage(tk));
  UseBackgroundColour(tk, kRed);
  UseColour(tk, kWhite);
  WriteCentred(tk, 40, 10, "Kritischer Fehler beim Berechnen von Formel " + std::to_string(formula));
  UseColour(tk, kLightRed);
  WriteAt(tk, column, 12, kLine1);
  WriteAt(tk, column, 13, kLine2);
  Beep(tk);
  WaitForKey(tk);
  SetAttribute(tk, attribute);
  CloseWindow(tk);
}

}  // namespace letters
