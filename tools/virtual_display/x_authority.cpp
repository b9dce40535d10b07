/*
 * Builds a one-entry X authority file in memory and checks that a child can reopen it by path:
 * newXAuthority writes a wild-family entry with a new random cookie into a memfd,
 * inheritedFilePath names that descriptor under /proc/self/fd, and whyInheritedFilePathFails opens
 * that path and compares it with the descriptor.
 */
#include "tools/virtual_display/x_authority.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// An entry of family "wild" with an empty display number matches every address and display, so the
// file is complete before the server has picked its display number.
constexpr uint16_t kFamilyWild = 0xffff;
constexpr size_t kCookieBytes = 16;

// Big-endian, high byte first: 0x1234 gives bytes 0x12 then 0x34.
void appendNumber(std::string& to, uint16_t value) {
  to.push_back(static_cast<char>(value >> 8));
  to.push_back(static_cast<char>(value & 0xff));
}

// A 16-bit length before the bytes: "MIT-MAGIC-COOKIE-1" gives 0x00 0x12 and then its 18 bytes.
void appendCounted(std::string& to, const std::string& text) {
  appendNumber(to, static_cast<uint16_t>(text.size()));
  to += text;
}

}  // namespace

int newXAuthority() {
  std::string cookie(kCookieBytes, '\0');
  // A short fill counts as failure, so no cookie is used partly random.
  if (getrandom(cookie.data(), cookie.size(), 0) != static_cast<ssize_t>(cookie.size())) return -1;
  std::string entry;
  appendNumber(entry, kFamilyWild);
  appendCounted(entry, "");  // address
  appendCounted(entry, "");  // display number
  appendCounted(entry, "MIT-MAGIC-COOKIE-1");
  appendCounted(entry, cookie);

  const int file = memfd_create("x-authority", MFD_CLOEXEC);
  if (file < 0) return -1;
  if (write(file, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) {
    const int error = errno;
    close(file);
    // A short write need not set errno, so EIO stands in for it.
    errno = error != 0 ? error : EIO;
    return -1;
  }
  return file;
}

std::string inheritedFilePath(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

std::string whyInheritedFilePathFails(int descriptor) {
  const std::string path = inheritedFilePath(descriptor);
  const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (opened < 0) return path + " does not open (" + std::strerror(errno) + "; is /proc mounted?)";
  struct stat file {}, through {};
  // Same device and inode shows the path reaches this very file.
  const bool same = fstat(descriptor, &file) == 0 && fstat(opened, &through) == 0 && file.st_dev == through.st_dev &&
                    file.st_ino == through.st_ino;
  close(opened);
  if (same) return "";
  return path + " is not the authority file (/proc is not this process's own)";
}
