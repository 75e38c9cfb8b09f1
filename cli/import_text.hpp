// The text of a file that import reads, as Windows programs save text too.
#pragma once

#include <string>
#include <string_view>

namespace varnidex::cli {

// The bytes of an import file as UTF-8 text: a UTF-8 byte order mark at the
// start is taken off; one of UTF-16, little or big endian (Notepad's
// "Unicode", the > of Windows PowerShell 5.1), makes the rest UTF-16, turned
// into UTF-8, with U+FFFD for a lone surrogate or an odd last byte; a Ctrl-Z
// that ends the file, as DOS ended text files, is taken off.
std::string importText(std::string_view bytes);

}  // namespace varnidex::cli
