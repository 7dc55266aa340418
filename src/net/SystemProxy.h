#pragma once

#include <string>

namespace hostaq {

class THTTPSend;

// The system proxy for one protocol.
struct TSystemProxy {
    std::string Host;
    std::string Port;
    std::string Bypass; // comma-separated
};

// The system proxy for protocol ("http" when empty), all empty when none. On Linux the system
// proxy is the environment: http_proxy (or HTTP_PROXY), https_proxy (or HTTPS_PROXY) and so on,
// each "host:port" or a URL such as "http://user:pass@host:port/"; the bypass list is no_proxy
// (or NO_PROXY). Credentials in the variable are not used.
TSystemProxy GetIEProxy(const std::string& protocol = "http");

// The connection settings every request of the program uses, read on the main thread before a
// worker starts (section Connection of the configuration file; the defaults come from the
// system proxy).
struct TConnectionSettings {
    bool UseProxy = false;
    std::string ProxyHost;
    std::string ProxyPort;
    std::string ProxyUser;
    std::string ProxyPass;
    bool VerifyCertificate = true;

    // Copies the proxy (when UseProxy is on) and the verification flag into http.
    void ApplyTo(THTTPSend& http) const;
};

TConnectionSettings ReadConnectionSettings();

} // namespace hostaq
