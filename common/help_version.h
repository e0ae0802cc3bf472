// The two arguments every tool answers when either stands alone: --help
// and --version. Any other argument is the tool's own affair.
#pragma once

// When `argv` holds only "--help" or "--version" after the program name:
// writes `usage`, or "<program> (sjis-filters) <version>" and a line that
// names the target this run takes (describe_run_target), on standard
// output as DOS text and ends the run with status 0, nothing read and no
// check of the streams made. Otherwise returns. Call after
// init_text_streams and before refuse_input_as_output.
void answer_help_or_version(int argc, const char* const* argv, const char* program, const char* usage);

// For the first argument that names an existing file, which a tool that
// reads standard input only never opens: writes the note "<Tool> : reads
// standard input only: use <program> < <name><remark>" on standard error,
// whole however long, the name as the shell reads it back ($'...' when it
// holds a byte below 0x20 or 0x7F), and returns; the run goes on as it
// would without the note, its status too (see start_note).
void note_file_argument(int argc, const char* const* argv, const char* program, const char* remark = "");
