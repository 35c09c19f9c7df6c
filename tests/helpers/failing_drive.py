#!/usr/bin/python3
# A drive whose writes fail on demand, as a dying disk or a stick pulled half-way does: a FUSE file system
# that passes every call through to BACKING, except the calls named in CONTROL, which fail with EIO.
# CONTROL holds words, one a line or separated by spaces: write, fsync, flush (a close), rename, create,
# mkdir, link, symlink, chmod, setxattr, unlink, rmdir; a word may be followed by ":TEXT", which limits it to
# paths holding TEXT. An empty or missing CONTROL fails nothing (the drive has healed). It is read again at
# every call, so a test turns failures on and off while the drive stays mounted. Runs in the foreground
# until unmounted.
#
#     failing_drive.py BACKING MOUNTPOINT CONTROL

import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


class FailingDrive(Operations):
    def __init__(self, backing, control):
        self.backing = backing
        self.control = control

    def _real(self, path):
        return os.path.join(self.backing, path.lstrip('/'))

    def _fail_if_asked(self, call, *paths):
        try:
            with open(self.control, encoding='utf-8') as file:
                words = file.read().split()
        except FileNotFoundError:
            return
        for word in words:
            name, _, text = word.partition(':')
            if name == call and (not text or any(text in path for path in paths)):
                raise FuseOSError(errno.EIO)

    def _path_of(self, fh):
        try:
            return os.readlink('/proc/self/fd/%d' % fh)
        except OSError:
            return ''

    # What is read passes through untouched.
    def getattr(self, path, fh=None):
        info = os.lstat(self._real(path))
        return {key: getattr(info, key) for key in (
            'st_mode', 'st_nlink', 'st_uid', 'st_gid', 'st_size', 'st_atime', 'st_mtime', 'st_ctime',
            'st_blocks', 'st_ino')}

    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(self._real(path))

    def readlink(self, path):
        return os.readlink(self._real(path))

    def statfs(self, path):
        info = os.statvfs(self._real(path))
        return {key: getattr(info, key) for key in (
            'f_bavail', 'f_bfree', 'f_blocks', 'f_bsize', 'f_favail', 'f_ffree', 'f_files', 'f_flag',
            'f_frsize', 'f_namemax')}

    def access(self, path, mode):
        if not os.access(self._real(path), mode):
            raise FuseOSError(errno.EACCES)

    def open(self, path, flags):
        return os.open(self._real(path), flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def getxattr(self, path, name, position=0):
        try:
            return os.getxattr(self._real(path), name, follow_symlinks=False)
        except OSError as error:
            raise FuseOSError(error.errno)

    def listxattr(self, path):
        return os.listxattr(self._real(path), follow_symlinks=False)

    # What writes can be made to fail.
    def create(self, path, mode, fi=None):
        self._fail_if_asked('create', path)
        return os.open(self._real(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def write(self, path, data, offset, fh):
        self._fail_if_asked('write', path or self._path_of(fh))
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        self._fail_if_asked('write', path)
        os.truncate(self._real(path), length)

    def flush(self, path, fh):
        self._fail_if_asked('flush', path or self._path_of(fh))

    def fsync(self, path, datasync, fh):
        self._fail_if_asked('fsync', path or self._path_of(fh))
        os.fsync(fh)

    def fsyncdir(self, path, datasync, fh):
        self._fail_if_asked('fsync', path)

    def release(self, path, fh):
        os.close(fh)

    def mknod(self, path, mode, dev):
        self._fail_if_asked('create', path)
        os.mknod(self._real(path), mode, dev)

    def mkdir(self, path, mode):
        self._fail_if_asked('mkdir', path)
        os.mkdir(self._real(path), mode)

    def rmdir(self, path):
        self._fail_if_asked('rmdir', path)
        os.rmdir(self._real(path))

    def unlink(self, path):
        self._fail_if_asked('unlink', path)
        os.unlink(self._real(path))

    def rename(self, old, new):
        self._fail_if_asked('rename', old, new)
        os.rename(self._real(old), self._real(new))

    def link(self, target, source):
        self._fail_if_asked('link', target, source)
        os.link(self._real(source), self._real(target))

    def symlink(self, target, source):
        self._fail_if_asked('symlink', target)
        os.symlink(source, self._real(target))

    def chmod(self, path, mode):
        self._fail_if_asked('chmod', path)
        os.chmod(self._real(path), mode, follow_symlinks=False)

    def chown(self, path, uid, gid):
        self._fail_if_asked('chmod', path)
        os.chown(self._real(path), uid, gid, follow_symlinks=False)

    def utimens(self, path, times=None):
        os.utime(self._real(path), ns=None if times is None else tuple(int(t * 1e9) for t in times),
                 follow_symlinks=False)

    def setxattr(self, path, name, value, options, position=0):
        self._fail_if_asked('setxattr', path)
        os.setxattr(self._real(path), name, value, options, follow_symlinks=False)

    def removexattr(self, path, name):
        os.removexattr(self._real(path), name, follow_symlinks=False)


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit('usage: failing_drive.py BACKING MOUNTPOINT CONTROL')
    FUSE(FailingDrive(os.path.realpath(sys.argv[1]), sys.argv[3]), sys.argv[2], foreground=True,
         nothreads=False, use_ino=True, attr_timeout=0, entry_timeout=0, fsname='failing-drive')
