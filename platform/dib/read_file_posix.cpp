#include "platform/dib/dib.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

DibStatus DibReadFile(const char* path, RgbImage** image)
{
    *image = nullptr;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return DIB_CANNOT_OPEN;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        close(fd);
        return DIB_CANNOT_OPEN;
    }
    size_t size = static_cast<size_t>(info.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    int mapError = errno;
    close(fd);
    // A file the address space has no room for is short of memory, not unopenable.
    if (map == MAP_FAILED) return mapError == ENOMEM ? DIB_OUT_OF_MEMORY : DIB_CANNOT_OPEN;
    DibStatus status = DibDecode(static_cast<const unsigned char*>(map), size, image);
    munmap(map, size);
    return status;
}
