// The problems of a run, each named where it stands: a place of the PC text
// (file, line, column in characters) or of host data (file, record, byte
// offset in the record). A code's first places are shown one by one, the
// rest counted; the run ends with one line that sums them up.
#pragma once

#include <cstdint>

#include "host_io.h"
#include "options.h"

enum class Problem : std::uint8_t {
    // Of one code, shown with it and counted by it:
    no_host_code,    // a PC character the page lacks
    shift_byte,      // a PC byte 0x0E or 0x0F
    comes_back,      // --check: would come back as another code
    replaced,        // --check: the map replaces it
    no_pc_code,      // a host code that CP932 lacks
    // Of the text's form:
    lone_lead,       // a lead byte without its second byte
    no_front,        // --reserved: a run without its byte in front
    no_behind,       // --reserved: a run without its byte behind
    too_long,        // a record longer than fixed or RDW records hold
    so_in_run,       // SO inside a double-byte run
    so_open,         // SO without SI at a record's end
    odd_run,         // an odd number of bytes between SO and SI
    bad_rdw,         // a record descriptor word that cannot be
    cut_short,       // the input ends inside a record
};
constexpr int PROBLEM_KINDS = 14;

constexpr bool of_a_code(Problem p) {
    return p <= Problem::no_pc_code;
}

// Each code's and each other kind's first places shown; the rest are counted.
constexpr unsigned SHOWN_PLACES = 10;

struct Place {
    const char* file;
    unsigned long long line;    // the line, or the record
    unsigned long long column;  // the column, or the byte offset; 0: none
};

struct Report {
    Messages* messages;
    const Settings* settings;
    std::uint32_t* code_places;   // 65536 counters, by code (places of several kinds add up)
    std::uint8_t* code_kind;      // 65536: the kind a code's places were reported as
    std::uint32_t kind_places[PROBLEM_KINDS];
    unsigned long long codes;          // codes with a place
    unsigned long long code_places_all;
    unsigned long long other_places;
    bool substituted;  // a code's places were given the substitution character
};

// Reports a problem. `code` is the code concerned (single bytes below
// 0x100); `other` a second figure (the code it comes back as, a length).
// True when the problem stops the output: every one does, but for a missing
// code under --substitute.
bool report_problem(Report& r, Problem p, Place at, std::uint32_t code, std::uint32_t other = 0);

// The counts of the places not shown, and the summary; the run's status.
int finish_report(Report& r);
