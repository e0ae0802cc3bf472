// Host records to PC text.
#include "convert.h"
#include "targets.h"

// Turns host records, in which SO and SI switch between single-byte and double-byte codes, into PC
// text with one CR LF line per record. The state in ToPc outlives a call, so a record, a pair or a
// descriptor word may be split between pieces of input. start_to_pc comes first, then for each
// file begin_file, convert_to_pc with its bytes, and end_file. convert_piece lets the window
// kernel and fast_run take what they can and hands the byte they stop at to slow_byte, which leads
// to data_byte or end_record. Offsets count from the start of the file.
#define SJIS_DECLARE_TAKE(t) std::size_t take_windows_##t(ToPc& t, const unsigned char* p, std::size_t n, unsigned long long at);
SJIS_EACH_TARGET(SJIS_DECLARE_TAKE)
#undef SJIS_DECLARE_TAKE

namespace {

// The window kernel on each target, in the order of targets.h.
#define SJIS_TAKE_ENTRY(t) take_windows_##t,
constexpr std::size_t (*const TAKE_WINDOWS[TARGET_COUNT])(ToPc&, const unsigned char*, std::size_t, unsigned long long) = {
    SJIS_EACH_TARGET(SJIS_TAKE_ENTRY)};
#undef SJIS_TAKE_ENTRY

constexpr unsigned char SO = 0x0E, SI = 0x0F;

// Does not check for space: the room must have been made before, as begin_file does with
// make_room.
void put(ToPc& t, unsigned char b) {
    t.out->buffer[t.out->used++] = b;
}

// A code from 0x100 on goes out high byte first: 0x82A0 gives 0x82 0xA0, while 0x41 gives the one
// byte 0x41.
void put_code(ToPc& t, std::uint16_t pc) {
    if (pc >= 0x100) {
        put(t, static_cast<unsigned char>(pc >> 8));
    }
    put(t, static_cast<unsigned char>(pc & 0xFF));
}

// Problems are placed by record and by the byte's offset in the record's data.
void problem(ToPc& t, Problem p, unsigned long long at, std::uint32_t code, std::uint32_t other = 0) {
    // A true result only sets the stop flag; the caller still finishes its byte, with a substitute
    // or by dropping it.
    if (report_problem(*t.report, p, {t.file, t.record, at - t.record_start}, code, other)) {
        t.out->stopped = true;
    }
}

// Protects what the record has put out so far from the trimming in end_record. The value is
// relative to the record's start in the buffer.
void mark_kept(ToPc& t) {
    t.keep = t.out->used - t.out->record;
}

void begin_record(ToPc& t) {
    // t.position must already be behind the previous record, since offsets in problems are
    // measured from here.
    t.record_start = t.position;
    t.keep = 0;
    t.in_header = t.s->records == Records::rdw;
    t.header_count = 0;
    t.remaining = t.s->records == Records::fixed ? t.s->record_length : 0;
}

// The record ends at `at`: at its line end (`terminated`), at its length,
// or with its file.
void end_record(ToPc& t, unsigned long long at, bool terminated);

// Converts one byte of record data with the shift state. Shift codes are looked at before pairs,
// so SO or SI is not taken as half of a pair here.
void data_byte(ToPc& t, unsigned char b, unsigned long long at) {
    if (b == SO) {
        if (t.in_double) {
            problem(t, Problem::so_in_run, at, 0);
            return;
        }
        t.in_double = true;
        if (t.s->reserved) {
            put(t, t.s->reserved_char);
            mark_kept(t);
        }
        return;
    }
    if (b == SI) {
        // A lead byte still waiting at SI has lost its partner; it is reported at its own offset
        // and gives no output.
        if (t.pending >= 0) {
            problem(t, Problem::odd_run, t.pending_offset, 0);
            t.pending = -1;
        }
        t.in_double = false;
        if (t.s->reserved) {
            put(t, t.s->reserved_char);
            mark_kept(t);
        }
        return;
    }
    if (t.in_double) {
        // -1 stands for no waiting lead byte, because 0x00 can be one. The lead's offset is kept
        // so that a pair without a PC code is reported where it begins, even if its halves came in
        // different pieces.
        if (t.pending < 0) {
            t.pending = b;
            t.pending_offset = at;
            return;
        }
        const auto code = static_cast<std::uint16_t>(t.pending << 8 | b);
        t.pending = -1;
        std::uint16_t pc = t.tables->pairs[code];
        if (pc == NO_CODE) {
            problem(t, Problem::no_pc_code, t.pending_offset, code);
            pc = PC_DOUBLE_SUBSTITUTE;
        }
        put_code(t, pc);
        mark_kept(t);
        return;
    }
    std::uint16_t pc = pc_single(*t.s->page, b);
    if (pc == NO_CODE) {
        problem(t, Problem::no_pc_code, at, b);
        pc = PC_SINGLE_SUBSTITUTE;
    }
    put_code(t, pc);
    // A single byte that became a two-byte code counts as kept, as pairs do; plain one-byte
    // results stay open to trimming.
    if (pc >= 0x100) {
        mark_kept(t);
    }
}

void end_record(ToPc& t, unsigned long long at, bool terminated) {
    // A CR held back at the end of the data was no line end, so it becomes data one byte before
    // `at`. This has to come before the checks below, because in a double-byte run the CR can
    // itself become a waiting lead byte.
    if (t.pending_cr) {
        t.pending_cr = false;
        data_byte(t, 0x0D, at - 1);
    }
    if (t.pending >= 0) {
        problem(t, Problem::odd_run, t.pending_offset, 0);
        t.pending = -1;
    }
    // The shift state does not carry over: the next record starts in single bytes even if this one
    // lacked its SI.
    if (t.in_double) {
        problem(t, Problem::so_open, at, 0);
        t.in_double = false;
    }
    Output& out = *t.out;
    // With "AB" and three spaces put out and t.keep at 0, used falls back to two bytes behind
    // out.record. With t.keep at 4 only the last space goes. A record of nothing but unkept spaces
    // becomes an empty line.
    if (t.s->records == Records::fixed) {
        // The padding: spaces behind everything else of the record.
        while (out.used > out.record + t.keep && out.buffer[out.used - 1] == ' ') {
            --out.used;
        }
    }
    if (terminated) {
        put(t, '\r');
        put(t, '\n');
    } else {
        // Whether a line end belongs here depends on another file following; begin_file writes it
        // then.
        t.owes_line_end = true;
    }
    commit_record(out);
    ++t.record;
}

// A byte the tight loops leave, at offset `at` of the file.
void slow_byte(ToPc& t, unsigned char b, unsigned long long at) {
    if (t.s->records == Records::lines) {
        const LineEnd end = t.s->line_end;
        // The byte after a held CR decides about it. With 0x25 the record ends at the CR's offset;
        // otherwise the CR is data and this byte is still looked at below. So in 0x0D 0x0D 0x25
        // the first CR is data and the second belongs to the line end.
        if (t.pending_cr) {
            t.pending_cr = false;
            if (b == 0x25) {
                end_record(t, at - 1, true);
                t.position = at + 1;
                begin_record(t);
                return;
            }
            data_byte(t, 0x0D, at - 1);
        }
        if (end == LineEnd::crlf && b == 0x0D) {
            t.pending_cr = true;
            return;
        }
        if ((b == 0x25 && (end == LineEnd::crlf || end == LineEnd::lf)) || (b == 0x15 && end == LineEnd::nl)) {
            end_record(t, at, true);
            // Set before begin_record, which takes the new record's start from it.
            t.position = at + 1;
            begin_record(t);
            return;
        }
    }
    data_byte(t, b, at);
}

// RDW: a byte of the descriptor word in front of a record.
void header_byte(ToPc& t, unsigned char b) {
    t.header[t.header_count++] = b;
    if (t.header_count < 4) {
        return;
    }
    const std::uint32_t word = static_cast<std::uint32_t>(t.header[0]) << 24 | static_cast<std::uint32_t>(t.header[1]) << 16 |
                               static_cast<std::uint32_t>(t.header[2]) << 8 | t.header[3];
    // The upper half is the length including the four descriptor bytes: 00 54 00 00 gives 84, so
    // 80 bytes of data follow. A length of 4 is an empty record, which convert_piece ends at once.
    const std::uint32_t length = word >> 16;
    t.in_header = false;
    if (length < 4 || (word & 0xFFFF) != 0) {
        // Moved back to the descriptor's first byte, so that the problem is placed at offset 0.
        // After t.broken the rest of the file is not converted and end_file does nothing.
        t.record_start = t.position - 4;
        problem(t, Problem::bad_rdw, t.record_start, word);
        t.broken = true;
        return;
    }
    t.record_start = t.position;
    t.remaining = length - 4;
}

// The tight loop: runs of single bytes and of double-byte codes and the
// shift codes between them, up to `limit`, until a byte that needs the slow
// path (a line end, a code without a plain CP932 code, a stray shift code).
// `at` is the file offset of p; no CR or lead byte is waiting. Gives the
// first byte not taken.
const unsigned char* fast_run(ToPc& t, const unsigned char* p, const unsigned char* limit, unsigned long long at) {
    const std::uint16_t* const single = t.tables->single;
    const std::uint16_t* const pairs = t.tables->pairs;
    Output& out = *t.out;
    unsigned char* const buffer = out.buffer;
    const bool reserved = t.s->reserved;
    const unsigned char reserved_char = t.s->reserved_char;
    // The output position and shift state are worked on as local copies; out.used is written back
    // before commit_record and both at the end. t.position is left to the caller.
    std::size_t o = out.used;
    bool in_double = t.in_double;
    // Line records: their ends are taken here, 0x0D 0x25 as one.
    const unsigned end_byte = line_end_byte(*t.s);
    const bool crlf = t.s->records == Records::lines && t.s->line_end == LineEnd::crlf;
    const unsigned char* const entry = p;
    for (;;) {
        if (!in_double) {
            // A run of single bytes.
            for (; p < limit; ++p) {
                const std::uint16_t pc = single[*p];
                if (pc == SLOW) {
                    break;
                }
                buffer[o++] = static_cast<unsigned char>(pc);
            }
            if (p == limit) {
                break;
            }
            // A CR that is the last byte before `limit` cannot be judged here; it goes to
            // slow_byte, which holds it until the next byte.
            const unsigned char* const behind = *p == end_byte ? p + 1
                                                : crlf && *p == 0x0D && limit - p >= 2 && p[1] == 0x25 ? p + 2
                                                                                                     : nullptr;
            if (behind != nullptr) {
                buffer[o] = '\r';
                buffer[o + 1] = '\n';
                out.used = o + 2;
                commit_record(out);
                o = out.used;
                ++t.record;
                // t.keep is not reset with the new line, as only fixed records read it, and those
                // go through begin_record.
                t.record_start = at + static_cast<unsigned long long>(behind - entry);
                p = behind;
                continue;
            }
            if (*p != SO) {
                break;
            }
            ++p;
            if (reserved) {
                buffer[o++] = reserved_char;
                t.keep = o - out.record;
            }
            in_double = true;
        }
        // A run of double-byte codes; its pairs are kept from the padding
        // (an empty run keeps nothing).
        const unsigned char* const run = p;
        // Stops at bytes below 0x40, among them the shift codes and line ends, and at a lead byte
        // whose partner lies behind `limit`. That lead goes to data_byte to wait.
        for (; limit - p >= 2 && p[0] >= 0x40; p += 2) {
            const std::uint16_t pc = pairs[p[0] << 8 | p[1]];
            if (pc == NO_CODE) {
                break;
            }
            if (pc >= 0x100) {
                buffer[o++] = static_cast<unsigned char>(pc >> 8);
            }
            buffer[o++] = static_cast<unsigned char>(pc & 0xFF);
        }
        if (p != run) {
            t.keep = o - out.record;
        }
        if (p == limit || *p != SI) {
            break;
        }
        ++p;
        if (reserved) {
            buffer[o++] = reserved_char;
            t.keep = o - out.record;
        }
        in_double = false;
    }
    out.used = o;
    t.in_double = in_double;
    return p;
}

// Takes input up to `end`, or until a bad descriptor word breaks the file. Counted records end
// when t.remaining reaches 0, line records at their line end.
void convert_piece(ToPc& t, const unsigned char* p, const unsigned char* end) {
    const bool counted = t.s->records != Records::lines;
    while (p < end && !t.broken) {
        if (t.in_header) {
            ++t.position;
            header_byte(t, *p++);
            if (!t.in_header && !t.broken && t.remaining == 0) {
                end_record(t, t.position, true);
                begin_record(t);
            }
            continue;
        }
        const unsigned char* limit = end;
        // Keeps the loops inside the current record. With 80 bytes remaining and 30 in the piece,
        // all 30 are taken and 50 are left for the next piece.
        if (counted && static_cast<std::size_t>(end - p) > t.remaining) {
            limit = p + t.remaining;
        }
        const unsigned char* const start = p;
        // The fast loops know nothing of a held CR or a waiting lead byte, so slow_byte must
        // settle those first. With `plain` tables every data byte goes that way.
        if (!t.tables->plain && !t.pending_cr && t.pending < 0) {
            p += TAKE_WINDOWS[t.target](t, p, static_cast<std::size_t>(limit - p), t.position);
            p = fast_run(t, p, limit, t.position + static_cast<unsigned long long>(p - start));
        }
        if (p < limit) {
            const unsigned long long at = t.position + static_cast<unsigned long long>(p - start);
            t.position = at + 1;
            slow_byte(t, *p++, at);
        } else {
            t.position += static_cast<unsigned long long>(p - start);
        }
        if (counted) {
            t.remaining -= static_cast<std::size_t>(p - start);
            if (t.remaining == 0) {
                // t.position is already behind the record's last byte here, as both end_record and
                // begin_record need it.
                end_record(t, t.position, true);
                begin_record(t);
            }
        }
    }
}

}  // namespace

