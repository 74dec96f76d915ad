// The system's socket declarations (getaddrinfo and addrinfo among them) for the part of the
// TCP connection that is the same on every system.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
// After winsock2.h, which it needs.
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif
