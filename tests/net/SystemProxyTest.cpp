// The system proxy from the environment and the connection settings built on it.
#include "net/SystemProxy.h"
#include "NetTestSupport.h"
#include "TempDir.h"
#include "config/ConfigKeys.h"
#include "config/ConfigPath.h"
#include "config/Scramble.h"
#include "net/HttpSend.h"

#include <gtest/gtest.h>

namespace hostaq {
namespace {

using test::TEnvGuard;

class SystemProxy : public ::testing::Test {
protected:
    TEnvGuard http_{"http_proxy", std::nullopt};
    TEnvGuard httpUpper_{"HTTP_PROXY", std::nullopt};
    TEnvGuard https_{"https_proxy", std::nullopt};
    TEnvGuard httpsUpper_{"HTTPS_PROXY", std::nullopt};
    TEnvGuard noProxy_{"no_proxy", std::nullopt};
    TEnvGuard noProxyUpper_{"NO_PROXY", std::nullopt};
};

TEST_F(SystemProxy, VariableForms) {
    EXPECT_EQ(GetIEProxy("http").Host, "");
    ::setenv("HTTP_PROXY", "proxy.example:3128", 1);
    EXPECT_EQ(GetIEProxy("").Host, "proxy.example");
    EXPECT_EQ(GetIEProxy("HTTP").Port, "3128");
    ::setenv("http_proxy", "http://someone:secret@cache.example:8080/", 1);
    TSystemProxy p = GetIEProxy("http");
    EXPECT_EQ(p.Host, "cache.example");
    EXPECT_EQ(p.Port, "8080");
    ::setenv("http_proxy", "http://[fd00::1]:3128", 1);
    EXPECT_EQ(GetIEProxy("http").Host, "[fd00::1]");
    EXPECT_EQ(GetIEProxy("http").Port, "3128");
    ::setenv("http_proxy", "cache.example", 1);
    EXPECT_EQ(GetIEProxy("http").Port, "");
    // https has its own variable.
    EXPECT_EQ(GetIEProxy("https").Host, "");
    ::setenv("https_proxy", "secure.example:443", 1);
    EXPECT_EQ(GetIEProxy("https").Host, "secure.example");
    ::setenv("no_proxy", "localhost .lan 10.0.0.0/8", 1);
    EXPECT_EQ(GetIEProxy("http").Bypass, "localhost,.lan,10.0.0.0/8");
}

TEST_F(SystemProxy, ConnectionSettingsDefaultToTheSystemProxy) {
    test::TTempDir dir;
    SetConfigPath(dir.File("hostaq.ini"));
    ::setenv("http_proxy", "cache.example:3128", 1);
    TConnectionSettings s = ReadConnectionSettings();
    EXPECT_TRUE(s.UseProxy);
    EXPECT_EQ(s.ProxyHost, "cache.example");
    EXPECT_EQ(s.ProxyPort, "3128");
    EXPECT_TRUE(s.VerifyCertificate);

    test::WriteFileText(dir.File("hostaq.ini"), "[Connection]\nUseProxy=0\nVerifyCertificate=0\n");
    s = ReadConnectionSettings();
    EXPECT_FALSE(s.UseProxy);
    EXPECT_FALSE(s.VerifyCertificate);
    THTTPSend http;
    s.ApplyTo(http);
    EXPECT_EQ(http.ProxyHost, "");
    EXPECT_FALSE(http.VerifyCertificate);

    test::WriteFileText(dir.File("hostaq.ini"),
                        "[Connection]\nUseProxy=1\nProxyHost=own.example\nProxyPort=81\n"
                        "ProxyUserName=puser\nProxyPassword=" +
                            ScramblePassword("ppass") + "\n");
    ReadConnectionSettings().ApplyTo(http);
    EXPECT_EQ(http.ProxyHost, "own.example");
    EXPECT_EQ(http.ProxyPort, "81");
    EXPECT_EQ(http.ProxyUser, "puser");
    EXPECT_EQ(http.ProxyPass, "ppass");
    EXPECT_TRUE(http.VerifyCertificate);
    SetConfigPath("");
}

} // namespace
} // namespace hostaq
