/*
 * The C interface between the editor (the host) and its plug-ins.
 *
 * A plug-in is a shared library with one C export,
 *     void <Name>CApiRegisterWithRegistrar(MirelPluginRegistrarRef registrar);
 * which the host calls once, on the platform thread, right after loading it. The
 * registrar carries the host's function table; a plug-in reaches the editor only
 * through it and never links against the editor. Plug-ins written in C++ use the
 * plug-in SDK (channels/plugin_sdk) instead of calling the table directly.
 *
 * Messages are byte strings in the method codec's layout (see
 * channels/codec/method_codec.h). A message or reply of size 0 is "empty": as a
 * reply it means "not implemented", as an event it ends the stream.
 *
 * Rules of the table:
 * - Every function may be called from any thread. Handlers, reply callbacks and
 *   tasks always run on the platform thread (the editor's UI thread), one at a time.
 * - Data passed in is copied before the call returns.
 * - A user_data given with a release function comes back exactly once through it;
 *   a reply callback is called exactly once.
 * - No function may be called after the host has run the registrar's destruction
 *   handler; the registrar pointer is invalid from then on.
 */
#ifndef MIREL_CHANNELS_PLUGIN_API_H
#define MIREL_CHANNELS_PLUGIN_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bumped when a function's meaning changes. Functions are only ever appended. */
#define MIREL_PLUGIN_API_VERSION 1u

#if defined(_WIN32)
#define MIREL_PLUGIN_EXPORT __declspec(dllexport)
#else
#define MIREL_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

/* The host's side of one registrar; opaque to plug-ins. */
typedef struct MirelHost MirelHost;

/* Identifies one received message until it is answered with send_reply. */
typedef uint64_t MirelReplyToken;

/* A message arrived on a channel. The plug-in must answer it exactly once with
 * send_reply(token, ...), from any thread, now or later. */
typedef void (*MirelMessageHandler)(void* user_data, const uint8_t* message, size_t size, MirelReplyToken token);
/* The answer to a message the plug-in sent; called exactly once. size 0: no handler
 * answered (or the message was dropped because the host is shutting down). */
typedef void (*MirelReplyHandler)(void* user_data, const uint8_t* reply, size_t size);
typedef void (*MirelCallback)(void* user_data);

typedef struct MirelPluginApi {
  /* MIREL_PLUGIN_API_VERSION of the host. */
  uint32_t version;
  /* sizeof(MirelPluginApi) in the host; fields beyond it are absent. */
  uint32_t size;

  /* Sends a message to the application on `channel` (UTF-8, zero-terminated).
   * `on_reply` may be NULL when no answer is wanted. Messages from one thread arrive
   * in the order they were sent. */
  void (*send)(MirelHost* host, const char* channel, const uint8_t* message, size_t size, MirelReplyHandler on_reply,
               void* reply_user_data);

  /* Installs the handler of `channel`, replacing (and releasing) the one before.
   * handler NULL removes it. `release` (may be NULL) is called with user_data when
   * the handler is replaced, removed, or the registrar is destroyed, never while the
   * handler runs. */
  void (*set_message_handler)(MirelHost* host, const char* channel, MirelMessageHandler handler, void* user_data,
                              MirelCallback release);

  /* Answers a received message. A second answer with the same token is ignored. */
  void (*send_reply)(MirelHost* host, MirelReplyToken token, const uint8_t* reply, size_t size);

  /* Runs `run` on the platform thread `delay_ms` milliseconds from now (0: on a
   * later turn of the loop), then calls `release` (may be NULL). When the registrar
   * is destroyed first, `run` is skipped and only `release` is called. */
  void (*post_task)(MirelHost* host, uint32_t delay_ms, MirelCallback run, void* user_data, MirelCallback release);

  /* Writes one line (UTF-8, zero-terminated) to the editor's developer log. */
  void (*log)(MirelHost* host, const char* line);

  /* Sets the function the host calls, on the platform thread, when it destroys this
   * registrar (at the latest when the editor exits). The plug-in releases its
   * objects there; the table still works during the call, not after it. A second
   * call replaces the handler set before. */
  void (*set_destruction_handler)(MirelHost* host, MirelCallback on_destroyed, void* user_data);
} MirelPluginApi;

typedef struct MirelPluginRegistrar {
  const MirelPluginApi* api;
  MirelHost* host;
} MirelPluginRegistrar;

typedef MirelPluginRegistrar* MirelPluginRegistrarRef;

/* The type of a plug-in's registration export. */
typedef void (*MirelRegisterWithRegistrarFunction)(MirelPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif /* MIREL_CHANNELS_PLUGIN_API_H */
