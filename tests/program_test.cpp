// The built tools as their users run them.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "program_runner.h"
#include "reference.h"
#include "tables.h"

using namespace std::string_literals;

namespace {

// Named objects, because the tables of tools below store their addresses.
const std::string WIMBREL = WIMBREL_PATH;
const std::string TAVAGAR = TAVAGAR_PATH;
const std::string BURNETTO = BURNETTO_PATH;
const std::string PIPWICK = PIPWICK_PATH;

// Sets either kind of feed, a file as well as a pipe, and leaves everything else at its default.
ProgramOptions piped(Feed feed) {
    ProgramOptions options;
    options.feed = feed;
    return options;
}

// Every byte value, in lines, and once more inside pairs.
std::string all_bytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) {
        s += static_cast<char>(b);
        // A line end after each 16 values. The row from 40 to 4F therefore starts with '@', which
        // makes it a ruler for pipwick and a control line for the kana tools.
        if (b % 16 == 15) {
            s += "\r\n";
        }
    }
    for (int b = 0; b < 256; ++b) {
        // These four would be taken by the line rules before they could act as the second byte of
        // a pair.
        if (b != 0x0A && b != 0x0D && b != 0x1A && b != 0) {
            s += "\x82"s + static_cast<char>(b) + "x\r\n";
        }
    }
    // In this copy each 0x1A becomes 'Z', so that the bytes behind it are reached too. It has to
    // come first, because nothing behind a real Ctrl-Z is processed.
    std::string without_ctrl_z;
    for (const char c : s) {
        without_ctrl_z += c == '\x1a' ? 'Z' : c;
    }
    return without_ctrl_z + s;  // the second copy is cut at its 0x1A
}

// One tool with its arguments and the model for it. The model is a plain function pointer, so the
// lambdas in the table cannot capture anything.
struct ToolCase {
    const char* name;
    const std::string* program;
    std::vector<std::string> args;
    std::string (*expected)(const std::string&);
};

// The kana tools share one model and differ only in the map. For burnetto, the presence of
// arguments changes the mark from a blank to '$', whatever they say; tavagar's "ignored" shows
// that an argument makes no difference there.
const ToolCase TOOLS[] = {
    {"wimbrel", &WIMBREL, {}, [](const std::string& in) { return reference::kana(in, forward_map); }},
    {"tavagar", &TAVAGAR, {"ignored"}, [](const std::string& in) { return reference::kana(in, reverse_map); }},
    {"burnetto", &BURNETTO, {}, [](const std::string& in) { return reference::burnetto(in, ' '); }},
    {"burnetto $", &BURNETTO, {"x", "y"}, [](const std::string& in) { return reference::burnetto(in, '$'); }},
    {"pipwick", &PIPWICK, {}, [](const std::string& in) { return reference::pipwick(in); }},
};

TEST(Programs, AllByteValuesFromAFileAndFromAPipe) {
    const std::string input = all_bytes() + "@ab,cd,\n" + all_bytes() + "#\n";
    for (const ToolCase& tool : TOOLS) {
        for (const Feed feed : {Feed::file, Feed::pipe}) {
            const ProgramRun run = run_program(*tool.program, tool.args, input, piped(feed));
            EXPECT_EQ(run.status, 0) << tool.name;
            EXPECT_EQ(run.err, "") << tool.name;
            EXPECT_EQ(run.out, tool.expected(input)) << tool.name << (feed == Feed::pipe ? " from a pipe" : "");
        }
    }
}

TEST(Programs, LongLinesWithAPairAcrossThePieces) {
    // A ruler of many columns grows pipwick's tables, and a long record its store.
    std::string input = "@" + std::string(300, ',') + "\r\n" + std::string(9000, 'r') + "\r\n#\r\n";
    for (const std::size_t length : {255u, 256u, 100000u}) {
        std::string line(length, 'q');
        line[254] = '\x83';
        // For length 255 the index wraps to 0, so the lead byte stays the last of its line. For
        // 256 the trail is the last byte, and for 100000 the pair lies across the edge with text
        // behind it.
        line[255 % length] = 'a';
        input += line + "\r\n";
    }
    for (const ToolCase& tool : TOOLS) {
        const ProgramRun run = run_program(*tool.program, tool.args, input, piped(Feed::pipe));
        EXPECT_EQ(run.out, tool.expected(input)) << tool.name;
    }
}

