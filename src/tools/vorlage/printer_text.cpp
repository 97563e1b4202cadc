/*
 * Writes a printer configuration as commented text in sections and reads such text back. Reader
 * goes through the text line by line, keeps the open section and fills a configuration that starts
 * from the defaults; the first bad line ends the reading with its number and a message. Bytes that
 * differ from a freshly written file without changing a value travel in their own section, found
 * by comparing with Canonical when showing and checked with it again when reading. Limits, section
 * names and entry names therefore have to agree between Reader and ShowPrinterConfiguration.
 */
#include "tools/vorlage/printer_text.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "tools/vorlage/marks.h"

namespace vorlage {
namespace {

using formats::PrinterConfiguration;
using formats::PrinterProfile;

// The index is the graphics type stored in a profile, so the order is fixed, and the range 0 to 5
// in PrinterEntry must follow the length of this list.
constexpr std::array<const char*, 6> kPrinterKinds = {
    "nicht aufgeführter Drucker: keine Briefkopf-Grafik",
    "8-Nadel Drucker,      Epson-kompatibel",
    "24-Nadel Drucker,     Epson-kompatibel",
    "Tintenstrahl Drucker, Hewlett-Packard-kompatibel",
    "Laser Drucker,        Hewlett-Packard-kompatibel",
    "Tintenstrahl Drucker, Epson OHNE Zeilenrückschub",
};
// The index is the place in graphicPositions, for showing and for reading alike.
constexpr std::array<const char*, 3> kLetterNames = {"Reservierung", "Bestätigung", "Rechnung"};
// Telephone entries of these flats are always shown, so the owner sees where to write them.
constexpr size_t kShownPhones = 9;
constexpr size_t kPatchBytesPerLine = 16;

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The values of a configuration written into a new file: equal for two configurations exactly when
// the program reads the same from both.
PrinterConfiguration Canonical(const PrinterConfiguration& c) {
  // What is not copied below keeps its default. A value the program reads but this function leaves
  // out would be shown as fill bytes, and Read would let a patch change it unnoticed.
  PrinterConfiguration out = formats::DefaultPrinterConfiguration();
  for (size_t p = 0; p < c.profiles.size(); ++p) {
    PrinterProfile& profile = out.profiles[p];
    const PrinterProfile& from = c.profiles[p];
    for (size_t f = 0; f < from.fonts.size(); ++f) {
      // Going through Text and Set carries over the text itself and leaves behind the stored bytes
      // after it.
      profile.fonts[f].name.Set(from.fonts[f].name.Text());
      profile.fonts[f].command.Set(from.fonts[f].command.Text());
    }
    profile.margin = from.margin;
    profile.width = from.width;
    profile.pageLength = from.pageLength;
    profile.graphicsType = from.graphicsType;
  }
  for (size_t n = 0; n < c.phones.size(); ++n) out.phones[n].Set(c.phones[n].Text());
  out.graphicPositions = c.graphicPositions;
  out.activePrinter = c.activePrinter;
  return out;
}

std::string ShowCommand(std::string_view command) {
  std::string out;
  for (char c : command) {
    if (!out.empty()) out += ' ';
    out += std::to_string(uint8_t(c));
  }
  return out;
}

// A whole number in the range, alone in `text` but for blanks and a "#" comment.
std::optional<long> ReadNumber(std::string_view text, long highest) {
  // Cutting at "#" first lets the remarks ShowPrinterConfiguration puts behind a number be read
  // back: " 2  # 24-Nadel Drucker" leaves "2".
  text = text.substr(0, text.find('#'));
  text = SkipBlanks(text);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts a minus sign, hence the test below 0. Requiring the end of the text refuses
  // "12a", and a number too large for long fails through ec.
  if (ec != std::errc() || text.empty() || end != text.data() + text.size() || value < 0 || value > highest) {
    return std::nullopt;
  }
  return value;
}

// "Schrift 12" gives 12 for "Schrift"; none when the key is not the word and a number in 1..highest.
std::optional<size_t> Numbered(std::string_view key, std::string_view word, size_t highest) {
  // The character after the word must be a blank, so "Schriften 3" is not taken for "Schrift".
  if (!StartsWith(key, word) || key.size() <= word.size() || key[word.size()] != ' ') return std::nullopt;
  std::optional<long> n = ReadNumber(key.substr(word.size() + 1), long(highest));
  if (!n || *n < 1) return std::nullopt;
  return size_t(*n);
}

// Serves one text: line number, open section, collected patches and configuration build up during
// Read and are not reset, so a new Reader is made for each call.
class Reader {
 public:
  std::variant<PrinterConfiguration, Refusal> Read(std::string_view text) {
    for (std::string_view line : TextLines(text)) {
      // Counted before blank and comment lines are skipped, so the number in a refusal is the one
      // an editor shows.
      ++line_;
      std::string_view content = SkipBlanks(line);
      if (content.empty() || content.front() == '#') continue;
      if (!(content.front() == '[' ? OpenBlock(content) : Entry(content))) return refusal_;
    }
    // Fill bytes are laid over the encoded configuration once all lines are read, because their
    // offsets refer to the finished file and the values may stand after them in the text.
    std::string bytes = formats::EncodePrinterConfiguration(config_);
    std::string meaning = formats::EncodePrinterConfiguration(Canonical(config_));
    for (const Patch& patch : patches_) {
      // The replaced stretch is as long as the patch, so the size stays the same and later offsets
      // still fit. The patches add up in bytes, each being checked on top of those before it.
      bytes.replace(patch.offset, patch.bytes.size(), patch.bytes);
      std::optional<PrinterConfiguration> patched = formats::DecodePrinterConfiguration(bytes);
      // The patched bytes must decode, and their canonical form must still equal that of the
      // values in the text. A patch that touches a margin or the visible part of a name is refused
      // with the line it came from, as line_ has long moved on.
      if (!patched || formats::EncodePrinterConfiguration(Canonical(*patched)) != meaning) {
        return Refusal{patch.line,
                       "Diese Füllbytes ändern einen Wert der Einstellungen; sie dürfen nur Bytes hinter "
                       "den Texten betreffen. Bitte die Zeile löschen."};
      }
      // Taking over the decoded configuration keeps the fill bytes, so encoding the result can
      // reproduce them.
      config_ = *patched;
    }
    return config_;
  }

