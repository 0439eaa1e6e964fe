/*
 * POSIX needs no socket start-up, so the layer is started at once.
 */
#include "net/SocketLayer.h"

namespace bootwell {

SocketLayer::SocketLayer() : started_(true) {}

SocketLayer::~SocketLayer() = default;

}  // namespace bootwell
