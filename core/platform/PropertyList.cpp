#include "platform/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <type_traits>

namespace vellumtide::PropertyList {

namespace {

struct NodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using OwnedNode = std::unique_ptr<void, NodeDeleter>;

struct IteratorDeleter {
    void operator()(void* iterator) const { std::free(iterator); }
};
// A dictionary iterator, freed also when a mismatch unwinds through the walk.
using OwnedIterator = std::unique_ptr<void, IteratorDeleter>;

OwnedIterator iteratorOf(plist_t dictionary)
{
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    return OwnedIterator(iterator);
}

// Property-list dates count seconds from 2001-01-01 UTC.
const QDateTime referenceDate = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

QVariant toVariant(plist_t node, plist_t keySource);

// libplist 2.3 added an out-parameter for the format to plist_from_memory; accept either signature.
template <typename Parse> plist_t parseWith(Parse parse, const QByteArray& bytes)
{
    plist_t root = nullptr;
    const auto length = static_cast<uint32_t>(bytes.size());
    if constexpr (std::is_invocable_v<Parse, const char*, uint32_t, plist_t*>)
        parse(bytes.constData(), length, &root);
    else
        parse(bytes.constData(), length, &root, nullptr);
    return root;
}

// A copy of the list that does not match it node for node (two keys that read the same, say); the whole
// list is then refused.
struct Mismatch { };

// libplist aborts the process (a failed assertion) when asked for a dictionary key that holds a NUL
// character, which a binary list can encode. Keys are therefore read from `keySource`, a copy of the list
// made through XML, whose writer ends every key at its first NUL; values still come from `node`.
QVariantMap dictionary(plist_t node, plist_t keySource)
{
    if (plist_get_node_type(keySource) != PLIST_DICT
        || plist_dict_get_size(keySource) != plist_dict_get_size(node))
        throw Mismatch {};
    QVariantMap map;
    const OwnedIterator values = iteratorOf(node);
    const OwnedIterator keys = iteratorOf(keySource);
    for (;;) {
        plist_t value = nullptr;
        plist_dict_next_item(node, values.get(), nullptr, &value);
        char* key = nullptr;
        plist_t keyedValue = nullptr;
        plist_dict_next_item(keySource, keys.get(), &key, &keyedValue);
        if (value == nullptr || key == nullptr) {
            std::free(key);
            break;
        }
        const QString name = QString::fromUtf8(key);
        std::free(key);
        map.insert(name, toVariant(value, keyedValue));
    }
    return map;
}

QVariantList array(plist_t node, plist_t keySource)
{
    const uint32_t count = plist_array_get_size(node);
    if (plist_get_node_type(keySource) != PLIST_ARRAY || plist_array_get_size(keySource) != count)
        throw Mismatch {};
    QVariantList list;
    for (uint32_t i = 0; i < count; ++i)
        list.append(toVariant(plist_array_get_item(node, i), plist_array_get_item(keySource, i)));
    return list;
}

// The list written as XML and read back: the same structure, with keys that are safe to ask for.
OwnedNode xmlCopy(plist_t root)
{
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    if (xml == nullptr) return nullptr;
    plist_t copy = nullptr;
    plist_from_xml(xml, length, &copy);
    plist_to_xml_free(xml);
    return OwnedNode(copy);
}

QVariant toVariant(plist_t node, plist_t keySource)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        return dictionary(node, keySource);
    case PLIST_ARRAY:
        return array(node, keySource);
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return QString::fromUtf8(text, qsizetype(length));
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        // Integers are stored as 64 bits in two's complement, so negative ones come back intact.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant::fromValue<qint64>(qint64(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return QByteArray(bytes, qsizetype(length));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return referenceDate.addMSecs(qint64(seconds) * 1000 + microseconds / 1000);
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariant::fromValue<quint64>(value);
    }
    default:
        return {};
    }
}

} // namespace

QVariant parse(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return {};
    const plist_t root = parseWith(plist_from_memory, bytes);
    const OwnedNode owner(root);
    if (root == nullptr) return {};
    const OwnedNode keySource = xmlCopy(root);
    try {
        return toVariant(root, keySource.get());
    } catch (const Mismatch&) {
        return {};
    }
}

} // namespace vellumtide::PropertyList
