// How the client reads what servers answer over a real connection: bodies, time-outs, early
// closes, caps, cookies, connection reuse, aborts.
#include "CaptureServer.h"
#include "net/HttpSend.h"
#include "net/NetErrors.h"

#include <gtest/gtest.h>

#include <thread>

namespace hostaq {
namespace {

using test::TCaptureServer;
using test::TScriptedAnswer;

class HttpAnswer : public ::testing::Test {
protected:
    HttpAnswer() { http.Timeout = 200; }

    bool Get(const std::string& bytes, bool holdOpen = false) {
        http.Clear(); // the last answer's headers would go out with the request
        server.Answer(TScriptedAnswer{bytes, holdOpen});
        return http.DoRequest("GET", server.Url("/page"));
    }

    TCaptureServer server;
    THTTPSend http;
};

TEST_F(HttpAnswer, ErrorStatusWithBodyIsASuccessfulCall) {
    ASSERT_TRUE(
        Get("HTTP/1.0 500 Internal Server Error\r\nContent-Type: text/plain\r\nContent-Length: 8\r\n\r\n"
            "badauth\n"));
    EXPECT_EQ(http.ResultCode, 500);
    EXPECT_EQ(http.ResultString, "Internal Server Error");
    EXPECT_EQ(http.Document, "badauth\n");
    EXPECT_EQ(http.MimeType, "text/plain");
    ASSERT_EQ(http.Headers.size(), 3u);
    EXPECT_EQ(http.Headers[0], "HTTP/1.0 500 Internal Server Error");
    EXPECT_EQ(http.DownloadSize, 8u);
}

TEST_F(HttpAnswer, ChunkedAndUntilCloseBodies) {
    ASSERT_TRUE(Get(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\ngood \r\n7;x=y\r\n1.2.3.4\r\n0\r\n\r\n"));
    EXPECT_EQ(http.Document, "good 1.2.3.4");
    ASSERT_TRUE(Get("HTTP/1.0 200 OK\nServer: old\n\nnochg 1.2.3.4\nnochg 5.6.7.8"));
    EXPECT_EQ(http.Document, "nochg 1.2.3.4\nnochg 5.6.7.8");
    EXPECT_EQ(http.Headers.size(), 2u);
}

TEST_F(HttpAnswer, Http09AnswerIsAllBody) {
    ASSERT_TRUE(Get("good 1.2.3.4\r\nsecond line"));
    EXPECT_EQ(http.ResultCode, 0);
    EXPECT_EQ(http.Document, "good 1.2.3.4\r\nsecond line");
    EXPECT_TRUE(http.Headers.empty());
}

TEST_F(HttpAnswer, SilentServerTimesOut) {
    // Nothing at all, then a body that stops coming: both end with 10060 after Timeout.
    EXPECT_FALSE(Get("", true));
    EXPECT_EQ(http.LastError(), WsaETimedOut);
    EXPECT_EQ(http.LastErrorDesc(), "Connection timed out");
    EXPECT_FALSE(Get("HTTP/1.0 200 OK\r\n\r\npartial", true));
    EXPECT_EQ(http.LastError(), WsaETimedOut);
}

TEST_F(HttpAnswer, CloseBeforeTheAnnouncedLengthFails) {
    EXPECT_FALSE(Get("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc"));
    EXPECT_EQ(http.LastError(), WsaEConnReset);
    EXPECT_FALSE(Get("HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"));
    EXPECT_FALSE(Get(""));
}

TEST_F(HttpAnswer, NoBodyForHeadAnd204And304) {
    // The server keeps the connection open: reading a body would run into the time-out.
    server.Answer(TScriptedAnswer{"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n", true});
    EXPECT_TRUE(http.DoRequest("HEAD", server.Url("/")));
    EXPECT_TRUE(Get("HTTP/1.0 204 No Content\r\n\r\n", true));
    EXPECT_TRUE(Get("HTTP/1.0 304 Not Modified\r\nContent-Length: 5\r\n\r\n", true));
    EXPECT_EQ(http.ResultCode, 304);
}

TEST_F(HttpAnswer, OversizedAnswersFailWithMessageTooLong) {
    http.Timeout = 5000;
    // A length past the cap fails at once, without waiting for the body.
    EXPECT_FALSE(Get("HTTP/1.0 200 OK\r\nContent-Length: 1048577\r\n\r\n", true));
    EXPECT_EQ(http.LastError(), WsaEMsgSize);
    EXPECT_EQ(http.LastErrorDesc(), "Message too long");
    EXPECT_FALSE(Get("HTTP/1.0 200 OK\r\n\r\n" + std::string(1048577, 'x')));
    EXPECT_EQ(http.LastError(), WsaEMsgSize);
    EXPECT_FALSE(Get("HTTP/1.0 200 OK\r\nX-Long: " + std::string(16384, 'h') + "\r\n\r\n"));
    EXPECT_EQ(http.LastError(), WsaEMsgSize);
    // Exactly at the caps is fine.
    ASSERT_TRUE(Get("HTTP/1.0 200 OK\r\n\r\n" + std::string(1048576, 'x')));
    EXPECT_EQ(http.Document.size(), 1048576u);
}

TEST_F(HttpAnswer, CookiesComeBackOnTheNextRequest) {
    ASSERT_TRUE(Get("HTTP/1.0 200 OK\r\nSet-Cookie: session=abc; Path=/\r\nSET-COOKIE: lang = en\r\n\r\n"));
    ASSERT_EQ(http.Cookies.size(), 2u);
    EXPECT_EQ(http.Cookies[0], (std::pair<std::string, std::string>{"session", "abc"}));
    ASSERT_TRUE(Get("HTTP/1.0 200 OK\r\nSet-Cookie: session=def\r\n\r\n"));
    EXPECT_NE(server.Requests()[1].find("\r\nCookie: session=abc; lang=en\r\n"), std::string::npos);
    EXPECT_EQ(http.Cookies[0].second, "def");
}

TEST_F(HttpAnswer, ConnectionIsReusedOnlyWithHttp11AndAnOpenPeer) {
    ASSERT_TRUE(Get("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\na"));
    ASSERT_TRUE(Get("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nb"));
    EXPECT_EQ(server.Connections(), 2);

    TCaptureServer keep;
    THTTPSend http11;
    http11.Protocol = "1.1";
    keep.Answer(TScriptedAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\na", false, true});
    keep.Answer(TScriptedAnswer{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nb\r\n0\r\n\r\n",
                                false, true});
    keep.Answer(TScriptedAnswer{"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nc"});
    keep.Answer(TScriptedAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nd"});
    for (const char* expected : {"a", "b", "c", "d"}) {
        http11.Clear();
        ASSERT_TRUE(http11.DoRequest("GET", keep.Url("/")));
        EXPECT_EQ(http11.Document, expected);
    }
    // a, b and c share one connection; "Connection: close" ends it, so d needs a new one.
    EXPECT_EQ(keep.Connections(), 2);
}

TEST_F(HttpAnswer, RefusedConnection) {
    int port = test::FreeLoopbackPort();
    EXPECT_FALSE(http.DoRequest("GET", "http://user:topsecret@127.0.0.1:" + std::to_string(port) + "/"));
    EXPECT_EQ(http.LastError(), WsaEConnRefused);
    EXPECT_EQ(http.LastErrorDesc(), "Connection refused");
    EXPECT_EQ(http.ResultCode, 500);
}

TEST_F(HttpAnswer, AbortTransferEndsAWaitingRead) {
    http.Timeout = 60000;
    server.Answer(TScriptedAnswer{"", true});
    std::thread aborter([this] {
        if (server.WaitForRequests(1, 5000))
            http.AbortTransfer();
    });
    EXPECT_FALSE(http.DoRequest("GET", server.Url("/")));
    aborter.join();
    EXPECT_EQ(http.LastError(), WsaEConnAborted);
}

} // namespace
} // namespace hostaq
