// Error texts and the URL parser.
#include "net/NetErrors.h"
#include "net/Base64.h"
#include "net/Url.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <netdb.h>

namespace hostaq {
namespace {

// The table's own texts are not restated here: a known code, an offset one and unknown codes.
TEST(NetErrors, TextsAndSystemErrors) {
    EXPECT_EQ(GetNetErrorDesc(10061), "Connection refused");
    EXPECT_EQ(GetNetErrorDesc(0x10000 + 10061), "Connection refused");
    EXPECT_EQ(GetNetErrorDesc(12345), "Unknown Error");
    EXPECT_EQ(GetNetErrorDesc(0), "Unknown Error");
    EXPECT_EQ(SocketErrorFromErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(SocketErrorFromResolver(EAI_NONAME, 0), 11001);
    EXPECT_EQ(SocketErrorFromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);
}

TEST(Url, PartsAndDefaults) {
    TParsedUrl u =
        ParseURL("HTTPS://us%40er:p%3Ass@Members.Example:8443/nic/update?hostname=a,b&myip=1.2.3.4");
    EXPECT_EQ(u.Prot, "HTTPS");
    EXPECT_EQ(u.User, "us@er");
    EXPECT_EQ(u.Pass, "p:ss");
    EXPECT_EQ(u.Host, "Members.Example");
    EXPECT_EQ(u.Port, "8443");
    EXPECT_EQ(u.Path, "/nic/update");
    EXPECT_EQ(u.Para, "hostname=a,b&myip=1.2.3.4");

    u = ParseURL("https://host");
    EXPECT_EQ(u.Port, "443");
    EXPECT_EQ(u.Uri(), "/");
    EXPECT_EQ(ParseURL("ftp://host/").Port, "21");
    u = ParseURL("");
    EXPECT_EQ(u.Prot, "http");
    EXPECT_EQ(u.Host, "localhost");
    EXPECT_EQ(u.Port, "80");
    EXPECT_EQ(ParseURL("example.com?x=1").Uri(), "/?x=1");
    // A user name with an at sign: the last one before the host counts.
    EXPECT_EQ(ParseURL("http://me@mail.example:pw@host/").Host, "host");
    EXPECT_EQ(ParseURL("http://me@mail.example:pw@host/").User, "me@mail.example");
}

TEST(Url, Ipv6LiteralsKeepTheirBrackets) {
    TParsedUrl u = ParseURL("http://[2001:db8::1]:8245/x");
    EXPECT_EQ(u.Host, "[2001:db8::1]");
    EXPECT_EQ(u.Port, "8245");
    u = ParseURL("https://[::1]/");
    EXPECT_EQ(u.Host, "[::1]");
    EXPECT_EQ(u.Port, "443");
}

TEST(Base64, Padding) {
    EXPECT_EQ(EncodeBase64(""), "");
    EXPECT_EQ(EncodeBase64("a"), "YQ==");
    EXPECT_EQ(EncodeBase64("ab"), "YWI=");
    EXPECT_EQ(EncodeBase64("user:pass"), "dXNlcjpwYXNz");
    EXPECT_EQ(EncodeBase64("\xff\xfe\xfd"), "//79");
}

} // namespace
} // namespace hostaq
