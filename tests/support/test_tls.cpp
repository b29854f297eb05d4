/*
 * Builds a small certificate chain with OpenSSL and serves HTTPS from it on loopback. The TestTls
 * constructor makes a CA, signs a server certificate with it and writes three PEM files, which
 * TlsServer loads when it is constructed. start() then binds a free port and listens on a second
 * thread until the destructor stops it. The port is known only after start(), so the routing file
 * has to be written after that.
 */
#include "support/test_tls.hpp"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace qn::test {
namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test TLS: ") + what);
}

Key new_key() {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  check(key != nullptr, "key generation");
  return key;
}

// The context tells OpenSSL which certificates to read for computed values: "hash" uses the
// subject's public key, and "keyid" copies the issuer's key identifier. The public key and the
// issuer's own extensions must therefore be in place first.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(extension != nullptr, "certificate extension");
  X509_add_ext(cert, extension, -1);
  // X509_add_ext stores a copy, so this one still has to be freed here.
  X509_EXTENSION_free(extension);
}

Cert new_cert(EVP_PKEY* key, const std::string& common_name, X509* issuer, long serial) {
  Cert cert(X509_new());
  check(cert != nullptr, "certificate");
  // Version numbers are zero-based: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Validity starts an hour in the past, which tolerates small clock differences, and ends seven
  // days from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name.c_str()), -1,
                             -1, 0);
  // Without an issuer the certificate names itself, as a root does. The subject must be filled in
  // before this line because the name is copied.
  X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
  return cert;
}

// The signature covers the whole certificate body, so this must come after the last extension is
// added. X509_sign returns the signature's length, or 0 on failure.
void sign(X509* cert, EVP_PKEY* key) { check(X509_sign(cert, key, EVP_sha256()) > 0, "signing"); }

// Writes the certificate when there is one, otherwise the private key, unencrypted. The file is
// closed before the result is checked, so a failed write does not leave it open.
void write_pem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
  FILE* file = std::fopen(path.c_str(), "wb");
  check(file != nullptr, "open PEM file");
  const bool ok = cert != nullptr ? PEM_write_X509(file, cert) == 1
                                  : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(file);
  check(ok, "write PEM file");
}

}  // namespace

TestTls::TestTls(const std::vector<std::string>& hosts)
    : ca_file_(dir_ / "ca.pem"), cert_file_(dir_ / "server.pem"), key_file_(dir_ / "server-key.pem") {
  Key ca_key = new_key();
  Cert ca = new_cert(ca_key.get(), "quillon test CA", nullptr, 1);
  add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // Must precede the server certificate's authority key identifier, which is copied from this
  // value.
  add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  sign(ca.get(), ca_key.get());

  Key server_key = new_key();
  Cert server = new_cert(server_key.get(), hosts.empty() ? "localhost" : hosts.front(), ca.get(), 2);
  std::string names;
  // Hosts a.test and b.test give "DNS:a.test,DNS:b.test". An empty list adds no alternative names,
  // and the common name falls back to localhost.
  for (const auto& host : hosts) names += (names.empty() ? "DNS:" : ",DNS:") + host;
  if (!names.empty()) add_extension(server.get(), ca.get(), NID_subject_alt_name, names);
  add_extension(server.get(), ca.get(), NID_basic_constraints, "CA:FALSE");
  add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
  sign(server.get(), ca_key.get());

  write_pem(ca_file_, ca.get(), nullptr);
  write_pem(cert_file_, server.get(), nullptr);
  write_pem(key_file_, nullptr, server_key.get());
}

TlsServer::TlsServer(const TestTls& tls)
    : server_(std::make_unique<httplib::SSLServer>(tls.cert_file().c_str(), tls.key_file().c_str())) {
  if (!server_->is_valid()) throw std::runtime_error("test TLS server could not load its certificate");
  server_->set_keep_alive_timeout(1);
  server_->set_read_timeout(5);
  server_->set_write_timeout(5);
  // The count is atomic because server threads raise it while the test thread reads it.
  server_->set_post_routing_handler([this](const httplib::Request&, httplib::Response&) { ++requests_; });
}

void TlsServer::start() {
  // Binding happens on the calling thread, so port() is valid and a bind failure can throw before
  // any thread exists.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test TLS server could not bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Polls for at most 500 times 2 ms, about one second, until the server reports that it is
  // running.
  for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TlsServer::~TlsServer() {
  server_->stop();
  // The thread uses server_ and must end before the members are destroyed. It is not joinable if
  // start() never launched it.
  if (thread_.joinable()) thread_.join();
}

void write_network_json(const std::filesystem::path& machine_root, const std::vector<std::string>& hosts, int port,
                        const std::filesystem::path& ca_file) {
  nlohmann::json routes = nlohmann::json::object();
  for (const auto& host : hosts) routes[host + ":443"] = "127.0.0.1:" + std::to_string(port);
  nlohmann::json document = {{"routes", routes}, {"ca_file", ca_file.string()}};
  write_file(machine_root / "network.json", document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

void clear_proxy_environment() {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                           "no_proxy", "NO_PROXY"}) {
    ::unsetenv(name);
  }
}

}  // namespace qn::test
