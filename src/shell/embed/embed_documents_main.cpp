// qn-embed-documents DIST OUT.cpp: compresses every file of the interface's build with brotli
// and writes the C++ table that the executable serves them from.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Document {
  std::string path;
  std::string compressed;
};

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool compress(const std::string& plain, std::string& out) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

// Paths are our own build's file names; anything a C++ string literal cannot hold as it is
// stops the build rather than being escaped into something else.
bool is_plain_path(const std::string& path) {
  return std::ranges::all_of(path, [](unsigned char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}

// Every file of the build, compressed, in the order of their paths.
std::expected<std::vector<Document>, std::string> collect_documents(const fs::path& dist) {
  std::vector<Document> documents;
  std::error_code error;
  for (fs::recursive_directory_iterator it(dist, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file()) continue;
    Document document{"/" + fs::relative(it->path(), dist).generic_string(), {}};
    if (!is_plain_path(document.path)) return std::unexpected("unusable file name " + document.path);
    if (!compress(read_all(it->path()), document.compressed)) {
      return std::unexpected("cannot compress " + document.path);
    }
    documents.push_back(std::move(document));
  }
  if (error || documents.empty()) return std::unexpected("no documents in " + dist.string());
  std::ranges::sort(documents, {}, &Document::path);
  return documents;
}

void write_bytes(std::ostringstream& out, const std::string& bytes) {
  for (std::size_t b = 0; b < bytes.size(); ++b) {
    if (b % 24 == 0) out << "\n";
    out << static_cast<unsigned>(static_cast<unsigned char>(bytes[b])) << ",";
  }
}

std::string table_source(const std::vector<Document>& documents) {
  std::ostringstream out;
  out << "// Generated from the interface's build by qn-embed-documents; do not edit.\n"
         "#include \"shell/embedded_documents.hpp\"\n\nnamespace qn::shell {\nnamespace {\n\n";
  for (std::size_t i = 0; i < documents.size(); ++i) {
    out << "// " << documents[i].path << "\nalignas(8) constexpr unsigned char k_document_" << i << "[] = {";
    write_bytes(out, documents[i].compressed);
    out << "\n};\n\n";
  }
  out << "}  // namespace\n\nstd::span<const CompressedDocument> embedded_documents() {\n"
         "  static const CompressedDocument table[] = {\n";
  for (std::size_t i = 0; i < documents.size(); ++i) {
    out << "      {\"" << documents[i].path << "\", {reinterpret_cast<const char*>(k_document_" << i
        << "), sizeof k_document_" << i << "}},\n";
  }
  out << "  };\n  return table;\n}\n\n}  // namespace qn::shell\n";
  return out.str();
}

// Written beside the target and renamed over it, so a failed run never leaves half a table
// for the next build to compile.
std::expected<void, std::string> write_replacing(const fs::path& target, const std::string& text) {
  const fs::path temporary = target.string() + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) return std::unexpected("cannot write " + temporary.string());
  }
  std::error_code error;
  fs::rename(temporary, target, error);
  if (error) return std::unexpected("cannot write " + target.string() + ": " + error.message());
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: qn-embed-documents DIST OUT.cpp\n", stderr);
    return 2;
  }
  const auto documents = collect_documents(argv[1]);
  const auto written = documents ? write_replacing(argv[2], table_source(*documents))
                                 : std::expected<void, std::string>(std::unexpected(documents.error()));
  if (!written) {
    std::fprintf(stderr, "qn-embed-documents: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
