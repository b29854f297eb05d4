#include "shell/bridge_script.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace qn::shell {
namespace {

// Replies come back as one JSON text {"ok": bool, "value": ...}; a refusal's value is the
// CmdError record or the shell's own text, and the promise rejects with it unchanged.
// Long on purpose: one literal, served to every document exactly as written (its hash goes into
// the security policy), reads as the page's own script rather than as C++ pieces.
constexpr std::string_view k_script = R"js((function () {
  'use strict';
  if (window.__QUILLON__ !== undefined) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.quillon;
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var listeners = new Map();
  var nextId = 1;

  function byteList(value) {
    var view = value instanceof ArrayBuffer ? new Uint8Array(value)
        : new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    return Array.prototype.slice.call(view);
  }

  function invoke(command, args) {
    var message = { cmd: String(command) };
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) message.bytes = byteList(args);
    else message.args = args === undefined || args === null ? {} : args;
    var text;
    try { text = JSON.stringify(message); } catch (error) { return Promise.reject(String(error)); }
    return post(text).then(function (reply) {
      var answer = JSON.parse(reply);
      if (answer.ok) return answer.value;
      throw answer.value;
    });
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler');
    return invoke('plugin:event|listen', { event: String(event) }).then(function () {
      var id = nextId++;
      var forEvent = listeners.get(String(event));
      if (!forEvent) { forEvent = new Map(); listeners.set(String(event), forEvent); }
      forEvent.set(id, handler);
      return id;
    });
  }

  function unlisten(event, id) {
    var forEvent = listeners.get(String(event));
    if (!forEvent || !forEvent.delete(id)) return Promise.resolve();
    if (forEvent.size === 0) listeners.delete(String(event));
    return invoke('plugin:event|unlisten', { event: String(event) }).then(function () {});
  }

  function deliver(event, payloadText) {
    var forEvent = listeners.get(event);
    if (!forEvent) return;
    var payload = JSON.parse(payloadText);
    Array.from(forEvent.values()).forEach(function (handler) {
      try { handler(payload); } catch (error) { console.error(error); }
    });
  }

  Object.defineProperty(window, '__QUILLON_DELIVER__', { value: deliver });
  Object.defineProperty(window, '__QUILLON__', {
    value: Object.freeze({ invoke: invoke, listen: listen, unlisten: unlisten })
  });
  Object.defineProperty(window, '__QUILLON_SHELL__', { value: true });
})();
)js";

}  // namespace

std::string_view bridge_script() { return k_script; }

std::string script_hash(std::string_view script) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(script.data()), script.size(), digest);
  unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "sha256-" + std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
}

}  // namespace qn::shell
