// Preloaded into a test process (LD_PRELOAD): bind() fails with EADDRINUSE for IPv4 and IPv6
// sockets, as on a system with no port left to give, so that a test sees a server's real
// failure path. Other sockets (local ones) bind as usual.

#include <cerrno>

#include <dlfcn.h>
#include <sys/socket.h>

extern "C" int bind(int fd, const struct sockaddr *address, socklen_t length)
{
    if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6)) {
        errno = EADDRINUSE;
        return -1;
    }
    using Bind = int (*)(int, const struct sockaddr *, socklen_t);
    static const Bind next = reinterpret_cast<Bind>(dlsym(RTLD_NEXT, "bind"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(fd, address, length);
}
