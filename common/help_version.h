// The two arguments every tool answers when either stands alone: --help
// and --version. Any other argument is the tool's own affair.
#pragma once

// When `argv` holds only "--help" or "--version" after the program name:
// writes `usage`, or "<program> (sjis-filters) <version>", on standard
// output as DOS text and ends the run with status 0, nothing read.
// Otherwise returns. Call after init_text_streams.
void answer_help_or_version(int argc, const char* const* argv, const char* program, const char* usage);
