#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

// Folder names in UTF-8: one in Greek, outside a Western system's code
// page (an ANSI call names it "????????"), and one inside it.
inline constexpr std::string_view GreekName = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC";
inline constexpr std::string_view UmlautName = "B\xC3\xBCro";

// A program of the build, as the program that runs it names it: under
// Wine a Unix path of the build is found on drive Z:.
std::string BuiltProgram(const std::string& path);

// Copies the built programs into the folder, made where it is missing,
// with the DLLs that lie beside the first, as the Windows zip lays them
// out; the copies' paths.
std::vector<std::string> CopyPrograms(const std::vector<std::string>& built, const std::string& folder);

}  // namespace bootwell::test
