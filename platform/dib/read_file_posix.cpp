#include "platform/dib/dib.h"

#include "platform/faults/faults.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file is read, not mapped: another program that truncates a mapped
// file in place kills the reader with SIGBUS, while a short read is only a
// file that has changed.
size_t ReadAt(void* file, uint64_t offset, size_t size, unsigned char* buffer)
{
    int fd = *static_cast<int*>(file);
    size_t done = 0;
    while (done < size) {
        ssize_t got = pread(fd, buffer + done, size - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    return done;
}

// The test build changes the file between its open and its decode, as
// another program may; 1 when it did.
int ChangeAfterOpen(const char* path, off_t size)
{
    off_t changed = FaultInjected("texture-shrinks") ? size / 2 : FaultInjected("texture-grows") ? size + 4096 : size;
    return changed != size && truncate(path, changed) == 0;
}

}

DibStatus DibReadFile(const char* path, RgbImage** image, const char** reason)
{
    *image = nullptr;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        bool missing = errno == ENOENT || errno == ENOTDIR;
        return DibRefuse(DIB_CANNOT_OPEN, missing ? "no such file" : "the file cannot be opened", reason);
    }
    struct stat info;
    const char* refusal = nullptr;
    if (fstat(fd, &info) != 0)
        refusal = "the file cannot be examined";
    else if (!S_ISREG(info.st_mode))
        refusal = "not a regular file";
    else if (info.st_size <= 0)
        refusal = "the file is empty";
    if (refusal != nullptr) {
        close(fd);
        return DibRefuse(DIB_CANNOT_OPEN, refusal, reason);
    }
    ChangeAfterOpen(path, info.st_size);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    DibStatus status = DibDecodeFetched(size_t(info.st_size), ReadAt, &fd, image, reason);
    close(fd);
    return status;
}
