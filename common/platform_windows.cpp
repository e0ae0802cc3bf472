// The platform seam over the Win32 API. The standard handles are read and
// written raw, so that no C runtime turns CR LF into LF or stops at a Ctrl-Z:
// the stream layer does both itself.
#include "platform.h"

#include <cstdio>
#include <cstring>
#include <windows.h>
#include <winternl.h>

#include "block_arena.h"

namespace {

// The files opened by name: handle 3 is the first of them.
constexpr int FIRST_FILE = 3;
HANDLE opened_files[64];

HANDLE handle_of(int handle) {
    static const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    if (handle >= FIRST_FILE) {
        return opened_files[handle - FIRST_FILE];
    }
    return GetStdHandle(standard[handle]);
}

bool usable(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

DWORD request_size(std::size_t size) {
    return size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
}

Transfer windows_read(int handle, unsigned char* buffer, std::size_t size) {
    const HANDLE h = handle_of(handle);
    if (!usable(h)) {
        return {Outcome::failed, ERROR_INVALID_HANDLE, 0};
    }
    DWORD n = 0;
    if (!ReadFile(h, buffer, request_size(size), &n, nullptr)) {
        const DWORD error = GetLastError();
        // A pipe whose writer has gone has come to its end.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            return {Outcome::done, 0, 0};
        }
        return {Outcome::failed, static_cast<int>(error), 0};
    }
    return {Outcome::done, 0, n};
}

Transfer windows_write(int handle, const unsigned char* bytes, std::size_t size) {
    const HANDLE h = handle_of(handle);
    if (!usable(h)) {
        return {Outcome::failed, ERROR_INVALID_HANDLE, 0};
    }
    DWORD n = 0;
    if (!WriteFile(h, bytes, request_size(size), &n, nullptr)) {
        return {Outcome::failed, static_cast<int>(GetLastError()), 0};
    }
    if (n == 0 && size > 0) {
        return {Outcome::failed, ERROR_DISK_FULL, 0};
    }
    return {Outcome::done, 0, n};
}

// Handles here are never non-blocking, so no request would have blocked.
void windows_wait_ready(int, bool) {}

// The console, a printer port and NUL are character devices.
bool windows_is_character_device(int handle) {
    const HANDLE h = handle_of(handle);
    return usable(h) && GetFileType(h) == FILE_TYPE_CHAR;
}

// NUL, told from the console and the ports by the device type the system
// gives its handle.
bool windows_is_null_device(int handle) {
    const HANDLE h = handle_of(handle);
    if (!usable(h) || GetFileType(h) != FILE_TYPE_CHAR) {
        return false;
    }
    IO_STATUS_BLOCK io{};
    FILE_FS_DEVICE_INFORMATION device{};
    return NtQueryVolumeInformationFile(h, &io, &device, sizeof device, FileFsDeviceInformation) >= 0 &&
           device.DeviceType == FILE_DEVICE_NULL;
}

bool windows_is_regular_file(int handle) {
    const HANDLE h = handle_of(handle);
    return usable(h) && GetFileType(h) == FILE_TYPE_DISK;
}

// The identity of a disk file's handle: its volume and file id (Windows 8
// on), or the older volume serial number and file index.
bool file_identity(HANDLE h, unsigned long long& volume, unsigned char (&id)[16]) {
    FILE_ID_INFO info{};
    if (GetFileInformationByHandleEx(h, FileIdInfo, &info, sizeof info)) {
        volume = info.VolumeSerialNumber;
        std::memcpy(id, info.FileId.Identifier, sizeof id);
        return true;
    }
    BY_HANDLE_FILE_INFORMATION old{};
    if (!GetFileInformationByHandle(h, &old)) {
        return false;
    }
    volume = old.dwVolumeSerialNumber;
    std::memset(id, 0, sizeof id);
    std::memcpy(id, &old.nFileIndexLow, sizeof old.nFileIndexLow);
    std::memcpy(id + 4, &old.nFileIndexHigh, sizeof old.nFileIndexHigh);
    return true;
}

bool windows_same_file(int handle, int other) {
    const HANDLE a = handle_of(handle);
    const HANDLE b = handle_of(other);
    if (!usable(a) || !usable(b) || GetFileType(a) != FILE_TYPE_DISK || GetFileType(b) != FILE_TYPE_DISK) {
        return false;
    }
    unsigned long long a_volume = 0;
    unsigned long long b_volume = 0;
    unsigned char a_id[16];
    unsigned char b_id[16];
    return file_identity(a, a_volume, a_id) && file_identity(b, b_volume, b_id) && a_volume == b_volume &&
           std::memcmp(a_id, b_id, sizeof a_id) == 0;
}

bool windows_input_is_output() {
    if (!windows_same_file(INPUT_HANDLE, OUTPUT_HANDLE)) {
        return false;
    }
    const HANDLE in = handle_of(INPUT_HANDLE);
    LARGE_INTEGER position;
    LARGE_INTEGER size;
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    return SetFilePointerEx(in, zero, &position, FILE_CURRENT) && GetFileSizeEx(in, &size) &&
           position.QuadPart < size.QuadPart;
}

bool windows_names_file(const char* name) {
    const DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void windows_move_back(int handle, std::size_t count) {
    const HANDLE h = handle_of(handle);
    if (usable(h) && GetFileType(h) == FILE_TYPE_DISK) {
        LARGE_INTEGER distance;
        distance.QuadPart = -static_cast<LONGLONG>(count);
        SetFilePointerEx(h, distance, nullptr, FILE_CURRENT);
    }
}

int windows_close(int handle, bool written) {
    const HANDLE h = handle_of(handle);
    if (!usable(h)) {
        return written ? ERROR_INVALID_HANDLE : 0;
    }
    if (handle >= FIRST_FILE) {
        opened_files[handle - FIRST_FILE] = nullptr;
    }
    return CloseHandle(h) ? 0 : static_cast<int>(GetLastError());
}

// The file made by open_file that an ending request removes. The console's
// handler runs on a thread of its own: the name is complete before `made`
// is set.
char made_name[MAX_PATH * 4];
volatile LONG made = 0;
bool termination_caught = false;

void forget_made(const char* name) {
    if (made != 0 && std::strcmp(made_name, name) == 0) {
        InterlockedExchange(&made, 0);
    }
}

int take_slot(HANDLE h) {
    for (int slot = 0; slot < 64; ++slot) {
        if (opened_files[slot] == nullptr) {
            opened_files[slot] = h;
            return FIRST_FILE + slot;
        }
    }
    CloseHandle(h);
    return -1;
}

int windows_open_file(const char* name, bool for_write, int* error) {
    // A file made for writing may be removed while it is open: by the
    // handler of an ending request.
    const HANDLE h = for_write ? CreateFileA(name, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL, nullptr)
                               : CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = static_cast<int>(GetLastError());
        return -1;
    }
    const int handle = take_slot(h);
    if (handle < 0) {
        if (for_write) {
            DeleteFileA(name);
        }
        *error = ERROR_TOO_MANY_OPEN_FILES;
        return -1;
    }
    if (for_write && termination_caught && std::strlen(name) < sizeof made_name) {
        std::strcpy(made_name, name);
        InterlockedExchange(&made, 1);
    }
    return handle;
}

int windows_rename_file(const char* from, const char* to) {
    if (!MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) {
        return static_cast<int>(GetLastError());
    }
    forget_made(from);
    return 0;
}

int windows_remove_file(const char* name) {
    if (!DeleteFileA(name)) {
        return static_cast<int>(GetLastError());
    }
    forget_made(name);
    return 0;
}

// A device (NUL, CON, a port) or a pipe is `other`: told by the type of a
// handle opened without access.
FileKind windows_file_kind(const char* name) {
    const HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return FileKind::missing;
    }
    FileKind kind = FileKind::other;
    if (GetFileType(h) == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION info{};
        kind = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                   ? FileKind::folder
                   : FileKind::regular;
    }
    CloseHandle(h);
    return kind;
}

