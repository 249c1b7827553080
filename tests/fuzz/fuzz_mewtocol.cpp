// libFuzzer target: any byte stream as requests to the controller simulator, framed at
// each CR as it frames them. Every reply is one whole, well-checked reply; the data of
// a read comes only for a well-formed request whose check code is right; and the
// station's link takes each reply to a one-register read as the simulator meant it.
#include "mewtocol.h"
#include "records/uPLCServ.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void fail(const char* what, const QByteArray& request, const QByteArray& reply) {
    std::fprintf(stderr, "%s\nrequest: %s\nreply:   %s\n", what, request.toPercentEncoding().constData(),
                 reply.toPercentEncoding().constData());
    std::abort();
}

bool digits(const QByteArray& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.isEmpty();
}

void check(const QByteArray& request, const QHash<int, int>& registers) {
    const QByteArray reply = plant::MewtocolReply(request, registers);
    if (reply.size() < 9 || !reply.endsWith('\r') || reply.indexOf('\r') != reply.size() - 1 ||
        reply[0] != '%' || !digits(reply.mid(1, 2)))
        fail("not one whole reply", request, reply);
    const QByteArray body = reply.left(reply.size() - 3);
    if (reply.mid(reply.size() - 3, 2) != plant::MewtocolBcc(body))
        fail("a wrong check code", request, reply);
    const TPlcReply station = TplcServ::CheckReply(reply);
    if (reply[3] == '!') {
        const int code = reply.mid(4, 2).toInt();
        if (reply.size() != 9 || (code != plant::kMewBccError && code != plant::kMewFormatError &&
                                  code != plant::kMewNotSupported && code != plant::kMewAreaError))
            fail("an error reply of no known code", request, reply);
        if (reply.startsWith("%01") && (station.Kind != TPlcReply::TKind::Error || station.ErrorCode != code))
            fail("the station reads the error otherwise", request, reply);
        return;
    }
    if (!reply.startsWith(QByteArray("%") + reply.mid(1, 2) + "$RD"))
        fail("neither data nor error", request, reply);
    // Data only for "%" station "#RD" "D" first last, and a check code that is right.
    QByteArray r = request.left(request.indexOf('\r') < 0 ? request.size() : request.indexOf('\r'));
    const QByteArray code = r.right(2), asked = r.left(r.size() - 2);
    if (r.size() != 19 || !asked.startsWith(QByteArray("%") + reply.mid(1, 2) + "#RDD") ||
        !(code == "**" || code.toUpper() == plant::MewtocolBcc(asked)))
        fail("data for a request that is not right", request, reply);
    const int first = asked.mid(7, 5).toInt(), last = asked.mid(12, 5).toInt();
    if (!digits(asked.mid(7, 10)) || last < first || reply.size() != 6 + 4 * (last - first + 1) + 3)
        fail("not the words asked for", request, reply);
    for (int reg = first; reg <= last; ++reg)
        if (reply.mid(6 + 4 * (reg - first), 4) != plant::MewtocolWord(registers.value(reg, 0)))
            fail("a register's word wrong", request, reply);
    if (reply.startsWith("%01") && first == last &&
        (station.Kind != TPlcReply::TKind::Word || station.Word != (registers.value(first, 0) & 0xFFFF)))
        fail("the station reads the word otherwise", request, reply);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QHash<int, int> registers{{700, 0x0005}, {701, 0x1234}, {0, 0xFFFF}, {99999, 0xA5A5}};
    // In the pieces a connection delivers, gathered up to each CR, as the simulator
    // does; it lets a client go after 2 KiB without one.
    QByteArray pending;
    size_t at = 0;
    while (at < size) {
        const size_t len = std::min<size_t>(size - at, 1 + data[at] % 32);
        pending.append(reinterpret_cast<const char*>(data + at), qsizetype(len));
        at += len;
        for (qsizetype cr; (cr = pending.indexOf('\r')) >= 0; pending.remove(0, cr + 1))
            check(pending.left(cr + 1), registers);
        if (pending.size() > 2048) pending.clear();
    }
    return 0;
}
