#include "shell/gtk/app_scheme.hpp"

#include <string>

#include "shell/document_server.hpp"
#include "shell/product_config_builder.hpp"

namespace qn::shell {
namespace {

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* app = static_cast<const AppContext*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  ServedDocument served = serve_document(app->documents, app->security_policy, request_path_of(raw_path ? raw_path : ""));

  // The bytes stay with the stream until the web view has read them.
  auto* body = new std::string(std::move(served.body));
  const auto size = static_cast<gint64>(body->size());
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer owner) { delete static_cast<std::string*>(owner); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(served.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, served.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served.content_type.c_str());
  for (const auto& [name, value] : served.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void register_app_scheme(WebKitWebContext* web_context, const AppContext& app) {
  const std::string scheme(k_app_scheme);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), answer_request,
                                         const_cast<AppContext*>(&app), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace qn::shell
