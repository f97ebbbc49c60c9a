/*
 * Answers questions about the machine and its user from system files, libc and the kernel. Most
 * lookups read their source afresh on each call; the primary address is kept for the life of the
 * process, and a version given to SetSystemVersion stays until the next such call. That version is
 * the one piece of shared state behind a lock. Where a text cannot be had the result is an empty
 * string, so callers test for empty rather than for an error.
 */
#include "platform/system/system_info.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

namespace systeminfo {

namespace {

// "KEY=value" lines of one of logind's state files; empty when absent.
std::string StateValue(const std::string& path, const std::string& key)
{
    // A file that cannot be opened makes the first getline fail, so an absent file and an absent
    // key both give the empty string. The first matching line wins.
    std::ifstream in(path);
    std::string line;
    const std::string prefix = key + "=";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return {};
}

// The id becomes the last part of a path under "sessions/", so a '/' or '.' in it is refused, as
// is an empty id, which would name the folder itself.
bool IsSessionID(const std::string& id)
{
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            return false;
    return true;
}

// Bytes of 0x80 and above pass, so UTF-8 names are accepted; control characters and '/' are not.
bool IsUserName(const std::string& name)
{
    if (name.empty() || name.size() > 256)
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/')
            return false;
    return true;
}

} // namespace

std::string ConsoleUserNameIn(const std::string& logindStateDir)
{
    // The console is seat0; its active session belongs to the user in front
    // of the machine. A greeter or lock screen there means nobody is.
    const std::string session = StateValue(logindStateDir + "/seats/seat0", "ACTIVE");
    if (!IsSessionID(session))
        return {};
    const std::string file = logindStateDir + "/sessions/" + session;
    const std::string kind = StateValue(file, "CLASS");
    if (kind == "greeter" || kind == "lock-screen")
        return {};
    std::string user = StateValue(file, "USER");
    if (user.empty()) {
        // Without a USER entry the numeric UID is looked up in the user database. The whole text
        // must be a number, and 0xFFFFFFFF is refused because (uid_t)-1 is reserved as "no user".
        const std::string uid = StateValue(file, "UID");
        char* end = nullptr;
        errno = 0;
        const unsigned long number = uid.empty() ? 0 : strtoul(uid.c_str(), &end, 10);
        if (!uid.empty() && errno == 0 && end && *end == '\0' && number <= 0xFFFFFFFEul)
            if (const passwd* pw = getpwuid(static_cast<uid_t>(number)); pw && pw->pw_name)
                user = pw->pw_name;
    }
    return IsUserName(user) ? user : std::string();
}

std::string ConsoleUserName()
{
    const char* dir = getenv("ONDAK_LOGIND_STATE_DIR");
    return ConsoleUserNameIn(dir && *dir ? dir : "/run/systemd");
}

static std::string TrimLine(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

std::string ComputerName()
{
    // systemd keeps the name people gave the machine apart from its host name.
    std::ifstream machineInfo("/etc/machine-info");
    std::string line;
    while (std::getline(machineInfo, line)) {
        if (line.rfind("PRETTY_HOSTNAME=", 0) == 0) {
            // 16 is the length of "PRETTY_HOSTNAME=". Quotes are taken off only as a matching
            // pair, and an empty value lets the search go on to the host name.
            std::string value = line.substr(16);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            if (!value.empty())
                return value;
        }
    }
    // One byte is held back from gethostname, which need not terminate a name it cuts short; the
    // zeroed array then ends the text.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        return TrimLine(host);
    return {};
}

// The interface of the default route, from the kernel's routing table.
static std::string DefaultRouteInterface()
{
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line); // header
    unsigned long bestMetric = ~0ul;
    std::string best;
    while (std::getline(routes, line)) {
        char iface[IF_NAMESIZE + 1] = {};
        unsigned long destination = 1, gateway = 0, flags = 0, refcnt = 0, use = 0, metric = 0, mask = 1;
        // All eight columns must convert, or the line is skipped. The width of 16 leaves room in
        // iface for the terminator.
        if (sscanf(line.c_str(), "%16s %lx %lx %lx %lu %lu %lu %lx", iface, &destination, &gateway, &flags, &refcnt,
                   &use, &metric, &mask) != 8)
            continue;
        const unsigned long kRouteUp = 0x1;
        // Destination 0 with mask 0 is the default route. The lowest metric wins, so 100 beats
        // 600; of equal metrics the earlier line stays, because the comparison is strict.
        if (destination == 0 && mask == 0 && (flags & kRouteUp) && metric < bestMetric) {
            bestMetric = metric;
            best = iface;
        }
    }
    return best;
}

namespace {
std::string LookUpPrimaryIPv4Address()
{
    const std::string iface = DefaultRouteInterface();
    if (iface.empty())
        return {};
    for (const IPv4Interface& entry : IPv4Interfaces()) {
        if (entry.name != iface)
            continue;
        in_addr address{};
        // Both sides are in network byte order, so the value is copied without swapping.
        address.s_addr = entry.address;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address, text, sizeof text))
            return text;
    }
    return {};
}
} // namespace

