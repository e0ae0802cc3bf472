#include "fake_platform.h"

#include <cstdlib>
#include <cstring>

FakeWorld world;

namespace {

// Frees the last run's blocks when the tests end.
struct WorldCleanup {
    // world is defined above this object in the same file, so it is destroyed after it and is
    // still usable here.
    ~WorldCleanup() { reset_world(); }
} cleanup;

// Reads and writes share the one flag. A call that finds it clear sets it and goes through; a call
// that finds it set clears it and is interrupted. A caller that simply retries therefore gets on.
bool take_interruption() {
    if (!world.interrupt_each) {
        return false;
    }
    world.interrupted_pending = !world.interrupted_pending;
    return !world.interrupted_pending;
}

Transfer fake_read(int handle, unsigned char* buffer, std::size_t size) {
    if (take_interruption()) {
        return {Outcome::interrupted, 4, 0};
    }
    // Interrupted and blocked calls return before the count goes up, so fail_read_at counts only
    // reads that got past both. Clearing block_read_at lets the retry, which meets the same count,
    // go through.
    if (world.reads == world.block_read_at) {
        world.block_read_at = -1;
        return {Outcome::would_block, 11, 0};
    }
    const long k = world.reads++;
    world.read_requests.push_back(size);
    if (k == world.fail_read_at) {
        return {Outcome::failed, world.read_error, 0};
    }
    const std::string* source = &world.input;
    std::size_t* position = &world.input_position;
    // The first file opened gets handle 3 and sits at index 0.
    if (handle >= 3) {
        OpenedFile& f = world.opened[static_cast<std::size_t>(handle - 3)];
        source = &world.disk[f.file].bytes;
        position = &f.position;
    }
    // The smallest of three sizes wins: with 10 bytes left, a request for 8 and a read_limit of 3,
    // the read gives 3. At the end of the source n is 0 and the outcome is still done, which is
    // how the end of input shows.
    std::size_t n = source->size() - *position;
    n = n < size ? n : size;
    if (world.read_limit != 0 && n > world.read_limit) {
        n = world.read_limit;
    }
    std::memcpy(buffer, source->data() + *position, n);
    *position += n;
    return {Outcome::done, 0, n};
}

Transfer fake_write(int handle, const unsigned char* bytes, std::size_t size) {
    if (take_interruption()) {
        return {Outcome::interrupted, 4, 0};
    }
    if (world.writes == world.block_write_at) {
        world.block_write_at = -1;
        return {Outcome::would_block, 11, 0};
    }
    const long k = world.writes++;
    if (k == world.fail_write_at) {
        return {Outcome::failed, world.write_error, 0};
    }
    std::size_t n = size;
    if (world.write_limit != 0 && n > world.write_limit) {
        n = world.write_limit;
    }
    // Only the accepted part is recorded and stored: a request for 10 bytes under a write_limit of
    // 4 logs 4, and the caller has to send the other 6 again. A failed write leaves no trace but
    // its count.
    const std::string chunk(reinterpret_cast<const char*>(bytes), n);
    world.write_requests.push_back({handle, chunk});
    if (handle >= 3) {
        // Bytes go to the end of the file, whatever the handle's position.
        world.disk[world.opened[static_cast<std::size_t>(handle - 3)].file].bytes += chunk;
    } else {
        world.written[handle] += chunk;
    }
    return {Outcome::done, 0, n};
}

// Returns at once, since a block set by the test lifts itself after one call; the count shows that
// the caller did wait.
void fake_wait_ready(int, bool) {
    ++world.waits;
}

bool fake_input_is_output() {
    return world.input_is_output;
}

int fake_close(int handle, bool) {
    if (handle >= 3) {
        world.opened[static_cast<std::size_t>(handle - 3)].open = false;
        return 0;
    }
    world.closed[handle] = true;
    return world.close_error[handle];
}

// Removed and replaced files keep their place in the disk list and are skipped here, so the
// indexes held by opened handles stay right.
long find_file(const std::string& name) {
    for (std::size_t i = 0; i < world.disk.size(); ++i) {
        if (world.disk[i].exists && world.disk[i].name == name) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

int fake_open_file(const char* name, bool for_write, int* error) {
    long file = find_file(name);
    // Opening for writing means creating: a name already on the disk is refused, while opening for
    // reading needs one that is there. The name in fail_open fails either way, and its error goes
    // before the other two.
    if (name == world.fail_open || (for_write && file >= 0) || (!for_write && file < 0)) {
        *error = name == world.fail_open ? 13 : for_write ? 17 : 2;  // EACCES, EEXIST, ENOENT
        return -1;
    }
    if (for_write) {
        world.disk.push_back(FakeFile{.name = name});
        file = static_cast<long>(world.disk.size() - 1);
    }
    world.opened.push_back({static_cast<std::size_t>(file), 0, for_write, true});
    return static_cast<int>(world.opened.size() + 2);
}

int fake_rename_file(const char* from, const char* to) {
    if (world.rename_error != 0) {
        return world.rename_error;
    }
    const long source = find_file(from);
    if (source < 0) {
        return 2;
    }
    // The target is looked up before the source takes its name, while the two can still be told
    // apart. A handle open on the replaced file goes on using the old bytes.
    const long target = find_file(to);
    if (target >= 0) {
        world.disk[static_cast<std::size_t>(target)].exists = false;
    }
    world.disk[static_cast<std::size_t>(source)].name = to;
    return 0;
}

int fake_remove_file(const char* name) {
    const long file = find_file(name);
    if (file < 0) {
        return 2;
    }
    world.disk[static_cast<std::size_t>(file)].exists = false;
    return 0;
}

// Two opened files are the same when they share a disk entry, even through separate handles. For
// the standard streams the test names the one handle that equals the output, and the order of the
// arguments does not matter.
bool fake_same_file(int handle, int other) {
    if (handle >= 3 && other >= 3) {
        return world.opened[static_cast<std::size_t>(handle - 3)].file ==
               world.opened[static_cast<std::size_t>(other - 3)].file;
    }
    return (other == OUTPUT_HANDLE && handle == world.same_as_output) ||
           (handle == OUTPUT_HANDLE && other == world.same_as_output);
}

int fake_follow_links(const char* name, char* target, std::size_t size) {
    if (world.link_error != 0) {
        return world.link_error;
    }
    std::string end = name;
    // The walk stops at a name that is no link or is not on the disk, so a dangling link gives the
    // missing name with status 0. Links must not lead back to themselves.
    for (long file = find_file(end); file >= 0 && !world.disk[static_cast<std::size_t>(file)].link.empty();
         file = find_file(end)) {
        end = world.disk[static_cast<std::size_t>(file)].link;
    }
    // The terminating NUL needs room too: a buffer of 1024 takes a name of 1023 bytes, not one of
    // 1024.
    if (end.size() >= size) {
        return 36;  // ENAMETOOLONG
    }
    std::memcpy(target, end.c_str(), end.size() + 1);
    return 0;
}

// Gives the kind of the file that a link leads to; a link that cannot be followed counts as
// missing.
FileKind fake_file_kind(const char* name) {
    char end[1024];
    if (fake_follow_links(name, end, sizeof end) != 0) {
        return FileKind::missing;
    }
    const long file = find_file(end);
    return file < 0 ? FileKind::missing : world.disk[static_cast<std::size_t>(file)].kind;
}

// Keeps the bytes the file has, so writes through the new handle add to them. Links are not
// followed here.
int fake_open_existing(const char* name, int* error) {
    const long file = find_file(name);
    if (name == world.fail_open || file < 0) {
        *error = name == world.fail_open ? 13 : 2;  // EACCES, ENOENT
        return -1;
    }
    world.opened.push_back({static_cast<std::size_t>(file), 0, true, true});
    return static_cast<int>(world.opened.size() + 2);
}

int fake_copy_permissions(int handle, const char* like) {
    const long file = find_file(like);
    if (world.permissions_error != 0 || file < 0) {
        return world.permissions_error != 0 ? world.permissions_error : 2;
    }
    world.disk[world.opened[static_cast<std::size_t>(handle - 3)].file].mode =
        world.disk[static_cast<std::size_t>(file)].mode;
    return 0;
}

void fake_catch_termination() {
    world.termination_caught = true;
}

bool fake_is_character_device(int handle) {
    return world.character_device[handle];
}

bool fake_is_null_device(int handle) {
    return world.null_device[handle];
}

// Looks in world.files, a list apart from the disk that the open functions use.
bool fake_names_file(const char* name) {
    for (const std::string& file : world.files) {
        if (file == name) {
            return true;
        }
    }
    return false;
}

bool fake_is_regular_file(int handle) {
    return world.regular_file[handle];
}

// Keeps the count only: input_position stays where it is, so a later read does not give these
// bytes again.
void fake_move_back(int, std::size_t count) {
    world.moved_back += count;
}

void* fake_allocate(std::size_t size) {
    world.allocation_sizes.push_back(size);
    // Allocations and reallocations share one count, and the size is recorded even for the request
    // that fails.
    if (world.allocations++ == world.fail_allocation_at) {
        return nullptr;
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        // No byte of an earlier run's block: a kernel that leaves a byte of
        // its output unwritten shows it, not what a run before wrote there.
        std::memset(block, 0xA5, size);
    }
    world.blocks.push_back(block);
    return block;
}

void* fake_reallocate(void* block, std::size_t size) {
    world.allocation_sizes.push_back(size);
    if (world.allocations++ == world.fail_allocation_at) {
        // As with a real realloc that fails, the old block stays valid and stays on the list to be
        // freed.
        return nullptr;
    }
    void* grown = std::realloc(block, size == 0 ? 1 : size);
    // The block may have moved, so its entry takes the new address; reset_world would otherwise
    // free the old one.
    for (void*& b : world.blocks) {
        if (b == block) {
            b = grown;
        }
    }
    return grown;
}

void fake_catch_interrupt() {
    world.interrupt_caught = true;
}

// Throws so that the test gets control back with the status, and nothing after the call runs, as
// with a real exit.
void fake_exit(int status) {
    throw RunEnded{status};
}

const char* fake_describe_error(int error) {
    return world.error_text.empty() ? std::strerror(error) : world.error_text.c_str();
}

// The initialisers have to stand in the order in which Platform declares its members.
constexpr Platform FAKE_PLATFORM{
    .read = fake_read,
    .write = fake_write,
    .wait_ready = fake_wait_ready,
    .is_character_device = fake_is_character_device,
    .is_null_device = fake_is_null_device,
    .is_regular_file = fake_is_regular_file,
    .input_is_output = fake_input_is_output,
    .move_back = fake_move_back,
    .names_file = fake_names_file,
    .close = fake_close,
    .allocate = fake_allocate,
    .reallocate = fake_reallocate,
    .catch_interrupt = fake_catch_interrupt,
    .exit = fake_exit,
    .describe_error = fake_describe_error,
    .open_file = fake_open_file,
    .rename_file = fake_rename_file,
    .remove_file = fake_remove_file,
    .same_file = fake_same_file,
    .file_kind = fake_file_kind,
    .follow_links = fake_follow_links,
    .open_existing = fake_open_existing,
    .copy_permissions = fake_copy_permissions,
    .catch_termination = fake_catch_termination,
};

}  // namespace

void reset_world(const std::string& input) {
    // The blocks have to go first, because the assignment below drops the list of them. Pointers
    // kept from the run before are invalid from here on.
    for (void* block : world.blocks) {
        std::free(block);
    }
    world = FakeWorld{};
    world.input = input;
}

// Finds the file or creates it. A removed file is not revived: its name gets a new entry.
FakeFile& fake_file(const std::string& name) {
    const long file = find_file(name);
    if (file >= 0) {
        return world.disk[static_cast<std::size_t>(file)];
    }
    world.disk.push_back(FakeFile{.name = name});
    return world.disk.back();
}

bool fake_file_exists(const std::string& name) {
    return find_file(name) >= 0;
}

const Platform& fake_platform() {
    return FAKE_PLATFORM;
}
