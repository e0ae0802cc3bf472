// PC text to host records.
#include <cstring>

#include "convert.h"
#include "sjis.h"

namespace {

constexpr unsigned char CR = 0x0D, LF = 0x0A, CTRL_Z = 0x1A, SO = 0x0E, SI = 0x0F;
constexpr unsigned char HOST_SPACE = 0x40;

void put(ToHost& t, unsigned char b) {
    t.out->buffer[t.out->used++] = b;
}

void put_single(ToHost& t, std::uint16_t host) {
    if (t.in_double) {
        put(t, SI);
        t.in_double = false;
    }
    put(t, static_cast<unsigned char>(host));
}

void put_double(ToHost& t, std::uint16_t host) {
    if (!t.in_double) {
        put(t, SO);
        t.in_double = true;
    }
    put(t, static_cast<unsigned char>(host >> 8));
    put(t, static_cast<unsigned char>(host & 0xFF));
}

void problem(ToHost& t, Problem p, unsigned long long column, std::uint32_t code, std::uint32_t other = 0) {
    if (report_problem(*t.report, p, {t.file, t.line, column}, code, other)) {
        t.out->stopped = true;
    }
}

// --truncate: whether one more host character, double-byte when `wide`,
// still fits in the record with the shift codes it needs, the SI that closes
// a run included.
bool fits(const ToHost& t, bool wide) {
    if (!t.s->truncate) {
        return true;
    }
    const std::size_t more = wide ? (t.in_double ? 3 : 4) : (t.in_double ? 2 : 1);
    return t.out->used - t.out->record + more <= t.s->record_length;
}

// --truncate: the record is full. Its run is closed; the rest of it, up to
// its line feed, is not converted and so has no problems.
void cut_record(ToHost& t) {
    if (t.in_double) {
        put(t, SI);
        t.in_double = false;
    }
    t.run_open = false;
    t.last_free = false;
    t.cut = true;
}

bool replacement_fits(const ToHost& t, std::uint16_t code) {
    const CodeMap& map = *t.map;
    return map.count[code] == 0 || fits(t, map.items[map.first[code] - 1] >= 0x100);
}

// A character the map replaces: its host codes, with the shift codes they
// need, as many as the record holds.
void put_replacement(ToHost& t, std::uint16_t code, unsigned long long column) {
    const CodeMap& map = *t.map;
    if (t.s->check) {
        problem(t, Problem::replaced, column, code);
    }
    const std::size_t count = map.count[code];
    make_room(*t.out, 3 * count + CHUNK_ROOM);
    const std::uint16_t* item = map.items + map.first[code] - 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (!fits(t, item[i] >= 0x100)) {
            cut_record(t);
            return;
        }
        if (item[i] < 0x100) {
            put_single(t, item[i]);
        } else {
            put_double(t, item[i]);
        }
    }
}

void close_run(ToHost& t) {
    if (t.in_double) {
        put(t, SI);
        t.in_double = false;
    }
    t.run_open = false;
    t.last_free = false;
}

// --reserved: a run begins at its first character; the reserved byte in
// front of it, put out as a single byte already, is taken back to make room
// for the SO. False when there is none, a problem the caller reports once
// it knows the character reaches the host.
bool open_run(ToHost& t) {
    const bool front = t.last_free;
    if (front) {
        --t.out->used;
    }
    t.run_open = true;
    t.last_free = false;
    return front;
}

bool lacks_front(ToHost& t) {
    return t.s->reserved && !t.run_open && !open_run(t);
}

void double_character(ToHost& t, std::uint16_t code) {
    const bool no_front = lacks_front(t);
    const bool mapped = is_mapped(t.map, code);
    if (!(mapped ? replacement_fits(t, code) : fits(t, true))) {
        cut_record(t);
        return;
    }
    if (no_front) {
        problem(t, Problem::no_front, t.lead_column, 0);
    }
    if (mapped) {
        put_replacement(t, code, t.lead_column);
        return;
    }
    std::uint16_t host = host_double(*t.s->page, code);
    if (host == NO_CODE) {
        problem(t, Problem::no_host_code, t.lead_column, code);
        host = host_double_substitute(*t.s->page);
    } else if (t.s->check && pc_double(*t.s->page, host) != code) {
        problem(t, Problem::comes_back, t.lead_column, code, pc_double(*t.s->page, host));
    }
    put_double(t, host);
}

void single_character(ToHost& t, unsigned char b) {
    const unsigned char reserved = t.s->reserved_char;
    const bool no_behind = t.run_open && b != reserved;
    if (t.run_open) {
        close_run(t);
        if (!no_behind) {
            ++t.column;
            return;
        }
    }
    const bool mapped = is_mapped(t.map, b);
    if (!(mapped ? replacement_fits(t, b) : fits(t, false))) {
        cut_record(t);
        return;
    }
    if (no_behind) {
        problem(t, Problem::no_behind, t.column, 0);
    }
    if (mapped) {
        put_replacement(t, b, t.column);
        t.last_free = false;
        ++t.column;
        return;
    }
    std::uint16_t host = b == SO || b == SI ? NO_CODE : host_single(*t.s->page, b);
    if (host == NO_CODE) {
        problem(t, b == SO || b == SI ? Problem::shift_byte : Problem::no_host_code, t.column, b);
        host = host_single_substitute(*t.s->page);
    } else if (t.s->check && pc_single(*t.s->page, static_cast<unsigned char>(host)) != b) {
        problem(t, Problem::comes_back, t.column, b, pc_single(*t.s->page, static_cast<unsigned char>(host)));
    }
    put_single(t, host);
    t.last_free = t.s->reserved && b == reserved;
    ++t.column;
}

void line_end(ToHost& t) {
    switch (t.s->line_end) {
    case LineEnd::crlf:
        put(t, 0x0D);
        put(t, 0x25);
        break;
    case LineEnd::nl:
        put(t, 0x15);
        break;
    case LineEnd::lf:
        put(t, 0x25);
        break;
    case LineEnd::none:
        break;
    }
}

void begin_record(ToHost& t) {
    if (t.s->records == Records::rdw) {
        t.out->used += 4;
        t.out->record = t.out->used;
    }
}

// The record ends: at a line feed (`terminated`), or with its file.
void end_record(ToHost& t, bool terminated) {
    if (t.run_open) {
        // A run that reaches the end of the input has no byte behind it.
        if (terminated) {
            problem(t, Problem::no_behind, t.column, 0);
        }
        close_run(t);
    } else if (t.in_double) {
        put(t, SI);
        t.in_double = false;
    }
    Output& out = *t.out;
    const std::size_t length = out.used - out.record + out.dropped;
    switch (t.s->records) {
    case Records::lines:
        if (terminated) {
            line_end(t);
        } else {
            t.owes_line_end = t.s->line_end != LineEnd::none;
        }
        break;
    case Records::fixed:
        // Under --truncate a record never grows past N.
        if (length > t.s->record_length) {
            problem(t, Problem::too_long, 0, 0, static_cast<std::uint32_t>(length));
            out.used = out.record;
        }
        make_room(out, t.s->record_length + CHUNK_ROOM);
        std::memset(out.buffer + out.used, HOST_SPACE, out.record + t.s->record_length - out.used);
        out.used = out.record + t.s->record_length;
        break;
    case Records::rdw:
        if (length > LONGEST_RECORD) {
            problem(t, Problem::too_long, 0, 0, static_cast<std::uint32_t>(length));
            out.used = out.record;
        }
        {
            const std::size_t word = out.used - out.record + 4;
            unsigned char* header = out.buffer + out.record - 4;
            header[0] = static_cast<unsigned char>(word >> 8);
            header[1] = static_cast<unsigned char>(word & 0xFF);
            header[2] = 0;
            header[3] = 0;
        }
        break;
    }
    commit_record(out);
    begin_record(t);
    ++t.line;
    t.column = 1;
    t.last_free = false;
    t.cut = false;
}