std::string PrimaryIPv4Address()
{
    // Every store of the tickets records it: read the routes once.
    static const std::string address = LookUpPrimaryIPv4Address();
    return address;
}

std::vector<IPv4Interface> IPv4Interfaces()
{
    std::vector<IPv4Interface> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        IPv4Interface entry;
        entry.name = a->ifa_name ? a->ifa_name : "";
        entry.address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
        entry.flags = a->ifa_flags;
        out.push_back(std::move(entry));
    }
    freeifaddrs(list);
    return out;
}

namespace {
// The system version, asked once per process or set by tests.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex gVersionLock;
// Kept apart from gVersion because nullopt is itself a value a caller can set: it makes the query
// fail instead of falling back to the environment.
bool gVersionSet = false;
std::optional<SystemVersion> gVersion;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

std::optional<SystemVersion> ParseVersion(const char* text)
{
    SystemVersion v;
    if (!text || strcmp(text, "unknown") == 0)
        return std::nullopt;
    // Two numbers are enough: "10.4" gives 10, 4 and a bugfix of 0, while "10" alone gives
    // nullopt.
    if (sscanf(text, "%d.%d.%d", &v.major, &v.minor, &v.bugfix) < 2)
        return std::nullopt;
    return v;
}
} // namespace

std::optional<SystemVersion> GetSystemVersion()
{
    std::lock_guard lock(gVersionLock);
    if (gVersionSet)
        return gVersion;
    if (const char* env = getenv("ONDAK_SYSTEM_VERSION"))
        return ParseVersion(env);
    return SystemVersion{10, 5, 0};
}

void SetSystemVersion(std::optional<SystemVersion> version)
{
    std::lock_guard lock(gVersionLock);
    gVersionSet = true;
    gVersion = version;
}

int32_t SecureRandomBytes(void* out, size_t length)
{
    auto* p = static_cast<unsigned char*>(out);
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until the rest is filled. A length of 0 returns 0 without touching the buffer.
    while (length > 0) {
        const ssize_t n = getrandom(p, length, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        p += n;
        length -= static_cast<size_t>(n);
    }
    return 0;
}

int64_t LocalSecondsSince1904At(int64_t when)
{
    const time_t moment = static_cast<time_t>(when);
    tm local{};
    localtime_r(&moment, &local);
    // 1904-01-01 to 1970-01-01 is 66 years with 17 leap days.
    const int64_t kEpochDelta = 2082844800;
    // The delta is (66 * 365 + 17) * 86400. With a local offset of 3600, a moment of 0 gives
    // 2082848400.
    return when + local.tm_gmtoff + kEpochDelta;
}

int64_t LocalSecondsSince1904()
{
    return LocalSecondsSince1904At(static_cast<int64_t>(time(nullptr)));
}

} // namespace systeminfo
