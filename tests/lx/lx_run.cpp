// lx_run: runs QUORLIX2.EXE on Linux the way OS/2's loader would start it,
// for the tests. A 32-bit host program (built -m32) that
// - maps every LX object at its base address and fills it from its pages;
// - gives the 64 KB tiles of the objects LDT selectors as OS/2 tiles memory
//   (selector = tile << 3 | 7): 16-bit code for the 16-bit object, 16-bit
//   data for the others;
// - applies every fixup record, each clipped to its own page, so a field
//   across a page boundary is whole only when both pages list it;
// - binds DOSCALLS ordinals to the Linux stand-in of the OS/2 calls (DosExit
//   to one of its own that prints the captured screen; DosQueryModuleName
//   names FILE), and VIOCALLS.19 to a 16-bit routine (fake_vio16.S) in a
//   16-bit segment of its own, reached through the program's own thunk;
// - calls the entry on the stack object with (module handle, 0, environment,
//   command line).
// - with a STEP, loads object n at its base plus n * STEP instead, as a
//   loader that cannot use the bases would: only the fixups then make the
//   program work, so a reference without one shows.
// Usage: lx_run FILE PROGRAM-NAME ARGUMENT-TEXT [STEP]. The screen output goes to
// standard output, the exit code is the program's; lx_run's own failures
// print to standard error and end with 200.
#include "lx_reader.h"
#include "platform/os2/os2.h"
#include "standin/standin.h"

#include <asm/ldt.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

extern "C" char fakeVio16Start[], fakeVio16End[];

namespace {

const std::uint32_t fakeVioBase = 0x200000;   // tiles of our own, far above the program
const std::uint32_t captureBase = 0x210000;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "lx_run: %s\n", why.c_str());
    std::fflush(stderr);
    _exit(200);
}

std::uint16_t tileSelector(std::uint32_t flat) {
    return std::uint16_t((flat >> 16) << 3 | 7);
}

void mapAt(std::uint32_t base, std::uint32_t size) {
    size = (size + 0xFFF) & ~0xFFFu;
    if (size == 0) return;
    void* p = mmap(reinterpret_cast<void*>(base), size, PROT_READ | PROT_WRITE | PROT_EXEC,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p != reinterpret_cast<void*>(base)) fail("cannot map the object at its base");
}

void tile(std::uint32_t flat, bool code) {
    user_desc d{};
    d.entry_number = flat >> 16;
    d.base_addr = flat & 0xFFFF0000u;
    d.limit = 0xFFFF;
    d.seg_32bit = 0;
    d.contents = code ? 2 : 0;   // code: readable, as OS/2 makes it
    d.read_exec_only = 0;
    d.limit_in_pages = 0;
    d.seg_not_present = 0;
    d.useable = 1;
    if (syscall(SYS_modify_ldt, 1, &d, sizeof d) != 0) fail("modify_ldt refused a tile");
}

ULONG screenHandles() {
    return *reinterpret_cast<volatile std::uint16_t*>(captureBase + 2);
}

// DosExit: the program's end. The screen output is what the 16-bit routine
// captured; a video handle other than 0 would have gone elsewhere on OS/2.
extern "C" __attribute__((force_align_arg_pointer)) void runDosExit(ULONG action, ULONG result) {
    std::uint16_t length = *reinterpret_cast<volatile std::uint16_t*>(captureBase);
    std::fwrite(reinterpret_cast<const void*>(captureBase + 4), 1, length, stdout);
    std::fflush(stdout);
    if (action != EXIT_PROCESS) fail("DosExit without EXIT_PROCESS");
    if (screenHandles() != 0) fail("VioWrtTTY with a video handle other than 0");
    _exit(int(result & 0xFF));
}

// The stand-in's calls run with the program's stack; they realign it.
#define REALIGN(name, ...) \
    extern "C" __attribute__((force_align_arg_pointer)) APIRET run##name(__VA_ARGS__)
REALIGN(DosClose, HFILE f) { return DosClose(f); }
REALIGN(DosFindClose, HDIR h) { return DosFindClose(h); }
REALIGN(DosFindFirst, PCSZ s, PHDIR h, ULONG a, PVOID b, ULONG n, PULONG c, ULONG l) {
    return DosFindFirst(s, h, a, b, n, c, l);
}
REALIGN(DosCreateDir, PCSZ s, PEAOP2 e) { return DosCreateDir(s, e); }
REALIGN(DosOpen, PCSZ s, PHFILE h, PULONG a, ULONG n, ULONG t, ULONG f, ULONG m, PEAOP2 e) {
    return DosOpen(s, h, a, n, t, f, m, e);
}
REALIGN(DosRead, HFILE f, PVOID b, ULONG n, PULONG c) { return DosRead(f, b, n, c); }
REALIGN(DosGetInfoBlocks, PTIB* t, PPIB* p) { return DosGetInfoBlocks(t, p); }
REALIGN(DosQueryModuleName, HMODULE m, ULONG n, PCHAR b) { return DosQueryModuleName(m, n, b); }

