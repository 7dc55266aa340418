#pragma once

#include <string>

namespace hostaq {

// The parts of a request URL: prot://user:pass@host:port/path?para
struct TParsedUrl {
    std::string Prot = "http";
    std::string User;
    std::string Pass;
    std::string Host = "localhost"; // an IPv6 literal keeps its brackets
    std::string Port = "80";
    std::string Path = "/";
    std::string Para; // the query, without "?"

    // Path and query as the request target of a direct request.
    std::string Uri() const { return Para.empty() ? Path : Path + "?" + Para; }
};

// Splits a URL. Defaults: protocol "http", port "80" ("443" for https, "21" for ftp), path "/",
// host "localhost". Protocol names compare without regard to case. User name and password are
// percent-decoded.
TParsedUrl ParseURL(const std::string& url);

// Compares ASCII text without regard to case.
bool SameText(const std::string& a, const std::string& b);

} // namespace hostaq
