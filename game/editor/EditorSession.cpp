/*
 * Keeps the session in a RuntimeStatic, which Current dereferences.
 */
#include "game/editor/EditorSession.h"

#include "engine/core/RuntimeStatic.h"

namespace {
pel::RuntimeStatic<EditorSession> g_session;
}

EditorSession& EditorSession::Current() { return *g_session; }
