#pragma once
// Payloads of the messages that the physics, input and UI systems send to components.
// Pointers in them are valid only during the call.
#include "engine/core/Math.h"

namespace pel {

class GameObject;
class Collider2D;
class Rigidbody2D;

struct Collision2D {
  // The other object: the one carrying the other body, or the other collider's object.
  GameObject* gameObject = nullptr;
  Collider2D* collider = nullptr;       // the other collider
  Collider2D* otherCollider = nullptr;  // our own collider in the contact
  Rigidbody2D* rigidbody = nullptr;     // the other body, if any
  Vec2 point;                           // a contact point in world units
  Vec2 relativeVelocity;
};

struct PointerEventData {
  Vec2 position;       // screen pixels, origin top-left
  Vec2 delta;          // since the last event
  Vec2 pressPosition;  // where the press began
  GameObject* pointerPress = nullptr;
};

}  // namespace pel
