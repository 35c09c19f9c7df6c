#include "support/SpeechlessServer.h"

#include "support/FakeTools.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellumtide::test {

// The kernel takes each connection into the backlog; nothing ever accepts or answers it.
SpeechlessServer::SpeechlessServer(bool listening)
    : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_socket, 64) != 0
        || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    if (listening) return;
    // The port was just free; with its listener closed, a connection to it is refused.
    ::close(m_socket);
    m_socket = -1;
}

SpeechlessServer::~SpeechlessServer()
{
    if (m_socket >= 0) ::close(m_socket);
}

void SpeechlessServer::installClient(FakeTools& tools) const
{
    // No host key is ever offered, so none needs to be known.
    tools.add(QStringLiteral("ssh"),
        QStringLiteral("exec /usr/bin/ssh -F /dev/null -p %1 -oUserKnownHostsFile=/dev/null "
                       "-oGlobalKnownHostsFile=/dev/null \"$@\"\n")
            .arg(m_port)
            .toUtf8());
}

} // namespace vellumtide::test