void start_to_pc(ToPc& t) {
    t.record = 1;
    t.pending = -1;
    begin_record(t);
}

void begin_file(ToPc& t, const char* name) {
    t.file = name;
    t.record = 1;
    t.position = 0;
    t.broken = false;
    begin_record(t);
    // Separates the unterminated last line of the file before from this file's first. If no file
    // follows, the output ends without a line end.
    if (t.owes_line_end) {
        t.owes_line_end = false;
        Output& out = *t.out;
        if (!out.stopped) {
            make_room(out, CHUNK_ROOM);
            put(t, '\r');
            put(t, '\n');
            commit_record(out);
        }
    }
}

void convert_to_pc(ToPc& t, const unsigned char* bytes, std::size_t size) {
    // The target must be below TARGET_COUNT before convert_piece indexes TAKE_WINDOWS with it.
    // Empty input leaves it unchosen, and the loop there then does not run. A refusal is only
    // reported; conversion goes on with the target returned.
    if (t.target >= TARGET_COUNT && size > 0) {
        // The processor is asked once the first input has come.
        char refused[256];
        t.target = run_target(refused, sizeof refused);
        if (refused[0] != '\0') {
            message_text(*t.report->messages, "hostcode: ");
            message_text(*t.report->messages, refused);
            message_text(*t.report->messages, "\n");
        }
    }
    convert_in_chunks(t, bytes, size, t.broken, convert_piece);
}

