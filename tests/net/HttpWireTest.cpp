// The exact bytes the client writes: header lines and their order, Host, targets, proxies.
#include "CaptureServer.h"
#include "NetTestSupport.h"
#include "config/Version.h"
#include "net/HttpSend.h"
#include "net/NetErrors.h"

#include <gtest/gtest.h>

namespace hostaq {
namespace {

using test::TCaptureServer;

const std::string UpdateQuery = "/nic/update?system=hostaq&hostname=a.example,b.example&myip=1.2.3.4"
                                "&wildcard=ON&offline=NO";

TEST(HttpWire, UpdateRequestWithCredentialsIsExactlyThis) {
    TCaptureServer server;
    THTTPSend http;
    http.UserName = "user";
    http.Password = "pass";
    http.UserAgent = BuildUserAgent();
    ASSERT_TRUE(http.DoRequest("get", server.Url(UpdateQuery)));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "GET " + UpdateQuery + " HTTP/1.0\r\n" +
                               "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n" +
                               "Authorization: Basic " + test::UserPassBase64 + "\r\n" +
                               "User-Agent: Hostaq Updater - Version 1.0.0 (Build 1) - Beta\r\n\r\n");
    EXPECT_EQ(http.Document, "ok");
    EXPECT_EQ(http.TargetHost, "127.0.0.1");
}

TEST(HttpWire, CredentialsInTheUrlWinOverTheFields) {
    TCaptureServer server;
    THTTPSend http;
    http.UserName = "other";
    http.Password = "secret";
    std::string url = "http://user:pass@127.0.0.1:" + std::to_string(server.Port()) + "/";
    ASSERT_TRUE(http.DoRequest("GET", url));
    EXPECT_NE(server.Requests()[0].find(std::string("Authorization: Basic ") + test::UserPassBase64 + "\r\n"),
              std::string::npos);
}

TEST(HttpWire, EveryOptionalLineHasItsPlace) {
    TCaptureServer server;
    THTTPSend http;
    http.UserName = "user";
    http.Password = "pass";
    http.UserAgent = "Agent";
    http.KeepAlive = false;
    http.Cookies = {{"a", "1"}, {"b", "2"}};
    http.RangeStart = 10;
    http.Headers = {"X-Extra: 1"};
    http.Document = "k=v";
    http.MimeType = "application/x-www-form-urlencoded";
    ASSERT_TRUE(http.DoRequest("post", server.Url("/form")));
    EXPECT_EQ(server.Requests()[0], "POST /form HTTP/1.0\r\n"
                                    "Host: 127.0.0.1:" +
                                        std::to_string(server.Port()) +
                                        "\r\n"
                                        "Authorization: Basic dXNlcjpwYXNz\r\n"
                                        "Connection: close\r\n"
                                        "Cookie: a=1; b=2\r\n"
                                        "Range: bytes=10-\r\n"
                                        "User-Agent: Agent\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Content-Length: 3\r\n"
                                        "X-Extra: 1\r\n"
                                        "\r\n"
                                        "k=v");
}

TEST(HttpWire, AsteriskTargetAndNoUserAgentWhenEmpty) {
    TCaptureServer server;
    THTTPSend http;
    ASSERT_TRUE(http.DoRequest("OPTIONS", server.Url("/*")));
    EXPECT_EQ(server.Requests()[0],
              "OPTIONS * HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n\r\n");
}

// Through a plain proxy the target is absolute with the port always written; the Host value
// follows the port rule. The capture server stands in for the proxy.
TEST(HttpWire, PlainProxyGetsAbsoluteTargetsAndItsOwnCredentials) {
    TCaptureServer proxy;
    THTTPSend http;
    http.ProxyHost = "127.0.0.1";
    http.ProxyPort = std::to_string(proxy.Port());
    http.ProxyUser = "puser";
    http.ProxyPass = "ppass";
    http.UserName = "user";
    http.Password = "pass";
    http.UserAgent = "Agent";
    ASSERT_TRUE(http.DoRequest("GET", "http://members.hostaq.example" + UpdateQuery));
    EXPECT_EQ(http.TargetHost, "127.0.0.1");
    EXPECT_EQ(proxy.Requests()[0], "GET http://members.hostaq.example:80" + UpdateQuery +
                                       " HTTP/1.0\r\n"
                                       "Host: members.hostaq.example\r\n"
                                       "Proxy-Authorization: Basic cHVzZXI6cHBhc3M=\r\n"
                                       "Authorization: Basic dXNlcjpwYXNz\r\n"
                                       "User-Agent: Agent\r\n\r\n");

    THTTPSend other;
    other.ProxyHost = "127.0.0.1";
    other.ProxyPort = std::to_string(proxy.Port());
    ASSERT_TRUE(other.DoRequest("GET", "http://members.hostaq.example:8245/nic/update"));
    other.Clear(); // the answer's headers would otherwise go out with the next request
    ASSERT_TRUE(other.DoRequest("GET", "http://[::1]:8080/x?y"));
    auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1], "GET http://members.hostaq.example:8245/nic/update HTTP/1.0\r\n"
                           "Host: members.hostaq.example:8245\r\n\r\n");
    EXPECT_EQ(requests[2], "GET http://[::1]:8080/x?y HTTP/1.0\r\nHost: [::1]:8080\r\n\r\n");
}

TEST(HttpWire, HostLeavesThePortOutWhenAskedTo) {
    TCaptureServer server;
    THTTPSend http;
    http.AddPortNumberToHost = false;
    ASSERT_TRUE(http.DoRequest("GET", server.Url("/")));
    EXPECT_EQ(server.Requests()[0], "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
}

TEST(HttpWire, LineBreaksInsideHeaderValuesAreRefusedBeforeConnecting) {
    TCaptureServer server;
    THTTPSend http;
    EXPECT_FALSE(http.DoRequest("GET", server.Url("/a\r\nX-Injected: 1")));
    EXPECT_EQ(http.LastError(), WsaEInval);
    http.UserAgent = "Agent\nX-Injected: 1";
    EXPECT_FALSE(http.DoRequest("GET", server.Url("/")));
    EXPECT_EQ(server.Connections(), 0);
}

} // namespace
} // namespace hostaq
