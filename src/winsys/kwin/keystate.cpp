// KWin's keystate protocol, read for CTRL on a thread of its own.
#include "winsys/kwin/keystate.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>

#include "keystate-client-protocol.h"

namespace winsys::kwin {

namespace {

// The protocol's numbers, as version 5 has them; the description installed
// where this is built may be of an older version that does not name them.
constexpr uint32_t kVersionWithModifiers = 5;
constexpr uint32_t kKeyControl = 4;
constexpr uint32_t kStatePressed = 3;

}  // namespace

void KeyState::on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version)
{
    auto* self = static_cast<KeyState*>(data);
    if (std::strcmp(interface, org_kde_kwin_keystate_interface.name) != 0 || self->m_keystate ||
        version < kVersionWithModifiers)
        return;
    self->m_keystate = static_cast<org_kde_kwin_keystate*>(
        wl_registry_bind(registry, name, &org_kde_kwin_keystate_interface, kVersionWithModifiers));
}

void KeyState::on_state(void* data, org_kde_kwin_keystate*, uint32_t key, uint32_t state)
{
    if (key == kKeyControl)
        static_cast<KeyState*>(data)->m_control.store(state == kStatePressed,
                                                      std::memory_order_relaxed);
}

std::unique_ptr<KeyState> KeyState::open()
{
    static const wl_registry_listener registry_listener = {on_global, on_global_remove};
    static const org_kde_kwin_keystate_listener keystate_listener = {on_state};
    std::unique_ptr<KeyState> self(new KeyState);
    self->m_display = wl_display_connect(nullptr);
    if (!self->m_display) return nullptr;
    self->m_registry = wl_display_get_registry(self->m_display);
    wl_registry_add_listener(self->m_registry, &registry_listener, self.get());
    if (wl_display_roundtrip(self->m_display) < 0 || !self->m_keystate) return nullptr;
    org_kde_kwin_keystate_add_listener(self->m_keystate, &keystate_listener, self.get());
    // KWin answers with the state of every key it reports: CTRL is known
    // before the first question.
    org_kde_kwin_keystate_fetchStates(self->m_keystate);
    if (wl_display_roundtrip(self->m_display) < 0 || pipe(self->m_stop) != 0) return nullptr;
    self->m_thread = std::thread([s = self.get()] { s->read_events(); });
    return self;
}

KeyState::~KeyState()
{
    // The pipe's write end closed wakes the thread.
    if (m_stop[1] >= 0) close(m_stop[1]);
    if (m_thread.joinable()) m_thread.join();
    if (m_stop[0] >= 0) close(m_stop[0]);
    if (m_keystate) org_kde_kwin_keystate_destroy(m_keystate);
    if (m_registry) wl_registry_destroy(m_registry);
    if (m_display) wl_display_disconnect(m_display);
}

// Until the destructor closes the pipe, or the compositor goes.
void KeyState::read_events()
{
    for (;;) {
        while (wl_display_prepare_read(m_display) != 0) wl_display_dispatch_pending(m_display);
        wl_display_flush(m_display);
        pollfd fds[2] = {{wl_display_get_fd(m_display), POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || fds[1].revents != 0) {
            wl_display_cancel_read(m_display);
            return;
        }
        if (!(fds[0].revents & POLLIN)) {
            wl_display_cancel_read(m_display);
            if (fds[0].revents & (POLLERR | POLLHUP)) return;
            continue;
        }
        if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0) {
            m_control.store(false, std::memory_order_relaxed);
            return;
        }
    }
}

}  // namespace winsys::kwin