// A lead byte without its second stands where a double-byte character would:
// under --truncate, behind the cut when one would not fit there.
void lone_lead(ToHost& t) {
    const bool no_front = lacks_front(t);
    if (!fits(t, true)) {
        cut_record(t);
    } else {
        if (no_front) {
            problem(t, Problem::no_front, t.lead_column, 0);
        }
        problem(t, Problem::lone_lead, t.lead_column, static_cast<std::uint32_t>(t.pending_lead));
    }
    t.pending_lead = -1;
}

// Every byte that the tight loops leave.
void slow_byte(ToHost& t, unsigned char b) {
    if (t.cut) {
        if (b == LF) {
            end_record(t, true);
        } else if (b == CTRL_Z) {
            t.ended = true;
        }
        return;
    }
    if (t.pending_lead >= 0) {
        if (b == CR) {
            return;
        }
        if (b != LF && b != CTRL_Z) {
            const auto code = static_cast<std::uint16_t>(t.pending_lead << 8 | b);
            t.pending_lead = -1;
            double_character(t, code);
            return;
        }
        lone_lead(t);
    }
    if (b == CR) {
        return;
    }
    if (b == LF) {
        end_record(t, true);
        return;
    }
    if (b == CTRL_Z) {
        t.ended = true;
        return;
    }
    if (is_sjis_lead(b)) {
        t.pending_lead = b;
        t.lead_column = t.column++;
        return;
    }
    single_character(t, b);
}

// 1 for a lead byte, else 0, by arithmetic: the lead bytes 0x81-0x9F and
// 0xE0-0xFC, their bit 5 flipped, are the one range 0xA1-0xDC.
constexpr unsigned lead_width(unsigned b) {
    return ((b ^ 0x20u) - 0xA1u) < 0x3Cu ? 1u : 0u;
}

constexpr bool lead_width_is_lead() {
    for (unsigned b = 0; b < 256; ++b) {
        if ((lead_width(b) == 1) != is_sjis_lead(static_cast<std::uint8_t>(b))) {
            return false;
        }
    }
    return true;
}
static_assert(lead_width_is_lead());

// Where runs are short, a loop that takes one character a step whatever
// its width: the lead byte gives the step's length, a change of width puts a
// shift code in front of the character's code, and the two to three bytes are
// written together (the buffer has room behind them), the output advancing by
// the number that counts. Only a byte that needs more thought stops it.
// Not for --reserved, whose runs take their shift codes from the text.
const unsigned char* step_run(ToHost& t, const unsigned char* p, const unsigned char* end, std::size_t& used) {
    const std::uint16_t* const single = t.tables->single;
    const std::uint16_t* const pairs = t.tables->pairs;
    unsigned char* const buffer = t.out->buffer;
    std::size_t o = used;
    unsigned in_double = t.in_double ? 1 : 0;
    const unsigned char* const start = p;
    unsigned long long steps = 0;
    while (end - p >= 2) {
        const unsigned b = p[0];
        const unsigned wide = lead_width(b);
        // Both readings taken, the one that counts picked by a mask.
        const std::uint32_t pick = 0u - wide;
        const std::uint32_t pair = pairs[b << 8 | p[1]];
        const std::uint32_t one = single[b];
        if (((one & ~pick) | (pair & pick)) == SLOW) {
            break;
        }
        // The code's bytes in the order written, the first in the low byte.
        std::uint32_t word = (one & ~pick) | ((pair >> 8 | (pair & 0xFFu) << 8) & pick);
        const unsigned shift = wide ^ in_double;
        word = word << (8 * shift) | shift * (SI - wide);
        buffer[o] = static_cast<unsigned char>(word);
        buffer[o + 1] = static_cast<unsigned char>(word >> 8);
        buffer[o + 2] = static_cast<unsigned char>(word >> 16);
        o += 1 + wide + shift;
        p += 1 + wide;
        in_double = wide;
        ++steps;
    }
    if (p != start) {
        used = o;
        t.in_double = in_double != 0;
        t.column += steps;
    }
    return p;
}

