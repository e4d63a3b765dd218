/*
 * Decides, after a failed read, whether to read again, blocking in poll until non-blocking input
 * becomes readable.
 */
#include "read_again.h"

#include <poll.h>

#include <cerrno>

namespace slu::internal {

bool read_again(int fd) {
  if (errno == EINTR) return true;
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace slu::internal
