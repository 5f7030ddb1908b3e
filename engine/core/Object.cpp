/*
 * Gives each object a fresh id and a life record that its destructor clears, emptying handles.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace pel {
namespace {
std::atomic<std::uint64_t> g_nextId{1};
}

Object::Object() : life_(std::make_shared<detail::Life>()), id_(g_nextId++) { life_->object = this; }

Object::Object(const Object&) : Object() {}

Object::~Object() { life_->object = nullptr; }

}  // namespace pel
