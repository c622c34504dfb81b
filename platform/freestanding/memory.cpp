// g++ may turn copies and fills into calls of memcpy and memset even in
// freestanding code (zeroing a record on ARM, say); with no C library in
// QUORLIX2.EXE and the Linux programs, they live here.
// The attribute keeps g++ from turning these very loops back into calls.
#define QUORLIX_PLAIN_LOOP __attribute__((optimize("no-tree-loop-distribute-patterns")))
extern "C" QUORLIX_PLAIN_LOOP void* memcpy(void* to, const void* from, __SIZE_TYPE__ size) {
    unsigned char* d = static_cast<unsigned char*>(to);
    const unsigned char* s = static_cast<const unsigned char*>(from);
    while (size--) *d++ = *s++;
    return to;
}

extern "C" QUORLIX_PLAIN_LOOP void* memset(void* to, int value, __SIZE_TYPE__ size) {
    unsigned char* d = static_cast<unsigned char*>(to);
    while (size--) *d++ = static_cast<unsigned char>(value);
    return to;
}
