/* The tests' hands on KWin: pointer motion, buttons and keys through KWin's
   fake-input protocol, on one Wayland connection for a whole test, so that a
   held key stays held. Reads one command a line on stdin and answers "ok"
   once the compositor has taken it (a round trip):
     move X Y        the pointer to X, Y (absolute, in the compositor's space)
     button CODE 0|1 an evdev button code (272 is the left button), released or pressed
     key CODE 0|1    an evdev key code, released or pressed */
#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input *fake;

static void global(void *data, struct wl_registry *registry, uint32_t name,
                   const char *interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener listener = {global, global_remove};

int main(void)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fake_input: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, NULL);
    wl_display_roundtrip(display);
    if (!fake) {
        fprintf(stderr, "fake_input: the compositor offers no fake input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake, "zandrel tests", "drives the end-to-end tests");
    char line[128];
    setvbuf(stdout, NULL, _IOLBF, 0);
    while (fgets(line, sizeof line, stdin)) {
        int a = 0, b = 0;
        if (sscanf(line, "move %d %d", &a, &b) == 2) {
            org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_int(a),
                                                            wl_fixed_from_int(b));
        } else if (sscanf(line, "button %d %d", &a, &b) == 2) {
            org_kde_kwin_fake_input_button(fake, (uint32_t)a, b ? 1 : 0);
        } else if (sscanf(line, "key %d %d", &a, &b) == 2) {
            org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)a, b ? 1 : 0);
        } else {
            printf("error\n");
            continue;
        }
        if (wl_display_roundtrip(display) < 0) return 1;
        printf("ok\n");
    }
    wl_display_disconnect(display);
    return 0;
}