// The tight loop: runs of single bytes and of double-byte characters, the
// shift codes between them and the line ends of line records, until a byte
// that needs the slow path (a CR, a code without a plain host code, a run
// without its reserved byte, the end of the piece) or a run that has stopped.
// Gives the first byte not taken.
const unsigned char* fast_run(ToHost& t, const unsigned char* p, const unsigned char* end) {
    const std::uint16_t* const single = t.tables->single;
    const std::uint16_t* const pairs = t.tables->pairs;
    Output& out = *t.out;
    unsigned char* const buffer = out.buffer;
    const bool reserved = t.s->reserved;
    const unsigned char reserved_char = t.s->reserved_char;
    // Line ends are taken here for line records of a run still writing.
    const bool lines = t.s->records == Records::lines && !out.stopped;
    unsigned char end_bytes[2] = {0, 0};
    std::size_t end_size = 0;
    switch (t.s->line_end) {
    case LineEnd::crlf:
        end_bytes[0] = 0x0D;
        end_bytes[1] = 0x25;
        end_size = 2;
        break;
    case LineEnd::nl:
        end_bytes[0] = 0x15;
        end_size = 1;
        break;
    case LineEnd::lf:
        end_bytes[0] = 0x25;
        end_size = 1;
        break;
    case LineEnd::none:
        break;
    }
    std::size_t o = out.used;
    bool in_double = t.in_double;
    unsigned long long column = t.column;
    if (t.pending_lead >= 0 || t.run_open != in_double) {
        return p;
    }
    // --reserved: the byte in front is a reserved byte put out as a single
    // byte, free to become an SO.
    bool free_byte = t.last_free;
    for (;;) {
        if (!reserved) {
            t.in_double = in_double;
            t.column = column;
            p = step_run(t, p, end, o);
            in_double = t.in_double;
            column = t.column;
        }
        if (!in_double) {
            // A run of single bytes.
            const unsigned char* const run = p;
            for (; p < end; ++p) {
                const std::uint16_t host = single[*p];
                if (host == SLOW) {
                    break;
                }
                buffer[o++] = static_cast<unsigned char>(host);
            }
            column += static_cast<std::size_t>(p - run);
            if (p != run) {
                free_byte = reserved && p[-1] == reserved_char;
            }
            if (end - p < 2) {
                break;
            }
            if (*p == CR) {
                // Dropped; no pair stands around it here.
                ++p;
                continue;
            }
            if (*p == LF && lines) {
                std::memcpy(buffer + o, end_bytes, 2);
                o += end_size;
                out.used = o;
                commit_record(out);
                ++t.line;
                column = 1;
                free_byte = false;
                ++p;
                continue;
            }
            const std::uint16_t host = pairs[p[0] << 8 | p[1]];
            if (host == SLOW) {
                break;
            }
            if (reserved) {
                // The reserved byte in front becomes the SO.
                if (!free_byte) {
                    break;
                }
                --o;
                free_byte = false;
            }
            buffer[o++] = SO;
            in_double = true;
        }
        // A run of double-byte characters.
        const unsigned char* const run = p;
        for (; end - p >= 2; p += 2) {
            const std::uint16_t host = pairs[p[0] << 8 | p[1]];
            if (host == SLOW) {
                break;
            }
            buffer[o] = static_cast<unsigned char>(host >> 8);
            buffer[o + 1] = static_cast<unsigned char>(host & 0xFF);
            o += 2;
        }
        column += static_cast<std::size_t>(p - run) / 2;
        if (p == end) {
            break;
        }
        if (reserved) {
            // The reserved byte behind becomes the SI.
            if (*p != reserved_char) {
                break;
            }
            ++p;
            ++column;
            free_byte = false;
        } else if (single[*p] == SLOW && !(lines && (*p == LF || (*p == CR && end - p >= 2 && p[1] == LF)))) {
            break;
        }
        // The run ends at a single byte, or with its record.
        buffer[o++] = SI;
        in_double = false;
    }
    out.used = o;
    t.in_double = in_double;
    t.run_open = reserved && in_double;
    t.column = column;
    t.last_free = free_byte;
    return p;
}