// Shift-JIS text with letters, pairs, digits and the half-width katakana
// that neither table names.
std::string japanese_text(std::size_t lines, unsigned seed) {
    // The text depends on the arguments alone, so a call with the same line count and seed gives
    // the same bytes.
    std::mt19937 random(seed);
    std::string s;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t length = random() % 90;
        for (std::size_t k = 0; k < length; ++k) {
            switch (random() % 5) {
            // Leads run from 81 to 9F here and from E0 to FC in the next case, trails from 40 to
            // FC. A trail can equal '@', but it cannot open a line, so this text contains no
            // control or ruler lines.
            case 0: s += static_cast<char>(0x81 + random() % 31); s += static_cast<char>(0x40 + random() % 0xBD); break;
            case 1: s += static_cast<char>(0xE0 + random() % 29); s += static_cast<char>(0x40 + random() % 0xBD); break;
            // The 13 and the 43 below are the lengths of their literals and must be changed along
            // with them.
            case 2: s += "\xa1\xa2\xa3\xaf\xb0\xba\xbb\xbc\xbd\xbe\xbf\xde\xdf"[random() % 13]; break;
            default: s += "abcdefghijklmnopqrstuvwxyz0123456789 ABCXYZ"[random() % 43]; break;
            }
        }
        s += "\r\n";
    }
    return s;
}

// The memory a run needs is fixed at its start, none of it on the stack: a
// stack of 32 KiB holds every tool over spans read ahead, from a pipe, and
// to a device (where a span's output is built apart).
TEST(Programs, ASmallStackHoldsEveryTool) {
#if defined(SJIS_SANITIZED)
    GTEST_SKIP() << "the sanitizer runtime needs a larger stack of its own";
#endif
    // The '#' line makes the tools that obey it change state between the two stretches of text.
    const std::string input = japanese_text(2000, 3) + "#\r\n" + japanese_text(200, 4);
    for (const ToolCase& tool : TOOLS) {
        for (const Feed feed : {Feed::file, Feed::pipe}) {
            ProgramOptions options = piped(feed);
            options.stack_limit = 32 * 1024;
            const ProgramRun run = run_program(*tool.program, tool.args, input, options);
            EXPECT_EQ(run.status, 0) << tool.name;
            EXPECT_EQ(run.err, "") << tool.name;
            EXPECT_EQ(run.out, tool.expected(input)) << tool.name << (feed == Feed::pipe ? " from a pipe" : "");
        }
        ProgramOptions options;
        options.stack_limit = 32 * 1024;
        // A character device, so this run takes the output path for devices. Nothing can be read
        // back from it, which leaves the status as the one check.
        options.stdout_path = "/dev/null";
        EXPECT_EQ(run_program(*tool.program, tool.args, input.substr(0, 20000), options).status, 0) << tool.name;
    }
}

