#pragma once

// Facts about the machine and the user that the dialog reports or depends on.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/export.h"

namespace systeminfo {

/// The login name of the user at the console: the owner of the active
/// session of logind's seat "seat0" (the session's USER, else its UID's
/// name). Empty when nobody is logged in there (no seat, no active session,
/// a greeter or lock screen) or the name cannot be had. Reads logind's state
/// in /run/systemd, or in ONDAK_LOGIND_STATE_DIR when that is set.
ONDAK_PLATFORM_API std::string ConsoleUserName();

/// The same, from the logind state folder `logindStateDir` (the folder
/// holding "seats/" and "sessions/").
ONDAK_PLATFORM_API std::string ConsoleUserNameIn(const std::string& logindStateDir);

/// The computer's name as people see it (the pretty host name when one is
/// configured, else the host name); empty when unknown.
ONDAK_PLATFORM_API std::string ComputerName();

/// Dotted IPv4 address of the interface that carries the default route;
/// empty when there is none. Looked up once per process.
ONDAK_PLATFORM_API std::string PrimaryIPv4Address();

/// One IPv4 address of a network interface.
struct IPv4Interface {
    std::string name;
    uint32_t address = 0; ///< network byte order, as in sockaddr_in
    unsigned flags = 0;   ///< IFF_UP, IFF_MULTICAST, ...
};
/// Every IPv4 address of every interface, in the system's order; empty when
/// the list cannot be had.
ONDAK_PLATFORM_API std::vector<IPv4Interface> IPv4Interfaces();

struct SystemVersion {
    int major = 0;
    int minor = 0;
    int bugfix = 0;
};

/// The version of the platform the dialog runs on. Reports 10.5.0 unless
/// the host set another (SetSystemVersion) or ONDAK_SYSTEM_VERSION holds one
/// ("10.4.11"); nullopt when set to "unknown" (the query fails).
ONDAK_PLATFORM_API std::optional<SystemVersion> GetSystemVersion();
ONDAK_PLATFORM_API void SetSystemVersion(std::optional<SystemVersion> version);

/// Fills `out` with `length` bytes from the kernel's secure random source.
/// 0, or a negative errno when the source fails.
ONDAK_PLATFORM_API int32_t SecureRandomBytes(void* out, size_t length);

/// Local time in whole seconds since 1904-01-01 00:00:00 (64 bits: 32
/// would run out in February 2040).
ONDAK_PLATFORM_API int64_t LocalSecondsSince1904();
/// The same for the moment `when` (seconds since 1970, UTC).
ONDAK_PLATFORM_API int64_t LocalSecondsSince1904At(int64_t when);

} // namespace systeminfo
