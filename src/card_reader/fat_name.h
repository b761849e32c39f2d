#pragma once

#include <string>
#include <string_view>

namespace card_reader {

// The longest name a FAT long file name holds, in UTF-16 code units.
inline constexpr std::size_t kMaxFatNameUnits = 255;

// The name a sound from this computer gets in a pad's folder on the card: the name of
// `sourceFileName` (a file name, not a path; any bytes) without its extension, with
// ".wav": the user's name wherever FAT allows it. Characters FAT does not take
// (control characters and " * / : < > ? \ |) and bytes that are not UTF-8 become "_";
// spaces and dots at either end go (a leading dot would hide the file, trailing ones
// Windows drops); a name left empty becomes "Sound"; a DOS device name (CON, NUL,
// COM1…) gets a "_"; a long name is cut, at a character, to fit 255 UTF-16 code units.
// The result never holds a separator and is never "." or "..".
std::string fatSafeName(std::string_view sourceFileName);

// Whether `name` can be a file of the card as it is: what fatSafeName() gives for a
// name of this kind (untrusted names from the command line or the card are checked so).
bool isFatSafe(std::string_view name);

// FAT compares names without regard to case (of ASCII letters, as the device and Linux
// do): two names that compare equal here are one file on the card.
bool sameFatName(std::string_view a, std::string_view b);

}  // namespace card_reader
