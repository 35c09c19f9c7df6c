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

// Property-list dates count seconds from 2001-01-01 UTC.
const QDateTime referenceDate = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

QVariant toVariant(plist_t node);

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

QVariantMap dictionary(plist_t node)
{
    QVariantMap map;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iterator, &key, &value);
        if (key == nullptr) break;
        map.insert(QString::fromUtf8(key), toVariant(value));
        std::free(key);
    }
    std::free(iterator);
    return map;
}

QVariantList array(plist_t node)
{
    QVariantList list;
    const uint32_t count = plist_array_get_size(node);
    for (uint32_t i = 0; i < count; ++i)
        list.append(toVariant(plist_array_get_item(node, i)));
    return list;
}

QVariant toVariant(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        return dictionary(node);
    case PLIST_ARRAY:
        return array(node);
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
    return root == nullptr ? QVariant() : toVariant(root);
}

} // namespace vellumtide::PropertyList
