// The PC's code page is the one every stored text uses; the table lives with the formats so that the
// host tools share it.
#pragma once

#include "formats/cp437.h"

namespace pc {

using formats::AppendUtf8;
using formats::Cp437ToUnicode;
using formats::Cp437ToUtf8;
using formats::DecodeUtf8;
using formats::UnicodeToCp437;
using formats::Utf8ToCp437;

}  // namespace pc