// --help or --version as the only argument: the usage or the version on
// standard output, status 0, and not a byte of standard input read (a pipe
// cannot be given back, so what the tool read would be missing behind it).
// With any other argument, or another one beside it, a tool does as always.
TEST(Programs, HelpAndVersionAloneAnswerWithoutReading) {
    const std::string dir = make_temp_dir();
    const std::string input = "kiwi \x82\xa0\r\n";
    write_file(dir + "/in", input);
    const std::pair<const char*, const std::string*> tools[] = {
        {"wimbrel", &WIMBREL}, {"tavagar", &TAVAGAR}, {"burnetto", &BURNETTO}, {"pipwick", &PIPWICK}};
    for (const auto& [name, program] : tools) {
        for (const char* argument : {"--help", "--version"}) {
            const std::string command = "cat '" + dir + "/in' | { '" + *program + "' " + argument + " > '" + dir +
                                        "/out' 2> '" + dir + "/err'; echo $? > '" + dir + "/status'; cat > '" + dir +
                                        "/rest'; }";
            ASSERT_EQ(std::system(command.c_str()), 0);
            const std::string out = read_file(dir + "/out");
            EXPECT_EQ(read_file(dir + "/status"), "0\n") << name << " " << argument;
            EXPECT_EQ(read_file(dir + "/err"), "") << name << " " << argument;
            EXPECT_EQ(read_file(dir + "/rest"), input) << name << " " << argument << ": input was read";
            if (std::string(argument) == "--help") {
                EXPECT_EQ(out.rfind("Usage: "s + name + " ", 0), 0u) << out;
                EXPECT_NE(out.find("--version  the version\r\n"), std::string::npos) << out;
            } else {
                // The version, then the target the run takes among the build's.
                const std::string first = name + " (sjis-filters) "s + SJIS_VERSION + "\r\n";
                EXPECT_EQ(out.substr(0, first.size()), first) << out;
                EXPECT_EQ(out.find("target ", first.size()), first.size()) << out;
                EXPECT_NE(out.find(" (this build has portable"), std::string::npos) << out;
                EXPECT_EQ(out.find("\r\n", first.size()), out.size() - 2) << out;
            }
        }
    }
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);

    struct Kept {
        const std::string* program;
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const Kept kept[] = {
        {&WIMBREL, {"anything"}, 0, "\xc1\xb9\xd1\xb9 \x82\xa0\r\n", ""},
        {&WIMBREL, {"--help", "more"}, 0, "\xc1\xb9\xd1\xb9 \x82\xa0\r\n", ""},
        {&TAVAGAR, {"--HELP"}, 0, input, ""},
        {&BURNETTO, {"x"}, 0, "kiwi $\x82\xa0$\r\n", ""},
        {&BURNETTO, {"--version", "x"}, 0, "kiwi $\x82\xa0$\r\n", ""},
        {&PIPWICK, {"-Q"}, 1, "", " Pipwick -Rnnnn -Lnn < in-file > out-file \r\n"},
        {&PIPWICK, {"--help", "-R5"}, 1, "", " Pipwick -Rnnnn -Lnn < in-file > out-file \r\n"},
        {&PIPWICK, {"-help"}, 1, "", " Pipwick -Rnnnn -Lnn < in-file > out-file \r\n"},
    };
    for (const Kept& k : kept) {
        const ProgramRun run = run_program(*k.program, k.args, input);
        EXPECT_EQ(run.status, k.status) << *k.program << " " << k.args[0];
        EXPECT_EQ(run.out, k.out) << *k.program << " " << k.args[0];
        EXPECT_EQ(run.err, k.err) << *k.program << " " << k.args[0];
    }
}