std::uint32_t doscall(std::uint32_t ordinal) {
    static const std::map<std::uint32_t, void*> calls = {
        {234, reinterpret_cast<void*>(runDosExit)},     {257, reinterpret_cast<void*>(runDosClose)},
        {263, reinterpret_cast<void*>(runDosFindClose)}, {264, reinterpret_cast<void*>(runDosFindFirst)},
        {270, reinterpret_cast<void*>(runDosCreateDir)}, {273, reinterpret_cast<void*>(runDosOpen)},
        {281, reinterpret_cast<void*>(runDosRead)},
        {312, reinterpret_cast<void*>(runDosGetInfoBlocks)},
        {320, reinterpret_cast<void*>(runDosQueryModuleName)},
    };
    auto it = calls.find(ordinal);
    if (it == calls.end()) fail("import of an unknown DOSCALLS ordinal " + std::to_string(ordinal));
    return reinterpret_cast<std::uint32_t>(it->second);
}

// Writes the bytes of value that fall inside [pageStart, pageStart + 4096).
void patch(std::uint32_t field, std::uint32_t value, std::uint32_t pageStart) {
    for (int i = 0; i < 4; ++i) {
        std::uint32_t at = field + i;
        if (at >= pageStart && at < pageStart + 4096) *reinterpret_cast<std::uint8_t*>(at) = std::uint8_t(value >> (8 * i));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) fail("usage: lx_run FILE PROGRAM-NAME ARGUMENT-TEXT [STEP]");
    std::vector<std::uint8_t> file = readBinaryFile(argv[1]);
    standin::setProgramFile(argv[1]);   // the module's file is the LX file, not lx_run
    LxFile lx;
    std::string error;
    if (!readLxFile(file, lx, error)) fail(error);
    std::uint32_t step = argc == 5 ? std::uint32_t(std::strtoul(argv[4], nullptr, 0)) : 0;
    if (step % 0x10000 != 0) fail("STEP must keep objects on 64 KB boundaries");
    for (std::uint32_t n = 1; n <= lx.objects.size(); ++n) lx.objects[n - 1].base += n * step;

    for (std::uint32_t n = 1; n <= lx.objects.size(); ++n) {
        const LxObject& o = lx.objects[n - 1];
        mapAt(o.base, o.virtualSize);
        std::vector<std::uint8_t> image = lxObjectImage(file, lx, n);
        std::memcpy(reinterpret_cast<void*>(o.base), image.data(), image.size());
        bool is16 = !(o.flags & 0x2000);
        if (!is16 && !(o.flags & 0x1000)) continue;   // no 16:16 alias asked for
        for (std::uint32_t t = o.base & 0xFFFF0000u; t < o.base + o.virtualSize; t += 0x10000)
            tile(t, is16 && (o.flags & 4));
    }
    mapAt(fakeVioBase, 0x10000);
    mapAt(captureBase, 0x10000);
    std::memcpy(reinterpret_cast<void*>(fakeVioBase), fakeVio16Start, std::size_t(fakeVio16End - fakeVio16Start));
    *reinterpret_cast<std::uint16_t*>(fakeVioBase + 2) = tileSelector(captureBase);
    tile(fakeVioBase, true);
    tile(captureBase, false);

    for (const LxFixup& f : lx.fixups) {
        const LxPage& page = lx.pages.at(f.page);
        const LxObject& from = lx.objects.at(page.object - 1);
        std::uint32_t pageStart = from.base + page.indexInObject * 4096;
        std::uint32_t field = pageStart + std::uint32_t(f.sourceOffset);
        std::uint32_t target;
        bool target16 = false;
        if (f.import) {
            const std::string& module = lx.importModules.at(f.target - 1);
            if (module == "DOSCALLS" && f.sourceType != 0x03) {
                target = doscall(f.value) + f.additive;
            } else if (module == "VIOCALLS" && f.value == 19 && f.sourceType == 0x03) {
                target = fakeVioBase;
                target16 = true;
            } else {
                fail("unexpected import " + module + "." + std::to_string(f.value));
            }
        } else {
            const LxObject& to = lx.objects.at(f.target - 1);
            target = to.base + f.value;
            target16 = !(to.flags & 0x2000);
        }
        switch (f.sourceType) {
        case 0x07: patch(field, target, pageStart); break;
        case 0x08: patch(field, target - (field + 4), pageStart); break;
        case 0x03:
            if (!target16) fail("16:16 fixup to a 32-bit target");
            patch(field, std::uint32_t(tileSelector(target)) << 16 | (target & 0xFFFF), pageStart);
            break;
        default: fail("unexpected fixup source type " + std::to_string(f.sourceType));
        }
    }

    std::string block = argv[2];
    block += '\0';
    block += argv[3];
    block += '\0';
    block += '\0';
    static const char environment[] = "\0";
    const LxObject& stack = lx.objects.at(lx.espObject - 1);
    std::uint32_t eip = lx.objects.at(lx.eipObject - 1).base + lx.eip;
    std::uint32_t esp = stack.base + lx.esp;
    // The entry runs on the program's own stack object and never returns
    // (DosExit ends the process); if it did, its EAX would be the exit code.
    std::uint32_t* args = reinterpret_cast<std::uint32_t*>(esp) - 4;
    args[0] = 1;   // module handle
    args[1] = 0;
    args[2] = reinterpret_cast<std::uint32_t>(environment);
    args[3] = reinterpret_cast<std::uint32_t>(block.c_str());
    std::uint32_t result;
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "movl %[esp], %%esp\n\t"
        "call *%[eip]\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(result)
        : [esp] "r"(args), [eip] "r"(eip)
        : "esi", "ecx", "edx", "memory");
    fail("the entry returned " + std::to_string(result));
}
