/*
 * Turns the arguments into a SplitterOptions, whose defaults stand for options not given; a
 * repeated option overrides the earlier one.
 */
#include "options.h"

#include "text_stream.h"

std::int16_t read_decimal(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    // Unsigned, so that a large number wraps modulo 65536 instead of overflowing: "40000" comes
    // back as -25536.
    std::uint16_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = static_cast<std::uint16_t>(value * 10u + (*p - '0'));
    }
    if (negative) {
        value = static_cast<std::uint16_t>(0u - value);
    }
    return static_cast<std::int16_t>(value);
}

SplitterOptions parse_options(int argc, const char* const* argv) {
    SplitterOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // The first character is not looked at; the second names the option.
        const char letter = argument[0] == '\0' ? '\0' : argument[1];
        if (letter == 'R' || letter == 'r') {
            // No digits read as 0: a bare "-R" sets record_size to 0, and allocate_store then
            // gives no slot a block.
            options.record_size = read_decimal(argument + 2);
        } else if (letter == 'L' || letter == 'l') {
            options.slot_count = read_decimal(argument + 2);
        } else {
            // An empty or one-character argument ends here too.
            write_error_text(USAGE_MESSAGE);
            end_run(1);
        }
    }
    return options;
}
