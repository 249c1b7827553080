// libFuzzer target: any bytes as the controller's answer, cut at the first CR as the
// link cuts it. Only a whole reply of ours gives a word (or an error code), and the
// word is the one its digits say; a reply made right from the input's first bytes is
// always taken, with "**" as well, and never with a wrong check code.
#include "mewtocol.h"
#include "records/uPLCServ.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void fail(const char* what, const QByteArray& reply) {
    std::fprintf(stderr, "%s: %s\n", what, reply.toPercentEncoding().constData());
    std::abort();
}

bool checkCodeRight(const QByteArray& reply, qsizetype bodySize) {
    const QByteArray code = reply.mid(bodySize, 2);
    return code == "**" || code.toUpper() == plant::MewtocolBcc(reply.left(bodySize));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cr = bytes.indexOf('\r');
    const QByteArray reply = cr < 0 ? bytes : bytes.left(cr + 1);
    const TPlcReply r = TplcServ::CheckReply(reply);
    switch (r.Kind) {
    case TPlcReply::TKind::Word: {
        if (reply.size() != 13 || !reply.startsWith("%01$RD") || !checkCodeRight(reply, 10))
            fail("a word from a reply that is not one", reply);
        bool ok = false;
        const QByteArray digits = reply.mid(6, 4);
        const int word = (digits.mid(2, 2) + digits.left(2)).toInt(&ok, 16);
        if (!ok || word != r.Word) fail("a word its digits do not say", reply);
        break;
    }
    case TPlcReply::TKind::Error:
        if (reply.size() != 9 || !reply.startsWith("%01!") || !checkCodeRight(reply, 6) || r.ErrorCode < 0 ||
            r.ErrorCode > 99)
            fail("an error from a reply that is not one", reply);
        break;
    case TPlcReply::TKind::Bad:
        if (!*r.Why) fail("refused without a reason", reply);
        break;
    }
    if (size >= 2) {
        const int word = data[0] | data[1] << 8;
        const QByteArray body = "%01$RD" + plant::MewtocolWord(word);
        const QByteArray right = body + plant::MewtocolBcc(body) + '\r';
        const TPlcReply good = TplcServ::CheckReply(right);
        if (good.Kind != TPlcReply::TKind::Word || good.Word != word) fail("a right reply not taken", right);
        const TPlcReply unchecked = TplcServ::CheckReply(body + "**\r");
        if (unchecked.Kind != TPlcReply::TKind::Word || unchecked.Word != word)
            fail("a reply without a check code not taken", body + "**\r");
        QByteArray wrong = right;
        wrong[10 + (data[0] & 1)] = wrong[10 + (data[0] & 1)] == '0' ? '1' : '0';
        if (TplcServ::CheckReply(wrong).Kind != TPlcReply::TKind::Bad)
            fail("a wrong check code taken", wrong);
    }
    return 0;
}
