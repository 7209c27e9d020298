#pragma once
// The run's standard streams: results on standard output, errors on
// standard error, each written at once and every write checked.

#include <cstdio>
#include <optional>
#include <string>

namespace tornavel::cli {

// Makes the streams safe to use before anything else is opened: on POSIX
// systems a closed 0, 1 or 2 is held by the null device, so that no file the
// run opens takes its place, a write to a pipe nobody reads fails rather
// than ends the run, and the user's locale names files; on Windows what is
// not redirected goes to the console the program was started from. False
// when the run cannot start safely.
bool prepareConsole();

// Texts are UTF-8; a Windows console is written in UTF-16.
void write(std::FILE* stream, const std::string& text);
// "tornavel: " and the text, its message-box line breaks made lines.
void printError(const std::string& text);
// The same, followed by where the whole usage is.
void printUsageError(const std::string& text);
void printResult(const std::string& text);

// Why standard output could not be written, once it could not (closed,
// full, a pipe nobody reads): the run's result was then not seen, though
// what the run did stands.
std::optional<std::string> lostOutput();

}  // namespace tornavel::cli
