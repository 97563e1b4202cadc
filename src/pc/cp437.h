// Code page 437 for the PC's screen, keyboard and files: the table itself is a format module.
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
