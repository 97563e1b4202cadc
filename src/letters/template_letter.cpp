#include "letters/template_letter.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace letters {
namespace {

using formats::FormulaDefinition;
namespace code = formats::placeholder;

constexpr size_t kPrintableColumns = 79;  // margin included
constexpr size_t kFontAllowance = 10;     // more columns a font switch may take

bool IsPlaceholder(uint8_t c) { return formats::FindPlaceholder(c) != nullptr; }

int DigitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

std::string RightAligned(std::string text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// A value to the cent with the German decimal comma, "-1234,56"; halves of a cent away from zero.
// Amounts typed as decimals (1.005) are not exact in binary, so a trace below the half still
// counts as the half. None when no column could hold it.
std::optional<std::string> CentText(long double value) {
  long double cents = value * 100.0L;
  cents = std::round(cents + std::copysign(1e-6L, cents));
  if (!(std::fabs(cents) <= 99999999999.0L)) return std::nullopt;
  int64_t whole = int64_t(cents);
  uint64_t magnitude = uint64_t(whole < 0 ? -whole : whole);
  std::string fraction = std::to_string(magnitude % 100);
  if (fraction.size() < 2) fraction.insert(0, "0");
  return (whole < 0 ? "-" : "") + std::to_string(magnitude / 100) + "," + fraction;
}

// The letter ends at a step that needs what is not there; thrown inside the renderer only.
struct LetterEnds {};

// One letter being rendered: the template, the stay's values and the steps made so far.
class Renderer {
 public:
  explicit Renderer(const LetterInput& input)
      : in_(input), variables_(LetterVariables(input.stay, input.today, input.deposit)) {
    evaluator_.beep = [this] { steps_.push_back(LetterStep::Beep()); };
  }

  std::vector<LetterStep> Render() {
    try {
      RenderPage();
    } catch (const LetterEnds&) {
    }
    return std::move(steps_);
  }

 private:
  void RenderPage() {
    const formats::PrinterProfile& profile = in_.profile;
    int allowance = 0;
    for (int i = 1; i <= int(profile.pageLength) + allowance; ++i) {
      // The body has 99 lines; a page asking for more ends with the last of them.
      if (i > int(formats::kTemplateBodyLines)) break;
      const std::string& line = in_.letterTemplate.lines[size_t(i - 1)];
      if (!line.empty() && formats::IsFormulaCode(uint8_t(line[0])) && !ConditionHolds(uint8_t(line[0]))) {
        ++allowance;
        continue;
      }
      std::string out(profile.margin, ' ');
      size_t fontAllowance = 0;
      for (size_t j = 0; j < line.size(); ++j) {
        uint8_t c = uint8_t(line[j]);
        if (formats::IsFontCode(c)) {
          out += profile.fonts[c - formats::kFirstFontCode].command.Text();
          fontAllowance += kFontAllowance;
        } else if (IsPlaceholder(c) || (formats::IsFormulaCode(c) && IsTextFormula(c))) {
          uint8_t width = 0, maxLength = 0;
          if (formats::IsFormulaCode(c)) {
            const FormulaDefinition& f = Formula(c);
            width = f.width;
            maxLength = f.maxLength;
            c = uint8_t(f.text[0]);
          }
          if (c == code::kOpening && SecondOpeningLine()) --allowance;  // the page keeps its length
          out += Cut(PlaceholderText(c, width, maxLength), kPlaceholderTextLimit);
        } else if (formats::IsFormulaCode(c)) {
          if (j > 0) out += Cut(FormulaValueText(c), kPlaceholderTextLimit);
        } else if (c == formats::kFillCode) {
          out += ' ';
        } else if (c != formats::kNothingCode) {
          out += char(c);
        }
      }
      steps_.push_back(LetterStep::Line(Cut(std::move(out), kPrintableColumns + fontAllowance)));
    }
  }

  const FormulaDefinition& Formula(uint8_t c) const {
    static const FormulaDefinition kUndefined;
    size_t k = size_t(c - formats::kFirstFormulaCode);
    return k < in_.letterTemplate.formulas.size() ? in_.letterTemplate.formulas[k] : kUndefined;
  }

  bool IsTextFormula(uint8_t c) const {
    const FormulaDefinition& f = Formula(c);
    return !f.text.empty() && formats::IsTextPlaceholder(uint8_t(f.text[0]));
  }

  bool ConditionHolds(uint8_t c) {
    auto condition = CompileCondition(Formula(c).text, ConditionVariableCodes());
    ConditionResult result = EvaluateCondition(evaluator_, condition.get(), variables_);
    if (!result.ok) End(LetterStep::ConditionFailed());
    return result.value;
  }

  [[noreturn]] void End(LetterStep last) {
    steps_.push_back(std::move(last));
    throw LetterEnds{};
  }

  const addresses::AddressRecord& Customer() {
    if (!in_.customer) End(LetterStep::CustomerMissing());
    return *in_.customer;
  }

  // The couple's first opening goes on a line of its own before the line with B; true when there
  // is one.
  bool SecondOpeningLine() {
    const addresses::AddressRecord& customer = Customer();
    std::string_view second = addresses::SecondOpening(customer.salutationCode);
    if (second.empty()) return false;
    for (int k = 0; k < in_.profile.margin; ++k) steps_.push_back(LetterStep::Piece(" ", false, false));
    steps_.push_back(LetterStep::Piece(std::string(second) + " " + customer.surname + " !", true, true));
    return true;
  }

  std::string PlaceholderText(uint8_t c, uint8_t width, uint8_t maxLength) {
    const formats::ReservationRecord& r = in_.stay;
    // Every placeholder needs the customer, so a stay without one is found at the first of them.
    const addresses::AddressRecord& customer = Customer();
    if (formats::IsNumericPlaceholder(c)) {
      switch (c) {
        case code::kPrice: return std::to_string(r.price);  // amounts are unsigned 16-bit
        case code::kExtraAmount: return std::to_string(r.extraAmount);
        case code::kDeposit: return std::to_string(in_.deposit);
        case code::kPersons: return std::string(1, r.p);
        case code::kFlat: return std::string(1, r.flat);
        default: return std::to_string(int16_t(int32_t(variables_[c])));
      }
    }
    std::string text;
    switch (c) {
      case code::kSalutation: text = std::string(addresses::Salutation(customer.salutationCode)); break;
      case code::kOpening:
        text = std::string(addresses::LetterOpening(customer.salutationCode)) + " " + customer.surname + " !";
        break;
      case code::kFirstName: text = customer.firstName; break;
      case code::kSurname: text = customer.surname; break;
      case code::kStreet: text = customer.street; break;
      case code::kPostcodeAndTown: text = customer.postcodeAndTown; break;
      case code::kTelephone: text = customer.telephonePrivate; break;
      case code::kFax: text = customer.faxPrivate; break;
      case code::kEmail: text = customer.email; break;
      case code::kInvoiceNumber: text = std::string(in_.invoiceNumber); break;
      case code::kFlatTelephone: {
        int flat = r.flat - '0';
        if (flat >= 1 && flat <= 9) text = in_.phones[size_t(flat - 1)].Text();
        break;
      }
      default: break;
    }
    if (maxLength > 0 && maxLength < text.size()) text.resize(maxLength);
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
  }

  std::string FormulaValueText(uint8_t c) {
    const FormulaDefinition& f = Formula(c);
    auto formula = CompileFormula(f.text, ValueFormulaVariableCodes());
    FormulaResult result = EvaluateFormula(evaluator_, formula.get(), variables_);
    long double value = kFailedFormulaValue;
    if (result.ok) {
      value = f.cents ? result.value : std::trunc(result.value);
    } else {
      steps_.push_back(LetterStep::FormulaDialog(c - formats::kFirstFormulaCode + 1));
    }
    // A sum beyond the 16-bit range is still a sum the letter must show; only what no column can
    // hold becomes asterisks.
    std::string text;
    if (f.cents) {
      text = CentText(value).value_or(std::string(13, '*'));
    } else {
      text = std::fabs(value) <= 999999999.0L ? std::to_string(int64_t(value)) : std::string(10, '*');
    }
    text = RightAligned(std::move(text), f.width);
    if (f.maxLength > 0 && text.size() > f.maxLength) text = std::string(f.maxLength, '*');
    return text;
  }

  const LetterInput& in_;
  FormulaVariables variables_;
  FormulaEvaluator evaluator_;
  std::vector<LetterStep> steps_;
};

}  // namespace

FormulaVariables LetterVariables(const formats::ReservationRecord& r, const formats::DateRecord& today,
                                 uint16_t deposit) {
  FormulaVariables v{};
  v[code::kDeposit] = deposit;
  v[code::kArrivalDay] = r.arrival.day;
  v[code::kArrivalMonth] = r.arrival.month;
  v[code::kArrivalYear] = r.arrival.year;
  v[code::kDepartureDay] = r.departure.day;
  v[code::kDepartureMonth] = r.departure.month;
  v[code::kDepartureYear] = r.departure.year;
  v[code::kNights] = formats::DaysBetween(r.arrival, r.departure);
  v[code::kPrice] = r.price;
  v[code::kExtraAmount] = r.extraAmount;
  v[code::kPersons] = DigitValue(r.p);
  v[code::kFlat] = DigitValue(r.flat);
  v[code::kTodayDay] = today.day;
  v[code::kTodayMonth] = today.month;
  v[code::kTodayYear] = today.year;
  return v;
}

FilledTemplate EmptyTemplate() {
  FilledTemplate t;
  t.lines.fill(std::string(kTemplateFill, char(formats::kFillCode)));
  return t;
}

TemplateReading ReadTemplate(std::string_view bytes, uint8_t width) {
  TemplateReading reading;
  formats::TemplateDecoding decoded = formats::DecodeTemplate(bytes);
  switch (decoded.error) {
    case formats::TemplateError::kNone: break;
    case formats::TemplateError::kEndsEarly: reading.failure = TemplateFailure::kEndsEarly; return reading;
    case formats::TemplateError::kDamagedLine:
    case formats::TemplateError::kBadFormulaCount: reading.failure = TemplateFailure::kUnreadable; return reading;
  }
  // Lines are as long as the print width: what the stored line lacks keeps the fill up to column
  // 70 and is blank beyond it; a width over the 80 columns of a line is taken as 80.
  size_t w = std::min<size_t>(width, formats::kTemplateLineCapacity);
  FilledTemplate& t = reading.letter;
  for (size_t i = 0; i < formats::kTemplateBodyLines; ++i) {
    std::string line = decoded.letterTemplate.body[i].substr(0, std::min(w, formats::kTemplateLineCapacity));
    for (size_t column = line.size(); column < w; ++column)
      line += column < kTemplateFill ? char(formats::kFillCode) : ' ';
    t.lines[i] = std::move(line);
  }
  for (const std::string& formulaLine : decoded.letterTemplate.formulaLines) {
    FormulaDefinition d = formats::DecodeFormulaDefinition(formulaLine);
    if (d.text.size() > formats::kTemplateLineCapacity) d.text.resize(formats::kTemplateLineCapacity);
    t.formulas.push_back(std::move(d));
  }
  return reading;
}

bool RenderedLetter::Ended() const {
  return !steps.empty() && (steps.back().kind == LetterStep::Kind::kCustomerMissing ||
                            steps.back().kind == LetterStep::Kind::kConditionFailed);
}

std::string RenderedLetter::PrintedText() const {
  std::string text;
  for (const LetterStep& s : steps) {
    if (s.kind == LetterStep::Kind::kLine || s.kind == LetterStep::Kind::kPiece)
      text += s.text + (s.newLine ? "\r\n" : "");
  }
  return text;
}

RenderedLetter RenderLetter(const LetterInput& input) { return RenderedLetter{Renderer(input).Render()}; }

}  // namespace letters