// A link (a reparse point) that leads to a file is followed to the file's
// final name; any other name stands as it is.
int windows_follow_links(const char* name, char* target, std::size_t size) {
    if (std::strlen(name) >= size) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    std::strcpy(target, name);
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return 0;
    }
    const HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return 0;
    }
    const DWORD n = GetFinalPathNameByHandleA(h, target, static_cast<DWORD>(size), FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (n == 0 || n >= size) {
        std::strcpy(target, name);
    }
    return 0;
}

int windows_open_existing(const char* name, int* error) {
    const HANDLE h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = static_cast<int>(GetLastError());
        return -1;
    }
    const int handle = take_slot(h);
    if (handle < 0) {
        *error = ERROR_TOO_MANY_OPEN_FILES;
    }
    return handle;
}

// A file made in a folder takes the permissions the folder hands down, as
// the file it replaces did; a read-only file is not replaced at all (the
// rename fails), so there is no mark to carry.
int windows_copy_permissions(int, const char* like) {
    return GetFileAttributesA(like) == INVALID_FILE_ATTRIBUTES ? static_cast<int>(GetLastError()) : 0;
}

// A process started with Ctrl-C ignored inherits that, and its handlers are
// then not called for Ctrl-C: it stays ignored.
BOOL WINAPI end_on_interrupt(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ExitProcess(1);
    }
    return FALSE;
}

void windows_catch_interrupt() {
    SetConsoleCtrlHandler(end_on_interrupt, TRUE);
}

// The made file, opened with delete sharing, goes when the process ends.
BOOL WINAPI end_on_request(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        if (made != 0) {
            DeleteFileA(made_name);
        }
        ExitProcess(1);
    }
    return FALSE;
}

void windows_catch_termination() {
    termination_caught = true;
    SetConsoleCtrlHandler(end_on_request, TRUE);
}

void windows_exit(int status) {
    ExitProcess(static_cast<UINT>(status));
}

const char* windows_describe_error(int error) {
    static char text[256];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                                   sizeof text, nullptr);
    if (n == 0) {
        std::snprintf(text, sizeof text, "error %d", error);
        return text;
    }
    // The system's texts end in a full stop and CR LF; the message adds its own line end.
    std::size_t end = n;
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' ' || text[end - 1] == '.')) {
        --end;
    }
    text[end] = '\0';
    return text;
}

constexpr Platform WINDOWS_PLATFORM{
    .read = windows_read,
    .write = windows_write,
    .wait_ready = windows_wait_ready,
    .is_character_device = windows_is_character_device,
    .is_null_device = windows_is_null_device,
    .is_regular_file = windows_is_regular_file,
    .input_is_output = windows_input_is_output,
    .move_back = windows_move_back,
    .names_file = windows_names_file,
    .close = windows_close,
    .allocate = arena_allocate,
    .reallocate = arena_reallocate,
    .catch_interrupt = windows_catch_interrupt,
    .exit = windows_exit,
    .describe_error = windows_describe_error,
    .open_file = windows_open_file,
    .rename_file = windows_rename_file,
    .remove_file = windows_remove_file,
    .same_file = windows_same_file,
    .file_kind = windows_file_kind,
    .follow_links = windows_follow_links,
    .open_existing = windows_open_existing,
    .copy_permissions = windows_copy_permissions,
    .catch_termination = windows_catch_termination,
};

}  // namespace

const Platform& host_platform() {
    return WINDOWS_PLATFORM;
}
