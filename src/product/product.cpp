#include "product/product.h"

namespace product {

std::string versionText(std::string_view program) {
  return std::string(program) + " (Mirel Editor) " + std::string(version()) +
         "\n"
         "Copyright (C) 2026 The Mirel Editor developers\n"
         "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace product