 private:
  struct Patch {
    int line;
    size_t offset;
    std::string bytes;
  };
  enum class Block { kNone, kPrinter, kPhones, kLetterhead, kPatches };

  // Returns false so that a caller can record the message and give up in one statement; Read then
  // hands out refusal_.
  bool Fail(std::string message) {
    refusal_ = Refusal{line_, std::move(message)};
    return false;
  }

  bool OpenBlock(std::string_view header) {
    // The closing bracket is tested before the two brackets are cut off, which also guarantees at
    // least two characters: "[Drucker 2]" leaves "Drucker 2" and selects profile index 1.
    if (std::optional<size_t> n =
            header.back() == ']' ? Numbered(header.substr(1, header.size() - 2), "Drucker", 4) : std::nullopt) {
      block_ = Block::kPrinter;
      // Points into config_, which stays in place while lines are read. PrinterEntry relies on it,
      // and it is set here together with the kPrinter section.
      profile_ = &config_.profiles[*n - 1];
      return true;
    }
    if (header == "[Telefon]")
      block_ = Block::kPhones;
    else if (header == "[Briefkopf]")
      block_ = Block::kLetterhead;
    else if (header == "[Füllbytes]")
      block_ = Block::kPatches;
    else
      return Fail("Unbekannter Abschnitt " + std::string(header) +
                  ": es gibt [Drucker 1] bis [Drucker 4], [Telefon], [Briefkopf] und [Füllbytes].");
    return true;
  }

  bool Entry(std::string_view line) {
    // The first colon divides the line, so a font name may contain more of them.
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Fail("Eine Zeile lautet Name: Wert.");
    std::string_view key = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    switch (block_) {
      // No section header leads back to kNone, so the active printer has to be given before the
      // first section.
      case Block::kNone:
        if (key == "Aktiver Drucker")
          return Number(value, 1, 4, "Der aktive Drucker ist 1 bis 4 (LPT1 bis LPT4).", config_.activePrinter);
        break;
      case Block::kPrinter:
        return PrinterEntry(key, value);
      case Block::kPhones:
        // Appartement 1 is phones index 0; entries missing from the text stay at their default.
        if (std::optional<size_t> n = Numbered(key, "Appartement", formats::kApartmentPhones)) {
          return Text(value, 20, "Eine Telefonnummer hat höchstens 20 Zeichen.", config_.phones[*n - 1]);
        }
        return Fail("Hier steht Appartement 1 bis Appartement 50 und die Telefonnummer.");
      case Block::kLetterhead:
        for (size_t k = 0; k < kLetterNames.size(); ++k) {
          if (key == kLetterNames[k]) return Position(value, config_.graphicPositions[k]);
        }
        return Fail("Hier steht Reservierung, Bestätigung oder Rechnung: links N, Zeilen davor N.");
      case Block::kPatches:
        return PatchEntry(key, value);
    }
    return Fail("Unbekannter Eintrag " + std::string(key) + ".");
  }

