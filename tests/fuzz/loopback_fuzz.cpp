// Fuzz target for the sign-in listener's request head: parseLoopbackHead over what a
// connection could have sent (the listener never buffers more than the head limit + 4).
// A complete head must be exactly what its request line says, and reading more bytes
// after a complete head must not change it.

#include "core/admin/loopback_listener.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr qsizetype kMaxHead = 1024;

void fail(const char* what) { orvik::fuzz::bug("loopback", what); }

bool sameHead(const orvik::LoopbackHead& a, const orvik::LoopbackHead& b) {
    return a.result == b.result && a.method == b.method && a.target == b.target;
}

void check(const QByteArray& received) {
    using orvik::LoopbackHead;
    const LoopbackHead head = orvik::parseLoopbackHead(received, kMaxHead);
    const qsizetype end = received.indexOf("\r\n\r\n");
    switch (head.result) {
    case LoopbackHead::incomplete:
        if (end >= 0 || received.size() > kMaxHead)
            fail("a finished or oversized head left waiting");
        break;
    case LoopbackHead::bad:
        break;
    case LoopbackHead::complete: {
        if (end < 0)
            fail("a head accepted before its blank line");
        if (!received.startsWith(head.method + ' ' + head.target + " HTTP/1."))
            fail("method and target are not the request line's");
        if (head.method.isEmpty() || head.target.isEmpty())
            fail("an empty method or target");
        for (char c : head.method)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'))
                fail("a method that is not a token");
        for (char c : head.target)
            if (uchar(c) <= 0x20 || uchar(c) >= 0x7f)
                fail("a target with a space, control or non-ASCII byte");
        if (head.target.contains("\r\n"))
            fail("a target that runs past its line");
        // Whatever follows the head (a body, a second request) leaves it as it was.
        if (!sameHead(orvik::parseLoopbackHead(received + "GET /x HTTP/1.1\r\n\r\n", kMaxHead), head))
            fail("bytes after the head changed it");
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = orvik::fuzz::bytesOf(data, size);
    check(bytes.left(kMaxHead + 4));
    // A request line alone is a common shape; reach the line checks without the blank line.
    if (!bytes.contains("\r\n\r\n") && bytes.size() <= kMaxHead - 4)
        check(bytes + "\r\n\r\n");
    return 0;
}
