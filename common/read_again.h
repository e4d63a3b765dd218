// Reading an input that a parent process made non-blocking (O_NONBLOCK on
// an open file it shares, as standard input often is): a read with nothing
// there yet fails with EAGAIN instead of waiting. The readers of standard
// input wait instead, and go on.
#ifndef COMMON_READ_AGAIN_H
#define COMMON_READ_AGAIN_H

namespace slu::internal {

// After a read of fd failed (errno as that read left it): true when reading
// again can succeed, once this has waited, with poll(), for input to come
// on non-blocking input that had none yet (EAGAIN, EWOULDBLOCK), or at once
// after a signal (EINTR); false on a real read error.
bool read_again(int fd);

}  // namespace slu::internal

#endif  // COMMON_READ_AGAIN_H