  bool PrinterEntry(std::string_view key, std::string_view value) {
    if (key == "Rand") return Number(value, 0, 255, "Der Rand ist eine Zahl von 0 bis 255.", profile_->margin);
    if (key == "Breite") return Number(value, 1, 80, "Die Breite ist 1 bis 80 Spalten der Vorlage.", profile_->width);
    if (key == "Seitenlänge")
      return Number(value, 1, 99, "Die Seitenlänge ist 1 bis 99 Zeilen der Vorlage.", profile_->pageLength);
    if (key == "Grafikdrucker") return Number(value, 0, 5, "Der Grafikdrucker ist 0 bis 5.", profile_->graphicsType);
    if (std::optional<size_t> n = Numbered(key, "Schrift", formats::kPrinterFonts)) {
      formats::PrinterFont& font = profile_->fonts[*n - 1];
      // The first bar ends the command bytes; later ones belong to the name.
      size_t bar = value.find('|');
      if (bar == std::string_view::npos) return Fail("Eine Schrift lautet Schrift 1: Befehlsbytes | Name.");
      std::string command;
      std::string_view bytes = value.substr(0, bar);
      // Takes one number per turn up to the next blank, skipping runs of blanks between them. "27
      // 69" gives two bytes, and nothing before the bar gives an empty command, which is allowed.
      for (bytes = SkipBlanks(bytes); !bytes.empty(); bytes = SkipBlanks(bytes)) {
        size_t end = bytes.find(' ');
        std::optional<long> b = ReadNumber(bytes.substr(0, end), 255);
        if (!b) return Fail("Die Befehlsbytes einer Schrift sind Zahlen von 0 bis 255, etwa 27 69.");
        command += char(*b);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end);
      }
      // Checked before Set, so a command that is too long is reported to the user and not stored.
      if (command.size() > 10) return Fail("Der Befehl einer Schrift hat höchstens 10 Bytes.");
      font.command.Set(command);
      return Text(value.substr(bar + 1), 20, "Der Name einer Schrift hat höchstens 20 Zeichen.", font.name);
    }
    return Fail("Unbekannter Eintrag " + std::string(key) +
                ": ein Drucker hat Rand, Breite, Seitenlänge, Grafikdrucker und Schrift 1 bis Schrift 20.");
  }

  template <typename T>
  bool Number(std::string_view value, long lowest, long highest, const char* message, T& field) {
    // ReadNumber checks the upper bound and this function the lower one. The cast does not check
    // again, so highest must fit the type of the field.
    std::optional<long> n = ReadNumber(value, highest);
    if (!n || *n < lowest) return Fail(message);
    field = T(*n);
    return true;
  }

  bool Text(std::string_view value, size_t capacity, const char* message, formats::StoredText<20>& field) {
    std::string error;
    // A single blank after the colon or bar is notation, more of them are content. Unlike in
    // numbers, "#" starts no remark here and becomes part of the text.
    std::optional<std::string> bytes = ReadMarked(SkipOneBlank(value), MarkSet::kPlain, error);
    if (!bytes) return Fail(error);
    // Measured after conversion, in code page bytes: "ü" counts once, and {Zeichen 255} is one
    // character too.
    if (bytes->size() > capacity) return Fail(message);
    field.Set(*bytes);
    return true;
  }

  bool Position(std::string_view value, formats::GraphicPosition& position) {
    size_t comma = value.find(',');
    std::string_view left = SkipBlanks(value.substr(0, comma));
    std::string_view lines = comma == std::string_view::npos ? std::string_view() : SkipBlanks(value.substr(comma + 1));
    // The 6 and 13 are the lengths of the words with their blank: "links 10, Zeilen davor 2" gives
    // 10 and 2. The upper limit is what uint16_t holds, so the casts below lose nothing.
    std::optional<long> l = StartsWith(left, "links ") ? ReadNumber(left.substr(6), 65535) : std::nullopt;
    std::optional<long> z = StartsWith(lines, "Zeilen davor ") ? ReadNumber(lines.substr(13), 65535) : std::nullopt;
    if (!l || !z) return Fail("Die Lage des Briefkopfs lautet links N, Zeilen davor N (Zahlen von 0 bis 65535).");
    position = {uint16_t(*l), uint16_t(*z)};
    return true;
  }

  bool PatchEntry(std::string_view key, std::string_view value) {
    std::optional<long> offset = ReadNumber(key, long(formats::kPrinterConfigurationSize) - 1);
    std::string error;
    std::optional<std::string> bytes = ReadHex(value, error);
    if (!offset) return Fail("Füllbytes lauten Stelle: Bytes, die Stelle von 0 bis 3638.");
    if (!bytes) return Fail(error);
    // The last byte must lie inside the file; otherwise the replace in Read would lengthen it.
    if (size_t(*offset) + bytes->size() > formats::kPrinterConfigurationSize)
      return Fail("Die Füllbytes reichen über das Dateiende.");
    // Only noted here, with its line for a later refusal; Read applies it at the end.
    patches_.push_back({line_, size_t(*offset), std::move(*bytes)});
    return true;
  }

  static std::string_view SkipOneBlank(std::string_view s) {
    if (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
  }

  // Entries the text leaves out keep these default values.
  PrinterConfiguration config_ = formats::DefaultPrinterConfiguration();
  PrinterProfile* profile_ = nullptr;
  Block block_ = Block::kNone;
  std::vector<Patch> patches_;
  Refusal refusal_;
  int line_ = 0;
};

}  // namespace

std::string ShowPrinterConfiguration(const PrinterConfiguration& c) {
  std::string out =
      "# Druckereinstellungen für dobrana-vorlage drucker schreiben\n"
      "# Schrift n: die Befehlsbytes an den Drucker (dezimal, höchstens 10) | der Name der Schrift\n"
      "# Grafikdrucker, für den Briefkopf:\n";
  for (size_t k = 0; k < kPrinterKinds.size(); ++k) out += "#   " + std::to_string(k) + " " + kPrinterKinds[k] + "\n";
  out += "\n";
  out += "Aktiver Drucker: " + std::to_string(c.activePrinter) + "\n";
  for (size_t p = 0; p < c.profiles.size(); ++p) {
    const PrinterProfile& profile = c.profiles[p];
    out += "\n[Drucker " + std::to_string(p + 1) + "]\n";
    out += "Rand: " + std::to_string(profile.margin) + "\n";
    out += "Breite: " + std::to_string(profile.width) + "\n";
    out += "Seitenlänge: " + std::to_string(profile.pageLength) + "\n";
    out += "Grafikdrucker: " + std::to_string(profile.graphicsType);
    // The remark is for the reader of the text and is dropped again by ReadNumber. A type beyond
    // the list is shown as its bare number.
    if (profile.graphicsType < kPrinterKinds.size()) out += "  # " + std::string(kPrinterKinds[profile.graphicsType]);
    out += "\n";
    for (size_t f = 0; f < profile.fonts.size(); ++f) {
      std::string command = ShowCommand(profile.fonts[f].command.Text());
      // With an empty command one blank less is written, giving "Schrift 4: | Name" instead of
      // "Schrift 4: 27 69 | Name"; both forms read back alike.
      out += "Schrift " + std::to_string(f + 1) + ": " + command + (command.empty() ? "| " : " | ") +
             ShowMarked(profile.fonts[f].name.Text(), MarkSet::kPlain) + "\n";
    }
  }
  out += "\n[Telefon]\n";
  for (size_t n = 0; n < c.phones.size(); ++n) {
    std::string phone = c.phones[n].Text();
    // The first nine flats appear even when empty; later ones appear once they have a number.
    if (n < kShownPhones || !phone.empty()) {
      out += "Appartement " + std::to_string(n + 1) + ":" +
             (phone.empty() ? "" : " " + ShowMarked(phone, MarkSet::kPlain)) + "\n";
    }
  }
  out += "\n[Briefkopf]\n";
  for (size_t k = 0; k < kLetterNames.size(); ++k) {
    out += std::string(kLetterNames[k]) + ": links " + std::to_string(c.graphicPositions[k].leftOffset) +
           ", Zeilen davor " + std::to_string(c.graphicPositions[k].linesBefore) + "\n";
  }
  // The configuration is encoded as it stands and in canonical form. The values are the same in
  // both, so bytes that differ are leftovers such as those behind the end of a text.
  std::string stored = formats::EncodePrinterConfiguration(c);
  std::string fresh = formats::EncodePrinterConfiguration(Canonical(c));
  std::string patches;
  for (size_t i = 0; i < stored.size();) {
    if (stored[i] == fresh[i]) {
      ++i;
      continue;
    }
    // Collects neighbouring differences, at most 16 to a line, and goes on from where it stopped:
    // 20 differing bytes from offset 100 become one line at 100 with 16 bytes and one at 116 with
    // 4.
    size_t end = i;
    while (end < stored.size() && end - i < kPatchBytesPerLine && stored[end] != fresh[end]) ++end;
    patches += std::to_string(i) + ": " + ShowHex(std::string_view(stored).substr(i, end - i)) + "\n";
    i = end;
  }
  // A configuration without leftovers gets no such section.
  if (!patches.empty()) out += "\n[Füllbytes]\n" + patches;
  return out;
}

std::variant<PrinterConfiguration, Refusal> ReadPrinterConfigurationText(std::string_view text) {
  return Reader().Read(text);
}

}  // namespace vorlage