// --truncate: where the tight loop must stop so that all it writes fits in
// the record. A byte of the text makes at most two on the host (a shift code
// and a single byte), and a run's SI may follow.
const unsigned char* within_record(const ToHost& t, const unsigned char* p, const unsigned char* end) {
    if (!t.s->truncate) {
        return end;
    }
    const std::size_t length = t.out->used - t.out->record;
    const std::size_t room = length < t.s->record_length ? (t.s->record_length - length - 1) / 2 : 0;
    return static_cast<std::size_t>(end - p) < room ? end : p + room;
}

// --truncate: the rest of a cut record, up to the byte that ends it.
const unsigned char* skip_cut(const unsigned char* p, const unsigned char* end) {
    while (p < end && *p != LF && *p != CTRL_Z) {
        ++p;
    }
    return p;
}

void convert_piece(ToHost& t, const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        if (!t.tables->plain) {
            p = t.cut ? skip_cut(p, end) : fast_run(t, p, within_record(t, p, end));
        }
        if (p == end) {
            break;
        }
        slow_byte(t, *p++);
        if (t.ended) {
            break;
        }
    }
}

}  // namespace

void make_tables(const Settings& s, const CodeMap* map, Tables& t) {
    const CodePage& page = *s.page;
    if (s.direction == Direction::to_host) {
        for (unsigned b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            std::uint16_t host = host_single(page, byte);
            if (b == CR || b == LF || b == CTRL_Z || b == SO || b == SI || is_sjis_lead(byte) ||
                is_mapped(map, byte) || (host != NO_CODE && s.check && pc_single(page, static_cast<unsigned char>(host)) != b)) {
                host = SLOW;
            }
            t.single[b] = host;
        }
        for (unsigned code = 0; code < 0x10000; ++code) {
            const auto c = static_cast<std::uint16_t>(code);
            std::uint16_t host = is_sjis_lead(static_cast<std::uint8_t>(code >> 8)) ? host_double(page, c) : SLOW;
            if (host != NO_CODE && (is_mapped(map, c) || (s.check && pc_double(page, host) != c))) {
                host = SLOW;
            }
            t.pairs[code] = host;
        }
        return;
    }
    for (unsigned b = 0; b < 256; ++b) {
        std::uint16_t pc = pc_single(page, static_cast<unsigned char>(b));
        const bool line_end_byte =
            s.records == Records::lines &&
            ((b == 0x25 && (s.line_end == LineEnd::crlf || s.line_end == LineEnd::lf)) ||
             (b == 0x0D && s.line_end == LineEnd::crlf) || (b == 0x15 && s.line_end == LineEnd::nl));
        if (pc >= 0x100 || b == SO || b == SI || line_end_byte) {
            pc = SLOW;
        }
        t.single[b] = pc;
    }
    for (unsigned code = 0; code < 0x10000; ++code) {
        t.pairs[code] = pc_double(page, static_cast<std::uint16_t>(code));
        t.chars[code] = code < 0x100 ? t.single[code] : t.pairs[code];
    }
    const std::uint16_t shift_code = s.reserved ? s.reserved_char : SLOW;
    t.chars[SO] = shift_code;
    t.chars[SI] = shift_code;
}

void start_to_host(ToHost& t) {
    t.line = 1;
    t.column = 1;
    t.pending_lead = -1;
    begin_record(t);
}

void begin_file(ToHost& t, const char* name) {
    t.file = name;
    t.line = 1;
    t.column = 1;
    t.ended = false;
    if (t.owes_line_end) {
        t.owes_line_end = false;
        Output& out = *t.out;
        if (!out.stopped) {
            make_room(out, CHUNK_ROOM);
            line_end(t);
            commit_record(out);
        }
    }
}

void convert_to_host(ToHost& t, const unsigned char* bytes, std::size_t size) {
    convert_in_chunks(t, bytes, size, t.ended, convert_piece);
}

void end_file(ToHost& t) {
    if (t.pending_lead >= 0) {
        lone_lead(t);
    }
    if (t.column > 1 || t.in_double || t.run_open || t.cut) {
        end_record(t, false);
    }
}

void finish_to_host(ToHost& t) {
    if (t.s->records == Records::rdw) {
        t.out->used = t.out->committed;
    }
}