void end_file(ToPc& t) {
    if (t.broken) {
        return;
    }
    switch (t.s->records) {
    case Records::lines:
        // A file that ended with a line end has its position at the record start, so no empty line
        // is added.
        if (t.position > t.record_start || t.in_double || t.pending_cr) {
            end_record(t, t.position, false);
        }
        break;
    case Records::fixed:
        // begin_record sets the full length again after each record, so any other value means that
        // the file ended inside one. What came of it is still written as a line.
        if (t.remaining != t.s->record_length) {
            problem(t, Problem::cut_short, t.position, 0, static_cast<std::uint32_t>(t.position - t.record_start));
            end_record(t, t.position, true);
        }
        break;
    case Records::rdw:
        // A file may end between records, with no descriptor byte read. One to three bytes of a
        // descriptor, or missing data behind a whole one, are reported as cut short.
        if (t.in_header && t.header_count > 0) {
            t.record_start = t.position - static_cast<unsigned long long>(t.header_count);
            problem(t, Problem::cut_short, t.position, 0, static_cast<std::uint32_t>(t.header_count));
            end_record(t, t.position, true);
        } else if (!t.in_header) {
            problem(t, Problem::cut_short, t.position, 0, static_cast<std::uint32_t>(t.position - t.record_start));
            end_record(t, t.position, true);
        }
        break;
    }
}

// Nothing is left to write, since end_file has closed the last record.
void finish_to_pc(ToPc&) {}
