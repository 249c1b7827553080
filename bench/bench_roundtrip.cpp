// Request round trips against a server on loopback, from C client threads, each
// with its own connection doing one request at a time.
//   bench_roundtrip dbf|redis PORT CLIENTS REQUESTS_PER_CLIENT
// dbf: "R\tgrinder3\t1\n", one reply line. redis: GET of a 120-byte value (the size
// of a grinder record), RESP bulk reply.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool sendAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Reads until `complete(buffer)` holds.
template <typename F> bool readUntil(int fd, std::string& buf, F complete) {
    char chunk[4096];
    while (!complete(buf)) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        buf.append(chunk, size_t(n));
    }
    return true;
}

bool redisReply(const std::string& b) {
    const size_t crlf = b.find("\r\n");
    if (crlf == std::string::npos) return false;
    if (b[0] != '$') return true;
    const long len = std::strtol(b.c_str() + 1, nullptr, 10);
    return len < 0 || b.size() >= crlf + 2 + size_t(len) + 2;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_roundtrip dbf|redis PORT CLIENTS REQUESTS\n");
        return 2;
    }
    const bool redis = std::strcmp(argv[1], "redis") == 0;
    const int port = std::atoi(argv[2]), clients = std::atoi(argv[3]), each = std::atoi(argv[4]);
    const std::string request =
        redis ? std::string("*2\r\n$3\r\nGET\r\n$7\r\ngrinder\r\n") : std::string("R\tgrinder3\t1\n");
    if (redis) {
        const int fd = connectTo(port);
        const std::string value(120, 'x');
        std::string buf;
        sendAll(fd, "*3\r\n$3\r\nSET\r\n$7\r\ngrinder\r\n$120\r\n" + value + "\r\n");
        readUntil(fd, buf, redisReply);
        close(fd);
    }
    std::vector<std::vector<double>> lat(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    int failed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            const int fd = connectTo(port);
            if (fd < 0) {
                __atomic_add_fetch(&failed, 1, __ATOMIC_RELAXED);
                return;
            }
            auto& l = lat[size_t(c)];
            l.reserve(size_t(each));
            std::string buf;
            for (int i = 0; i < each; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                buf.clear();
                const bool ok = sendAll(fd, request) && (redis ? readUntil(fd, buf, redisReply)
                                                               : readUntil(fd, buf, [](const std::string& b) {
                                                                     return b.find('\n') != std::string::npos;
                                                                 }));
                if (!ok || (!redis && buf.rfind("ERROR", 0) == 0)) {
                    __atomic_add_fetch(&failed, 1, __ATOMIC_RELAXED);
                    break;
                }
                l.push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            }
            close(fd);
        });
    }
    for (auto& t : threads)
        t.join();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> all;
    for (auto& l : lat)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    if (all.empty()) {
        std::printf("%s: no round trip completed\n", argv[1]);
        return 1;
    }
    const auto pct = [&](double p) { return all[std::min(all.size() - 1, size_t(p * double(all.size())))]; };
    std::printf("%-5s %d client(s): %zu round trips in %.2f s = %.0f/s, p50 %.1f us, p99 %.1f us%s\n",
                argv[1], clients, all.size(), secs, double(all.size()) / secs, pct(0.5), pct(0.99),
                failed ? " (FAILURES)" : "");
    return failed ? 1 : 0;
}
