#pragma once

#include <QString>

namespace vellumtide::test {

class FakeTools;

// A server on 127.0.0.1 that takes every connection and never says a word, as a machine that hangs or
// a link that went down behind a router do to ssh before its first exchange; or, when `listening` is
// false, a port where nothing listens, which refuses every connection. installClient() puts an `ssh`
// into a tools folder that goes there.
//
//     SpeechlessServer server;
//     ASSERT_TRUE(server.isReady());
//     FakeTools tools;
//     server.installClient(tools); // `ssh` from the tools folder now waits on this server
class SpeechlessServer {
public:
    explicit SpeechlessServer(bool listening = true);
    ~SpeechlessServer();
    SpeechlessServer(const SpeechlessServer&) = delete;
    SpeechlessServer& operator=(const SpeechlessServer&) = delete;

    bool isReady() const { return m_port != 0; }
    QString host() const { return QStringLiteral("127.0.0.1"); }

    void installClient(FakeTools& tools) const;

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace vellumtide::test
