// The readable text of a letter template. The body lines come first, one text line for each
// template line (empty lines at the end of the letter left out), then the line "{Formeln}" and one
// line for each formula:
//
//   {Formel 1} Breite 5, Höchstlänge 0: {Preis}*{Nächte}
//
// so the line numbers of the letter are the line numbers of the text. Among the formulas, empty lines
// and lines starting with "#" are comments; writing the template does not keep them. What a file holds beyond that
// is shown as stored, so that writing the text back gives the same bytes: a formula count line
// that is not the plain number ("{Formeln} Anzahlzeile: 3 "), a formula line that is not laid out
// as the editor writes it ("{Formel 1} wörtlich:   5   0  {Preis}x"), and bytes behind the last
// line the program reads ("{Rest}", then hexadecimal bytes).
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "formats/template_format.h"
#include "tools/vorlage/text_form.h"

namespace vorlage {

std::string ShowTemplate(const formats::LetterTemplate& letterTemplate);

// The template of a text, refused when the letter could not be printed from it as written: a line
// over 80 bytes, more than 99 body lines or 28 formulas, a character outside code page 437, an
// unknown mark, a formula that does not compile in the place it is used.
std::variant<formats::LetterTemplate, Refusal> ReadTemplateText(std::string_view text);

}  // namespace vorlage
