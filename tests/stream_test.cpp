/*
 * Checks how text is read, written and closed by running small bodies against a fake platform
 * whose state is the shared `world`. A test sets the input and the faults, runs a body through
 * run_fake, and then compares the bytes, requests, closes and input given back that `world`
 * recorded. run_on does the same in one call where no fault is needed. The faults have to be set
 * between reset_world and run_fake. Some checks stand inside the body, to show what has happened
 * before the end of the run writes out what is still buffered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "text_stream.h"

using namespace std::string_literals;

namespace {

// Every line read_text_line delivers until end of input, and the line it
// leaves in the buffer after that.
std::vector<std::string> read_all_lines(std::size_t capacity = 256) {
    std::vector<std::string> result;
    std::vector<unsigned char> buffer(capacity);
    while (read_text_line(buffer.data(), capacity) != nullptr) {
        // The buffer is read as a C string, so a NUL in a line would cut the entry here, and a
        // line too long for the buffer would give several entries.
        result.emplace_back(reinterpret_cast<const char*>(buffer.data()));
    }
    EXPECT_EQ(buffer[0], 0) << "the buffer holds the empty string at end of input";
    return result;
}

struct LineCase {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
};

// A literal is split behind "\x1a" where a letter such as 'c' or 'a' follows, because the hex
// escape would otherwise take that letter as one more digit.
const LineCase LINE_CASES[] = {
    {"no final line end", "ab\r\ncd"s, {"ab", "cd"}},
    {"two empty lines", "\r\n\r\n"s, {"", ""}},
    {"CR alone, CR run, CR last", "a\rb\r\r\n\rc\r"s, {"ab", "c"}},
    {"empty input", ""s, {}},
    {"ctrl-z ends the input", "ab\x1a" "cd\r\ne\r\n"s, {"ab"}},
    {"ctrl-z first", "\x1a" "ab\n"s, {}},
    {"LF alone", "\n"s, {""}},
    {"CR alone", "\r"s, {}},
    {"0xFF is a byte", "\xff\xff\n\xff"s, {"\xff\xff", "\xff"}},
};

TEST(ReadTextLine, Cases) {
    for (const LineCase& c : LINE_CASES) {
        std::vector<std::string> got;
        run_on(c.input, [&] { got = read_all_lines(); });
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(ReadTextLine, NulInsideLineIsStored) {
    run_on("a\0b\nc"s, [] {
        unsigned char buffer[16];
        LinePiece piece{};
        ASSERT_NE(read_text_line(buffer, sizeof buffer, &piece), nullptr);
        // The length counts the stored NUL, which a C string could not show. The comparison below
        // takes four bytes, so that it covers the terminator as well.
        EXPECT_EQ(piece.length, 3u);
        EXPECT_TRUE(piece.complete);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "a\0b\0"s);
    });
}

TEST(ReadTextLine, LongLineComesInPieces) {
    run_on("abcdefg\nhij"s, [] {
        // Four bytes hold three characters and the terminator. "abcdefg" therefore comes as "abc",
        // "def" and "g", and only the piece that reached the line feed is complete. "hij" fills
        // the buffer with no line feed seen and stays incomplete, though nothing follows it.
        unsigned char buffer[4];
        LinePiece piece{};
        std::vector<std::pair<std::string, bool>> pieces;
        while (read_text_line(buffer, sizeof buffer, &piece) != nullptr) {
            pieces.emplace_back(reinterpret_cast<char*>(buffer), piece.complete);
        }
        const std::vector<std::pair<std::string, bool>> expected{
            {"abc", false}, {"def", false}, {"g", true}, {"hij", false}};
        EXPECT_EQ(pieces, expected);
    });
}

TEST(ReadTextByte, EndMarkHoldsAndThePlatformIsNotAskedAgain) {
    // The byte 0xFF must come back as 255, distinct from the end mark -1.
    reset_world("\xff" "a"s);
    run_fake("T", [] {
        EXPECT_EQ(read_text_byte(), 255);
        EXPECT_EQ(read_text_byte(), 'a');
        EXPECT_EQ(read_text_byte(), -1);
        // Taken after the first -1, so that the count shows whether asking again at the end
        // reaches the platform.
        const long reads = world.reads;
        EXPECT_EQ(read_text_byte(), -1);
        EXPECT_EQ(world.reads, reads);
    });
}

TEST(ReadTextByte, RequestsAre1024BytesAndInterruptionsAreRetried) {
    reset_world(std::string(3000, 'x'));
    world.interrupt_each = true;
    // Each read gives at most 700 bytes. A reader that topped up its block would ask for the
    // missing 324 next; here each request must still be for 1024.
    world.read_limit = 700;
    std::string got;
    run_fake("T", [&] {
        for (int b = read_text_byte(); b >= 0; b = read_text_byte()) {
            got += static_cast<char>(b);
        }
    });
    EXPECT_EQ(got, std::string(3000, 'x'));
    for (const std::size_t size : world.read_requests) {
        EXPECT_EQ(size, 1024u);
    }
}

TEST(ReadTextByte, FailedReadEndsInputAndIsReported) {
    reset_world(std::string(2000, 'y'));
    // Requests count from 0, so the second one fails and the first 1024 bytes are still delivered.
    // The body sees only an end of input; the failure shows in the status and the message.
    world.fail_read_at = 1;
    world.read_error = 21;  // EISDIR
    std::string got;
    const int status = run_fake("Wimbrel", [&] {
        for (int b = read_text_byte(); b >= 0; b = read_text_byte()) {
            got += static_cast<char>(b);
        }
        EXPECT_EQ(read_text_byte(), -1);
    });
    EXPECT_EQ(got, std::string(1024, 'y'));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(world.written[ERROR_HANDLE], "Wimbrel : read error: Is a directory\r\n");
}

TEST(WriteText, Translation) {
    const FakeRun run = run_on("", [] {
        EXPECT_EQ(write_text_line(reinterpret_cast<const unsigned char*>("")), 0);
        // A line feed inside the text gets its CR too, while the single CR, 0x1A and 0xFF below go
        // out unchanged. 0xFF is returned as 255, not as a negative number.
        EXPECT_EQ(write_text_line(reinterpret_cast<const unsigned char*>("x\ny")), 0);
        EXPECT_EQ(write_text_byte(0x0D), 0x0D);
        EXPECT_EQ(write_text_byte(0x1A), 0x1A);
        EXPECT_EQ(write_text_byte(0xFF), 0xFF);
        // The result counts the bytes given, not those written: 2 here, though "e\r\n" goes out.
        EXPECT_EQ(write_error_text("e\n"), 2);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "\r\nx\r\ny\r\n\r\x1a\xff"s);
    EXPECT_EQ(run.err, "e\r\n");
}

TEST(WriteText, FirstBlockGoesOutWithThe1025thByteCountedAfterTranslation) {
    reset_world();
    run_fake("T", [] {
        for (int i = 0; i < 512; ++i) {
            write_text_byte('\n');  // 1024 bytes once translated
        }
        // The 1024 bytes fill the buffer, but a full buffer is not written until another byte
        // needs room. That byte, the 'z', is left for the end of the run.
        EXPECT_TRUE(world.write_requests.empty());
        write_text_byte('z');
        ASSERT_EQ(world.write_requests.size(), 1u);
        EXPECT_EQ(world.write_requests[0].bytes.size(), 1024u);
    });
    ASSERT_EQ(world.write_requests.size(), 2u);
    EXPECT_EQ(world.write_requests[1].bytes, "z");
}

// Output built in place through output_room, mixed with the other ways of
// writing, in pieces of every size up to the largest room a filter asks for
// and over many turns of the buffer, makes the same requests as the same
// bytes put out one way.
TEST(WriteText, OutputBuiltInPlaceGoesOutInTheSameRequests) {
    std::vector<std::string> pieces;
    unsigned long long state = 7;
    for (std::size_t total = 0; total < 5 * OUTPUT_ARENA;) {
        // A fixed start value gives the same pieces on each run. The sizes come from the upper
        // bits, as the low bits of such a generator repeat after a few steps.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // A piece of the whole room now and then, which fills the buffer to its end.
        const std::size_t size = (state >> 33) % 4 == 0 ? 3 * STREAM_BLOCK + 64 : (state >> 35) % (3 * STREAM_BLOCK + 64);
        std::string piece(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // The alphabet runs on from one piece to the next, so a lost or repeated stretch would
            // shift the letters behind it.
            piece[i] = static_cast<char>('a' + (total + i) % 26);
        }
        pieces.push_back(piece);
        total += size;
    }
    auto requests = [] {
        std::vector<std::string> r;
        for (const WriteRequest& w : world.write_requests) {
            r.push_back(w.bytes);
        }
        return r;
    };
    reset_world();
    run_fake("T", [&] {
        for (const std::string& piece : pieces) {
            put_output_bytes(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
            // The same sizes get a '.' behind them in both ways of writing, so the two byte
            // streams stay equal while single bytes fall between the pieces.
            if (piece.size() % 3 != 2) {
                write_text_byte('.');
            }
        }
    });
    // Must be taken before the next reset_world, since it is what both later runs are compared
    // with.
    const std::vector<std::string> plain = requests();
    for (const bool device : {false, true}) {
        reset_world();
        world.character_device[OUTPUT_HANDLE] = device;
        run_fake("T", [&] {
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                const std::string& piece = pieces[k];
                const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
                // The room asked for is the largest, whatever the piece needs; commit_output then
                // tells how much of it was filled. Every fifth piece, and any piece that gets no
                // room, goes through the copying call instead.
                unsigned char* room = k % 5 == 4 ? nullptr : output_room(3 * STREAM_BLOCK + 64);
                if (room == nullptr) {
                    put_output_bytes(bytes, piece.size());
                } else {
                    std::copy(bytes, bytes + piece.size(), room);
                    commit_output(piece.size());
                }
                if (piece.size() % 3 != 2) {
                    write_text_byte('.');
                }
            }
        });
        if (device) {
            std::string all;
            for (const std::string& r : plain) {
                all += r;
            }
            EXPECT_EQ(world.written[OUTPUT_HANDLE], all);
            // As many requests as bytes: output built in place must still reach a device one byte
            // at a time.
            EXPECT_EQ(world.written[OUTPUT_HANDLE].size(), world.write_requests.size());
        } else {
            EXPECT_EQ(requests(), plain);
        }
    }
}

TEST(WriteText, CharacterDeviceIsWrittenByteByByte) {
    reset_world();
    world.character_device[OUTPUT_HANDLE] = true;
    world.character_device[ERROR_HANDLE] = true;
    run_fake("T", [] {
        write_text_line(reinterpret_cast<const unsigned char*>("ab"));
        // Counted inside the body, so the bytes must have gone out at once and not at the end of
        // the run. The error text then adds '!', CR and LF, which makes 7.
        EXPECT_EQ(world.write_requests.size(), 4u) << "a, b, CR, LF, each at once";
        write_error_text("!\n");
        EXPECT_EQ(world.write_requests.size(), 7u);
    });
    for (const WriteRequest& r : world.write_requests) {
        EXPECT_EQ(r.bytes.size(), 1u);
    }
    EXPECT_EQ(world.written[OUTPUT_HANDLE], "ab\r\n");
    EXPECT_EQ(world.written[ERROR_HANDLE], "!\r\n");
}

// The null device is a character device that shows nothing: it gets the
// blocks of a file, on standard output and standard error alike, while a
// terminal gets every byte at once.
TEST(WriteText, TheNullDeviceIsWrittenInBlocks) {
    struct Case {
        const char* what;
        bool character;
        bool null;
        std::vector<std::size_t> sizes;  // of the requests on standard output
    };
    // The body writes 2497 bytes and then "z\r\n", 2500 in all: two full blocks and 452 bytes at
    // the end of the run.
    const std::vector<std::size_t> blocks = {1024, 1024, 452};
    const Case cases[] = {
        {"a file", false, false, blocks},
        {"the null device", true, true, blocks},
        {"a terminal", true, false, std::vector<std::size_t>(2500, 1)},
    };
    for (const Case& c : cases) {
        reset_world();
        for (const int handle : {OUTPUT_HANDLE, ERROR_HANDLE}) {
            world.character_device[handle] = c.character;
            world.null_device[handle] = c.null;
        }
        bool device = false;
        const int status = run_fake("T", [&] {
            device = output_is_device();
            for (int i = 0; i < 2497; ++i) {
                write_text_byte('a' + i % 26);
            }
            write_text_line(reinterpret_cast<const unsigned char*>("z"));
            write_error_text("note\n");
        });
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_EQ(device, c.character && !c.null) << c.what;
        std::vector<std::size_t> out_sizes;
        std::size_t err_requests = 0;
        // Requests for both handles are recorded in one list, so they are told apart here.
        for (const WriteRequest& r : world.write_requests) {
            if (r.handle == OUTPUT_HANDLE) {
                out_sizes.push_back(r.bytes.size());
            } else {
                ++err_requests;
            }
        }
        EXPECT_EQ(out_sizes, c.sizes) << c.what;
        // Three sizes mean that blocks were expected, and then the note is one request. A terminal
        // gets the six bytes of "note\r\n" one by one.
        EXPECT_EQ(err_requests, c.sizes.size() == 3 ? 1u : 6u) << c.what;
        EXPECT_EQ(world.written[OUTPUT_HANDLE].size(), 2500u) << c.what;
        EXPECT_EQ(world.written[ERROR_HANDLE], "note\r\n") << c.what;
    }
}

// The first failed request on standard output ends the run at once: what was
// written before it stays, nothing after it is written or tried, and nothing
// of standard input is given back.
TEST(WriteText, FailedWriteEndsTheRunAtOnce) {
    // fail_at counts requests from 0, so it is also the number of requests that succeed first.
    struct Case {
        bool device;
        long fail_at;
        std::string written;
    };
    // 2051 bytes, which a file gets as 1024, 1024 and 3; a device gets them singly, so a failure
    // at 5 leaves five letters.
    const std::string clean = std::string(2048, 'a') + "b\r\n";
    const Case cases[] = {
        {false, 0, ""},
        {false, 1, clean.substr(0, 1024)},
        {false, 2, clean.substr(0, 2048)},
        {true, 0, ""},
        {true, 5, "aaaaa"},
    };
    for (const Case& c : cases) {
        reset_world("line one\nline two\n");
        world.character_device[OUTPUT_HANDLE] = c.device;
        world.fail_write_at = c.fail_at;
        bool returned = false;
        const int status = run_fake("Wimbrel", [&] {
            EXPECT_EQ(read_text_byte(), 'l');
            for (int i = 0; i < 2048; ++i) {
                write_text_byte('a');
            }
            write_text_line(reinterpret_cast<const unsigned char*>("b"));
            returned = true;
        });
        EXPECT_EQ(status, 1) << c.fail_at;
        // Request 2 to a file is the rest written at the end of the run, so only there does the
        // body get to its last line.
        EXPECT_EQ(returned, c.fail_at == 2 && !c.device) << c.fail_at;
        EXPECT_EQ(world.written[OUTPUT_HANDLE], c.written) << c.fail_at;
        EXPECT_EQ(world.writes, c.fail_at + 2) << "one failed request, then the message";
        // One byte of the 18 was taken, so there was input that a run without a failure would have
        // given back.
        EXPECT_EQ(world.moved_back, 0u) << c.fail_at;
        EXPECT_EQ(world.written[ERROR_HANDLE], "Wimbrel : write error: No space left on device\r\n");
    }
}

TEST(WriteText, FailureInTheFinalWriteOutIsReported) {
    reset_world();
    world.fail_write_at = 0;
    // The one byte stays in the buffer until the body has returned, so the failure arises while
    // the run is ending and must still change the status.
    const int status = run_fake("Tavagar", [] { write_text_byte('a'); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(world.written[OUTPUT_HANDLE], "");
    EXPECT_EQ(world.written[ERROR_HANDLE], "Tavagar : write error: No space left on device\r\n");
}

TEST(WriteText, RequestsThatWouldBlockWaitAndGoOn) {
    // The 3000 bytes go out in three requests, the last at the end of the run, and each of them is
    // made to block once. The same position blocks among the reads, hence two waits a run.
    for (long at = 0; at < 3; ++at) {
        reset_world(std::string(3000, 'x'));
        world.regular_file[INPUT_HANDLE] = false;  // reads of a regular file never wait
        world.block_read_at = at;
        world.block_write_at = at;
        const int status = run_fake("T", [] {
            for (int b = read_text_byte(); b >= 0; b = read_text_byte()) {
                write_text_byte(b);
            }
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(world.written[OUTPUT_HANDLE], std::string(3000, 'x'));
        EXPECT_EQ(world.waits, 2);
        EXPECT_EQ(world.written[ERROR_HANDLE], "");
    }
}

TEST(EndRun, ClosesTheOutputAndReportsAFailedClose) {
    reset_world();
    // The write itself succeeds and only the close fails. The message can still appear because
    // standard error is open until after that close.
    world.close_error[OUTPUT_HANDLE] = 5;
    const int status = run_fake("Burnetto", [] { write_text_byte('a'); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(world.written[OUTPUT_HANDLE], "a");
    EXPECT_TRUE(world.closed[OUTPUT_HANDLE] && world.closed[ERROR_HANDLE]);
    EXPECT_EQ(world.written[ERROR_HANDLE], "Burnetto : write error: Input/output error\r\n");

    reset_world();
    // With standard error itself failing there is nowhere left to tell it, so only the status
    // shows it.
    world.close_error[ERROR_HANDLE] = 5;
    EXPECT_EQ(run_fake("Burnetto", [] { write_text_byte('a'); }), 1) << "standard error failing at its close";

    reset_world();
    EXPECT_EQ(run_fake("Burnetto", [] { write_text_byte('a'); }), 0);
    EXPECT_TRUE(world.closed[OUTPUT_HANDLE] && world.closed[ERROR_HANDLE]);
}

// A failed close of standard output is a failed write: nothing of standard
// input is given back, so a file there stays where the reading stopped,
// not behind the Ctrl-Z that ended the input.
TEST(EndRun, AFailedCloseGivesNothingBack) {
    // The run with 0 is the measure: there the 100 bytes behind the Ctrl-Z are given back, which
    // shows that the failed close is what prevents it.
    for (const int close_error : {0, 5}) {
        reset_world("abc\r\n\x1a" + std::string(100, 'z'));
        world.close_error[OUTPUT_HANDLE] = close_error;
        const int status = run_fake("T", [] {
            for (int b = read_text_byte(); b >= 0; b = read_text_byte()) {
                write_text_byte(b);
            }
        });
        EXPECT_EQ(status, close_error == 0 ? 0 : 1);
        EXPECT_EQ(world.written[OUTPUT_HANDLE], "abc\r\n");
        EXPECT_EQ(world.moved_back, close_error == 0 ? 100u : 0u) << close_error;
    }
}

TEST(EndRun, AMessageKeepsItsLineEndWhateverTheReason) {
    // "Pipwick : write error: " takes 23 bytes and the line end 2. A reason of 200 gives 225 bytes
    // and fits into 256; 240 would give 265, so it and 300 must be shortened without losing the
    // line end.
    for (std::size_t length : {200u, 240u, 300u}) {
        reset_world();
        world.error_text = std::string(length, 'e');
        world.fail_write_at = 0;
        run_fake("Pipwick", [] { write_text_byte('a'); });
        const std::string& err = world.written[ERROR_HANDLE];
        EXPECT_EQ(err.substr(0, 31), "Pipwick : write error: eeeeeeee") << length;
        EXPECT_EQ(err.substr(err.size() - 2), "\r\n") << length;
        // The first line feed is the last byte, so the message is one line.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << length;
        EXPECT_LE(err.size(), 256u) << length;
    }
}

TEST(EndRun, InputFileIsOutputFileEndsTheRunUnread) {
    reset_world("abc\n");
    world.input_is_output = true;
    bool ran = false;
    const int status = run_fake("Tavagar", [&] { ran = true; });
    EXPECT_EQ(status, 1);
    // The comparison of the two files comes before the body, so not a byte is read or written by
    // the time the run ends.
    EXPECT_FALSE(ran);
    EXPECT_EQ(world.reads, 0);
    EXPECT_EQ(world.written[OUTPUT_HANDLE], "");
    EXPECT_EQ(world.written[ERROR_HANDLE], "Tavagar : input file is output file\r\n");
}

TEST(WriteText, PartialAndInterruptedWritesGoOn) {
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        expected += static_cast<char>('a' + i % 26);
    }
    for (const bool interrupted : {false, true}) {
        reset_world();
        // A block of 1024 bytes then takes 147 requests. Each must go on where the last one
        // stopped; the running alphabet in the text would show a repeated or skipped stretch.
        world.write_limit = 7;
        world.interrupt_each = interrupted;
        const int status = run_fake("T", [] {
            for (int i = 0; i < 5000; ++i) {
                write_text_byte('a' + i % 26);
            }
        });
        EXPECT_EQ(status, 0) << interrupted;
        EXPECT_EQ(world.written[OUTPUT_HANDLE], expected) << interrupted;
        EXPECT_EQ(world.written[ERROR_HANDLE], "") << interrupted;
    }
}

TEST(EndRun, StatusKeepsItsLowEightBits) {
    for (const auto& [given, exited] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {256, 0}, {257, 1}}) {
        reset_world();
        // A plain copy, because before C++20 a lambda cannot capture a name from a structured
        // binding.
        const int status = given;
        EXPECT_EQ(run_fake("T", [status] { end_run(status); }), exited) << given;
    }
}

TEST(EndRun, OutputThenErrorAreWrittenOut) {
    reset_world();
    run_fake("T", [] {
        // Written first but expected second: both texts wait in their buffers, and the end of the
        // run writes out standard output ahead of standard error.
        write_error_text("e");
        write_text_byte('o');
    });
    ASSERT_EQ(world.write_requests.size(), 2u);
    EXPECT_EQ(world.write_requests[0].handle, OUTPUT_HANDLE);
    EXPECT_EQ(world.write_requests[1].handle, ERROR_HANDLE);
    EXPECT_TRUE(world.interrupt_caught);
}

struct SeekCase {
    const char* name;
    std::string input;
    int bytes_to_read;
    std::size_t moved_back;       // from a pipe or a device: one block at a time
    std::size_t moved_back_file;  // from a regular file: up to INPUT_SPAN read ahead
};

// From a pipe, 1030 bytes taken out of two blocks leave 2048 - 1030 = 1018 to give back; from a
// file all 3000 were read ahead, which leaves 1970. The Ctrl-Z counts as taken, and so do the CRs
// skipped on the way to a byte: reading the one 'a' takes four bytes and leaves 10.
TEST(EndRun, GivesBackTheReadAhead) {
    const SeekCase cases[] = {
        {"nothing read", std::string(3000, 'a'), 0, 0, 0},
        {"ten of a block", std::string(3000, 'a'), 10, 1014, 2990},
        {"a whole block", std::string(1024, 'a'), 1024, 0, 0},
        {"into the second block", std::string(3000, 'a'), 1030, 1018, 1970},
        {"behind a ctrl-z", "ab\x1a" + std::string(100, 'c'), 3, 100, 100},
        {"CRs count as consumed", "\r\r\ra" + std::string(10, 'c'), 1, 10, 10},
        {"a span and more", std::string(INPUT_SPAN + 5000, 'a'), 10, 1014, INPUT_SPAN - 10},
    };
    for (const SeekCase& c : cases) {
        for (const bool regular : {false, true}) {
            reset_world(c.input);
            world.regular_file[INPUT_HANDLE] = regular;
            run_fake("T", [&] {
                for (int i = 0; i < c.bytes_to_read; ++i) {
                    read_text_byte();
                }
            });
            EXPECT_EQ(world.moved_back, regular ? c.moved_back_file : c.moved_back) << c.name << regular;
        }
    }
}

// From a regular file the blocks behind a full one come in one span, each
// still a request of 1024 bytes; the read that fails or finds the end ends
// the span, and a failed one is reported once the bytes in front are taken
// and more is asked for; behind a Ctrl-Z it is a read never needed.
TEST(ReadAhead, SpansOfWholeBlocksFromARegularFile) {
    const std::string input = std::string(INPUT_SPAN + 3000, 'r');
    reset_world(input);
    run_fake("T", [&] {
        // peek_input shows the bytes read ahead without taking them; consume_input takes them, and
        // only then does the next peek_input read a new span.
        const ByteSpan first = peek_input();
        EXPECT_EQ(first.size, INPUT_SPAN);
        consume_input(first.size);
        EXPECT_EQ(peek_input().size, 3000u);
    });
    for (const std::size_t size : world.read_requests) {
        EXPECT_EQ(size, STREAM_BLOCK);
    }
    // The remaining 3000 bytes come as 1024, 1024 and 952. The short read ends the span by itself,
    // with no further request to find the end of the input.
    EXPECT_EQ(world.reads, static_cast<long>(INPUT_SPAN / STREAM_BLOCK + 3)) << "the short third ends the second span";

    // A short read ends the span; an interrupted one is made again.
    reset_world(input);
    world.read_limit = 700;
    run_fake("T", [&] { EXPECT_EQ(peek_input().size, 700u); });
    reset_world(input);
    world.interrupt_each = true;
    run_fake("T", [&] { EXPECT_EQ(peek_input().size, INPUT_SPAN); });

    // The failing request moves through the blocks of the first span. The k blocks in front of it
    // must all be delivered before the failure ends the input.
    for (long k = 1; k < 4; ++k) {
        reset_world(input);
        world.fail_read_at = k;
        std::string got;
        const int status = run_fake("T", [&] {
            for (int b = read_text_byte(); b >= 0; b = read_text_byte()) {
                got += static_cast<char>(b);
            }
        });
        EXPECT_EQ(got, input.substr(0, STREAM_BLOCK * static_cast<std::size_t>(k))) << k;
        EXPECT_EQ(status, 1) << k;
        EXPECT_EQ(world.written[ERROR_HANDLE], "T : read error: Input/output error\r\n") << k;
        EXPECT_EQ(world.reads, k + 1) << k << ": no request after the failed one";
    }

    // The Ctrl-Z in the first block ends the input; the blocks read ahead
    // behind it, the failed one among them, are given back unreported.
    const std::string ended = "abc\r\n\x1a" + std::string(5000, 'z');
    for (const bool regular : {false, true}) {
        reset_world(ended);
        world.regular_file[INPUT_HANDLE] = regular;
        // The third request fails. A regular file has read two blocks by then, and a pipe only the
        // first, so the pipe's run does not reach the failure.
        world.fail_read_at = 2;
        std::string got;
        const int status = run_fake("T", [&] {
            for (int b = read_text_byte(); b >= 0; b = read_text_byte()) {
                got += static_cast<char>(b);
            }
        });
        EXPECT_EQ(got, "abc\n") << regular;
        EXPECT_EQ(status, 0) << regular;
        EXPECT_EQ(world.written[ERROR_HANDLE], "") << regular;
        // "abc\r\n\x1a" is six bytes, and everything read behind them goes back: 2042 bytes for a
        // file and 1018 for a pipe.
        EXPECT_EQ(world.moved_back, regular ? 2 * STREAM_BLOCK - 6 : STREAM_BLOCK - 6) << regular;
    }
}

TEST(Allocation, FailedBuffersLeaveTheStreamsUnbufferedWithTheSameBytes) {
    const std::string input = "line one\r\n\x82\xa0" + std::string(2000, 'q') + "\n";
    // The buffer is shorter than the long line, and write_text_line ends every piece with a line
    // end. The output therefore differs from the input, and a run without a failed allocation
    // serves as the measure.
    auto copy = [] {
        unsigned char buffer[64];
        while (read_text_line(buffer, sizeof buffer) != nullptr) {
            write_text_line(buffer);
        }
        write_error_text("done\n");
    };
    const FakeRun clean = run_on(input, copy);
    // Each of the first three allocations fails in turn; losing a buffer may change the requests
    // but neither the bytes nor the status.
    for (long k = 0; k < 3; ++k) {
        reset_world(input);
        world.fail_allocation_at = k;
        EXPECT_EQ(run_fake("T", copy), 0);
        EXPECT_EQ(world.written[OUTPUT_HANDLE], clean.out) << "allocation " << k;
        EXPECT_EQ(world.written[ERROR_HANDLE], clean.err) << "allocation " << k;
    }
    reset_world(input);
    world.fail_allocation_at = 0;  // standard input's buffer: the first transfer
    run_fake("T", copy);
    for (const std::size_t size : world.read_requests) {
        // Without a buffer there is no place for read-ahead, so each request asks for just the
        // byte that is needed.
        EXPECT_EQ(size, 1u);
    }
}

}  // namespace
