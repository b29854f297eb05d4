/*
 * Makes and checks the signature entry of a package. Signing wraps the digest document in CMS and
 * puts the magic in front. Checking recomputes the digests from the archive, opens the signature,
 * compares the two lists and only then judges the signer. The first failing step returns, so the
 * order of the steps decides what is reported when several things are wrong.
 */
#include "msix_signature.hpp"

#include <memory>

#include "msix_digest.hpp"

namespace qn::world {
namespace {

constexpr std::string_view k_p7x_magic = "PKCX";
// Compared with the size the archive states before the buffer is allocated, so a false size cannot
// demand a huge allocation.
constexpr zip_uint64_t k_signature_cap = 1 << 20;

struct ZipClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

std::expected<std::string, std::string> read_signature_entry(zip_t* archive) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive, std::string(k_signature_entry).c_str(), 0, &stat) != 0) return std::unexpected("no signature entry");
  if (stat.size > k_signature_cap) return std::unexpected("the signature entry is too large");
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, stat.index, 0), zip_fclose);
  if (!file) return std::unexpected("cannot open the signature entry");
  std::string bytes(stat.size, '\0');
  zip_uint64_t done = 0;
  // zip_fread may deliver less than was asked, hence the loop. A result of 0 before the stated
  // size is an early end and fails like an error.
  while (done < stat.size) {
    const zip_int64_t n = zip_fread(file.get(), bytes.data() + done, stat.size - done);
    if (n <= 0) return std::unexpected("cannot read the signature entry");
    done += static_cast<zip_uint64_t>(n);
  }
  return bytes;
}

}  // namespace

std::expected<std::string, std::string> sign_digest_document(const std::string& document,
                                                             const SigningIdentity& signer) {
  auto der = sign_content(document, signer);
  if (!der) return std::unexpected("cannot sign the package: " + der.error());
  return std::string(k_p7x_magic) + *der;
}

SignatureCheck check_msix_signature(const std::filesystem::path& package, const std::vector<X509*>& trusted_roots) {
  int error = 0;
  std::unique_ptr<zip_t, ZipClose> archive(zip_open(package.c_str(), ZIP_RDONLY, &error));
  if (!archive) return failed_signature("NotSupportedFileFormat", "not a zip archive");

  auto digests = archive_digests(archive.get(), package);
  if (!digests) return failed_signature("HashMismatch", digests.error());
  if (digests->signature_entries == 0) return failed_signature("NotSigned", "no signature entry");
  // archive_digests leaves every entry of this name out of the list, so a second one would be
  // content that no digest covers.
  if (digests->signature_entries > 1) return failed_signature("HashMismatch", "more than one signature entry");

  auto p7x = read_signature_entry(archive.get());
  if (!p7x) return failed_signature("UnknownError", p7x.error());
  // compare stops at the end of a short string, so an entry under four bytes fails here and the
  // substr below stays in range.
  if (p7x->compare(0, k_p7x_magic.size(), k_p7x_magic) != 0) {
    return failed_signature("UnknownError", "the signature lacks its magic");
  }
  auto opened = open_signature(std::string_view(*p7x).substr(k_p7x_magic.size()));
  if (!opened) return opened.error();

  auto signed_entries = parse_digest_document(opened->content);
  // Both lists are sorted by name, so the order of entries in the archive does not matter.
  if (!signed_entries || *signed_entries != digests->entries) {
    SignatureCheck check = opened->names;
    check.status = "HashMismatch";
    check.detail = signed_entries ? "the archive's entries differ from the signed digests" : signed_entries.error();
    return check;
  }
  return judge_signer(*opened, trusted_roots);
}

}  // namespace qn::world
