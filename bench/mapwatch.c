/* Start-up as the operator sees it: from exec until the X server maps the
 * program's first top-level window. Then the window is asked to close, as
 * the close box would, and the program's peak resident set is read when it
 * has ended.
 *
 *   mapwatch PROGRAM [ARGS...]     (DISPLAY names a server with no window manager)
 *
 * Prints the milliseconds to the map and the peak RSS in KiB.
 */
#define _GNU_SOURCE
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
  xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
  free(r);
  return a;
}

static double since(const struct timespec* t0) {
  struct timespec t1;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  return (t1.tv_sec - t0->tv_sec) * 1e3 + (t1.tv_nsec - t0->tv_nsec) / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: mapwatch PROGRAM [ARGS...]\n");
    return 2;
  }
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "mapwatch: no X display\n");
    return 1;
  }
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask));
  const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS"), del = atom(c, "WM_DELETE_WINDOW");

  struct timespec t0;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  xcb_window_t mapped = 0;
  double ms = -1;
  xcb_generic_event_t* e;
  while (!mapped && (e = xcb_wait_for_event(c))) {
    if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY) {
      const xcb_map_notify_event_t* m = (const xcb_map_notify_event_t*)e;
      if (m->event == root && !m->override_redirect) {
        ms = since(&t0);
        mapped = m->window;
      }
    }
    free(e);
  }
  /* Let it paint what it shows first before asking it to close. */
  usleep(300 * 1000);
  xcb_client_message_event_t msg;
  memset(&msg, 0, sizeof msg);
  msg.response_type = XCB_CLIENT_MESSAGE;
  msg.format = 32;
  msg.window = mapped;
  msg.type = protocols;
  msg.data.data32[0] = del;
  msg.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, mapped, XCB_EVENT_MASK_NO_EVENT, (const char*)&msg);
  xcb_flush(c);

  int status = 0;
  struct rusage ru;
  for (int i = 0; i < 100; ++i) {
    if (wait4(pid, &status, WNOHANG, &ru) == pid) break;
    if (i == 99) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &ru);
    }
    usleep(50 * 1000);
  }
  xcb_disconnect(c);
  printf("%.3f %ld\n", ms, ru.ru_maxrss);
  return mapped ? 0 : 1;
}
