#pragma once
// One timer of the timer service, and the handle its creator gets back. The creator may keep
// it and set isDestory (cancel at the next tick without firing) or isClear (fire the main
// callback once at the next tick, due or not, then remove). Once the service has removed the
// timer its callback and arguments are dropped and the handle is inert.
#include <any>
#include <vector>

#include "services/Handler.h"

class TimerHandler {
 public:
  float delay = 0;          // seconds until the main callback; the period of a repeating timer
  float intervalDelay = 0;  // period of the interval callback; 0 when there is none
  bool repeat = false;
  bool isClear = false;
  bool isDestory = false;
  float deltaTimer = 0;     // seconds accumulated toward delay
  float intervalTimer = 0;  // seconds accumulated toward intervalDelay
  Handler<> intervalmethod;
  // Main callbacks take no arguments; args is kept for them and is always empty.
  Handler<> method;
  Handler<float> frameMethod;  // called every tick with deltaTimer
  std::vector<std::any> args;

  // Drops the main callback and its arguments.
  void clear();
};
