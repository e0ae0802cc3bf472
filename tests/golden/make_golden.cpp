// make_golden DIR: writes the golden cases into DIR: for each case its input
// (NAME.in) and, for each tool it runs, the model's output (NAME.TOOL.out),
// plus cases.cmake, which lists them. The whole-program tests run every tool
// on these, on Linux and under wine alike.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "reference.h"
#include "tables.h"

using namespace std::string_literals;

namespace {

struct ToolRun {
    const char* tool;    // the label in file names
    const char* target;  // the executable
    const char* args;
    std::string (*model)(const std::string&);
};

const ToolRun TOOLS[] = {
    {"wimbrel", "wimbrel", "", [](const std::string& in) { return reference::kana(in, forward_map); }},
    {"tavagar", "tavagar", "", [](const std::string& in) { return reference::kana(in, reverse_map); }},
    {"burnetto", "burnetto", "", [](const std::string& in) { return reference::burnetto(in, ' '); }},
    {"burnetto_arg", "burnetto", "$", [](const std::string& in) { return reference::burnetto(in, '$'); }},
    {"pipwick", "pipwick", "-R5;-L2", [](const std::string& in) { return reference::pipwick(in); }},
};

std::string all_bytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) {
        s += static_cast<char>(b == 0x1A ? 'Z' : b);
        if (b % 16 == 15) {
            s += "\r\n";
        }
    }
    for (int b = 1; b < 256; ++b) {
        if (b != '\n' && b != '\r' && b != 0x1A) {
            s += "\x82"s + static_cast<char>(b) + "x\r\n";
        }
    }
    return s + "@ab,cd,\r\n" + s + "#\r\n";
}

std::string long_lines() {
    std::string s;
    for (const std::size_t length : {255u, 256u, 100000u}) {
        std::string line(length, 'q');
        line[254] = '\x83';
        line[255 % length] = 'a';
        s += line + "\r\n";
    }
    return s + "@" + std::string(300, ',') + "\r\n" + std::string(9000, 'r') + "\r\n#\r\n";
}

// A control line behind a CR, which is no byte of its line, where that CR
// is the 64th byte from the start of the input, then at the 64th byte of
// the lines behind it.
std::string control_behind_cr() {
    return std::string(61, 'a') + "\r\n\r#\r\nabc\r\n" + std::string(53, 'b') + "\r\n\r@\r\nabc\r\n" +
           std::string(56, 'c') + "\r\nabc\r\n";
}

struct Case {
    const char* name;
    std::string input;
};

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_golden DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Case cases[] = {
        {"empty", ""},
        {"all_bytes", all_bytes()},
        {"long_lines", long_lines()},
        {"control_behind_cr", control_behind_cr()},
        {"control", "abc\r\n#\r\nabc\r\n#again\r\n@x\r\n[m]\x81\x81" "a\r\n@\r\n\x83" "a\x82"},
        {"ctrl_z", "ab\x82\r\n\x82\xa0xy\x1a" "behind\r\n"},
        {"worked", "Stock list\r\n@---,----,--\r\nK001 PEAR 12\r\nK002 FIG\r\n#\r\nend\r\n#\r\n"},
        {"runs", "\x41\x82\xA0\x82\xA2\x42\x0D\x0A\x88\x9F\x0D\x0A\x43\x93\xFA\xE0\x40\x0A\x82\x0A\x41\x81"},
    };
    std::string list = "# Written by make_golden: golden_case(NAME TOOL TARGET ARGS).\n";
    for (const Case& c : cases) {
        write_file(dir + "/" + c.name + ".in", c.input);
        for (const ToolRun& t : TOOLS) {
            write_file(dir + "/" + c.name + "." + t.tool + ".out", t.model(c.input));
            list += "golden_case("s + c.name + " " + t.tool + " " + t.target + " \"" + t.args + "\")\n";
        }
    }
    write_file(dir + "/cases.cmake", list);
    return 0;
}
