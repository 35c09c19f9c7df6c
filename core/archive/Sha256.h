#pragma once

#include <QByteArray>

#include <cstddef>

struct evp_md_ctx_st;

namespace vellumtide {

// A running SHA-256 (OpenSSL's libcrypto), fed piece by piece; move-only.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, size_t size);
    // The 32 bytes of the digest of everything added; the hash starts anew afterwards.
    QByteArray result();

private:
    evp_md_ctx_st* m_context;
};

} // namespace vellumtide
