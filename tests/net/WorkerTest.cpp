// The main-thread dispatcher and the worker pattern: events on the main thread, several workers
// in flight, self-freeing workers that are counted, and a loop that ends under waiting workers.
#include "LoopbackServer.h"
#include "net/HttpWorker.h"
#include "net/MainThread.h"
#include "net/NetErrors.h"
#include "net/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace hostaq {
namespace {

// A worker with events of its own: one per answer line, then one at the end.
class TLineWorker : public THttpWorker {
public:
    std::function<void(const std::string&)> OnLine;
    std::function<void(int)> OnEnd;

protected:
    void Deliver(const THttpResult& result) override {
        for (const auto& line : result.Lines)
            Synchronize([&] { OnLine(line); });
        Synchronize([&] { OnEnd(result.ErrorCode); });
    }
};

TEST(MainThread, CallsFromWorkersRunWhenPumped) {
    TPumpedDispatcher loop;
    std::thread::id ranOn;
    bool returned = false;
    std::thread worker([&] {
        Synchronize([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    ASSERT_TRUE(loop.PumpUntil([&] { return ranOn != std::thread::id(); }, 5000));
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // On the main thread itself a call runs at once.
    int direct = 0;
    Synchronize([&] { ++direct; });
    EXPECT_EQ(direct, 1);
}

TEST(MainThread, EndingLoopReleasesWaitingWorkers) {
    bool ran = false;
    std::thread worker;
    {
        TPumpedDispatcher loop;
        worker = std::thread([&] { Synchronize([&] { ran = true; }); });
        // Never pumped: the worker waits until the loop goes away.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (loop.Waiting() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(loop.Waiting(), 1u);
    }
    worker.join();
    EXPECT_FALSE(ran);
    // With no dispatcher the event is dropped.
    std::thread late([&] { Synchronize([&] { ran = true; }); });
    late.join();
    EXPECT_FALSE(ran);
}

TEST(HttpWorker, TwoWorkersInFlightDeliverTheirOwnEvents) {
    // The server answers only when both requests are in, so both workers run at the same time.
    std::mutex mutex;
    std::condition_variable bothIn;
    int arrived = 0;
    test::TLoopbackServer server([&](test::TServerConnection& c) {
        std::string request;
        if (!c.ReadHttpRequest(request))
            return;
        {
            std::unique_lock lock(mutex);
            ++arrived;
            bothIn.notify_all();
            bothIn.wait_for(lock, std::chrono::seconds(5), [&] { return arrived >= 2; });
        }
        std::string path = request.substr(4, request.find(' ', 4) - 4);
        c.Write("HTTP/1.0 200 OK\r\n\r\nfirst " + path + "\r\nsecond " + path + "\r\n");
    });

    TPumpedDispatcher loop;
    std::map<std::string, std::vector<std::string>> events;
    int ended = 0;
    for (std::string name : {"/alpha", "/beta"}) {
        auto* worker = new TLineWorker;
        worker->URL = "http://127.0.0.1:" + std::to_string(server.Port()) + name;
        worker->HTTP.UserAgent = "Agent";
        auto mainThread = std::this_thread::get_id();
        worker->OnLine = [&events, name, mainThread](const std::string& line) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            events[name].push_back(line);
        };
        worker->OnEnd = [&events, &ended, name](int error) {
            events[name].push_back("end " + std::to_string(error));
            ++ended;
        };
        worker->Start();
    }
    ASSERT_TRUE(loop.PumpUntil([&] { return ended == 2 && LiveWorkers() == 0; }, 10000));
    EXPECT_EQ(arrived, 2);
    EXPECT_EQ(events["/alpha"], (std::vector<std::string>{"first /alpha", "second /alpha", "end 0"}));
    EXPECT_EQ(events["/beta"], (std::vector<std::string>{"first /beta", "second /beta", "end 0"}));
    EXPECT_TRUE(WaitForWorkers(1000));
}

TEST(HttpWorker, FailureCarriesCodeAndText) {
    TPumpedDispatcher loop;
    bool done = false;
    THttpResult got;
    auto* worker = new THttpWorker;
    worker->URL = "http://user:topsecret@127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/";
    worker->OnDone = [&](const THttpResult& r) {
        got = r;
        done = true;
    };
    worker->Start();
    ASSERT_TRUE(loop.PumpUntil([&] { return done; }, 10000));
    EXPECT_FALSE(got.Ok);
    EXPECT_EQ(got.ErrorCode, WsaEConnRefused);
    EXPECT_EQ(got.ErrorText, "Connection refused");
    EXPECT_TRUE(loop.PumpUntil([] { return LiveWorkers() == 0; }, 5000));
}

// A worker whose work is to use some of its stack, as a TLS handshake does.
class TStackWorker : public TWorkerThread {
public:
    explicit TStackWorker(std::atomic<int>& done) : done_(done) {}

protected:
    void Execute() override {
        volatile char scratch[64 * 1024];
        for (std::size_t i = 0; i < sizeof scratch; i += 512)
            scratch[i] = static_cast<char>(i);
        ++done_;
    }

private:
    std::atomic<int>& done_;
};

// Writable private mappings the size of a worker's stack (its TLS and record included); the
// allocator's arenas, which threads may add meanwhile, start smaller. The C library's own stacks
// of this size (guard page inside) count too.
std::size_t StackSizedMappings() {
    std::ifstream maps("/proc/self/maps");
    std::size_t count = 0;
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, perms) != 3 ||
            std::string(perms) != "rw-p")
            continue;
        if (end - start >= WorkerStackSize - 64 * 1024 && end - start < WorkerStackSize + 2 * 1024 * 1024)
            ++count;
    }
    return count;
}

// The stacks of ended workers go back to the system: a run over a hundred groups leaves no
// hundred stacks behind.
TEST(WorkerThread, EndedWorkersLeaveNoStacksBehind) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators map regions of a worker stack's size per thread";
#endif
    std::atomic<int> done{0};
    ReleaseWorkerStacks();
    const std::size_t before = StackSizedMappings();
    for (int i = 0; i < 100; ++i)
        (new TStackWorker(done))->Start();
    ASSERT_TRUE(WaitForWorkers(10000));
    EXPECT_EQ(done.load(), 100);
    ReleaseWorkerStacks();
    // A hundred stacks kept would show; allocator regions the threads made grow may be of the size.
    EXPECT_LE(StackSizedMappings(), before + 25);
}

} // namespace
} // namespace hostaq
