#include "net/SystemProxy.h"

#include "config/ConfigKeys.h"
#include "net/HttpSend.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace hostaq {

namespace {

std::string Trim(const std::string& s) {
    auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string Env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? Trim(v) : std::string();
}

std::string EnvEither(const std::string& lower) {
    std::string v = Env(lower);
    if (v.empty()) {
        std::string upper = lower;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        v = Env(upper);
    }
    return v;
}

// Blanks separate entries as commas do.
std::string CommaList(std::string s) {
    std::replace(s.begin(), s.end(), ' ', ',');
    return s;
}

} // namespace

TSystemProxy GetIEProxy(const std::string& protocol) {
    TSystemProxy proxy;
    std::string prot = protocol.empty() ? "http" : protocol;
    for (char& c : prot)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = EnvEither(prot + "_proxy");
    if (value.empty())
        return proxy;

    // "scheme://user:pass@host:port/path" or "host:port"
    auto scheme = value.find("://");
    if (scheme != std::string::npos)
        value.erase(0, scheme + 3);
    value = value.substr(0, value.find('/'));
    auto at = value.rfind('@');
    if (at != std::string::npos)
        value.erase(0, at + 1);
    if (!value.empty() && value.front() == '[') {
        auto close = value.find(']');
        proxy.Host = value.substr(0, close == std::string::npos ? value.size() : close + 1);
        if (close != std::string::npos && close + 1 < value.size() && value[close + 1] == ':')
            proxy.Port = value.substr(close + 2);
    } else {
        auto colon = value.find(':');
        proxy.Host = value.substr(0, colon);
        if (colon != std::string::npos)
            proxy.Port = value.substr(colon + 1);
    }
    proxy.Host = Trim(proxy.Host);
    proxy.Port = Trim(proxy.Port);
    proxy.Bypass = CommaList(EnvEither("no_proxy"));
    return proxy;
}

void TConnectionSettings::ApplyTo(THTTPSend& http) const {
    if (UseProxy) {
        http.ProxyHost = ProxyHost;
        http.ProxyPort = ProxyPort;
        http.ProxyUser = ProxyUser;
        http.ProxyPass = ProxyPass;
    }
    http.VerifyCertificate = VerifyCertificate;
}

TConnectionSettings ReadConnectionSettings() {
    TSystemProxy system = GetIEProxy("http");
    TConnectionSettings s;
    s.UseProxy = ReadBool(Keys::UseProxy, !system.Host.empty());
    if (s.UseProxy) {
        s.ProxyHost = ReadString(Keys::ProxyHost, system.Host);
        s.ProxyPort = ReadString(Keys::ProxyPort, system.Port);
        s.ProxyUser = ReadString(Keys::ProxyUserName, "");
        s.ProxyPass = ReadPassword(Keys::ProxyPassword);
    }
    s.VerifyCertificate = ReadBool(Keys::VerifyCertificate);
    return s;
}

} // namespace hostaq
