/*
 * Releases a removed timer's main callback and its argument list.
 */
#include "services/TimerHandler.h"

void TimerHandler::clear() {
  method = nullptr;
  args.clear();
}
