#pragma once
// Whole-file reads for the settings files. Plain stdio: a C++ file stream
// would set up the whole locale machinery at start-up for these few reads.

#include <string>

namespace tornavel::settings {

enum class FileRead { Ok, CannotOpen, CannotRead };

// Reads the file's bytes, unchanged, into `bytes`.
FileRead readFileBytes(const std::string& nativePath, std::string& bytes);

}  // namespace tornavel::settings
