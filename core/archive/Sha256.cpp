/*
 * Keeps one OpenSSL digest context from constructor to destructor, fed by add and restarted by
 * result, so one object can hash several inputs in turn.
 */
#include "archive/Sha256.h"

#include <openssl/evp.h>

#include <new>

namespace vellumtide {

Sha256::Sha256()
    : m_context(EVP_MD_CTX_new())
{
    if (!m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256::add(const char* data, size_t size)
{
    EVP_DigestUpdate(m_context, data, size);
}

QByteArray Sha256::result()
{
    // Sized for OpenSSL's largest digest, then cut to the length reported.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context, reinterpret_cast<unsigned char*>(digest.data()), &length);
    EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr);
    digest.truncate(qsizetype(length));
    return digest;
}

} // namespace vellumtide
