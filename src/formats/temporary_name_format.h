// The name of the temporary file a whole-file replace writes beside the file it replaces, and the
// names a killed run may have left there. The name holds a random part, so nobody can put a file
// or a link there beforehand; the file is made exclusively all the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace formats {

// "LISTEN.DAT" → "LISTEN.DAT.NEW-k3F9qZ": six letters or digits drawn from `random`.
std::string TemporaryNameBeside(std::string_view fileName, uint64_t random);

// Whether `entry`, a name in the directory of `fileName`, is a temporary of that file that a
// killed run left: "<name>.NEW" (the fixed name earlier versions used) or "<name>.NEW-" and six
// letters or digits. Names that merely begin like the file ("LISTEN.DAT.alt") are not.
bool IsLeftoverTemporary(std::string_view entry, std::string_view fileName);

// Whether `entry` has the form "<name>." and six letters or digits, the temporary the template
// tool of earlier versions made (mkstemp's form). The form alone does not tell it from a name an
// owner chose ("RECHNUNG.APT.Kopie1"): the tool looks at the file as well.
bool HasOldToolTemporaryForm(std::string_view entry, std::string_view fileName);

}  // namespace formats
