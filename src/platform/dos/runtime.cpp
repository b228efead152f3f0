// The little of a C++ runtime that the DOS program needs: block copies with 32-bit
// addressing (gcc's inline string instructions would use 16-bit SI and DI) and the hooks
// that gcc may reference.
typedef __SIZE_TYPE__ size_t;
typedef __UINT32_TYPE__ uint32_t;

extern "C" {

// Four bytes a move, then the rest one at a time: a 386 (and DOSBox) takes about as long
// for a repeated doubleword move as for a byte move.
void *memcpy(void *dst, const void *src, size_t n) {
    void *d = dst;
    size_t words = n >> 2;
    asm volatile("cld\n\taddr32 rep movsl" : "+D"(d), "+S"(src), "+c"(words) : : "memory");
    n &= 3;
    asm volatile("addr32 rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dst;
}

void *memset(void *dst, int value, size_t n) {
    void *d = dst;
    size_t words = n >> 2;
    const uint32_t fill = static_cast<unsigned char>(value) * 0x01010101u;
    asm volatile("cld\n\taddr32 rep stosl" : "+D"(d), "+c"(words) : "a"(fill) : "memory");
    n &= 3;
    asm volatile("addr32 rep stosb" : "+D"(d), "+c"(n) : "a"(fill) : "memory");
    return dst;
}

void *memmove(void *dst, const void *src, size_t n) {
    unsigned char *d = static_cast<unsigned char *>(dst);
    const unsigned char *s = static_cast<const unsigned char *>(src);
    if (d < s) {
        return memcpy(dst, src, n);
    }
    while (n > 0) {
        --n;
        d[n] = s[n];
    }
    return dst;
}

int memcmp(const void *a, const void *b, size_t n) {
    const unsigned char *x = static_cast<const unsigned char *>(a);
    const unsigned char *y = static_cast<const unsigned char *>(b);
    for (size_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) {
            return x[i] < y[i] ? -1 : 1;
        }
    }
    return 0;
}

// No static object of the program needs destroying, and nothing is pure virtual.
void *__dso_handle;
int __cxa_atexit(void (*)(void *), void *, void *) {
    return 0;
}
void __cxa_pure_virtual() {
    for (;;) {
    }
}

} // extern "C"
