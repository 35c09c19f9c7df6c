/*
 * Walks a folder tree depth first, handing an item to one visitor before its content is listed and
 * a folder to a second visitor once its content is done. A folder is listed and its items are
 * examined with lstat before the first of them is visited; the walk then goes down through readers
 * opened from the parent's reader. What cannot be read ends the walk with an Error.
 */
#include "archive/FolderWalk.h"

#include "base/CancellationError.h"
#include "base/ErrnoText.h"
#include "base/Error.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace vellumtide {

QString WalkItem::displayPath() const
{
    return relativePath.isEmpty() ? QFile::decodeName(path) : QFile::decodeName(relativePath);
}

namespace {

[[noreturn]] void cannotRead(const WalkItem& item, int code)
{
    throw Error(QStringLiteral("Cannot read %1: %2").arg(item.displayPath(), errnoText(code)));
}

} // namespace

OpenFolder::OpenFolder(WalkItem item, DirectoryReader reader)
    : m_item(std::move(item))
    , m_reader(std::move(reader))
{
}

OpenFolder OpenFolder::root(const QString& path, const DirectoryOpener& opener)
{
    WalkItem top;
    top.path = QFile::encodeName(path);
    // With a trailing slash lstat would follow a symbolic link, and item paths would get a double
    // slash: "/data//" becomes "/data", while "/" stays.
    while (top.path.size() > 1 && top.path.endsWith('/'))
        top.path.chop(1);
    if (::lstat(top.path.constData(), &top.info) != 0) cannotRead(top, errno);
    DirectoryReader reader = DirectoryReader::open(path, opener);
    if (!reader.isOpen()) cannotRead(top, errno);
    return { std::move(top), std::move(reader) };
}

OpenFolder OpenFolder::child(const WalkItem& item, const DirectoryOpener& opener) const
{
    // Only the last component is passed, so "/data/a/b" is opened as "b" from the reader of
    // "/data/a".
    DirectoryReader reader = m_reader.openChild(item.path.mid(item.path.lastIndexOf('/') + 1), opener);
    if (!reader.isOpen()) cannotRead(item, errno);
    return { item, std::move(reader) };
}

std::vector<WalkItem> OpenFolder::items()
{
    std::vector<WalkItem> items;
    const std::vector<DirectoryEntry> entries = m_reader.entries();
    // A listing cut short would make a copy, its proof and its measure all miss the same entries.
    if (m_reader.listingError() != 0) cannotRead(m_item, m_reader.listingError());
    for (const DirectoryEntry& entry : entries) {
        WalkItem& item = items.emplace_back();
        item.relativePath
            = m_item.relativePath.isEmpty() ? entry.rawName : m_item.relativePath + '/' + entry.rawName;
        item.path = m_item.path + '/' + entry.rawName;
        if (::lstat(item.path.constData(), &item.info) != 0) cannotRead(item, errno);
    }
    return items;
}

namespace FolderWalk {

namespace {

struct Walk {
    const DirectoryOpener& opener;
    std::stop_token stop;
    const Visit& enter;
    const Visit& leave;

    void folder(OpenFolder& open)
    {
        for (const WalkItem& item : open.items()) {
            if (stop.stop_requested()) throw CancellationError();
            enter(item);
            if (!item.isFolder()) continue;
            OpenFolder child = open.child(item, opener);
            folder(child);
        }
        // The root reaches only this visitor, with an empty relative path, and `enter` never sees
        // it.
        if (leave) leave(open.item());
    }
};

} // namespace

void walk(const QString& root, const DirectoryOpener& opener, std::stop_token stop, const Visit& enter,
    const Visit& leave)
{
    OpenFolder top = OpenFolder::root(root, opener);
    Walk { opener, stop, enter, leave }.folder(top);
}

QByteArray linkText(const WalkItem& item)
{
    // A file system may report a size of 0 for a link, hence the 256 to start from.
    QByteArray text(qsizetype(item.info.st_size > 0 ? item.info.st_size : 256), Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(item.path.constData(), text.data(), size_t(text.size()));
        if (length < 0) cannotRead(item, errno);
        // readlink cuts a long text without an error, so a full buffer proves nothing: 5 bytes
        // read into 5 are read again into 10.
        if (length < text.size()) return text.left(length);
        text.resize(text.size() * 2);
    }
}

} // namespace FolderWalk

} // namespace vellumtide