// An argument that names a file: one line on standard error says that the
// tool reads standard input only, for the first such argument; output, the
// choice of burnetto's $ and the status are those of a run without the file.
// A name of nothing, or of a folder, gets no line.
TEST(Programs, AFileNamedAsAnArgumentIsTold) {
    const std::string dir = make_temp_dir();
    const std::string file = dir + "/records.txt";
    const std::string input = "kiwi \x82\xa0\r\n";
    write_file(file, input);
    const std::string missing = dir + "/none.txt";
    const std::string tell = " : reads standard input only: use ";
    struct Case {
        const std::string* program;
        std::vector<std::string> args;
        std::vector<std::string> plain_args;  // the run it must match
        std::string err;
    };
    const Case cases[] = {
        {&WIMBREL, {file}, {}, "Wimbrel" + tell + "wimbrel < " + file + "\r\n"},
        {&WIMBREL, {missing, dir, file, file}, {}, "Wimbrel" + tell + "wimbrel < " + file + "\r\n"},
        {&WIMBREL, {missing, dir}, {}, ""},
        {&TAVAGAR, {file}, {}, "Tavagar" + tell + "tavagar < " + file + "\r\n"},
        {&BURNETTO, {file}, {"x"}, "Burnetto" + tell + "burnetto < " + file + " (an argument only chooses the $ marker)\r\n"},
        {&BURNETTO, {missing}, {"x"}, ""},
    };
    for (const Case& c : cases) {
        const ProgramRun plain = run_program(*c.program, c.plain_args, input);
        ASSERT_EQ(plain.status, 0);
        for (const Feed feed : {Feed::pipe, Feed::file}) {
            const ProgramRun run = run_program(*c.program, c.args, input, piped(feed));
            const std::string what = *c.program + " " + c.args[0] + (feed == Feed::pipe ? " from a pipe" : "");
            EXPECT_EQ(run.status, 0) << what;
            EXPECT_EQ(run.out, plain.out) << what;
            EXPECT_EQ(run.err, c.err) << what;
        }
    }
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// The note names the file whole, however long, on one line that the shell
// reads back as the name: a name with a byte that the shell would not take
// as itself (a blank, a quote, ';', a byte below 0x20 or 0x7F) in the $'...'
// form, any other as it is; burnetto's remark always ends it.
TEST(Programs, TheNoteShowsTheNameWholeOnOneLine) {
    const std::string dir = make_temp_dir();
    const std::string deep = dir + "/" + std::string(200, 'd');
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    struct Name {
        std::string path;
        std::string shown;
    };
    const Name names[] = {
        {deep + "/" + std::string(200, 'n') + ".txt", deep + "/" + std::string(200, 'n') + ".txt"},
        {dir + "/line\nfeed.txt", "$'" + dir + "/line\\nfeed.txt'"},
        {dir + "/tab\tcr\r.txt", "$'" + dir + "/tab\\tcr\\r.txt'"},
        {dir + "/\x01\x1f\x7f.txt", "$'" + dir + "/\\x01\\x1F\\x7F.txt'"},
        {dir + "/it's\\\n.txt", "$'" + dir + "/it\\'s\\\\\\n.txt'"},
        {dir + "/it's \x83\x81\x83\x82.txt", "$'" + dir + "/it\\'s \x83\x81\x83\x82.txt'"},
        {dir + "/a;rm x", "$'" + dir + "/a;rm x'"},
        {dir + "/\x83\x81\x83\x82-memo_2.txt", dir + "/\x83\x81\x83\x82-memo_2.txt"},
        {dir + "/\x95\x5c.txt", "$'" + dir + "/\x95\\\\.txt'"},
    };
    for (const Name& name : names) {
        write_file(name.path, "kiwi\r\n");
        const std::pair<const std::string*, std::string> tools[] = {
            {&WIMBREL, "Wimbrel : reads standard input only: use wimbrel < " + name.shown + "\r\n"},
            {&BURNETTO, "Burnetto : reads standard input only: use burnetto < " + name.shown +
                            " (an argument only chooses the $ marker)\r\n"}};
        for (const auto& [program, note] : tools) {
            const ProgramRun run = run_program(*program, {name.path}, "kiwi\r\n");
            EXPECT_EQ(run.status, 0) << hex(name.path);
            EXPECT_EQ(run.err, note) << hex(run.err, 600);
        }
        if (name.shown[0] == '$') {
            // Pasted, the shown name is the name.
            const std::string pasted = make_temp_dir() + "/pasted";
            const std::string command = "bash -c 'printf %s \"$1\" > " + pasted + "' - " + name.shown;
            const std::string script = dir + "/paste.sh";
            write_file(script, command + "\n");
            EXPECT_EQ(std::system(("bash " + script).c_str()), 0);
            EXPECT_EQ(read_file(pasted), name.path) << name.shown;
            EXPECT_EQ(std::system(("rm -rf \"$(dirname " + pasted + ")\"").c_str()), 0);
        }
    }
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// `wimbrel memo.txt < memo.txt > out 2>&-`: a note that cannot be written
// (standard error closed, or full) leaves the run's status as it was, 0.
// Any other failure there still gives status 1, as pipwick's warning shows.
TEST(Programs, ANoteThatCannotBeWrittenLeavesTheStatus) {
    const std::string dir = make_temp_dir();
    const std::string memo = dir + "/memo.txt";
    const std::string input = "kiwi \x82\xa0\r\n";
    write_file(memo, input);
    const std::string warned = "@-,-\r\nK\x82\xa0\r\n#\r\n";
    for (const bool closed : {true, false}) {
        ProgramOptions options;
        options.stdin_path = memo;
        options.close_stderr = closed;
        options.stderr_path = closed ? "" : "/dev/full";
        const char* how = closed ? "standard error closed" : "standard error full";
        for (const std::string* program : {&WIMBREL, &TAVAGAR, &BURNETTO}) {
            // burnetto's argument chooses the $ marker, as any argument does.
            const std::vector<std::string> plain_args = program == &BURNETTO ? std::vector<std::string>{"x"}
                                                                              : std::vector<std::string>{};
            const ProgramRun plain = run_program(*program, plain_args, input);
            const ProgramRun run = run_program(*program, {memo}, input, options);
            EXPECT_EQ(run.status, 0) << *program << ", " << how;
            EXPECT_EQ(run.out, plain.out) << *program << ", " << how;
        }
        options.stdin_path.clear();
        const ProgramRun run = run_program(PIPWICK, {}, warned, options);
        EXPECT_EQ(run.status, 1) << "pipwick's warning, " << how;
        EXPECT_EQ(run.out, reference::pipwick(warned)) << how;
    }
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// SJIS_TARGET naming no target that runs here gets one line on standard
// error, and the run goes on with the widest, byte for byte as without it;
// a target that runs, or an empty name, gets no line.
TEST(Programs, ATargetThatDoesNotRunIsNamedAndTheWidestRuns) {
    const std::string input = "kiwi \x82\xa0 [x]\r\n#\r\nab\x81\r\n\ncd"s + std::string(300, 'e') + "\r\n";
    const struct {
        const char* name;
        bool told;
    } cases[] = {{"nonesuch", true}, {"portable", false}, {"", false}};
    for (const auto& tool : BUILT_TOOLS) {
        for (const Feed feed : {Feed::file, Feed::pipe}) {
            ProgramOptions options;
            options.feed = feed;
            unsetenv("SJIS_TARGET");
            const ProgramRun widest = run_program(tool.path, {}, input, options);
            for (const auto& c : cases) {
                setenv("SJIS_TARGET", c.name, 1);
                const ProgramRun run = run_program(tool.path, {}, input, options);
                unsetenv("SJIS_TARGET");
                EXPECT_EQ(run.status, widest.status) << tool.name << " " << c.name;
                EXPECT_EQ(run.out, widest.out) << tool.name << " " << c.name;
                if (!c.told) {
                    EXPECT_EQ(run.err, widest.err) << tool.name << " " << c.name;
                    continue;
                }
                const std::string head = tool.name + " : SJIS_TARGET="s + c.name +
                                         " is no target this build and processor run (portable";
                EXPECT_EQ(run.err.rfind(head, 0), 0u) << run.err;
                EXPECT_EQ(run.err.find("\r\n"), run.err.size() - 2) << run.err;
                EXPECT_NE(run.err.find("): "), std::string::npos) << run.err;
                EXPECT_EQ(run.err.substr(run.err.size() - 7), " runs\r\n") << run.err;
            }
        }
    }
}

TEST(Programs, WimbrelThenTavagarRestoresEveryLowerCaseLetter) {
    // The way back works because this text has no single bytes from the reverse runs. A lone B1 in
    // it would pass wimbrel unchanged and come out of tavagar as 'a'.
    const std::string text = japanese_text(3000, 7);
    const std::string dir = make_temp_dir();
    write_file(dir + "/text", text);
    // The shell reports the status of the last command in a pipeline, here tavagar.
    const std::string command = "'" + WIMBREL + "' < '" + dir + "/text' | '" + TAVAGAR + "' > '" + dir + "/back'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string back = read_file(dir + "/back");
    EXPECT_EQ(back, text);
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST(Faults, OutputOnDevFullFailsWithAMessage) {
    const std::pair<const std::string*, const char*> tools[] = {
        {&WIMBREL, "Wimbrel"}, {&TAVAGAR, "Tavagar"}, {&BURNETTO, "Burnetto"}, {&PIPWICK, "Pipwick"}};
    for (const auto& [program, name] : tools) {
        ProgramOptions options;
        options.stdout_path = "/dev/full";
        // The text is a single short line, so the error has to be noticed even if the bytes are
        // not written before the end of the run.
        const ProgramRun run = run_program(*program, {}, "some text\r\n", options);
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.err, std::string(name) + " : write error: No space left on device\r\n");
    }
}

TEST(Faults, InputADirectoryFailsWithAMessage) {
    ProgramOptions options;
    // A directory can be opened for reading, so the child starts normally and it is the tool's
    // first read that fails.
    options.stdin_path = "/";
    const ProgramRun run = run_program(WIMBREL, {}, "", options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Wimbrel : read error: Is a directory\r\n");
}

TEST(Faults, InterruptWhileReadingAPipeEndsWithStatusOne) {
    int in[2];
    int out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    // Each side closes the pipe ends it does not use. Above all the parent must give up out[1], or
    // its last read would wait for ever instead of seeing the end of the output.
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[1]);
        ::close(out[0]);
        ::execl(WIMBREL.c_str(), WIMBREL.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Enough lines to fill one output block: once it arrives, the tool is
    // running and waiting for more input.
    const std::string lines(600, '\n');
    // 600 line feeds become 600 CR LF pairs, 1200 bytes: one block of 1024 is written and 176
    // bytes are still held when the signal arrives.
    ASSERT_EQ(::write(in[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    char block[1024];
    std::size_t got = 0;
    // A pipe may deliver the block in parts, so reading goes on until all 1024 bytes are here.
    while (got < sizeof block) {
        const ssize_t n = ::read(out[0], block + got, sizeof block - got);
        ASSERT_GT(n, 0);
        got += static_cast<std::size_t>(n);
    }
    ::kill(child, SIGINT);
    // in[1] is still open at this point, so the tool cannot have ended by reaching the end of its
    // input; the signal is what ends it.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(in[1]);
    // The tool must exit by itself with a status. Being killed by the signal would fail here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // What it had collected behind the first block is not written.
    EXPECT_EQ(::read(out[0], block, sizeof block), 0);
    ::close(out[0]);
}

TEST(Faults, InputStandsJustBehindTheCtrlZ) {
    const std::string dir = make_temp_dir();
    // More behind the Ctrl-Z than a span read ahead from a file holds.
    const std::string rest = "after the end\r\n" + std::string(20000, 'r') + "\x1a more";
    write_file(dir + "/file", "abc\r\ndef\x1a" + rest);
    // Both commands share the read position of one open file. Whatever the tool has read beyond
    // the Ctrl-Z must be given back before it exits, or cat would start too late.
    const std::string command = "( '" + WIMBREL + "' > '" + dir + "/out'; cat > '" + dir + "/rest' ) < '" + dir + "/file'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The unfinished "def" still gets its line end, although the Ctrl-Z cut it off.
    EXPECT_EQ(read_file(dir + "/out"), "\xb1\xb2\xb3\r\n\xb4\xb5\xb6\r\n");
    EXPECT_EQ(read_file(dir + "/rest"), rest);
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
