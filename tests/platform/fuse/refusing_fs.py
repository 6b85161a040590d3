#!/usr/bin/python3
# A pass-through file system (FOLDER shown at MOUNTPOINT) that refuses what some network and
# FUSE file systems refuse: a rename over an existing name (EEXIST), chmod and chown (EPERM),
# extended attributes (ENOTSUP). Runs in the foreground until it is unmounted.
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


class Refusing(Operations):
    def __init__(self, root):
        self.root = root

    def _path(self, path):
        return os.path.join(self.root, path.lstrip('/'))

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path))
        return {key: getattr(st, key) for key in ('st_atime', 'st_ctime', 'st_gid', 'st_mode',
                                                  'st_mtime', 'st_nlink', 'st_size', 'st_uid',
                                                  'st_ino')}

    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(self._path(path))

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)

    def open(self, path, flags):
        return os.open(self._path(path), flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self._path(path), length)

    def release(self, path, fh):
        os.close(fh)

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def flush(self, path, fh):
        return 0

    def unlink(self, path):
        os.unlink(self._path(path))

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def rmdir(self, path):
        os.rmdir(self._path(path))

    def rename(self, old, new):
        if os.path.lexists(self._path(new)):
            raise FuseOSError(errno.EEXIST)
        os.rename(self._path(old), self._path(new))

    def chmod(self, path, mode):
        raise FuseOSError(errno.EPERM)

    def chown(self, path, uid, gid):
        raise FuseOSError(errno.EPERM)

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)

    def getxattr(self, path, name, position=0):
        raise FuseOSError(errno.ENOTSUP)

    def listxattr(self, path):
        return []

    def setxattr(self, path, name, value, options, position=0):
        raise FuseOSError(errno.ENOTSUP)


if __name__ == '__main__':
    FUSE(Refusing(sys.argv[1]), sys.argv[2], foreground=True, nothreads=True)
